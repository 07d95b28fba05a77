// The menu's network screens: the network page, the host's set-up of a game and its lobby, the
// game screen where players take crew seats, the list of hosts to join and a player's wait for
// the host. Every way back to the network page closes the session.
#include <list>

#include "h_menumode.h"
#include "i_cursor.h"
#include "i_netclientmenu.h"
#include "i_renderman.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// Stands in as the brief picture for a free game made from a chosen file, since that mission is
// not taken from a block.
constexpr const char* BRIEF_OF_A_CHOSEN_FILE = "levels\\level01\\brief.bmp";
}  // namespace

std::string h_menumode::player_name() {
  const t_menu_user* user = current_user();
  return user ? user->name : std::string();
}

// The system cursor replaces the menu's own while the message box is up, and the two are swapped
// back afterwards. The calls before and after must stay paired.
void h_menumode::failure_box(const std::string& caption, const std::string& message) {
  plat::show_cursor(true);
  if (cursor) cursor->Message(MSG_DISABLE, nullptr);
  plat::message_box(nullptr, message, caption, plat::MB_OK | plat::MB_ICONERROR);
  plat::show_cursor(false);
  if (cursor) cursor->Message(MSG_ENABLE, nullptr);
}

// close_session takes the menu's lock, a plain std::mutex, so this must not be called by code
// already holding it.
void h_menumode::leave_to_network_page() {
  screen = MENU_NETWORK;
  close_session();
}

// Uses kind 2, so the label does not light up under the pointer, and it ignores the hit result. It
// sits in the same quarter of the screen as pair_button's side 0.
void h_menumode::draw_label(uint32_t number, float top) {
  const int32_t y = static_cast<int32_t>(top * sy);
  draw_text_in_rect(menu_text(number), width / 2, y, 3 * width / 4, y + static_cast<int32_t>(75.0f * sy), 1, 2);
}

void h_menumode::screen_network() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  // Forgets the host picked earlier, so that the join screen selects the first one of its new
  // list.
  session_host.clear();
  // The rows close up when there is no co-operative block: with it, free game and join are on rows
  // 1 and 3, without it on 0 and 2.
  uint32_t row = 0;
  if (blocks.size() >= 3) {
    if (column_button(TEXT_COOP_GAME, row, 10011)) {
      play_menu_sound(1);
      // Points into the blocks vector, so resizing that vector while this is in use would leave it
      // dangling.
      current_block = &blocks[2];
      current_mission = nullptr;
      game_kind = NET_GAME_COOP;
      careers_from_network = 1;
      if (blocks.size() >= 4) {
        screen = MENU_CAREERS;
      } else {
        screen = MENU_HOST;
        select_first_open_mission(&blocks[2].missions);
      }
      return;
    }
    ++row;
  }
  if (column_button(TEXT_FREE_GAME, row++, 10012)) {
    play_menu_sound(1);
    screen = MENU_HOST;
    current_mission = nullptr;
    game_kind = NET_GAME_FREE;
    return;
  }
  ++row;  // one row left empty
  if (column_button(TEXT_JOIN_GAME, row, 10010)) {
    play_menu_sound(1);
    if (!net || net->start_enum(player_name()) != 0) {
      failure_box("Create Client", "Can't create client");
      leave_to_network_page();
      return;
    }
    screen = MENU_JOIN;
  }
}

