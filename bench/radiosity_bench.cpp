// The ground radiosity on the demo level (data/demo: its 1024 x 1024 map, buildings and flora).
//
// - Generation/Demo: the level's whole generation from an empty grid cache (terrain, materials,
//   clip map, flora, radiosity with the level's "shadows" settings), one run.
// - Rays/StaticTrace: the segments a radiosity of the demo's settings casts (a sun ray of the view
//   range and four rays of 100 m in the hemisphere around the sun from each 8 x 8 window), through
//   the collision service's trace_segment with static_only: terrain, buildings and flora (/0), and
//   the same without the flora (/1, the environment's flora_off).
// - Rays/TerrainOnly: the same segments through the terrain's bare trace_ray. The goal is the
//   static trace within 1.5 times the terrain's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "h_objman.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "temp_dir.h"

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";
constexpr int WINDOW = 8;
constexpr int RAYS = 4;
constexpr float RANGE = 100.0f;

template <class T>
T* Find(i_objman& man, const std::string& name) {
  h_object* o = nullptr;
  if (man.FindObject(name, &o) != 0) return nullptr;
  return dynamic_cast<T*>(o);
}

struct t_demo {
  std::unique_ptr<h_objman> man;
  double seconds = 0;  // the generation
  std::vector<t_segment> segments;
  i_landman* land = nullptr;
  i_coldet* coldet = nullptr;
  std::string error;  // why the level could not be made

  t_demo() {
    const std::string game = bench::ScratchFolder("game");
    // The build's bin folder: its modules find the window system in its lib/.
    const std::string bin = CORE_BIN_DIR;
    test_support::copy_file(DEMO + "/env.pd", game + "/env.pd");
    test_support::copy_file(DEMO + "/levels/level01/level.pd", game + "/levels/level01/level.pd");
    std::filesystem::current_path(game);
    man = std::make_unique<h_objman>("", bin);
    std::string run;
    t_strings skipped;
    if (man->LoadCache(DEMO + "/world.ca", &run, false, &skipped) != 0) {
      error = "the demo level's program cache does not load";
      return;
    }
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    auto* generprior = Find<i_generprior>(*man, "i_generprior:generprior");
    auto* land = Find<i_landman>(*man, "i_landman:landman");
    auto* env = Find<i_env>(*man, "i_env:env");
    coldet = Find<i_coldet>(*man, "i_coldet:coldet");
    if (!generprior || !land || !env || !coldet) {
      error = "the demo level lacks its scheduler, terrain, environment or collision service";
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    generprior->generate();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    this->land = land;
    const t_env_params* p = env->get_params();
    int32_t size = 0;
    land->get_height_map(&size);
    const t_vec3 L = t_vec3(std::sin(p->sun_a), -std::sin(p->sun_b), std::cos(p->sun_a)).normalized();
    const t_vec3 S(-L.x, L.y, -L.z);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float half = float(size) * 0.5f;
    for (int z = 0; z < size; z += WINDOW) {
      for (int x = 0; x < size; x += WINDOW) {
        t_vec3 at(float(x) - half + WINDOW / 2, 0, float(z) - half + WINDOW / 2);
        land->get_heights(&at, 1);
        at.y += 0.1f;
        segments.push_back({at, at + S * p->view_range});
        for (int r = 0; r < RAYS;) {
          t_vec3 d(u(rng), u(rng), u(rng));
          if (d.length() < 1e-7f) continue;
          d = d.normalized();
          if (vec3_dot(d, S) < 0.0f) continue;
          segments.push_back({at, at + d * RANGE});
          ++r;
        }
      }
    }
  }
};

t_demo& Demo() {
  static t_demo demo;
  return demo;
}

void BM_DemoGeneration(benchmark::State& state) {
  if (!Demo().error.empty()) {
    state.SkipWithError(Demo().error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(Demo().seconds);
  state.counters["segments"] = double(Demo().segments.size());
}
BENCHMARK(BM_DemoGeneration)->Name("Generation/Demo")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// With the argument 1 the environment's flora_off is set: the same traces without the flora, to
// show what the clip map's walk costs.
void BM_StaticTrace(benchmark::State& state) {
  t_demo& demo = Demo();
  if (!demo.error.empty()) {
    state.SkipWithError(demo.error.c_str());
    return;
  }
  i_coldet* coldet = demo.coldet;
  t_env_params* params = Find<i_env>(*demo.man, "i_env:env")->get_params();
  const uint32_t flora_off = params->flora_off;
  params->flora_off = static_cast<uint32_t>(state.range(0));
  int64_t hits = 0;
  for (auto _ : state) {
    for (const t_segment& s : demo.segments) {
      t_colhit q;
      q.static_only = 1;
      hits += coldet->trace_segment(&s, &q, nullptr, 0, 0) == 0;
    }
  }
  params->flora_off = flora_off;
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_StaticTrace)->Name("Rays/StaticTrace")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerrainOnly(benchmark::State& state) {
  t_demo& demo = Demo();
  if (!demo.error.empty()) {
    state.SkipWithError(demo.error.c_str());
    return;
  }
  i_landman* land = demo.land;
  int64_t hits = 0;
  for (auto _ : state) {
    for (const t_segment& s : demo.segments) {
      t_vec3 at = s.from;
      const t_vec3 delta = s.to - s.from;
      const t_vec3 step = delta.normalized();
      hits += land->trace_ray(&at, &step, delta.length()) == 0;
    }
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_TerrainOnly)->Name("Rays/TerrainOnly")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
