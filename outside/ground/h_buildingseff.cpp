// The buildings service stand-in: the level's buildings as oriented boxes, each with the word the
// service names it by, from its parameters. Segments and part boxes are tested against the boxes
// through the shape-intersection service; blasts and damage are only logged.
//
// Creation stream (after the link names): contact margin (float, metres, 0..100, default 0.5),
// box count (u32, at most 4096), then per box: centre (3 floats), half extents (3 floats,
// 0..10000), yaw (float, radians) and word (u32).
#include <cmath>
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_buildingseff.h"
#include "i_crossman.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t kMaxBoxes = 4096;
constexpr float kMaxHalfExtent = 10000.0f;

struct t_building {
  t_node_box box;
  float yaw = 0;
  uint32_t word = 0;
};

std::string Text(const t_vec3& v) {
  std::string text(1, '(');
  text.append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ");
  text.append(std::to_string(v.z)).append(1, ')');
  return text;
}

class h_buildingseff final : public i_buildingseff {
 public:
  explicit h_buildingseff(t_create_ctx* ctx)
      : i_buildingseff(ctx->objman, "i_buildingseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    const t_link links[] = {Link(m_crossman_name, &m_crossman, 0)};
    AddLinks(links, std::size(links));
  }

  // The part's body position (the query's position) inside a box grown by the margin; the
  // contact point is the box point nearest to it.
  int32_t contact(const t_colhit* query, t_colhit* out) override {
    if (!query || !out) return 1;
    const t_vec3 p = query->position;
    for (const t_building& b : m_buildings) {
      const t_vec3 local = p - b.box.position;
      t_vec3 nearest = b.box.position;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        const t_vec3 axis = b.box.matrix.row(i);
        const float s = vec3_dot(local, axis), h = b.box.half_extents[i];
        if (std::fabs(s) > h + m_margin) inside = false;
        nearest += axis * std::fmax(-h, std::fmin(h, s));
      }
      if (!inside) continue;
      out->building_point = nearest;
      out->word = b.word;
      return 0;
    }
    return 1;
  }

  int32_t test_shape(const t_colhit*, const t_node_box* box) override {
    if (!box || !m_crossman) return 1;
    for (const t_building& b : m_buildings) {
      t_vec3 point;
      if (m_crossman->shape_contact(box, &b.box, &point, nullptr, nullptr) == 0) return 0;
    }
    return 1;
  }

  // The building whose box the segment enters first: its entry point, kind 3 and its word.
  int32_t trace(const t_segment* segment, t_colhit* out) override {
    if (!segment || !out || !m_crossman) return 1;
    const t_building* hit = nullptr;
    float best = 0;
    t_vec3 best_point;
    for (const t_building& b : m_buildings) {
      t_vec3 point;
      float d = 0;
      if (m_crossman->intersect(segment, &b.box, &point, &d, 0) != 0) continue;
      if (!hit || d < best) {
        hit = &b;
        best = d;
        best_point = point;
      }
    }
    if (!hit) return 1;
    out->building_point = best_point;
    out->kind = COLHIT_BUILDING;
    out->word = hit->word;
    return 0;
  }

  int32_t explode(const t_vec3* centre, float radius, float strength) override {
    if (!centre) return 0;
    std::string line = "buildings: explode at ";
    line.append(Text(*centre)).append(" radius ").append(std::to_string(radius));
    line.append(" strength ").append(std::to_string(strength));
    Log(line);
    return 0;
  }

  int32_t damage(uint32_t building, float amount) override {
    Log("buildings: damage " + std::to_string(building) + " by " + std::to_string(amount));
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_crossman_name})
        .f32("Contact margin", m_margin)
        .range(0, 100, 0.5)
        .custom(
            "boxes", [this](t_bin_reader& in) { ReadBoxes(in); }, [this](t_bin_writer& out) { WriteBoxes(out); });
  }

 private:
  // The boxes are taken whole or not at all: a count above the limit or a box with a
  // non-finite or out-of-range value refuses the list.
  void ReadBoxes(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "box count")) return;
    if (count > kMaxBoxes) {
      in.fail("box count " + std::to_string(count) + " above " + std::to_string(kMaxBoxes));
      return;
    }
    std::vector<t_building> boxes(count);
    for (t_building& b : boxes) {
      t_vec3& c = b.box.position;
      t_vec3& h = b.box.half_extents;
      if (!in.read_float(c.x, "box") || !in.read_float(c.y, "box") || !in.read_float(c.z, "box") ||
          !in.read_float(h.x, "box") || !in.read_float(h.y, "box") || !in.read_float(h.z, "box") ||
          !in.read_float(b.yaw, "box") || !in.read_u32(b.word, "box"))
        return;
      if (!vec3_finite(c) || !std::isfinite(b.yaw) || !(h.x >= 0 && h.y >= 0 && h.z >= 0) || h.x > kMaxHalfExtent ||
          h.y > kMaxHalfExtent || h.z > kMaxHalfExtent) {
        in.fail("box with a value out of range");
        return;
      }
      matrix_rotation_y(&b.box.matrix, b.yaw);
      b.box.matrix.set_row(3, c);
    }
    m_buildings = std::move(boxes);
  }

  void WriteBoxes(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_buildings.size()));
    for (const t_building& b : m_buildings) {
      for (const t_vec3& v : {b.box.position, b.box.half_extents}) {
        out.write_float(v.x);
        out.write_float(v.y);
        out.write_float(v.z);
      }
      out.write_float(b.yaw);
      out.write_u32(b.word);
    }
  }

  std::string m_crossman_name = "i_crossman:crossman";
  i_crossman* m_crossman = nullptr;
  float m_margin = 0.5f;
  std::vector<t_building> m_buildings;
};

h_object* Create(t_create_ctx* ctx) { return new h_buildingseff(ctx); }

}  // namespace

REGISTER_CLASS("i_buildingseff", Create);
