// A battle of 1 to 1,000 units on the demo level's ground (its terrain, its 13,000 plants, a few
// buildings; battle_world.h): the CPU time of a whole physics frame (every unit's tick, then the
// collision service's tick) and of the collision tick alone, for player's tanks with crews of four
// driving in pairs of columns, and for foot soldiers walking under move-to orders, at constant
// density (a tank every 20 m, a soldier every 5 m). Beside each size, where Bullet is installed,
// Bullet's discrete collision pass (a btDbvtBroadphase world) over the same part boxes and
// soldiers' capsules as they stand after the run, given to it two ways: every tank one object of a
// compound shape whose children are its part boxes, as a game built on Bullet makes a tank one
// body (the yardstick of the goals), and every part box an object of its own with no filter (most
// of whose pairs are then one tank's own parts). Each is timed over still shapes, warm, as a loop
// of passes finds them, and after every object has moved by one tick's travel, as the collision
// tick finds its units every tick (its broadphase then updates its tree and pairs), with the
// caches warm and with them filled by other memory first, as the units' ticks leave them.
//
// Each size runs three passes of its frames after the warm-up and keeps the fastest, so that bursts
// of other work on a shared machine weigh less in the table. After the runs the program prints a
// table per kind of unit: milliseconds per frame and per collision tick, Bullet's pass (a tank one
// compound shape) and the tick's ratio to it, and the local exponent of the frame's cost between neighbouring sizes
// (log of the cost ratio over log of the size ratio); then the goals: the collision tick against Bullet's compound pass
// at 100, 300 and 1,000 tanks (and the floor of the calls it must make of every participant, BM_TanksFloor), the
// frame's exponent from 100 to 1,000 tanks, the allocations of a warm frame at 100, 300 and 1,000 tanks, the chase
// cameras' probes, and a battle of 1,000 tanks and 2,000 soldiers with the share of its frame a job per core could
// take. Compare the CPU columns on a machine shared with other work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle_world.h"
#include "bench_allocations.h"
#include "bench_cpu_time.h"
#include "bench_scratch.h"
#include "bench_terrain.h"
#include "i_buildingseff.h"
#include "i_floraman.h"

#if defined(CORE_BENCH_BULLET)
#include <btBulletCollisionCommon.h>
#endif

namespace {

using bench::CpuSeconds;
using physic_fakes::t_battle_world;

constexpr int TANK_WARM_UP = 40;      // ticks before timing: the tanks under way
constexpr int SOLDIER_WARM_UP = 200;  // past the reaction delay and walking
constexpr float TANK_SPACING = 20.0f;
constexpr float SOLDIER_SPACING = 5.0f;

const std::vector<physic_fakes::t_battle_building>& Buildings() {
  static const std::vector<physic_fakes::t_battle_building> buildings = {
      {30, 20, t_vec3(15, 6, 10), 0.3f},   {-40, 35, t_vec3(6, 12, 6), 0.0f}, {45, -40, t_vec3(20, 5, 8), 1.2f},
      {-30, -50, t_vec3(10, 8, 10), 0.7f}, {90, 70, t_vec3(8, 15, 8), 0.0f},  {-90, -10, t_vec3(25, 4, 6), -0.4f},
  };
  return buildings;
}

// One of Bullet's passes timed three ways (below 0: not run).
struct t_bullet_figures {
  double still_ms = -1;  // over still shapes, warm
  double moved_ms = -1;  // after every shape has moved one tick
  double cold_ms = -1;   // the same, the caches filled with other work's memory
};
// What one size measured, for the closing table.
struct t_figures {
  double frame_ms = 0;
  double collision_ms = 0;
  t_bullet_figures separate;  // Bullet given every part box as an object of its own
  t_bullet_figures compound;  // Bullet given a tank as one object of a compound shape
  double probes_ms = -1;      // the tanks' chase-camera lines traced once, as a frame traces them
  double floor_ms = -1;       // the calls the collision tick makes of every participant, alone
  double allocations = -1;    // per warm frame
};
// The frame at 100 and at 1,000 tanks as BM_TanksGrowth measured them, passes taken in turn.
struct t_growth {
  double small_ms = -1;
  double large_ms = -1;
};
t_growth& Growth() {
  static t_growth growth;
  return growth;
}
std::map<std::pair<std::string, int>, t_figures>& Table() {
  static std::map<std::pair<std::string, int>, t_figures> table;
  return table;
}

// A shape Bullet's pass is given: a part box, or a soldier's capsule (radius, half height), and
// the unit it belongs to (the boxes of one tank are one compound shape in the compound pass).
struct t_shape {
  t_node_box box;
  bool capsule = false;
  size_t owner = 0;
};
std::map<std::pair<std::string, int>, std::vector<t_shape>>& Shapes() {
  static std::map<std::pair<std::string, int>, std::vector<t_shape>> shapes;
  return shapes;
}

// The places of n units on a square grid around the middle of the map.
std::vector<std::pair<float, float>> Places(int n, float spacing) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<std::pair<float, float>> out;
  for (int i = 0; i < n; ++i) {
    const float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side)) * spacing;
    const float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side)) * spacing;
    out.emplace_back(x, z);
  }
  return out;
}

