// The pause and end-of-mission menu: its pages, the music it asks for, the delay after it gains
// the input, and its commands, in a world of fakes that record what the menu does.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "fakes.h"
#include "i_endmenueff.h"
#include "i_window.h"
#include "input_recorder.h"
#include "net_fixture.h"
#include "quiet_audioman.h"
#include "t_input_event.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

// Hot keys of the test layout: each page has keys 'A' .. for the commands.
std::string Layout() {
  // Every page gets the same keys, so a test can press a command's key whichever page is shown.
  std::string pages;
  for (const char* page : {"menu_wait", "menu_pause", "menu_defeat", "menu_win", "menu_mo"}) {
    pages += std::string("{") + page + ";\n";
    // The exit line is there twice on purpose: one press of 0x41 then runs the command twice,
    // which the exit test relies on to show that the second run has no effect.
    pages += "3, exit, 0x41;\n3, exit, 0x41;\n3, restart, 0x42;\n3, menu, 0x43;\n3, stat, 0x44;\n3, mo, 0x45;\n";
    pages += "3, pause, 0x46;\n}\n";
  }
  return "{i_endmenueff:endmenueff;\n" + pages + "}\n";
}

// Builds one menu in a world of fakes and drives it through messages. The layout file is written
// and the fakes are registered before the menu is created and linked; the device reset comes last,
// and the tests start from there with page 0 and no input.
class EndMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.params.data_folder = test_support::make_temp_dir("data");
    test_support::write_file(env.params.data_folder + "/endmenu.pd", Layout());
    for (h_object* o : std::initializer_list<h_object*>{&env, &audio, &input, &window}) man.Add(o);
    for (const char* n :
         {"i_renderman:renderman", "i_texman:texman", "i_text:text", "i_camera:camera", "i_effman:effman",
          "i_resman:resman", "i_effprior:effprior", "i_physprior:physprior", "i_timer:timer"}) {
      named.push_back(std::make_unique<test_support::t_named>(&man, n));
      man.Add(named.back().get());
    }
    object = test_support::create_here(man, "i_endmenueff", "endmenueff");
    menu = dynamic_cast<i_endmenueff*>(object);
    // A failed creation leaves object null, the cast of null gives null too, and the assertion
    // ends SetUp before anything uses the pointer.
    ASSERT_NE(menu, nullptr);
    man.Add(object);
    ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
    object->Message(MSG_DEVICE_RESET, nullptr);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so object can still be null here.
    // The menu is deleted while the fakes still exist, since the members are destroyed only later.
    if (object) object->Message(MSG_DELETE, nullptr);
  }

  // Returns the menu's own answer to the tick, so a test can tell a refused tick (1) from a
  // handled one.
  int32_t Tick(float dt = 0.025f) {
    t_msg_data tick = t_msg_data::Float(dt);
    return object->Message(MSG_TICK, &tick);
  }
  // Gains the input and lets the delay pass.
  void Capture() {
    input.hand_input(object);
    // One tick of 0.5 s covers the whole delay, so a key pressed next is not dropped.
    Tick(0.5f);
  }
  // The key is only queued by the recorder; the command runs in the tick that follows.
  void Press(uint32_t key) {
    input.Key(object, key);
    Tick();
  }

  // Declared first because the fakes below take its address; members are destroyed in reverse
  // order, so it outlives them.
  t_log_objman man;
  t_grid_store store;
  t_fake_env env{&man, &store};
  test_support::t_music_recorder audio{&man};
  t_input_recorder input{&man};
  t_fake_window window{&man};
  std::vector<std::unique_ptr<test_support::t_named>> named;
  h_object* object = nullptr;
  i_endmenueff* menu = nullptr;
};

TEST_F(EndMenuTest, SetModeReturnsThePageAndChangesItOnlyToAPage) {
  EXPECT_EQ(menu->set_mode(1), 0u);
  // The return value is the page before the call, and numbers above 4 leave the page alone. Other
  // tests therefore use set_mode(7) to read the current page.
  EXPECT_EQ(menu->set_mode(7), 1u);
  EXPECT_EQ(menu->set_mode(4), 1u);
  EXPECT_EQ(menu->set_mode(5), 4u);
  EXPECT_EQ(menu->set_mode(0), 4u);
}

TEST_F(EndMenuTest, MusicFollowsThePageWhenTheInputComesAndGoes) {
  struct t_case {
    uint32_t page;
    std::vector<uint32_t> gained, lost;
  };
  const t_case cases[] = {
      {0, {MUS_INGAME_MENU}, {}}, {1, {MUS_INGAME_MENU}, {MUS_MISSION}}, {2, {MUS_FAILED}, {}},
      {3, {MUS_WIN}, {}},         {4, {MUS_INGAME_MENU}, {MUS_MISSION}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.page);
    menu->set_mode(c.page);
    // Cleared after the page change, so only the music asked for by the input's arrival is
    // compared.
    audio.states.clear();
    input.hand_input(object);
    EXPECT_EQ(audio.states, c.gained);
    audio.states.clear();
    input.return_input(1);
    EXPECT_EQ(audio.states, c.lost);
  }
}

