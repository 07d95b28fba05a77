// A vehicle's shot test as the collision service calls it: 1,000 machine-gun flight steps of 20 m
// past a row of 50 vehicles, every step tested against every vehicle through the unit interface
// with the service's shooter and weapon record (fire activity, the coarse sphere of 20 m, the
// fine ray test of the model for the steps that touch the sphere). The test writes its record
// only on a hit, so one record serves a step. Beside it, an inline segment-sphere loop over the
// same pairs: the floor that the shot test's bookkeeping is measured against; and the service's
// whole unit pass (trace_shot with the 50 vehicles as its only participants: a fresh record,
// the self-description and the shot test per vehicle, then the nearest hit). Both count the
// allocations they make, and start every run from a row whose fire activity is 0; the shot test
// reports the row's summed fire activity after a run, which a change of results would move.
// The yardstick of the same contract: a row of vehicles whose shot test is one virtual call per
// pair through the unit interface doing the passing-fire arithmetic alone (the same fire activity,
// no sphere and no model): the shot test's goal is at most 1.3 times it. The fine tests alone
// (sphere and model ray tests of the pairs that come near) show what the shot test must add to it;
// a third row, the yardstick with the near-or-far decision the shot test makes on every pair,
// plus the fine tests alone is the floor of the shot test's work under its contract.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "bench_allocations.h"
#include "bench_world.h"
#include "coldet/t_coldet_queries.h"
#include "i_crossman.h"
#include "i_meshtech.h"
#include "streams.h"
#include "test_vehicle.h"

namespace {

constexpr int VEHICLES = 50;
constexpr int STEPS = 1000;
constexpr float SPACING = 40.0f;

// The passing-fire arithmetic of the yardstick's row, in one place for both rows that use it.
void RateFireOnly(physic_fakes::t_test_vehicle& v, float length, float mid2, h_unit* shooter,
                  const t_weapon_data* weapon) {
  const float d2 = std::max(mid2, 1.0f) * 1e-4f;
  const float delta = length * weapon->calibre * 0.01f / d2;
  if (!std::isfinite(delta)) return;
  const float change = delta * v.m_fire_modulation;
  if (shooter->side(-1) == v.m_side) {
    v.m_fire_activity = std::max(v.m_fire_activity - change, 0.0f);
  } else {
    v.m_fire_activity += change;
  }
}

// A test vehicle whose shot test is only the passing-fire arithmetic of the real one: the fire
// activity it leaves is the real row's, bit for bit, and it never reports a hit.
class t_fire_only_vehicle final : public physic_fakes::t_test_vehicle {
 public:
  using t_test_vehicle::t_test_vehicle;
  int32_t test_shot(const t_segment* segment, t_colhit*, h_unit* shooter, const t_weapon_data* weapon) override {
    if (!segment || shooter == this || !shooter || !weapon || !m_body_position) return 1;
    const t_vec3 p0 = segment->from, p1 = segment->to;
    const float length = (p1 - p0).length();
    const float mid2 = ((p0 + p1) * 0.5f - *m_body_position).length_sq();
    RateFireOnly(*this, length, mid2, shooter, weapon);
    return 1;
  }
};

// The yardstick with the one decision the shot test must make on every pair before its
// arithmetic: whether the path may come near the vehicle (within the coarse reach or near-fire
// distance, by the vehicle's own bound). The pairs that may are handed out of line, as the shot
// test hands them to its close path, and rated the same way there; none is tested against the
// sphere or the model. This row plus the fine tests alone is the floor of the shot test's work.
class t_decided_fire_vehicle final : public physic_fakes::t_test_vehicle {
 public:
  using t_test_vehicle::t_test_vehicle;
  int32_t test_shot(const t_segment* segment, t_colhit*, h_unit* shooter, const t_weapon_data* weapon) override {
    if (!segment || shooter == this || !m_body_position) return 1;
    const t_vec3 p0 = segment->from, p1 = segment->to;
    const float length = (p1 - p0).length();
    const float mid2 = ((p0 + p1) * 0.5f - *m_body_position).length_sq();
    if (!(mid2 > std::max(coarse_reach2(length), 400.1f))) return RateNear(shooter, weapon, length, mid2);
    if (!shooter || !weapon) return 1;
    RateFireOnly(*this, length, mid2, shooter, weapon);
    return 1;
  }

