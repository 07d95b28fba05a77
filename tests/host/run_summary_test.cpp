// The line a host ends its run with: what ran, how long it took and which files of the game
// folder it wrote; from real host processes, and the file comparison and the line's form alone.
#include <cstdlib>
#include <filesystem>

#include "host_fixture.h"
#include "run_summary.h"

namespace {

TEST_F(HostTest, RunEndsWithALineNamingItsStartObjectTimesAndFilesWritten) {
  std::filesystem::create_directories(game + "/out");
  test_support::write_file(game + "/out/old.bmp", "left alone");
  ASSERT_EQ(Run({"i_mark:mark, bin"}), 0);
  const std::string err = test_support::read_file(Err());
  const size_t at = err.find("core: i_mark:mark ended after ");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string line = err.substr(at);
  EXPECT_NE(line.find(" s (CPU "), std::string::npos) << line;
  // The first run writes build.txt and the test object's log; nothing else of the folder.
  EXPECT_NE(line.find(" s); wrote build.txt, host.log\n"), std::string::npos) << line;

  // The second run rewrites both (build.txt on every run, the log by the object).
  ASSERT_EQ(Run({"i_mark:mark, bin"}), 0);
  EXPECT_NE(test_support::read_file(Err()).find("; wrote build.txt, host.log\n"), std::string::npos);

  // Silenced with the other notices.
  setenv("CORE_NOTICES", "0", 1);
  const int status = Run({"i_mark:mark, bin"});
  unsetenv("CORE_NOTICES");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test_support::read_file(Err()).find("ended after"), std::string::npos);
}

TEST(RunSummaryTest, NamesNewAndChangedFilesAndCountsThoseBeyondItsLimit) {
  const host::t_file_times before = {{"a", 1}, {"b", 2}, {"gone", 3}};
  const host::t_file_times after = {{"a", 1}, {"b", 5}, {"c", 1}};
  EXPECT_EQ(host::FilesWritten(before, after), (std::vector<std::string>{"b", "c"}));

  EXPECT_EQ(host::RunSummary("i_x:y", 1.25, 0.5, false, {}),
            "i_x:y ended after 1.2 s (CPU 0.5 s); wrote no file in the game folder");
  std::vector<std::string> many;
  for (int i = 0; i < 10; ++i) many.push_back("f" + std::to_string(i));
  EXPECT_EQ(
      host::RunSummary("i_x:y", 3, 2, true, many),
      "i_x:y ended after 3.0 s (CPU 2.0 s), reporting a failure; wrote f0, f1, f2, f3, f4, f5, f6, f7 and 2 more");
}

// Links are not followed (the game folder's bin is often one), and a listing stops at its limits.
TEST(RunSummaryTest, ListingSkipsLinksAndStopsAtItsDepth) {
  const std::string folder = test_support::make_temp_dir("listing");
  const std::string elsewhere = test_support::make_temp_dir("elsewhere");
  test_support::write_file(elsewhere + "/module.so", "x");
  std::filesystem::create_directory_symlink(elsewhere, folder + "/bin");
  test_support::write_file(folder + "/a/b/c/d/e/five.txt", "five folders down");
  test_support::write_file(folder + "/a/b/c/four.txt", "x");
  test_support::write_file(folder + "/top.txt", "x");
  std::vector<std::string> names;
  for (const auto& [name, time] : host::ListFileTimes(folder)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a/b/c/four.txt", "top.txt"}));
}

}  // namespace