TEST_F(EndMenuTest, KeysAreDroppedForHalfASecondAfterTheMenuGainsTheInput) {
  // Key 'E' runs "mo" (page 4). Ticks of 0.025 s: queued before the 19th tick it is dropped,
  // before the 20th it runs.
  for (int before : {19, 20}) {
    SCOPED_TRACE(before);
    menu->set_mode(1);
    // The delay starts again with each gain, so the second round is not helped by the time ticked
    // in the first.
    input.hand_input(object);
    // Runs before - 1 ticks. For 19 the key's own tick ends at 19 x 0.025 = 0.475 s, still inside
    // the delay; for 20 it ends at 0.5 s.
    for (int i = 1; i < before; ++i) Tick();
    input.Key(object, 0x45);
    Tick();
    EXPECT_EQ(menu->set_mode(7), before == 20 ? 4u : 1u);
    input.return_input(1);
  }
}

TEST_F(EndMenuTest, InputRecordsAreTakenOnlyWhileTheMenuHoldsTheInput) {
  menu->set_mode(1);
  input.Key(object, 0x45);  // not holding: ignored
  input.hand_input(object);
  // Lets the delay pass, so a key kept from before the gain would show up here as page 4.
  Tick(0.5f);
  EXPECT_EQ(menu->set_mode(7), 1u);
  Press(0x45);
  EXPECT_EQ(menu->set_mode(7), 4u);
  // Without a ready device nothing is ticked.
  object->Message(MSG_DEVICE_LOST, nullptr);
  EXPECT_EQ(Tick(), 1);
}

TEST_F(EndMenuTest, ExitGivesTheInputUpOnlyWhileTheMenuHoldsIt) {
  Capture();
  input.calls.clear();
  // Two hot keys run "exit": the first gives the input up, the second finds none and does
  // nothing, not even its log line.
  Press(0x41);
  EXPECT_EQ(man.Count("ui_exit()"), 1u);
  EXPECT_EQ(input.calls, std::vector<std::string>{"return 1"});
  EXPECT_EQ(input.holder, nullptr);
}

TEST_F(EndMenuTest, RestartStartsTheWorldsCacheAgainAndClosesTheWindow) {
  struct t_case {
    std::string cache;
    std::string expected;
  };
  // An empty cache name falls back to cache\menu.ca; otherwise the name is passed on unchanged
  // after -p:.
  const t_case cases[] = {
      {"cache\\demo.ca", "bin\\core.exe|0|i_startmode:startmode, bin,-p:cache\\demo.ca"},
      {"", "bin\\core.exe|0|i_startmode:startmode, bin,-p:cache\\menu.ca"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.cache);
    man.executed.clear();
    window.posted.clear();
    man.cache_name = c.cache;
    Capture();
    Press(0x42);
    EXPECT_EQ(man.executed, std::vector<std::string>{c.expected});
    EXPECT_EQ(window.posted, std::vector<uint32_t>{WINDOW_MSG_CLOSE});
    input.return_input(1);
  }
  // Restart does not write this log line, while the menu command writes it once per run.
  EXPECT_EQ(man.Count("ui_windows()"), 0u);
}

TEST_F(EndMenuTest, RestartWithAModeWordOnlyLogs) {
  // This message sets a word apart from the page that set_mode picks. With 1 in it, restart still
  // logs but neither starts a program nor closes the window.
  t_msg_data mode = t_msg_data::One(1);
  object->Message(MSG_SET_MODE, &mode);
  Capture();
  Press(0x42);
  EXPECT_EQ(man.Count("ui_restart()"), 1u);
  EXPECT_TRUE(man.executed.empty());
  EXPECT_TRUE(window.posted.empty());
}

TEST_F(EndMenuTest, MenuStartsTheMenuCacheOrTheSettingsOneWhenTheWorldSaysSo) {
  env.params.menu_cache = "cache\\other.ca";
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    env.world.menu_cache_flag = flag;
    man.executed.clear();
    Capture();
    Press(0x43);
    // The settings' cache is used only with the flag at 1; with 0 it is ignored although it is
    // set.
    const std::string cache = flag ? "cache\\other.ca" : "cache\\menu.ca";
    EXPECT_EQ(man.executed, std::vector<std::string>{"bin\\core.exe|0|i_startmode:startmode, bin,-p:" + cache});
    input.return_input(1);
  }
  // The log and the posted messages are not cleared between the rounds, so both rounds add up to
  // two.
  EXPECT_EQ(man.Count("ui_menu()"), 2u);
  EXPECT_EQ(man.Count("ui_windows()"), 2u);
  EXPECT_EQ(window.posted, (std::vector<uint32_t>{WINDOW_MSG_CLOSE, WINDOW_MSG_CLOSE}));
}

TEST_F(EndMenuTest, StatWithoutAPlayerUnitDoesNothingAfterItsLogLine) {
  env.world.stat_word = 1;
  Capture();
  input.calls.clear();
  Press(0x44);
  EXPECT_EQ(man.Count("ui_stat()"), 1u);
  EXPECT_TRUE(input.calls.empty());
  // Unlike exit, the command leaves the input with the menu.
  EXPECT_EQ(input.holder, object);
}

TEST_F(EndMenuTest, PageCommandsSwitchPages) {
  Capture();
  Press(0x45);
  EXPECT_EQ(menu->set_mode(7), 4u);
  // No second Capture is needed: changing the page keeps the input and does not start the delay
  // again.
  Press(0x46);
  EXPECT_EQ(menu->set_mode(7), 1u);
  EXPECT_EQ(man.Count("ui_mo()"), 1u);
  EXPECT_EQ(man.Count("ui_pause()"), 1u);
}

}  // namespace
