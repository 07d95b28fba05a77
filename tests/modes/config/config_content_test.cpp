// The demo's configurator and hardware-report worlds: their program caches are made by the
// recipe here (run the recipe test with CORE_WRITE_DEMO=1 to write them anew), and real hosts run
// them: the configurator driven by a scripted user's dialog actions, the report written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "../../outside/world_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "temp_dir.h"

namespace {

// The recipe builds each world in a temporary object manager, saves it as a cache and compares the
// bytes with the file in the source tree. The two host tests then copy the shipped caches, not
// fresh ones, into a temporary game folder and start a separate host process on them. They judge
// it by its exit status and the files it leaves, so they exercise the current recipe only while
// the comparison holds.
const std::string CONFIG_DEMO_DIR = CORE_SOURCE_DIR "/data/demo";

// Serves both sides: the recipe's manager loads its modules from the returned folder, and a game
// folder gets its own copy for the host.
std::string ConfigBin(const std::string& folder) {
  const std::string bin = folder + "/bin";
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  return bin;
}

// The two caches: the configurator (the configuration service runs, the report beside it) and
// the report alone.
std::map<std::string, std::string> ConfigCaches() {
  // Keys are paths relative to the demo folder, so the same key serves for writing and for
  // comparing.
  std::map<std::string, std::string> out;
  const struct {
    const char* file;
    const char* run;
    std::vector<const char*> objects;
  } worlds[] = {
      {"cache/config.ca",
       "i_cfgmode:cfgmode",
       {"i_timer:timer", "i_resman:resman", "i_env:env", "i_autodetect:autodetect", "i_cfgmode:cfgmode"}},
      {"cache/autodetect.ca", "i_autodetect:autodetect", {"i_timer:timer", "i_autodetect:autodetect"}},
  };
  const std::string bin = ConfigBin(test_support::make_temp_dir("config"));
  for (const auto& w : worlds) {
    const std::string made = test_support::make_temp_dir("made") + "/world.ca";
    {
      // The manager lives only in this block, so one world is gone before its file is read and the
      // next is built.
      h_objman man("", bin);
      for (const char* spec : w.objects) EXPECT_NE(CreateWith(man, spec), nullptr) << spec;
      EXPECT_EQ(man.SaveCache(made, w.run, nullptr), 0);
    }
    out[w.file] = test_support::read_file(made);
  }
  return out;
}

TEST(ConfigContentTest, ShippedCachesAreMadeByTheRecipe) {
  const std::map<std::string, std::string> files = ConfigCaches();
  // Only the variable's presence counts, so even a value of 0 rewrites the files. Writing comes
  // first, so the comparison below then reads the new bytes.
  if (std::getenv("CORE_WRITE_DEMO")) {
    for (const auto& [name, bytes] : files) test_support::write_file(CONFIG_DEMO_DIR + "/" + name, bytes);
  }
  for (const auto& [name, bytes] : files)
    EXPECT_TRUE(test_support::read_file(CONFIG_DEMO_DIR + "/" + name) == bytes)
        << "data/demo/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
}

// No config.pd is copied, so one found in the data folder after a run was written by the host.
std::string ConfigGame() {
  const std::string game = test_support::make_temp_dir("game");
  ConfigBin(game);
  std::filesystem::create_directories(game + "/cache");
  std::filesystem::create_directories(game + "/data");
  for (const char* cache : {"cache/config.ca", "cache/autodetect.ca"})
    test_support::copy_file(CONFIG_DEMO_DIR + "/" + cache, game + "/" + cache);
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/defs.pd", game + "/data/defs.pd");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/vars.pd", game + "/data/vars.pd");
  return game;
}

TEST(ConfigContentTest, AScriptedUserSetsTheMusicVolumeInTheConfigurator) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  const std::string game = ConfigGame();
  // The steps choose entry 3, the Sound group, open the value cell of its first row, type 50,
  // commit with Return (13) and press OK.
  test_support::write_file(game + "/user.script",
                           "[cache\\config.ca]\n"
                           "dialog select 1092 3\n"
                           "dialog cell 1043 0 2\n"
                           "dialog type 50\n"
                           "dialog key 13\n"
                           "dialog click 1044\n");
  // The host inherits the environment, so the script has to be set before it starts.
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  const pid_t host = StartHost({"i_startmode:startmode, bin,-p:cache\\config.ca"}, game, game + "/err.txt");
  const int status = WaitHost(host, 60000);
  // Cleared before the assertion, which returns on failure and would otherwise leave the script
  // set for the next host.
  unsetenv("CORE_USER_SCRIPT");
  ASSERT_EQ(status, 0) << test_support::read_file(game + "/err.txt");
  const std::string config = test_support::read_file(game + "/data/config.pd");
  const size_t at = config.find("music_vol");
  ASSERT_NE(at, std::string::npos) << config;
  // Cutting out the one line keeps a 0.5 belonging to another setting from passing the test. With
  // no newline left, the count is still large enough to take the rest of the file.
  const std::string line = config.substr(at, config.find('\n', at) - at);
  EXPECT_NE(line.find("0.5"), std::string::npos) << line;
}

TEST(ConfigContentTest, TheReportWorldWritesTheReportAndNamesIt) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  const std::string game = ConfigGame();
  const pid_t host = StartHost({"i_startmode:startmode, bin,-p:cache\\autodetect.ca"}, game, game + "/err.txt");
  // This world gets no user script, so it has to finish by itself with status 0.
  ASSERT_EQ(WaitHost(host, 60000), 0) << test_support::read_file(game + "/err.txt");
  const std::string report = test_support::read_file(game + "/autodetect.txt");
  EXPECT_NE(report.find("INFO: 2\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("CPU clock rate "), std::string::npos) << report;
  EXPECT_NE(test_support::read_file(game + "/err.txt").find("autodetect.txt"), std::string::npos);
}

}  // namespace
