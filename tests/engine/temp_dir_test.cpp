// The tests' own scratch folders: without a run root (benchmarks), the folder made on first use
// is removed when the process ends, however long its name (a long name lives on the heap, which
// the exit handler must not read after the name is gone).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

TEST(TempDir, AFolderOfItsOwnIsRemovedAtExitWhateverTheLengthOfItsName) {
  const std::string tmp = test_support::make_temp_dir("a_temporary_folder_whose_name_is_longer_than_short_strings");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("CORE_KEEP_TEST_DIRS");
    test_support::set_run_root("");
    const std::string made = test_support::make_temp_dir("x");
    const bool written = ::write(pipe_fds[1], made.data(), made.size()) == static_cast<ssize_t>(made.size());
    ::close(pipe_fds[1]);
    std::exit(written ? 0 : 3);  // the exit handlers run here
  }
  ::close(pipe_fds[1]);
  std::string made;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) made.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_EQ(made.rfind(tmp + "/core", 0), 0u) << made;
  const std::string root = made.substr(0, made.find('/', tmp.size() + 1));
  EXPECT_FALSE(std::filesystem::exists(root)) << root << " was left behind";
}

}  // namespace
