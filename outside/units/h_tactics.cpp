// The tactics service stand-in: it logs the trigger-zone reports it receives and hands out a
// colour grid of one colour, both from its parameters. It lends the defence points of its
// stream (the nearest free one within the asked radius), answers hull-down searches from a
// script, finds straight routes with a point every 20 m and hands a formation request back
// with the direction it was given.
//
// Saved fields (after the link names): grid size (u32, 1..1024, default 1), grid colour (u32),
// then, optional together (a record that ends before them has none): the defence points (a
// count and, for each, the point and the next point: six floats) and the hull-down script (a
// count and, for each, the answer word and the point: a u32 and three floats), answered in order;
// then, optional (written only when there are some), the tactical zones: a count and, for each,
// its 52 bytes (four floats, four colours and five words), handed out whole by get_zones.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_tactics.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t MAX_GRID = 1024;
constexpr uint32_t POINT_BYTES = 24;
constexpr uint32_t SCRIPT_BYTES = 16;
constexpr uint32_t ZONE_BYTES = 52;
constexpr float ROUTE_STEP = 20.0f;
constexpr float ROUTE_DEVIATION = 5.0f;
constexpr size_t MAX_ROUTE_POINTS = 4096;

struct t_hull_down_answer {
  uint32_t answer = 1;
  t_vec3 point;
};

bool ReadVec(t_bin_reader& in, t_vec3& v, const char* what) {
  return in.read_float(v.x, what) && in.read_float(v.y, what) && in.read_float(v.z, what);
}

void WriteVec(t_bin_writer& out, const t_vec3& v) {
  out.write_float(v.x);
  out.write_float(v.y);
  out.write_float(v.z);
}

class h_tactics final : public i_tactics {
 public:
  explicit h_tactics(t_create_ctx* ctx) : i_tactics(ctx->objman, "i_tactics:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t trigger(const t_node_box* box, uint32_t vehicles_only, uint32_t word_a, uint32_t word_b) override {
    if (!box) return 0;
    Log("tactics: trigger at (" + std::to_string(box->position.x) + ", " + std::to_string(box->position.z) + ") kind " +
        std::to_string(vehicles_only) + " words " + std::to_string(word_a) + " " + std::to_string(word_b));
    return 0;
  }

  int32_t report_pit(const t_vec3* from, const t_vec3* to, uint32_t word, uint32_t) override {
    if (!from || !to) return 0;
    m_pits.push_back({*from, *to, word});
    Log("tactics: pit at (" + std::to_string(from->x) + ", " + std::to_string(from->z) + ")");
    return 0;
  }

  std::vector<t_pit_report> pits() override { return m_pits; }

