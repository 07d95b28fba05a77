// One tick of two hundred soldiers walking on the demo level's terrain (the whole soldier tick:
// navigation with the tactics stand-in's steering answers, the body's physics sub-step, mesh
// placement and animation planning), beside one step of two hundred bare foot-soldier bodies
// walking on the same ground and, where Bullet is installed, one step of two hundred of Bullet's
// kinematic character controllers walking on a height field of the same heights. The soldiers'
// goal: at most 1.5 times the bare bodies, and no heap allocation per tick after the warm-up. On a
// machine shared with other work compare the CPU columns: the wall times count the waits.
//
// The terrain is the demo's (data/demo/env.pd: a 1024 x 1024 map, 1 m cells) generated alone,
// without its materials: the ground material comes from the material fake. The water is put out
// of the way so that everybody walks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "bench_terrain.h"
#include "bench_world.h"
#include "fake_matman.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_env.h"
#include "i_landman.h"
#include "infantry/h_human.h"
#include "mechanics/soldier/h_infantry_body.h"
#include "streams.h"
#include "world_objects.h"

#if defined(CORE_BENCH_BULLET)
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>
#endif

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";
constexpr float DT = 0.025f;  // one physics sub-step per tick
constexpr int COUNT = 200;
constexpr int WARM_UP = 200;        // ticks before timing: past the reaction delay and walking
constexpr float WALK = 1.39f;       // m/s, the body's walking state
constexpr float DISTANCE = 900.0f;  // how far ahead each soldier is sent

using test_support::t_named;

struct t_bench_world : bench::t_objects {
  i_landman* land = nullptr;
  physic_fakes::t_fake_matman* mat = nullptr;
  std::string error;

  t_bench_world() {
    for (const char* c : {"i_generprior", "i_random", "i_texman", "i_landgen", "i_timer", "i_animeff", "i_animstore",
                          "i_meshman", "i_sights", "i_crossman", "i_tactics"})
      Create(c, std::string(c).substr(2));
    land = dynamic_cast<i_landman*>(Create("i_landman", "landman"));
    std::ostringstream env_stream;
    WriteDword(env_stream, 1);
    WriteString(env_stream, "i_timer:timer");
    WriteString(env_stream, DEMO + "/env.pd");
    auto* env = dynamic_cast<i_env*>(Create("i_env", "env", env_stream.str()));
    mat = new physic_fakes::t_fake_matman(man.get());
    man->AddToGroup(mat, nullptr);
    for (const char* name :
         {"i_shellphys:shellphys", "i_weapons:weapons", "i_coldet:coldet", "i_camera:camera", "i_physprior:physprior"})
      man->AddToGroup(new t_named(man.get(), name), nullptr);
    t_msg_env edit;
    if (!land || !env || env->Message(MSG_GET_EDIT, &edit) != 0) {
      error = "the demo terrain's objects are not created";
      return;
    }
    // A level folder of our own: no grid cache is read or written.
    edit.level_dir = bench::ScratchFolder("level");
    env->Message(MSG_SET_EDIT, &edit);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    land->Message(MSG_ENABLE, nullptr);  // the heights
    env->get_params()->water_level = -1000.0f;
    int32_t size = 0;
    if (!land->get_height_map(&size) || size != 1024) error = "the demo terrain is not generated";
  }

  std::vector<float> heights() { return bench::HeightsInMetres(*land); }
};

t_bench_world& World() {
  static t_bench_world* world = new t_bench_world;
  return *world;
}

// Where walker i starts: a block of 20 x 10 places 5 m apart around the middle of the map. Each
// walks along +z.
t_vec3 Start(int i) {
  return {-50.0f + 5.0f * static_cast<float>(i % 20), 0, -25.0f + 5.0f * static_cast<float>(i / 20)};
}

