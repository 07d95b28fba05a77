// A material object for the physics tests and benchmarks: the fifteen default ground materials,
// a field that answers one id everywhere (or a second id beyond a line x = split), and the water
// adjustment of get_material_at_height only when a test switches it on. Every call is counted.
#pragma once

#include <cstdint>

#include "i_matman.h"

namespace physic_fakes {

// The default table, one record per id.
const t_material& default_material(uint32_t id);

struct t_mat_calls {
  int materials = 0;  // get_materials
  int at_height = 0;  // get_material_at_height
  int material = 0;   // get_material
  int stray = 0;      // anything else
  int64_t material_points = 0;
  void clear() { *this = {}; }
};

class t_fake_matman final : public i_matman {
 public:
  explicit t_fake_matman(i_objman* owner = nullptr);

  t_material table[MAT_COUNT];
  // The field: `field_id` everywhere, `beyond_id` at x >= split when `split_field` is set.
  uint8_t field_id = MAT_BLACKDIRT;
  bool split_field = false;
  float split = 0;
  uint8_t beyond_id = MAT_BLACKDIRT;
  // The water rule of get_material_at_height, off unless a test needs it.
  bool water_rule = false;
  float water_level = 0;
  float shore_band = 0;
  t_mat_calls calls;
  // The colour texture's handle at the texture manager, or none (a call then counts as stray).
  int32_t color_texture = 0;

  t_material* get_material(int32_t id) override;
  int32_t get_materials(const t_vec3* points, uint8_t* out, int32_t count) override;
  int32_t get_material_at_height(t_material* out, int32_t id, float height) override;

  uint8_t* get_material_map(int32_t* size) override;
  int32_t copy_material(int32_t id, t_material* out) override;
  int32_t set_material_disc(const t_vec3* centre, float radius, int32_t id, int32_t protect) override;
  int32_t get_color_texture() override;
  int32_t paint_disc(const t_vec3* centre, float radius, int32_t id, uint32_t color) override;
  int32_t paint_cell(const t_vec3* point, uint32_t color, float amount) override;
  uint32_t* get_color_map() override;
  int32_t paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp* stamp) override;
  int32_t rebuild_colors() override;
  int32_t blend_cell(const t_vec3* point, int32_t unused, uint32_t color, float factor) override;
};

}  // namespace physic_fakes