std::unique_ptr<t_battle_world> NewWorld() {
  return std::make_unique<t_battle_world>(bench::ScratchFolder("bin"), bench::ScratchFolder("level"), true,
                                          Buildings());
}

// A world of n tanks in columns two abreast (odd ones heading the other way), not yet joined; null
// after telling the benchmark why when the world or a tank is not made.
std::unique_ptr<t_battle_world> NewTankWorld(benchmark::State& state, int n) {
  std::unique_ptr<t_battle_world> w = NewWorld();
  if (!w->error.empty()) {
    state.SkipWithError(w->error.c_str());
    return nullptr;
  }
  const std::vector<std::pair<float, float>> places = Places(n, TANK_SPACING);
  for (int i = 0; i < n; ++i) {
    if (!w->Tank(bench::FleetName("t", 0, i), places[i].first, places[i].second, (i % 2) ? 3.14159f : 0.0f)) {
      state.SkipWithError("the unit is not created");
      return nullptr;
    }
  }
  return w;
}

// One frame of the world: every unit's tick, then the collision tick, whose CPU seconds it
// answers.
double StepFrame(t_battle_world& w) {
  w.StepUnits();
  const double c0 = CpuSeconds();
  t_msg_data tick = t_msg_data::Float(t_battle_world::DT);
  benchmark::DoNotOptimize(w.coldet->Message(MSG_TICK, &tick));
  return CpuSeconds() - c0;
}

// Runs and times `frames` frames of the world by the process's CPU clock: the whole frames and
// the collision ticks within them, in milliseconds per frame.
struct t_pass {
  double frame_ms = 0;
  double collision_ms = 0;
};
t_pass RunPass(t_battle_world& w, int frames) {
  t_pass p;
  const double c0 = CpuSeconds();
  for (int k = 0; k < frames; ++k) p.collision_ms += StepFrame(w);
  p.frame_ms = (CpuSeconds() - c0) * 1e3 / frames;
  p.collision_ms *= 1e3 / frames;
  return p;
}

// On a machine shared with other work, a pass of frames can lose a share of its time to the other
// work's bursts: each size runs this many passes after its warm-up and keeps the fastest.
constexpr int PASSES = 3;
static_assert(PASSES >= 2, "the benchmark's own loop is the last pass");

// Times frames of the world: the benchmark's own loop (whose frames also count the allocations,
// a counter) is one pass, the others run before it; the table keeps the fastest pass's frame and
// collision tick.
void TimeFrames(benchmark::State& state, t_battle_world& w, const std::string& kind) {
  const int n = static_cast<int>(state.range(0));
  const int per_pass = static_cast<int>(std::max<int64_t>(1, state.max_iterations));
  t_pass best;
  for (int pass = 1; pass < PASSES; ++pass) {
    const t_pass p = RunPass(w, per_pass);
    if (pass == 1 || p.frame_ms < best.frame_ms) best = p;
  }
  t_pass timed;
  const double c0 = CpuSeconds();
  const double allocations = bench::AllocationsPerStep(state, [&] { timed.collision_ms += StepFrame(w); });
  const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  timed.frame_ms = (CpuSeconds() - c0) * 1e3 / frames;
  timed.collision_ms *= 1e3 / frames;
  if (timed.frame_ms < best.frame_ms) best = timed;
  state.counters["allocs_per_frame"] = allocations;
  state.counters["collision_ms"] = timed.collision_ms;
  state.counters["fastest_pass_ms"] = best.frame_ms;
  t_figures& f = Table()[{kind, n}];
  f.frame_ms = best.frame_ms;
  f.collision_ms = best.collision_ms;
  f.allocations = allocations;
  // Every part box (tanks) or capsule (soldiers) as it stands, for Bullet's pass.
  std::vector<t_shape>& shapes = Shapes()[{kind, n}];
  shapes.clear();
  size_t owner = 0;
  for (h_tracked* t : w.tanks) {
    t_colhit self;
    t->describe_body(&self);
    for (uint32_t i = 0; i < self.part_count; ++i) {
      t_shape s;
      s.owner = owner;
      if (t->get_part_node_info(static_cast<int32_t>(i), &s.box) == 0) shapes.push_back(s);
    }
    ++owner;
  }
  for (h_human* h : w.soldiers) {
    t_shape s;
    s.capsule = true;
    s.owner = owner++;
    h->get_part_node_info(0, &s.box);
    shapes.push_back(s);
  }
}

