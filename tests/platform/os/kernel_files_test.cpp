// Whole-file reads and replacements of the platform layer: only regular files are read, never
// more than the caller allows, and a replaced file never writes through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kernel.h"
#include "temp_dir.h"

namespace {

TEST(KernelFilesTest, WholeFileReadsTakeOnlyRegularFilesUpToTheCap) {
  const std::string dir = test_support::make_temp_dir("read");
  test_support::write_file(dir + "/ten.txt", "0123456789");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  std::string out = "old";
  EXPECT_TRUE(plat::read_file(dir + "/ten.txt", out, 10));
  EXPECT_EQ(out, "0123456789");
  struct {
    std::string path;
    size_t cap;
  } refused[] = {
      {dir + "/ten.txt", 9},     // one byte more than the caller takes
      {dir + "/pipe", 1 << 20},  // never waited on
      {"/dev/zero", 1 << 20},    // would never end
      {dir, 1 << 20},            // a folder
      {dir + "/missing", 1 << 20},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    out = "old";
    EXPECT_FALSE(plat::read_file(r.path, out, r.cap));
    EXPECT_EQ(out, "");
  }
}

TEST(KernelFilesTest, HeadReadsTakeAtMostTheCapFromRegularFilesOnly) {
  const std::string dir = test_support::make_temp_dir("head");
  test_support::write_file(dir + "/ten.txt", "0123456789");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct {
    std::string path;
    size_t cap;
    bool read;
    std::string got;
  } const cases[] = {
      {dir + "/ten.txt", 4, true, "0123"},
      {dir + "/ten.txt", 10, true, "0123456789"},
      {dir + "/ten.txt", 1 << 20, true, "0123456789"},
      {dir + "/pipe", 4, false, ""},  // never waited on
      {dir, 4, false, ""},
      {dir + "/missing", 4, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.cap));
    std::string out = "old";
    EXPECT_EQ(plat::read_file_head(c.path, out, c.cap), c.read);
    EXPECT_EQ(out, c.got);
  }
}

TEST(KernelFilesTest, ReplacingAFileReplacesALinkNotItsTarget) {
  const std::string dir = test_support::make_temp_dir("replace");
  const std::string victim = dir + "/victim.txt", link = dir + "/file.txt";
  test_support::write_file(victim, "precious");
  chmod(victim.c_str(), 0444);
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_TRUE(plat::write_file_replacing(link, "new", 3, plat::t_replace_mode::WRITABLE));
  EXPECT_EQ(test_support::read_file(victim), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test_support::read_file(link), "new");
  EXPECT_EQ(plat::get_file_attributes(link), plat::FA_NORMAL);
  // Kept permissions keep a read-only file read-only; no temporary file is left.
  ASSERT_TRUE(plat::write_file_replacing(victim, "again", 5));
  EXPECT_EQ(plat::get_file_attributes(victim), plat::FA_READONLY);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// Temporary files a killed writer left beside its target are removed by the next write into the
// folder; one a live writer holds, and files of other names, stay.
TEST(KernelFilesTest, AWriteRemovesTheTemporaryFilesKilledWritersLeft) {
  const std::string folder = test_support::make_temp_dir("stale");
  const std::string stale = folder + "/big.bin.tmpAb12Cd", live = folder + "/other.bin.tmpZz99Yy";
  test_support::write_file(stale, std::string(4096, 's'));
  test_support::write_file(live, "writing");
  test_support::write_file(folder + "/notes.tmp", "mine");
  test_support::write_file(folder + "/data.tmpl", "mine");
  const int writer = ::open(live.c_str(), O_RDONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(plat::write_file_replacing(folder + "/big.bin", "new", 3));
  ::close(writer);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(folder + "/notes.tmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/data.tmpl"));
  EXPECT_EQ(test_support::read_file(folder + "/big.bin"), "new");
  // Nothing but these is left: the write's own temporary file went with its rename.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 4u);
}

}  // namespace
