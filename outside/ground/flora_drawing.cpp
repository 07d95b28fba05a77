#include "flora_drawing.h"

#include <algorithm>
#include <cmath>

namespace outside {

bool PlantDrawnAt(uint32_t n, float distance) {
  if (!(distance < FLORA_FAR)) return false;
  // Numbers are mixed so that the plants kept far off are spread over the kind's list.
  const uint32_t h = (n * 2654435761u) >> 16;
  if (distance < 60.0f) return true;
  if (distance < 120.0f) return (h & 1) == 0;
  if (distance < 220.0f) return (h & 3) == 0;
  return (h & 7) == 0;
}

namespace {

// A vertical diamond across the axis: its bottom, its widest row and its top.
void Diamond(std::vector<t_scene_vertex>& out, const t_vec3& base, const t_vec3& across, float bottom, float middle,
             float top, uint32_t colour, uint32_t lit) {
  auto v = [&](const t_vec3& p, uint32_t c) { return t_scene_vertex{p.x, p.y, p.z, c}; };
  const t_vec3 b = base + t_vec3(0, bottom, 0), t = base + t_vec3(0, top, 0), m = base + t_vec3(0, middle, 0);
  out.insert(out.end(),
             {v(b, colour), v(m + across, colour), v(t, lit), v(b, colour), v(t, lit), v(m - across, colour)});
}

// A vertical quad across the axis from the bottom to the top.
void Upright(std::vector<t_scene_vertex>& out, const t_vec3& base, const t_vec3& across, float top, uint32_t colour) {
  auto v = [&](const t_vec3& p) { return t_scene_vertex{p.x, p.y, p.z, colour}; };
  const t_vec3 up(0, top, 0);
  out.insert(out.end(), {v(base - across), v(base + across), v(base + across + up), v(base - across),
                         v(base + across + up), v(base - across + up)});
}

}  // namespace

void AddPlant(std::vector<t_scene_vertex>& out, const t_plant_look& p) {
  const t_vec3 a(std::cos(p.yaw), 0, std::sin(p.yaw)), b(-a.z, 0, a.x);
  // The crown's top catches the sun: a lighter shade of the leaves.
  uint32_t lit = p.crown & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = (p.crown >> shift) & 0xFF;
    lit |= (c + (255 - c) / 5) << shift;
  }
  if (p.height >= TREE_HEIGHT) {
    const float trunk = std::max(p.radius, 0.1f);
    Upright(out, p.base, a * trunk, 0.45f * p.height, p.trunk);
    Upright(out, p.base, b * trunk, 0.45f * p.height, p.trunk);
    const float wide = 0.22f * p.height + 2.0f * p.radius;
    Diamond(out, p.base, a * wide, 0.25f * p.height, 0.55f * p.height, p.height, p.crown, lit);
    Diamond(out, p.base, b * wide, 0.25f * p.height, 0.55f * p.height, p.height, p.crown, lit);
    return;
  }
  const float wide = std::max(p.radius * 1.5f, 0.6f * p.height);
  Diamond(out, p.base, a * wide, 0.0f, 0.45f * p.height, p.height, p.crown, lit);
  Diamond(out, p.base, b * wide, 0.0f, 0.45f * p.height, p.height, p.crown, lit);
}

}  // namespace outside