// Chooses what to host, creates the session and loads the level's vehicles, in that order. It goes
// on to the lobby only when all of it has worked; a failure after the choice shows a box and
// closes the session.
void h_menumode::screen_host() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  draw_menu_sprite(19, 546, 657, 920, 218, WHITE);
  std::vector<t_mission_entry>* missions = nullptr;
  if (game_kind == NET_GAME_COOP && current_block) {
    missions = &current_block->missions;
    // The pictures are loaded the first time a list is shown. A co-operative block remembers this
    // itself, the free games use net_briefs_due.
    if (!current_block->briefs_loaded) {
      if (renderman) renderman->show_loading_text(6800);
      load_brief_textures(missions);
      current_block->briefs_loaded = 1;
    }
  } else if (game_kind == NET_GAME_FREE && blocks.size() > 1) {
    missions = &blocks[1].missions;
    if (net_briefs_due) {
      if (renderman) renderman->show_loading_text(6800);
      load_brief_textures(missions);
      net_briefs_due = 0;
    }
  }
  if (missions) update_mission_list(missions);
  // In this cursor mode the buttons are not drawn, and a pending file dialog stays pending for a
  // later frame.
  if (cursor_mode == 2) return;

  // The file dialog opens the frame after its button was clicked; its file is used in this frame.
  std::string chosen;
  if (file_dialog_pending) {
    // Cleared before the dialog opens so it is not opened again in the next frame. A cancelled
    // choice leaves the name empty, which below counts as no file.
    file_dialog_pending = 0;
    if (!choose_cache_file(&chosen)) chosen.clear();
    plat::show_cursor(false);
    if (cursor) cursor->Message(MSG_ENABLE, nullptr);
  }
  const int32_t y = static_cast<int32_t>(1000.0f * sy);
  if (draw_text_in_rect(menu_text(TEXT_OPEN_CACHE), width / 2, y, width, y + static_cast<int32_t>(75.0f * sy), 1, 3)) {
    hover = 10044;
    if (take_click()) {
      play_menu_sound(1);
      plat::show_cursor(true);
      if (cursor) cursor->Message(MSG_DISABLE, nullptr);
      file_dialog_pending = 1;
      return;
    }
  }
  if (pair_button(TEXT_BACK, 1, 10042)) {
    play_menu_sound(4);
    leave_to_network_page();
    return;
  }
  // Kind 2 only takes away the highlight: pair_button still returns true on a click. The second
  // test of current_mission is what stops a start without a mission.
  const bool start = pair_button(TEXT_START, 0, 10005, current_mission ? 3 : 2) && current_mission;
  if (!start && chosen.empty()) return;

  // A chosen file hosts a free game of that file; otherwise the current mission is hosted (a
  // co-operative game with a chosen file and no current mission creates nothing).
  if (game_kind == NET_GAME_FREE && !chosen.empty()) {
    // The reset below clears the whole record, so done is carried over by hand.
    const uint32_t done = mission_record.done;
    mission_record = t_mission_entry{};
    mission_record.level = chosen;
    mission_record.open = 1;
    mission_record.done = done;
    mission_record.brief_picture = BRIEF_OF_A_CHOSEN_FILE;
  } else if (current_mission) {
    mission_record = *current_mission;
  } else {
    return;
  }
  play_menu_sound(3);
  if (renderman) renderman->show_loading_text(6801);
  if (!net || net->make_host(player_name(), &session_host) != 0) {
    failure_box(menu_text(TEXT_NETWORK_GAME), menu_text(TEXT_GAME_NOT_MADE));
    leave_to_network_page();
    return;
  }
  if (renderman) renderman->show_loading_text(6801);
  if (load_techn(&mission_record, &techn)) {  // true: the level cannot be loaded
    failure_box(menu_text(TEXT_NETWORK_GAME), menu_text(TEXT_LEVEL_NOT_LOADED) + mission_record.level);
    leave_to_network_page();
    return;
  }
  screen = MENU_LOBBY;
}

void h_menumode::screen_lobby() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  if (pair_button(TEXT_START, 0, 10005)) {
    play_menu_sound(1);
    screen = MENU_NET_GAME;
    // Set before the set-up is sent, because on_lobby_message reads it to decide whether the
    // players' seat requests count.
    option_a = host_options[0].state == 1 ? 1 : 0;
    if (option_a) {
      // The checkbox has to be cleared along with option_b: screen_net_game copies its state back
      // into option_b each frame.
      host_options[1].state = 0;
      option_b = 0;
    }
    // Throws when the level cache cannot be read; the screen has already changed by then.
    send_lobby_setup();
    return;
  }
  if (pair_button(TEXT_NET_BACK, 1, 10004)) {
    play_menu_sound(1);
    leave_to_network_page();
    return;
  }
  std::list<std::string> players;
  if (net) net->list_players(&players);
  draw_label(TEXT_PLAYERS, 218);
  draw_menu_sprite(19, 546, 657, 920, 258, WHITE);
  std::vector<t_menu_list_item> items;
  for (const std::string& player : players) items.push_back({player, 2, 0, 18});
  set_menu_list_items(&lists[5], std::move(items));
  int32_t clicked = -1;
  update_menu_list(&lists[5], true, &clicked);
  update_menu_checkbox(&host_options[0]);
}

