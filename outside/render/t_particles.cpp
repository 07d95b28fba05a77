#include "t_particles.h"

#include <algorithm>
#include <cmath>

#include "gfx.h"
#include "i_timer.h"

namespace outside {

namespace {
constexpr float GROUND_LIFT = 0.08f;  // metres
}  // namespace

float t_effect_clock::frame(i_timer* timer) {
  ++m_frames;
  m_now = timer ? static_cast<float>(timer->get_time()) : static_cast<float>(m_frames) * FRAME_STEP;
  return m_now;
}

void t_particles::set_share(float share) { m_share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 1.0f; }

void t_particles::add(const t_sprite_particle& p) {
  if (m_most == 0) return;
  if (m_share < 1.0f) {
    m_owed += m_share;
    if (m_owed < 1.0f) return;
    m_owed -= 1.0f;
  }
  if (m_ring.size() < m_most) m_ring.resize(m_most);
  if (m_count == m_most) {
    m_ring[m_first] = p;
    m_first = (m_first + 1) % m_most;
    return;
  }
  m_ring[(m_first + m_count) % m_most] = p;
  ++m_count;
}

void t_particles::expire(float now) {
  // Particles are kept in the order they came; the oldest ones that have ended go from the front,
  // and those that end among live ones are skipped when drawn and go when they reach the front.
  while (m_count > 0) {
    const t_sprite_particle& p = m_ring[m_first];
    if (now - p.born < p.life) break;
    m_first = (m_first + 1) % m_most;
    --m_count;
  }
}

void t_particles::draw(plat::t_device* device, const t_scene_view& view, float now) {
  for (auto& v : m_vertices) v.clear();
  for (size_t i = 0; i < m_count; ++i) {
    const t_sprite_particle& p = m_ring[(m_first + i) % m_most];
    const float age = now - p.born;
    if (!(age >= 0 && age < p.life)) continue;
    const float k = age / p.life;
    float alpha = p.alpha * (1.0f - k);
    if (p.fade_in > 0 && age < p.fade_in) alpha *= age / p.fade_in;
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    if (a == 0) continue;
    if (p.blend == PARTICLE_GROUND) {
      if (!view.sees_sphere(p.at, p.axis_u.length() + p.axis_v.length())) continue;
      // A little above the ground, so that the terrain's triangles between their corners do not
      // cover it.
      AddFlatQuad(m_vertices[PARTICLE_GROUND], p.at + t_vec3(0, GROUND_LIFT, 0), p.axis_u, p.axis_v,
                  (a << 24) | (p.colour & 0xFFFFFFu));
      continue;
    }
    // The start speed slows evenly to a third at the end: the path is v (t - t^2 / (3 life)).
    const float travelled = age * (1.0f - age / (3.0f * p.life));
    const t_vec3 centre = p.at + p.velocity * travelled + t_vec3(0, p.rise * age, 0);
    const float half = p.size0 + (p.size1 - p.size0) * k;
    if (!(half > 0) || !view.sees_sphere(centre, half * 1.5f)) continue;
    // Added light scales its colour rather than its alpha: the device adds source times alpha.
    AddSoftSprite(m_vertices[p.blend], view, centre, half, (a << 24) | (p.colour & 0xFFFFFFu));
  }
  if (!m_vertices[PARTICLE_GROUND].empty()) {
    ApplySceneStates(device, view, true);
    DrawScene(device, plat::PT_TRIANGLE_LIST, m_vertices[PARTICLE_GROUND]);
  }
  if (!m_vertices[PARTICLE_ALPHA].empty()) {
    ApplySceneStates(device, view, true);
    DrawScene(device, plat::PT_TRIANGLE_LIST, m_vertices[PARTICLE_ALPHA]);
  }
  if (!m_vertices[PARTICLE_ADD].empty()) DrawAdded(device, view, m_vertices[PARTICLE_ADD]);
}

void AddSoftSprite(std::vector<t_scene_vertex>& out, const t_scene_view& view, const t_vec3& c, float half,
                   uint32_t colour) {
  // The octagon's corners at unit distance along the camera's right and up axes.
  static constexpr float RIM[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                      {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
  const t_vec3 r = t_vec3(view.view._11, view.view._21, view.view._31) * half;
  const t_vec3 u = t_vec3(view.view._12, view.view._22, view.view._32) * half;
  const uint32_t rim = colour & 0x00FFFFFFu;
  const t_scene_vertex centre{c.x, c.y, c.z, colour};
  for (int i = 0; i < 8; ++i) {
    const float* a = RIM[i];
    const float* b = RIM[(i + 1) % 8];
    const t_vec3 p = c + r * a[0] + u * a[1], q = c + r * b[0] + u * b[1];
    out.insert(out.end(), {centre, t_scene_vertex{p.x, p.y, p.z, rim}, t_scene_vertex{q.x, q.y, q.z, rim}});
  }
}

void AddRibbon(std::vector<t_scene_vertex>& out, const t_scene_view& view, const t_vec3& a, const t_vec3& b,
               float half_width, uint32_t colour_a, uint32_t colour_b) {
  // Across the segment and across the line of sight, so the ribbon shows its width from any side.
  const t_vec3 along = b - a;
  t_vec3 side = vec3_cross(along, ((a + b) * 0.5f) - view.eye);
  if (side.length_sq() < 1e-12f) side = t_vec3(view.view._11, view.view._21, view.view._31);
  side = side.normalized() * half_width;
  auto v = [](const t_vec3& p, uint32_t c) { return t_scene_vertex{p.x, p.y, p.z, c}; };
  const t_scene_vertex p0 = v(a - side, colour_a), p1 = v(a + side, colour_a), p2 = v(b + side, colour_b),
                       p3 = v(b - side, colour_b);
  out.insert(out.end(), {p0, p1, p2, p0, p2, p3});
}

void AddFlatQuad(std::vector<t_scene_vertex>& out, const t_vec3& c, const t_vec3& u, const t_vec3& v, uint32_t colour) {
  auto p = [&](const t_vec3& q) { return t_scene_vertex{q.x, q.y, q.z, colour}; };
  const t_vec3 a = c - u - v, b = c + u - v, d = c + u + v, e = c - u + v;
  out.insert(out.end(), {p(a), p(b), p(d), p(a), p(d), p(e)});
}

void AddShadedBox(std::vector<t_scene_vertex>& out, const t_vec3& centre, const t_vec3 axes[3], uint32_t colour,
                  const t_vec3& to_sun) {
  // Each face: the axis it faces along and its sign; its corners go round it.
  for (int axis = 0; axis < 3; ++axis)
    for (const float sign : {-1.0f, 1.0f}) {
      const t_vec3 n = axes[axis] * sign;
      const t_vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const float light = 0.4f + 0.6f * std::max(0.0f, vec3_dot(n.normalized(), to_sun));
      const uint32_t c = ShadeColour(colour, light);
      AddFlatQuad(out, centre + n, u, v, c);
    }
}

void DrawAdded(plat::t_device* device, const t_scene_view& view, const std::vector<t_scene_vertex>& vertices) {
  if (vertices.empty()) return;
  ApplySceneStates(device, view, true);
  device->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_ONE);
  DrawScene(device, plat::PT_TRIANGLE_LIST, vertices);
}

}  // namespace outside
