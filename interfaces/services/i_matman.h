// The material object's interface: fifteen ground materials, the material field (one id per
// terrain cell) and the colour map, with the painting operations.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

// Material ids: the index of the record in the material table.
enum : uint32_t {
  MAT_GRASS = 0,
  MAT_SAND = 1,
  MAT_GRAVEL = 2,
  MAT_CLAY = 3,
  MAT_BLACKDIRT = 4,
  MAT_ASPHALT = 5,
  MAT_SNOW = 6,
  MAT_ICE = 7,
  MAT_WATER = 8,
  MAT_WOOD = 9,
  MAT_BRICK = 10,
  MAT_STEEL = 11,
  MAT_ARMOR = 12,
  MAT_CONCRETE = 13,
  MAT_FLESH = 14,
  MAT_COUNT = 15,
};

// One ground material, saved byte for byte with the material object.
struct t_material {
  uint32_t id;
  float rotation_resistance;
  float moving_resistance;
  float friction_strength;
  float strongness;
  float height_min, height_max;
  float erosion_min, erosion_max;
  float gradient_min, gradient_max;
  uint32_t color;  // 0xAARRGGBB
  uint32_t detail_mask;
  float dusty;
  float burny;
  uint32_t flags;
};
static_assert(sizeof(t_material) == 64);

// The stamp of paint_triangles: colour, 8-bit texels and their steps in bytes along u and v.
struct t_paint_stamp {
  uint32_t color;
  const uint8_t* texels;
  int32_t step_u;
  int32_t step_v;
};

// A stamp triangle: three vertices of (x, u, z, v), x and z in world metres, u and v in texels.
struct t_stamp_triangle {
  float v[3][4];
};

class i_matman : public h_object {
 public:
  using h_object::h_object;

  // The live record of id; ids of 15 and more (unsigned) give record 0.
  virtual t_material* get_material(int32_t id) = 0;
  // The material field; *size (when given) receives the cells per side.
  virtual uint8_t* get_material_map(int32_t* size) = 0;
  // out[i] = the id of the field cell under point i.
  virtual int32_t get_materials(const t_vec3* points, uint8_t* out, int32_t count) = 0;
  // 0 and a copy of the live record; 1 and nothing copied for an id above 14.
  virtual int32_t copy_material(int32_t id, t_material* out) = 0;
  virtual int32_t set_material_disc(const t_vec3* centre, float radius, int32_t id, int32_t protect) = 0;
  // The colour texture's handle (of the texture manager).
  virtual int32_t get_color_texture() = 0;
  virtual int32_t paint_disc(const t_vec3* centre, float radius, int32_t id, uint32_t color) = 0;
  virtual int32_t paint_cell(const t_vec3* point, uint32_t color, float amount) = 0;
  virtual uint32_t* get_color_map() = 0;
  virtual int32_t paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp* stamp) = 0;
  virtual int32_t rebuild_colors() = 0;
  // The record of id adjusted for water at the height; 1 in every case.
  virtual int32_t get_material_at_height(t_material* out, int32_t id, float height) = 0;
  virtual int32_t blend_cell(const t_vec3* point, int32_t unused, uint32_t color, float factor) = 0;
};
