// The game folder's models and sounds as the demo ships them (data/demo), and the check that
// every sound a unit asked for by name ships as a file there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "shell_fakes.h"

namespace physic_test {

// The shipped models folder: every vehicle type of the game has its model there.
inline const std::string SHIPPED_MODELS = CORE_SOURCE_DIR "/data/demo/models";
// The shipped sound folder (the game folder's data/sounds).
inline const std::string SHIPPED_SOUNDS = CORE_SOURCE_DIR "/data/demo/sounds";

// Each sound loaded by name (other than "-", the table's "none") is "<name>.wav" in the shipped
// sound folder; the names that were loaded, for the caller's further checks.
inline std::set<std::string> ExpectLoadedSoundsShip(const shell_fakes::t_logging_audioman& audio) {
  std::set<std::string> names;
  for (const auto& load : audio.loads)
    if (!load.name.empty() && load.name != "-") names.insert(load.name);
  for (const std::string& name : names)
    EXPECT_TRUE(std::filesystem::is_regular_file(SHIPPED_SOUNDS + "/" + name + ".wav"))
        << name << ".wav is not in data/demo/sounds (scripts/make_sounds.py makes the demo's sounds)";
  return names;
}

// True when a sound of the name was played.
inline bool Played(const shell_fakes::t_logging_audioman& audio, const std::string& name) {
  for (const auto& play : audio.plays)
    if (play.name == name) return true;
  return false;
}

}  // namespace physic_test
