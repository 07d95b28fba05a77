// One physics step of twenty crewed player's tanks (the whole tracked tick: the vehicle base's
// steps, the hull, tracks and wheels, the effects) on a generated 256 x 256 terrain, beside one
// step of twenty bare tracked hulls of the physics test support on the same ground and, where
// Bullet is installed, one step of twenty of Bullet's raycast vehicles (16 wheels each) on a
// height field of the same heights. The tanks' goal: at most 1.3 times the bare hulls, and no
// heap allocation per tick after the warm-up. The test chassis is a lighter hull than the tank's
// (30 t against 44 t, about five wheels on the ground against eight or nine, each of which its
// friction, load and distance passes handle): BM_TwentyTankHullsStep steps the tanks' own hulls
// alone, the like-for-like base of the tanks' tick, and BM_TanksOverHulls steps all three in one
// loop for the ratios on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "chassis.h"
#include "generated_ground.h"
#include "test_vehicle.h"
#include "tracked/h_tracked.h"
#include "world_objects.h"

#if defined(CORE_BENCH_BULLET)
#include "bullet_fleet.h"
#endif

namespace {

constexpr uint32_t SIZE = 256;
constexpr float DT = 0.025f;
constexpr int COUNT = 20;
constexpr int WARM_UP = 200;  // steps before timing: settled and under way
// The levers every vehicle drives on: both full forward. The generated ground repeats past its
// edge, so a long run keeps driving over the same heights; the counters report the mean speed and
// how far out the vehicles went ("reach_m", the largest |x| or |z|).
constexpr float LEFT_LEVER = 1.0f;
constexpr float RIGHT_LEVER = 1.0f;

// An object that only answers to its name: the services a tank links but never calls here.
using test_support::t_named;

// The generated ground (no water on it) with every service a tank links.
struct t_bench_world {
  bench::t_generated_ground ground{SIZE, 24.0f};
  h_landman* land = nullptr;
  physic_fakes::t_fake_matman* mat = nullptr;

  t_bench_world() {
    ground.env->params.water_level = -1000;
    for (const char* name : {"i_shellphys:shellphys", "i_weapons:weapons", "i_coldet:coldet", "i_crossman:crossman",
                             "i_buildingseff:buildingseff", "i_sighteff:sighteff", "i_sights:sights",
                             "i_headlighteff:headlighteff", "i_partphys:partphys"})
      ground.man->AddToGroup(new t_named(ground.man.get(), name), nullptr);
    ground.add_terrain({"i_explgen", "i_pileff", "i_trackeff", "i_message", "i_camera", "i_physprior", "i_modelseff"});
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/data/demo/models");
    ground.Create("i_meshtech", "meshtech", folder.str());
    ground.generate();
    land = ground.land;
    mat = ground.mat;
  }

