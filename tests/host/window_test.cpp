// The game window and the editors' windows on a desktop: an X server of the test's own (Xvfb on a
// free display number) shows the host's world in a window. The pointer and keys pressed through the X server (XTest)
// reach the world as the game window's messages, the window on the screen shows the renderer's
// frame pixel for pixel, and closing it ends the run. With CORE_HEADLESS=1 the same display gets
// no window at all. Skipped with a message where Xvfb or the X test libraries are missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"
#include "gfx_picture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "i_env.h"
#include "settings.h"
#include "t_map_records.h"
#include "t_unit_records.h"
#include "ui_screen.h"
#include "world_objects.h"

#ifdef CORE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace {

using namespace desktop_test;

constexpr int32_t WINDOW_WIDTH = 320, WINDOW_HEIGHT = 136;

// A game folder whose world is the test screen at the window's size, with the input probe and no
// frame limit: it runs until its window is closed (or 30 s of game time have passed).
std::string MakeWindowWorld() {
  const std::string game = test_support::make_temp_dir("game"), bin = game + "/bin";
  test_support::copy_file(CORE_BIN_DIR "/modes.so", bin + "/modes.so");
  test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
  test_support::copy_file(CORE_TEST_BIN_DIR "/testinput.so", bin + "/testinput.so");
  plat::t_image back(2, 2);
  back.pixels = {0xFF203048, 0xFF304860, 0xFF304860, 0xFF203048};
  EXPECT_TRUE(plat::write_bmp_file(game + "/back0.bmp", back));
  test_support::write_file(game + "/env.pd", "{i_env:env;\n}\n");
  h_objman man("", bin);
  for (const char* spec :
       {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_resman:resman", "i_env:env",
        "i_texman:texman", "i_effman:effman", "i_fastfont:fastfont", "i_text:text", "i_test:test"})
    EXPECT_NE(test_support::create(man, spec), nullptr) << spec;
  const std::string renderer_bytes = test_support::renderer_record(WINDOW_WIDTH, WINDOW_HEIGHT, "snapshot.bmp");
  const std::string window_bytes =
      test_support::window_record(0.025f, 0, 30.0f, 0, "window test", WINDOW_WIDTH, WINDOW_HEIGHT);
  EXPECT_NE(test_support::create(man, "i_renderman:renderman", &renderer_bytes), nullptr);
  EXPECT_NE(test_support::create(man, "i_window:window", &window_bytes), nullptr);
  EXPECT_NE(test_support::create(man, "i_inputprobe:probe"), nullptr);
  EXPECT_EQ(man.SaveCache(game + "/window.ca", "i_window:window", nullptr), 0);
  return game;
}

#ifdef CORE_HAVE_XTEST

class WindowOnDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_game = MakeWindowWorld();
  }
  // These tests read the screen at the places their windows' records give (a full-screen
  // window, the whole width of the screen): a window manager's frames and borders would move
  // them.
  bool WantsWindowManager() const override { return false; }

  // Closes the missions editor's window as a person does: its close box asks "Are you sure?" as
  // its Esc does, and Yes ends it.
  void CloseMissionsEditor(pid_t host, Window main) {
    m_xvfb->Close(main);
    XWindowAttributes at{};
    const Window sure = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Exit"), &at, 60000);
    ASSERT_NE(sure, 0u) << "the close box asked nothing";
    m_xvfb->WaitForDrawn(host, sure);
    m_xvfb->MoveTo(at.x + at.width / 2, at.y + at.height / 2);
    // The key goes where the focus is: the question (or a control inside it) has it first.
    ASSERT_TRUE(m_xvfb->Focus(sure)) << "the question never took the focus";
    m_xvfb->Key(XK_y);
  }

  std::string m_game;
};

TEST_F(WindowOnDesktop, PersonPlaysInTheWindowThatShowsTheRenderersFrame) {
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({"i_startmode:startmode, bin,-p:window.ca"}, m_game, m_game + "/err.txt");
  }
  XWindowAttributes a{};
  const Window shown = m_xvfb->WaitForShownWindow(host, {}, &a);
  ASSERT_NE(shown, 0u) << "no window was shown: " << test_support::read_file(m_game + "/err.txt");
  const int x = a.x, y = a.y;
  EXPECT_EQ(a.width, WINDOW_WIDTH);
  EXPECT_EQ(a.height, WINDOW_HEIGHT);

  // Every frame of the test screen is the same: once one is shown, the window keeps showing it.
  std::vector<uint32_t> shot;
  EXPECT_TRUE(WaitFor(
      [&] {
        shot = m_xvfb->Screenshot(x, y, WINDOW_WIDTH, WINDOW_HEIGHT);
        return !shot.empty() && shot[0] != 0;
      },
      120000))
      << "the window shows no frame";

  // The person's hands: the pointer onto the window, a key, a click and a turn of the wheel.
  // The server has the pointer there and the window the keyboard before the key and the clicks,
  // which reach the window in the order they were sent (the world's lines say what came).
  EXPECT_TRUE(m_xvfb->MoveTo(x + 100, y + 50));
  m_xvfb->Focus(shown);
  m_xvfb->Key(XK_t);
  m_xvfb->Click(1);
  m_xvfb->Click(4);
  const std::vector<std::string> seen = {
      "move 100 50",           "key down 84", "char 116", "key up 84", "button down left 100 50",
      "button up left 100 50", "wheel 120"};
  const bool all_seen = WaitFor(
      [&] {
        const std::string input = test_support::read_file(m_game + "/input.txt");
        for (const std::string& line : seen)
          if (input.find(line + "\n") == std::string::npos) return false;
        return true;
      },
      120000);
  EXPECT_TRUE(all_seen) << "the world saw:\n" << test_support::read_file(m_game + "/input.txt");
  shot = m_xvfb->Screenshot(x, y, WINDOW_WIDTH, WINDOW_HEIGHT);

  // Closing the window ends the run, as the headless close does.
  m_xvfb->Close(shown);
  // A loaded machine (the other tests) may take a while to end the sanitized host.
  const int status = WaitHost(host, 120000);
  EXPECT_EQ(status, 0) << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(m_xvfb->ShownWindow(), 0u);

  plat::t_picture frame;
  ASSERT_TRUE(plat::read_picture_file(m_game + "/snapshot.bmp", frame)) << "the renderer wrote no snapshot";
  ASSERT_EQ(frame.width, uint32_t(WINDOW_WIDTH));
  ASSERT_EQ(frame.height, uint32_t(WINDOW_HEIGHT));
  ASSERT_EQ(shot.size() * 4, frame.texels.size());
  size_t differ = 0;
  for (size_t i = 0; i < shot.size(); ++i) {
    const uint8_t* t = &frame.texels[4 * i];
    differ += shot[i] != (uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16);
  }
  EXPECT_EQ(differ, 0u) << "pixels of the window that differ from the renderer's frame";
}

TEST_F(WindowOnDesktop, HeadlessByChoiceShowsNoWindowOnTheDisplay) {
  test_support::write_file(m_game + "/close.script", "[window.ca]\nwait 10\nclose\n");
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), true);
    setenv("CORE_USER_SCRIPT", (m_game + "/close.script").c_str(), 1);
    host = StartHost({"i_startmode:startmode, bin,-p:window.ca"}, m_game, m_game + "/err.txt");
    unsetenv("CORE_USER_SCRIPT");
  }
  bool shown = false;
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!Ended(host, status)) {
    shown = shown || m_xvfb->ShownWindow() != 0;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(host, SIGKILL);
      waitpid(host, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ(status, 0) << test_support::read_file(m_game + "/err.txt");
  EXPECT_FALSE(test_support::read_file(m_game + "/snapshot.bmp").empty());
}

// The window a person sees follows the player's settings: the configuration file's resolution
// (what the menu's video screen writes) sizes it, and the setting "FullScreen" fills the screen
// (1024 x 768 here) with the frame in the middle, its proportions kept, black bars above and below.
TEST_F(WindowOnDesktop, TheWindowTakesTheConfiguredModeAndFullScreenFillsTheScreen) {
  std::filesystem::create_directories(m_game + "/data");
  for (const char* name : {"defs.pd", "vars.pd"})
    test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + name, m_game + "/data/" + name);
  std::string config = test_support::read_file(CORE_SOURCE_DIR "/tests/modes/data/config/config_default.pd");
  const std::string mode = "\tbackbuffer\t=\t1024, 768, 0, 23;";
  ASSERT_NE(config.find(mode), std::string::npos);
  config.replace(config.find(mode), mode.size(), "\tbackbuffer\t=\t400, 170, 0, 23;");
  test_support::write_file(m_game + "/data/config.pd", config);
  const struct {
    const char* what;
    bool full;
    int width, height;
  } cases[] = {{"the configured resolution", false, 400, 170}, {"full screen", true, 1024, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat::settings_set_dword(plat::SCREEN_SETTINGS_KEY, plat::SCREEN_FULL_SETTINGS_VALUE, c.full ? 1 : 0));
    pid_t host = -1;
    {
      t_display_env env(m_xvfb->name(), false);
      host = StartHost({"i_startmode:startmode, bin,-p:window.ca"}, m_game, m_game + "/err.txt");
    }
    XWindowAttributes a{};
    Window shown = m_xvfb->WaitForShownWindow(
        host, [&](Window, const XWindowAttributes& at) { return at.width == c.width && at.height == c.height; }, &a);
    // A window of another size is said, and closed all the same.
    if (!shown) shown = m_xvfb->ShownWindow({}, &a);
    EXPECT_TRUE(shown != 0 && a.width == c.width && a.height == c.height)
        << "shown " << shown << " at " << a.x << "," << a.y << " " << a.width << " x " << a.height << "\n"
        << test_support::read_file(m_game + "/err.txt");
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    if (c.full) {
      // 400 x 170 scaled to 1024 wide is 435 high: rows 166 to 601 show the frame.
      std::vector<uint32_t> shot;
      EXPECT_TRUE(WaitFor(
          [&] {
            shot = m_xvfb->Screenshot(0, 0, 1024, 768);
            return shot.size() == 1024u * 768u && shot[384 * 1024 + 512] != 0;
          },
          120000))
          << "the screen shows no frame";
      if (shot.size() == 1024u * 768u) {
        EXPECT_EQ(shot[10 * 1024 + 512], 0u) << "above the frame";
        EXPECT_EQ(shot[758 * 1024 + 512], 0u) << "below the frame";
        EXPECT_NE(shot[172 * 1024 + 512], 0u) << "the frame's first rows";
      }
    }
    if (shown != 0) m_xvfb->Close(shown);
    EXPECT_EQ(WaitHost(host, 120000), 0) << test_support::read_file(m_game + "/err.txt");
  }
}

