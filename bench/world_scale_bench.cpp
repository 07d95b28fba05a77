// The object manager at the size of a large world: tearing down a world with owner groups,
// the schedulers' pass over their members against a plain loop, FindObject in shuffled order, and
// a program cache loaded and linked by a fresh process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_cpu_time.h"
#include "core_result.h"
#include "h_objman.h"
#include "kernel.h"
#include "t_bin_writer.h"
#include "world/world_groups.h"
#include "world_scale_bench.h"

namespace {

using t_clock = std::chrono::steady_clock;
using bench::CpuSeconds;
using bench::CreateObject;
using bench::ObjectName;
using bench::Scratch;

double Seconds(t_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- teardown ---------------------------------------------------------------------------------

// A world of n objects, half of them created on behalf of the other half (as many owner groups
// as owners), deleted with its manager.
void BM_TeardownWithOwnerGroups(benchmark::State& state) {
  Scratch();
  const int n = static_cast<int>(state.range(0));
  double total = 0, cpu = 0;
  for (auto _ : state) {
    auto* man = new h_objman("", CORE_TEST_BIN_DIR);
    bench::FillWorldWithOwnerGroups(*man, n);
    const auto t0 = t_clock::now();
    const double c0 = CpuSeconds();
    delete man;
    cpu += CpuSeconds() - c0;
    const double s = Seconds(t_clock::now() - t0);
    state.SetIterationTime(s);
    total += s;
  }
  const double objects = static_cast<double>(state.iterations()) * n;
  state.counters["ns_per_object"] = total * 1e9 / objects;
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TeardownWithOwnerGroups)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- scheduler pass ----------------------------------------------------------------------------

// n tickers in the world and in the group "tick"; their order in the plain loop is the
// manager's.
std::vector<h_object*> Tickers(h_objman& man, int n) {
  std::vector<h_object*> out;
  for (int i = 0; i < n; ++i) {
    auto* t = new bench::h_ticker(&man, "i_ticker:t" + std::to_string(i));
    man.AddToGroup(t, nullptr);
    man.AddToGroup(t, "tick");
  }
  for (const outside::t_member& m : outside::GroupMembers(&man, {"tick"})) out.push_back(m.object);
  return out;
}

void SetPerObject(benchmark::State& state, int n) {
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A scheduler's pass: the kept member list, ticking each member.
void BM_SchedulerPass(benchmark::State& state) {
  Scratch();
  const int n = static_cast<int>(state.range(0));
  h_objman man("", "");
  Tickers(man, n);
  outside::t_member_list members;
  const std::vector<std::string> groups{"tick"};
  for (auto _ : state)
    members.ForEach(&man, groups, [](const outside::t_member& m) { outside::SendTick(m.object, 0.025f); });
  SetPerObject(state, n);
}
BENCHMARK(BM_SchedulerPass)->Arg(1000)->Arg(10000);

// The same pass ordered by priority, as the physics scheduler keeps it.
void BM_SchedulerPassByPriority(benchmark::State& state) {
  Scratch();
  const int n = static_cast<int>(state.range(0));
  h_objman man("", "");
  Tickers(man, n);
  outside::t_member_list members(true);
  const std::vector<std::string> groups{"tick"};
  for (auto _ : state)
    members.ForEach(&man, groups, [](const outside::t_member& m) { outside::SendTick(m.object, 0.025f); });
  SetPerObject(state, n);
}
BENCHMARK(BM_SchedulerPassByPriority)->Arg(10000);

// The plain loop over the same objects.
void BM_PlainLoop(benchmark::State& state) {
  Scratch();
  const int n = static_cast<int>(state.range(0));
  h_objman man("", "");
  const std::vector<h_object*> objects = Tickers(man, n);
  for (auto _ : state)
    for (h_object* o : objects) outside::SendTick(o, 0.025f);
  SetPerObject(state, n);
}
BENCHMARK(BM_PlainLoop)->Arg(1000)->Arg(10000);

// ---- FindObject ---------------------------------------------------------------------------------

void BM_FindObjectShuffled(benchmark::State& state) {
  Scratch();
  const int n = static_cast<int>(state.range(0));
  h_objman man("", CORE_TEST_BIN_DIR);
  std::vector<std::string> names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) {
    names.push_back(ObjectName(i));
    CreateObject(man, names.back());
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(12345));
  size_t next = 0;
  for (auto _ : state) {
    h_object* found = nullptr;
    man.FindObject(names[next], &found);
    benchmark::DoNotOptimize(found);
    if (++next == names.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindObjectShuffled)->Arg(100000)->Arg(1000000);

// ---- cold load ------------------------------------------------------------------------------------

constexpr int CACHE_OBJECTS = 100000;
constexpr const char* CHILD_FLAG = "--load-child";

// A cache of i_mark objects, each linked to another in shuffled order, written byte by byte as
// the class saves itself: the link names, then a dword and a short string.
std::string WriteCache() {
  const std::string file = Scratch() + "/cold.ca";
  std::vector<int> peer(CACHE_OBJECTS);
  for (int i = 0; i < CACHE_OBJECTS; ++i) peer[i] = i;
  std::shuffle(peer.begin(), peer.end(), std::mt19937(777));
  t_bin_writer out;
  out.write_u32(CACHE_MAGIC);
  out.write_u32(CACHE_VERSION);
  out.write_u32(CACHE_OBJECTS);
  out.write_string(ObjectName(0));
  for (int i = 0; i < CACHE_OBJECTS; ++i) {
    out.write_string(ObjectName(i));
    out.write_u32(0);
    t_bin_writer data;
    data.write_u32(1);
    data.write_string(ObjectName(peer[i]));
    data.write_u32(static_cast<uint32_t>(i));
    data.write_string("text");
    out.write_u32(static_cast<uint32_t>(data.view().size()));
    out.write_bytes(data.view().data(), data.view().size());
  }
  if (!plat::write_file_replacing(file, out.view().data(), out.view().size())) std::abort();
  return file;
}

// Page faults this process has taken so far (minor ones: first touches of fresh memory).
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Resident bytes of this process.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// In the child: makes a manager over the test modules, then loads the cache with the run flag
// (which links every object and runs the first) and prints the seconds that took, the memory it
// took up, the CPU seconds and the page faults. The manager is left for the process's end.
int LoadChild(const char* file) {
  auto* man = new h_objman("", CORE_TEST_BIN_DIR);
  const double before = ResidentBytes();
  const double faults = PageFaults();
  const double c0 = CpuSeconds();
  const auto t0 = t_clock::now();
  const int32_t r = man->LoadCache(file, nullptr, true, nullptr);
  const double s = Seconds(t_clock::now() - t0);
  const double cpu = CpuSeconds() - c0;
  const double faulted = PageFaults() - faults;
  h_object* any = nullptr;
  man->FindObject(ObjectName(CACHE_OBJECTS / 2), &any);
  if (r != core::RES_OK || !any || !any->LinksResolved()) return 1;
  std::printf("%.9f %.0f %.9f %.0f\n", s, ResidentBytes() - before, cpu, faulted);
  std::fflush(stdout);
  std::_Exit(0);
}

// What a child measured while it loaded the cache.
struct t_load_figures {
  double bytes = 0;   // resident memory the load took up
  double cpu = 0;     // CPU seconds, the kernel's share included
  double faults = 0;  // page faults
};

// Runs this program again as a child that loads the cache; the seconds it measured, or a
// negative number when it failed, and its other figures.
double LoadInFreshProcess(const std::string& file, t_load_figures* figures) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    execl("/proc/self/exe", "world_scale_bench", CHILD_FLAG, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return -1;
  }
  std::string text;
  char buf[64];
  for (ssize_t got; (got = read(fd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(got));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  figures->bytes = std::strtod(end, &end);
  figures->cpu = std::strtod(end, &end);
  figures->faults = std::strtod(end, nullptr);
  return s;
}

void BM_ColdLoadAndLink(benchmark::State& state) {
  Scratch();
  const std::string file = WriteCache();
  t_load_figures figures;
  double cpu_total = 0, faults_total = 0;
  for (auto _ : state) {
    const double s = LoadInFreshProcess(file, &figures);
    cpu_total += figures.cpu;
    faults_total += figures.faults;
    if (s < 0) {
      state.SkipWithError("the child failed to load the cache");
      break;
    }
    state.SetIterationTime(s);
  }
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * CACHE_OBJECTS, benchmark::Counter::kIsRate);
  state.counters["bytes_per_object"] = figures.bytes / CACHE_OBJECTS;
  state.counters["objects_per_cpu_s"] = static_cast<double>(state.iterations()) * CACHE_OBJECTS / cpu_total;
  state.counters["faults_per_object"] = faults_total / (static_cast<double>(state.iterations()) * CACHE_OBJECTS);
}
BENCHMARK(BM_ColdLoadAndLink)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], CHILD_FLAG) == 0) return LoadChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
