// One physics step of the 30 t tracked chassis and of the 12 t wheeled chassis on four axles
// driving over a generated 256 x 256 terrain, and, where Bullet is installed, one step of
// Bullet's raycast vehicle with as many wheels (16 and 8) on a height field of the same heights,
// stepped at the same 0.025 s. All report the heap allocations they make per step once warmed up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "chassis.h"
#include "generated_ground.h"
#include "wheeled_chassis.h"

#if defined(CORE_BENCH_BULLET)
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#endif

namespace {

constexpr uint32_t SIZE = 256;
constexpr float DT = 0.025f;
// Steps before timing starts: the hull settles and gets going.
constexpr int WARM_UP = 400;

// Rolling ground a tank can drive over.
bench::t_generated_ground& World() {
  static bench::t_generated_ground* world = [] {
    auto* g = new bench::t_generated_ground(SIZE, 24.0f);
    g->add_terrain();
    g->generate();
    return g;
  }();
  return *world;
}

// Drives a chassis of the test support over the bench world, starting again every 100 s of
// driving, and counts the heap allocations of the timed steps.
template <class t_chassis_type>
void HullSteps(benchmark::State& state) {
  bench::t_generated_ground& w = World();
  auto c = std::make_unique<t_chassis_type>(w.land, w.mat);
  auto restart = [&] {
    c = std::make_unique<t_chassis_type>(w.land, w.mat);
    c->place(0, 0, 0.3f);
    c->start_driving();
    for (int i = 0; i < WARM_UP; ++i) c->step();
  };
  restart();
  int64_t steps = 0, allocations = 0, n = 0;
  for (auto _ : state) {
    const int64_t before = bench::Allocations();
    c->step();
    allocations += bench::Allocations() - before;
    ++steps;
    benchmark::DoNotOptimize(c->hull.position);
    if (++n == 4000) {  // 100 s of driving, then a fresh start
      state.PauseTiming();
      restart();
      n = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  state.counters["speed_mps"] = c->hull.velocity.length();
  state.counters["gear"] = c->engine.gear;
}

void BM_TrackedHullStep(benchmark::State& state) { HullSteps<physic_fakes::t_chassis>(state); }
BENCHMARK(BM_TrackedHullStep);

void BM_WheeledHullStep(benchmark::State& state) { HullSteps<physic_fakes::t_wheeled_chassis>(state); }
BENCHMARK(BM_WheeledHullStep);

#if defined(CORE_BENCH_BULLET)
// What a Bullet vehicle is built of: its box, its mass and its wheels in rows along z.
struct t_bullet_layout {
  float mass;
  btVector3 half_extents;
  float wheel_x;         // the wheels stand at -wheel_x and wheel_x
  float wheel_y;         // connection height below the box centre
  float front_z, pitch;  // the first row of wheels and the distance between rows
  int rows;
  float radius;
  float engine_force;  // per wheel
};

// The 30 t box on 16 wheels (8 a side, as many as the tracked chassis has).
const t_bullet_layout TRACKED_LAYOUT{30000, btVector3(1.7f, 0.6f, 3.6f), 1.4f, -0.6f, 3.2f, 0.9f, 8, 0.35f, 6000};
// The 12 t box on 8 wheels, in plan where the wheeled chassis has its four axles.
const t_bullet_layout WHEELED_LAYOUT{12000, btVector3(1.3f, 0.75f, 3.5f), 1.25f, -0.6f, 2.7f, 1.8f, 4, 0.5f, 4000};

// Bullet's raycast vehicle on a height field of the generated heights, driven by all its wheels.
struct t_bullet_vehicle {
  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btHeightfieldTerrainShape> ground_shape;
  std::unique_ptr<btRigidBody> ground;
  btBoxShape box;
  btDefaultMotionState motion;
  std::unique_ptr<btRigidBody> chassis;
  btDefaultVehicleRaycaster raycaster{&world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btRaycastVehicle> vehicle;
  float base = 0;
  float engine_force = 0;

  t_bullet_vehicle(std::vector<float> h, const t_bullet_layout& layout)
      : heights(std::move(h)), box(layout.half_extents), engine_force(layout.engine_force) {
    float lo = heights[0], hi = heights[0];
    for (float v : heights) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    ground_shape = std::make_unique<btHeightfieldTerrainShape>(int(SIZE), int(SIZE), heights.data(), 1.0f, lo, hi, 1,
                                                               PHY_FLOAT, false);
    // The shape is centred on its bounds: lift it so that its heights are the terrain's.
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, ground_shape.get());
    gi.m_startWorldTransform.setOrigin(btVector3(0, (lo + hi) * 0.5f, 0));
    ground = std::make_unique<btRigidBody>(gi);
    world.addRigidBody(ground.get());
    base = heights[static_cast<size_t>(SIZE / 2) * SIZE + SIZE / 2];

    btVector3 inertia;
    box.calculateLocalInertia(layout.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(layout.mass, &motion, &box, inertia);
    chassis = std::make_unique<btRigidBody>(ci);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    tuning.m_suspensionStiffness = 40;
    tuning.m_suspensionCompression = 4;
    tuning.m_suspensionDamping = 5;
    tuning.m_maxSuspensionTravelCm = 50;
    tuning.m_frictionSlip = 1.0f;
    tuning.m_maxSuspensionForce = 1e6f;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), &raycaster);
    vehicle->setCoordinateSystem(0, 1, 2);
    world.addVehicle(vehicle.get());
    for (float x : {-layout.wheel_x, layout.wheel_x})
      for (int i = 0; i < layout.rows; ++i)
        vehicle->addWheel(btVector3(x, layout.wheel_y, layout.front_z - layout.pitch * float(i)), btVector3(0, -1, 0),
                          btVector3(-1, 0, 0), 0.5f, layout.radius, tuning, i < 2);
    restart();
  }
  void restart() {
    btTransform t(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0, base + 2.0f, 0));
    chassis->setCenterOfMassTransform(t);
    motion.setWorldTransform(t);
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      vehicle->applyEngineForce(engine_force, i);
      vehicle->setBrake(0, i);
    }
    for (int i = 0; i < WARM_UP; ++i) world.stepSimulation(DT, 0);
  }
};

void RunBulletVehicle(benchmark::State& state, const t_bullet_layout& layout) {
  t_bullet_vehicle v(World().heights(), layout);
  int64_t steps = 0, allocations = 0, n = 0;
  for (auto _ : state) {
    const int64_t before = bench::Allocations();
    v.world.stepSimulation(DT, 0);
    allocations += bench::Allocations() - before;
    ++steps;
    // The height field ends at the map's edge where the terrain wraps: a vehicle that reaches it
    // starts again rather than fall.
    const btVector3 p = v.chassis->getCenterOfMassPosition();
    const float edge = 0.45f * static_cast<float>(SIZE);
    if (++n == 4000 || std::fabs(p.x()) > edge || std::fabs(p.z()) > edge) {
      state.PauseTiming();
      v.restart();
      n = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
  state.counters["speed_mps"] = v.chassis->getLinearVelocity().length();
}

void BM_BulletRaycastVehicleStep(benchmark::State& state) { RunBulletVehicle(state, TRACKED_LAYOUT); }
BENCHMARK(BM_BulletRaycastVehicleStep);

// Beside BM_WheeledHullStep.
void BM_BulletRaycastVehicle8Step(benchmark::State& state) { RunBulletVehicle(state, WHEELED_LAYOUT); }
BENCHMARK(BM_BulletRaycastVehicle8Step);
#endif

}  // namespace

BENCHMARK_MAIN();