// A world of n units of one kind on a square grid (add(world, i, x, z) makes unit i at its place;
// false when it cannot), warmed up, then its frames timed.
template <class F>
void Frames(benchmark::State& state, const char* kind, float spacing, int warm_up, F&& add) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<t_battle_world> w = NewWorld();
  if (!w->error.empty()) {
    state.SkipWithError(w->error.c_str());
    return;
  }
  const std::vector<std::pair<float, float>> places = Places(n, spacing);
  for (int i = 0; i < n; ++i) {
    if (!add(*w, i, places[i].first, places[i].second)) {
      state.SkipWithError("the unit is not created");
      return;
    }
  }
  w->Join();
  for (int k = 0; k < warm_up; ++k) w->Tick();
  TimeFrames(state, *w, kind);
  state.SetItemsProcessed(state.iterations() * n);
}

// Columns two abreast: odd tanks heading the other way from even ones.
void BM_TanksFrame(benchmark::State& state) {
  Frames(state, "tanks", TANK_SPACING, TANK_WARM_UP, [](t_battle_world& w, int i, float x, float z) {
    return w.Tank(bench::FleetName("t", 0, i), x, z, (i % 2) ? 3.14159f : 0.0f) != nullptr;
  });
}
BENCHMARK(BM_TanksFrame)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Iterations(40)->Unit(benchmark::kMillisecond);

// The segment tests a frame of tanks makes through the collision service: each tank's chase
// camera traces a line from 100 m above its camera point to 10 m below (the camera at its rest
// place, 10 m above and ahead of the hull). Every frame runs whole and untimed; then one such
// line per tank is timed, with the caches as the frame left them. The frame's cost without its
// probes is what the tanks' own work and the collision tick cost.
void BM_TanksProbes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<t_battle_world> w = NewTankWorld(state, n);
  if (!w) return;
  w->Join();
  for (int k = 0; k < TANK_WARM_UP; ++k) w->Tick();
  double probes = 0;
  int hits = 0;
  const t_vec3 up(0, 1.0f, 0.1f);
  for (auto _ : state) {
    w->Tick();
    const double c0 = CpuSeconds();
    for (h_tracked* t : w->tanks) {
      const t_vec3 camera = t->hull.position + t_vec3(0, 10, 10);
      const t_segment line{camera + up * 100.0f, camera - up * 10.0f};
      t_colhit out;
      hits += w->coldet->trace_segment(&line, &out, nullptr, 0, 0) == 0;
    }
    probes += CpuSeconds() - c0;
  }
  const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  Table()[{"tanks", n}].probes_ms = probes * 1e3 / frames;
  state.counters["probes_ms"] = probes * 1e3 / frames;
  state.counters["hits"] = hits / frames;
}
BENCHMARK(BM_TanksProbes)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The frame's growth from 100 to 1,000 tanks: both worlds made in one run and their passes of 40
// frames taken in turn (100, 1,000, 100, ...), so that a slow stretch of a shared machine falls
// on both sizes alike; each size keeps its fastest pass.
constexpr int GROWTH_SMALL = 100, GROWTH_LARGE = 1000, GROWTH_FRAMES = 40;
void BM_TanksGrowth(benchmark::State& state) {
  std::unique_ptr<t_battle_world> small = NewTankWorld(state, GROWTH_SMALL);
  if (!small) return;
  std::unique_ptr<t_battle_world> large = NewTankWorld(state, GROWTH_LARGE);
  if (!large) return;
  for (t_battle_world* w : {small.get(), large.get()}) {
    w->Join();
    for (int k = 0; k < TANK_WARM_UP; ++k) w->Tick();
  }
  t_growth g;
  for (auto _ : state) {
    const double s = RunPass(*small, GROWTH_FRAMES).frame_ms, l = RunPass(*large, GROWTH_FRAMES).frame_ms;
    g.small_ms = g.small_ms < 0 ? s : std::min(g.small_ms, s);
    g.large_ms = g.large_ms < 0 ? l : std::min(g.large_ms, l);
  }
  Growth() = g;
  state.counters["small_ms"] = g.small_ms;
  state.counters["large_ms"] = g.large_ms;
}
BENCHMARK(BM_TanksGrowth)->Iterations(4)->Unit(benchmark::kMillisecond);