// The program editor (the host on an empty command line) is a dialog on the desktop that waits
// for the person, where headless the scripted user closes it at once; the person closing its
// window ends the run.
TEST_F(WindowOnDesktop, TheProgramEditorWaitsForThePersonUntilTheyCloseIt) {
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({}, m_game, m_game + "/err.txt");
  }
  // The editor's template is 640 x 460 pixels; its menu bar sits above that. The window may first
  // come up at another size, which the toolkit lays out afresh.
  XWindowAttributes a{};
  Window shown = m_xvfb->WaitForShownWindow(
      host, [](Window, const XWindowAttributes& at) { return at.width == 640 && at.height > 460; }, &a, 120000);
  if (!shown) shown = m_xvfb->ShownWindow({}, &a);
  ASSERT_NE(shown, 0u) << "no window was shown: " << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(a.width, 640);
  EXPECT_GT(a.height, 460);
  m_xvfb->WaitForDrawn(host, shown);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_program_editor.bmp"));
  EXPECT_TRUE(Running(host)) << "the editor did not wait: " << test_support::read_file(m_game + "/err.txt");
  m_xvfb->Close(shown);
  const int status = WaitHost(host, 120000);
  EXPECT_EQ(status, 0) << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(m_xvfb->ShownWindow(), 0u);
}

// Where the player's tank was at the first and the last of the input object's lines that report
// it from the driver's seat (CORE_LOG), and how far apart they are; -1 without two such lines.
float DrivenDistance(const std::string& log) {
  std::istringstream lines(log);
  std::string line;
  std::vector<std::array<float, 3>> at;
  while (std::getline(lines, line)) {
    if (line.find("player: t=") == std::string::npos || line.find("seat driver") == std::string::npos) continue;
    std::array<float, 3> p{};
    const size_t open = line.find(" at (");
    if (open != std::string::npos && std::sscanf(line.c_str() + open, " at (%f, %f, %f)", &p[0], &p[1], &p[2]) == 3)
      at.push_back(p);
  }
  if (at.size() < 2) return -1.0f;
  const float dx = at.back()[0] - at.front()[0], dz = at.back()[2] - at.front()[2];
  return std::sqrt(dx * dx + dz * dz);
}

// The keys a new user is given, pressed through the X server at the game window: F1 takes the
// driver's seat and W held drives the tank ahead. The release build's host plays the battle.
TEST_F(WindowOnDesktop, ThePlayersKeysThroughTheXServerDriveTheTank) {
  const std::string release = ReleaseBin();
  if (release.empty()) GTEST_SKIP() << NO_RELEASE_BUILD;
  const std::string game = MakeDemoGame(release), log = game + "/run.log";
  // The battle's music goes to a file: the test's display has no sound device.
  const std::string settings = std::string(std::getenv("XDG_CONFIG_HOME")) + "/ferrum";
  std::filesystem::create_directories(settings);
  test_support::write_file(settings + "/settings.reg",
                           "[SOFTWARE\\Ferrum]\n\"SoundSink\"=\"" + game + "/sound.wav\"\n");
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    env.Set("CORE_LOG", log);
    host = StartGameHost(game, {"i_startmode:startmode, bin,-p:world.ca"}, game + "/err.txt");
  }
  XWindowAttributes a{};
  // The level generates its ground before its first frame: a busy machine takes a while.
  const Window shown = m_xvfb->WaitForShownWindow(
      host,
      [&](Window, const XWindowAttributes&) {
        return test_support::read_file(log).find("player: t=") != std::string::npos;
      },
      &a, 600000);
  ASSERT_NE(shown, 0u) << "no window was shown: " << test_support::read_file(game + "/err.txt");
  // The world's time of the input object's last line from the driver's seat, or -1 before one.
  const auto driver_time = [&] {
    std::istringstream lines(test_support::read_file(log));
    float last = -1.0f;
    for (std::string l; std::getline(lines, l);) {
      const size_t at = l.find("player: t=");
      if (at != std::string::npos && l.find("seat driver") != std::string::npos)
        last = std::strtof(l.c_str() + at + 10, nullptr);
    }
    return last;
  };
  // F1 until the input object reports the driver's seat: a key that reaches the window before
  // the game reads its keys is pressed again, as a person would.
  m_xvfb->MoveTo(a.x + 10, a.y + 10);
  for (int attempt = 0; attempt < 3 && (attempt == 0 || driver_time() < 0.0f) && Running(host); ++attempt) {
    m_xvfb->Focus(shown);
    m_xvfb->Key(XK_F1);
    WaitFor([&] { return driver_time() >= 0.0f || !Running(host); }, 60000);
  }
  ASSERT_GE(driver_time(), 0.0f) << "F1 did not take the driver's seat: " << test_support::read_file(log);
  // W stays held for 3 s of the world's time: until the input object reports the driver's seat
  // 3 s after it first did.
  const float taken = driver_time();
  m_xvfb->KeyState(XK_w, true);
  EXPECT_TRUE(WaitFor([&] { return driver_time() >= taken + 3.0f || !Running(host); }, 600000));
  m_xvfb->KeyState(XK_w, false);
  m_xvfb->Close(shown);
  const int status = WaitHost(host, 300000);
  EXPECT_EQ(status, 0) << test_support::read_file(game + "/err.txt");
  const std::string lines = test_support::read_file(log);
  const float driven = DrivenDistance(lines);
  EXPECT_GT(driven, 1.0f) << "the tank was not driven; the player's lines:\n"
                          << [&] {
                               std::string out;
                               std::istringstream in(lines);
                               for (std::string l; std::getline(in, l);)
                                 if (l.find("player: ") != std::string::npos) out += l + "\n";
                               return out;
                             }();
}

// The configurator on the desktop: a person opens the Resolution row's list in the Video group,
// takes the next size and presses OK, and the configuration file holds that size.
TEST_F(WindowOnDesktop, APersonChangesTheResolutionInTheConfigurator) {
  const std::string game = test_support::make_temp_dir("config");
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
  for (const char* f : {"demo/cache/config.ca", "demo/cache/autodetect.ca"})
    test_support::copy_file(std::string(CORE_SOURCE_DIR) + "/data/" + f, game + "/" + std::string(f).substr(5));
  for (const char* f : {"defs.pd", "vars.pd"})
    test_support::copy_file(std::string(CORE_SOURCE_DIR) + "/data/demo/data/" + f, game + "/data/" + f);
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({"i_startmode:startmode, bin,-p:cache/config.ca"}, game, game + "/err.txt");
  }
  Window shown = m_xvfb->WaitForShownWindow(host);
  ASSERT_NE(shown, 0u) << "no window was shown: " << test_support::read_file(game + "/err.txt");
  m_xvfb->WaitForDrawn(host, shown);
  XWindowAttributes a{};
  shown = m_xvfb->ShownWindow({}, &a);
  const int x = a.x, y = a.y;
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_configurator.bmp"));
  // The grid's second row (Resolution) at the middle of its Value column: the in-place list comes
  // over the cell; a second click opens it, Down takes the next size, Return picks it.
  const int cell_x = x + 500, cell_y = y + 47;
  // The in-place list is a window of its own over the cell, and its open list another: each click
  // waits for its window, and a click the busy configurator had not answered is made again.
  m_xvfb->MoveTo(cell_x, cell_y);
  Window editor = 0, list = 0;
  for (int click = 0; click < 6 && !editor && Running(host); ++click) {
    m_xvfb->Click(1);
    editor = m_xvfb->WaitForPopup(host, 15000);
  }
  ASSERT_NE(editor, 0u) << "the Resolution row showed no list: " << test_support::read_file(game + "/err.txt");
  for (int click = 0; click < 6 && !list && Running(host); ++click) {
    m_xvfb->Click(1);
    list = m_xvfb->WaitForShownWindow(
        host, [&](Window w, const XWindowAttributes& at) { return at.override_redirect && w != editor; }, nullptr,
        15000);
  }
  ASSERT_NE(list, 0u) << "the Resolution row's list did not open: " << test_support::read_file(game + "/err.txt");
  const std::vector<char> listed = m_xvfb->Picture(shown);
  m_xvfb->Key(XK_Down);
  m_xvfb->Key(XK_Return);
  // The list goes once it has taken the size, and the row shows it.
  EXPECT_TRUE(WaitFor([&] { return !m_xvfb->Shown(list) || !Running(host); }, 120000)) << "the list stayed open";
  m_xvfb->WaitForSteady(host, shown, listed);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_configurator_resolution.bmp"));
  m_xvfb->MoveTo(x + 425, y + 420);
  m_xvfb->Click(1);
  const int status = WaitHost(host);
  EXPECT_EQ(status, 0) << test_support::read_file(game + "/err.txt");
  const std::string config = test_support::read_file(game + "/data/config.pd");
  const size_t at = config.find("backbuffer");
  ASSERT_NE(at, std::string::npos) << config;
  const std::string line = config.substr(at, config.find('\n', at) - at);
  EXPECT_NE(line.find("1280, 1024"), std::string::npos) << line;
}

