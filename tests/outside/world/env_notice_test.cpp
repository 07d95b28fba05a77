// What the environment tells the user on standard error when its files are missing: the settings
// file, the level folder, a grid cache that cannot be written. One line each, naming the path and
// the reason; the environment goes on with its defaults and generated grids as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "h_archive.h"
#include "h_pdfile.h"
#include "i_env.h"
#include "world_fixture.h"

namespace {

// The lines of captured standard error that begin with "core: " and hold the text.
std::vector<std::string> NoticesWith(const std::string& err, const std::string& text) {
  std::vector<std::string> found;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    if (line.rfind("core: ", 0) == 0 && line.find(text) != std::string::npos) found.push_back(line);
    at = end + 1;
  }
  return found;
}

TEST(EnvNoticeTest, MissingSettingsFileIsSaidOnceAndAReadableOneIsNot) {
  const std::string bin = MakeWorldBin(), level = test_support::make_relative_temp_dir("level");
  const std::string present = level + "/env.pd";
  test_support::write_file(present, "{i_env:env;\n  map_size = 64;\n}\n");
  struct {
    std::string settings;
    size_t lines;
  } cases[] = {{level + "/none.pd", 1}, {present, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    h_objman man("", bin);
    testing::internal::CaptureStderr();
    ASSERT_NE(CreateEnv(man, c.settings, level), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto lines = NoticesWith(err, "settings file " + c.settings);
    EXPECT_EQ(lines.size(), c.lines) << err;
    if (c.lines) {
      EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];
    }
  }
}

TEST(EnvNoticeTest, GridsThatCannotBeCachedAreSaidOnceWithTheReason) {
  const std::string bin = MakeWorldBin(), root = test_support::make_relative_temp_dir("levels");
  // A folder where the pack should be: nothing can be written there.
  std::filesystem::create_directories(root + "/blocked/levpack.cd");
  struct {
    std::string level;
    std::string line;  // the notice's path and reason
  } cases[] = {
      {root + "/gone", "the level folder " + root + "/gone cannot be used (No such file or directory)"},
      {root + "/blocked", "the grid cache " + root + "/blocked/levpack.cd cannot be written (not a regular file)"},
  };
  std::vector<uint16_t> grid(16 * 16, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    h_objman man("", bin);
    i_env* env = CreateEnv(man, root + "/none.pd", c.level);
    ASSERT_NE(env, nullptr);
    testing::internal::CaptureStderr();
    // Two grids are generated and saved: the user hears of it once.
    for (const char* name : {"i_landman:landman_height", "i_landman:landman_roughts"}) {
      t_archive_entry entry(name, 16, 16, 2, grid.data(), 7);
      EXPECT_EQ(env->IsPresent(&entry), 2);
      EXPECT_NE(env->SaveData(&entry), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NoticesWith(err, "").size(), 1u) << err;
    EXPECT_EQ(NoticesWith(err, c.line).size(), 1u) << err;
  }
}

// The level folder comes from the level's cache: one that is absolute or climbs out of the game
// folder is refused with a line naming the field; no grid cache is read or written there and the
// level's parameters are not read from it.
TEST(EnvNoticeTest, ALevelFolderOutsideTheGameFolderIsRefused) {
  const std::string bin = MakeWorldBin(), outside = test_support::make_temp_dir("outside");
  test_support::write_file(outside + "/level.pd", "{i_matman:matman; { shadows; 0, 4, 100, 16; } }\n");
  const std::string climbing = "sub/../../" + std::filesystem::path(outside).filename().string();
  for (const std::string& level : {outside, climbing}) {
    SCOPED_TRACE(level);
    h_objman man("", bin);
    testing::internal::CaptureStderr();
    i_env* env = CreateEnv(man, outside + "/none.pd", level);
    ASSERT_NE(env, nullptr);
    std::vector<uint16_t> grid(16 * 16, 7);
    t_archive_entry entry("i_landman:landman_height", 16, 16, 2, grid.data(), 7);
    EXPECT_EQ(env->IsPresent(&entry), 2);
    EXPECT_NE(env->SaveData(&entry), 0);
    EXPECT_EQ(env->get_level_params(0)->Statements().size(), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NoticesWith(err, "env: the \"level folder\" " + level + " is absolute or leaves the game folder").size(),
              1u)
        << err;
  }
  EXPECT_FALSE(std::filesystem::exists(outside + "/levpack.cd"));
}

// The settings file's name comes from the level's program cache and the data folder from that
// file; the game writes the career, the profiles and the configuration in the data folder. A
// name that is absolute or climbs out of the game folder is refused with one notice naming it,
// escaped: the settings file is not read (its built-in settings hold), the data folder is "data".
// A settings file that is a binary file (the cache itself) is held to the same rule.
TEST(EnvNoticeTest, ASettingsFileOrDataFolderOutsideTheGameFolderIsRefused) {
  const std::string bin = MakeWorldBin(), game = test_support::make_relative_temp_dir("game");
  const std::string outside = test_support::make_temp_dir("outside");
  const std::string game_name = std::filesystem::path(game).filename().string();
  auto settings = [](const std::string& data) {
    return "{i_env:env;\n  data_folder = " + data + ";\n  map_size = 64;\n}\n";
  };
  test_support::write_file(outside + "/env.pd", settings("mine"));
  test_support::write_file(game + "/here.pd", settings("mine"));
  test_support::write_file(game + "/climb.pd", settings("../elsewhere"));
  test_support::write_file(game + "/deep.pd", settings("sub/../../elsewhere"));
  test_support::write_file(game + "/absolute.pd", settings(outside));
  test_support::write_file(game + "/control.pd", settings("mine\x1B[2J\x07"));
  test_support::write_file(game + "/cache.ca", std::string("FCA\0\x01\0\0\0\xFF\xFE", 10) + settings("../elsewhere"));
  const std::string refused_file = "env: the \"settings file\" ";
  const std::string leaves = " is absolute or leaves the game folder";
  struct {
    std::string file;
    std::string data_folder;
    uint32_t map_size;
    std::string notice;  // the one notice, or "" for none
  } cases[] = {
      {game + "/here.pd", "mine", 64, ""},
      {game + "/climb.pd", "data", 64,
       "env: the \"data_folder\" ../elsewhere of the settings file " + game + "/climb.pd" + leaves},
      {game + "/deep.pd", "data", 64, "env: the \"data_folder\" sub/../../elsewhere of the settings file"},
      {game + "/absolute.pd", "data", 64, "env: the \"data_folder\" " + outside + " of the settings file"},
      {game + "/control.pd", "data", 64, "env: the \"data_folder\" mine\\x1B[2J\\x07 of the settings file"},
      {game + "/cache.ca", "data", 64,
       "env: the \"data_folder\" ../elsewhere of the settings file " + game + "/cache.ca"},
      {outside + "/env.pd", "data", 2048, refused_file + outside + "/env.pd" + leaves},
      {game + "/../" + game_name + "/here.pd", "data", 2048,
       refused_file + game + "/../" + game_name + "/here.pd" + leaves},
      {"\x1B[2J\x1B]0;title\x07.pd", "data", 2048, refused_file + "\\x1B[2J\\x1B]0;title\\x07.pd" + leaves},
      // Passes the rule (no control byte), is missing: said with its bytes escaped all the same.
      {game + "/\x9B"
              "2J.pd",
       "data", 2048,
       "the environment's settings file " + game + "/\\x9B2J.pd cannot be read (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    h_objman man("", bin);
    testing::internal::CaptureStderr();
    i_env* env = CreateEnv(man, c.file, "");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->get_params()->data_folder, c.data_folder);
    EXPECT_EQ(env->get_params()->map_size, c.map_size);
    EXPECT_EQ(NoticesWith(err, "").size(), c.notice.empty() ? 0u : 1u) << err;
    if (!c.notice.empty()) {
      EXPECT_EQ(NoticesWith(err, c.notice).size(), 1u) << err;
    }
    // Nothing of the names reaches the terminal raw.
    EXPECT_EQ(err.find_first_of("\x1B\x07\x9B"), std::string::npos) << err;
  }
}

}  // namespace