// Every soldier sent 900 m ahead.
void BM_SoldiersFrame(benchmark::State& state) {
  Frames(state, "soldiers", SOLDIER_SPACING, SOLDIER_WARM_UP, [](t_battle_world& w, int i, float x, float z) {
    return w.Soldier(bench::FleetName("s", 0, i), x, z, x, z + 900.0f) != nullptr;
  });
}
BENCHMARK(BM_SoldiersFrame)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The floor of the collision tick: the calls it makes of every participant on every tick whatever
// the pairs (whether it has contact parts; the description and each part's box of one that has;
// the unit against the buildings and, for vehicles, through the flora as a whole, and its parts
// one by one where a service does not clear it), made alone over the same participants after each
// untimed frame. The contact reactions of the pairs near enough come on top.
void BM_TanksFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<t_battle_world> w = NewTankWorld(state, n);
  if (!w) return;
  w->Join();
  for (int k = 0; k < TANK_WARM_UP; ++k) w->Tick();
  t_strings names;
  w->man->ListObjects(names, "tech");
  std::vector<h_unit*> units;
  for (const std::string& name : names)
    if (auto* u = w->Find<h_unit>(name)) units.push_back(u);
  auto* buildings = w->Find<i_buildingseff>("i_buildingseff:buildingseff");
  auto* flora = w->Find<i_floraman>("i_floraman:floraman");
  double floor = 0;
  int touched = 0, parts_asked = 0;
  std::vector<t_node_box> boxes;
  for (auto _ : state) {
    w->Tick();
    const double c0 = CpuSeconds();
    for (h_unit* u : units) {
      const bool infantry = u->is_infantry();
      if (!u->has_contact_parts()) continue;
      t_colhit self;
      u->describe_body(&self);
      boxes.assign(self.part_count, t_node_box{});
      t_vec3 lo = self.position, hi = self.position;
      float reach = 0;
      for (uint32_t j = 0; j < self.part_count; ++j) {
        u->get_part_node_info(static_cast<int32_t>(j), &boxes[j]);
        for (int i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], boxes[j].position[i]);
          hi[i] = std::max(hi[i], boxes[j].position[i]);
        }
        reach = std::max(reach, boxes[j].half_extents.length());
      }
      if (self.part_count == 0) continue;
      if (buildings && buildings->contact_clear(&lo, &hi, reach) != 0) {
        t_colhit q = self;
        for (uint32_t j = 0; j < self.part_count; ++j) {
          q.node1 = self.parts ? self.parts[j] : 0;
          t_colhit r;
          touched += buildings->contact(&q, &r) == 0;
          ++parts_asked;
        }
      }
      int32_t answer = 1;
      if (flora && !infantry && flora->shape_clear(&lo, &hi, reach, &answer) != 0) {
        for (uint32_t j = 0; j < self.part_count; ++j) {
          touched += flora->affect_shape(&boxes[j], &self.velocity, self.mass, u, 0) == 0;
          ++parts_asked;
        }
      }
    }
    floor += CpuSeconds() - c0;
  }
  const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  Table()[{"floor", n}].floor_ms = floor * 1e3 / frames;
  state.counters["floor_ms"] = floor * 1e3 / frames;
  state.counters["touched"] = touched / frames;
  state.counters["parts_asked"] = parts_asked / frames;
}
BENCHMARK(BM_TanksFloor)->Arg(100)->Arg(300)->Arg(1000)->Iterations(20)->Unit(benchmark::kMillisecond);

