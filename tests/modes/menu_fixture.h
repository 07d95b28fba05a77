// Fixtures of the main menu tests: a game folder made current for the test, a menu world of the
// real outside stand-ins it draws through (800 x 600) and of fakes that record what the menu
// asks of the window, the audio manager and the network session, the profile template, and
// helpers that draw frames and click.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "config/h_cfguser.h"
#include "fakes.h"
#include "h_objman.h"
#include "i_netclientmenu.h"
#include "i_renderman.h"
#include "i_resman.h"
#include "menu/h_menumode.h"
#include "quiet_audioman.h"
#include "temp_dir.h"
#include "ui_user.h"
#include "world_objects.h"

namespace menu_test {

// Makes a fresh folder the current folder for the test's life.
class t_game_folder {
 public:
  t_game_folder() : m_before(std::filesystem::current_path()) {
    path = test_support::make_temp_dir("game");
    std::filesystem::current_path(path);
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("cache");
  }
  ~t_game_folder() {
    std::error_code error;
    std::filesystem::current_path(m_before, error);
  }
  std::string path;

 private:
  std::filesystem::path m_before;
};

// A small level the menu can load: an environment, the user and the input object, saved as a
// program cache at the path (the stand-ins come from bin/outside.so of the current folder).
inline void WriteTestLevel(const std::string& path) {
  h_objman level("", "bin");
  CreateWith(level, "i_env:env", t_stream_builder({"i_timer:timer"}).String(""));
  CreateWith(level, "i_user:user");
  CreateWith(level, "i_keybinp:keybinp", t_stream_builder({"i_window:window"}).Dword(0));
  ASSERT_EQ(level.SaveCache(path, "i_window:window", nullptr), 0);
}

// A mission description of that many blocks, two missions each (level01.ca and level02.ca), read
// by the menu.
inline void WriteMissionBlocks(h_menumode* menu, int blocks) {
  std::string text;
  for (int b = 0; b < blocks; ++b)
    text += "{block_" + std::to_string(b) + ";\n{description;\nB" + std::to_string(b) +
            ", s1, s2, d;\n}\n{missions;\n1, level01.ca, none.bmp, 2;\n1, level02.ca, none.bmp, 2;\n}\n}\n";
  test_support::write_file("data/miss_desc.pd", text);
  menu->load_mission_blocks();
}

// A profile file as the profile service reads it.
inline std::string ProfileText(const std::string& name) {
  return "{_user;\r\nname = " + name + ";\r\navail_missions = 0x5;\r\n}\r\n{_controls;\r\n}\r\n";
}

class t_sound_recorder final : public test_support::t_quiet_audioman {
 public:
  using t_quiet_audioman::t_quiet_audioman;
  int32_t play_menu_sound(int32_t index, int32_t, int32_t) override {
    sounds.push_back(index);
    return 0;
  }
  int32_t set_music_state(uint32_t state, int32_t) override {
    music.push_back(state);
    return 0;
  }
  int32_t set_volume(float value, uint32_t channel) override {
    volumes.emplace_back(value, channel);
    return 0;
  }
  int32_t is_menu_sound_playing(int32_t index) override {
    return std::count(playing.begin(), playing.end(), index) ? 1 : 0;
  }
  std::vector<int32_t> sounds;
  std::vector<uint32_t> music;
  std::vector<std::pair<float, uint32_t>> volumes;  // (value, channel) in call order
  std::vector<int32_t> playing;                     // the menu sounds that report playing
};

// A network session that records what is sent and whether it was closed.
class t_fake_session final : public i_netclientmenu {
 public:
  explicit t_fake_session(i_objman* man) : i_netclientmenu(man, "i_netclientmenu:netclientmenu", 0) {}
  struct t_sent {
    std::string player;  // empty: all
    std::string object;
    std::string data;
    uint32_t flags = 0;
  };
  int32_t send(const std::string* player, const std::string* object, const void* data, uint32_t size, uint32_t flags,
               float, h_object*) override {
    sent.push_back({player ? *player : std::string(), object ? *object : std::string(),
                    std::string(static_cast<const char*>(data), size), flags});
    return 1;
  }
  int32_t get_player_count() override { return static_cast<int32_t>(players.size()); }
  int32_t is_client() override { return client; }
  uint32_t get_sync_count() override { return 0; }
  int32_t is_offline() override { return offline; }
  int32_t not_implemented(uint32_t) override { return 0; }
  int32_t not_implemented2(uint32_t) override { return 0; }
  int32_t make_host(std::string name, std::string* host_name) override {
    calls.push_back("make_host " + name);
    if (host_result == 0 && host_name) *host_name = name + "_host";
    return host_result;
  }
  void uninit() override {
    ++closed;
    offline = 1;
  }
  void list_players(std::list<std::string>* out) override { *out = players; }
  void list_hosts(std::list<std::string>* out) override { *out = hosts; }
  int32_t start_enum(std::string name) override {
    calls.push_back("start_enum " + name);
    return enum_result;
  }
  int32_t connect(std::string host, std::string player) override {
    calls.push_back("connect " + host + " " + player);
    return connect_result;
  }
  std::string get_own_name() override { return own; }

