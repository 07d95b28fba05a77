// The collision service's hot paths against a bare loop and against Bullet, on one world: a
// 2048 x 2048 generated terrain, 100 buildings of the buildings stand-in, a forest of the flora
// stand-in and 50 vehicles of four part boxes each, spread over 300 m.
//
// - A shell's 20 m flight step through trace_shot, against Bullet's rayTest of the same segment
//   in a btCollisionWorld holding a heightfield of the same heights and the same 150 boxes
//   (the vehicles' body boxes and the buildings).
// - The service's physics tick (the contact pass of the 50 vehicles), against a bare loop of the
//   same part-box pairs through the shape-intersection stand-in and against Bullet's
//   performDiscreteCollisionDetection on the same 200 part boxes.
//
// The Bullet programs are built where Bullet is installed (coldet_bench.cmake).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_terrain.h"
#include "bench_world.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_coldet.h"
#include "i_crossman.h"
#include "i_matman.h"
#include "streams.h"
#include "terrain/h_landman.h"

namespace {

constexpr uint32_t SIZE = 2048;
constexpr int UNITS = 50;
constexpr int BUILDINGS = 100;
constexpr float SPREAD = 300.0f;  // the square the vehicles and buildings stand in
constexpr float STEP = 20.0f;     // a shell's flight step

t_node_box Box(const t_vec3& centre, const t_vec3& half, float heading) {
  t_node_box b;
  matrix_rotation_y(&b.matrix, heading);
  b.matrix.set_row(3, centre);
  b.position = centre;
  b.half_extents = half;
  return b;
}

// A vehicle that answers the collision service from memory: a body box for shots and four part
// boxes (hull, turret, two tracks) for contacts.
class t_bench_unit final : public h_unit {
 public:
  t_bench_unit(i_objman* man, const std::string& name, const t_vec3& at, float heading)
      : h_unit(man, "i_benchunit:" + name, OF_CACHED) {
    m_body = Box(at + t_vec3(0, 0.2f, 0), t_vec3(1.7f, 1.3f, 3.4f), heading);
    const t_vec3 right = m_body.matrix.row(0), up = m_body.matrix.row(1);
    m_parts = {Box(at, t_vec3(1.6f, 0.8f, 3.2f), heading), Box(at + up * 1.2f, t_vec3(1.0f, 0.4f, 1.2f), heading),
               Box(at + right * 1.4f - up * 0.4f, t_vec3(0.3f, 0.5f, 3.4f), heading),
               Box(at - right * 1.4f - up * 0.4f, t_vec3(0.3f, 0.5f, 3.4f), heading)};
    m_ids = {1, 2, 3, 4};
    m_status.word[STATUS_CLASS] = 2;
  }
  const t_node_box& body() const { return m_body; }
  const std::vector<t_node_box>& parts() const { return m_parts; }
  static int64_t contacts;