// A battle of both: 1,000 tanks as above and 2,000 soldiers on their own grid among them, every
// soldier sent 900 m ahead. The frame's units' ticks (each unit's own step) and its collision tick
// are timed apart: the units' ticks are what a job per core could share out.
void BM_BattleFrame(benchmark::State& state) {
  const int tanks = static_cast<int>(state.range(0)), soldiers = static_cast<int>(state.range(1));
  std::unique_ptr<t_battle_world> w = NewTankWorld(state, tanks);
  if (!w) return;
  const std::vector<std::pair<float, float>> on = Places(soldiers, SOLDIER_SPACING);
  for (int i = 0; i < soldiers; ++i) {
    const float x = on[i].first + 2.5f, z = on[i].second + 2.5f;
    if (!w->Soldier(bench::FleetName("s", 0, i), x, z, x, z + 900.0f)) {
      state.SkipWithError("the unit is not created");
      return;
    }
  }
  w->Join();
  for (int k = 0; k < TANK_WARM_UP; ++k) w->Tick();
  double units = 0, collision = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const double tick = StepFrame(*w);
    units += CpuSeconds() - c0 - tick;
    collision += tick;
  }
  const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  t_figures& f = Table()[{"battle", tanks}];
  f.frame_ms = (units + collision) * 1e3 / frames;
  f.collision_ms = collision * 1e3 / frames;
  state.counters["units_ms"] = units * 1e3 / frames;
  state.counters["collision_ms"] = f.collision_ms;
}
BENCHMARK(BM_BattleFrame)->Args({1000, 2000})->Iterations(20)->Unit(benchmark::kMillisecond);

#if defined(CORE_BENCH_BULLET)
// Bullet's pass as a frame runs it: passes timed, the memory walked between them, a tank's speed.
constexpr int FRAME_PASSES = 20;
constexpr size_t EVICT_BYTES = size_t{64} << 20;
constexpr float TANK_SPEED = 5.0f;

// A Bullet transform of a node box's place and turn.
btTransform Placed(const t_node_box& b) {
  const t_matrix& m = b.matrix;
  return btTransform(btMatrix3x3(m._11, m._21, m._31, m._12, m._22, m._32, m._13, m._23, m._33),
                     btVector3(b.position.x, b.position.y, b.position.z));
}

// A soldier's capsule: as wide as the wider of his box's sides, as tall as his box.
btCollisionShape* Capsule(const t_node_box& b) {
  const float radius = std::max(b.half_extents.x, b.half_extents.z);
  const float half = std::max(b.half_extents.y - radius, 0.01f);
  return new btCapsuleShape(radius, 2.0f * half);
}

// Gives Bullet the shapes the run above left: every part box an object of its own (separate), as
// the collision tick's pairs of parts stand, or every unit one object (compound), a tank's part
// boxes the child shapes of one compound shape about its first part, as a game built on Bullet
// makes a tank one body; a soldier is one capsule either way.
void AddShapes(bench::t_bullet_world& b, const std::vector<t_shape>& shapes, bool compound) {
  for (size_t k = 0; k < shapes.size();) {
    const t_shape& s = shapes[k];
    if (s.capsule) {
      btTransform upright;
      upright.setIdentity();
      upright.setOrigin(btVector3(s.box.position.x, s.box.position.y, s.box.position.z));
      b.Add(Capsule(s.box), upright);
      ++k;
      continue;
    }
    if (!compound) {
      b.AddBox(s.box);
      ++k;
      continue;
    }
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(s.box.position.x, s.box.position.y, s.box.position.z));
    const btTransform to_local = at.inverse();
    auto* whole = new btCompoundShape();
    for (; k < shapes.size() && !shapes[k].capsule && shapes[k].owner == s.owner; ++k) {
      const t_node_box& part = shapes[k].box;
      auto* box = new btBoxShape(btVector3(part.half_extents.x, part.half_extents.y, part.half_extents.z));
      b.shapes.emplace_back(box);  // the world owns the children; the compound only refers to them
      whole->addChildShape(to_local * Placed(part), box);
    }
    b.Add(whole, at);
  }
}