// The environment object's seed as a program cache holds it; -1 when the cache or the object
// does not load.
int32_t SavedSeed(const std::string& bin, const std::string& cache) {
  h_objman man("", bin);
  if (man.LoadCache(cache, nullptr, false, nullptr) != 0) return -1;
  h_object* found = nullptr;
  if (man.FindObject("i_env:env", &found) != 0 || !found) return -1;
  t_msg_env edit;
  return found->Message(MSG_GET_EDIT, &edit) == 0 ? edit.seed : -1;
}

// The program editor as a person uses it, on a real X server: the host on an empty command line
// shows the editor; Level, Open... asks for a file and the person types "world.ca" into the
// picker; a click on the environment object in the objects list and on Parameters opens its
// property editor, which Esc closes unchanged; opened again, a click on the seed's value opens
// the in-place editor, the person types 4242 and Enter, and Enter again presses OK; Level,
// Save... proposes the file, Enter and Y replace it. The cache on disk holds the new seed. A
// screenshot of each step goes to the build's pictures folder.
TEST_F(WindowOnDesktop, APersonOpensAnObjectsPropertiesInTheProgramEditorChangesAValueAndSaves) {
  const std::string bin = m_game + "/bin", cache = m_game + "/world.ca";
  {
    h_objman man("", bin);
    ASSERT_NE(test_support::create(man, "i_env:env"), nullptr);
    ASSERT_EQ(man.SaveCache(cache, "i_env:env", nullptr), 0);
  }
  const int32_t seed_before = SavedSeed(bin, cache);
  ASSERT_GE(seed_before, 0);
  ASSERT_NE(seed_before, 4242);
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({}, m_game, m_game + "/err.txt");
  }
  const auto err = [&] { return test_support::read_file(m_game + "/err.txt"); };
  XWindowAttributes editor{};
  const Window main = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Program editor"), &editor);
  ASSERT_NE(main, 0u) << "no editor was shown: " << err();
  m_xvfb->WaitForDrawn(host, main);
  // The client area (the template's 640 x 460) lies under the menu bar.
  const int bar = editor.height - 460, left = editor.x, top = editor.y + bar;
  ASSERT_GT(bar, 0);
  m_xvfb->WaitForSteady(host, main);
  const std::vector<char> empty = m_xvfb->Picture(main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_program_editor_1_empty.bmp"));

  // A popup of the menu bar's Level menu, its row'th enabled item taken with the arrow keys (the
  // popup, once shown, takes them).
  const auto level_menu = [&](int row) {
    m_xvfb->MoveTo(editor.x + 20, editor.y + bar / 2);
    m_xvfb->Click(1);
    EXPECT_NE(m_xvfb->WaitForPopup(host), 0u) << "the Level menu did not open";
    for (int i = 0; i < row; ++i) m_xvfb->Key(XK_Down);
    m_xvfb->Key(XK_Return);
  };
  // The picker of that title: the person types into its file name field (where it opens with
  // the keyboard) and presses Enter; the picker, or 0.
  const auto answer_picker = [&](const std::string& title, const std::string& typed, const std::string& shot) {
    XWindowAttributes at{};
    const Window picker = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled(title), &at, 120000);
    if (!picker) return picker;
    m_xvfb->WaitForDrawn(host, picker);
    m_xvfb->MoveTo(at.x + at.width / 2, at.y + at.height / 2);
    EXPECT_TRUE(m_xvfb->Focus(picker)) << "the picker never took the keyboard";
    // The picture shows the typed name once it has changed and holds still.
    const std::vector<char> untyped = typed.empty() ? std::vector<char>() : m_xvfb->Picture(picker);
    m_xvfb->Type(typed);
    m_xvfb->WaitForSteady(host, picker, untyped);
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, picker, shot));
    m_xvfb->Key(XK_Return);
    // The first Enter may only take the completion (the picker stays): a short look, then the
    // caller's Enter again while it stays.
    WaitFor([&] { return !m_xvfb->Shown(picker) || !Running(host); }, 5000);
    return picker;
  };

  // Level, Open... (the second item: the empty level's Add and Save are greyed). The first Enter
  // may only take the name's completion: Enter again while the picker stays.
  level_menu(2);
  const Window open = answer_picker("Open", "world.ca", "desktop_program_editor_2_open.bmp");
  ASSERT_NE(open, 0u) << "no picker: " << err();
  for (int i = 0; i < 2 && m_xvfb->Shown(open) && Running(host); ++i) {
    m_xvfb->Focus(open);
    m_xvfb->Key(XK_Return);
    WaitFor([&] { return !m_xvfb->Shown(open) || !Running(host); }, 30000);
  }
  EXPECT_FALSE(m_xvfb->Shown(open)) << "the picker took no file";
  // The editor shows the level (its objects list filled) before the person clicks into it.
  EXPECT_TRUE(m_xvfb->WaitForSteady(host, main, empty)) << "the editor showed no level";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_program_editor_3_opened.bmp"));

  // The objects list's first row (the one object), then Parameters. The program enables
  // Parameters for the row it selects: where the row was not selected yet, the editor shows the
  // selection before the person presses Parameters.
  const auto open_properties = [&](XWindowAttributes& at, bool selects) {
    const std::vector<char> unselected = m_xvfb->Picture(main);
    m_xvfb->MoveTo(left + 216 + 40, top + 36 + 9);
    m_xvfb->Click(1);
    m_xvfb->WaitForSteady(host, main, selects ? unselected : std::vector<char>());
    m_xvfb->MoveTo(left + 424 + 50, top + 72 + 12);
    m_xvfb->Click(1);
    return m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Properties"), &at, 120000);
  };
  const auto gone = [&](Window w) { return WaitFor([&] { return !m_xvfb->Shown(w); }, 120000); };
  XWindowAttributes props{};
  Window dialog = open_properties(props, true);
  ASSERT_NE(dialog, 0u) << "no property editor: " << err();
  m_xvfb->WaitForDrawn(host, dialog);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, dialog, "desktop_program_editor_4_properties.bmp"));
  // Esc: the dialog's close, nothing stored.
  m_xvfb->MoveTo(props.x + 100, props.y + 300);
  EXPECT_TRUE(m_xvfb->Focus(dialog)) << "the property editor never took the keyboard";
  m_xvfb->Key(XK_Escape);
  ASSERT_TRUE(gone(dialog)) << "Esc did not close the property editor";

  dialog = open_properties(props, false);
  ASSERT_NE(dialog, 0u) << "no property editor the second time: " << err();
  m_xvfb->WaitForDrawn(host, dialog);
  // The seed's row (13) in the Value column: the list view lies at (8, 8), its header 20 pixels
  // high, its rows 16; the Value column starts past Num and Description (5 % and 37 % of 464).
  // The program lays the in-place editor over the cell: the keys go to it once it shows.
  m_xvfb->WaitForSteady(host, dialog);
  const std::vector<char> closed = m_xvfb->Picture(dialog);
  m_xvfb->MoveTo(props.x + 8 + 23 + 171 + 30, props.y + 8 + 20 + 13 * 16 + 9);
  m_xvfb->Click(1);
  m_xvfb->WaitForSteady(host, dialog, closed);
  const std::vector<char> untyped = m_xvfb->Picture(dialog);
  m_xvfb->Type("4242");
  m_xvfb->WaitForSteady(host, dialog, untyped);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, dialog, "desktop_program_editor_5_typed.bmp"));
  const std::vector<char> typed = m_xvfb->Picture(dialog);
  m_xvfb->Key(XK_Return);
  m_xvfb->WaitForSteady(host, dialog, typed);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, dialog, "desktop_program_editor_6_value.bmp"));
  // Enter presses the default button, OK.
  m_xvfb->MoveTo(props.x + 100, props.y + 300);
  EXPECT_TRUE(m_xvfb->Focus(dialog)) << "the property editor never took the keyboard";
  m_xvfb->Key(XK_Return);
  ASSERT_TRUE(gone(dialog)) << "Enter did not press OK";

  // Level, Save... (the fourth item now), the picker's proposed file, and Yes to replace it.
  level_menu(4);
  const Window save = answer_picker("Save", "", "desktop_program_editor_7_save.bmp");
  ASSERT_NE(save, 0u) << "no picker: " << err();
  XWindowAttributes box{};
  const Window replace = m_xvfb->WaitForShownWindow(
      host, [&](Window w, const XWindowAttributes&) { return w != save && m_xvfb->Title(w) == "Save"; }, &box, 120000);
  ASSERT_NE(replace, 0u) << "the picker asked nothing about the file it replaces";
  {
    m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(m_xvfb->Focus(replace)) << "the question never took the keyboard";
    m_xvfb->Key(XK_y);
  }
  EXPECT_TRUE(WaitFor([&] { return SavedSeed(bin, cache) == 4242 || !Running(host); }, 120000))
      << "the cache holds seed " << SavedSeed(bin, cache) << "\n"
      << err();
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_program_editor_8_saved.bmp"));
  m_xvfb->Close(main);
  EXPECT_EQ(WaitHost(host, 120000), 0) << err();
  EXPECT_EQ(SavedSeed(bin, cache), 4242);
}

