// One physics step of twenty crewed player's tanks (the whole tracked tick: the vehicle base's
// steps, the hull, tracks and wheels, the effects) on a generated 256 x 256 terrain, beside one
// step of twenty bare tracked hulls of the physics test support on the same ground and, where
// Bullet is installed, one step of twenty of Bullet's raycast vehicles (16 wheels each) on a
// height field of the same heights. The tanks' goal: at most 1.3 times the bare hulls, and no
// heap allocation per tick after the warm-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "chassis.h"
#include "fake_env.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_landman.h"
#include "h_objman.h"
#include "h_tracked.h"
#include "i_generprior.h"
#include "streams.h"
#include "test_vehicle.h"
#include "world_objects.h"

#if defined(CORE_BENCH_BULLET)
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#endif

namespace {
std::atomic<int64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr uint32_t kSize = 256;
constexpr float kDt = 0.025f;
constexpr int kCount = 20;
constexpr int kWarmUp = 200;  // steps before timing: settled and under way
// The levers every vehicle drives on: both full forward. The generated ground repeats past its
// edge, so a long run keeps driving over the same heights; the counters report the mean speed and
// how far out the vehicles went ("reach_m", the largest |x| or |z|).
constexpr float kLeftLever = 1.0f;
constexpr float kRightLever = 1.0f;

// An object that only answers to its name: the services a tank links but never calls here.
using test_support::t_named;

struct t_bench_world {
  std::string bin = bench::ScratchFolder("bin");
  std::unique_ptr<h_objman> man;
  h_landman* land = nullptr;
  physic_fakes::t_fake_matman* mat = nullptr;

  t_bench_world() {
    std::filesystem::create_directories(bin);
    man = std::make_unique<h_objman>("", bin);
    auto* env = new physic_fakes::t_fake_env(man.get(), kSize, 24.0f);
    env->params.water_level = -1000;
    man->AddToGroup(env, nullptr);
    mat = new physic_fakes::t_fake_matman(man.get());
    man->AddToGroup(mat, nullptr);
    for (const char* name : {"i_shellphys:shellphys", "i_weapons:weapons", "i_coldet:coldet", "i_crossman:crossman",
                             "i_buildingseff:buildingseff", "i_sighteff:sighteff", "i_sights:sights",
                             "i_headlighteff:headlighteff", "i_partphys:partphys"})
      man->AddToGroup(new t_named(man.get(), name), nullptr);
    i_generprior* generprior = nullptr;
    for (const char* c : {"i_random", "i_generprior", "i_texman", "i_landgen", "i_landman", "i_explgen", "i_pileff",
                          "i_trackeff", "i_message", "i_camera", "i_physprior", "i_modelseff"}) {
      const std::string iface(c);
      h_object* o = Create(iface, iface.substr(2));
      if (iface == "i_landman") land = dynamic_cast<h_landman*>(o);
      if (iface == "i_generprior") generprior = dynamic_cast<i_generprior*>(o);
    }
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/data/demo/models");
    Create("i_meshtech", "meshtech", folder.str());
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    generprior->generate();
  }

  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    t_bin_reader reader(bytes);
    t_create_ctx ctx(instance, man.get(), nullptr, bytes.empty() ? nullptr : &reader);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man->AddToGroup(o, nullptr);
    return o;
  }

  std::vector<float> heights() {
    int32_t size = 0;
    const uint16_t* h = land->get_height_map(&size);
    const float scale = land->get_height_scale();
    std::vector<float> out(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(h[i]) * scale;
    return out;
  }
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
    t->tick(kDt);
  }
  Command(t, 10, UV_INT, 2);
  Command(t, 8, UV_FLOAT, 0);
  Command(t, 14, UV_FLOAT, 0x3f800000u);
  Command(t, 6, UV_FLOAT, std::bit_cast<uint32_t>(kLeftLever));
  Command(t, 7, UV_FLOAT, std::bit_cast<uint32_t>(kRightLever));
}

