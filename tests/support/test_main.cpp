// Runs the tests inside a fresh temporary folder (the current folder too: the object manager
// writes build.txt there) and removes it afterwards. ctest runs an area as a few processes of many
// tests each: every test starts as it would in a process of its own, in the emptied folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Empties the run's folder after each test and makes it the current folder before the next:
// a test's copied bin folders and game folders would otherwise pile up to gigabytes in one
// process. CORE_KEEP_TEST_DIRS keeps everything, as at the end of the run.
class t_fresh_folder_per_test : public testing::EmptyTestEventListener {
 public:
  explicit t_fresh_folder_per_test(std::string root) : m_root(std::move(root)) {}

  void OnTestStart(const testing::TestInfo&) override {
    std::error_code ec;
    fs::current_path(m_root, ec);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    if (getenv("CORE_KEEP_TEST_DIRS")) return;
    std::error_code ec;
    fs::current_path(m_root, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root, ec)) fs::remove_all(entry.path(), ec);
  }

 private:
  std::string m_root;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests never open windows on the desktop of the one who runs them; the test of the game
  // window names a display of its own to the hosts it starts.
  setenv("CORE_HEADLESS", "1", 1);
  std::string pattern = (fs::temp_directory_path() / "coretestXXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  test_support::set_run_root(pattern);
  fs::current_path(pattern);
  testing::UnitTest::GetInstance()->listeners().Append(new t_fresh_folder_per_test(pattern));
  int rc = RUN_ALL_TESTS();
  fs::current_path(fs::temp_directory_path());
  if (!getenv("CORE_KEEP_TEST_DIRS")) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
  }
  return rc;
}
