// The fire generator "i_flamegen:flamegen" (an outside service): fires that burn on the ground
// for a while, started in lists of t_flame_entry (t_effect_req.h).
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_effect_req.h"

class i_flamegen : public h_object {
 public:
  using h_object::h_object;

  // Starts the fires of the list; an entry whose puff record has the wrong type or size word
  // starts nothing. 0.
  virtual int32_t start(const t_flame_entry* entries, int32_t count) = 0;

  // For tests: the entries of every start call, one list per call, oldest first.
  virtual const std::vector<std::vector<t_flame_entry>>& started() = 0;
};