  int32_t describe_body(t_colhit* out) override {
    *out = t_colhit(COLHIT_VEHICLE, MAT_ARMOR, m_body.position, t_vec3(), 30000.0f, &OnContact, nullptr, 0, nullptr,
                    nullptr, 0, m_ids.data(), static_cast<uint32_t>(m_ids.size()), 1.1f);
    return 0;
  }
  int32_t get_part_node_info(int32_t index, t_node_box* out) override {
    if (index < 0 || index >= static_cast<int32_t>(m_parts.size())) return 1;
    *out = m_parts[static_cast<size_t>(index)];
    return 0;
  }
  // The body box by slabs.
  int32_t test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data*) override {
    if (shooter == this) return 1;
    const t_vec3 d = segment->to - segment->from;
    float lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
      const t_vec3 axis = m_body.matrix.row(i);
      const float start = vec3_dot(segment->from - m_body.position, axis), step = vec3_dot(d, axis);
      const float h = m_body.half_extents[i];
      if (std::fabs(step) < 1e-9f) {
        if (std::fabs(start) > h) return 1;
        continue;
      }
      float t0 = (-h - start) / step, t1 = (h - start) / step;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0);
      hi = std::min(hi, t1);
      if (lo > hi) return 1;
    }
    out->point = segment->from + d * lo;
    out->material = MAT_ARMOR;
    return 0;
  }
  t_status_block* get_status_block() override { return &m_status; }
  bool is_infantry() override { return false; }
  int32_t get_position(t_vec3* out) override {
    *out = m_body.position;
    return 0;
  }

  int32_t query(int32_t, t_unit_value*, uint32_t) override { return {}; }
  int32_t command(int32_t, t_unit_value*, uint32_t) override { return {}; }
  int32_t get_placement(int32_t, t_body_placement*) override { return {}; }
  int32_t get_mesh_id(t_mesh_ids*) override { return {}; }
  int32_t stop_impulse(const t_vec3*, t_vec3*) override { return {}; }
  int32_t point_velocity(const t_vec3*, t_vec3*) override { return {}; }
  float effective_mass(const t_vec3*, const t_vec3*) override { return {}; }
  int32_t apply_impulse(const t_vec3*, const t_vec3*, uint32_t, h_unit*, uint32_t) override { return {}; }
  int32_t hit(const t_hit*) override { return {}; }
  t_vec3* get_aim_vector() override { return {}; }
  t_node_box* refresh_modules(int32_t*) override { return {}; }
  t_sight_record* select_node(int32_t, int32_t) override { return {}; }
  t_sight_record* get_named_node(int32_t, int32_t) override { return {}; }
  t_weapon_station* get_equipment(int32_t) override { return {}; }
  int32_t side(int32_t) override { return {}; }
  h_object* controller(int32_t, h_object*) override { return {}; }
  float get_strength() override { return {}; }
  float add_fire_activity(float) override { return {}; }
  int32_t module_count() override { return {}; }
  int32_t get_module_position(int32_t, t_vec3*) override { return {}; }
  float* get_setup_block() override { return {}; }
  int32_t add_path_point(const t_vec3*) override { return {}; }
  int32_t set_follow(h_unit*, const t_vec3*) override { return {}; }
  h_unit* get_obstacle() override { return {}; }
  t_seat* get_seats(int32_t*) override { return {}; }
  int32_t board(h_unit*, int32_t*, int32_t) override { return {}; }
  t_seat* get_seat(int32_t) override { return {}; }
  int32_t notify_crew(uint32_t) override { return {}; }
  int32_t accept_contact(h_unit*) override { return {}; }
  bool seats_ready() override { return {}; }
  int32_t state_word(int32_t) override { return {}; }
  int32_t life_state(int32_t) override { return {}; }
  int32_t aux_state(int32_t) override { return {}; }
  t_matrix* get_view_matrix(t_matrix*, uint32_t, uint32_t, float, float, float) override { return {}; }
  int32_t get_status(t_dashboard*) override { return {}; }
  int32_t is_alive() override { return {}; }
  float get_indexed_value(int32_t) override { return {}; }
  int32_t contact_unit(h_unit*, uint32_t) override { return {}; }
  int32_t set_collision_record(const t_colhit*) override { return {}; }
  int32_t init_params(const t_init_params*) override { return {}; }
  bool is_exposed() override { return {}; }
  bool is_user_controlled() override { return {}; }
  int32_t order(const t_order*) override { return {}; }
  bool not_hit_by_user() override { return {}; }
  int32_t set_hit_by_user() override { return {}; }
  int32_t pick_hit_zone(float) override { return {}; }
  int32_t hit_zone_position(t_vec3*, int32_t) override { return {}; }
  uint32_t get_damaged_modules() override { return {}; }
  bool get_switch(int32_t) override { return {}; }
  int32_t set_switch(int32_t, int32_t) override { return {}; }

 private:
  static int32_t OnContact(h_unit*, h_object*, t_colhit*) {
    ++contacts;
    return 0;
  }
  t_node_box m_body;
  std::vector<t_node_box> m_parts;
  std::vector<uint32_t> m_ids;
  t_status_block m_status;
};
int64_t t_bench_unit::contacts = 0;