// Two hundred soldiers (tankmen), linked, enabled, through their first tick, sent ahead at a
// walking pace and warmed up.
std::vector<h_human*> Soldiers() {
  t_bench_world& w = World();
  std::vector<h_human*> soldiers;
  static int generation = 0;
  ++generation;
  for (int i = 0; i < COUNT; ++i) {
    const std::string name = bench::FleetName("s", generation, i);
    auto* s = dynamic_cast<h_human*>(w.Create("i_tankman", name));
    if (!s) return soldiers;
    s->m_position = Start(i);
    s->Message(MSG_LINK, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    s->tick(DT);
    t_unit_value active;
    active.set_bool(true);
    s->command(93, &active, 0);
    t_order order;
    order.type = ORD_SET_MOVE_TO;
    order.destination = Start(i) + t_vec3(0, 0, DISTANCE);
    order.radius = 1.0f;
    order.value = 2.0f;  // a walk: 2 x 1.0 stays below the running pace
    s->order(&order);
    soldiers.push_back(s);
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (h_human* s : soldiers) s->tick(DT);
  return soldiers;
}

double MeanSpeed(const std::vector<t_vec3>& velocities) {
  double sum = 0;
  for (const t_vec3& v : velocities) sum += std::hypot(v.x, v.z);
  return velocities.empty() ? 0.0 : sum / static_cast<double>(velocities.size());
}

void BM_TwoHundredSoldiersTick(benchmark::State& state) {
  if (!World().error.empty()) {
    state.SkipWithError(World().error.c_str());
    return;
  }
  std::vector<h_human*> soldiers = Soldiers();
  if (soldiers.size() != static_cast<size_t>(COUNT)) {
    state.SkipWithError("the soldier is not created");
    return;
  }
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (h_human* s : soldiers) s->tick(DT);
    benchmark::DoNotOptimize(soldiers[0]->m_body.position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_tick"] = allocations;
  std::vector<t_vec3> velocities;
  int walking = 0;
  for (h_human* s : soldiers) {
    velocities.push_back(s->m_body.velocity);
    walking += s->m_body.state == 1 ? 1 : 0;
  }
  state.counters["speed_mps"] = MeanSpeed(velocities);
  state.counters["walking"] = walking;
}
BENCHMARK(BM_TwoHundredSoldiersTick);

// Two hundred bare bodies at the soldiers' places, walking along +z, warmed up.
std::vector<std::unique_ptr<h_infantry_body>> BareBodies() {
  t_bench_world& w = World();
  std::vector<std::unique_ptr<h_infantry_body>> bodies;
  for (int i = 0; i < COUNT; ++i) {
    auto body = std::make_unique<h_infantry_body>();
    body->landman = w.land;
    body->matman = w.mat;
    body->water_level = -1000.0f;
    body->place_on_ground(Start(i));
    body->desired_heading = body->heading = {0, 0, 1};
    body->state = 1;
    bodies.push_back(std::move(body));
  }
  for (int k = 0; k < WARM_UP; ++k)
    for (auto& b : bodies) b->step(DT, 1);
  return bodies;
}

void BM_TwoHundredBareBodiesStep(benchmark::State& state) {
  t_bench_world& w = World();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  std::vector<std::unique_ptr<h_infantry_body>> bodies = BareBodies();
  const double allocations = bench::AllocationsPerStep(state, [&] {
    for (auto& b : bodies) b->step(DT, 1);
    benchmark::DoNotOptimize(bodies[0]->position);
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_tick"] = allocations;
  std::vector<t_vec3> velocities;
  for (auto& b : bodies) velocities.push_back(b->velocity);
  state.counters["speed_mps"] = MeanSpeed(velocities);
}
BENCHMARK(BM_TwoHundredBareBodiesStep);

#if defined(CORE_BENCH_BULLET)
// Two hundred capsules (0.3 m radius, 1.8 m tall) with a step height of 0.35 m, each walking at
// the walking speed along +z, in one collision world on a height field of the demo's heights.
struct t_bullet_walkers {
  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghost_pairs;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btHeightfieldTerrainShape> ground_shape;
  std::unique_ptr<btCollisionObject> ground;
  btCapsuleShape capsule{0.3f, 1.2f};
  std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
  std::vector<std::unique_ptr<btKinematicCharacterController>> walkers;

  explicit t_bullet_walkers(std::vector<float> h) : heights(std::move(h)) {
    const int size = static_cast<int>(std::lround(std::sqrt(static_cast<double>(heights.size()))));
    float lo = heights[0], hi = heights[0];
    for (float v : heights) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    world.setGravity(btVector3(0, -9.81f, 0));
    ground_shape =
        std::make_unique<btHeightfieldTerrainShape>(size, size, heights.data(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
    ground = std::make_unique<btCollisionObject>();
    ground->setCollisionShape(ground_shape.get());
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, (lo + hi) * 0.5f, 0)));
    world.addCollisionObject(ground.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    for (int i = 0; i < COUNT; ++i) {
      const t_vec3 at = Start(i);
      const size_t cell = static_cast<size_t>(at.z + static_cast<float>(size / 2)) * static_cast<size_t>(size) +
                          static_cast<size_t>(at.x + static_cast<float>(size / 2));
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, heights[cell] + 1.5f, at.z)));
      ghost->setCollisionShape(&capsule);
      ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
      auto walker = std::make_unique<btKinematicCharacterController>(ghost.get(), &capsule, 0.35f, btVector3(0, 1, 0));
      world.addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                               btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
      world.addAction(walker.get());
      walker->setWalkDirection(btVector3(0, 0, WALK * DT));
      ghosts.push_back(std::move(ghost));
      walkers.push_back(std::move(walker));
    }
    for (int k = 0; k < WARM_UP; ++k) world.stepSimulation(DT, 0);
  }

  ~t_bullet_walkers() {
    for (auto& w : walkers) world.removeAction(w.get());
    for (auto& g : ghosts) world.removeCollisionObject(g.get());
    world.removeCollisionObject(ground.get());
  }
};

void BM_TwoHundredBulletCharactersStep(benchmark::State& state) {
  if (!World().error.empty()) {
    state.SkipWithError(World().error.c_str());
    return;
  }
  t_bullet_walkers walkers(World().heights());
  int64_t steps = 0;
  double moved = 0;  // by the first walker
  const double allocations = bench::AllocationsPerStep(state, [&] {
    const btVector3 was = walkers.ghosts[0]->getWorldTransform().getOrigin();
    walkers.world.stepSimulation(DT, 0);
    ++steps;
    const btVector3 d = walkers.ghosts[0]->getWorldTransform().getOrigin() - was;
    moved += std::hypot(d.x(), d.z());
  });
  state.SetItemsProcessed(state.iterations() * COUNT);
  state.counters["allocs_per_tick"] = allocations;
  state.counters["speed_mps"] = steps ? moved / (static_cast<double>(steps) * DT) : 0.0;
}
BENCHMARK(BM_TwoHundredBulletCharactersStep);
#endif

}  // namespace

BENCHMARK_MAIN();
