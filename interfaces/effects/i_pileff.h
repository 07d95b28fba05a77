// The trail service "i_pileff:pileff" (an outside service): the trails of track dust that a
// tracked vehicle drags behind each track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_math.h"

// The look of a trail: the track's width and height, the style word and an intensity.
struct t_trail_style {
  float width = 0;
  float height = 0;
  uint32_t style = 0;
  float intensity = 0;
};

// One trail as the service keeps it: its name, its style and the updates it was given.
struct t_trail {
  std::string name;
  t_trail_style style;
  uint32_t updates = 0;
  t_vec3 last_point;  // where the last update put the trail's end
  float last_amount = 0;
};

class i_pileff : public h_object {
 public:
  using h_object::h_object;

  // A new trail; returns its handle (non-zero), 0 for a null name or style.
  virtual uintptr_t create_trail(const std::string* name, const t_trail_style* style) = 0;
  // Moves the trail's end to the point, dragging dust of the amount; 1 for an unknown handle.
  virtual int32_t update_trail(uintptr_t handle, const t_vec3* point, const t_vec3* direction, float amount) = 0;

  // For tests: every trail in creation order.
  virtual std::vector<t_trail> trails() = 0;
};
