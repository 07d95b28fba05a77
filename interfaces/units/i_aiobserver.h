// The mission observer "i_aiobserver:aiobserver": the lines of the mission's tasks that the end
// menu's observer page lists.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// One line of the observer.
struct t_observer_line {
  std::string text;
  std::string text2;   // a second text, not shown
  uint32_t color = 0;  // 0xAARRGGBB
  uint32_t done = 0;   // non-zero: the task is done
};

class i_aiobserver : public h_object {
 public:
  using h_object::h_object;

  // 25: with a null record, the number of lines; otherwise fills the record with line index
  // and answers 0, or 1 for an index past the last line.
  virtual uint32_t get_line(uint32_t index, t_observer_line* line) = 0;
};