// Twenty tanks, linked, enabled, set up, crewed and driving in automatic gears.
std::vector<h_tracked*> Tanks() {
  t_bench_world& w = World();
  std::vector<h_tracked*> tanks;
  static int generation = 0;
  ++generation;
  for (int i = 0; i < kCount; ++i) {
    std::string name = "t";
    name += std::to_string(generation);
    name += '_';
    name += std::to_string(i);
    auto* t = dynamic_cast<h_tracked*>(w.Create("i_ze9", name));
    if (!t) return tanks;
    const t_vec3 at = Start(i);
    t_unit_placement placement(0.3f, at.x, at.y, at.z);
    t->Message(MSG_SET_EDIT, &placement);
    t->Message(MSG_LINK, nullptr);
    t->Message(MSG_ENABLE, nullptr);
    t->tick(kDt);
    for (size_t s = 0; s < 4 && s < t->m_seats.size(); ++s) {
      t_create_ctx ctx(name + "_crew" + std::to_string(s), w.man.get(), nullptr, nullptr);
      auto* crew = new physic_fakes::t_test_vehicle(&ctx, nullptr);
      w.man->AddToGroup(crew, nullptr);
      t->m_seats[s].occupant = crew;
      t->m_seats[s].inside = 1;
    }
    Command(t, 92, UV_BOOL, 1);  // the driver's seat is the user's: the channels drive
    StartDriving(t);
    tanks.push_back(t);
  }
  for (int k = 0; k < kWarmUp; ++k)
    for (h_tracked* t : tanks) t->tick(kDt);
  return tanks;
}

void BM_TwentyTanksStep(benchmark::State& state) {
  std::vector<h_tracked*> tanks = Tanks();
  if (tanks.size() != static_cast<size_t>(kCount)) {
    state.SkipWithError("the player's tank is not created");
    return;
  }
  int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    for (h_tracked* t : tanks) t->tick(kDt);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++steps;
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  double speed = 0, reach = 0;
  for (h_tracked* t : tanks) {
    speed += t->hull.velocity.length() / kCount;
    reach = std::max<double>(reach, std::max(std::fabs(t->hull.position.x), std::fabs(t->hull.position.z)));
  }
  state.counters["speed_mps"] = speed;
  state.counters["reach_m"] = reach;
  state.counters["gear"] = tanks[0]->m_engine.gear;
}
BENCHMARK(BM_TwentyTanksStep);

void BM_TwentyBareHullsStep(benchmark::State& state) {
  t_bench_world& w = World();
  std::vector<std::unique_ptr<physic_fakes::t_chassis>> hulls;
  for (int i = 0; i < kCount; ++i) {
    hulls.push_back(std::make_unique<physic_fakes::t_chassis>(w.land, w.mat));
    hulls.back()->place(Start(i).x, Start(i).z, 0.3f);
    hulls.back()->start_driving();
    hulls.back()->hull.left_control = kLeftLever;
    hulls.back()->hull.right_control = kRightLever;
  }
  for (int k = 0; k < kWarmUp; ++k)
    for (auto& c : hulls) c->step();
  int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto& c : hulls) c->step();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++steps;
    benchmark::DoNotOptimize(hulls[0]->hull.position);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  double speed = 0, reach = 0;
  for (auto& c : hulls) {
    speed += c->hull.velocity.length() / kCount;
    reach = std::max<double>(reach, std::max(std::fabs(c->hull.position.x), std::fabs(c->hull.position.z)));
  }
  state.counters["speed_mps"] = speed;
  state.counters["reach_m"] = reach;
}
BENCHMARK(BM_TwentyBareHullsStep);

