// The players of a career as the career object keeps them between worlds: per player the open-
// and done-missions masks, the current mission, the score of the rating list, the words of the
// career record and the statistics list (docs/formats.md, "Career state file"). One walker reads
// and writes a player, so the two directions cannot drift apart; the reader checks every count
// and length against the bytes that are left and says why it refuses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i_career.h"

// The record words a player keeps: 0 up to the mission count, which the career fills itself.
inline constexpr uint32_t CAREER_STORED_WORDS = CAREER_WORD_MISSIONS;

struct t_career_player {
  std::string name;
  uint32_t open_mask = 1;  // bit k (mod 32): mission k may be chosen
  uint32_t done_mask = 0;  // bit k (mod 32): mission k was won
  uint32_t current = 0;    // the mission the notebook shows first
  int32_t score = 0;       // the player's line of the rating list
  uint32_t word[CAREER_STORED_WORDS] = {};
  std::vector<t_career_stat> statistics;
};

struct t_career_state {
  std::vector<t_career_player> players;
};

// The file's first word ("FCAR") and the version this build writes and reads.
inline constexpr uint32_t CAREER_STATE_MAGIC = 0x52414346u;
inline constexpr uint32_t CAREER_STATE_VERSION = 1;
// Bounds of what a state file may hold: a count or length above them is refused.
inline constexpr uint32_t CAREER_MAX_PLAYERS = 1024;
inline constexpr uint32_t CAREER_MAX_STATISTICS = 4096;
inline constexpr uint32_t CAREER_MAX_NAME = 260;

// Reads a whole state file. On any fault (a wrong magic word or version, a count or length out
// of bounds or longer than the bytes left, bytes after the last player) it returns false with the
// reason (naming the field and the sizes) and leaves *out empty.
bool read_career_state(std::string_view bytes, t_career_state* out, std::string* reason);
// The bytes of the state file.
std::string write_career_state(t_career_state state);
