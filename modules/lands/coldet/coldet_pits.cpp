// Pit digging of the collision service: a small template of terrain points is lowered (or
// raised) and smoothed around the digging point, the ground there is repainted in the pit's
// material and the flora disturbed; the log of the pits dug travels to the other players.
#include <algorithm>
#include <cmath>
#include <string>

#include "coldet_effects.h"
#include "colour.h"
#include "i_env.h"
#include "i_floraman.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_random.h"
#include "t_state_buffer.h"

namespace {

// One point of a template: offset x, height factor h, offset z, weight w.
struct t_pit_point {
  float x, h, z, w;
};

// Template 0: three rows of three, the middle column dug deepest, the last one heaped.
constexpr t_pit_point TEMPLATE0[] = {
    {-1, 0.5f, -1, 1}, {0, 1, -1, 1}, {1, -0.25f, -1, 1},  //
    {-1, 0.5f, 0, 1},  {0, 1, 0, 1},  {1, -0.25f, 0, 1},   //
    {-1, 0.5f, 1, 1},  {0, 1, 1, 1},  {1, -0.25f, 1, 1},
};
// Template 1: a trench row of five, then two rows of five that take its soil; the last row only
// collects and is never written.
constexpr t_pit_point TEMPLATE1[] = {
    {-2, 1, 0, 0.75f},    {-1, 1, 0, 0.75f},       {0, 1, 0, 0.75f},    {1, 1, 0, 0.75f},       {2, 1, 0, 0.75f},
    {-3, 0, 1, 0.75f},    {-1.5f, 0, 1, 0.75f},    {0, 0, 1, 0.75f},    {1.5f, 0, 1, 0.75f},    {3, 0, 1, 0.75f},
    {-3, 0, 1.5f, 0.75f}, {-1.5f, 0, 1.5f, 0.75f}, {0, 0, 1.5f, 0.75f}, {1.5f, 0, 1.5f, 0.75f}, {3, 0, 1.5f, 0.75f},
};
constexpr int ROW_LENGTH = 5;

// The paint radius around the pit.
constexpr float PAINT_RADIUS = 2.0f;
// Bytes of one pit on the wire.
constexpr size_t PIT_BYTES = 88;

float Draw(const t_coldet_world& world, float width, float lower) {
  t_random_req req;
  req.width = width;
  req.lower = lower;
  if (!world.random || world.random->next(world.stream, &req) != 0) return lower;
  return req.value;
}

bool Finite(const t_pit_spec& spec) {
  if (!std::isfinite(spec.x) || !std::isfinite(spec.depth) || !std::isfinite(spec.z)) return false;
  for (const auto& row : spec.orientation.m)
    for (float f : row)
      if (!std::isfinite(f)) return false;
  return true;
}

}  // namespace

float DigPit(const t_coldet_world& world, const t_pit_spec& spec) {
  const bool trench = spec.pattern == 1;
  const t_pit_point* pattern = trench ? TEMPLATE1 : TEMPLATE0;
  const int n = trench ? static_cast<int>(std::size(TEMPLATE1)) : static_cast<int>(std::size(TEMPLATE0));
  // The material table has fifteen entries: any other id digs grass, as get_material answers.
  const int32_t material = spec.material < MAT_COUNT ? static_cast<int32_t>(spec.material) : int32_t{MAT_GRASS};
  const t_vec3 centre(spec.x, spec.depth, spec.z);

  t_vec3 p[std::size(TEMPLATE1)];
  for (int k = 0; k < n; ++k)
    p[k] = centre + vec3_transform_normal(t_vec3(pattern[k].x, 0.0f, pattern[k].z), spec.orientation);
  if (world.landman) world.landman->get_heights(p, n);
  float avg = 0.0f;
  for (int k = 0; k < n; ++k) avg += p[k].y;
  avg /= static_cast<float>(n);
  // The depth is the digging point's height against the local ground, so a pit digs the same
  // relief on high ground as at sea level.
  const float d = 0.75f * (spec.depth - avg);

  if (world.landman) {
    if (!trench) {
      for (int k = 0; k < n; ++k) {
        const float w = pattern[k].w;
        p[k].y = (1.0f - w) * avg + w * (p[k].y + d * pattern[k].h);
        world.landman->set_heights(&p[k], 1.0f, 1);
      }
    } else {
      // Each point of the first two rows hands what it loses to the point behind it.
      for (int k = 0; k < n - ROW_LENGTH; ++k) {
        const float w = pattern[k].w;
        const float old = p[k].y;
        p[k].y = (1.0f - w) * avg + w * (old + d * pattern[k].h);
        p[k + ROW_LENGTH].y += old - p[k].y;
        world.landman->set_heights(&p[k], 0.55f, 1);
      }
    }
    world.landman->update_region(&centre, 3.0f);
  }

  t_material m{};
  if (world.matman) world.matman->copy_material(material, &m);

  if (world.mode != OBJMODE_FOLLOWER) {
    const t_env_params* params = world.env ? world.env->get_params() : nullptr;
    const uint32_t lit = params ? params->lit_color : 0, unlit = params ? params->unlit_color : 0;
    const uint32_t colour = colour_modulate(blend_color(unlit, lit, 0.5f), colour_scale2(m.color, 0xffffffffu));
    if (world.matman) {
      for (int i = 0; i < 5; ++i) {
        const float r1 = Draw(world, 2.0f * PAINT_RADIUS, -PAINT_RADIUS);
        const float r2 = Draw(world, 2.0f * PAINT_RADIUS, -PAINT_RADIUS);
        const t_vec3 cell(spec.x + r2, spec.depth, spec.z + r1);
        world.matman->paint_cell(&cell, colour, 0.4f);
      }
      world.matman->set_material_disc(&centre, PAINT_RADIUS, material, 0);
    }
    if (world.floraman) {
      const t_sphere sphere{centre, PAINT_RADIUS};
      world.floraman->affect_sphere(&sphere, 0.1f, 1.0f, 0.0f, 0);
    }
  }
  return m.strongness;
}

void WritePitLog(const std::vector<t_pit_spec>& log, t_state_buffer& out) {
  if (log.empty()) return;
  out.write_dword(static_cast<uint32_t>(log.size()));
  for (const t_pit_spec& s : log) {
    out.write_dword(s.pattern);
    out.write_float(s.x);
    out.write_float(s.depth);
    out.write_float(s.z);
    out.write_matrix(s.orientation);
    out.write_dword(s.material);
    out.write_dword(s.word);
  }
}

std::vector<t_pit_spec> ReadPitLog(t_state_buffer& in, h_object* self) {
  std::vector<t_pit_spec> pits;
  uint32_t count = 0;
  if (!in.read_dword(&count)) return pits;  // an empty block: no pits
  const size_t whole = in.remaining() / PIT_BYTES;
  if (count > whole && self)
    self->Log("pits: a replayed log of " + std::to_string(count) + " pits holds only " + std::to_string(whole) +
              "; the replay stops there");
  const size_t take = std::min<size_t>(count, whole);
  pits.reserve(take);
  for (size_t i = 0; i < take; ++i) {
    t_pit_spec s;
    in.read_dword(&s.pattern);
    in.read_float(&s.x);
    in.read_float(&s.depth);
    in.read_float(&s.z);
    in.read_matrix(&s.orientation);
    in.read_dword(&s.material);
    in.read_dword(&s.word);
    if (!Finite(s)) {
      if (self)
        self->Log("pits: pit " + std::to_string(i) + " of a replayed log has a number that is not finite; skipped");
      continue;
    }
    pits.push_back(s);
  }
  return pits;
}
