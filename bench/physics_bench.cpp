// The physics records on their hot paths: one rigid-body tick over a set of ground contacts (with
// Bullet stepping one box resting on a plane beside it, where Bullet is installed), and the
// engine's sub-steps.
#include <benchmark/benchmark.h>

#include <memory>

#include "h_rigid_body.h"
#include "t_engine.h"

#if defined(CORE_BENCH_BULLET)
#include <btBulletDynamicsCommon.h>
#endif

namespace {

constexpr float kDt = 0.025f;

// A 2 x 1 x 4 m box of 1000 kg probed by its eight corners, resting on flat ground at y = 0.
h_rigid_body RestingBox() {
  h_rigid_body b;
  b.mass = 1000;
  const float hx = 1.0f, hy = 0.5f, hz = 2.0f;
  b.inertia = {b.mass * (hy * hy + hz * hz) / 3.0f, b.mass * (hx * hx + hz * hz) / 3.0f,
               b.mass * (hx * hx + hy * hy) / 3.0f};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) b.body_points.push_back({sx * hx, sy * hy, sz * hz});
  b.position = {0, hy - 0.01f, 0};
  return b;
}

// One tick of an owner: pose, gravity, velocities, impulses, the contact set over flat ground
// (the terrain answer is a constant here) and its resolution.
void Tick(h_rigid_body& b) {
  b.integrate_pose(kDt);
  b.forces.clear();
  b.add_force({t_vec3(0, -9.8f, 0) * b.mass, b.centre, 2});
  b.sum_forces();
  b.integrate_velocities(kDt);
  b.apply_impulses();
  b.prepare_contact_points();
  b.ground_normals.resize(b.ground_points.size(), t_vec3(0, -1, 0));
  for (t_vec3& g : b.ground_points) g.y = 0;
  b.resolve_contacts(kDt);
}

void BM_RigidBodyGroundStep(benchmark::State& state) {
  h_rigid_body b = RestingBox();
  for (int i = 0; i < 200; ++i) Tick(b);  // settled on its contacts
  const h_rigid_body settled = b;
  int n = 0;
  for (auto _ : state) {
    Tick(b);
    benchmark::DoNotOptimize(b.velocity);
    if (++n == 4096) {  // stay near the resting state however long the run
      state.PauseTiming();
      b = settled;
      n = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["contacts"] = static_cast<double>(b.body_points.size());
}
BENCHMARK(BM_RigidBodyGroundStep);

#if defined(CORE_BENCH_BULLET)
// Bullet's discrete world with one 2 x 1 x 4 m box of 1000 kg resting on a static plane, kept
// awake so that every step solves its contact.
struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btStaticPlaneShape plane_shape{btVector3(0, 1, 0), 0};
  btBoxShape box_shape{btVector3(1.0f, 0.5f, 2.0f)};
  btDefaultMotionState plane_motion;
  btDefaultMotionState box_motion{btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0))};
  std::unique_ptr<btRigidBody> plane, box;

  BulletScene() {
    world.setGravity(btVector3(0, -9.8f, 0));
    plane = std::make_unique<btRigidBody>(0.0f, &plane_motion, &plane_shape);
    btVector3 inertia;
    box_shape.calculateLocalInertia(1000.0f, inertia);
    box = std::make_unique<btRigidBody>(1000.0f, &box_motion, &box_shape, inertia);
    box->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(plane.get());
    world.addRigidBody(box.get());
  }
  ~BulletScene() {
    world.removeRigidBody(box.get());
    world.removeRigidBody(plane.get());
  }
  void step() { world.stepSimulation(kDt, 1, kDt); }
};

void BM_BulletBoxOnPlaneStep(benchmark::State& state) {
  BulletScene scene;
  for (int i = 0; i < 200; ++i) scene.step();
  for (auto _ : state) {
    scene.step();
    benchmark::DoNotOptimize(scene.box->getLinearVelocity());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletBoxOnPlaneStep);
#endif

t_engine RunningEngine() {
  t_engine e;
  e.reset();
  e.power = 2000;
  e.moment = 5;
  e.min_rotation = 800;
  e.max_rotation = 2600;
  e.omega = 1500;
  e.fit_torque_curve();
  e.running = 1;
  e.gear = 3;
  return e;
}

// One physics step of the tracked hull's engine work: the torque, then 0.025 s as eight
// sub-steps of 0.003 s and the remainder. Items are sub-steps.
void BM_EngineSubSteps(benchmark::State& state) {
  t_engine e = RunningEngine();
  for (auto _ : state) {
    e.step_substeps(e.torque(0.6f), kDt);
    e.fuel = 1000.0;
    benchmark::DoNotOptimize(e.omega);
  }
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_EngineSubSteps);

}  // namespace

BENCHMARK_MAIN();
