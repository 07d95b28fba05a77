// The installed game: `cmake --install` of this build into a prefix of the test's own, and the
// launcher's game folder made from it. Every mission the main menu lists (the mission list of the
// installed data) is started there as the menu starts it, with the host line the menu hands the
// new host, and runs a few frames under a scripted user, who takes a picture and closes it.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "host_fixture.h"

namespace {

// The level caches the menu's mission list names, each once ("5100, level01.ca, ...;").
std::set<std::string> MenuMissionCaches(const std::string& mission_list) {
  std::set<std::string> caches;
  static const std::regex line(R"((^|\n)\s*\d+\s*,\s*([^,\s]+\.ca)\s*,)");
  for (std::sregex_iterator it(mission_list.begin(), mission_list.end(), line), end; it != end; ++it)
    caches.insert((*it)[2].str());
  return caches;
}

TEST(InstalledGameTest, MenuMissionListIsReadForEveryLevelCacheOnce) {
  EXPECT_EQ(MenuMissionCaches("{missions;\r\n5100, level01.ca, a.bmp, 5101;\r\n5102, level02.ca, b.bmp, 5101;\r\n"
                              "5103, level01.ca, c.bmp, 5101;\r\n}\r\n"),
            (std::set<std::string>{"level01.ca", "level02.ca"}));
}

class InstalledGame : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_support::make_temp_dir("installed");
    prefix = root + "/prefix";
    game = root + "/game";
    setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
    setenv("CORE_HEADLESS", "1", 1);
  }
  void TearDown() override {
    unsetenv("CORE_HEADLESS");
    unsetenv("CORE_USER_SCRIPT");
  }

  int Run(const std::vector<std::string>& argv, const std::string& log) {
    return WaitHost(test_support::start_process(argv, root, "/dev/null", log, log));
  }

  std::string root, prefix, game;
};

TEST_F(InstalledGame, LauncherFolderStartsEveryMissionTheMenuLists) {
  ASSERT_EQ(Run({CORE_CMAKE_COMMAND, "--install", CORE_BUILD_DIR, "--prefix", prefix}, root + "/install.txt"), 0)
      << test_support::read_file(root + "/install.txt");
  const std::set<std::string> caches =
      MenuMissionCaches(test_support::read_file(prefix + "/share/ferrum/data/miss_desc.pd"));
  ASSERT_FALSE(caches.empty()) << "the installed mission list names no level";
  for (const std::string& cache : caches) {
    SCOPED_TRACE(cache);
    const std::string name = cache.substr(0, cache.size() - 3);
    const std::string script = root + "/" + name + ".script";
    test_support::write_file(script, "[cache\\" + cache + "]\nwait 5\npicture out/" + name + ".bmp\nclose\n");
    setenv("CORE_USER_SCRIPT", script.c_str(), 1);
    const std::string log = root + "/" + name + ".txt";
    EXPECT_EQ(Run({prefix + "/bin/ferrum", "-d", game, "i_startmode:startmode, bin,-p:cache\\" + cache}, log), 0)
        << test_support::read_file(log);
    // The world ran its frames: the scripted user's picture of the renderer's frame is there.
    EXPECT_TRUE(std::filesystem::exists(game + "/out/" + name + ".bmp")) << test_support::read_file(log);
    EXPECT_EQ(test_support::read_file(log).find("cannot"), std::string::npos) << test_support::read_file(log);
  }
}

}  // namespace
