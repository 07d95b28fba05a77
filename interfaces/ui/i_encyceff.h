// The statistics and encyclopedia screen "i_encyceff": the units of a running mission over a 3-D
// view of the chosen one, with their battle statistics, the hits they took or their class's
// descriptive texts. Mission logic can also show one of three messages over a camera view (the
// info mode).
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

class h_unit;

// The screen's modes (its "Mode" parameter).
enum : uint32_t {
  ENCYC_WAIT = 0,
  ENCYC_STATISTIC = 1,
  ENCYC_ENCYCLOPEDIA = 2,
  ENCYC_MODES = 3,
};

// What the info mode shows (i_encyceff::set_info).
struct t_encyc_info {
  h_unit* object = nullptr;  // the unit to look at, or null
  t_vec3 point;              // looked at when follow is 0
  float distance = 5.0f;     // camera distance while this is shown
  uint32_t follow = 1;       // non-zero: the object (the player's unit when null); 0: the point
  float orbit_speed = 0.0f;  // radians per second
  uint32_t kind = 0;         // message kind 0, 1 or 2 (3 and above count as 0)
};

class i_encyceff : public h_object {
 public:
  using h_object::h_object;

  // The previous mode; a mode below ENCYC_MODES becomes the current one, others change nothing.
  virtual uint32_t set_mode(uint32_t mode) = 0;
  // Does nothing. 0.
  virtual int32_t reserved() = 0;
  // Starts the info mode with a copy of the record (null does nothing). 0.
  virtual int32_t set_info(const t_encyc_info* info) = 0;
};
