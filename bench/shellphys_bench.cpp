// The shell service's physics tick: 1,000 machine-gun shells in flight over a 1024 x 1024
// generated terrain, each step traced through the real collision service, against Bullet's
// rayTest of the same 1,000 segments in a collision world holding a heightfield of the same
// heights. Every shell ends in the tick (it hits the ground or flies past the range of 20 m), so
// each iteration launches the volley again outside the timing, from the records the last tick
// freed; the launch counts the allocations it makes once the lists have grown.
//
// The Bullet program is built where Bullet is installed (shellphys_bench.cmake).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_allocations.h"  // every allocation counted: the launch shows it makes none
#include "bench_terrain.h"
#include "bench_world.h"
#include "i_clipman.h"
#include "i_env.h"
#include "i_explman.h"
#include "i_shellphys.h"
#include "i_weapons.h"
#include "terrain/h_landman.h"

namespace {

constexpr uint32_t SIZE = 1024;
constexpr int SHELLS = 1000;
constexpr float STEP = 0.025f;  // the physics step
constexpr float SPREAD = 400.0f;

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

struct t_world : bench::t_objects {
  h_landman* land = nullptr;
  h_object* coldet = nullptr;
  i_shellphys* shells = nullptr;
  t_counting_explman* explman = nullptr;
  std::vector<uint16_t> heights;
  t_ammo_data ammo;
  t_weapon_data weapon;
  std::vector<t_shell_launch> volley;

  t_world() {
    land = bench::MakeTerrain(*this, SIZE, &heights);
    for (const char* iface :
         {"i_generprior", "i_physprior", "i_random", "i_env", "i_matman", "i_meshman", "i_meshtech", "i_floraman",
          "i_crossman", "i_buildingseff", "i_weapons", "i_camera", "i_timer", "i_tracerseff"})
      Create(iface, std::string(iface).substr(2));
    Name("i_explgen:explgen");  // the effects are not what is measured here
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
    std::uniform_real_distribution<float> pos(-SPREAD / 2, SPREAD / 2), turn(0.0f, 6.2831853f), lift(0.5f, 3.0f),
        dip(0.0f, 0.1f);
    volley.resize(SHELLS);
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
  void Launch() {
    for (const t_shell_launch& l : volley) shells->add_shell(&l);
  }
  void Tick() {
    t_msg_data m = t_msg_data::Float(STEP);
    coldet->Message(MSG_TICK, &m);
    shells->Message(MSG_TICK, &m);
  }
  // The segment the shell of the launch traces in its first step (the service's closed form).
  static t_segment FirstStep(const t_shell_launch& l) {
    const float along = l.ammo->muzzle_speed * STEP;
    return {l.origin, l.origin + l.direction * along + t_vec3(0, -4.9f * STEP * STEP, 0)};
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
    const int64_t before = bench::Allocations();
    w.Launch();
    launch_allocations += bench::Allocations() - before;
    state.ResumeTiming();
    w.Tick();
  }
  state.counters["allocations per add_shell"] =
      benchmark::Counter(double(launch_allocations) / double(state.iterations() * SHELLS));
  state.counters["hit share"] =
      benchmark::Counter(double(w.explman->bursts - bursts) / double(state.iterations() * SHELLS));
  state.SetItemsProcessed(state.iterations() * SHELLS);
}
BENCHMARK(BM_ShellTick1000MachineGunShells)->Unit(benchmark::kMicrosecond);

#if defined(CORE_BENCH_BULLET)
void BM_BulletRayTest1000Segments(benchmark::State& state) {
  t_world& w = World();
  bench::t_bullet_world b;
  b.AddGround(*w.land, w.heights, SIZE);
  b.world.updateAabbs();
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
  state.counters["hit share"] = benchmark::Counter(double(hits) / double(state.iterations() * SHELLS));
  state.SetItemsProcessed(state.iterations() * SHELLS);
}
BENCHMARK(BM_BulletRayTest1000Segments)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
