// The checkpoint overlay "i_cpeff:cpeff": a mission's control points marked on the screen (a
// square around a point in view, an arrow at the edge for one outside it, each with its name and
// distance). Other objects add, change and switch points through it.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_math.h"

// Kinds of control point: a point on the ground, or one that follows a named object.
enum : uint32_t {
  CP_MAP = 1,
  CP_OBJECT = 2,
};

// One control point; it crosses by pointer, so callers use these fields in this order.
struct t_cp {
  uint32_t type = 0;           // CP_MAP or CP_OBJECT; other kinds are kept but never drawn
  uint32_t state = 0;          // 0 hidden, else shown
  std::string name;            // the point's identity and its label
  t_vec3 position;             // CP_MAP: x and z (the height comes from the terrain)
  uint32_t colour = 0;         // 0xAARRGGBB of the outline (its low 24 bits)
  std::string text;            // CP_OBJECT: the followed object's full name
  h_object* object = nullptr;  // the followed object once found
};

class i_cpeff : public h_object {
 public:
  using h_object::h_object;

  // 2: the number of points; with a record and an index below it, that point is copied into it.
  virtual uint32_t get_cp(t_cp* out, uint32_t index) = 0;
  // 3: adds a point (a map point takes the environment's colour 12), or overwrites the point of
  // the same name; a new map point with notify set is also handed to the map effect. 0.
  virtual int32_t add_cp(const t_cp* cp, int32_t notify) = 0;
  // 4: overwrites point index (an object point's name is translated). 0.
  virtual int32_t set_cp(const t_cp* cp, uint32_t index) = 0;
  // 5: the state of point index. 0.
  virtual int32_t set_cp_state(uint32_t index, uint32_t state) = 0;
  // 6: the index of the first point of that name (case-sensitive), else -1.
  virtual int32_t find_cp(const std::string* name) = 0;
  // 7: hides every point but the two reserved ones (indices 0 and 1). 0.
  virtual int32_t reset_cps() = 0;
};
