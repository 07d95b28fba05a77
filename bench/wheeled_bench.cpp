// One tick of twenty crewed armoured cars (brdm: the whole wheeled tick with the vehicle base's
// steps, the hull, axles and wheels, the effects) on a generated 256 x 256 terrain, driven through
// their channels (the driver's seat handed to the user: brake off, full throttle, automatic gears)
// and, separately, by the computer under move-to orders; beside one step of twenty bare wheeled
// hulls of the physics test support with the brdm's values and, where Bullet is installed, one
// step of twenty of Bullet's raycast vehicles (four wheels each) on a height field of the same
// heights. Goals: no heap allocation per tick once warm, and the computer-driven tick at most 1.1
// times the channel-driven one. BM_CarsOverHulls runs all three fleets in one loop for the ratios
// on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "generated_ground.h"
#include "test_vehicle.h"
#include "wheeled/h_wheeled.h"
#include "wheeled_chassis.h"
#include "world_objects.h"

#if defined(CORE_BENCH_BULLET)
#include "bullet_fleet.h"
#endif

namespace {

constexpr uint32_t MAP_SIZE = 256;
constexpr float TICK = 0.025f;
constexpr int FLEET_SIZE = 20;
constexpr int WARM_UP = 1200;  // ticks before timing: settled, under way, the effect services warm
// Ticks timed: 100 s, in which the cars keep driving on the generated ground (longer runs end
// with some of them stuck on a slope, which would time a different tick).
constexpr int TIMED_TICKS = 4000;

using test_support::t_named;

// The generated ground (no water on it) with every service a vehicle links, and the tactics
// stand-in the computer's driving asks.
struct t_bench_world {
  bench::t_generated_ground ground{MAP_SIZE, 24.0f};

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
    ground.Create("i_tactics", "tactics");
    ground.generate();
  }
};

t_bench_world& World() {
  static t_bench_world* world = new t_bench_world;
  return *world;
}

// Where vehicle i starts: a row across the middle of the map, 10 m apart.
t_vec3 Start(int i) { return {-95.0f + 10.0f * static_cast<float>(i), 0, -20.0f}; }

void Command(h_unit* u, int32_t channel, float value) {
  t_unit_value v;
  v.set_float(value);
  u->command(channel, &v, 0);
}
void CommandInt(h_unit* u, int32_t channel, int32_t value) {
  t_unit_value v;
  v.set_int(value);
  u->command(channel, &v, 0);
}

enum t_driver { DRIVER_CHANNELS, DRIVER_COMPUTER };

