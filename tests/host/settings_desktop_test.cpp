// The player's settings and the host's notices on a desktop (an X server of the test's own, Xvfb
// at 1024 x 768): the intro movie plays full screen and the menu after it comes in the window's
// own size; a name typed in a Russian layout (Cyrillic keys through XTest) reaches the menu's new
// user as its bytes in code page 1251; the start-up wait ends at the person's answer to its
// notice; a fatal report opens with the desktop's opener. Skipped with a message where Xvfb or the X test libraries are
// missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "host_fixture.h"

#ifdef CORE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace {

using namespace desktop_test;

#ifdef CORE_HAVE_XTEST

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
// The game window's own size: the configuration's resolution.
constexpr int OWN_WIDTH = 640, OWN_HEIGHT = 480;

class SettingsOnDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_game = MakeDemoGame();
    std::string config = test_support::read_file(CORE_SOURCE_DIR "/tests/modes/data/config/config_default.pd");
    const std::string mode = "\tbackbuffer\t=\t1024, 768, 0, 23;";
    ASSERT_NE(config.find(mode), std::string::npos);
    config.replace(config.find(mode), mode.size(),
                   "\tbackbuffer\t=\t" + std::to_string(OWN_WIDTH) + ", " + std::to_string(OWN_HEIGHT) + ", 0, 23;");
    test_support::write_file(m_game + "/data/config.pd", config);
  }
  // These tests read windows at the places and sizes the program gives them (a full-screen
  // window at the screen's corner): a window manager's frames would move them.
  bool WantsWindowManager() const override { return false; }

  // Gives each symbol a spare key of the keyboard map (as a Russian layout would: Cyrillic
  // letters on the keys), before the host reads the map; the keys, in order.
  std::vector<KeyCode> MapKeys(const std::vector<KeySym>& syms) {
    Display* d = m_xvfb->display();
    int first = 0, last = 0, per = 0;
    XDisplayKeycodes(d, &first, &last);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &per);
    std::vector<KeyCode> keys;
    for (int code = last; code >= first && keys.size() < syms.size(); --code) {
      bool empty = true;
      for (int k = 0; k < per; ++k) empty = empty && map[(code - first) * per + k] == NoSymbol;
      if (!empty) continue;
      KeySym both[2] = {syms[keys.size()], syms[keys.size()]};
      XChangeKeyboardMapping(d, code, 2, both, 1);
      keys.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    XSync(d, False);
    return keys;
  }
  void Press(KeyCode key) {
    XTestFakeKeyEvent(m_xvfb->display(), key, True, 0);
    XTestFakeKeyEvent(m_xvfb->display(), key, False, 0);
    XSync(m_xvfb->display(), False);
  }

  std::string m_game;
};

bool OfSize(const XWindowAttributes& a, int width, int height) { return a.width == width && a.height == height; }

// The intro plays in a popup over the whole screen; the key that ends it starts the menu, whose
// window has the game window's own size.
TEST_F(SettingsOnDesktop, TheIntroMoviePlaysFullScreenAndTheMenuAfterItHasTheWindowsSize) {
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    host = StartHost({"i_startmode:startmode, bin,-p:cache\\intro.ca"}, m_game, m_game + "/err.txt");
  }
  XWindowAttributes a{};
  const Window movie = m_xvfb->WaitForShownWindow(
      host, [](Window, const XWindowAttributes& at) { return OfSize(at, SCREEN_WIDTH, SCREEN_HEIGHT); }, &a);
  ASSERT_NE(movie, 0u) << "no window covers the screen while the movie plays\n"
                       << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  // The movie's pictures fill it: somewhere on the screen is not black.
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::vector<uint32_t> shot = m_xvfb->Screenshot(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        for (size_t i = 0; i < shot.size(); i += 997)
          if (shot[i] != 0) return true;
        return false;
      },
      20000))
      << "the full screen shows no picture of the movie";
  WriteScreenshot(*m_xvfb, movie, "intro_full_screen.bmp");
  m_xvfb->Focus(movie);
  m_xvfb->Key(XK_space);
  // The menu's host comes up in a window of its own size (the intro's host ends as it starts it).
  Window menu = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        menu =
            m_xvfb->ShownWindow([](Window, const XWindowAttributes& at) { return OfSize(at, OWN_WIDTH, OWN_HEIGHT); });
        return menu != 0;
      },
      60000))
      << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(WaitHost(host, 120000), 0) << test_support::read_file(m_game + "/err.txt");
  EXPECT_EQ(
      m_xvfb->ShownWindow([](Window, const XWindowAttributes& at) { return OfSize(at, SCREEN_WIDTH, SCREEN_HEIGHT); }),
      0u)
      << "a window still covers the screen after the movie";
  if (menu) m_xvfb->Close(menu);
}

