// The fixed-function rasteriser behind the headless device (not a public header).
#pragma once

#include <cstdint>
#include <vector>

#include "gfx.h"

namespace plat::raster {

// Texels of one texture level as the sampler reads them.
struct t_texels {
  const uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;
  bool grey = false;    // one byte a texel (L8)
  bool opaque = false;  // X8R8G8B8: the fourth byte is not alpha
};

struct t_stage {
  uint32_t color_op = TOP_DISABLE, color_arg1 = TA_TEXTURE, color_arg2 = TA_CURRENT;
  uint32_t alpha_op = TOP_DISABLE, alpha_arg1 = TA_TEXTURE, alpha_arg2 = TA_CURRENT;
  const t_texels* texture = nullptr;  // null: reads white
  bool linear = false;
};

// Everything a draw needs, taken from the device's states (or set by the sprites).
struct t_state {
  t_stage stages[GFX_STAGES];
  uint32_t texture_factor = 0xFFFFFFFF;
  bool alpha_test = false;
  uint32_t alpha_func = CMP_ALWAYS;
  uint32_t alpha_ref = 0;
  bool z_enable = true;
  bool z_write = true;
  uint32_t z_func = CMP_LESS_EQUAL;
  bool blend = false;
  uint32_t src_blend = BLEND_ONE, dest_blend = BLEND_ZERO;
  uint32_t cull = CULL_CCW;
  uint32_t fill = FILL_SOLID;
};

// A vertex after transformation: clip-space position, colour and the coordinates each stage
// samples with.
struct t_vertex {
  float x, y, z, w;
  uint32_t diffuse;
  float uv[GFX_STAGES][2];
};

struct t_target {
  t_image* color = nullptr;
  std::vector<float>* depth = nullptr;  // width x height, or empty: no depth buffer
};

// Draws primitives of the type (point, line or triangle lists only: strips and fans are turned
// into lists by the device) from the vertices.
void draw(const t_target& target, const t_state& state, uint32_t type, const t_vertex* vertices, size_t count);

// Where a draw's vertices come from when the caller makes them as they are read (so that a draw
// of very many keeps no list of them all): the n vertices from first on, valid until the next
// call.
class t_vertex_source {
 public:
  virtual const t_vertex* vertices(size_t first, size_t n) = 0;

 protected:
  ~t_vertex_source() = default;
};

// draw() with the count vertices from the source, read a part at a time in order.
void draw(const t_target& target, const t_state& state, uint32_t type, t_vertex_source& source, size_t count);

// How filled triangles are spread over the rasteriser's threads: in bands where a draw is large
// enough (AUTO), always (ALWAYS, even a small one) or never (OFF: the caller draws every row).
// Every way gives the same pixels; tests compare them.
enum class t_bands { AUTO, OFF, ALWAYS };
void set_bands(t_bands mode);

// Turns the fast paths for the common states off (every pixel then takes the per-pixel path)
// or back on; tests compare the two.
void set_fast_paths(bool on);

}  // namespace plat::raster
