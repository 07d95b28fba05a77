// Shared fixtures of the engine tests: bin folders made of the test modules.
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

inline std::string TestModule(const std::string& name) { return std::string(CORE_TEST_BIN_DIR) + "/" + name; }

// A fresh bin folder holding copies of the given module files (names as they appear in the folder).
inline std::string MakeBin(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bin = test_support::make_temp_dir("bin");
  for (const auto& [from, to] : files) test_support::copy_file(TestModule(from), bin + "/" + to);
  return bin;
}

inline std::string MakeTestBin() { return MakeBin({{"testmod.so", "testmod.so"}}); }
