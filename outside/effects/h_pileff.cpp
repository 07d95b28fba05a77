// The trail service stand-in: one trail per caterpillar track (the handles are 1 + the trail's
// index). Each update hands it the belt's polyline in the hull's coordinates with the hull's
// world matrix; the trail keeps the points in world coordinates, so that the pieces a broken belt
// dropped stay where they lie. Every frame it draws each belt as a ribbon of its width along the
// polyline, cut into links of alternating shade whose pattern starts at the belt's texture
// offset: as the track runs, the offset changes and the links move along the belt.
//
// The belt comes from a vehicle that may follow a peer's records: whatever its points, a frame's
// work on one belt is bounded. A belt keeps MAX_BELT_POINTS points at most, a run between two
// points longer than any belt (MAX_RUN) is left out, and a belt draws MAX_BELT_LINKS links at
// most; the rest of a longer one is not drawn.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_pileff.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"

namespace {

// Metres of belt per link. The offset wraps at 10 m, a whole number of link pairs, so the
// pattern does not jump when it wraps.
constexpr float LINK_LENGTH = 0.125f;
constexpr uint32_t LINK_COLOURS[2] = {0xFF4E4A42u, 0xFF2C2A26u};
// Belt widths the drawing keeps to (metres), whatever the style says.
constexpr float MIN_WIDTH = 0.1f, MAX_WIDTH = 3.0f;
// The most a belt's polyline keeps: a running belt has about a hundred points, a broken one the
// pieces of a belt's length besides.
constexpr size_t MAX_BELT_POINTS = 4096;
// The longest run between two points that is drawn (metres): longer than a whole belt.
constexpr float MAX_RUN = 64.0f;
// The most links one belt draws in a frame: 512 m of belt, 6 vertices a link.
constexpr int64_t MAX_BELT_LINKS = 4096;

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
    return m_trails.size();
  }

  int32_t update_trail(uintptr_t handle, const t_track_segment* contour, int32_t count, const t_matrix* world,
                       float offset) override {
    if (handle < 1 || handle > m_trails.size() || !world || (count > 0 && !contour)) return 1;
    t_trail& trail = m_trails[handle - 1];
    ++trail.updates;
    trail.offset = offset;
    // The storage of the last belt is reused. A running belt's point count moves by a few points
    // from tick to tick: a belt that outgrows its room takes twice its points, so that it grows
    // once, at its first update, and not now and then as the wheels ride up and down.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), MAX_BELT_POINTS);
    if (n > trail.belt.capacity()) trail.belt.reserve(2 * n);
    trail.belt.resize(n);
    for (size_t i = 0; i < trail.belt.size(); ++i) {
      t_track_segment s = contour[i];
      s.point = vec3_transform_coord(s.point, *world);
      s.direction = vec3_transform_normal(s.direction, *world);
      s.lateral = vec3_transform_normal(s.lateral, *world);
      trail.belt[i] = s;
    }
    return 0;
  }

  std::vector<t_trail> trails() override { return m_trails; }
  size_t drawn_vertices() const override { return m_vertices.size(); }

 private:
  void DescribeFields(t_field_list& f) override { f.links({m_scene.renderer_name(), m_scene.camera_name()}); }

  int32_t OnLink(t_msg*) {
    m_scene.join(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_trails.empty() || !m_scene.begin_frame(&view)) return 0;
    m_vertices.clear();
    for (const t_trail& trail : m_trails)
      if (Seen(trail, view)) AddBelt(trail);
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, false);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  // Whether the view may see some of the belt: the sphere about its points' middle.
  static bool Seen(const t_trail& trail, const outside::t_scene_view& view) {
    if (trail.belt.size() < 2) return false;
    t_vec3 lo = trail.belt.front().point, hi = lo;
    for (const t_track_segment& s : trail.belt) {
      lo = t_vec3(std::min(lo.x, s.point.x), std::min(lo.y, s.point.y), std::min(lo.z, s.point.z));
      hi = t_vec3(std::max(hi.x, s.point.x), std::max(hi.y, s.point.y), std::max(hi.z, s.point.z));
    }
    const float half = std::clamp(trail.style.width, MIN_WIDTH, MAX_WIDTH) * 0.5f;
    return view.sees_box(lo - t_vec3(half, half, half), hi + t_vec3(half, half, half));
  }

  // The ribbon of one belt: each run between two points cut where a link ends, each link a quad
  // across the belt in its shade, lit from above by the way the belt faces there. The links are
  // counted, not stepped through, so that no length stalls the walk.
  void AddBelt(const t_trail& trail) {
    const float half = std::clamp(trail.style.width, MIN_WIDTH, MAX_WIDTH) * 0.5f;
    // The pattern's position at the start of the current run, kept within a pair of links (the
    // shade of a link depends on its number's parity only).
    float along = std::isfinite(trail.offset) ? std::fmod(trail.offset, 2 * LINK_LENGTH) : 0.0f;
    int64_t links_left = MAX_BELT_LINKS;
    for (size_t i = 0; i + 1 < trail.belt.size() && links_left > 0; ++i) {
      const t_track_segment &a = trail.belt[i], &b = trail.belt[i + 1];
      const float length = (b.point - a.point).length();
      if (!(length > 0) || !(length <= MAX_RUN)) continue;
      const float light = 0.6f + 0.4f * std::clamp(a.direction.y, 0.0f, 1.0f);
      const t_vec3 across = a.lateral * half;
      // The links the run touches, the first and last perhaps in part.
      const int64_t first = static_cast<int64_t>(std::floor(along / LINK_LENGTH));
      const int64_t last = static_cast<int64_t>(std::ceil((along + length) / LINK_LENGTH)) - 1;
      float t0 = 0;
      for (int64_t link = first; link <= last && links_left > 0 && t0 < length; ++link, --links_left) {
        const float t1 =
            link == last ? length : std::clamp(static_cast<float>(link + 1) * LINK_LENGTH - along, t0, length);
        if (!(t1 > t0)) continue;
        const uint32_t colour = outside::ShadeColour(LINK_COLOURS[link & 1], light);
        const t_vec3 p = a.point + (b.point - a.point) * (t0 / length);
        const t_vec3 q = a.point + (b.point - a.point) * (t1 / length);
        auto v = [&](const t_vec3& x) { return outside::t_scene_vertex{x.x, x.y, x.z, colour}; };
        const t_vec3 c0 = p - across, c1 = p + across, c2 = q + across, c3 = q - across;
        m_vertices.insert(m_vertices.end(), {v(c0), v(c1), v(c2), v(c0), v(c2), v(c3)});
        t0 = t1;
      }
      along = std::fmod(along + length, 2 * LINK_LENGTH);
    }
  }

  std::vector<t_trail> m_trails;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
};

h_object* CreatePileff(t_create_ctx* ctx) { return new h_pileff(ctx); }

}  // namespace

REGISTER_CLASS("i_pileff", CreatePileff);
