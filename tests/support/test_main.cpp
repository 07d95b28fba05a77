// Runs the tests inside a fresh temporary folder (the current folder too: the object manager
// writes build.txt there) and removes it afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests never open windows on the desktop of the one who runs them; the test of the game
  // window names a display of its own to the hosts it starts.
  setenv("CORE_HEADLESS", "1", 1);
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "coretestXXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  test_support::set_run_root(pattern);
  fs::current_path(pattern);
  int rc = RUN_ALL_TESTS();
  fs::current_path(fs::temp_directory_path());
  if (!getenv("CORE_KEEP_TEST_DIRS")) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
  }
  return rc;
}