  int32_t request(const t_point_request* req, uint32_t) override {
    if (!req) return -1;
    int32_t best = -1;
    float best_distance = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
      const t_defence_point& p = m_points[i];
      if (p.taken) continue;
      const float d = std::hypot(p.point.x - req->position.x, p.point.z - req->position.z);
      if (d > req->radius || (best >= 0 && d >= best_distance)) continue;
      best = static_cast<int32_t>(i);
      best_distance = d;
    }
    return best;
  }

  t_defence_point* get_unit(int32_t index) override {
    if (index < 0 || static_cast<size_t>(index) >= m_points.size()) return nullptr;
    return &m_points[static_cast<size_t>(index)];
  }

  int32_t find_hull_down(const t_hull_down_request* req, t_vec3* out) override {
    if (!req || !out || m_next_answer >= m_script.size()) return 1;
    const t_hull_down_answer& a = m_script[m_next_answer++];
    *out = a.point;
    return static_cast<int32_t>(a.answer);
  }

  // A straight route: a point every 20 m from the start, then the destination.
  int32_t find_route(std::vector<t_route_point>* route, const t_vec3* from, const t_vec3* to, t_route_request*, h_unit*,
                     uint32_t) override {
    if (!route || !from || !to) return 1;
    const t_vec3 span = *to - *from;
    const float length = span.length();
    if (!std::isfinite(length)) return 1;
    const size_t steps = std::min(static_cast<size_t>(length / ROUTE_STEP), MAX_ROUTE_POINTS);
    route->clear();
    route->push_back({*to, ROUTE_DEVIATION, 0});
    for (size_t k = steps; k >= 1; --k) {
      const float along = ROUTE_STEP * static_cast<float>(k);
      if (along >= length) continue;
      route->push_back({*from + span * (along / length), ROUTE_DEVIATION, 0});
    }
    return 0;
  }

  int32_t get_zones(std::vector<t_tac_zone>* zones) override {
    if (!zones) return 1;
    *zones = m_zones;
    return 0;
  }

  int32_t report(t_formation_request* req) override {
    if (!req) return 0;
    req->answer = req->direction;
    req->steered = 0;
    return 0;
  }

  const uint32_t* get_color_grid(int32_t* size) override {
    m_grid.assign(static_cast<size_t>(m_size) * m_size, m_colour);
    if (size) *size = static_cast<int32_t>(m_size);
    return m_grid.data();
  }

 private:
  void DescribeFields(t_field_list& f) override {
    f.u32("grid size", m_size)
        .range(1, MAX_GRID, 1)
        .u32("grid colour", m_colour)
        .custom(
            "defence points", [this](t_bin_reader& in) { ReadPoints(in); },
            [this](t_bin_writer& out) { WritePoints(out); })
        .custom(
            "hull-down script", [this](t_bin_reader& in) { ReadScript(in); },
            [this](t_bin_writer& out) { WriteScript(out); })
        .custom(
            "zones", [this](t_bin_reader& in) { ReadZones(in); }, [this](t_bin_writer& out) { WriteZones(out); });
  }

  // A record that ends after the grid colour has no points and no script.
  void ReadPoints(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    uint32_t count = 0;
    if (!in.read_u32(count, "defence point count")) return;
    if (count > in.remaining() / POINT_BYTES) {
      in.fail("defence points: " + std::to_string(count) + " points, " + std::to_string(in.remaining()) +
              " bytes left");
      return;
    }
    m_points.assign(count, t_defence_point{});
    for (t_defence_point& p : m_points) {
      ReadVec(in, p.point, "defence point");
      ReadVec(in, p.next, "defence point next");
    }
  }

  void WritePoints(t_bin_writer& out) {
    out.write_u32(static_cast<uint32_t>(m_points.size()));
    for (const t_defence_point& p : m_points) {
      WriteVec(out, p.point);
      WriteVec(out, p.next);
    }
  }

  void ReadScript(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    uint32_t count = 0;
    if (!in.read_u32(count, "hull-down script count")) return;
    if (count > in.remaining() / SCRIPT_BYTES) {
      in.fail("hull-down script: " + std::to_string(count) + " answers, " + std::to_string(in.remaining()) +
              " bytes left");
      return;
    }
    m_script.assign(count, t_hull_down_answer{});
    for (t_hull_down_answer& a : m_script) {
      in.read_u32(a.answer, "hull-down answer");
      ReadVec(in, a.point, "hull-down point");
    }
  }

  void WriteScript(t_bin_writer& out) {
    out.write_u32(static_cast<uint32_t>(m_script.size()));
    for (const t_hull_down_answer& a : m_script) {
      out.write_u32(a.answer);
      WriteVec(out, a.point);
    }
  }

  void ReadZones(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    uint32_t count = 0;
    if (!in.read_u32(count, "zone count")) return;
    if (count > in.remaining() / ZONE_BYTES) {
      in.fail(std::string("zones: ")
                  .append(std::to_string(count))
                  .append(" zones, ")
                  .append(std::to_string(in.remaining()))
                  .append(" bytes left"));
      return;
    }
    m_zones.assign(count, t_tac_zone{});
    for (t_tac_zone& z : m_zones) {
      in.read_float(z.x0, "zone corner");
      in.read_float(z.z0, "zone corner");
      in.read_float(z.x1, "zone corner");
      in.read_float(z.z1, "zone corner");
      for (uint32_t& c : z.corner_colours) in.read_u32(c, "zone colour");
      in.read_u32(z.word, "zone word");
      for (int32_t* v : {&z.p, &z.w, &z.h, &z.number}) in.read_i32(*v, "zone number");
    }
  }

  void WriteZones(t_bin_writer& out) {
    if (m_zones.empty()) return;
    out.write_u32(static_cast<uint32_t>(m_zones.size()));
    for (const t_tac_zone& z : m_zones) {
      for (float f : {z.x0, z.z0, z.x1, z.z1}) out.write_float(f);
      for (uint32_t c : z.corner_colours) out.write_u32(c);
      out.write_u32(z.word);
      for (int32_t v : {z.p, z.w, z.h, z.number}) out.write_i32(v);
    }
  }

  uint32_t m_size = 1;
  uint32_t m_colour = 0xff808080;
  std::vector<uint32_t> m_grid;
  std::vector<t_pit_report> m_pits;
  std::vector<t_defence_point> m_points;
  std::vector<t_hull_down_answer> m_script;
  std::vector<t_tac_zone> m_zones;
  size_t m_next_answer = 0;
};

h_object* Create(t_create_ctx* ctx) { return new h_tactics(ctx); }

}  // namespace

REGISTER_CLASS("i_tactics", Create);
