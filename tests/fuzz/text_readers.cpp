// The small readers of files a user or another player hands the game: any bytes read by them must
// end in a result, never a crash, a hang or a read out of bounds. The first byte chooses the
// reader, the rest is its file (or, for the lobby, the packet):
//   0 texts.txt, the text object's numbered texts, looked up and translated;
//   1 career.txt, the career object's missions and rivals, the current mission stored or (with
//     bit 5 of the first byte) the player "me" removed, then read once more;
//   2 a layout file of the in-game screens, read for the end menu, the statistics screen and the
//     notebook;
//   3 miss_desc.pd, the menu's mission list;
//   4 the scripted user's file, its section for a cache;
//   5 the program editor's recent levels (out/recent.txt);
//   6 the settings store, read as the missions and buildings editors read their settings at
//     start, changed and read again;
//   7 a lobby message to a joining player's menu (the top bits of the first byte: from the host,
//     the screen the menu is on).
//   8 the career's state file (career.dat), read by the career object and by its reader alone,
//     the current mission stored or the player "me" removed, then read once more.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "../modes/net_fixture.h"
#include "buildings_editor/buildings_editor_settings.h"
#include "buildings_editor/h_buildingseditor.h"
#include "h_factory.h"
#include "i_career.h"
#include "i_netclientmenu.h"
#include "i_text.h"
#include "menu/h_menumode.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/missions_editor_state.h"
#include "notice.h"
#include "program_editor/h_editmode_dialog.h"
#include "scratch.h"
#include "screens/t_menu_layout.h"
#include "settings.h"
#include "t_bin_reader.h"
#include "t_msg.h"
#include "ui/t_career_state.h"
#include "ui_user.h"
#include "world/user_script.h"

