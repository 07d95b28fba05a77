// The demo level's generation (data/demo: its 1024 x 1024 map, materials, radiosity, clip map
// and flora) run twice in one level folder, as a player starts the level twice: the first run
// generates the grids and writes them to the level's grid cache (levpack.cd), the second takes
// them from it.
//
// - DemoLevel/Terrain: the terrain's two generation steps alone (heights, variance, noise and
//   normals: the grids "_height", "_roughts" and "_normals"), the level otherwise loaded and
//   linked. The goal: the second run at least 3 times faster than the first.
// - DemoLevel/Whole: every generation step of the level (its materials, radiosity, clip map and
//   flora as well), of which the materials' lighting, the textures, the clip map and the flora
//   are made anew in both runs.
//
// Each iteration runs both in a fresh folder. The measured time is the second run's; the
// counters give both runs and their ratio, the cache's size and the grids it holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_scratch.h"
#include "h_archive.h"
#include "h_objman.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "temp_dir.h"

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";

using t_clock = std::chrono::steady_clock;

double Since(t_clock::time_point start) { return std::chrono::duration<double>(t_clock::now() - start).count(); }

// Page faults of the process so far (first touches of fresh memory, most of them).
uint64_t PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
}

// One run of the level in the current folder: its program cache loaded and linked, then every
// generation step, or the terrain's two alone. Seconds of the generation, or a negative value
// when the level cannot be made; *faults receives the page faults of the generation.
double RunLevel(bool terrain_only, std::string* error, uint64_t* faults) {
  h_objman man("", CORE_BIN_DIR);
  std::string run;
  t_strings skipped;
  if (man.LoadCache(DEMO + "/world.ca", &run, false, &skipped) != 0) {
    *error = "the demo level's program cache does not load";
    return -1;
  }
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  h_object* object = nullptr;
  auto* generprior =
      man.FindObject("i_generprior:generprior", &object) == 0 ? dynamic_cast<i_generprior*>(object) : nullptr;
  if (!generprior) {
    *error = "the demo level has no generation scheduler";
    return -1;
  }
  auto* land = man.FindObject("i_landman:landman", &object) == 0 ? dynamic_cast<i_landman*>(object) : nullptr;
  if (!land) {
    *error = "the demo level has no terrain";
    return -1;
  }
  const uint64_t faults_before = PageFaults();
  const auto start = t_clock::now();
  if (terrain_only) {
    land->Message(MSG_ENABLE, nullptr);  // heights
    land->Message(MSG_ENABLE, nullptr);  // variance, noise and normals
  } else {
    generprior->generate();
  }
  int32_t size = 0;
  // The normals are read as a vehicle's first step reads them.
  const uint32_t* normals = land->get_normal_map(&size);
  const double seconds = Since(start);
  *faults = PageFaults() - faults_before;
  if (!normals || size <= 0) {
    *error = "the demo level's terrain made no grids";
    return -1;
  }
  return seconds;
}

void BM_DemoLevel(benchmark::State& state, bool terrain_only) {
  bench::Scratch();
  const std::string home = std::filesystem::current_path().string();
  double first = 0, second = 0;
  uint64_t faults_first = 0, faults_second = 0;
  uint64_t cache_bytes = 0;
  size_t cached = 0;
  for (auto _ : state) {
    const std::string game = test_support::make_temp_dir("level");
    test_support::copy_file(DEMO + "/env.pd", game + "/env.pd");
    test_support::copy_file(DEMO + "/levels/level01/level.pd", game + "/levels/level01/level.pd");
    std::filesystem::current_path(game);
    std::string error;
    uint64_t fa = 0, fb = 0;
    const double a = RunLevel(terrain_only, &error, &fa);
    const double b = a < 0 ? a : RunLevel(terrain_only, &error, &fb);
    std::filesystem::current_path(home);
    if (b < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    first += a;
    second += b;
    faults_first += fa;
    faults_second += fb;
    const std::string pack = game + "/levels/level01/levpack.cd";
    std::map<std::string, t_archive_index_item> index;
    cache_bytes = std::filesystem::file_size(pack);
    cached = h_archive::ReadIndex(pack, index) ? index.size() : 0;
    std::filesystem::remove_all(game);
    state.SetIterationTime(b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_s"] = first / n;
  state.counters["second_s"] = second / n;
  state.counters["ratio"] = second > 0 ? first / second : 0;
  state.counters["faults_first"] = static_cast<double>(faults_first) / n;
  state.counters["faults_second"] = static_cast<double>(faults_second) / n;
  state.counters["cache_MB"] = static_cast<double>(cache_bytes) / (1 << 20);
  state.counters["grids"] = static_cast<double>(cached);
}
BENCHMARK_CAPTURE(BM_DemoLevel, Terrain, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DemoLevel, Whole, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
