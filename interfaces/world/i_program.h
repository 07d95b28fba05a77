// The per-frame programs "i_program:render" and "i_program:physic" (outside services): a caller
// names the group the program drives and then sends it MSG_ENABLE; from then on the group's
// members receive their per-frame messages from it.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_program : public h_object {
 public:
  using h_object::h_object;

  // Names the group the program drives; the second word is 0. 0; 1 for a null name.
  virtual int32_t set_group(const std::string* group, int32_t unused) = 0;
  // The group named so far (empty before set_group).
  virtual const std::string& get_group() = 0;
};
