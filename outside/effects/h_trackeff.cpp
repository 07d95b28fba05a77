// The track-mark service stand-in: it keeps the marks it is given and paints them on the ground
// every frame, each a dark quad of its half sizes across and along, turned by its matrix, a
// little above the ground so that the terrain does not cover it. The renderer and the camera are
// found by their fixed names, so the record stays as it is; a world without them draws nothing.
#include <cstddef>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_trackeff.h"
#include "render/t_particles.h"
#include "render/t_scene_member.h"

namespace {

// Marks beyond this many are dropped, oldest first, as ground marks fade: a mark that finds the
// list full drops the older half at once, so that a steady stream of marks moves the list once per
// half of it rather than at every mark.
constexpr size_t MAX_MARKS = 4096;
// The colour of pressed earth, half covering the ground.
constexpr uint32_t MARK_COLOUR = 0x80302618u;
// Metres above the ground a mark is drawn.
constexpr float MARK_LIFT = 0.06f;

class h_trackeff final : public i_trackeff {
 public:
  explicit h_trackeff(t_create_ctx* ctx) : i_trackeff(ctx->objman, "i_trackeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_trackeff::OnLink), 0},
        {MSG_FRAME, Handler(&h_trackeff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t add_mark(const t_vec3* position, const t_vec3* half_sizes, const t_matrix* orientation) override {
    if (!position || !half_sizes || !orientation) return 1;
    // Room for a full list at the first mark: the list never grows afterwards.
    if (m_marks.capacity() == 0) m_marks.reserve(MAX_MARKS);
    if (m_marks.size() >= MAX_MARKS)
      m_marks.erase(m_marks.begin(), m_marks.begin() + static_cast<std::ptrdiff_t>(m_marks.size() / 2));
    m_marks.push_back({*position, *half_sizes, *orientation});
    return 0;
  }

  std::vector<t_track_mark> marks() override { return m_marks; }

 private:
  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_marks.empty() || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    m_vertices.clear();
    for (const t_track_mark& m : m_marks) {
      const t_vec3 u = m.orientation.row(0) * m.half_sizes.x, v = m.orientation.row(2) * m.half_sizes.z;
      const t_vec3 at = m.position + t_vec3(0, MARK_LIFT, 0);
      if (!view.sees_sphere(at, u.length() + v.length())) continue;
      outside::AddFlatQuad(m_vertices, at, u, v, MARK_COLOUR);
    }
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, true);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  std::vector<t_track_mark> m_marks;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
};

h_object* CreateTrackeff(t_create_ctx* ctx) { return new h_trackeff(ctx); }

}  // namespace

REGISTER_CLASS("i_trackeff", CreateTrackeff);
