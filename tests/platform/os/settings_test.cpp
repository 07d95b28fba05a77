// The settings store shared between processes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "settings.h"
#include "temp_dir.h"

namespace {

// Exercises a store of string and dword values, grouped under keys and kept in one file. Each test
// sets XDG_CONFIG_HOME before its first call into the store, because the file's place depends on
// it; forked children inherit the setting. Results are checked through the getters and, where a
// write must not happen, through the file's bytes or its inode number.
TEST(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNoValue) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("settings").c_str(), 1);
  const std::string key = "SOFTWARE\\Ferrum\\Handover";
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool ok = true;
      // Both children write under one key but with names of their own, v0_0 to v0_49 and v1_0 to
      // v1_49, so overlapping rewrites of the file would show as missing names. The call stands
      // before "&& ok", so the loop goes on writing after a failure.
      for (uint32_t i = 0; i < 50; ++i)
        ok = plat::settings_set_dword(key, "v" + std::to_string(c) + "_" + std::to_string(i), i) && ok;
      // Leaves without returning into the test runner, which would go on with the remaining tests
      // in the child too.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < 50; ++i) {
      // 999 lies outside the written range 0 to 49, so a getter that reports success without
      // storing a value is caught.
      uint32_t value = 999;
      EXPECT_TRUE(plat::settings_get_dword(key, "v" + std::to_string(c) + "_" + std::to_string(i), value)) << c << i;
      EXPECT_EQ(value, i);
    }
  }
}

// A store that is there but cannot be read (larger than any this program writes) is never
// written over with the one new value: the change fails and the store stays as it was.
TEST(SettingsStoreTest, AChangeNeverWritesOverAStoreItCouldNotRead) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("settings").c_str(), 1);
  const std::string store = plat::settings_path();
  // One valid entry (hexadecimal 280 is 640) followed by 17 MiB of newlines: the size alone makes
  // the store unreadable, not its syntax.
  const std::string big = "[SOFTWARE\\Ferrum\\Kept]\n\"Width\"=dword:00000280\n" + std::string(17u << 20, '\n');
  test_support::write_file(store, big);
  EXPECT_FALSE(plat::settings_set_dword("SOFTWARE\\Ferrum\\New", "Height", 7));
  EXPECT_FALSE(plat::settings_set_string("SOFTWARE\\Ferrum\\New", "Name", "x"));
  EXPECT_FALSE(plat::settings_create_key("SOFTWARE\\Ferrum\\Other"));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 17 MiB strings on a mismatch.
  EXPECT_TRUE(test_support::read_file(store) == big);
}

}  // namespace

namespace {

TEST(SettingsStoreTest, SeveralValuesUnderSeveralKeysAreSetInOneChange) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("settings").c_str(), 1);
  ASSERT_TRUE(plat::settings_set_string("SOFTWARE\\Ferrum\\A", "kept", "1"));
  ASSERT_TRUE(plat::settings_set_string("SOFTWARE\\Ferrum\\A", "Changed", "old"));
  // "changed" must replace the stored "Changed", since names match without regard to case, and the
  // empty string must be kept as a value that can be read back.
  ASSERT_TRUE(plat::settings_set_strings({{"SOFTWARE\\Ferrum\\A", "changed", "new"},
                                          {"SOFTWARE\\Ferrum\\A", "added", "2"},
                                          {"SOFTWARE\\Ferrum\\B", "made", ""}}));
  std::string value;
  for (const auto& [key, name, expected] :
       {std::tuple<const char*, const char*, const char*>{"SOFTWARE\\Ferrum\\A", "kept", "1"},
        {"SOFTWARE\\Ferrum\\A", "Changed", "new"},
        {"SOFTWARE\\Ferrum\\A", "added", "2"},
        {"SOFTWARE\\Ferrum\\B", "made", ""}}) {
    ASSERT_TRUE(plat::settings_get_string(key, name, value)) << name;
    EXPECT_EQ(value, expected) << name;
  }
}

// Writing values the store already holds leaves its file as it is (no new file renamed over it);
// a changed value, or a name that differs in case, writes it.
TEST(SettingsStoreTest, AChangeThatChangesNothingLeavesTheFileAlone) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("settings").c_str(), 1);
  const std::string store = plat::settings_path();
  // A file renamed over the store brings its own inode number, so an unchanged number means no
  // replacement; 0 stands for a failed stat.
  auto inode = [&] {
    struct stat st {};
    return ::stat(store.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const std::vector<plat::t_setting_string> values = {{"SOFTWARE\\Ferrum\\A", "Scale", "250.00"},
                                                      {"SOFTWARE\\Ferrum\\B", "Object", ""}};
  ASSERT_TRUE(plat::settings_set_strings(values));
  ASSERT_TRUE(plat::settings_set_dword("SOFTWARE\\Ferrum\\A", "Width", 640));
  const ino_t written = inode();
  // Without this, two failed stats would compare equal below and pass as an untouched file.
  ASSERT_NE(written, ino_t{0});
  EXPECT_TRUE(plat::settings_set_strings(values));
  // Forward slashes name the same key, so this too changes nothing.
  EXPECT_TRUE(plat::settings_set_string("SOFTWARE/Ferrum/A", "Scale", "250.00"));
  EXPECT_TRUE(plat::settings_set_dword("SOFTWARE\\Ferrum\\A", "Width", 640));
  EXPECT_EQ(inode(), written);

  const std::string before = test_support::read_file(store);
  ASSERT_TRUE(plat::settings_set_string("SOFTWARE\\Ferrum\\A", "scale", "250.00"));
  EXPECT_NE(test_support::read_file(store), before);
  std::string value;
  ASSERT_TRUE(plat::settings_get_string("SOFTWARE\\Ferrum\\A", "Scale", value));
  EXPECT_EQ(value, "250.00");
  // Taken afresh after the last write: across two replacements the file system may hand out the
  // first inode number again.
  const ino_t renamed = inode();
  ASSERT_TRUE(plat::settings_set_dword("SOFTWARE\\Ferrum\\A", "Width", 800));
  EXPECT_NE(inode(), renamed);
  uint32_t width = 0;
  ASSERT_TRUE(plat::settings_get_dword("SOFTWARE\\Ferrum\\A", "Width", width));
  EXPECT_EQ(width, 800u);
}

}  // namespace
