// The headlight service stand-in: it keeps each light's name, colour, ranges, matrix and switch,
// and draws every light that is on: the lamp as a bright spot at the matrix's position, and its
// beam along the matrix's z axis as a fan of added light that widens and fades out over the far
// range (at most BEAM_MOST metres). The renderer and the camera are found by their fixed names, so
// the record stays as it is; a world without them draws nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_headlighteff.h"
#include "render/t_particles.h"
#include "render/t_scene_member.h"

namespace {

constexpr uint32_t LAMP_COLOUR = 0xF0FFF4D8u;
constexpr float LAMP_SIZE = 0.35f;  // half width, metres
constexpr float BEAM_MOST = 30.0f;  // metres
// The beam's light at the lamp: the light's colour made four times brighter, added at this alpha.
constexpr uint32_t BEAM_ALPHA = 0x90u;

// The colour scaled up by four, each channel at most 255.
uint32_t Brighter(uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= std::min(255u, ((colour >> shift) & 0xFFu) * 4u) << shift;
  return out;
}

class h_headlighteff final : public i_headlighteff {
 public:
  explicit h_headlighteff(t_create_ctx* ctx)
      : i_headlighteff(ctx->objman, "i_headlighteff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_headlighteff::OnLink), 0},
        {MSG_FRAME, Handler(&h_headlighteff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t create(const std::string* name, uint32_t colour, float near_range, float far_range, const t_matrix* cone,
                 const t_matrix*) override {
    if (!name) return 0;
    t_headlight light;
    light.name = *name;
    light.colour = colour;
    light.near_range = near_range;
    light.far_range = far_range;
    if (cone) light.matrix = *cone;
    m_lights.push_back(light);
    return static_cast<int32_t>(m_lights.size());
  }

  int32_t set_matrix(int32_t handle, const t_matrix* matrix) override {
    t_headlight* light = Light(handle);
    if (!light || !matrix) return 1;
    light->matrix = *matrix;
    return 0;
  }

  int32_t switch_light(int32_t handle, uint32_t on) override {
    t_headlight* light = Light(handle);
    if (!light) return 1;
    light->on = on != 0 ? 1u : 0u;
    return 0;
  }

  std::vector<t_headlight> lights() override { return m_lights; }

 private:
  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_lights.empty() || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    m_vertices.clear();
    for (const t_headlight& light : m_lights) {
      if (!light.on) continue;
      const t_vec3 at = light.matrix.row(3);
      t_vec3 ahead = light.matrix.row(2);
      if (!vec3_finite(at) || !vec3_finite(ahead) || ahead.length_sq() < 1e-6f) continue;
      ahead.normalize();
      const float reach = std::isfinite(light.far_range) ? std::clamp(light.far_range, 0.0f, BEAM_MOST) : 0.0f;
      if (!view.sees_sphere(at + ahead * (0.5f * reach), 0.5f * reach + 1.0f)) continue;
      outside::AddSoftSprite(m_vertices, view, at, LAMP_SIZE, LAMP_COLOUR);
      if (!(reach > 0)) continue;
      // Across the beam and the line of sight, so the fan shows its width from any side.
      t_vec3 across = vec3_cross(ahead, at - view.eye);
      if (across.length_sq() < 1e-8f) continue;
      across = across.normalized() * (0.3f * reach);
      const t_vec3 end = at + ahead * reach;
      const uint32_t lit = (BEAM_ALPHA << 24) | Brighter(light.colour), dark = Brighter(light.colour);
      const t_vec3 a = end - across, b = end + across;
      m_vertices.insert(m_vertices.end(),
                        {outside::t_scene_vertex{at.x, at.y, at.z, lit}, outside::t_scene_vertex{a.x, a.y, a.z, dark},
                         outside::t_scene_vertex{b.x, b.y, b.z, dark}});
    }
    outside::DrawAdded(m_scene.device(), view, m_vertices);
    return 0;
  }

  t_headlight* Light(int32_t handle) {
    if (handle < 1 || static_cast<size_t>(handle) > m_lights.size()) return nullptr;
    return &m_lights[static_cast<size_t>(handle - 1)];
  }

  std::vector<t_headlight> m_lights;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
};

h_object* CreateHeadlighteff(t_create_ctx* ctx) { return new h_headlighteff(ctx); }

}  // namespace

REGISTER_CLASS("i_headlighteff", CreateHeadlighteff);