  h_object* Create(const std::string& iface, const std::string& instance) { return ground.Create(iface, instance); }
  std::vector<float> heights() const { return ground.heights(); }
};

t_bench_world& World() {
  static t_bench_world* world = new t_bench_world;
  return *world;
}

// Where vehicle i starts: a row across the middle of the map, 10 m apart.
t_vec3 Start(int i) { return {-95.0f + 10.0f * static_cast<float>(i), 0, -20.0f}; }

void Command(h_unit* u, int32_t channel, uint32_t type, uint32_t word) {
  t_unit_value v;
  v.value[0] = word;
  v.type = type;
  u->command(channel, &v, 0);
}

bool Running(h_unit* u) {
  t_unit_value v;
  u->query(13, &v, 0);
  return v.as_bool();
}

// As a driver starts: the automatic gearbox on, the starter held (command 13 at every tick) until
// the heavy engine runs, then first forward gear, brake off, full throttle and both levers
// forward: the controls the bare hulls drive on.
void StartDriving(h_tracked* t) {
  Command(t, 12, UV_BOOL, 1);
  for (int i = 0; i < 200 && !Running(t); ++i) {
    Command(t, 13, UV_BOOL, 1);
    t->tick(DT);
  }
  Command(t, 10, UV_INT, 2);
  Command(t, 8, UV_FLOAT, 0);
  Command(t, 14, UV_FLOAT, 0x3f800000u);
  Command(t, 6, UV_FLOAT, std::bit_cast<uint32_t>(LEFT_LEVER));
  Command(t, 7, UV_FLOAT, std::bit_cast<uint32_t>(RIGHT_LEVER));
}

// Twenty tanks, linked, enabled, set up, crewed and driving in automatic gears.
std::vector<h_tracked*> Tanks() {
  t_bench_world& w = World();
  std::vector<h_tracked*> tanks;
  static int generation = 0;
  ++generation;
  for (int i = 0; i < COUNT; ++i) {
    const std::string name = bench::FleetName("t", generation, i);
    auto* t = dynamic_cast<h_tracked*>(w.Create("i_ze9", name));
    if (!t) return tanks;
    const t_vec3 at = Start(i);
    t_unit_placement placement(0.3f, at.x, at.y, at.z);
    t->Message(MSG_SET_EDIT, &placement);
    t->Message(MSG_LINK, nullptr);
    t->Message(MSG_ENABLE, nullptr);
    t->tick(DT);
    for (size_t s = 0; s < 4 && s < t->m_seats.size(); ++s) {
      t_create_ctx ctx(name + "_crew" + std::to_string(s), w.ground.man.get(), nullptr, nullptr);
      auto* crew = new physic_fakes::t_test_vehicle(&ctx, nullptr);
      w.ground.man->AddToGroup(crew, nullptr);
      t->m_seats[s].occupant = crew;
      t->m_seats[s].inside = 1;
    }
    Command(t, 92, UV_BOOL, 1);  // the driver's seat is the user's: the channels drive
    StartDriving(t);
    tanks.push_back(t);
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (h_tracked* t : tanks) t->tick(DT);
  return tanks;
}

// The tanks' mean speed and how far the farthest got from the middle of the map, as counters.
void ReportMotion(benchmark::State& state, const std::vector<h_tracked*>& tanks) {
  double speed = 0, reach = 0;
  for (h_tracked* t : tanks) {
    speed += t->hull.velocity.length() / COUNT;
    reach = std::max<double>(reach, std::max(std::fabs(t->hull.position.x), std::fabs(t->hull.position.z)));
  }
  state.counters["speed_mps"] = speed;
  state.counters["reach_m"] = reach;
}

void BM_TwentyTanksStep(benchmark::State& state) {
  std::vector<h_tracked*> tanks = Tanks();
  if (tanks.size() != static_cast<size_t>(COUNT)) {
    state.SkipWithError("the player's tank is not created");
    return;
  }
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (h_tracked* t : tanks) t->tick(DT);
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_step"] = allocations;
  ReportMotion(state, tanks);
  state.counters["gear"] = tanks[0]->m_engine.gear;
}
BENCHMARK(BM_TwentyTanksStep);

// The mean count of wheels on the ground per hull, both tracks, at the end of a run.
template <class t_list, class t_hull_of>
double WheelsOnGround(const t_list& list, t_hull_of hull_of) {
  double sum = 0;
  for (const auto& v : list) {
    const h_tracked_hull& h = hull_of(v);
    sum += h.left_track->wheels_in_contact + h.right_track->wheels_in_contact;
  }
  return list.empty() ? 0.0 : sum / static_cast<double>(list.size());
}

void BM_TwentyBareHullsStep(benchmark::State& state) {
  t_bench_world& w = World();
  std::vector<std::unique_ptr<physic_fakes::t_chassis>> hulls;
  for (int i = 0; i < COUNT; ++i) {
    hulls.push_back(std::make_unique<physic_fakes::t_chassis>(w.land, w.mat));
    hulls.back()->place(Start(i).x, Start(i).z, 0.3f);
    hulls.back()->start_driving();
    hulls.back()->hull.left_control = LEFT_LEVER;
    hulls.back()->hull.right_control = RIGHT_LEVER;
    hulls.back()->hull.water_level = w.ground.env->params.water_level;  // dry, as the tanks are
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (auto& c : hulls) c->step();
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (auto& c : hulls) c->step();
    benchmark::DoNotOptimize(hulls[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_step"] = allocations;
  double speed = 0, reach = 0;
  for (auto& c : hulls) {
    speed += c->hull.velocity.length() / COUNT;
    reach = std::max<double>(reach, std::max(std::fabs(c->hull.position.x), std::fabs(c->hull.position.z)));
  }
  state.counters["speed_mps"] = speed;
  state.counters["reach_m"] = reach;
  state.counters["mass_t"] = hulls[0]->hull.mass / 1000.0;
  state.counters["wheels_down"] = WheelsOnGround(
      hulls, [](const std::unique_ptr<physic_fakes::t_chassis>& c) -> h_tracked_hull& { return c->hull; });
}
BENCHMARK(BM_TwentyBareHullsStep);

// The tanks' own hulls alone, like for like with BM_TwentyTanksStep: twenty player's tanks made,
// crewed and driven as there, then only their hulls stepped (with the tanks' tracks, wheels,
// engines and recovery words) as the test chassis is stepped, the hull's contact set refilled
// from the tank's own probe points, fixed in the hull. What BM_TwentyTanksStep adds over this is
// the tank's tick around its hull.
struct t_tank_hulls {
  std::vector<h_tracked*> tanks = Tanks();
  const t_env_params& env = World().ground.env->params;

  t_tank_hulls() {
    for (h_tracked* t : tanks) {
      // The probes where the tank's last tick put them (world), taken into the hull's frame.
      h_tracked_hull& h = t->hull;
      t_matrix to_hull;
      float det = 0;
      const t_matrix world = h.world_matrix();
      matrix_inverse(&to_hull, &det, &world);
      h.body_points.clear();
      for (const t_vec3& p : h.world_points) h.body_points.push_back(vec3_transform_coord(p, to_hull));
      h.prepare_contact_points();
    }
    for (int k = 0; k < WARM_UP; ++k) step();
  }
  bool complete() const { return tanks.size() == static_cast<size_t>(COUNT); }
  void step() {
    for (h_tracked* t : tanks) {
      t->hull.step(DT, env.recover_after, static_cast<int32_t>(env.recover));
      t->hull.prepare_contact_points();
    }
  }
};

void BM_TwentyTankHullsStep(benchmark::State& state) {
  t_tank_hulls hulls;
  if (!hulls.complete()) {
    state.SkipWithError("the player's tank is not created");
    return;
  }
  const std::vector<h_tracked*>& tanks = hulls.tanks;
  const double allocations = bench::AllocationsPerStep(state, [&] {
    hulls.step();
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_step"] = allocations;
  ReportMotion(state, tanks);
  state.counters["probes"] = static_cast<double>(tanks[0]->hull.body_points.size());
  state.counters["mass_t"] = tanks[0]->hull.mass / 1000.0;
  state.counters["wheels_down"] = WheelsOnGround(tanks, [](h_tracked* t) -> h_tracked_hull& { return t->hull; });
}
BENCHMARK(BM_TwentyTankHullsStep);

// The thread's processor time in nanoseconds: what the step itself took, whatever else runs on
// the machine.
int64_t ThreadNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The goal's ratio on a loaded machine: in every iteration one step of the twenty tanks, of the
// twenty tank hulls alone and of the twenty test chassis, one after the other, so that load falls
// on all three alike. The time measured is the whole iteration; the counters are each one's
// processor time per step (microseconds) and the tanks' over either hull's.
void BM_TanksOverHulls(benchmark::State& state) {
  std::vector<h_tracked*> tanks = Tanks();
  t_tank_hulls hulls;
  t_bench_world& w = World();
  std::vector<std::unique_ptr<physic_fakes::t_chassis>> chassis;
  for (int i = 0; i < COUNT; ++i) {
    chassis.push_back(std::make_unique<physic_fakes::t_chassis>(w.land, w.mat));
    chassis.back()->place(Start(i).x, Start(i).z, 0.3f);
    chassis.back()->start_driving();
    chassis.back()->hull.water_level = w.ground.env->params.water_level;
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (auto& c : chassis) c->step();
  if (tanks.size() != static_cast<size_t>(COUNT) || !hulls.complete()) {
    state.SkipWithError("the player's tank is not created");
    return;
  }
  int64_t tank_ns = 0, hull_ns = 0, chassis_ns = 0;
  for (auto _ : state) {
    const int64_t t0 = ThreadNanoseconds();
    for (h_tracked* t : tanks) t->tick(DT);
    const int64_t t1 = ThreadNanoseconds();
    hulls.step();
    const int64_t t2 = ThreadNanoseconds();
    for (auto& c : chassis) c->step();
    const int64_t t3 = ThreadNanoseconds();
    tank_ns += t1 - t0;
    hull_ns += t2 - t1;
    chassis_ns += t3 - t2;
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  }
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["tanks_us"] = static_cast<double>(tank_ns) / n / 1000.0;
  state.counters["tank_hulls_us"] = static_cast<double>(hull_ns) / n / 1000.0;
  state.counters["chassis_us"] = static_cast<double>(chassis_ns) / n / 1000.0;
  state.counters["over_tank_hulls"] = hull_ns ? static_cast<double>(tank_ns) / static_cast<double>(hull_ns) : 0.0;
  state.counters["over_chassis"] = chassis_ns ? static_cast<double>(tank_ns) / static_cast<double>(chassis_ns) : 0.0;
}
BENCHMARK(BM_TanksOverHulls);

// The same twenty tanks driven by the computer: the driver's seat handed back (command 92) and a
// move-to order 1.5 km ahead at 8 m/s, with the tactics stand-in answering the formation
// requests. Compare with BM_TwentyTanksStep of the same run (goal: at most 1.1 times it).
void BM_TwentyTanksAiDriven(benchmark::State& state) {
  static const bool tactics = World().Create("i_tactics", "tactics") != nullptr;
  std::vector<h_tracked*> tanks = Tanks();
  if (!tactics || tanks.size() != static_cast<size_t>(COUNT)) {
    state.SkipWithError("the player's tank or the tactics stand-in is not created");
    return;
  }
  for (h_tracked* t : tanks) {
    Command(t, 92, UV_BOOL, 0);
    t_order order;
    order.type = ORD_SET_MOVE_TO;
    order.destination = t->hull.position + t->hull.forward * 1500.0f;
    order.radius = 3.0f;
    order.value = 8.0f;
    t->order(&order);
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (h_tracked* t : tanks) t->tick(DT);
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (h_tracked* t : tanks) t->tick(DT);
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_step"] = allocations;
  state.counters["speed_mps"] = tanks[0]->hull.velocity.length();
  state.counters["ai_driven"] = tanks[0]->hull.gear_flag;
}
BENCHMARK(BM_TwentyTanksAiDriven);

#if defined(CORE_BENCH_BULLET)
// Twenty 44 t boxes on 16 wheels each (8 a side, as the tank has), every wheel driven.
bench::t_bullet_vehicle_spec TankSpec() {
  bench::t_bullet_vehicle_spec s{44000, btVector3(1.7f, 0.6f, 3.6f), {}, 0.35f, 0.5f, 40, 4, 5, 50, 8000};
  for (float x : {-1.4f, 1.4f})
    for (int k = 0; k < 8; ++k) s.wheels.push_back({btVector3(x, -0.6f, 3.2f - 0.9f * float(k)), k < 2});
  return s;
}

void BM_TwentyBulletVehiclesStep(benchmark::State& state) {
  std::vector<t_vec3> starts;
  for (int i = 0; i < COUNT; ++i) starts.push_back(Start(i));
  bench::t_bullet_fleet fleet(World().heights(), SIZE, starts, 0.3f, TankSpec(), WARM_UP, DT);
  const double allocations = bench::AllocationsPerStep(state, [&] { fleet.world.stepSimulation(DT, 0); });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_step"] = allocations;
  state.counters["speed_mps"] = fleet.bodies[0]->getLinearVelocity().length();
}
BENCHMARK(BM_TwentyBulletVehiclesStep);
#endif

}  // namespace

BENCHMARK_MAIN();
