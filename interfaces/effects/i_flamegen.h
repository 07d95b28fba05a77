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
  // starts nothing. The fire of the first entry that starts is returned as a handle (null when
  // none started). When it burns out, the service sends MSG_FORGET with the handle in the first
  // word to the owner (when given), found again by its full name, so an owner deleted meanwhile
  // is never called.
  virtual void* start(const t_flame_entry* entries, int32_t count, h_object* owner = nullptr) = 0;
  // Moves the fire of the handle to the position. 0; 1 for a fire that has burnt out.
  virtual int32_t update(void* flame, const t_vec3* position) = 0;

  // For tests: the entries of every start call, one list per call, oldest first.
  virtual const std::vector<std::vector<t_flame_entry>>& started() = 0;
  // For tests: the last position a fire was moved to by update (null for a burnt-out handle).
  virtual const t_vec3* flame_position(void* flame) = 0;
};
