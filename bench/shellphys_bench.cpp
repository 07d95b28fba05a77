// The shell service's physics tick: 1,000 machine-gun shells in flight over a 1024 x 1024
// generated terrain, each step traced through the real collision service, against Bullet's
// rayTest of the same 1,000 segments in a collision world holding a heightfield of the same
// heights. Every shell ends in the tick (it hits the ground or flies past the range of 20 m), so
// each iteration launches the volley again outside the timing, from the records the last tick
// freed; the launch counts the allocations it makes once the lists have grown.
//
// The Bullet program is built where Bullet is installed (shellphys_bench.cmake).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "h_factory.h"
#include "h_landman.h"
#include "h_objman.h"
#include "i_clipman.h"
#include "i_env.h"
#include "i_explman.h"
#include "i_landgen.h"
#include "i_shellphys.h"
#include "i_weapons.h"

#if defined(CORE_BENCH_BULLET)
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#endif

// Every allocation of the program is counted, so the launch can show that it makes none.
namespace {
std::atomic<int64_t> g_allocations{0};
}
// Kept out of line, so the optimiser pairs no new-expression with the free inside.
__attribute__((noinline)) void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kSize = 1024;
constexpr int kShells = 1000;
constexpr float kStep = 0.025f;  // the physics step
constexpr float kSpread = 400.0f;

// Counts the bursts, which are the hits of the shells: the burst itself is not measured here.
class t_counting_explman final : public i_explman {
 public:
  explicit t_counting_explman(i_objman* man) : i_explman(man, "i_explman:explman", OF_CACHED) {}
  int32_t add_explosion(const t_explosion_req*) override {
    ++bursts;
    return 0;
  }
  int64_t bursts = 0;
};

struct t_world {
  std::string bin = bench::ScratchFolder("bin");
  std::unique_ptr<h_objman> man;
  h_landman* land = nullptr;
  h_object* coldet = nullptr;
  i_shellphys* shells = nullptr;
  t_counting_explman* explman = nullptr;
  std::vector<uint16_t> heights;
  t_ammo_data ammo;
  t_weapon_data weapon;
  std::vector<t_shell_launch> volley;

