// The career's own data, career.txt in the data folder (docs/formats.md, "Career file"): its
// missions in order, with the mission a win opens, and the rivals of its rating list. Lines are
// a keyword and tab-separated fields; comments ("#"), unknown keywords and lines whose fields do
// not parse are skipped, each skipped line but a comment with a reason in *skipped.
//   mission <level cache> <picture> <brief text ("\n" is a line break)> [<mission a win opens>]
//   rating <score> <name>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i_career.h"

// A win opens no further mission.
inline constexpr int32_t CAREER_NO_NEXT = -1;

struct t_career_mission {
  std::string level_cache;
  std::string picture;
  std::string text;
  int32_t next = CAREER_NO_NEXT;  // the index of the mission a win opens
};

struct t_career_data {
  std::vector<t_career_mission> missions;
  std::vector<t_career_rating> rivals;
};

t_career_data read_career_data(std::string_view text, std::vector<std::string>* skipped);

// The file name of a cache path ("cache\level01.ca" -> "level01.ca"), lower-cased: how a level
// cache is matched with a mission.
std::string career_cache_key(const std::string& path);