// Bullet's discrete collision pass (broadphase and narrowphase) over the shapes the run above left,
// given to it as separate boxes or as one compound shape a tank.
void BulletPass(benchmark::State& state, const std::string& kind, bool compound) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<t_shape>& shapes = Shapes()[{kind, n}];
  if (shapes.empty()) {
    state.SkipWithError("the units' run did not leave its shapes");
    return;
  }
  bench::t_bullet_world b;
  AddShapes(b, shapes, compound);
  t_bullet_figures& f = compound ? Table()[{kind, n}].compound : Table()[{kind, n}].separate;
  // The first pass makes the broadphase's tree, its pair cache and the contact manifolds; every
  // later one finds them made, as the collision tick timed above runs after its warm-up ticks.
  b.world.performDiscreteCollisionDetection();
  const double c0 = CpuSeconds();
  for (auto _ : state) b.world.performDiscreteCollisionDetection();
  f.still_ms = (CpuSeconds() - c0) * 1e3 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["manifolds"] = b.dispatcher.getNumManifolds();
  state.counters["pairs"] = b.broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  // In a frame every unit has moved since the last pass, and the units' ticks have filled the
  // caches with their own state before the collision tick timed above runs. Each of these passes
  // follows one tick's move of every object (back and forth along x at a tank's 5 m/s), untimed;
  // in the second set also a walk over more memory than the caches hold.
  std::vector<uint64_t> other_work(EVICT_BYTES / sizeof(uint64_t));
  auto moved = [&](bool evict) {
    double seconds = 0;
    for (int pass = 0; pass < FRAME_PASSES; ++pass) {
      const btScalar step = (pass % 2 ? -1.0f : 1.0f) * TANK_SPEED * t_battle_world::DT;
      for (auto& o : b.objects) o->getWorldTransform().getOrigin() += btVector3(step, 0, 0);
      if (evict)
        for (size_t i = 0; i < other_work.size(); i += 8) other_work[i] += static_cast<uint64_t>(pass);
      benchmark::DoNotOptimize(other_work.data());
      const double t0 = CpuSeconds();
      b.world.performDiscreteCollisionDetection();
      seconds += CpuSeconds() - t0;
    }
    return seconds * 1e3 / FRAME_PASSES;
  };
  f.moved_ms = moved(false);
  f.cold_ms = moved(true);
  state.counters["moved_ms"] = f.moved_ms;
  state.counters["moved_cold_ms"] = f.cold_ms;
}
void BM_BulletTanksPass(benchmark::State& state) { BulletPass(state, "tanks", false); }
void BM_BulletTanksCompoundPass(benchmark::State& state) { BulletPass(state, "tanks", true); }
void BM_BulletSoldiersPass(benchmark::State& state) { BulletPass(state, "soldiers", false); }
BENCHMARK(BM_BulletTanksPass)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletTanksCompoundPass)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSoldiersPass)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