 private:
  [[gnu::noinline]] int32_t RateNear(h_unit* shooter, const t_weapon_data* weapon, float length, float mid2) {
    if (shooter && weapon) RateFireOnly(*this, length, mid2, shooter, weapon);
    return 1;
  }
};

struct t_world : bench::t_objects {
  std::vector<physic_fakes::t_test_vehicle*> vehicles;
  std::vector<t_coldet_member> participants;
  std::vector<physic_fakes::t_test_vehicle*> fire_only;  // the yardstick's row, at the same places
  std::vector<h_unit*> fire_only_units;
  std::vector<physic_fakes::t_test_vehicle*> decided;  // the floor's row, at the same places
  std::vector<h_unit*> decided_units;
  physic_fakes::t_test_vehicle* shooter = nullptr;
  std::vector<t_segment> steps;
  t_weapon_data weapon;

  t_world() {
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_SOURCE_DIR) + "/tests/physic/data/models");
    const std::string record = folder.str();
    auto* mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech", &record));
    auto* crossman = dynamic_cast<i_crossman*>(Create("i_crossman", "crossman"));
    for (int i = 0; i < 3 * VEHICLES + 1; ++i) {
      const bool yardstick = i > VEHICLES && i <= 2 * VEHICLES, floor = i > 2 * VEHICLES;
      std::string name = floor ? "d" : (yardstick ? "f" : "v");
      name += std::to_string(i);
      t_create_ctx ctx(name, man.get(), nullptr, nullptr);
      physic_fakes::t_test_vehicle* v = floor       ? new t_decided_fire_vehicle(&ctx)
                                        : yardstick ? new t_fire_only_vehicle(&ctx)
                                                    : new physic_fakes::t_test_vehicle(&ctx);
      man->AddToGroup(v, nullptr);
      v->m_meshtech = mesh;
      v->m_crossman = crossman;
      v->m_fire_modulation = 0.01f;
      v->load_model();
      const int place = floor ? i - 2 * VEHICLES - 1 : (yardstick ? i - VEHICLES - 1 : i);
      v->hull.position = t_vec3(SPACING * static_cast<float>(place), 0, 0);
      t_matrix at;
      matrix_translation(&at, v->hull.position.x, 0, 0);
      mesh->set_node_matrix(v->model_instance(), mesh->get_root_node(v->model_instance()), &at, v, 1);
      if (floor) {
        decided.push_back(v);
        decided_units.push_back(v);
      } else if (yardstick) {
        fire_only.push_back(v);
        fire_only_units.push_back(v);
      } else if (i < VEHICLES) {
        vehicles.push_back(v);
        participants.push_back({v->GetName(), v});
      } else {
        shooter = v;
      }
    }
    shooter->side(2);
    weapon.calibre = 0.00762f;
    // Steps along the row at heights and sideways offsets that pass near, by and through hulls.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-20.0f, SPACING * VEHICLES), z(-30.0f, 30.0f), y(0.0f, 1.5f);
    for (int i = 0; i < STEPS; ++i) {
      const t_vec3 from(x(rng), y(rng), z(rng));
      steps.push_back({from, from + t_vec3(20.0f, 0, 1.0f)});
    }
  }

  // Every run starts from a quiet row: the fire activity grows with every pass and nothing
  // decays it here, so a row left as the runs before it left it would rate fire at levels no
  // battle reaches.
  void Quiet() {
    for (physic_fakes::t_test_vehicle* v : vehicles) v->m_fire_activity = 0;
    for (physic_fakes::t_test_vehicle* v : fire_only) v->m_fire_activity = 0;
    for (physic_fakes::t_test_vehicle* v : decided) v->m_fire_activity = 0;
  }
};

t_world& World() {
  static t_world w;
  return w;
}