  t_world() {
    std::filesystem::create_directories(bin);
    man = std::make_unique<h_objman>("", bin);
    land = dynamic_cast<h_landman*>(Create("i_landman", "landman"));
    auto* gen = dynamic_cast<i_landgen*>(Create("i_landgen", "landgen"));
    heights.resize(size_t(kSize) * kSize);
    gen->generate(heights.data(), 64, kSize);
    land->set_map(kSize, 200.0f / 65535.0f, heights);
    for (const char* iface : {"i_generprior", "i_physprior", "i_random", "i_env", "i_matman", "i_meshman", "i_meshtech",
                              "i_floraman", "i_crossman", "i_buildingseff", "i_weapons", "i_camera", "i_timer",
                              "i_tracerseff"})
      Create(iface, std::string(iface).substr(2));
    // Only named: the effects are not what is measured here.
    man->AddToGroup(new h_object(man.get(), "i_explgen:explgen", OF_CACHED), nullptr);
    explman = new t_counting_explman(man.get());
    man->AddToGroup(explman, nullptr);
    auto* env = dynamic_cast<i_env*>(Find("i_env:env"));
    env->get_params()->view_range = 10.0f;
    env->get_params()->water_level = -1000.0f;
    auto* clip = dynamic_cast<i_clipman*>(Create("i_clipman", "clipman"));
    clip->Message(MSG_LINK, nullptr);
    clip->get_clip_map(nullptr);
    Find("i_floraman:floraman")->Message(MSG_LINK, nullptr);
    Find("i_buildingseff:buildingseff")->Message(MSG_LINK, nullptr);
    coldet = Create("i_coldet", "coldet");
    coldet->Message(MSG_LINK, nullptr);
    shells = dynamic_cast<i_shellphys*>(Create("i_shellphys", "shellphys"));
    shells->Message(MSG_LINK, nullptr);
    for (int i = 0; i < 3; ++i) Tick();  // the idle ticks

    // A 12.7 mm round, no drag, no tracer.
    ammo.kind = AMMO_AP;
    ammo.muzzle_speed = 850.0f;
    ammo.mass = 0.05f;
    ammo.kinetic_coef = 1.0f;
    weapon.calibre = 0.0127f;
    // Muzzles 0.5 to 3 m above the ground, firing in every direction, slightly down.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-kSpread / 2, kSpread / 2), turn(0.0f, 6.2831853f), lift(0.5f, 3.0f),
        dip(0.0f, 0.1f);
    volley.resize(kShells);
    for (t_shell_launch& l : volley) {
      l.ammo = &ammo;
      l.weapon = &weapon;
      l.origin = t_vec3(pos(rng), 0, pos(rng));
      land->get_heights(&l.origin, 1);
      l.origin.y += lift(rng);
      const float a = turn(rng);
      l.direction = t_vec3(std::sin(a), -dip(rng), std::cos(a));
      l.direction.normalize();
    }
  }
  h_object* Create(const std::string& iface, const std::string& instance) {
    t_create_ctx ctx(instance, man.get(), nullptr, nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    man->AddToGroup(o, nullptr);
    return o;
  }
  h_object* Find(const std::string& name) {
    h_object* o = nullptr;
    man->FindObject(name, &o);
    return o;
  }
  void Launch() {
    for (const t_shell_launch& l : volley) shells->add_shell(&l);
  }
  void Tick() {
    t_msg_data m = t_msg_data::Float(kStep);
    coldet->Message(MSG_TICK, &m);
    shells->Message(MSG_TICK, &m);
  }
  // The segment the shell of the launch traces in its first step (the service's closed form).
  static t_segment FirstStep(const t_shell_launch& l) {
    const float along = l.ammo->muzzle_speed * kStep;
    return {l.origin, l.origin + l.direction * along + t_vec3(0, -4.9f * kStep * kStep, 0)};
  }
};

t_world& World() {
  static t_world* w = new t_world();
  return *w;
}

void BM_ShellTick1000MachineGunShells(benchmark::State& state) {
  t_world& w = World();
  w.Launch();  // the lists grow to 1,000 records once
  w.Tick();
  int64_t launch_allocations = 0;
  const int64_t bursts = w.explman->bursts;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t before = g_allocations.load();
    w.Launch();
    launch_allocations += g_allocations.load() - before;
    state.ResumeTiming();
    w.Tick();
  }
  state.counters["allocations per add_shell"] =
      benchmark::Counter(double(launch_allocations) / double(state.iterations() * kShells));
  state.counters["hit share"] = benchmark::Counter(double(w.explman->bursts - bursts) / double(state.iterations() * kShells));
  state.SetItemsProcessed(state.iterations() * kShells);
}
BENCHMARK(BM_ShellTick1000MachineGunShells)->Unit(benchmark::kMicrosecond);

#if defined(CORE_BENCH_BULLET)
// The terrain's heights in metres in a Bullet heightfield, centred on the map's middle as the
// terrain is.
struct t_bullet_world {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<float> field;
  std::unique_ptr<btHeightfieldTerrainShape> shape;
  btCollisionObject ground;

  explicit t_bullet_world(const t_world& w) {
    const float scale = w.land->get_height_scale();
    field.resize(w.heights.size());
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < field.size(); ++i) {
      field[i] = float(w.heights[i]) * scale;
      lo = std::min(lo, field[i]);
      hi = std::max(hi, field[i]);
    }
    shape = std::make_unique<btHeightfieldTerrainShape>(int(kSize), int(kSize), field.data(), 1.0f, lo, hi, 1,
                                                        PHY_FLOAT, false);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(-0.5f, (lo + hi) / 2, -0.5f));
    ground.setCollisionShape(shape.get());
    ground.setWorldTransform(at);
    world.addCollisionObject(&ground);
    world.updateAabbs();
  }
  ~t_bullet_world() { world.removeCollisionObject(&ground); }
};

void BM_BulletRayTest1000Segments(benchmark::State& state) {
  t_world& w = World();
  t_bullet_world b(w);
  std::vector<t_segment> steps;
  for (const t_shell_launch& l : w.volley) steps.push_back(t_world::FirstStep(l));
  int64_t hits = 0;
  for (auto _ : state) {
    for (const t_segment& s : steps) {
      const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
      btCollisionWorld::ClosestRayResultCallback hit(from, to);
      b.world.rayTest(from, to, hit);
      hits += hit.hasHit();
    }
  }
  state.counters["hit share"] = benchmark::Counter(double(hits) / double(state.iterations() * kShells));
  state.SetItemsProcessed(state.iterations() * kShells);
}
BENCHMARK(BM_BulletRayTest1000Segments)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