// Shared by host and players. The back button comes before the client check, so that a player can
// leave while waiting.
void h_menumode::screen_net_game() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  draw_menu_sprite(19, 546, 857, 917, 213, WHITE);
  update_menu_checkbox(&host_options[1]);
  option_b = host_options[1].state == 1 ? 1 : 0;
  update_crew_list();
  if (pair_button(TEXT_NET_BACK, 1, 10004, 3, 1080)) {
    play_menu_sound(1);
    leave_to_network_page();
    return;
  }
  if (net && net->is_client()) return;  // a player waits for the host's start
  if (pair_button(TEXT_START, 0, 10005, 3, 1080)) {
    play_menu_sound(1);
    network_start();
  }
}

// Rebuilds the list of hosts each frame and keeps the choice by name in session_host, so it
// survives hosts appearing or the order changing.
void h_menumode::screen_join() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  std::list<std::string> hosts;
  if (net) net->list_hosts(&hosts);
  // A game under way takes back only its own players: it is not one to join.
  if (net) hosts.remove_if([this](const std::string& host) { return net->is_under_way(host); });
  hosts.sort();
  draw_label(TEXT_NETWORK_GAMES, 218);
  draw_menu_sprite(19, 546, 657, 920, 258, WHITE);
  if (session_host.empty() && !hosts.empty()) session_host = hosts.front();
  std::vector<t_menu_list_item> items;
  // Copied in the sorted order of the rows, so that the clicked row number can be used as an
  // index.
  std::vector<std::string> names(hosts.begin(), hosts.end());
  for (const std::string& host : names) items.push_back({host, host == session_host ? 1u : 3u, 0, 18});
  set_menu_list_items(&lists[6], std::move(items));
  int32_t clicked = -1;
  update_menu_list(&lists[6], true, &clicked);
  // The rows were built before the click was known, so the new choice is marked from the next
  // frame on.
  if (clicked >= 0 && static_cast<size_t>(clicked) < names.size()) session_host = names[static_cast<size_t>(clicked)];
  if (pair_button(TEXT_NET_BACK, 1, 10003)) {
    play_menu_sound(4);
    leave_to_network_page();
    return;
  }
  // As on the host screen, the dimmed button still reports clicks, so an empty choice is tested
  // again here.
  if (pair_button(TEXT_JOIN, 0, 10001, session_host.empty() ? 2 : 3) && !session_host.empty()) {
    play_menu_sound(1);
    if (renderman) renderman->show_loading_text(6803);
    if (!net || net->connect(session_host, player_name()) != 0) {
      failure_box("Create Client", "Can't connect");
      leave_to_network_page();
      return;
    }
    screen = MENU_JOIN_WAIT;
  }
}

// Waits for on_lobby_message to set session_info. The host sends the net cache first and the
// session info after it, in order, so the cache has been dealt with by the time the level is
// loaded here.
void h_menumode::screen_join_wait() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  if (!session_info) {
    if (renderman) renderman->show_loading_text(6802);
    return;
  }
  // load_techn returns true on failure, hence the negation.
  const bool built = !load_techn(&mission_record, &techn);
  // Cleared whether or not the load worked, so that one message leads to one attempt.
  session_info = 0;
  if (built) {
    screen = MENU_NET_GAME;
    return;
  }
  failure_box(menu_text(TEXT_JOINING_GAME), menu_text(TEXT_LEVEL_NOT_LOADED) + mission_record.level);
  leave_to_network_page();
}
