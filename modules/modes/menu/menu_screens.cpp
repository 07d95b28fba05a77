// The menu's single-player screens: the main page, the users, the career chooser, a career's
// missions, the single missions and the credits; the settings screens are menu_settings.cpp's,
// the network screens show their title.
#include <algorithm>

#include "h_menumode.h"
#include "i_audioman.h"
#include "i_cursor.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_renderman.h"
#include "ui_window.h"

namespace {
constexpr uint32_t WHITE = 0xFFFFFFFFu;
}  // namespace

// The screen methods change the page by assigning screen. The switch has been taken by then, so
// the new page appears on the next call. A value without a case draws nothing.
void h_menumode::draw_screen() {
  switch (screen) {
    case MENU_MAIN: screen_main(); break;
    case MENU_USERS: screen_users(); break;
    case MENU_CAREERS: screen_careers(); break;
    case MENU_CAREER: screen_career(); break;
    case MENU_MISSIONS: screen_missions(); break;
    case MENU_CREDITS: screen_credits(); break;
    case MENU_SETTINGS: screen_settings(); break;
    case MENU_VIDEO: screen_video(); break;
    case MENU_SOUND: screen_sound(); break;
    case MENU_CONTROLS: screen_controls(); break;
    case MENU_PORT: screen_port(); break;
    case MENU_NETWORK: screen_network(); break;
    case MENU_HOST: screen_host(); break;
    case MENU_LOBBY: screen_lobby(); break;
    case MENU_NET_GAME: screen_net_game(); break;
    case MENU_JOIN: screen_join(); break;
    case MENU_JOIN_WAIT: screen_join_wait(); break;
    default: break;
  }
}

void h_menumode::screen_main() {
  draw_menu_sprite(14, 462, 102, 960, 0, WHITE);
  // Set by the open-cache button in an earlier pass, which has already shown the system cursor and
  // disabled the menu's own. Both are put back here whether or not a file was chosen. After a
  // cancelled dialog the page goes on to draw its buttons.
  if (file_dialog_pending) {
    file_dialog_pending = 0;
    std::string name;
    const bool chosen = choose_cache_file(&name);
    plat::show_cursor(false);
    if (cursor) cursor->Message(MSG_ENABLE, nullptr);
    if (chosen) {
      start_world(name, 1);
      return;
    }
  }
  // Counts the buttons placed so far, so the page closes up when one is left out: the missions
  // button is row 2 with the career button and row 1 without it.
  uint32_t row = 0;
  if (column_button(TEXT_USERS, row++, 10043)) {
    play_menu_sound(1);
    screen = MENU_USERS;
    return;
  }
  // Block 0 holds the single missions and careers are taken from index 2 on. Three blocks
  // therefore mean one career, opened directly, while four or more lead to the chooser.
  if (blocks.size() >= 3) {
    if (column_button(TEXT_CAREER, row, 10042)) {
      // Points at the element inside blocks, so it holds only while that element stays where it
      // is.
      current_block = &blocks[2];
      play_menu_sound(1);
      current_mission = nullptr;
      if (blocks.size() >= 4) {
        screen = MENU_CAREERS;
      } else {
        screen = MENU_CAREER;
        select_first_open_mission(&blocks[2].missions);
      }
      // Makes the chooser's Start lead to the career page and its Back to the main page, instead
      // of the host and network pages.
      careers_from_network = 0;
      set_music_state(MUS_BRIEFING);
      return;
    }
    ++row;
  }
  if (column_button(TEXT_MISSIONS, row++, 10041)) {
    play_menu_sound(1);
    screen = MENU_MISSIONS;
    current_mission = nullptr;
    set_music_state(MUS_BRIEFING);
    return;
  }
  if (column_button(TEXT_ENCYCLOPEDIA, row++, 10042)) {
    play_menu_sound(1);
    start_world("encycla.ca", 0);
    return;
  }
  if (column_button(TEXT_OPEN_CACHE, row++, 10044)) {
    play_menu_sound(1);
    plat::show_cursor(true);
    if (cursor) cursor->Message(MSG_DISABLE, nullptr);
    file_dialog_pending = 1;
    return;
  }
  if (env && env->get_params()->notebook_mode && column_button(TEXT_NOTEBOOK, row, 10048)) {
    play_menu_sound(1);
    // Level 0 hands the notebook no mission and names the menu as the place it returns to.
    start_world("notebook.ca", 0);
  }
}

