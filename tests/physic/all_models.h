// The demo level's models and those of the vehicle types that live with the tests, copied into
// one folder, for the tests that build vehicles of every type.
#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace physic_test {

// The folder, made again when an earlier test's folder was emptied.
inline const std::string& AllModels() {
  static std::string folder;
  if (folder.empty() || !std::filesystem::exists(folder)) {
    folder = test_support::make_temp_dir("models");
    for (const char* from : {CORE_SOURCE_DIR "/data/demo/models", CORE_SOURCE_DIR "/tests/physic/data/models"})
      for (const auto& entry : std::filesystem::directory_iterator(from))
        test_support::copy_file(entry.path().string(), folder + "/" + entry.path().filename().string());
  }
  return folder;
}

}  // namespace physic_test
