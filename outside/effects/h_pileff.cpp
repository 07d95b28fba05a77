// The trail service stand-in: it keeps each trail's name and style and counts its updates (the
// handles are 1 + the trail's index), and draws the dust each trail raised: the points its last
// updates left (at least half a metre apart, the newest few), each a small translucent quad
// facing the camera, fading with its age.
#include <algorithm>
#include <array>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_pileff.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"

namespace {

constexpr size_t DUST_POINTS = 24;             // kept per trail
constexpr float DUST_SPACING = 0.5f;           // metres between two kept points
constexpr uint32_t DUST_COLOUR = 0x00B09A78u;  // without alpha

struct t_dust {
  t_vec3 point;
  float amount;
};

// The newest DUST_POINTS points of one trail in a fixed ring, oldest first: a trail that raises
// dust at every tick allocates nothing.
class t_dust_ring {
 public:
  bool empty() const { return m_count == 0; }
  size_t size() const { return m_count; }
  const t_dust& operator[](size_t i) const { return m_points[(m_first + i) % DUST_POINTS]; }
  const t_dust& back() const { return (*this)[m_count - 1]; }
  // Adds the point as the newest; when the ring is full the oldest goes.
  void push(const t_dust& d) {
    m_points[(m_first + m_count) % DUST_POINTS] = d;
    if (m_count < DUST_POINTS) {
      ++m_count;
    } else {
      m_first = (m_first + 1) % DUST_POINTS;
    }
  }

 private:
  std::array<t_dust, DUST_POINTS> m_points{};
  size_t m_first = 0;
  size_t m_count = 0;
};

class h_pileff final : public i_pileff {
 public:
  explicit h_pileff(t_create_ctx* ctx) : i_pileff(ctx->objman, "i_pileff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_pileff::OnLink), 0},
        {MSG_FRAME, Handler(&h_pileff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {m_scene.renderer_link(), m_scene.camera_link()};
    AddLinks(links, std::size(links));
  }

  uintptr_t create_trail(const std::string* name, const t_trail_style* style) override {
    if (!name || !style) return 0;
    t_trail trail;
    trail.name = *name;
    trail.style = *style;
    m_trails.push_back(trail);
    m_dust.emplace_back();
    return m_trails.size();
  }

  int32_t update_trail(uintptr_t handle, const t_vec3* point, const t_vec3*, float amount) override {
    if (handle < 1 || handle > m_trails.size()) return 1;
    t_trail& trail = m_trails[handle - 1];
    ++trail.updates;
    if (point) {
      trail.last_point = *point;
      t_dust_ring& dust = m_dust[handle - 1];
      if (amount > 0 && (dust.empty() || (dust.back().point - *point).length() >= DUST_SPACING))
        dust.push({*point, amount});
    }
    trail.last_amount = amount;
    return 0;
  }

  std::vector<t_trail> trails() override { return m_trails; }

 private:
  void DescribeFields(t_field_list& f) override { f.links({m_scene.renderer_name(), m_scene.camera_name()}); }

  int32_t OnLink(t_msg*) {
    m_scene.join(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_trails.empty() || !m_scene.begin_frame(&view)) return 0;
    // The camera's right and up axes in the world (the view's first two columns).
    const t_vec3 right(view.view._11, view.view._21, view.view._31), up(view.view._12, view.view._22, view.view._32);
    m_vertices.clear();
    for (size_t t = 0; t < m_trails.size(); ++t) {
      const t_dust_ring& dust = m_dust[t];
      const float size = std::clamp(m_trails[t].style.width, 0.3f, 3.0f) * 0.5f;
      for (size_t i = 0; i < dust.size(); ++i) {
        const float age = static_cast<float>(dust.size() - i) / static_cast<float>(DUST_POINTS);
        const float alpha = std::clamp(dust[i].amount, 0.0f, 1.0f) * (1.0f - age) * 160.0f;
        const uint32_t colour = DUST_COLOUR | (static_cast<uint32_t>(alpha) << 24);
        const float s = size * (1.0f + age);
        const t_vec3 c = dust[i].point + up * s;
        const t_vec3 r = right * s, u = up * s;
        auto v = [&](const t_vec3& p) { return outside::t_scene_vertex{p.x, p.y, p.z, colour}; };
        const t_vec3 a = c - r - u, b = c + r - u, d = c + r + u, e = c - r + u;
        m_vertices.insert(m_vertices.end(), {v(a), v(b), v(d), v(a), v(d), v(e)});
      }
    }
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, true);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  std::vector<t_trail> m_trails;
  std::vector<t_dust_ring> m_dust;  // per trail
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
};

h_object* CreatePileff(t_create_ctx* ctx) { return new h_pileff(ctx); }

}  // namespace

REGISTER_CLASS("i_pileff", CreatePileff);