// The same twenty tanks driven by the computer: the driver's seat handed back (command 92) and a
// move-to order 1.5 km ahead at 8 m/s, with the tactics stand-in answering the formation
// requests. Compare with BM_TwentyTanksStep of the same run (goal: at most 1.1 times it).
void BM_TwentyTanksAiDriven(benchmark::State& state) {
  static const bool tactics = World().Create("i_tactics", "tactics") != nullptr;
  std::vector<h_tracked*> tanks = Tanks();
  if (!tactics || tanks.size() != static_cast<size_t>(kCount)) {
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
  for (int k = 0; k < kWarmUp; ++k)
    for (h_tracked* t : tanks) t->tick(kDt);
  int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    for (h_tracked* t : tanks) t->tick(kDt);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++steps;
    benchmark::DoNotOptimize(tanks[0]->hull.position);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  state.counters["speed_mps"] = tanks[0]->hull.velocity.length();
  state.counters["ai_driven"] = tanks[0]->hull.gear_flag;
}
BENCHMARK(BM_TwentyTanksAiDriven);

#if defined(CORE_BENCH_BULLET)
// Twenty 44 t boxes on 16 wheels each (8 a side, as the tank has), in one dynamics world on a
// height field of the generated heights, every wheel driven.
struct t_bullet_fleet {
  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btHeightfieldTerrainShape> ground_shape;
  std::unique_ptr<btRigidBody> ground;
  btBoxShape box{btVector3(1.7f, 0.6f, 3.6f)};
  btDefaultVehicleRaycaster raycaster{&world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  explicit t_bullet_fleet(std::vector<float> h) : heights(std::move(h)) {
    float lo = heights[0], hi = heights[0];
    for (float v : heights) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    ground_shape = std::make_unique<btHeightfieldTerrainShape>(int(kSize), int(kSize), heights.data(), 1.0f, lo, hi, 1,
                                                               PHY_FLOAT, false);
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, ground_shape.get());
    gi.m_startWorldTransform.setOrigin(btVector3(0, (lo + hi) * 0.5f, 0));
    ground = std::make_unique<btRigidBody>(gi);
    world.addRigidBody(ground.get());
    tuning.m_suspensionStiffness = 40;
    tuning.m_suspensionCompression = 4;
    tuning.m_suspensionDamping = 5;
    tuning.m_maxSuspensionTravelCm = 50;
    tuning.m_frictionSlip = 1.0f;
    tuning.m_maxSuspensionForce = 1e6f;
    btVector3 inertia;
    box.calculateLocalInertia(44000, inertia);
    for (int i = 0; i < kCount; ++i) {
      const t_vec3 at = Start(i);
      const size_t cell = static_cast<size_t>(at.z + kSize / 2) * kSize + static_cast<size_t>(at.x + kSize / 2);
      btTransform t(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(at.x, heights[cell] + 2.0f, at.z));
      motions.push_back(std::make_unique<btDefaultMotionState>(t));
      btRigidBody::btRigidBodyConstructionInfo ci(44000, motions.back().get(), &box, inertia);
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
      vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
      btRaycastVehicle* v = vehicles.back().get();
      v->setCoordinateSystem(0, 1, 2);
      world.addVehicle(v);
      for (float x : {-1.4f, 1.4f})
        for (int k = 0; k < 8; ++k)
          v->addWheel(btVector3(x, -0.6f, 3.2f - 0.9f * float(k)), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.5f,
                      0.35f, tuning, k < 2);
      for (int k = 0; k < v->getNumWheels(); ++k) v->applyEngineForce(8000, k);
    }
    for (int k = 0; k < kWarmUp; ++k) world.stepSimulation(kDt, 0);
  }
};

void* bullet_alloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void bullet_free(void* p) { std::free(p); }
const bool g_bullet_counted = [] {
  btAlignedAllocSetCustom(bullet_alloc, bullet_free);
  return true;
}();

void BM_TwentyBulletVehiclesStep(benchmark::State& state) {
  t_bullet_fleet fleet(World().heights());
  int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    fleet.world.stepSimulation(kDt, 0);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++steps;
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  state.counters["speed_mps"] = fleet.bodies[0]->getLinearVelocity().length();
}
BENCHMARK(BM_TwentyBulletVehiclesStep);
#endif

}  // namespace

BENCHMARK_MAIN();
