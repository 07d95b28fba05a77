// The clip map's segment walk over an empty map against the terrain's ray trace, over the same
// 100 m segments on a 1024 x 1024 terrain: a segment test asks both, so the walk should cost no
// more than the trace.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench_scratch.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_clipman.h"
#include "i_landgen.h"
#include "terrain/h_landman.h"

namespace {

constexpr uint32_t SIZE = 1024;
constexpr float LENGTH = 100.0f;

struct t_world {
  std::string bin = bench::ScratchFolder("bin");
  std::unique_ptr<h_objman> man;
  h_landman* land = nullptr;
  i_clipman* clip = nullptr;

  t_world() {
    std::filesystem::create_directories(bin);
    man = std::make_unique<h_objman>("", bin);
    land = dynamic_cast<h_landman*>(Create("i_landman", "landman"));
    auto* gen = dynamic_cast<i_landgen*>(Create("i_landgen", "landgen"));
    std::vector<uint16_t> heights(size_t(SIZE) * SIZE);
    gen->generate(heights.data(), 64, SIZE);
    land->set_map(SIZE, 200.0f / 65535.0f, heights);
    Create("i_generprior", "generprior");
    Create("i_floraman", "floraman");  // no kinds: it is never asked over an empty map
    clip = dynamic_cast<i_clipman*>(Create("i_clipman", "clipman"));
    clip->Message(MSG_LINK, nullptr);
    clip->get_clip_map(nullptr);
  }
  h_object* Create(const std::string& iface, const std::string& instance) {
    t_create_ctx ctx(instance, man.get(), nullptr, nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    man->AddToGroup(o, nullptr);
    return o;
  }
};

t_world& World() {
  static t_world* world = new t_world;
  return *world;
}

// Segments of 100 m in every direction, just above the highest ground so that the terrain trace
// runs its whole length, as the walk over an empty map does.
std::vector<t_segment> Segments() {
  float top = 0;
  World().land->get_max_height(&top);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-512.0f, 512.0f), angle(0.0f, 6.2831853f);
  std::vector<t_segment> out(512);
  for (t_segment& s : out) {
    const float a = angle(rng);
    s.from = t_vec3(pos(rng), top + 1.0f, pos(rng));
    s.to = s.from + t_vec3(std::cos(a), 0.0f, std::sin(a)) * LENGTH;
  }
  return out;
}

void BM_ClipWalkEmpty100m(benchmark::State& state) {
  i_clipman* clip = World().clip;
  const std::vector<t_segment> segments = Segments();
  int64_t met = 0;
  for (auto _ : state) {
    for (const t_segment& s : segments) {
      t_flora_query q;
      q.from = s.from;
      q.to = s.to;
      met += clip->trace_segment(&q) == 0;
    }
  }
  benchmark::DoNotOptimize(met);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segments.size()));
}
BENCHMARK(BM_ClipWalkEmpty100m);

void BM_TerrainTrace100m(benchmark::State& state) {
  i_landman* land = World().land;
  const std::vector<t_segment> segments = Segments();
  int64_t hits = 0;
  for (auto _ : state) {
    for (const t_segment& s : segments) {
      t_vec3 p = s.from;
      const t_vec3 dir = (s.to - s.from).normalized();
      hits += land->trace_ray(&p, &dir, LENGTH) == 0;
      benchmark::DoNotOptimize(p);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segments.size()));
}
BENCHMARK(BM_TerrainTrace100m);

}  // namespace

BENCHMARK_MAIN();
