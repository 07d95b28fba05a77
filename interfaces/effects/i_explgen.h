// The effect generator "i_explgen:explgen" (an outside service): explosions, muzzle flashes,
// smoke puffs, dust and the other short-lived effects. Every request is a t_effect_req record
// whose size word says which record of its type follows (t_effect_req.h).
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_effect_req.h"

class i_explgen : public h_object {
 public:
  using h_object::h_object;

  // Starts the effect the request describes. A request whose size word does not match the
  // record of its type starts nothing. Callers ignore the result.
  virtual int32_t spawn(const t_effect_req* request) = 0;

  // For tests: the bytes of every request taken, oldest first, and the number refused.
  virtual const std::vector<std::vector<uint8_t>>& spawned() = 0;
  virtual uint32_t refused() = 0;
  // For tests: the particles shown now (the effects' particles still alive).
  virtual size_t particles() = 0;
};