void h_menumode::screen_users() {
  draw_menu_sprite(26, 462, 102, 960, 0, WHITE);
  draw_menu_sprite(28, 546, 53, 919, 218, WHITE);
  draw_menu_sprite(27, 546, 525, 919, 310, WHITE);
  if (name_entry) {
    draw_text_at(typed_name + (blink ? "_" : ""), 954, 225, 2, 0);
  } else if (t_menu_user* user = current_user()) {
    if (draw_text_at(user->name, 954, 225, 2, 0)) hover = 10000;
  }
  std::vector<t_menu_list_item> items;
  // Keeps the names in list order after items is moved away, so that the clicked index can be
  // turned back into a user. An index of -1 means no click.
  std::vector<std::string> names;
  for (const auto& [name, user] : users) {
    items.push_back({name, 3, 0, 24});
    names.push_back(name);
  }
  set_menu_list_items(&lists[0], std::move(items));
  int32_t clicked = -1;
  update_menu_list(&lists[0], true, &clicked);
  if (clicked >= 0 && static_cast<size_t>(clicked) < names.size()) select_user(names[static_cast<size_t>(clicked)]);
  // Start and New user are not even called while a name is being typed or when the current name is
  // not in the list.
  const bool have_user = !name_entry && is_user_listed(current_user_name);
  if (have_user && column_button(TEXT_START, 0, 100002, 870)) {
    play_menu_sound(1);
    current_mission = nullptr;
    if (blocks.size() >= 3) {
      current_block = &blocks[2];
      if (blocks.size() >= 4) {
        screen = MENU_CAREERS;
      } else {
        screen = MENU_CAREER;
        select_first_open_mission(&blocks[2].missions);
      }
      careers_from_network = 0;
    } else {
      // Without a career block the user goes straight to the single missions.
      current_block = nullptr;
      screen = MENU_MISSIONS;
    }
    set_music_state(MUS_BRIEFING);
    return;
  }
  if (have_user && column_button(TEXT_NEW_USER, 1, 100001, 870)) {
    play_menu_sound(1);
    name_entry = 1;
    typed_name.clear();
    return;
  }
  if (!name_entry && column_button(TEXT_DELETE_USER, 2, 100000, 870)) {
    play_menu_sound(1);
    delete_user(current_user_name);
    return;
  }
  if (column_button(TEXT_BACK, 3, 10042, 870)) {
    play_menu_sound(4);
    screen = MENU_MAIN;
  }
}

void h_menumode::screen_careers() {
  draw_menu_sprite(14, 462, 102, 960, 0, WHITE);
  draw_menu_sprite(19, 546, 657, 920, 218, WHITE);
  update_career_list();
  // The second test of current_block stands apart from the button's look: a click with no career
  // chosen does nothing, and the pointer is dereferenced below.
  if (pair_button(TEXT_START, 0, 10005, current_block ? 3 : 2) && current_block) {
    play_menu_sound(3);
    screen = careers_from_network ? MENU_HOST : MENU_CAREER;
    current_mission = nullptr;
    select_first_open_mission(&current_block->missions);
    return;
  }
  if (pair_button(TEXT_BACK, 1, 10046)) {
    play_menu_sound(4);
    screen = careers_from_network ? MENU_NETWORK : MENU_MAIN;
    set_music_state(MUS_MENU);
  }
}

// Shared by the career page and the single missions. The caller owns the loaded flag, which is
// read and then set here. With null missions the background is drawn and the method returns before
// touching loaded, so that may be null too.
void h_menumode::screen_missions_of(std::vector<t_mission_entry>* missions, uint32_t* loaded, bool is_career) {
  draw_menu_sprite(is_career ? 14 : 25, 462, 102, 960, 0, WHITE);
  draw_menu_sprite(19, 546, 657, 920, 218, WHITE);
  if (!missions) return;
  if (!*loaded) {
    // Shown first because the textures load within this same pass.
    if (renderman) renderman->show_loading_text(6800);
    load_brief_textures(missions);
    *loaded = 1;
  }
  update_mission_list(missions);
  if (cursor_mode == 2) return;
  if (pair_button(TEXT_START, 0, 10005, current_mission ? 3 : 2) && current_mission) {
    play_menu_sound(3);
    // In notebook mode a career mission starts the notebook, and start_world passes
    // current_mission's level on to it. Single missions start their own level directly.
    const bool notebook = is_career && env && env->get_params()->notebook_mode;
    start_world(notebook ? std::string("notebook.ca") : current_mission->level, 1);
    return;
  }
  if (pair_button(TEXT_BACK, 1, is_career ? 10046 : 10042)) {
    play_menu_sound(4);
    screen = MENU_MAIN;
    set_music_state(MUS_MENU);
  }
}

void h_menumode::screen_career() {
  if (!current_block) {
    screen_missions_of(nullptr, nullptr, true);
    return;
  }
  screen_missions_of(&current_block->missions, &current_block->briefs_loaded, true);
}

void h_menumode::screen_missions() {
  if (blocks.empty()) return;
  // The shared page wants a loaded flag while this one keeps the opposite, so it is inverted on
  // the way in and out: due 1 becomes loaded 0, the textures load, and due ends as 0.
  uint32_t loaded = single_briefs_due ? 0 : 1;
  screen_missions_of(&blocks[0].missions, &loaded, false);
  single_briefs_due = loaded ? 0 : 1;
}

void h_menumode::screen_credits() {
  draw_menu_sprite(17, 462, 102, 960, 0, WHITE);
  if (!font || font->begin() != 0) return;
  const std::string& page = menu_text(TEXT_CREDITS_PAGES + credits_page);
  const int32_t lines = static_cast<int32_t>(std::count(page.begin(), page.end(), '\n'));
  int32_t rect[4] = {};
  static const float scale[3] = {1.0f, 1.0f, 1.0f};
  font->measure(rect, &page, scale, 0, 0);
  const t_credits_place place = credits_place(credits_time, sy, rect[3] - rect[1], lines);
  // The fade replaces the colour's own top byte: alpha 0x80 with 0xFF102030 gives 0x80102030.
  font->set_color(place.alpha << 24 | (highlight_color & 0xFFFFFF));
  // Only the sides are scaled here; sy already went into credits_place, so top and bottom are used
  // as they come.
  const int32_t target[4] = {static_cast<int32_t>(900 * sx), place.top, static_cast<int32_t>(1510 * sx), place.bottom};
  font->draw_in_rect(target, &page, scale, FONT_CENTRE);
  font->end();
}