struct t_building_spec {
  t_vec3 centre, half;
  float yaw;
};

struct t_world : bench::t_objects {
  h_landman* land = nullptr;
  i_coldet* coldet = nullptr;
  i_crossman* crossman = nullptr;
  std::vector<uint16_t> heights;
  std::vector<t_bench_unit*> units;
  std::vector<t_building_spec> buildings;
  std::vector<t_segment> steps;

  // With the forest or without flora; both worlds place the same vehicles, buildings and steps.
  explicit t_world(bool forest) {
    land = bench::MakeTerrain(*this, SIZE, &heights);
    for (const char* iface :
         {"i_generprior", "i_physprior", "i_random", "i_env", "i_matman", "i_meshman", "i_meshtech", "i_floraman"})
      Create(iface, std::string(iface).substr(2));
    crossman = dynamic_cast<i_crossman*>(Create("i_crossman", "crossman"));
    Name("i_explman:explman");
    auto* clip = dynamic_cast<i_clipman*>(Create("i_clipman", "clipman"));
    clip->Message(MSG_LINK, nullptr);
    clip->get_clip_map(nullptr);  // the grid is built on its first use: not in a timed step
    if (forest) {
      // A plant every 20 square metres or so.
      std::stringstream flora(std::ios::in | std::ios::out | std::ios::binary);
      WriteDword(flora, 0);
      WriteString(flora, "flora");
      WriteDword(flora, 7);       // seed
      WriteDword(flora, 200000);  // plants
      WriteFloat(flora, 0.3f);    // trunk radius
      WriteFloat(flora, 12.0f);   // height
      WriteFloat(flora, 1.0f);    // weight
      WriteDword(flora, 1);       // clip value
      WriteDword(flora, 3600);    // priority
      const std::string record = flora.str();
      h_object* kind = Create("i_floraeff", "trees", &record);
      kind->Message(MSG_LINK, nullptr);
      kind->Message(MSG_ENABLE, nullptr);
    }
    Find("i_floraman:floraman")->Message(MSG_LINK, nullptr);

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-SPREAD / 2, SPREAD / 2), turn(0.0f, 6.2831853f);
    auto ground = [&](float x, float z) {
      t_vec3 p(x, 0, z);
      land->get_heights(&p, 1);
      return p;
    };
    std::stringstream bs(std::ios::in | std::ios::out | std::ios::binary);
    WriteDword(bs, 1);
    WriteString(bs, "i_crossman:crossman");
    WriteFloat(bs, 0.5f);
    WriteDword(bs, BUILDINGS);
    for (int i = 0; i < BUILDINGS; ++i) {
      t_building_spec b{ground(pos(rng), pos(rng)), t_vec3(4, 4, 6), turn(rng)};
      b.centre.y += 3.0f;
      buildings.push_back(b);
      for (float f : {b.centre.x, b.centre.y, b.centre.z, b.half.x, b.half.y, b.half.z, b.yaw}) WriteFloat(bs, f);
      WriteDword(bs, uint32_t(i + 1));
    }
    const std::string record = bs.str();
    Create("i_buildingseff", "buildingseff", &record)->Message(MSG_LINK, nullptr);
    for (int i = 0; i < UNITS; ++i) {
      t_vec3 at = ground(pos(rng), pos(rng));
      at.y += 1.0f;
      std::string name = "u";
      name += std::to_string(i);
      auto* u = new t_bench_unit(man.get(), name, at, turn(rng));
      man->AddToGroup(u, nullptr);
      man->AddToGroup(u, "tech");
      units.push_back(u);
    }
    coldet = dynamic_cast<i_coldet*>(Create("i_coldet", "coldet"));
    coldet->Message(MSG_LINK, nullptr);
    for (int i = 0; i < 3; ++i) Tick();  // the idle ticks