// The first unit of the demo mission and where it stands on the map (x, z), as the missions
// editor lists it; false when the mission does not load or holds no unit.
bool FirstUnit(const std::string& game, std::string& name, float& x, float& z) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The mission world loads the modules and data of the game folder.
  std::filesystem::current_path(game);
  bool found = false;
  {
    h_objman man("", "bin");
    t_strings names;
    if (man.LoadCache("world.ca", nullptr, false, nullptr) == 0) man.ListObjects(names, "tech");
    for (const std::string& n : names) {
      h_object* unit = nullptr;
      t_unit_placement placement;
      if (man.FindObject(n, &unit) != 0 || !unit || unit->Message(MSG_GET_EDIT, &placement) != 0) continue;
      name = n;
      x = placement.x;
      z = placement.z;
      found = true;
      break;
    }
  }
  std::filesystem::current_path(before);
  return found;
}

// The missions editor's view centred on the demo mission's first unit (the map's pan is the
// negated point at its centre), in the settings the editor starts with; false when the mission
// holds no unit.
bool CentreMissionsEditorOnFirstUnit(const std::string& game, std::string& unit, float& x, float& z) {
  if (!FirstUnit(game, unit, x, z)) return false;
  const std::string settings = std::string(std::getenv("XDG_CONFIG_HOME")) + "/ferrum";
  std::filesystem::create_directories(settings);
  test_support::write_file(settings + "/settings.reg", "[SOFTWARE\\Ferrum\\MissionsEditor]\n\"Pos X\"=\"" +
                                                           std::to_string(-x) + "\"\n\"Pos Y\"=\"" +
                                                           std::to_string(-z) + "\"\n");
  return true;
}

// The missions editor as a person uses it, on a real X server, started from its own program
// cache: its window shows the menu bar over the map; File, Load cache... asks for a file and the
// person types the demo mission's name into the picker; a right click on a unit on the map opens
// the unit's map-object dialog on the screen, which Esc closes; Esc on the map asks "Are you sure?"
// and No keeps the editor running. A screenshot of each step goes to the build's pictures folder.
TEST_F(WindowOnDesktop, APersonOpensTheDemoMissionInTheMissionsEditorAndRightClicksAUnit) {
  const std::string game = MakeDemoGame();
  std::string unit;
  float unit_x = 0, unit_z = 0;
  // The view centred on the unit; no mission reopened at the start, so that the person picks it.
  ASSERT_TRUE(CentreMissionsEditorOnFirstUnit(game, unit, unit_x, unit_z)) << "the demo mission holds no unit";
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({"i_startmode:startmode, bin,-p:cache/missionseditor.ca"}, game, game + "/err.txt");
  }
  const auto err = [&] { return test_support::read_file(game + "/err.txt"); };
  const auto titled_from = [&](const std::string& start) {
    return [this, start](Window w, const XWindowAttributes&) { return m_xvfb->Title(w).starts_with(start); };
  };
  // The editor's window with its menu bar (the plain window it may first come up as is replaced).
  XWindowAttributes editor{};
  int bar = 0;
  const Window main = m_xvfb->WaitForMenuWindow(host, titled_from("Missions Editor"), &editor, &bar, 180000);
  ASSERT_NE(main, 0u) << "no editor was shown with its menu bar: " << err();
  EXPECT_GE(bar, 12) << "no menu bar over the map";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_1_started.bmp"));

  // File, Load cache... (the second item); the picker proposes mission.ca and the person types
  // the demo mission's name over it. The first Enter may only take the name's completion.
  m_xvfb->MoveTo(editor.x + 15, editor.y + bar / 2);
  m_xvfb->Click(1);
  const Window file_menu = m_xvfb->WaitForPopup(host);
  EXPECT_NE(file_menu, 0u) << "the File menu did not open";
  m_xvfb->WaitForSteady(host, file_menu);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_2_file_menu.bmp"));
  m_xvfb->Key(XK_Down);
  m_xvfb->Key(XK_Down);
  m_xvfb->Key(XK_Return);
  XWindowAttributes at{};
  const Window open = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Loading program from cache..."), &at, 60000);
  ASSERT_NE(open, 0u) << "no picker: " << err();
  m_xvfb->WaitForDrawn(host, open);
  m_xvfb->MoveTo(at.x + at.width / 2, at.y + at.height / 2);
  EXPECT_TRUE(m_xvfb->Focus(open)) << "the picker never took the keyboard";
  const std::vector<char> untyped = m_xvfb->Picture(open);
  m_xvfb->Type("world.ca");
  m_xvfb->WaitForSteady(host, open, untyped);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, open, "desktop_missions_editor_3_open.bmp"));
  for (int i = 0; i < 3 && m_xvfb->Shown(open); ++i) m_xvfb->PressReturnIn(host, open);
  EXPECT_FALSE(m_xvfb->Shown(open)) << "the picker took no file";
  // The caption names the mission once it is loaded.
  EXPECT_TRUE(
      WaitFor([&] { return m_xvfb->Title(main).find("world.ca") != std::string::npos || !Running(host); }, 60000))
      << "the caption: " << m_xvfb->Title(main) << "\n"
      << err();
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_4_opened.bmp"));
  // The map shows the editor's frames (its grid, the units' symbols, the status text), not an
  // empty area of one colour.
  const int map_height = std::min(editor.height - bar, DisplayHeight(m_xvfb->display(), 0) - editor.y - bar);
  size_t colours = 0;
  WaitFor(
      [&] {
        const std::vector<uint32_t> map = m_xvfb->Screenshot(editor.x, editor.y + bar, editor.width, map_height);
        colours = std::set<uint32_t>(map.begin(), map.end()).size();
        return colours >= 3;
      },
      30000);
  EXPECT_GE(colours, 3u) << "the map shows no frame";

  // A right click at the map's centre, where the unit stands: its dialog comes on the screen. The
  // editor takes the place it last drew the pointer at (the map writes it).
  const int centre_x = editor.x + editor.width / 2, centre_y = editor.y + bar + (editor.height - bar) / 2;
  EXPECT_TRUE(m_xvfb->MoveOver(host, main, centre_x, centre_y)) << "the map did not follow the pointer";
  m_xvfb->Click(3);
  XWindowAttributes box{};
  const Window dialog = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Vehicle and crew"), &box, 30000);
  ASSERT_NE(dialog, 0u) << "no dialog for " << unit << " at " << unit_x << ", " << unit_z << ": " << err();
  m_xvfb->WaitForSteady(host, dialog);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, dialog, "desktop_missions_editor_5_unit_dialog.bmp"));
  m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
  EXPECT_TRUE(m_xvfb->Focus(dialog)) << "the unit's dialog never took the keyboard";
  m_xvfb->Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return !m_xvfb->Shown(dialog); }, 30000)) << "Esc did not close the unit's dialog";

  // Esc on the map: "Are you sure?"; No keeps the editor running.
  m_xvfb->MoveTo(centre_x, centre_y);
  EXPECT_TRUE(m_xvfb->Focus(main)) << "the editor never took the keyboard";
  m_xvfb->Key(XK_Escape);
  const Window sure = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Exit"), &box, 30000);
  ASSERT_NE(sure, 0u) << "Esc asked nothing: " << err();
  m_xvfb->WaitForSteady(host, sure);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, sure, "desktop_missions_editor_6_are_you_sure.bmp"));
  m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
  EXPECT_TRUE(m_xvfb->Focus(sure)) << "the question never took the keyboard";
  m_xvfb->Key(XK_n);
  EXPECT_TRUE(WaitFor([&] { return !m_xvfb->Shown(sure); }, 30000)) << "No did not close the question";
  // Kept after No: the editor goes on answering the person (its map follows the pointer), which
  // an editor on its way out after the answer no longer does.
  EXPECT_TRUE(m_xvfb->MoveOver(host, main, centre_x + 20, centre_y + 20)) << "the map no longer follows the pointer";
  EXPECT_TRUE(Running(host)) << "the editor ended after No: " << err();
  EXPECT_TRUE(m_xvfb->Shown(main)) << "the editor's window went after No";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_7_kept.bmp"));

  // The person closes the window (and says Yes to its question): the run ends cleanly.
  CloseMissionsEditor(host, main);
  if (HasFatalFailure()) return;
  EXPECT_EQ(WaitHost(host, 120000), 0) << err();
}

