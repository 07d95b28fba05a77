// The tracer-service stand-in: keeps every live tracer line by its handle, as last added or
// moved, and draws each every frame from its tail to its head (the head in colour A, the tail in
// colour B): a glow of its width whose light adds to what lies behind it, a core a quarter of that
// width over it, and a line through the middle so that a far tracer narrower than a pixel still
// shows. Handles count up from 1 and are never reused.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_tracerseff.h"
#include "render/t_particles.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"

namespace {

// The widest tracer drawn (metres); a wider request is drawn this wide.
constexpr float MAX_WIDTH = 4.0f;

// The glow's colour: the tracer's own, added at a third of its strength.
uint32_t GlowOf(uint32_t colour) { return (colour & 0x00FFFFFFu) | 0x55000000u; }

class h_tracerseff final : public i_tracerseff {
 public:
  explicit h_tracerseff(t_create_ctx* ctx) : i_tracerseff(ctx->objman, "i_tracerseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_tracerseff::OnLink), 0},
        {MSG_FRAME, Handler(&h_tracerseff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {m_scene.renderer_link(), m_scene.camera_link()};
    AddLinks(links, std::size(links));
  }

  uint32_t* add_tracer(uint32_t* handle, const t_tracer_req* request) override {
    if (!handle || !request) return nullptr;
    *handle = m_next++;
    m_live[*handle] = *request;
    return handle;
  }

  int32_t update_tracer(uint32_t handle, const t_tracer_req* request) override {
    auto it = m_live.find(handle);
    if (it == m_live.end() || !request) return 1;
    it->second = *request;
    return 0;
  }

  int32_t remove_tracer(uint32_t handle) override { return m_live.erase(handle) ? 0 : 1; }

  const std::map<uint32_t, t_tracer_req>& live() override { return m_live; }

 private:
  void DescribeFields(t_field_list& f) override { f.links({m_scene.renderer_name(), m_scene.camera_name()}); }

  int32_t OnLink(t_msg*) {
    m_scene.join(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_live.empty() || !m_scene.begin_frame(&view)) return 0;
    m_vertices.clear();
    m_glow.clear();
    m_core.clear();
    for (const auto& [handle, t] : m_live) {
      // Tracers glow: the core and the line are opaque, whatever alpha their colours carry.
      const uint32_t head = t.colour_a | 0xFF000000u, tail = t.colour_b | 0xFF000000u;
      m_vertices.push_back({t.tail.x, t.tail.y, t.tail.z, tail});
      m_vertices.push_back({t.head.x, t.head.y, t.head.z, head});
      const float width = std::isfinite(t.width) ? std::clamp(t.width, 0.0f, MAX_WIDTH) : 0.0f;
      if (!(width > 0)) continue;
      outside::AddRibbon(m_glow, view, t.tail, t.head, 0.5f * width, GlowOf(tail), GlowOf(head));
      outside::AddRibbon(m_core, view, t.tail, t.head, 0.125f * width, tail, head);
    }
    plat::t_device* device = m_scene.device();
    outside::DrawAdded(device, view, m_glow);
    outside::ApplySceneStates(device, view, false);
    outside::DrawScene(device, plat::PT_TRIANGLE_LIST, m_core);
    outside::DrawScene(device, plat::PT_LINE_LIST, m_vertices);
    return 0;
  }

  std::map<uint32_t, t_tracer_req> m_live;
  uint32_t m_next = 1;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices, m_glow, m_core;
};

h_object* Create(t_create_ctx* ctx) { return new h_tracerseff(ctx); }

}  // namespace

REGISTER_CLASS("i_tracerseff", Create);
