/*
 * Supplies the starting record of each ground material and bends a record toward water near and
 * below a shore. default_materials expands constant rows into full records and adds the id, which
 * adjust_for_water later uses to recognise grass. The adjustment multiplies into the record it is
 * given, so each height needs a fresh copy; a second call would scale the grip again.
 */
#include "t_material_table.h"

#include <algorithm>

namespace {

// The members follow the order of t_material after its id. The rows below are positional, so
// moving a member changes the meaning of every row.
struct t_row {
  float rotation, moving, friction, strongness, height_min, height_max, erosion_min, erosion_max, gradient_min,
      gradient_max;
  uint32_t color, detail_mask;
  float dusty, burny;
  uint32_t flags;
};

// A row's position is its material id. Too many rows fail to compile, but a forgotten one would
// silently leave a zeroed record at the end.
constexpr t_row DEFAULTS[MAT_COUNT] = {
    {1.3f, 0.01f, 0.01f, 0.1f, 0.15f, 1.0f, -0.02f, 0.05f, 0.0f, 0.1f, 0xff406525, 0xff, 0.1f, 1.1f, 3},    // grass
    {0.8f, 0.03f, 0.03f, 0.01f, 0.0f, 0.2f, -0.5f, 0.2f, 0.0f, 0.1f, 0xff657020, 0xd02f00, 0.8f, 0.2f, 0},  // sand
    {0.9f, 0.002f, 0.01f, 0.3f, 0.2f, 1.0f, -0.7f, 0.1f, 0.03f, 0.5f, 0xffa0a0a0, 0xff00, 0.2f, 0.1f, 0},   // gravel
    {1.0f, 0.005f, 0.01f, 0.3f, 0.1f, 0.9f, -0.15f, 0.9f, 0.1f, 1.0f, 0xff603000, 0x67673000, 0.5f, 0.15f, 1},  // clay
    {1.2f, 0.005f, 0.01f, 0.1f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0xff808080, 0xff0000, 1.0f, 0.3f, 1},  // blackdirt
    {0.8f, 0.002f, 0.005f, 0.3f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xff505050, 0xff000000, 0.05f, 0.3f,
     0},                                                                                                // asphalt
    {0.5f, 0.002f, 0.01f, 0.6f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xffffffff, 0, 0.05f, 0.0001f, 0},  // snow
    {0.5f, 0.002f, 0.01f, 0.1f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xffe0e0e0, 0, 0.01f, 0.0001f, 0},  // ice
    {0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xff0040c0, 0, 0.2f, 0.0f, 0},         // water
    {0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xffd0c020, 0, 0.0f, 1.5f, 0},         // wood
    {0.5f, 0.5f, 0.5f, 0.7f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xff804010, 0, 0.0f, 0.1f, 0},         // brick
    {0.5f, 0.5f, 0.5f, 0.9f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xff303030, 0, 0.0f, 0.1f, 0},         // steel
    {0.5f, 0.5f, 0.5f, 1.0f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xff404040, 0, 0.0f, 0.1f, 0},         // armor
    {0.5f, 0.002f, 0.004f, 0.3f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xffc0c0c0, 0x80008000, 0.05f, 0.1f,
     0},                                                                                          // concrete
    {0.5f, 0.5f, 0.5f, 0.01f, 0.1f, 0.9f, 0.0f, 0.0f, 0.2f, 0.8f, 0xfff0d0c0, 0, 0.0f, 1.2f, 0},  // flesh
};

// A shore band narrower than this is no band.
constexpr float MIN_BAND = 1.1920929e-7f;

}  // namespace

void default_materials(t_material out[MAT_COUNT]) {
  for (uint32_t i = 0; i < MAT_COUNT; ++i) {
    const t_row& r = DEFAULTS[i];
    out[i] = t_material{i,
                        r.rotation,
                        r.moving,
                        r.friction,
                        r.strongness,
                        r.height_min,
                        r.height_max,
                        r.erosion_min,
                        r.erosion_max,
                        r.gradient_min,
                        r.gradient_max,
                        r.color,
                        r.detail_mask,
                        r.dusty,
                        r.burny,
                        r.flags};
  }
}

// With water at 10 and a band of 2, nothing changes from 12 up. Grass blends between 8 and 12,
// while other materials stay as they are down to 10 and switch at once below it.
void adjust_for_water(t_material& m, const t_material& water, float height, float water_level, float band) {
  if (height >= water_level + band) return;
  // The band test also guards the division below. Grass returns from inside this block, so the
  // abrupt underwater rule does not undo its blend.
  if (band > MIN_BAND && height > water_level - band && m.id == MAT_GRASS) {
    // e runs from 0 at the top of the band to 1 at its bottom; dust and burning are gone by
    // the water level, halfway down.
    const float e = (water_level + band - height) * 0.5f / band;
    // At height 11 in that example e is 0.25 and g 0.5. From the water level down 2e passes 1, and
    // the min keeps g from going negative.
    const float g = 1.0f - std::min(2.0f * e, 1.0f);
    m.dusty *= g;
    m.burny *= g;
    m.moving_resistance = e * water.moving_resistance + (1.0f - e) * m.moving_resistance;
    // The factor runs from 1 to water's grip, 0.875 at e = 0.25 if water's is 0.5. At e = 1 it
    // equals the underwater rule, so there is no jump at the band's bottom.
    m.friction_strength = (e * water.friction_strength + 1.0f - e) * m.friction_strength;
    return;
  }
  if (height < water_level) {
    m.dusty = 0.0f;
    m.burny = 0.0f;
    m.moving_resistance = water.moving_resistance;
    m.friction_strength = water.friction_strength * m.friction_strength;
  }
}
