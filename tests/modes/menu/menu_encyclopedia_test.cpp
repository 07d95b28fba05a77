// The encyclopedia as a person reaches it and leaves it, between real host processes: in the
// installed demo's game folder the shipped menu runs; a scripted user clicks "Encyclopedia", the
// menu's host starts a host on the encyclopedia world and closes; there he clicks "Exit", which
// starts a host on the menu's cache again and closes the encyclopedia's window. The menu that
// comes back pictures itself and closes, and no host is left running in the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string ENCYC_DEMO = CORE_SOURCE_DIR "/data/demo";

// A click where the cursor is, the button held over frames as a hand holds it.
const std::string ENCYC_CLICK = "down left\nwait 2\nup left\nwait 2\n";

// The encyclopedia's user: once the screen has taken the input, a picture, then "Exit" (the
// button at 0.88, 0.95 of the 1024 x 768 window). The world's own frame limit is 200 frames.
const std::string ENCYC_SECTION =
    "[cache\\encycla.ca]\nwait 40\npicture out/encyc.bmp\nmove 901 730\nwait 2\n" + ENCYC_CLICK + "wait 40\n";

// The processes whose current folder is the folder (the hosts of a game folder: each host's
// folder is the game folder, and the test's is not).
std::vector<std::string> ProcessesIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  const fs::path wanted = fs::canonical(folder, ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", gone);
    if (!gone && cwd == wanted) found.push_back(pid + " " + test_support::read_file("/proc/" + pid + "/cmdline"));
  }
  return found;
}

// Waits until a file has bytes; false after the time, or as soon as no process runs in the
// folder any more (nobody is left to write it: the game has ended). The folder's processes are
// looked up in /proc, so it looks every 50 ms.
bool WaitForPicture(const std::string& file, const std::string& folder, int timeout_ms) {
  WaitUntil([&] { return !test_support::read_file(file).empty() || ProcessesIn(folder).empty(); }, timeout_ms, 50);
  return !test_support::read_file(file).empty();
}

// Waits until no process runs in the folder; false after the time.
bool WaitForNoProcessIn(const std::string& folder, int timeout_ms) {
  return WaitUntil([&] { return ProcessesIn(folder).empty(); }, timeout_ms, 50);
}

// The width and height of a bitmap file's picture (0, 0 when it is none).
std::pair<uint32_t, uint32_t> BitmapSize(const std::string& bytes) {
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0) return {0, 0};
  uint32_t w = 0, h = 0;
  std::memcpy(&w, bytes.data() + 18, 4);
  std::memcpy(&h, bytes.data() + 22, 4);
  return {w, h};
}

class MenuEncyclopediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = test_support::make_temp_dir("encyclopedia");
    fs::copy(ENCYC_DEMO, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The installed game's bin folder: the host ("bin\core.exe", which every world switch starts)
    // and every module.
    fs::create_directory_symlink(CORE_BIN_DIR, game + "/bin");
    fs::create_directories(game + "/out");
    setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
    setenv("CORE_HEADLESS", "1", 1);
    setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
    setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"CORE_HEADLESS", "CORE_USER_SCRIPT", "CORE_LOG"}) unsetenv(name);
  }
  // The scripted user's file, replaced whole: a host reading it meanwhile reads one or the other.
  void WriteScript(const std::string& text) {
    test_support::write_file(game + "/user.script.new", text);
    fs::rename(game + "/user.script.new", game + "/user.script");
  }
  std::string Read(const std::string& name) const { return test_support::read_file(game + "/" + name); }
  // The end of the run's log, for a failure's message.
  std::string LogEnd() const {
    const std::string log = Read("run.log");
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }

  std::string game;
};

TEST_F(MenuEncyclopediaTest, ExitInTheEncyclopediaBringsTheMenuBackInANewHost) {
  // The menu's main page: Users, Career, Missions, then Encyclopedia in the fourth row.
  WriteScript("[cache\\menu.ca]\nwait 3\npicture out/menu.bmp\nmove 600 316\nwait 1\n" + ENCYC_CLICK + "wait 40\n" +
              ENCYC_SECTION);
  // Started with the menu's form of the start line: the encyclopedia's own has no blank after the
  // last comma, so the log tells its restart apart.
  const pid_t menu = StartHost({"i_startmode:startmode, bin, -p:cache\\menu.ca"}, game, game + "/err.txt");
  ASSERT_EQ(WaitHost(menu), 0) << Read("err.txt");
  ASSERT_NE(Read("run.log").find("i_startmode:startmode, bin, -p:cache\\encycla.ca"), std::string::npos)
      << "the menu did not start the encyclopedia\n"
      << LogEnd();
  // The menu that comes back plays another part: a picture, then it closes. The encyclopedia's
  // host plays the same section whichever script it reads.
  WriteScript("[cache\\menu.ca]\nwait 3\npicture out/menu_again.bmp\nclose\n" + ENCYC_SECTION);

  EXPECT_TRUE(WaitForPicture(game + "/out/menu_again.bmp", game, 600000)) << "no menu came back\n"
                                                                          << Read("err.txt") << LogEnd();
  EXPECT_TRUE(WaitForNoProcessIn(game, 600000)) << ::testing::PrintToString(ProcessesIn(game));

  const std::string log = Read("run.log");
  // The encyclopedia showed itself and its Exit ran the menu command (not the world's frame limit
  // or a close of its window alone).
  EXPECT_EQ(BitmapSize(Read("out/encyc.bmp")), (std::pair<uint32_t, uint32_t>{1024, 768}));
  EXPECT_NE(log.find("i_encyceff:encyceff: ui_menu()"), std::string::npos) << LogEnd();
  EXPECT_NE(log.find("i_startmode:startmode, bin,-p:cache\\menu.ca"), std::string::npos) << LogEnd();
  // The new host ran the menu: its 800 x 600 picture, as the first menu's.
  EXPECT_EQ(BitmapSize(Read("out/menu.bmp")), (std::pair<uint32_t, uint32_t>{800, 600}));
  EXPECT_EQ(BitmapSize(Read("out/menu_again.bmp")), (std::pair<uint32_t, uint32_t>{800, 600}));
  const std::string err = Read("err.txt");
  EXPECT_EQ(err.find("was not loaded"), std::string::npos) << err;
  EXPECT_EQ(err.find("last_bug"), std::string::npos) << err;
}

}  // namespace
