/*
 * Serves material records and a field of ids from a table in memory. Each object fills its own
 * table when built, so a test can edit a row without changing what default_material returns from
 * the shared copy. A bad id falls back to row 0 in default_material and get_material, while
 * get_material_at_height and copy_material refuse it and leave the output alone.
 */
#include "fake_matman.h"

#include <algorithm>

#include "materials/t_material_table.h"

namespace physic_fakes {

namespace {

// The ground materials' own default table, made once.
struct t_defaults {
  t_material rows[MAT_COUNT];
  t_defaults() { default_materials(rows); }
};

const t_defaults& Defaults() {
  // Built on the first call, so a static initialiser in another file can already use it.
  static const t_defaults defaults;
  return defaults;
}

}  // namespace

const t_material& default_material(uint32_t id) { return Defaults().rows[id < MAT_COUNT ? id : 0]; }

t_fake_matman::t_fake_matman(i_objman* owner) : i_matman(owner, "i_matman:matman", OF_CACHED) {
  default_materials(table);
}

t_material* t_fake_matman::get_material(int32_t i) {
  ++calls.material;
  // The cast turns a negative id into a huge one, so one comparison covers both ends. The pointer
  // leads into the live table: writing through it changes later answers.
  return &table[static_cast<uint32_t>(i) < MAT_COUNT ? i : 0];
}

int32_t t_fake_matman::get_materials(const t_vec3* points, uint8_t* out, int32_t count) {
  ++calls.materials;
  calls.material_points += count;
  for (int32_t i = 0; i < count; ++i) out[i] = split_field && points[i].x >= split ? beyond_id : field_id;
  return 0;
}

// Returns 1 on every path, even when out was filled, so the result tells a caller nothing.
int32_t t_fake_matman::get_material_at_height(t_material* out, int32_t i, float height) {
  ++calls.at_height;
  if (static_cast<uint32_t>(i) >= MAT_COUNT) return 1;  // as the real object: nothing written
  *out = table[i];
  if (!water_rule) return 1;
  const float w = water_level, b = shore_band;
  const t_material& water = table[MAT_WATER];
  if (height >= w + b) return 1;
  // The tiny lower limit keeps a zero band out of the division. Other ids skip the blend and
  // change only below the water level.
  if (b > 1.1920929e-7f && height > w - b && out->id == 0) {
    // e runs from 0 at the band's top to 1 at its bottom. With level 10 and band 2, height 11
    // gives e = 0.25 and g = 0.5; at height 10, g is already 0.
    const float e = (w + b - height) * 0.5f / b;
    const float g = 1.0f - std::min(2.0f * e, 1.0f);
    out->dusty *= g;
    out->burny *= g;
    out->moving_resistance = e * water.moving_resistance + (1 - e) * out->moving_resistance;
    // The water row's friction is a factor, not a value to mix in, so at e = 1 this meets the
    // underwater rule below.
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
int32_t t_fake_matman::get_color_texture() { return color_texture ? color_texture : (++calls.stray, 0); }
int32_t t_fake_matman::paint_disc(const t_vec3*, float, int32_t, uint32_t) { return ++calls.stray, 0; }
int32_t t_fake_matman::paint_cell(const t_vec3*, uint32_t, float) { return ++calls.stray, 0; }
uint32_t* t_fake_matman::get_color_map() { return ++calls.stray, nullptr; }
int32_t t_fake_matman::paint_triangles(const t_stamp_triangle*, int32_t, const t_paint_stamp*) {
  return ++calls.stray, 0;
}
int32_t t_fake_matman::rebuild_colors() { return ++calls.stray, 0; }
int32_t t_fake_matman::blend_cell(const t_vec3*, int32_t, uint32_t, float) { return ++calls.stray, 0; }

}  // namespace physic_fakes
