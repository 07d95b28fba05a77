// The tactics service stand-in: it logs the trigger-zone reports it receives and hands out a
// colour grid of one colour, both from its parameters. It finds routes over the terrain around
// buildings, deep water and steep slopes (units/tactics/t_route_planner.h: a search a slice per
// question), finds hull-down points on the ground (units/tactics/t_hull_down.h), lends the
// defence points of its stream (the nearest free one within the asked radius) and, when none is
// free, a hull-down point facing the nearest enemy of the unit that asks, and hands a formation
// request back with the direction it was given.
//
// Links (none critical): the terrain, the environment (its water level), the buildings and the
// collision service (the units a defence point faces). Without the terrain a route is straight,
// a point every 20 m, and no hull-down point is found.
//
// Saved fields (after the link names): grid size (u32, 1..1024, default 1), grid colour (u32),
// then, optional together (a record that ends before them has none): the defence points (a
// count and, for each, the point and the next point: six floats) and the hull-down script (a
// count and, for each, the answer word and the point: a u32 and three floats), answered in order
// before any search of the ground; then, optional (written only when there are some), the
// tactical zones: a count and, for each, its 52 bytes (four floats, four colours and five
// words), handed out whole by get_zones.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_tactics.h"
#include "t_field_list.h"
#include "units/tactics/t_hull_down.h"
#include "units/tactics/t_route_planner.h"

namespace {

constexpr uint32_t MAX_GRID = 1024;
constexpr uint32_t POINT_BYTES = 24;
constexpr uint32_t SCRIPT_BYTES = 16;
constexpr uint32_t ZONE_BYTES = 52;
constexpr float ROUTE_STEP = 20.0f;
constexpr float ROUTE_DEVIATION = 5.0f;
constexpr size_t MAX_ROUTE_POINTS = 4096;
// Defence points found on the ground, lent beside those of the stream (and never saved).
constexpr size_t MAX_FOUND_POINTS = 64;
// How far the service looks for the enemies a defence point faces, and for the unit that asks.
constexpr float THREAT_RANGE = 1500.0f;
constexpr float ASKER_RANGE = 5.0f;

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
    static const t_handler_entry table[] = {{MSG_LINK, Handler(&h_tactics::OnLink), 0}};
    AddHandlers(table, std::size(table));
    const t_link links[] = {Link(m_landman_name, &m_landman), Link(m_env_name, &m_env),
                            Link(m_buildings_name, &m_buildings), Link(m_coldet_name, &m_coldet)};
    AddLinks(links, std::size(links));
    m_found.reserve(MAX_FOUND_POINTS);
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
    return best >= 0 ? best : FindDefencePoint(*req);
  }

  t_defence_point* get_unit(int32_t index) override {
    if (index < 0) return nullptr;
    const size_t i = static_cast<size_t>(index);
    if (i < m_points.size()) return &m_points[i];
    if (i - m_points.size() < m_found.size()) return &m_found[i - m_points.size()];
    return nullptr;
  }

  // The script answers first; then the ground is searched for a point that hides the hull from
  // the direction asked.
  int32_t find_hull_down(const t_hull_down_request* req, t_vec3* out) override {
    if (!req || !out) return 1;
    if (m_next_answer < m_script.size()) {
      const t_hull_down_answer& a = m_script[m_next_answer++];
      *out = a.point;
      return static_cast<int32_t>(a.answer);
    }
    if (!m_planner.ready()) return 1;
    outside::t_threat threat;
    threat.direction = req->direction;
    const bool found =
        m_hull_down.find(m_planner.height_fn(), req->position, req->radius, threat, &m_planner.grid(), out);
    Log(std::string("tactics: hull-down search: ") + (found ? "found" : "none") + " after " +
        std::to_string(m_hull_down.tested()) + " candidates");
    return found ? 0 : 1;
  }

  // Over the terrain when there is one; else a straight route, a point every 20 m from the start,
  // then the destination.
  int32_t find_route(std::vector<t_route_point>* route, const t_vec3* from, const t_vec3* to, t_route_request* extra,
                     h_unit*, uint32_t) override {
    if (!route || !from || !to) return 1;
    if (m_planner.ready()) return m_planner.find_route(route, *from, *to, extra);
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
  int32_t OnLink(t_msg*) {
    m_planner.bind(m_landman, m_env, m_buildings);
    return 0;
  }

  // A hull-down point within the request's radius facing the enemy nearest to the unit that
  // asks (the unit standing at the request's position), lent as a defence point that stays where
  // it is: its next point is itself. -1 without terrain, collision service, asker or enemy.
  int32_t FindDefencePoint(const t_point_request& req) {
    if (!m_coldet || !m_planner.ready()) return -1;
    t_object_weights near;
    m_coldet->find_in_radius(&req.position, THREAT_RANGE, &near);
    h_unit* asker = Nearest(near, req.position, nullptr, ASKER_RANGE);
    if (!asker) return -1;
    h_unit* enemy = Nearest(near, req.position, asker, THREAT_RANGE);
    if (!enemy) return -1;
    outside::t_threat threat;
    enemy->get_position(&threat.point);
    m_planner.heights(&threat.point, 1);
    threat.point.y += m_hull_down.params().turret;
    threat.has_point = true;
    t_vec3 point;
    if (!m_hull_down.find(m_planner.height_fn(), req.position, req.radius, threat, &m_planner.grid(), &point))
      return -1;
    t_defence_point* slot = nullptr;
    for (t_defence_point& p : m_found)
      if (!p.taken) {
        slot = &p;
        break;
      }
    if (!slot) {
      if (m_found.size() >= MAX_FOUND_POINTS) return -1;
      slot = &m_found.emplace_back();
    }
    *slot = t_defence_point{point, point, 0, 0};
    Log("tactics: defence point at (" + std::to_string(point.x) + ", " + std::to_string(point.z) + ")");
    return static_cast<int32_t>(m_points.size() + static_cast<size_t>(slot - m_found.data()));
  }

  // The live unit nearest to the point within the range; with `asker` given, the nearest of
  // another side than the asker's.
  static h_unit* Nearest(const t_object_weights& units, const t_vec3& at, h_unit* asker, float range) {
    const int32_t side = asker ? asker->side(-1) : 0;
    h_unit* best = nullptr;
    float best_distance = range;
    for (const t_object_weight& w : units) {
      h_unit* u = w.object;
      if (!u || u == asker || u->is_alive() <= 0) continue;
      if (asker && u->side(-1) == side) continue;
      t_vec3 p;
      if (u->get_position(&p) != 0) continue;
      const float d = std::hypot(p.x - at.x, p.z - at.z);
      if (d > best_distance) continue;
      best = u;
      best_distance = d;
    }
    return best;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_env_name, &m_buildings_name, &m_coldet_name})
        .u32("grid size", m_size)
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

  std::string m_landman_name = "i_landman:landman";
  std::string m_env_name = "i_env:env";
  std::string m_buildings_name = "i_buildingseff:buildingseff";
  std::string m_coldet_name = "i_coldet:coldet";
  i_landman* m_landman = nullptr;
  i_env* m_env = nullptr;
  i_buildingseff* m_buildings = nullptr;
  i_coldet* m_coldet = nullptr;
  outside::t_route_planner m_planner;
  outside::t_hull_down_search m_hull_down;
  std::vector<t_defence_point> m_found;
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