// The missions editor's map follows its window: after the person makes the window larger, the
// renderer draws at the new client area's size (through the device loss and reset the editor
// handles), so its last frame, which it writes when the run ends, has the window's new size less
// the menu bar, and the map under the bar shows a frame rather than an empty area.
TEST_F(WindowOnDesktop, TheMissionsEditorsMapIsDrawnAtTheSizeThePersonGivesItsWindow) {
  const std::string game = MakeDemoGame();
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({"i_startmode:startmode, bin,-p:cache/missionseditor.ca"}, game, game + "/err.txt");
  }
  const auto err = [&] { return test_support::read_file(game + "/err.txt"); };
  const auto editor_window = [this](Window w, const XWindowAttributes&) {
    return m_xvfb->Title(w).starts_with("Missions Editor");
  };
  XWindowAttributes before{};
  int bar = 0;
  const Window main = m_xvfb->WaitForMenuWindow(host, editor_window, &before, &bar, 180000);
  ASSERT_NE(main, 0u) << "no editor was shown with its menu bar over the map: " << err();
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_size_1_before.bmp"));

  // Made 800 pixels wide and 560 high (its top left kept on the screen's 1024 x 768).
  const int width = 800, height = 560;
  ASSERT_NE(before.width, width);
  m_xvfb->Resize(main, width, height);
  XWindowAttributes after{};
  ASSERT_TRUE(WaitFor(
      [&] {
        return XGetWindowAttributes(m_xvfb->display(), main, &after) && after.width == width && after.height == height;
      },
      20000))
      << "the window is " << after.width << " x " << after.height;
  // The map is drawn at the new size once the part the window gained shows a frame (the server
  // fills it with one colour until the program draws there), and then holds still.
  const int seen = std::min(height - bar, DisplayHeight(m_xvfb->display(), 0) - after.y - bar);
  int gained_x = before.width < width ? before.width : 0;
  int gained_y = gained_x == 0 && before.height < height ? std::max(before.height - bar, 0) : 0;
  if (gained_y >= seen) gained_x = gained_y = 0;
  WaitFor(
      [&] {
        const std::vector<uint32_t> gained =
            m_xvfb->Screenshot(after.x + gained_x, after.y + bar + gained_y, width - gained_x, seen - gained_y);
        return std::set<uint32_t>(gained.begin(), gained.end()).size() >= 3 || !Running(host);
      },
      120000);
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_missions_editor_size_2_after.bmp"));
  const std::vector<uint32_t> map = m_xvfb->Screenshot(after.x, after.y + bar, width, seen);
  EXPECT_GE(std::set<uint32_t>(map.begin(), map.end()).size(), 3u) << "the resized map shows no frame";

  CloseMissionsEditor(host, main);
  if (HasFatalFailure()) return;
  ASSERT_EQ(WaitHost(host, 120000), 0) << err();
  plat::t_picture frame;
  ASSERT_TRUE(plat::read_picture_file(game + "/out/missionseditor.bmp", frame)) << "the renderer wrote no last frame";
  // The client area is the window less its menu bar (whose last row may match the map's colour
  // on the screen, so its measured height may be one short).
  EXPECT_EQ(frame.width, uint32_t(width));
  EXPECT_NEAR(double(frame.height), double(height - bar), 1.0);
}

// What a mission cache holds as the missions editor saved it: its labels, and the named unit's
// and executor's records; false when the cache does not load.
struct t_saved_mission {
  std::vector<t_map_label> labels;
  bool unit = false, executor = false;
  t_unit_placement placement;
  t_ai_object ai{};
};
bool ReadMission(const std::string& game, const std::string& cache, const std::string& unit,
                 const std::string& executor, t_saved_mission& out) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(game);
  bool loaded = false;
  {
    h_objman man("", "bin");
    loaded = man.LoadCache(cache, nullptr, false, nullptr) == 0;
    h_object* object = nullptr;
    t_msg_mapeff labels;
    if (loaded && man.FindObject("i_mapeff:mapeff", &object) == 0 && object &&
        object->Message(MSG_GET_EDIT, &labels) == 0 && labels.first)
      out.labels.assign(labels.first, labels.first + labels.count);
    object = nullptr;
    out.unit =
        loaded && man.FindObject(unit, &object) == 0 && object && object->Message(MSG_GET_EDIT, &out.placement) == 0;
    object = nullptr;
    t_msg_ai_object ai;
    out.executor =
        loaded && man.FindObject(executor, &object) == 0 && object && object->Message(MSG_GET_EDIT, &ai) == 0;
    out.ai = ai.object;
  }
  std::filesystem::current_path(before);
  return loaded;
}

