// The model-effect service stand-in: it keeps every model registration it receives, in order,
// and draws the registered models every frame as boxes: each drawn node of the instance, its
// box in the node's world matrix, each face shaded by the sun so the faces read apart, in a
// colour made from the mesh name (each node a shade of it). A model whose owner has left the world is not drawn, nor
// are nodes taken out of the instance.
//
// Once a second of frames (every 40th) it logs where each unit's model lay on the screen:
// "frame <n>: <name> on pixels <x0>..<x1> x <y0>..<y1>" (the box about its projected corners,
// within the target), which the main job reads to find the vehicles in its pictures.
//
// The hole decals on each whole model are drawn over its boxes where they lie now (the
// model service carries them with the node they were put on): a dark round mark on the face,
// solid in the middle and fading to its rim.
//
// Which nodes are drawn: the model files name contact points, seats, sights and crew places
// too, which have no shape of their own: nodes flagged as points or seats and those named
// "s_..." or "p_..." are left out, and so is a root that is not a collision part but holds the
// others (a box about the whole model).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_env.h"
#include "i_meshtech.h"
#include "i_modelseff.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"

namespace {

// A colour made from the mesh name: the same name always gives the same colour, muted as
// painted metal is.
uint32_t MeshColour(const std::string& name) {
  uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  const uint32_t r = 70 + (h & 0xFF) % 90, g = 75 + ((h >> 8) & 0xFF) % 80, b = 45 + ((h >> 16) & 0xFF) % 60;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Frames between two logs of where the models lay.
constexpr uint64_t LOG_PERIOD = 40;

bool NamedAsPlace(const std::string& name) { return name.rfind("s_", 0) == 0 || name.rfind("p_", 0) == 0; }

class h_modelseff final : public i_modelseff {
 public:
  explicit h_modelseff(t_create_ctx* ctx) : i_modelseff(ctx->objman, "i_modelseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_modelseff::OnLink), 0},
        {MSG_FRAME, Handler(&h_modelseff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {Link(m_meshtech_name, &m_meshtech), Link(m_env_name, &m_env), m_scene.renderer_link(),
                            m_scene.camera_link()};
    AddLinks(links, std::size(links));
  }

  int32_t add(const std::string* name, const t_model_record* record) override {
    if (!name || !record) return 1;
    m_added.emplace_back(*name, *record);
    return 0;
  }

  std::vector<std::pair<std::string, t_model_record>> added() override { return m_added; }

 private:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_meshtech_name, &m_env_name, m_scene.renderer_name(), m_scene.camera_name()});
  }

  int32_t OnLink(t_msg*) {
    m_scene.join(this, m_owner, RENDER_GROUP_MODELS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (!m_scene.begin_frame(&view) || !m_meshtech) return 0;
    m_to_sun = outside::ToSun(m_env);
    m_vertices.clear();
    m_decals.clear();
    const bool logging = ++m_frames % LOG_PERIOD == 0;
    for (const auto& [name, record] : m_added) {
      // The owner's pointer is used only while the world still holds it under that name.
      if (record.owner) {
        h_object* found = nullptr;
        if (!m_owner || m_owner->FindObject(name, &found) != 0 || found != record.owner) continue;
      }
      m_extent = {1e9f, 1e9f, -1e9f, -1e9f};
      DrawModel(view, record);
      if (logging && record.owner) LogExtent(view, name);
    }
    if (!m_vertices.empty()) {
      outside::ApplySceneStates(m_scene.device(), view, false);
      outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    }
    if (!m_decals.empty()) {
      outside::ApplySceneStates(m_scene.device(), view, true);
      outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_decals);
    }
    return 0;
  }

  // The decals of the instance as round marks lying a little off their faces, so the face's own
  // drawing does not hide them.
  void AddDecals(const outside::t_scene_view& view, uint32_t instance) {
    if (m_meshtech->decal_marks(instance, &m_marks) != 0) return;
    constexpr float LIFT = 0.01f;  // metres off the face
    constexpr int RIM = 8;
    for (const t_decal_mark& mark : m_marks) {
      if (!vec3_finite(mark.point) || !std::isfinite(mark.radius) || !view.sees_sphere(mark.point, mark.radius))
        continue;
      t_vec3 u = vec3_cross(mark.normal, std::fabs(mark.normal.y) < 0.9f ? t_vec3(0, 1, 0) : t_vec3(1, 0, 0));
      if (u.length_sq() < 1e-12f) continue;
      u = u.normalized() * mark.radius;
      const t_vec3 v = vec3_cross(mark.normal, u);
      const t_vec3 centre = mark.point + mark.normal * LIFT;
      const uint32_t rim = mark.colour & 0x00FFFFFFu;
      for (int k = 0; k < RIM; ++k) {
        const float a0 = 6.2831853f * float(k) / RIM, a1 = 6.2831853f * float(k + 1) / RIM;
        const t_vec3 p0 = centre + u * std::cos(a0) + v * std::sin(a0),
                     p1 = centre + u * std::cos(a1) + v * std::sin(a1);
        m_decals.insert(m_decals.end(), {outside::t_scene_vertex{centre.x, centre.y, centre.z, mark.colour},
                                         outside::t_scene_vertex{p0.x, p0.y, p0.z, rim},
                                         outside::t_scene_vertex{p1.x, p1.y, p1.z, rim}});
      }
    }
  }

  void DrawModel(const outside::t_scene_view& view, const t_model_record& record) {
    const uint32_t colour = MeshColour(record.mesh);
    if (record.node != 0) {
      DrawNode(view, record.instance, record.node, colour);
      return;
    }
    m_nodes.clear();
    const uint32_t root = m_meshtech->get_root_node(record.instance);
    if (!root || m_meshtech->collect_nodes(record.instance, root, 0, &m_nodes) != 0) return;
    const std::vector<uint8_t>& drawn = Drawn(record.instance, root);
    for (const uint32_t node : m_nodes)
      if (node < drawn.size() && drawn[node]) DrawNode(view, record.instance, node, colour);
    AddDecals(view, record.instance);
  }

  // Where the model just drawn lay on the screen, when it lay there at all.
  void LogExtent(const outside::t_scene_view& view, const std::string& name) {
    const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
    const float x0 = std::max(m_extent[0], 0.0f), y0 = std::max(m_extent[1], 0.0f);
    const float x1 = std::min(m_extent[2], w - 1), y1 = std::min(m_extent[3], h - 1);
    if (!(x0 <= x1 && y0 <= y1)) return;
    char line[256];
    std::snprintf(line, sizeof line, "frame %llu: %s on pixels %d..%d x %d..%d",
                  static_cast<unsigned long long>(m_frames), name.c_str(), static_cast<int>(x0), static_cast<int>(x1),
                  static_cast<int>(y0), static_cast<int>(y1));
    Log(line);
  }

  // Which nodes of the instance are drawn (by node id), worked out when it is first drawn.
  const std::vector<uint8_t>& Drawn(uint32_t instance, uint32_t root) {
    auto it = m_drawn.find(instance);
    if (it != m_drawn.end()) return it->second;
    std::vector<uint8_t> drawn;
    uint32_t most = 0;
    for (const uint32_t n : m_nodes) most = std::max(most, n);
    drawn.assign(most + 1, 1);
    std::vector<uint32_t> marked;
    for (const uint32_t mask : {NODE_POINT, NODE_SEAT_A, NODE_SEAT_B, NODE_SEAT_C}) {
      marked.clear();
      m_meshtech->collect_nodes(instance, root, mask, &marked);
      for (const uint32_t n : marked)
        if (n <= most) drawn[n] = 0;
    }
    marked.clear();
    m_meshtech->collect_nodes(instance, root, NODE_COLLISION, &marked);
    const bool root_collides = std::find(marked.begin(), marked.end(), root) != marked.end();
    if (!root_collides && m_nodes.size() > 1) drawn[root] = 0;
    std::string name;
    for (const uint32_t n : m_nodes)
      if (m_meshtech->get_node_name(instance, n, &name) == 0 && NamedAsPlace(name)) drawn[n] = 0;
    return m_drawn.emplace(instance, std::move(drawn)).first->second;
  }

  // The node's box in its world matrix: six faces of two triangles, each face lit by the sun.
  void DrawNode(const outside::t_scene_view& view, uint32_t instance, uint32_t node, uint32_t colour) {
    t_node_info box;
    t_matrix world;
    matrix_identity(&world);
    if (m_meshtech->get_node_info(instance, node, &box, 0) != 0 ||
        m_meshtech->get_node_matrix(instance, node, &world, 0) != 0)
      return;
    const t_vec3 size = box.max - box.min;
    if (!(size.x > 0 && size.y > 0 && size.z > 0)) return;
    const t_vec3 centre = vec3_transform_coord((box.min + box.max) * 0.5f, world);
    const float radius = vec3_transform_normal(size * 0.5f, world).length() + size.length();
    if (!view.sees_sphere(centre, radius)) return;
    t_vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
      corner[i] = vec3_transform_coord(
          t_vec3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z), world);
      float x, y;
      if (view.project(corner[i], &x, &y)) {
        m_extent[0] = std::min(m_extent[0], x), m_extent[1] = std::min(m_extent[1], y);
        m_extent[2] = std::max(m_extent[2], x), m_extent[3] = std::max(m_extent[3], y);
      }
    }
    // Each face: its four corners (by the bits above) and its outward normal in the node's axes.
    struct t_face {
      int c[4];
      t_vec3 normal;
    };
    static const t_face faces[6] = {
        {{0, 2, 6, 4}, {-1, 0, 0}}, {{1, 5, 7, 3}, {1, 0, 0}},  {{0, 4, 5, 1}, {0, -1, 0}},
        {{2, 3, 7, 6}, {0, 1, 0}},  {{0, 1, 3, 2}, {0, 0, -1}}, {{4, 6, 7, 5}, {0, 0, 1}},
    };
    // Each node a little lighter or darker than the next, so parts facing one way read apart.
    const float tone = 0.82f + 0.18f * static_cast<float>((node * 2654435761u) >> 28) / 15.0f;
    for (const t_face& f : faces) {
      t_vec3 n = vec3_transform_normal(f.normal, world);
      n.normalize();
      const float light = (0.4f + 0.6f * std::max(0.0f, vec3_dot(n, m_to_sun))) * tone;
      const uint32_t shaded = outside::ShadeColour(colour, light);
      auto v = [&](int k) {
        const t_vec3& p = corner[f.c[k]];
        return outside::t_scene_vertex{p.x, p.y, p.z, shaded};
      };
      m_vertices.insert(m_vertices.end(), {v(0), v(1), v(2), v(0), v(2), v(3)});
    }
  }

  std::vector<std::pair<std::string, t_model_record>> m_added;
  std::string m_meshtech_name = "i_meshtech:meshtech";
  std::string m_env_name = "i_env:env";
  i_meshtech* m_meshtech = nullptr;
  i_env* m_env = nullptr;
  outside::t_scene_member m_scene;
  t_vec3 m_to_sun;
  std::vector<uint32_t> m_nodes;
  std::unordered_map<uint32_t, std::vector<uint8_t>> m_drawn;
  std::vector<outside::t_scene_vertex> m_vertices;
  std::vector<outside::t_scene_vertex> m_decals;
  std::vector<t_decal_mark> m_marks;
  uint64_t m_frames = 0;
  std::array<float, 4> m_extent{};  // the model being drawn on the screen: x0, y0, x1, y1
};

h_object* CreateModelseff(t_create_ctx* ctx) { return new h_modelseff(ctx); }

}  // namespace

REGISTER_CLASS("i_modelseff", CreateModelseff);
