// The lock of a file's read-modify-write: writers in threads that each open the lock file anew
// never overlap, and no lock file is left beside the file once nobody holds the lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_lock.h"
#include "temp_dir.h"

namespace {

TEST(FileLockTest, WritersTakeTurnsAndLeaveNoLockFileBehind) {
  const std::string folder = test_support::make_temp_dir("lock");
  const std::string path = folder + "/count.txt";
  test_support::write_file(path, "0");
  constexpr int THREADS = 4, ROUNDS = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t)
    writers.emplace_back([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        plat::t_file_lock lock(path);
        ASSERT_TRUE(lock.held());
        // A holder that overlapped another would lose one of the two counts.
        const int count = std::atoi(test_support::read_file(path).c_str());
        test_support::write_file(path, std::to_string(count + 1));
      }
    });
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(test_support::read_file(path), std::to_string(THREADS * ROUNDS));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"count.txt"});
}

}  // namespace