// A mission made by hand in the missions editor, all through the X server's keys and pointer: the
// person opens the demo level through File, Load cache..., places a label with F5 and a click,
// typing its text into the label dialog, and a ze9 with F4 and a click, giving it an AI executor
// whose name they type into the vehicle dialog; adds a commander and an observer with F7, makes
// the commander the executor's superior through AI, Find AI object..., places a move order with
// F11 and a click and puts it into the commander's list through AI, Commanders' order lists...;
// saves the script and the mission under names typed into the pickers, closes the editor, starts
// it again and opens the mission through File, Load cache...: the saved cache holds the label and
// the tank where they were placed with the executor under the commander, the script the order.
// Then File, Run level and Yes start the mission in a new host, whose game window comes on the
// screen once the editor is closed. Screenshots of each step go to the build's pictures folder.
TEST_F(WindowOnDesktop, APersonMakesAMissionByHandSavesItReopensItAndRunsIt) {
  // Run level starts the host the game folder holds, which the demo's folder has.
  const std::string game = MakeDemoGame();
  std::string unit;
  float unit_x = 0, unit_z = 0;
  // The view centred on the level's first unit, where the ground is.
  ASSERT_TRUE(CentreMissionsEditorOnFirstUnit(game, unit, unit_x, unit_z)) << "the demo level holds no unit";
  const auto err = [&] { return test_support::read_file(game + "/err.txt"); };
  const auto editor_window = [this](Window w, const XWindowAttributes&) {
    return m_xvfb->Title(w).starts_with("Missions Editor");
  };
  pid_t host = -1;
  XWindowAttributes editor{};
  Window main = 0;
  int bar = 0;
  // The second run's diagnostics (and those of the host that Run level starts, which inherits
  // them) go to run.log.
  const std::string log = game + "/run.log";
  const auto start = [&](bool logged) {
    {
      t_display_env env(m_xvfb->name(), false);
      if (logged) env.Set("CORE_LOG", log);
      host = StartHost({"i_startmode:startmode, bin,-p:cache/missionseditor.ca"}, game, game + "/err.txt");
    }
    // The editor's window with its menu bar (the plain window it may first come up as is replaced).
    main = m_xvfb->WaitForMenuWindow(host, editor_window, &editor, &bar, 180000);
    if (!main) return;
    // The editor has started once its map shows a frame (the grid and the texts).
    WaitFor(
        [&] {
          const std::vector<uint32_t> map = m_xvfb->Screenshot(editor.x, editor.y + bar, editor.width, 200);
          return std::set<uint32_t>(map.begin(), map.end()).size() >= 3 || !Running(host);
        },
        60000);
    m_xvfb->WaitForSteady(host, main);
  };
  // A point of the map by its offset from the map's centre, in pixels.
  const auto map_x = [&](int dx) { return editor.x + editor.width / 2 + dx; };
  const auto map_y = [&](int dy) { return editor.y + bar + (editor.height - bar) / 2 + dy; };
  // The editor places what a click or key adds where it last drew the pointer (the map writes it):
  // the map shows the pointer there first.
  const auto on_map = [&](int dx, int dy) {
    EXPECT_TRUE(m_xvfb->MoveOver(host, main, map_x(dx), map_y(dy))) << "the map did not follow the pointer";
    EXPECT_TRUE(m_xvfb->Focus(main)) << "the editor never took the keyboard";
  };
  // A dialog of the title, with its place; a control is clicked at its template rectangle's middle.
  XWindowAttributes box{};
  Window d = 0;
  const auto dialog = [&](const std::string& title, int timeout_ms = 30000) {
    return m_xvfb->WaitForShownWindow(host, m_xvfb->Titled(title), &box, timeout_ms);
  };
  // A menu left open (a window over the editor's) is closed with Esc; on the map Esc would ask to
  // leave, so it goes only to an open menu.
  const auto others = [&] {
    return m_xvfb->ShownWindow([&](Window w, const XWindowAttributes&) { return w != main; });
  };
  const auto close_menu = [&] {
    if (others()) m_xvfb->Key(XK_Escape);
    WaitFor([&] { return !others() || !Running(host); }, 30000);
  };
  // The item of the File menu that many rows down (separators are passed over). A busy machine
  // may drop the keys of a menu still opening: where a window of the title should follow and does
  // not, the menu is closed and opened again.
  const auto file_item = [&](int row, const std::string& follows = "") {
    for (int attempt = 0; attempt < 3; ++attempt) {
      m_xvfb->MoveTo(editor.x + 15, editor.y + bar / 2);
      m_xvfb->Click(1);
      // The keys go to the menu once it shows.
      m_xvfb->WaitForPopup(host, 60000);
      for (int i = 0; i < row; ++i) m_xvfb->Key(XK_Down);
      m_xvfb->Key(XK_Return);
      if (follows.empty() || dialog(follows, 40000)) return;
      close_menu();
    }
  };
  // A click on a control of the dialog d. The server delivers it in order with what is sent next;
  // where the next step needs the program's answer (the keyboard moved to the field clicked, a
  // field enabled, a row selected), the dialog shows the change first: the program learns of the
  // click after the toolkit's handler has returned, and keys sent before would go to the control
  // that had the keyboard.
  const auto click_control = [&](int x, int y, int w, int h, bool changes = false) {
    const std::vector<char> unchanged = changes ? m_xvfb->Picture(d) : std::vector<char>();
    m_xvfb->MoveTo(box.x + x + w / 2, box.y + y + h / 2);
    m_xvfb->Click(1);
    if (changes) m_xvfb->WaitForSteady(host, d, unchanged);
  };
  // A list of one choice: opened by a click (its popup shown), the row above or below the chosen
  // one, Enter (the popup gone).
  const auto choose = [&](int x, int y, int w, int h, KeySym step) {
    click_control(x, y, w, h);
    EXPECT_NE(m_xvfb->WaitForPopup(host, 60000), 0u) << "the list did not open";
    m_xvfb->Key(step);
    m_xvfb->Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !m_xvfb->PopupShown() || !Running(host); }, 60000)) << "the list stayed open";
  };
  // An edit field (or an editable list's field) emptied and typed into; the dialog shows the text.
  const auto type_into = [&](int x, int y, int w, int h, const std::string& text) {
    click_control(x, y, w, h, true);
    const std::vector<char> untyped = m_xvfb->Picture(d);
    m_xvfb->Key(XK_End);
    for (int i = 0; i < 40; ++i) m_xvfb->Key(XK_BackSpace);
    m_xvfb->Type(text);
    m_xvfb->WaitForSteady(host, d, untyped);
  };
  // An item of a menu further right of File, by its underlined letter, and the dialog it opens
  // (tried again as the File menu's items are).
  const auto menu_item = [&](int menu, KeySym letter, const std::string& follows) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      m_xvfb->MoveTo(editor.x + 15, editor.y + bar / 2);
      m_xvfb->Click(1);
      // Each Right goes to the menu shown, and shows the next menu's popup in its place.
      Window popup = m_xvfb->WaitForPopup(host, 60000);
      for (int i = 0; i < menu; ++i) {
        m_xvfb->Key(XK_Right);
        const Window left = popup;
        WaitFor(
            [&] {
              popup = m_xvfb->ShownWindow(
                  [&](Window w, const XWindowAttributes& a) { return a.override_redirect && w != left; });
              return popup != 0 || !Running(host);
            },
            30000);
      }
      m_xvfb->Key(letter);
      if (dialog(follows, 40000)) return;
      close_menu();
    }
  };
  // The picker takes the typed name (the first Enter may only take the name's completion).
  int pickers = 0;
  const auto pick = [&](const std::string& title, const std::string& name) {
    const Window picker = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled(title), &box, 60000);
    if (!picker) return false;
    m_xvfb->WaitForDrawn(host, picker);
    m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(m_xvfb->Focus(picker)) << "the picker never took the keyboard";
    const std::vector<char> untyped = m_xvfb->Picture(picker);
    m_xvfb->Type(name);
    m_xvfb->WaitForSteady(host, picker, untyped);
    EXPECT_TRUE(
        WriteScreenshot(*m_xvfb, picker, "desktop_mission_by_hand_picker_" + std::to_string(++pickers) + ".bmp"));
    for (int i = 0; i < 5 && m_xvfb->Shown(picker); ++i) m_xvfb->PressReturnIn(host, picker, 60000);
    return !m_xvfb->Shown(picker);
  };
  const auto caption_names = [&](const std::string& name) {
    return WaitFor([&] { return m_xvfb->Title(main).find(name) != std::string::npos || !Running(host); }, 60000);
  };

  start(false);
  ASSERT_NE(main, 0u) << "no editor was shown (the host " << (Running(host) ? "runs" : "ended") << "): " << err();
  ASSERT_GE(bar, 12) << "no menu bar over the map";

  // File, Load cache...: the demo level.
  file_item(2, "Loading program from cache...");
  ASSERT_TRUE(pick("Loading program from cache...", "world.ca")) << "the picker took no file: " << err();
  ASSERT_TRUE(caption_names("world.ca")) << m_xvfb->Title(main) << "\n" << err();
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_mission_by_hand_1_level.bmp"));

  // F5 and a click left of the centre: the label dialog, the text typed, OK.
  on_map(-80, -40);
  m_xvfb->Key(XK_F5);
  m_xvfb->Click(1);
  d = dialog("Label");
  ASSERT_NE(d, 0u) << "F5 and a click opened no label dialog: " << err();
  m_xvfb->WaitForSteady(host, d);
  type_into(72, 8, 240, 24, "ford");
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_2_label.bmp"));
  click_control(236, 104, 76, 24);
  ASSERT_TRUE(WaitFor([&] { return !m_xvfb->Shown(d); }, 20000)) << "OK did not close the label dialog";

  // F4 and a click right of the centre: the vehicle dialog; "AI executor" checked and its name
  // typed, OK.
  on_map(80, 0);
  m_xvfb->Key(XK_F4);
  m_xvfb->Click(1);
  d = dialog("Vehicle and crew");
  ASSERT_NE(d, 0u) << "F4 and a click opened no vehicle dialog: " << err();
  m_xvfb->WaitForSteady(host, d);
  // A check box takes a click on its box or its text; checked, it enables the name's field.
  click_control(8, 172, 20, 20, true);
  type_into(112, 196, 160, 24, "ze9");
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_3_tank.bmp"));
  click_control(316, 284, 76, 24);
  ASSERT_TRUE(WaitFor([&] { return !m_xvfb->Shown(d); }, 20000)) << "OK did not close the vehicle dialog";
  // The map shows the tank placed, and the pointer where it now is.
  on_map(0, 60);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_mission_by_hand_4_placed.bmp"));

  // The ze9's executor takes its orders from a commander, which runs the orders an observer's
  // script gives it. F7: a new commander, its side "allied" (one row down), OK.
  const auto dialog_closed = [&](Window w) { return WaitFor([&] { return !m_xvfb->Shown(w); }, 20000); };
  on_map(0, 60);
  m_xvfb->Key(XK_F7);
  d = dialog("AI object");
  ASSERT_NE(d, 0u) << "F7 opened no AI object dialog: " << err();
  m_xvfb->WaitForSteady(host, d);
  choose(112, 64, 140, 24, XK_Down);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_5_commander.bmp"));
  click_control(332, 298, 76, 24);
  ASSERT_TRUE(dialog_closed(d)) << "OK did not close the commander's dialog";
  // F7: a new observer (the type one row up from the commander), its script file typed, OK.
  on_map(0, 60);
  m_xvfb->Key(XK_F7);
  d = dialog("AI object");
  ASSERT_NE(d, 0u) << "F7 opened no AI object dialog: " << err();
  m_xvfb->WaitForSteady(host, d);
  choose(112, 36, 140, 24, XK_Up);
  click_control(112, 232, 296, 24, true);
  const std::vector<char> no_script = m_xvfb->Picture(d);
  m_xvfb->Type("data/scripts/handmade.pd");
  m_xvfb->WaitForSteady(host, d, no_script);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_6_observer.bmp"));
  click_control(332, 298, 76, 24);
  ASSERT_TRUE(dialog_closed(d)) << "OK did not close the observer's dialog";
  // AI, Find AI object...: the executor's name typed, OK; its dialog opens, the commander typed
  // as its superior, OK.
  menu_item(5, XK_f, "Find AI object");
  d = dialog("Find AI object");
  ASSERT_NE(d, 0u) << "AI, Find AI object... opened nothing: " << err();
  m_xvfb->WaitForSteady(host, d);
  type_into(72, 8, 200, 24, "i_aiexecutor:ze9");
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_7_find.bmp"));
  click_control(236, 56, 76, 24);
  d = dialog("AI object");
  ASSERT_NE(d, 0u) << "the executor's dialog did not open: " << err();
  m_xvfb->WaitForSteady(host, d);
  type_into(112, 204, 250, 24, "i_aicommander:aicommander");
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_7_executor.bmp"));
  click_control(332, 298, 76, 24);
  ASSERT_TRUE(dialog_closed(d)) << "OK did not close the executor's dialog";
  // F11 and a click ahead of the tank: the order dialog, a move order labelled "advance", OK.
  on_map(160, -80);
  m_xvfb->Key(XK_F11);
  m_xvfb->Click(1);
  d = dialog("AI order");
  ASSERT_NE(d, 0u) << "F11 and a click opened no order dialog: " << err();
  m_xvfb->WaitForSteady(host, d);
  type_into(100, 8, 160, 24, "advance");
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_8_order.bmp"));
  click_control(724, 436, 68, 24);
  ASSERT_TRUE(dialog_closed(d)) << "OK did not close the order dialog";
  // AI, Commanders' order lists...: the commander's script, the order, "<< Add", OK.
  menu_item(5, XK_c, "Order lists");
  d = dialog("Order lists");
  ASSERT_NE(d, 0u) << "AI, Commanders' order lists... opened nothing: " << err();
  m_xvfb->WaitForSteady(host, d);
  choose(92, 8, 240, 24, XK_Down);
  // The order's row selected (which "<< Add" takes), then "<< Add".
  click_control(364, 40, 268, 16, true);
  click_control(256, 40, 100, 24, true);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, d, "desktop_mission_by_hand_9_order_list.bmp"));
  click_control(556, 388, 76, 24);
  ASSERT_TRUE(dialog_closed(d)) << "OK did not close the order lists";
  on_map(0, 60);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_mission_by_hand_10_placed.bmp"));

  // File, Save cache...: yes to saving the changed script (the picker proposes the observer's
  // file), then the mission under a name of its own in the level's cache folder.
  file_item(4, "AI Script");
  const Window question = dialog("AI Script");
  ASSERT_NE(question, 0u) << "no question about the changed script: " << err();
  m_xvfb->WaitForDrawn(host, question);
  m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
  EXPECT_TRUE(m_xvfb->Focus(question)) << "the question never took the keyboard";
  m_xvfb->Key(XK_y);
  ASSERT_TRUE(pick("Saving script file...", "handmade.pd")) << "the script's picker took no name: " << err();
  ASSERT_TRUE(pick("Saving program to cache...", "cache/handmade.ca")) << "the picker took no name: " << err();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(game + "/cache/handmade.ca"); }, 30000))
      << "no mission was saved: " << err();
  EXPECT_TRUE(caption_names("handmade.ca")) << m_xvfb->Title(main);

  // Closed, started again, and the mission opened through File, Load cache....
  CloseMissionsEditor(host, main);
  if (HasFatalFailure()) return;
  ASSERT_EQ(WaitHost(host, 120000), 0) << err();
  start(true);
  ASSERT_NE(main, 0u) << "no editor was shown the second time: " << err();
  file_item(2, "Loading program from cache...");
  const auto titles = [&] {
    std::string out;
    m_xvfb->ShownWindow([&](Window w, const XWindowAttributes& a) {
      out += "\"" + m_xvfb->Title(w) + "\" " + std::to_string(a.width) + "x" + std::to_string(a.height) + "; ";
      return false;
    });
    return out;
  };
  ASSERT_TRUE(pick("Loading program from cache...", "cache/handmade.ca"))
      << "the picker took no file (the host " << (Running(host) ? "runs" : "ended") << ", shown: " << titles()
      << "): " << err();
  ASSERT_TRUE(caption_names("handmade.ca")) << m_xvfb->Title(main) << "\n" << err();
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_mission_by_hand_11_reopened.bmp"));

  // What the saved mission holds: the label "ford" left of the tank, the ze9 driven by its
  // executor "ze9".
  t_saved_mission saved;
  ASSERT_TRUE(ReadMission(game, "cache/handmade.ca", "i_ze9:ze9", "i_aiexecutor:ze9", saved));
  const t_map_label* ford = nullptr;
  for (const t_map_label& l : saved.labels)
    if (std::string(l.Text) == "ford") ford = &l;
  ASSERT_NE(ford, nullptr) << "the saved mission has no label \"ford\" among its " << saved.labels.size();
  ASSERT_TRUE(saved.unit) << "the saved mission has no ze9";
  ASSERT_TRUE(saved.executor) << "the saved mission has no executor \"ze9\"";
  EXPECT_STREQ(saved.ai.LinkName, "i_ze9:ze9");
  EXPECT_STREQ(saved.ai.Boss, "i_aicommander:aicommander");
  // The observer's script holds the move order "advance" in the commander's list.
  const std::string script = test_support::read_file(game + "/data/scripts/handmade.pd");
  EXPECT_NE(script.find("advance"), std::string::npos) << script;
  EXPECT_NE(script.find("i_aicommander:aicommander"), std::string::npos) << script;
  // Placed left of and above the centre, and right of it: the label west and north of the tank.
  EXPECT_LT(ford->PosX, saved.placement.x);
  EXPECT_NEAR(saved.placement.x, unit_x, 200.0f);
  EXPECT_NEAR(saved.placement.z, unit_z, 200.0f);

  // File, Run level and Yes: a new host is started on the mission; it waits for the editor's run
  // to end (one host at a time), so the person closes the editor and the game window comes.
  file_item(5, "Run level");
  const Window sure = dialog("Run level");
  ASSERT_NE(sure, 0u) << "Run level asked nothing: " << err();
  m_xvfb->WaitForDrawn(host, sure);
  m_xvfb->MoveTo(box.x + box.width / 2, box.y + box.height / 2);
  EXPECT_TRUE(m_xvfb->Focus(sure)) << "the question never took the keyboard";
  m_xvfb->Key(XK_y);
  EXPECT_TRUE(WaitFor([&] { return !m_xvfb->Shown(sure); }, 30000)) << "Yes did not close the question";
  // The editor goes on answering the person (its map follows the pointer) while the run waits.
  EXPECT_TRUE(m_xvfb->MoveOver(host, main, map_x(0), map_y(20))) << "the map no longer follows the pointer";
  EXPECT_TRUE(Running(host)) << "the editor ended with the run: " << err();
  CloseMissionsEditor(host, main);
  if (HasFatalFailure()) return;
  EXPECT_EQ(WaitHost(host, 120000), 0) << err();
  Window game_window = 0;
  XWindowAttributes at{};
  EXPECT_TRUE(WaitFor(
      [&] {
        game_window = m_xvfb->ShownWindow({}, &at);
        return game_window != 0;
      },
      240000))
      << "no mission was run";
  if (!game_window) return;
  // The executor hands the commander's move order to its tank.
  const auto ordered = [&] {
    std::istringstream lines(test_support::read_file(log));
    std::string line;
    while (std::getline(lines, line))
      if (line.find("ze9") != std::string::npos && line.find("set_move_to") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(ordered, 180000)) << "the ze9 was given no move: " << test_support::read_file(log);
  // The game window shows the battle (the window system may have made it anew).
  WaitFor(
      [&] {
        game_window = m_xvfb->ShownWindow({}, &at);
        if (!game_window || at.x < 0 || at.y < 0) return false;
        const std::vector<uint32_t> shot =
            m_xvfb->Screenshot(at.x, at.y, std::min(at.width, DisplayWidth(m_xvfb->display(), 0) - at.x),
                               std::min(at.height, DisplayHeight(m_xvfb->display(), 0) - at.y));
        return std::set<uint32_t>(shot.begin(), shot.end()).size() >= 3;
      },
      120000);
  game_window = m_xvfb->ShownWindow({}, &at);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, game_window, "desktop_mission_by_hand_12_running.bmp"));
  m_xvfb->Close(game_window);
  EXPECT_TRUE(WaitFor([&] { return m_xvfb->ShownWindow() == 0; }, 120000)) << "the mission's window stayed";
}