// The closing table: per kind and size, the CPU milliseconds of a frame, of the collision tick
// and of Bullet's pass, and the local exponent of the frame's cost from the size before; for
// tanks also the frame's segment tests and the exponent of the frame's cost without them. Then
// the goals.
void PrintTable() {
  for (const char* kind : {"tanks", "soldiers"}) {
    std::printf(
        "\n%s: units, frame ms, collision ms, Bullet pass ms (a tank one compound shape), x Bullet, exponent from "
        "the size before",
        kind);
    std::printf(kind == std::string("tanks") ? ", probes ms, exponent without them\n" : "\n");
    double last_ms = 0, last_rest = 0;
    int last_n = 0;
    for (const auto& [key, f] : Table()) {
      if (key.first != kind || f.frame_ms <= 0) continue;
      std::printf("%6d %10.3f %10.3f ", key.second, f.frame_ms, f.collision_ms);
      const t_bullet_figures& bullet = f.compound.still_ms > 0 ? f.compound : f.separate;
      if (bullet.still_ms > 0) {
        std::printf("%10.3f %6.1f", bullet.still_ms, f.collision_ms / bullet.still_ms);
      } else {
        std::printf("%10s %6s", "-", "-");
      }
      const double size_ratio = last_n > 0 ? std::log(double(key.second) / last_n) : 0.0;
      if (last_n > 0 && last_ms > 0) {
        std::printf(" %6.2f", std::log(f.frame_ms / last_ms) / size_ratio);
      } else {
        std::printf(" %6s", "-");
      }
      const double rest = f.probes_ms >= 0 ? f.frame_ms - f.probes_ms : -1;
      if (f.probes_ms >= 0) std::printf(" %10.3f", f.probes_ms);
      if (rest > 0 && last_rest > 0) std::printf(" %6.2f", std::log(rest / last_rest) / size_ratio);
      std::printf("\n");
      last_ms = f.frame_ms;
      last_rest = rest;
      last_n = key.second;
    }
  }
  // The goals, from the figures above.
  std::printf("\ngoals:\n");
  // Against Bullet's pass with a tank one compound shape (the goal), then with its part boxes
  // separate objects, whose pairs are mostly one tank's own parts.
  for (int n : {100, 300, 1000}) {
    const auto it = Table().find({"tanks", n});
    if (it == Table().end() || it->second.frame_ms <= 0) continue;
    const t_figures& f = it->second;
    const t_bullet_figures& c = f.compound;
    if (c.still_ms <= 0) continue;
    std::printf(
        "  collision tick at %4d tanks: %7.3f ms; Bullet's pass, a tank one compound shape, over still shapes "
        "%7.3f ms: %4.1fx",
        n, f.collision_ms, c.still_ms, f.collision_ms / c.still_ms);
    const auto floor = Table().find({"floor", n});
    if (floor != Table().end() && floor->second.floor_ms >= 0)
      std::printf("; the tick's floor %.3f ms (%.1fx)", floor->second.floor_ms, floor->second.floor_ms / c.still_ms);
    if (c.moved_ms > 0)
      std::printf(
          "\n    after every tank moved one tick %7.3f ms: %4.1fx (goal at most 2x), its caches gone too %7.3f ms: "
          "%4.1fx",
          c.moved_ms, f.collision_ms / c.moved_ms, c.cold_ms, f.collision_ms / c.cold_ms);
    const t_bullet_figures& p = f.separate;
    if (p.still_ms > 0 && p.moved_ms > 0)
      std::printf("\n    every part box a separate object: still %7.3f ms, moved %7.3f ms, caches gone %7.3f ms",
                  p.still_ms, p.moved_ms, p.cold_ms);
    std::printf("\n");
  }
  const auto small = Table().find({"tanks", 100}), large = Table().find({"tanks", 1000});
  if (small != Table().end() && large != Table().end() && small->second.frame_ms > 0 && large->second.frame_ms > 0)
    std::printf("  frame at 100 tanks %.3f ms, at 1000 tanks %.3f ms: exponent %.2f (goal at most 1.15)\n",
                small->second.frame_ms, large->second.frame_ms,
                std::log(large->second.frame_ms / small->second.frame_ms) / std::log(10.0));
  const t_growth& g = Growth();
  if (g.small_ms > 0 && g.large_ms > 0)
    std::printf("  the same, passes taken in turn: %.3f ms and %.3f ms, exponent %.2f (goal at most 1.15)\n",
                g.small_ms, g.large_ms,
                std::log(g.large_ms / g.small_ms) / std::log(double(GROWTH_LARGE) / GROWTH_SMALL));
  for (int n : {100, 300, 1000}) {
    const auto it = Table().find({"tanks", n});
    if (it != Table().end() && it->second.allocations >= 0)
      std::printf("  warm frame at %4d tanks: %.2f allocations (goal 0)\n", n, it->second.allocations);
  }
  for (int n : {100, 1000}) {
    const auto it = Table().find({"tanks", n});
    if (it != Table().end() && it->second.probes_ms >= 0)
      std::printf("  chase-camera probes at %4d tanks: %.3f ms a frame, %.2f us a probe\n", n, it->second.probes_ms,
                  it->second.probes_ms * 1e3 / n);
  }
  const auto battle = Table().find({"battle", 1000});
  if (battle != Table().end() && battle->second.frame_ms > 0) {
    const t_figures& f = battle->second;
    const double units = f.frame_ms - f.collision_ms;
    std::printf(
        "  1000 tanks and 2000 soldiers: %.3f ms of CPU a frame; the units' own ticks %.3f ms (%.0f%%, independent\n"
        "  per unit but for the segment tests that read other units), the collision tick %.3f ms (%.0f%%, in list\n"
        "  order: a contact changes both units); a job per core could take the units' %.0f%%\n",
        f.frame_ms, units, 100.0 * units / f.frame_ms, f.collision_ms, 100.0 * f.collision_ms / f.frame_ms,
        100.0 * units / f.frame_ms);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
