// The terrain effect "i_landeff:landeff" (an outside object): it draws the terrain of the
// terrain object around the camera, coloured by the material object's colour map, with water as
// a translucent sheet at the environment's water level. It is a member of the renderer's
// terrain group and draws first in every frame, over the sky's colour.
#pragma once

#include <cstdint>

#include "h_object.h"

// What one frame of the terrain sent to the device.
struct t_land_frame_stats {
  uint32_t triangles = 0;  // terrain triangles (water not counted)
  uint32_t cells = 0;      // cells sent, of every size
  uint32_t levels = 0;     // rings of cell sizes
  uint64_t frames = 0;     // frames drawn so far
};

class i_landeff : public h_object {
 public:
  using h_object::h_object;

  // What the last frame drew.
  virtual t_land_frame_stats last_frame() = 0;
};
