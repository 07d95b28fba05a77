// The object model's hot paths: message dispatch against a plain virtual call; creating, finding
// and removing many objects; saving and loading a program cache of many small objects.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

#include "core_result.h"
#include "h_objman.h"
#include "world_scale_bench.h"

namespace {

constexpr int OBJECTS = 100000;

using bench::ObjectName;
using bench::Scratch;

const std::string& BinFolder() {
  static const std::string bin = CORE_TEST_BIN_DIR;
  return bin;
}

// ---- dispatch ---------------------------------------------------------------------------------

// The plain virtual call: an indirect call that the compiler cannot resolve or inline, as a
// message to an object of a module is.
struct t_tick_base {
  virtual ~t_tick_base() = default;
  virtual int32_t Tick(t_msg* msg) = 0;
};

struct t_tick_impl : t_tick_base {
  __attribute__((noinline)) int32_t Tick(t_msg*) override {
    ++m_ticks;
    return 0;
  }
  int64_t m_ticks = 0;
};

struct t_tick_other : t_tick_base {
  __attribute__((noinline)) int32_t Tick(t_msg*) override { return 1; }
};

void BM_MessageOneHandler(benchmark::State& state) {
  Scratch();
  h_objman man("", "");
  bench::h_ticker ticker(&man, "i_ticker:t");
  h_object* target = &ticker;
  benchmark::DoNotOptimize(target);
  t_msg_data tick = t_msg_data::Float(0.02f);
  for (auto _ : state) benchmark::DoNotOptimize(target->Message(MSG_TICK, &tick));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageOneHandler);

void BM_VirtualCall(benchmark::State& state) {
  t_tick_impl impl;
  t_tick_other other;
  t_tick_base* target = state.max_iterations > 0 ? static_cast<t_tick_base*>(&impl) : &other;
  benchmark::DoNotOptimize(target);
  t_msg_data tick = t_msg_data::Float(0.02f);
  for (auto _ : state) benchmark::DoNotOptimize(target->Tick(&tick));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VirtualCall);

// ---- create, find, remove -----------------------------------------------------------------------

void BM_CreateFindRemove(benchmark::State& state) {
  Scratch();
  h_objman man("", BinFolder());
  std::vector<std::string> names;
  for (int i = 0; i < OBJECTS; ++i) names.push_back(ObjectName(i));
  std::vector<h_object*> objects(OBJECTS);
  using clock = std::chrono::steady_clock;
  double create_s = 0, find_s = 0, remove_s = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < OBJECTS; ++i) {
      t_msg_create c(names[i], nullptr, nullptr, 1);
      man.Message(MSG_CREATE, &c);
      objects[i] = c.created;
    }
    auto t1 = clock::now();
    for (int i = 0; i < OBJECTS; ++i) {
      h_object* found = nullptr;
      man.FindObject(names[i], &found);
      benchmark::DoNotOptimize(found);
    }
    auto t2 = clock::now();
    for (int i = 0; i < OBJECTS; ++i) man.RemoveObject(objects[i], nullptr);
    auto t3 = clock::now();
    create_s += std::chrono::duration<double>(t1 - t0).count();
    find_s += std::chrono::duration<double>(t2 - t1).count();
    remove_s += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = static_cast<double>(state.iterations()) * OBJECTS;
  state.counters["create_per_s"] = n / create_s;
  state.counters["find_per_s"] = n / find_s;
  state.counters["remove_per_s"] = n / remove_s;
}
BENCHMARK(BM_CreateFindRemove)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// ---- program caches -------------------------------------------------------------------------------

void BM_SaveCache(benchmark::State& state) {
  Scratch();
  h_objman man("", BinFolder());
  bench::FillWorld(man, OBJECTS);
  for (auto _ : state) {
    if (man.SaveCache("bench.ca", nullptr, nullptr) != 0) state.SkipWithError("save failed");
  }
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * OBJECTS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveCache)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The same number of objects, half of them created on behalf of the other half: as many owner
// groups as owners.
void BM_SaveCacheWithOwnerGroups(benchmark::State& state) {
  Scratch();
  h_objman man("", BinFolder());
  bench::FillWorldWithOwnerGroups(man, OBJECTS);
  for (auto _ : state) {
    if (man.SaveCache("owners.ca", nullptr, nullptr) != 0) state.SkipWithError("save failed");
  }
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * OBJECTS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveCacheWithOwnerGroups)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_LoadCache(benchmark::State& state) {
  Scratch();
  {
    h_objman maker("", BinFolder());
    bench::FillWorld(maker, OBJECTS);
    if (maker.SaveCache("load.ca", ObjectName(0).c_str(), nullptr) != 0) state.SkipWithError("save failed");
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto* man = new h_objman("", BinFolder());
    state.ResumeTiming();
    if (man->LoadCache("load.ca", nullptr, false, nullptr) != core::RES_OK) state.SkipWithError("load failed");
    state.PauseTiming();
    delete man;
    state.ResumeTiming();
  }
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * OBJECTS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process between iterations, so that the figures measure the
  // object manager and not the cost of the machine's first touch of fresh pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