  std::vector<t_sent> sent;
  std::list<std::string> players;
  std::string own;
  int32_t offline = 1;
  int32_t closed = 0;
  int32_t client = 0;
  std::list<std::string> hosts;
  // What the operations answer, and the calls made (with their names).
  int32_t host_result = 0, enum_result = 0, connect_result = 0;
  std::vector<std::string> calls;
};

// The menu in a world of its own, its data folder "data" of the current folder.
class t_menu_world {
 public:
  explicit t_menu_world(const std::string& texts = "") {
    test_support::write_file("data/texts.txt", texts);
    test_support::write_file("data/user_temp.pd", ProfileText("Template"));
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    const std::string data = std::filesystem::absolute("data").string();
    env = Own(new t_fake_env(man.get(), &store));
    env->params.data_folder = data;
    window = Own(new t_fake_window(man.get()));
    audio = Own(new t_sound_recorder(man.get()));
    session = Own(new t_fake_session(man.get()));
    Own(new dialog_free_resman(man.get()));
    for (const char* n : {"i_timer:timer", "i_camera:camera", "i_begineff:begineff", "i_effprior:effprior"})
      Own(new test_support::t_named(man.get(), n));
    renderer = dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(800, 600)));
    CreateWith(*man, "i_texman:texman", t_stream_builder().String(data).Dword(0));
    CreateWith(*man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("menu"));
    CreateWith(*man, "i_fastfont:fastfont", t_stream_builder({"i_renderman:renderman"}));
    CreateWith(*man, "i_text:text", t_stream_builder({"i_env:env"}).String("texts.txt"));
    test_support::create_here(*man, "i_cfgmode", "cfgmode");
    test_support::create_here(*man, "i_cfguser", "cfguser");
    menu = dynamic_cast<h_menumode*>(test_support::create_here(*man, "i_menumode", "menumode"));
  }

  // Links the world and makes the device ready.
  void Link() {
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    renderer->add_group(nullptr, nullptr);
    menu->Message(MSG_DEVICE_RESET, nullptr);
  }
  void Frame() { menu->Message(MSG_FRAME, nullptr); }
  // A left click at the pixel, carried out by the next frame.
  void ClickAt(int32_t x, int32_t y) {
    menu->mouse_x = x;
    menu->mouse_y = y;
    menu->button_down = 1;
    Frame();
  }
  // A key pressed, and the character it types (by US key places) as the window's loop would
  // translate it.
  void Key(uint32_t key) {
    t_msg_window down(nullptr, plat::WM_KEYDOWN, key, 0);
    menu->Message(MSG_WINDOW, &down);
    uint8_t state[256] = {};
    plat::get_keyboard_state(state);
    char out[4] = {};
    if (plat::to_ascii(key, 0, state, out, 0, plat::get_keyboard_layout(0)) == 1) Char(static_cast<uint8_t>(out[0]));
  }
  // A typed character (code page 1251) alone, as the window system's text input gives it.
  void Char(uint32_t c) {
    t_msg_window typed(nullptr, plat::WM_CHAR, c, 1);
    menu->Message(MSG_WINDOW, &typed);
  }

  class dialog_free_resman final : public i_resman {
   public:
    explicit dialog_free_resman(i_objman* m) : i_resman(m, "i_resman:resman", 0) {}
    int32_t find_resource(uint32_t, uint32_t, plat::t_instance* module) override {
      if (module) *module = nullptr;
      return 1;
    }
  };

  template <class T>
  T* Own(T* object) {
    man->AddToGroup(object, nullptr);
    return object;
  }

  t_grid_store store;
  std::unique_ptr<h_objman> man;
  t_fake_env* env = nullptr;
  t_fake_window* window = nullptr;
  t_sound_recorder* audio = nullptr;
  t_fake_session* session = nullptr;
  i_renderman* renderer = nullptr;
  h_menumode* menu = nullptr;
};

}  // namespace menu_test
