// The career object "i_career:career": the missions of the player's career (brief text and
// picture), and per player which missions are open and done, the current mission, the
// statistics list, the rating list and the career record. The missions are the data folder's
// career.txt, the players its state file (docs/formats.md); every change of a player is written
// back there, so the next world started on the same data folder sees it. "The current player" is
// the one the main menu selected last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

// The career record: 37 words of the current player's career.
inline constexpr uint32_t CAREER_RECORD_WORDS = 37;
enum : uint32_t {
  CAREER_WORD_RANK = 14,      // a float: the rank the statistics view shows
  CAREER_WORD_MISSIONS = 35,  // the number of missions of the career
  CAREER_WORD_CURRENT = 36,   // the current mission's index
};

struct t_career_record {
  uint32_t word[CAREER_RECORD_WORDS] = {};
};

// One line of the statistics list: kind 1 lines go to the right-hand columns.
struct t_career_stat {
  uint32_t kind = 0;
  uint32_t count = 0;
  std::string name;  // looked up with ":temp" appended in the text table
};

// One line of the rating list.
struct t_career_rating {
  std::string name;
  int32_t score = 0;
};

class i_career : public h_object {
 public:
  using h_object::h_object;

  // 2: with a level cache name (the name as the main menu hands it, "cache\level01.ca"), the
  // mission of that cache becomes current; with null nothing changes. The first argument is 0.
  virtual int32_t select_level(uint32_t reserved, const std::string* level_cache) = 0;
  // 5: fills the career record of the current player.
  virtual int32_t get_record(t_career_record* record) = 0;
  // 6: fills the statistics list (replaced, not appended).
  virtual int32_t get_statistics(std::vector<t_career_stat>* list) = 0;
  // 7: the brief text and picture name of the mission; 1 and both empty past the last mission.
  virtual int32_t get_mission(uint32_t index, std::string* text, std::string* picture) = 0;
  // 8: the player's open-missions mask (bit k: mission k may be chosen); the first mission alone
  // for a player the career does not know.
  virtual uint32_t get_open_mask(const std::string& player) = 0;
  // 9: the player was deleted: the career forgets the player.
  virtual int32_t remove_player(const std::string& player) = 0;
  // 10: the current player's current mission becomes the index (kept within the missions) and
  // is stored.
  virtual int32_t set_current(uint32_t index) = 0;
  // 12: fills the rating list (replaced, not appended): the career's rivals, then its players.
  virtual int32_t get_rating(std::vector<t_career_rating>* list) = 0;
  // 13: the player's done-missions mask; 0 for a player the career does not know.
  virtual uint32_t get_done_mask(const std::string& player) = 0;
};
