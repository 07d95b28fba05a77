#include "fake_matman.h"

#include <algorithm>

namespace physic_fakes {

namespace {

// id, rotation resistance, moving resistance, friction strength, strongness, height min/max,
// erosion min/max, gradient min/max, colour, detail mask, dusty, burny, flags.
const t_material kDefaults[MAT_COUNT] = {
    {0, 1.3f, 0.01f, 0.01f, 0.1f, 0.15f, 1, -0.02f, 0.05f, 0, 0.1f, 0xff406525, 0xff, 0.1f, 1.1f, 3},
    {1, 0.8f, 0.03f, 0.03f, 0.01f, 0, 0.2f, -0.5f, 0.2f, 0, 0.1f, 0xff657020, 0xd02f00, 0.8f, 0.2f, 0},
    {2, 0.9f, 0.002f, 0.01f, 0.3f, 0.2f, 1, -0.7f, 0.1f, 0.03f, 0.5f, 0xffa0a0a0, 0xff00, 0.2f, 0.1f, 0},
    {3, 1, 0.005f, 0.01f, 0.3f, 0.1f, 0.9f, -0.15f, 0.9f, 0.1f, 1, 0xff603000, 0x67673000, 0.5f, 0.15f, 1},
    {4, 1.2f, 0.005f, 0.01f, 0.1f, 0, 1, -1, 1, 0, 1, 0xff808080, 0xff0000, 1, 0.3f, 1},
    {5, 0.8f, 0.002f, 0.005f, 0.3f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xff505050, 0xff000000, 0.05f, 0.3f, 0},
    {6, 0.5f, 0.002f, 0.01f, 0.6f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xffffffff, 0, 0.05f, 0.0001f, 0},
    {7, 0.5f, 0.002f, 0.01f, 0.1f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xffe0e0e0, 0, 0.01f, 0.0001f, 0},
    {8, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xff0040c0, 0, 0.2f, 0, 0},
    {9, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xffd0c020, 0, 0, 1.5f, 0},
    {10, 0.5f, 0.5f, 0.5f, 0.7f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xff804010, 0, 0, 0.1f, 0},
    {11, 0.5f, 0.5f, 0.5f, 0.9f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xff303030, 0, 0, 0.1f, 0},
    {12, 0.5f, 0.5f, 0.5f, 1, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xff404040, 0, 0, 0.1f, 0},
    {13, 0.5f, 0.002f, 0.004f, 0.3f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xffc0c0c0, 0x80008000, 0.05f, 0.1f, 0},
    {14, 0.5f, 0.5f, 0.5f, 0.01f, 0.1f, 0.9f, 0, 0, 0.2f, 0.8f, 0xfff0d0c0, 0, 0, 1.2f, 0},
};

}  // namespace

const t_material& default_material(uint32_t id) { return kDefaults[id < MAT_COUNT ? id : 0]; }

t_fake_matman::t_fake_matman(i_objman* owner) : i_matman(owner, "i_matman:matman", OF_CACHED) {
  std::copy(std::begin(kDefaults), std::end(kDefaults), table);
}

t_material* t_fake_matman::get_material(int32_t i) {
  ++calls.material;
  return &table[static_cast<uint32_t>(i) < MAT_COUNT ? i : 0];
}

int32_t t_fake_matman::get_materials(const t_vec3* points, uint8_t* out, int32_t count) {
  ++calls.materials;
  calls.material_points += count;
  for (int32_t i = 0; i < count; ++i) out[i] = split_field && points[i].x >= split ? beyond_id : field_id;
  return 0;
}

int32_t t_fake_matman::get_material_at_height(t_material* out, int32_t i, float height) {
  ++calls.at_height;
  if (static_cast<uint32_t>(i) >= MAT_COUNT) return 1;  // as the real object: nothing written
  *out = table[i];
  if (!water_rule) return 1;
  const float w = water_level, b = shore_band;
  const t_material& water = table[MAT_WATER];
  if (height >= w + b) return 1;
  if (b > 1.1920929e-7f && height > w - b && out->id == 0) {
    const float e = (w + b - height) * 0.5f / b;
    const float g = 1.0f - std::min(2.0f * e, 1.0f);
    out->dusty *= g;
    out->burny *= g;
    out->moving_resistance = e * water.moving_resistance + (1 - e) * out->moving_resistance;
    out->friction_strength = (e * water.friction_strength + 1 - e) * out->friction_strength;
    return 1;
  }
  if (height < w) {
    out->dusty = out->burny = 0;
    out->moving_resistance = water.moving_resistance;
    out->friction_strength = water.friction_strength * out->friction_strength;
  }
  return 1;
}

uint8_t* t_fake_matman::get_material_map(int32_t* size) {
  ++calls.stray;
  if (size) *size = 0;
  return nullptr;
}
int32_t t_fake_matman::copy_material(int32_t i, t_material* out) {
  ++calls.stray;
  if (static_cast<uint32_t>(i) >= MAT_COUNT) return 1;
  *out = table[i];
  return 0;
}
int32_t t_fake_matman::set_material_disc(const t_vec3*, float, int32_t, int32_t) { return ++calls.stray, 0; }
int32_t t_fake_matman::get_color_texture() { return ++calls.stray, 0; }
int32_t t_fake_matman::paint_disc(const t_vec3*, float, int32_t, uint32_t) { return ++calls.stray, 0; }
int32_t t_fake_matman::paint_cell(const t_vec3*, uint32_t, float) { return ++calls.stray, 0; }
uint32_t* t_fake_matman::get_color_map() { return ++calls.stray, nullptr; }
int32_t t_fake_matman::paint_triangles(const t_stamp_triangle*, int32_t, const t_paint_stamp*) {
  return ++calls.stray, 0;
}
int32_t t_fake_matman::rebuild_colors() { return ++calls.stray, 0; }
int32_t t_fake_matman::blend_cell(const t_vec3*, int32_t, uint32_t, float) { return ++calls.stray, 0; }

}  // namespace physic_fakes