namespace {

enum : uint8_t { TEXTS, CAREER, LAYOUT, MISSIONS, USER_SCRIPT, RECENT, SETTINGS, LOBBY, CAREER_STATE, READERS };

// A session that says it is a player's and sends nothing.
class t_client_session final : public i_netclientmenu {
 public:
  explicit t_client_session(i_objman* man) : i_netclientmenu(man, "i_netclientmenu:netclientmenu", 0) {}
  int32_t send(const std::string*, const std::string*, const void*, uint32_t, uint32_t, float, h_object*) override {
    return 1;
  }
  int32_t get_player_count() override { return 2; }
  int32_t is_client() override { return 1; }
  uint32_t get_sync_count() override { return 0; }
  int32_t is_offline() override { return 0; }
  int32_t not_implemented(uint32_t) override { return 0; }
  int32_t not_implemented2(uint32_t) override { return 0; }
  int32_t make_host(std::string, std::string*) override { return 1; }
  void uninit() override {}
  void list_players(std::list<std::string>* out) override { *out = {"host", "me"}; }
  void list_hosts(std::list<std::string>* out) override { out->clear(); }
  int32_t start_enum(std::string) override { return 1; }
  int32_t connect(std::string, std::string) override { return 1; }
  std::string get_own_name() override { return "me"; }
};

struct t_world {
  t_log_objman man;
  t_client_session session{&man};
  h_object* text = nullptr;
  i_career* career = nullptr;
  h_menumode* menu = nullptr;
  h_buildingseditor* buildings = nullptr;
};

h_object* Create(t_log_objman& man, const char* iface, const char* instance) {
  t_create_ctx ctx(instance, &man, nullptr, nullptr);
  h_object* o = GetFactory()->Create(iface, &ctx);
  if (!o) __builtin_trap();
  return o;
}

t_world& World() {
  static t_world* world = [] {
    // Every file is read and written in the scratch folder, the settings store too.
    core::SetNotices(false);
    const std::string dir = ScratchFolder("fuzztext");
    if (chdir(dir.c_str()) != 0) __builtin_trap();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    for (const char* folder : {"cache", "ferrum"}) {
      const std::string path = dir + "/" + folder;
      if (mkdir(path.c_str(), 0700) != 0) __builtin_trap();
    }
    auto* w = new t_world;
    w->text = Create(w->man, "i_text", "text");
    w->career = dynamic_cast<i_career*>(Create(w->man, "i_career", "career"));
    w->menu = dynamic_cast<h_menumode*>(Create(w->man, "i_menumode", "menumode"));
    w->buildings = dynamic_cast<h_buildingseditor*>(Create(w->man, "i_buildingseditor", "buildingseditor"));
    if (!w->career || !w->menu || !w->buildings) __builtin_trap();
    w->menu->net = &w->session;
    return w;
  }();
  return *world;
}

void Write(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void ReadTexts(t_world& w) {
  w.text->Message(MSG_LINK, nullptr);
  auto* text = dynamic_cast<i_text*>(w.text);
  const uint32_t count = text->count();
  for (uint32_t n : {0u, 1u, 6110u, 0xFFFFFFFFu}) text->get(n);
  std::string label;
  text->format_label("#1", "#6110", label, 2);
  if (count == 0 && text->get(7) != "#7") __builtin_trap();
}

void ReadCareer(t_world& w, bool remove) {
  i_career& c = *w.career;
  c.Message(MSG_LINK, nullptr);
  t_career_record record;
  c.get_record(&record);
  std::string text, picture;
  for (uint32_t i = 0; i <= record.word[CAREER_WORD_MISSIONS] && i < 4; ++i) c.get_mission(i, &text, &picture);
  std::vector<t_career_stat> stats;
  std::vector<t_career_rating> rating;
  c.get_statistics(&stats);
  c.get_rating(&rating);
  c.select_level(0, &picture);
  c.get_open_mask("me");
  c.get_done_mask("me");
  // One change written back (each write is synced to the disk), then the file read again.
  if (remove)
    c.remove_player("me");
  else
    c.set_current(record.word[CAREER_WORD_CURRENT] + 1);
  c.Message(MSG_LINK, nullptr);
}

void ReadLayouts(t_world& w) {
  struct t_screen {
    const char* name;
    std::vector<std::string> pages;
    bool lists;
  };
  const t_screen screens[] = {
      {"i_endmenueff:endmenueff", {"menu_wait", "menu_pause", "menu_defeat", "menu_win", "menu_mo"}, true},
      {"i_encyceff:encyceff", {"menu_wait", "menu_statistic", "menu_encyc", "", ""}, false},
      {"i_notebook:notebook", {"menu_notebook", "", "", "", ""}, false},
  };
  for (const t_screen& s : screens) {
    h_object screen(&w.man, s.name, 0);
    t_menu_layout layout(&screen, "layout.pd", s.pages, s.lists);
    layout.load("");
    for (size_t p = 0; p < layout.page_count(); ++p)
      for (const t_menu_item& item : layout.items(p))
        if (item.type >= MI_TYPES) __builtin_trap();
  }
}

void ReadMissions(t_world& w) {
  w.menu->load_mission_blocks();
  for (t_mission_block& block : w.menu->blocks) {
    w.menu->current_block = &block;
    w.menu->select_first_open_mission(&block.missions);
  }
  w.menu->current_block = nullptr;
  w.menu->current_mission = nullptr;
}

void ReadUserScript(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  for (const char* cache : {"cache\\demo.ca", "cache/menu.ca", ""})
    for (const outside::t_user_action& a : outside::ParseUserScript(script, cache, &problems))
      if (a.kind > outside::t_user_action::DIALOG_KEY) __builtin_trap();
}

void ReadRecent(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (parse_recent_levels(text).size() > EDITMODE_RECENT_MAX) __builtin_trap();
}

void ReadSettings(t_world& w) {
  t_missions_editor_state state;
  read_view_settings(state);
  buildings_editor_start_mode(w.buildings);
  uint32_t number = 0;
  plat::settings_get_dword(MISSIONS_EDITOR_KEY, "Width", number);
  // A store that could be read is written again whole, and reads the same afterwards.
  if (plat::settings_set_string(MISSIONS_EDITOR_KEY, "Show grid", "0")) {
    read_view_settings(state);
    std::string again;
    if (!plat::settings_get_string(MISSIONS_EDITOR_KEY, "Show grid", again) || again != "0") __builtin_trap();
  }
}

void Deliver(t_world& w, uint8_t mode, const uint8_t* data, size_t size) {
  h_menumode& menu = *w.menu;
  static const uint32_t SCREENS[] = {MENU_JOIN_WAIT, MENU_NET_GAME, MENU_JOIN, MENU_MAIN};
  menu.screen = SCREENS[(mode >> 6) & 3];
  menu.techn.assign(2, t_techn_entry{});
  menu.techn[0].instance = "t1";
  menu.techn[1].instance = "t2";
  // Copies of exactly the given sizes, so that any read past them is caught: the input may hold
  // several packets, each after a byte of its length in fours (0: the rest of the input).
  size_t at = 0;
  while (at < size) {
    const size_t rest = size - at - 1;
    const size_t n = data[at] ? std::min<size_t>(rest, size_t{data[at]} * 4) : rest;
    std::vector<uint8_t> bytes(data + at + 1, data + at + 1 + n);
    at += 1 + n;
    t_msg_net_packet packet("i_menumode:menumode", bytes.empty() ? nullptr : bytes.data(),
                            static_cast<uint32_t>(bytes.size()));
    packet.from_host = (mode >> 5) & 1;
    packet.sender_name = packet.from_host ? "host" : "me";
    menu.Message(MSG_NET_PACKET, &packet);
  }
  menu.net_cache_arrived = 0;
  menu.session_info = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  t_world& w = World();
  const uint8_t mode = data[0];
  ++data;
  --size;
  switch ((mode & 0x1F) % READERS) {
    case TEXTS:
      Write("texts.txt", data, size);
      ReadTexts(w);
      break;
    case CAREER:
      Write("career.txt", data, size);
      ReadCareer(w, (mode & 0x20) != 0);
      break;
    case LAYOUT:
      Write("layout.pd", data, size);
      ReadLayouts(w);
      break;
    case MISSIONS:
      Write("miss_desc.pd", data, size);
      ReadMissions(w);
      break;
    case USER_SCRIPT: ReadUserScript(data, size); break;
    case RECENT: ReadRecent(data, size); break;
    case SETTINGS:
      Write("ferrum/settings.reg", data, size);
      ReadSettings(w);
      break;
    case LOBBY: Deliver(w, mode, data, size); break;
    case CAREER_STATE: {
      Write("career.dat", data, size);
      // What the reader accepts it writes back to the byte.
      t_career_state state;
      const std::string_view bytes(reinterpret_cast<const char*>(data), size);
      if (read_career_state(bytes, &state, nullptr) && write_career_state(state) != bytes) __builtin_trap();
      ReadCareer(w, (mode & 0x20) != 0);
      break;
    }
    default: break;
  }
  // The lines logged are dropped within the input, so that an input ends with what it allocated
  // freed.
  w.man.log.clear();
  w.man.executed.clear();
  plat::reset_ui();
  return 0;
}
