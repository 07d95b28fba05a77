// The map effect "i_mapeff:mapeff" (an outside effect): the points written on a mission's map.
// The checkpoint overlay takes its points from it and tells it of the ground points it adds.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_math.h"

// One map point as the map effect hands it over.
struct t_map_point {
  t_vec3 position;
  std::string name;
  uint32_t colour = 0;  // 0xAARRGGBB
};

class i_mapeff : public h_object {
 public:
  using h_object::h_object;

  // 2: the number of points; with a record and an index below it, that point is copied into it.
  virtual int32_t get_point(t_map_point* out, uint32_t index) = 0;
  // 3: adds a point to the map. 0, or 1 for a null record.
  virtual int32_t add_point(const t_map_point* point) = 0;
};
