// Terrain hot paths on a generated 2048 x 2048 map: height samples, normal lookups, ray traces
// of 1 km, and the full generation of the map (both steps).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench_scratch.h"
#include "fakes.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_generprior.h"
#include "terrain/h_landman.h"

namespace {

// The map's side in samples. RandomPoints draws x and z within half of it (1024) of the centre, so
// the two change together.
constexpr uint32_t SIZE = 2048;

// A world of the stand-ins, the two fakes and a terrain object, linked.
struct t_bench_world {
  std::string bin = bench::ScratchFolder("bin");
  // Declared before the manager, so it is destroyed after it: the environment is given a pointer
  // to this store.
  t_grid_store store;
  std::unique_ptr<h_objman> man;
  h_landman* land = nullptr;
  i_generprior* generprior = nullptr;

  t_bench_world() {
    std::filesystem::create_directories(bin);
    man = std::make_unique<h_objman>("", bin);
    // An environment whose grid cache starts empty, so every grid is generated; grass everywhere.
    auto* env = new t_fake_env(man.get(), &store);
    env->params.map_size = SIZE;
    man->AddToGroup(env, nullptr);
    auto* matman = new t_fake_matman(man.get());
    matman->materials[MAT_GRASS].strongness = 0.1f;
    // One material entry per map cell, 2048 * 2048 = 4,194,304 of them, with the side given
    // separately in field_size.
    matman->field.assign(size_t(SIZE) * SIZE, MAT_GRASS);
    matman->field_size = int32_t(SIZE);
    man->AddToGroup(matman, nullptr);
    for (const char* c : {"i_random", "i_generprior", "i_texman", "i_landgen", "i_landman"}) {
      const std::string iface(c);
      // The instance name is the interface name without its "i_", so "i_texman" is created as
      // "texman".
      t_create_ctx ctx(iface == "i_landman" ? "landman" : iface.substr(2), man.get(), nullptr, nullptr);
      h_object* o = GetFactory()->Create(iface, &ctx);
      man->AddToGroup(o, nullptr);
      if (iface == "i_landman") land = dynamic_cast<h_landman*>(o);
      if (iface == "i_generprior") generprior = dynamic_cast<i_generprior*>(o);
    }
    // Linking waits until the loop has added the last object, so that each can find the others
    // whatever their order in the list.
    man->Broadcast(MSG_LINK, nullptr, nullptr);
  }
  void Generate() { generprior->generate(); }
};

// Built and generated on the first call, then shared and never freed. Callers fetch it before
// their timing loop, which keeps the generation out of their figures.
t_bench_world& Generated() {
  static t_bench_world* world = [] {
    auto* w = new t_bench_world;
    w->Generate();
    return w;
  }();
  return *world;
}

// The fixed seed gives the same points on every call, so runs stay comparable.
std::vector<t_vec3> RandomPoints(size_t n) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> d(-1024.0f, 1024.0f);
  std::vector<t_vec3> pts(n);
  for (auto& p : pts) p = t_vec3(d(rng), 0, d(rng));
  return pts;
}

void BM_HeightSamples(benchmark::State& state) {
  i_landman* land = Generated().land;
  std::vector<t_vec3> pts = RandomPoints(4096);
  for (auto _ : state) {
    land->get_heights(pts.data(), int32_t(pts.size()));
    benchmark::DoNotOptimize(pts.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}
BENCHMARK(BM_HeightSamples);

void BM_NormalLookups(benchmark::State& state) {
  i_landman* land = Generated().land;
  const std::vector<t_vec3> pts = RandomPoints(4096);
  std::vector<t_vec3> out(pts.size());
  for (auto _ : state) {
    land->get_normals(pts.data(), out.data(), int32_t(pts.size()), 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}
BENCHMARK(BM_NormalLookups);

// Rays of 1 km with 1 m steps, starting above the highest ground and falling gently, so most
// of them run their whole length or meet the ground far out.
template <bool fine>
void BM_RayTrace1km(benchmark::State& state) {
  i_landman* land = Generated().land;
  float top = 0;
  land->get_max_height(&top);
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> angle(0, 6.2831853f);
  std::vector<std::pair<t_vec3, t_vec3>> rays;
  for (const t_vec3& p : RandomPoints(256)) {
    const float a = angle(rng);
    // The fall is top / 2000 per metre travelled level. With top = 100 that is 0.05, so a ray
    // starting at 101 is still at about 51 after its 1000 m.
    t_vec3 step(std::cos(a), -top / 2000.0f, std::sin(a));
    step.normalize();
    rays.emplace_back(t_vec3(p.x, top + 1.0f, p.z), step);
  }
  int64_t hits = 0;
  for (auto _ : state) {
    for (const auto& [start, step] : rays) {
      // The trace takes the point by non-const pointer, so each pass works on a copy and the
      // stored start stays the same.
      t_vec3 p = start;
      // A return of 0 counts as a hit.
      hits += (fine ? land->trace_ray_fine(&p, &step, 1000.0f) : land->trace_ray(&p, &step, 1000.0f)) == 0;
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
  // The lower bound of 1 keeps the division defined when no iteration ran.
  state.counters["hit_share"] =
      double(hits) / double(std::max<int64_t>(1, int64_t(state.iterations()) * int64_t(rays.size())));
}
BENCHMARK_TEMPLATE(BM_RayTrace1km, false);
BENCHMARK_TEMPLATE(BM_RayTrace1km, true);

void BM_Generate2048(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs a new world, because its grid store must be empty for the grids to be
    // generated again.
    auto world = std::make_unique<t_bench_world>();
    state.ResumeTiming();
    world->Generate();
    benchmark::DoNotOptimize(world->land->get_height_map(nullptr));
    state.PauseTiming();
    // Freed while the timer is paused, so that the teardown is not counted as generation.
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Generate2048)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