// The scripted user opens the new-user field (Users, New user: the menu's buttons at 640 x 480)
// and waits; the person types
// "Алиса" with Cyrillic keys; Enter makes the user, whose name the profile keeps in code page 1251.
TEST_F(SettingsOnDesktop, ANameTypedInARussianLayoutIsTheNewUsersName) {
#if defined(__SANITIZE_ADDRESS__)
  // SDL 2.26's X11 text of a key outside Latin-1 reads a byte past its own 4-byte buffer, which
  // the address sanitizer stops the host for; the release build runs this test.
  GTEST_SKIP() << "SDL's X11 text of Cyrillic keys reads past its buffer under the address sanitizer";
#endif
  const std::string ready = m_game + "/out/typing.bmp", typed = m_game + "/out/typed.txt";
  test_support::write_file(m_game + "/user.script",
                           "[cache\\menu.ca]\n"
                           "wait 3\n"
                           "move 480 164\ndown left\nwait 1\nup left\nwait 2\n"
                           "move 480 382\ndown left\nwait 1\nup left\nwait 2\n"
                           "picture out/typing.bmp\n"
                           "until out/typed.txt\n"
                           "wait 5\nkey 13\nwait 5\nclose\n");
  const std::vector<KeyCode> keys =
      MapKeys({XK_Cyrillic_A, XK_Cyrillic_el, XK_Cyrillic_i, XK_Cyrillic_es, XK_Cyrillic_a});
  ASSERT_EQ(keys.size(), 5u) << "the keyboard map has no five spare keys";
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    env.Set("CORE_USER_SCRIPT", m_game + "/user.script");
    // A UTF-8 locale, as a desktop session has: the window system's input method then gives the
    // typed text of any key in UTF-8.
    env.Set("LC_ALL", "C.UTF-8");
    host = StartHost({"i_startmode:startmode, bin,-p:cache\\menu.ca"}, m_game, m_game + "/err.txt");
  }
  const Window shown = m_xvfb->WaitForShownWindow(host);
  ASSERT_NE(shown, 0u) << test_support::read_file(m_game + "/err.txt");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(ready) || !Running(host); }, 60000));
  ASSERT_TRUE(std::filesystem::exists(ready)) << test_support::read_file(m_game + "/err.txt");
  m_xvfb->Focus(shown);
  for (KeyCode key : keys) Press(key);
  test_support::write_file(typed, "typed");
  EXPECT_EQ(WaitHost(host, 120000), 0) << test_support::read_file(m_game + "/err.txt");
  const std::string profile = test_support::read_file(m_game + "/data/user_.pd");
  EXPECT_NE(profile.find("name\t=\t\xC0\xEB\xE8\xF1\xE0;"), std::string::npos) << profile;
}

// A host that waits for another's start-up lock shows a notice on the desktop; the person
// answering it (Enter on its "Run now") ends the wait, and the host runs without the lock while the
// first still holds it.
TEST_F(SettingsOnDesktop, TheNoticeOfTheStartUpWaitLetsThePersonRunNow) {
  const std::string game = test_support::make_temp_dir("game");
  test_support::copy_file(CORE_BIN_DIR "/modes.so", game + "/bin/modes.so");
  test_support::copy_file(CORE_TEST_BIN_DIR "/testmod.so", game + "/bin/testmod.so");
  const pid_t first = StartHost({"i_mark:wait, bin"}, game, game + "/err1.txt");
  ASSERT_TRUE(WaitForText(game + "/host.log", "wait begin\n"));
  pid_t second = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    second = StartHost({"i_mark:mark, bin"}, game, game + "/err2.txt");
  }
  const Window notice = m_xvfb->WaitForShownWindow(second, m_xvfb->Titled("Ferrum"));
  ASSERT_NE(notice, 0u) << test_support::read_file(game + "/err2.txt");
  WriteScreenshot(*m_xvfb, notice, "startup_wait_notice.bmp");
  EXPECT_TRUE(Running(second));
  m_xvfb->Focus(notice);
  m_xvfb->Key(XK_Return);
  EXPECT_EQ(WaitHost(second, 60000), 0) << test_support::read_file(game + "/err2.txt");
  EXPECT_NE(test_support::read_file(game + "/err2.txt").find("core: running without the start-up lock"),
            std::string::npos);
  EXPECT_EQ(test_support::read_file(game + "/host.log"), "wait begin\nmark i_mark:mark peer=null\n");
  EXPECT_TRUE(WaitFor([&] { return !m_xvfb->Shown(notice); }, 20000)) << "the notice stays after it was answered";
  test_support::write_file(game + "/release", "");
  EXPECT_EQ(WaitHost(first, 60000), 0);
}

// Before a person on the desktop, with no viewer chosen, a fatal failure's report opens with the
// desktop's opener (a stub "xdg-open" first on the search path records what it was given).
TEST_F(SettingsOnDesktop, TheFatalReportOpensWithTheDesktopsOpener) {
  const std::string game = test_support::make_temp_dir("game"), stubs = game + "/stubs";
  test_support::copy_file(CORE_BIN_DIR "/modes.so", game + "/bin/modes.so");
  test_support::write_file(stubs + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + game +
                                                    "/opened.tmp\"\nmv \"" + game + "/opened.tmp\" \"" + game +
                                                    "/opened.txt\"\n");
  std::filesystem::permissions(stubs + "/xdg-open", std::filesystem::perms::owner_all);
  pid_t host = -1;
  {
    t_display_env env(m_xvfb->name(), false);
    const char* path = std::getenv("PATH");
    env.Set("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));
    host = StartHost({"i_nothing:nothing, bin"}, game, game + "/err.txt");
  }
  EXPECT_EQ(WaitHost(host, 120000), 1) << test_support::read_file(game + "/err.txt");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(game + "/opened.txt"); }, 30000))
      << "the opener was not started\n"
      << test_support::read_file(game + "/err.txt");
  EXPECT_EQ(test_support::read_file(game + "/opened.txt"), "last_bug.txt\n");
  EXPECT_NE(test_support::read_file(game + "/last_bug.txt").find("Error:"), std::string::npos);
}

#else

TEST(SettingsOnDesktop, SkippedWithoutXTest) { GTEST_SKIP() << "built without the X test libraries (libxtst-dev)"; }

#endif

}  // namespace
