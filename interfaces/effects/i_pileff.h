// The trail service "i_pileff:pileff" (an outside service): the caterpillar belts of tracked
// vehicles, one trail per track, drawn along the polyline the track computes every tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_math.h"
#include "t_track_segment.h"

// The look of a trail: the belt's width and height (metres), the style word and an intensity.
struct t_trail_style {
  float width = 0;
  float height = 0;
  uint32_t style = 0;
  float intensity = 0;
};

// One trail as the service keeps it: its name, its style, the updates it was given and the belt
// of the last one.
struct t_trail {
  std::string name;
  t_trail_style style;
  uint32_t updates = 0;
  std::vector<t_track_segment> belt;  // the last polyline, in world coordinates
  float offset = 0;                   // its texture offset: metres the belt has run, in [0, 10]
};

class i_pileff : public h_object {
 public:
  using h_object::h_object;

  // A new trail; returns its handle (non-zero), 0 for a null name or style.
  virtual uintptr_t create_trail(const std::string* name, const t_trail_style* style) = 0;
  // The trail's belt from now on: `count` points of the polyline in the coordinates of `world`
  // (the hull's world matrix), the belt's texture offset moving its links. A closed belt repeats
  // its first point at the end; a broken one is open and runs on over the pieces it dropped.
  // The points are copied. 1 for an unknown handle, a null world, or a null polyline with a
  // positive count (the trail is left as it was); a count of 0 or less empties the belt.
  virtual int32_t update_trail(uintptr_t handle, const t_track_segment* contour, int32_t count, const t_matrix* world,
                               float offset) = 0;

  // For tests: every trail in creation order.
  virtual std::vector<t_trail> trails() = 0;
  // For tests: the vertices the last frame drew for all the belts.
  virtual size_t drawn_vertices() const = 0;
};