// How many pixels of each colour a rectangle of the screen holds, leaving out the square right
// and below a point, where the menu draws its cursor (12 pixels).
std::map<uint32_t, int> Colours(const t_xvfb& x, int left, int top, int width, int height, int skip_x, int skip_y) {
  std::map<uint32_t, int> out;
  const std::vector<uint32_t> shot = x.Screenshot(left, top, width, height);
  for (size_t i = 0; i < shot.size(); ++i) {
    const int px = left + static_cast<int>(i) % width, py = top + static_cast<int>(i) / width;
    if (px >= skip_x - 2 && px <= skip_x + 14 && py >= skip_y - 2 && py <= skip_y + 14) continue;
    ++out[shot[i]];
  }
  return out;
}

// The colours of after, of three pixels or more, that before lacks.
std::set<uint32_t> NewColours(const std::map<uint32_t, int>& before, const std::map<uint32_t, int>& after) {
  std::set<uint32_t> out;
  for (const auto& [colour, count] : after)
    if (count >= 3 && !before.count(colour)) out.insert(colour);
  return out;
}

// The main menu on a real X server: the main page's item under the real pointer takes the
// highlight colour, and gives it to the next item when the pointer moves there (the menu reads
// the pointer on the WM_SETCURSOR that comes before every move); on the sound page the music
// slider follows a real drag, and Apply writes its volume to the configuration file. A screenshot
// of each step goes to the build's pictures folder. The release build's host runs the menu: the
// menu reads the pointer and the button once a frame, and a person's press lasts a few of its
// frames only when they come at the game's pace.
TEST_F(WindowOnDesktop, TheMainMenusHoverFollowsTheRealPointerAndASliderARealDrag) {
  const std::string release = ReleaseBin();
  if (release.empty()) GTEST_SKIP() << NO_RELEASE_BUILD;
  const std::string game = MakeDemoGame(release);
  // The menu's text colours (the environment's colours 39 and 40), which the demo's settings
  // leave white alike: a grey-green text and a bright green highlight.
  std::string env = test_support::read_file(game + "/env.pd");
  ASSERT_NE(env.find("map_size"), std::string::npos);
  env.insert(env.find("map_size"), "color_39 = 4285636708;\n  color_40 = 4281532200;\n  ");
  test_support::write_file(game + "/env.pd", env);
  const std::string settings = std::string(std::getenv("XDG_CONFIG_HOME")) + "/ferrum";
  std::filesystem::create_directories(settings);
  test_support::write_file(settings + "/settings.reg",
                           "[SOFTWARE\\Ferrum]\n\"SoundSink\"=\"" + game + "/sound.wav\"\n");
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartGameHost(game, {"i_startmode:startmode, bin,-p:cache/menu.ca"}, game + "/err.txt");
  }
  const auto err = [&] { return test_support::read_file(game + "/err.txt"); };
  XWindowAttributes a{};
  Window shown = m_xvfb->WaitForShownWindow(host, {}, &a, 300000);
  ASSERT_NE(shown, 0u) << "no menu was shown: " << err();
  // The menu's units: 1600 x 1200 over the window. The main page's rows start 400 units down,
  // 75 apart, their texts centred in the window's right half.
  const double sx = a.width / 1600.0, sy = a.height / 1200.0;
  const int left = a.x + a.width / 2, width = a.width / 2, centre = a.x + 3 * a.width / 4;
  const auto row_top = [&](int row) { return a.y + static_cast<int>((400 + 75 * row) * sy); };
  const int row_height = static_cast<int>(75 * sy);
  const auto row_colours = [&](int row, int px, int py) {
    return Colours(*m_xvfb, left, row_top(row), width, row_height, px, py);
  };
  // The pointer away from the rows, until the menu draws the first two (a text on the background).
  const int away_x = a.x + 5, away_y = a.y + a.height - 5;
  m_xvfb->MoveTo(away_x, away_y);
  const bool drawn = WaitFor(
      [&] {
        return (row_colours(0, away_x, away_y).size() >= 2 && row_colours(1, away_x, away_y).size() >= 2) ||
               !Running(host);
      },
      120000);
  // The window that shows the menu (the window system may have made it anew at the menu's size).
  shown = m_xvfb->ShownWindow();
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_menu_1_away.bmp"));
  ASSERT_TRUE(drawn) << "the menu drew nothing at " << a.x << "," << a.y << " " << a.width << " x " << a.height << ": "
                     << err();
  const auto away0 = row_colours(0, away_x, away_y), away1 = row_colours(1, away_x, away_y);

  // Onto the first row's text, then onto the second's: the highlight follows. The pointer stays
  // until the row under it shows a colour it lacked away from the pointer that the other row
  // lacks too (the menu has drawn the move), or a long time has shown that it never does.
  const auto hover = [&](int row, const std::map<uint32_t, int>& away, const char* shot) {
    const int py = row_top(row) + 6;
    m_xvfb->MoveTo(centre - 3, py - 2);
    m_xvfb->MoveTo(centre, py);
    WaitFor(
        [&] {
          const std::set<uint32_t> lit = NewColours(away, row_colours(row, centre, py));
          const std::map<uint32_t, int> other = row_colours(1 - row, centre, py);
          return (!lit.empty() && std::none_of(lit.begin(), lit.end(), [&](uint32_t c) { return other.count(c); })) ||
                 !Running(host);
        },
        60000);
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, shot));
    return std::make_pair(row_colours(0, centre, py), row_colours(1, centre, py));
  };
  const auto [on0_row0, on0_row1] = hover(0, away0, "desktop_menu_2_hover_first.bmp");
  const auto [on1_row0, on1_row1] = hover(1, away1, "desktop_menu_3_hover_second.bmp");
  const std::set<uint32_t> first = NewColours(away0, on0_row0), second = NewColours(away1, on1_row1);
  EXPECT_FALSE(first.empty()) << "the first row took no new colour under the pointer";
  std::set<uint32_t> shared;
  for (uint32_t c : first)
    if (second.count(c)) shared.insert(c);
  EXPECT_FALSE(shared.empty()) << "the second row did not take the first row's highlight";
  for (uint32_t c : shared) {
    EXPECT_EQ(on1_row0.count(c), 0u) << std::hex << c << ": the first row kept the highlight";
    EXPECT_EQ(on0_row1.count(c), 0u) << std::hex << c << ": the second row was highlighted too early";
  }

  // The settings button (the polygon about (545, 697) units), then Sound (the first row): the
  // music slider runs from 1232 to 1483 units, 250 to 268 down. A drag from a fifth of it to four
  // fifths, and Apply (the left of the bottom pair, 1095 units down) writes the volume.
  const auto at_x = [&](double ux) { return a.x + static_cast<int>(ux * sx); };
  const auto at_y = [&](double uy) { return a.y + static_cast<int>(uy * sy); };
  // The colours of a rectangle of menu units, the menu's cursor at the pointer left out.
  const auto area = [&](double ux, double uy, double uw, double uh, double px, double py) {
    return Colours(*m_xvfb, at_x(ux), at_y(uy), static_cast<int>(uw * sx), static_cast<int>(uh * sy), at_x(px),
                   at_y(py));
  };
  // A person's click: the menu reads the button once a frame and acts in the frame that finds it
  // pressed, so the button stays down (and the pointer there) until the menu shows the click's
  // page; a press let go before a frame read it would be lost.
  const auto click_at = [&](double ux, double uy, const std::function<bool()>& shows) {
    m_xvfb->MoveTo(at_x(ux), at_y(uy));
    m_xvfb->ButtonState(1, true);
    const bool shown = WaitFor([&] { return shows() || !Running(host); }, 60000);
    m_xvfb->ButtonState(1, false);
    return shown;
  };
  // The settings button: the first two rows show neither the main page's texts nor its highlight.
  const std::map<uint32_t, int> lit_row0 = on1_row0, lit_row1 = on1_row1;
  const auto settings_page = [&] {
    const std::map<uint32_t, int> row0 = row_colours(0, at_x(545), at_y(697)),
                                  row1 = row_colours(1, at_x(545), at_y(697));
    return row0 != away0 && row0 != lit_row0 && row1 != away1 && row1 != lit_row1;
  };
  EXPECT_TRUE(click_at(545, 697, settings_page)) << "no settings page";
  // Sound: the sliders come above the rows.
  const auto slider = [&](double px, double py) { return area(1232, 240, 251, 40, px, py); };
  const std::map<uint32_t, int> no_sliders = slider(545, 697);
  EXPECT_TRUE(click_at(1200, 400 + 12, [&] { return slider(1200, 412) != no_sliders; })) << "no sound page";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_menu_4_sound.bmp"));
  // The drag: each step waits until the menu has drawn the knob at the pointer's new place (the
  // menu reads the pointer and the button once a frame, as a person's hand waits for the knob to
  // follow); once let go, the slider shows its new place. The knob's top shows in the rows just
  // above the track, between the end labels, where the menu's cursor (below and right of the
  // pointer on the track) never comes.
  const auto knob_rows = [&] {
    return m_xvfb->Screenshot(at_x(1240), at_y(251), at_x(1460) - at_x(1240), std::max(1, at_y(255) - at_y(251)));
  };
  const auto knob_follows = [&](const std::vector<uint32_t>& was) {
    WaitFor([&] { return knob_rows() != was || !Running(host); }, 60000);
  };
  m_xvfb->MoveTo(at_x(1000), at_y(1107));
  const std::map<uint32_t, int> undragged = slider(1000, 1107);
  // The press on the track: the menu takes the pointer's place with the press.
  m_xvfb->MoveTo(at_x(1282), at_y(259));
  std::vector<uint32_t> knob = knob_rows();
  m_xvfb->ButtonState(1, true);
  knob_follows(knob);
  for (int step = 1; step <= 10; ++step) {
    knob = knob_rows();
    m_xvfb->MoveTo(at_x(1282 + 15.1 * step), at_y(259));
    knob_follows(knob);
  }
  m_xvfb->ButtonState(1, false);
  // Apply's place, away from the slider: the slider's area then holds no cursor.
  m_xvfb->MoveTo(at_x(1000), at_y(1107));
  EXPECT_TRUE(WaitFor([&] { return slider(1000, 1107) != undragged || !Running(host); }, 60000))
      << "the slider did not move";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, shown, "desktop_menu_5_dragged.bmp"));
  const auto music = [&] {
    const std::string config = test_support::read_file(game + "/data/config.pd");
    const size_t at = config.find("music_vol");
    return at == std::string::npos ? -1.0f : std::strtof(config.c_str() + config.find('=', at) + 1, nullptr);
  };
  // Apply: held (as a click above) until the configuration holds the volume.
  m_xvfb->ButtonState(1, true);
  const bool applied = WaitFor([&] { return std::fabs(music() - 0.8f) < 0.05f || !Running(host); }, 60000);
  m_xvfb->ButtonState(1, false);
  EXPECT_TRUE(applied) << "the configuration's music volume: " << music();
  m_xvfb->Close(m_xvfb->ShownWindow());
  EXPECT_EQ(WaitHost(host, 120000), 0) << err();
}

#else

TEST(WindowOnDesktop, NeedsTheXTestLibraries) {
  GTEST_SKIP() << "built without the X test libraries (Debian libxtst-dev): the game window is not tested";
}

#endif

}  // namespace