// Twenty brdms, linked, enabled, set up, crewed, their engines turning, driving 1.5 km ahead either
// through the channels or under a move-to order at 8 m/s; warmed up.
std::vector<h_wheeled*> Cars(t_driver driver) {
  t_bench_world& w = World();
  std::vector<h_wheeled*> cars;
  static int generation = 0;
  ++generation;
  for (int i = 0; i < FLEET_SIZE; ++i) {
    const std::string name = bench::FleetName("b", generation, i);
    auto* v = dynamic_cast<h_wheeled*>(w.ground.Create("i_brdm", name));
    if (!v) return cars;
    const t_vec3 at = Start(i);
    t_unit_placement placement(0.3f, at.x, at.y, at.z);
    v->Message(MSG_SET_EDIT, &placement);
    v->Message(MSG_LINK, nullptr);
    v->Message(MSG_ENABLE, nullptr);
    v->tick(TICK);
    for (size_t s = 0; s < 4 && s < v->m_seats.size(); ++s) {
      t_create_ctx ctx(name + "_crew" + std::to_string(s), w.ground.man.get(), nullptr, nullptr);
      auto* crew = new physic_fakes::t_test_vehicle(&ctx, nullptr);
      w.ground.man->AddToGroup(crew, nullptr);
      v->m_seats[s].occupant = crew;
      v->m_seats[s].inside = 1;
    }
    // The engine turning, as the starter leaves it.
    v->m_engine.omega = std::max(v->m_engine.omega, v->m_engine.min_rotation);
    v->m_engine.running = 1;
    if (driver == DRIVER_CHANNELS) {
      CommandInt(v, CH_AI_DRIVER, 0);  // the driver's seat is the user's: the channels drive
      v->m_engine.throttle = 8.0f;
      CommandInt(v, CH_GEAR, 2);
      Command(v, CH_BRAKE, 0.0f);
      Command(v, CH_THROTTLE, 1.0f);
    } else {
      t_order order;
      order.type = ORD_SET_MOVE_TO;
      order.destination = v->hull.position + v->hull.forward * 1500.0f;
      order.radius = 3.0f;
      order.value = 8.0f;
      v->order(&order);
    }
    cars.push_back(v);
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (h_wheeled* v : cars) v->tick(TICK);
  return cars;
}

void ReportMotion(benchmark::State& state, const std::vector<h_wheeled*>& cars) {
  double speed = 0;
  for (h_wheeled* v : cars) speed += v->hull.velocity.length() / FLEET_SIZE;
  state.counters["speed_mps"] = speed;
  state.counters["gear"] = cars[0]->m_engine.gear;
  state.counters["rpm"] = cars[0]->m_engine.omega;
}

void TickCars(benchmark::State& state, t_driver driver) {
  std::vector<h_wheeled*> cars = Cars(driver);
  if (cars.size() != static_cast<size_t>(FLEET_SIZE)) {
    state.SkipWithError("the brdm is not created");
    return;
  }
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (h_wheeled* v : cars) v->tick(TICK);
    benchmark::DoNotOptimize(cars[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * FLEET_SIZE);
  state.counters["allocs_per_step"] = allocations;
  state.counters["ai_driven"] = cars[0]->hull.gear_flag;
  ReportMotion(state, cars);
}

void BM_TwentyBrdmsByChannels(benchmark::State& state) { TickCars(state, DRIVER_CHANNELS); }
BENCHMARK(BM_TwentyBrdmsByChannels)->Iterations(TIMED_TICKS);

void BM_TwentyBrdmsByMoveTo(benchmark::State& state) { TickCars(state, DRIVER_COMPUTER); }
BENCHMARK(BM_TwentyBrdmsByMoveTo)->Iterations(TIMED_TICKS);

// The test support's wheeled chassis with the brdm's values: 15 t on two axles 3 m apart, the
// front one steered, both driven, wheels of 0.6 m and 200 kg, its springs, dampers and engine.
physic_fakes::t_wheeled_spec BrdmSpec() {
  physic_fakes::t_wheeled_spec s;
  s.axle_count = 2;
  s.mass = 15000.0f;
  s.inertia = {20000.0f, 20000.0f, 7000.0f};
  s.box_low = {2.0f, -1.0f, 4.0f};
  s.box_high = {2.3f, 1.3f, 5.0f};
  s.adhesion = 1.0f;
  s.front_z = 1.5f;
  s.rear_z = -1.5f;
  s.steered = 1;
  s.driven = 2;
  s.wheel_half_track = 1.1f;
  s.mount_y = -0.5f;
  s.radius = 0.6f;
  s.wheel_mass = 200.0f;
  s.wheel_inertia = 100.0f;
  s.spring = 200000.0f;
  s.damping_compression = 15000.0f;
  s.damping_extension = 1500.0f;
  s.max_damper_force = 100000.0f;
  s.min_travel = -0.4f;
  s.max_travel = 0.3f;
  s.power = 70000.0f;
  s.moment = 50.0f;
  s.min_rotation = 1000.0f;
  s.max_rotation = 6000.0f;
  return s;
}

struct t_bare_hulls {
  std::vector<std::unique_ptr<physic_fakes::t_wheeled_chassis>> hulls;
  const t_env_params& env = World().ground.env->params;

  t_bare_hulls() {
    t_bench_world& w = World();
    for (int i = 0; i < FLEET_SIZE; ++i) {
      hulls.push_back(std::make_unique<physic_fakes::t_wheeled_chassis>(w.ground.land, w.ground.mat, BrdmSpec()));
      hulls.back()->place(Start(i).x, Start(i).z, 0.3f);
      hulls.back()->start_driving();
      hulls.back()->hull.water_level = env.water_level;
    }
    for (int k = 0; k < WARM_UP; ++k) step();
  }
  void step() {
    for (auto& c : hulls) c->step(TICK, env.recover_after, static_cast<int32_t>(env.recover));
  }
};

void BM_TwentyBareWheeledHullsStep(benchmark::State& state) {
  t_bare_hulls bare;
  const double allocations = bench::AllocationsPerStep(state, [&] {
    bare.step();
    benchmark::DoNotOptimize(bare.hulls[0]->hull.position);
  });
  state.SetItemsProcessed(state.iterations() * FLEET_SIZE);
  state.counters["allocs_per_step"] = allocations;
  double speed = 0;
  for (auto& c : bare.hulls) speed += c->hull.velocity.length() / FLEET_SIZE;
  state.counters["speed_mps"] = speed;
}
BENCHMARK(BM_TwentyBareWheeledHullsStep)->Iterations(TIMED_TICKS);

int64_t ThreadNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The goals' ratios on a loaded machine: in every iteration one tick of the channel-driven cars,
// one of the computer-driven cars and one step of the bare hulls, one after the other, so that
// load falls on all three alike. The counters are each one's processor time per tick
// (microseconds) and the ratios.
void BM_CarsOverHulls(benchmark::State& state) {
  std::vector<h_wheeled*> by_channels = Cars(DRIVER_CHANNELS);
  std::vector<h_wheeled*> by_orders = Cars(DRIVER_COMPUTER);
  t_bare_hulls bare;
  if (by_channels.size() != static_cast<size_t>(FLEET_SIZE) || by_orders.size() != static_cast<size_t>(FLEET_SIZE)) {
    state.SkipWithError("the brdm is not created");
    return;
  }
  int64_t channels_ns = 0, orders_ns = 0, bare_ns = 0;
  for (auto _ : state) {
    const int64_t t0 = ThreadNanoseconds();
    for (h_wheeled* v : by_channels) v->tick(TICK);
    const int64_t t1 = ThreadNanoseconds();
    for (h_wheeled* v : by_orders) v->tick(TICK);
    const int64_t t2 = ThreadNanoseconds();
    bare.step();
    const int64_t t3 = ThreadNanoseconds();
    channels_ns += t1 - t0;
    orders_ns += t2 - t1;
    bare_ns += t3 - t2;
    benchmark::DoNotOptimize(by_orders[0]->hull.position);
  }
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["channels_us"] = static_cast<double>(channels_ns) / n / 1000.0;
  state.counters["move_to_us"] = static_cast<double>(orders_ns) / n / 1000.0;
  state.counters["bare_hulls_us"] = static_cast<double>(bare_ns) / n / 1000.0;
  state.counters["move_to_over_channels"] =
      channels_ns ? static_cast<double>(orders_ns) / static_cast<double>(channels_ns) : 0.0;
  state.counters["channels_over_bare"] =
      bare_ns ? static_cast<double>(channels_ns) / static_cast<double>(bare_ns) : 0.0;
  state.counters["move_to_over_bare"] = bare_ns ? static_cast<double>(orders_ns) / static_cast<double>(bare_ns) : 0.0;
}
BENCHMARK(BM_CarsOverHulls)->Iterations(TIMED_TICKS);

#if defined(CORE_BENCH_BULLET)
// Twenty 15 t boxes on four wheels each (two axles 3 m apart), every wheel driven.
bench::t_bullet_vehicle_spec CarSpec() {
  bench::t_bullet_vehicle_spec s{15000, btVector3(1.2f, 0.7f, 2.9f), {}, 0.6f, 0.5f, 20, 4, 5, 70, 6000};
  for (float z : {1.5f, -1.5f})
    for (float x : {-1.1f, 1.1f}) s.wheels.push_back({btVector3(x, -0.5f, z), z > 0});
  return s;
}

void BM_TwentyBulletVehiclesStep(benchmark::State& state) {
  std::vector<t_vec3> starts;
  for (int i = 0; i < FLEET_SIZE; ++i) starts.push_back(Start(i));
  bench::t_bullet_fleet fleet(World().ground.heights(), MAP_SIZE, starts, 0.3f, CarSpec(), WARM_UP, TICK);
  const double allocations = bench::AllocationsPerStep(state, [&] { fleet.world.stepSimulation(TICK, 0); });
  state.SetItemsProcessed(state.iterations() * FLEET_SIZE);
  state.counters["allocs_per_step"] = allocations;
  state.counters["speed_mps"] = fleet.bodies[0]->getLinearVelocity().length();
}
BENCHMARK(BM_TwentyBulletVehiclesStep)->Iterations(TIMED_TICKS);
#endif

}  // namespace

BENCHMARK_MAIN();