void BM_TestShot50Vehicles1000Steps(benchmark::State& state) {
  t_world& w = World();
  int64_t hits = 0;
  const int64_t before = bench::Allocations();
  for (auto _ : state) {
    w.Quiet();
    for (const t_segment& s : w.steps) {
      t_colhit out;
      for (const t_coldet_member& m : w.participants) {
        hits += m.unit->test_shot(&s, &out, w.shooter, &w.weapon) == 0;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["allocations per test"] =
      benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations() * STEPS * VEHICLES));
  state.counters["hits per run"] = benchmark::Counter(double(hits) / double(state.iterations()));
  double level = 0;
  for (physic_fakes::t_test_vehicle* v : w.vehicles) level += v->fire_activity();
  state.counters["row fire activity"] = benchmark::Counter(level);
}
BENCHMARK(BM_TestShot50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

// A row of stand-in vehicles run over the same steps; its row fire activity must equal the shot
// test's.
void RunRow(benchmark::State& state, const std::vector<h_unit*>& units,
            const std::vector<physic_fakes::t_test_vehicle*>& row) {
  t_world& w = World();
  int64_t hits = 0;
  for (auto _ : state) {
    w.Quiet();
    for (const t_segment& s : w.steps) {
      t_colhit out;
      for (h_unit* u : units) hits += u->test_shot(&s, &out, w.shooter, &w.weapon) == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  double level = 0;
  for (physic_fakes::t_test_vehicle* v : row) level += v->fire_activity();
  state.counters["row fire activity"] = benchmark::Counter(level);
}

// The yardstick's row: one virtual call per pair and the passing-fire arithmetic.
void BM_FireOnlyYardstick50Vehicles1000Steps(benchmark::State& state) {
  RunRow(state, World().fire_only_units, World().fire_only);
}
BENCHMARK(BM_FireOnlyYardstick50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

// The yardstick with the near-or-far decision on every pair (no sphere, no model): with the fine
// tests alone below, the floor of the shot test's work.
void BM_FireDecidedFloor50Vehicles1000Steps(benchmark::State& state) {
  RunRow(state, World().decided_units, World().decided);
}
BENCHMARK(BM_FireDecidedFloor50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

void BM_InlineSegmentSphere50Vehicles1000Steps(benchmark::State& state) {
  t_world& w = World();
  int64_t near = 0;
  for (auto _ : state) {
    for (const t_segment& s : w.steps)
      for (physic_fakes::t_test_vehicle* v : w.vehicles) {
        const t_vec3 d = s.to - s.from, f = v->hull.position - s.from;
        const float dd = vec3_dot(d, d);
        float t = dd > 0 ? vec3_dot(f, d) / dd : 0.0f;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const t_vec3 off = f - d * t;
        near += vec3_dot(off, off) <= 400.0f;
      }
    benchmark::DoNotOptimize(near);
  }
  state.counters["near per run"] = benchmark::Counter(double(near) / double(state.iterations()));
}
BENCHMARK(BM_InlineSegmentSphere50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

// The fine tests alone, the work a shot test does beyond the yardstick's arithmetic: for each pair
// whose path the coarse reach cannot pass by (its midpoint within half its length, plus the coarse
// radius, of the vehicle), the shape service's sphere test, and inside the sphere the model's ray
// test. The pairs are listed once, outside the timing. The yardstick plus this is the floor of the
// shot test's work under its contract.
void BM_FineTestsOnly50Vehicles1000Steps(benchmark::State& state) {
  t_world& w = World();
  struct t_pair {
    const t_segment* step;
    physic_fakes::t_test_vehicle* vehicle;
  };
  std::vector<t_pair> pairs;
  for (const t_segment& s : w.steps)
    for (physic_fakes::t_test_vehicle* v : w.vehicles) {
      const float length = (s.to - s.from).length();
      const float mid2 = ((s.from + s.to) * 0.5f - v->hull.position).length_sq();
      const float reach = 0.5f * length + std::fabs(v->m_coarse_radius) * 1.001f + 0.01f;
      if (!(mid2 > reach * reach)) pairs.push_back({&s, v});
    }
  int64_t hits = 0, rays = 0;
  for (auto _ : state) {
    for (const t_pair& p : pairs) {
      physic_fakes::t_test_vehicle* v = p.vehicle;
      const t_sphere sphere{v->hull.position, v->m_coarse_radius};
      if (v->m_crossman->segment_hits_sphere(p.step, &sphere) == 1) continue;
      const t_vec3 path = p.step->to - p.step->from;
      const float length = path.length();
      const t_vec3 d = path / length;
      t_mesh_ray_hit hit;
      ++rays;
      hits += v->m_meshtech->ray_test(v->model_instance(), 0, &p.step->from, &d, length, &hit, 0, 0) == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["pairs per run"] = benchmark::Counter(double(pairs.size()));
  state.counters["ray tests per run"] = benchmark::Counter(double(rays) / double(state.iterations()));
  state.counters["hits per run"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_FineTestsOnly50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

// The collision service's trace_shot with the 50 vehicles as its only participants: per step and
// vehicle the self-description and the shot test, then the nearest hit.
void BM_ServiceUnitPass50Vehicles1000Steps(benchmark::State& state) {
  t_world& w = World();
  h_unit* shooter = nullptr;
  const t_weapon_data* weapon = nullptr;
  t_coldet_queries q;
  q.participants = &w.participants;
  q.shooter = &shooter;
  q.weapon = &weapon;
  int64_t hits = 0;
  const int64_t before = bench::Allocations();
  for (auto _ : state) {
    w.Quiet();
    for (const t_segment& s : w.steps) {
      t_colhit out;
      hits += q.trace_shot(&s, &out, w.shooter, &w.weapon) == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["allocations per step"] =
      benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations() * STEPS));
  state.counters["hits per run"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_ServiceUnitPass50Vehicles1000Steps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