    // Flight steps a couple of metres above the ground, in every direction, slightly falling.
    std::uniform_real_distribution<float> lift(0.5f, 4.0f);
    steps.resize(1024);
    for (t_segment& s : steps) {
      const float a = turn(rng);
      s.from = ground(pos(rng), pos(rng));
      s.from.y += lift(rng);
      s.to = s.from + t_vec3(std::sin(a), -0.05f, std::cos(a)).normalized() * STEP;
    }
  }
  int32_t Tick() {
    t_msg_data m = t_msg_data::Float(0.025f);
    return coldet->Message(MSG_TICK, &m);
  }
};

t_world& World(bool forest) {
  static t_world* with = nullptr;
  static t_world* without = nullptr;
  t_world*& w = forest ? with : without;
  if (!w) w = new t_world(forest);
  return *w;
}

void BM_TraceShot20mStep(benchmark::State& state) {
  t_world& w = World(state.range(0) != 0);
  int64_t hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    t_colhit out;
    hits += w.coldet->trace_shot(&w.steps[i], &out, nullptr, nullptr) == 0;
    i = (i + 1) % w.steps.size();
  }
  state.counters["hit share"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_TraceShot20mStep)->ArgName("forest")->Arg(0)->Arg(1);

// The collision tick of 50 vehicles with the forest and without flora: the flora stand-in answers
// each part box from the buckets of its plant grid that the box overlaps (goal: the forest's tick
// at most 1.5x the bare one).
void BM_ContactTick50Vehicles(benchmark::State& state) {
  t_world& w = World(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(w.Tick());
  state.counters["contacts per tick"] =
      benchmark::Counter(double(t_bench_unit::contacts) / double(std::max<int64_t>(1, state.iterations())));
  t_bench_unit::contacts = 0;
}
BENCHMARK(BM_ContactTick50Vehicles)->ArgName("forest")->Arg(0)->Arg(1);

// The contact pass's part-box pairs alone: each pair of vehicles once, every part against every
// part, through the shape-intersection stand-in.
void BM_BarePartPairLoop(benchmark::State& state) {
  t_world& w = World(false);
  int64_t touching = 0;
  for (auto _ : state) {
    for (size_t a = 0; a < w.units.size(); ++a)
      for (size_t b = a + 1; b < w.units.size(); ++b)
        for (const t_node_box& pa : w.units[a]->parts())
          for (const t_node_box& pb : w.units[b]->parts()) {
            t_vec3 point, normal, depth;
            touching += w.crossman->shape_contact(&pb, &pa, &point, &normal, &depth) == 0;
          }
  }
  benchmark::DoNotOptimize(touching);
}
BENCHMARK(BM_BarePartPairLoop);

#if defined(CORE_BENCH_BULLET)
void BM_BulletRayTest20mStep(benchmark::State& state) {
  t_world& w = World(false);
  bench::t_bullet_world b;
  b.AddGround(*w.land, w.heights, SIZE);
  for (const t_bench_unit* u : w.units) b.AddBox(u->body());
  for (const t_building_spec& s : w.buildings) b.AddBox(Box(s.centre, s.half, s.yaw));
  b.world.updateAabbs();
  int64_t hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    const t_segment& s = w.steps[i];
    const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    b.world.rayTest(from, to, hit);
    hits += hit.hasHit();
    i = (i + 1) % w.steps.size();
  }
  state.counters["hit share"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_BulletRayTest20mStep);

void BM_BulletDiscreteCollision200Boxes(benchmark::State& state) {
  t_world& w = World(false);
  bench::t_bullet_world b;
  for (const t_bench_unit* u : w.units)
    for (const t_node_box& p : u->parts()) b.AddBox(p);
  for (auto _ : state) b.world.performDiscreteCollisionDetection();
}
BENCHMARK(BM_BulletDiscreteCollision200Boxes);
#endif

}  // namespace

BENCHMARK_MAIN();
