// Packing a generated 100 MB tree of text and binary files (nested folders included) into a pack
// through h_archive and unpacking it again, against tar creating and extracting the same tree.
//
// Each runs on disk (a scratch folder under $TMPDIR) and on a tmpfs (/dev/shm, where there is
// one), so the figures show the file system's part. tar runs with its default 10 KB records and
// with 1 MB records (-b 2048). tar is a child process: its CPU time (user and system, from the
// children's resource usage) is the counter child_cpu_ms per run, beside the wall time that is
// measured; the pack runs in the benchmark's own process, whose CPU time is the CPU column.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "h_archive.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum t_place { DISK, TMPFS };

struct t_tree {
  std::unique_ptr<bench::t_scratch_dir> scratch;  // removed, with everything in it, at exit
  fs::path root;                                  // scratch folder of the run
  std::vector<std::string> files;                 // paths relative to root/tree
  uint64_t bytes = 0;
};

// About 100 MB in 400 files of 1 KB to 1 MB over three levels of folders; half of them text.
// The same tree (the same seed) in either place; null when the place has no file system here.
const t_tree* MakeTree(t_place place) {
  const fs::path shm = "/dev/shm";
  std::error_code ec;
  if (place == TMPFS && !fs::is_directory(shm, ec)) return nullptr;
  auto* t = new t_tree;
  t->scratch = std::make_unique<bench::t_scratch_dir>("packbench", place == TMPFS ? shm.string() : std::string());
  t->root = t->scratch->path();
  std::mt19937 rng(3);
  std::vector<char> data;
  for (int i = 0; t->bytes < (100u << 20); ++i) {
    std::string dir = std::string("d").append(std::to_string(i % 5)).append("/s").append(std::to_string(i % 3));
    if (i % 2) dir += "/x";
    std::string rel = dir + "/f" + std::to_string(i) + (i % 2 ? ".bin" : ".txt");
    size_t size = rng() % 2 ? rng() % 1024 + 1024 : rng() % (1u << 20) + 1;
    data.resize(size);
    for (auto& c : data) c = i % 2 ? static_cast<char>(rng()) : "the tank rolls\n"[rng() % 15];
    fs::create_directories(t->root / "tree" / dir);
    std::FILE* f = std::fopen((t->root / "tree" / rel).c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
    std::fclose(f);
    t->files.push_back(rel);
    t->bytes += size;
  }
  return t;
}

const t_tree* Tree(t_place place) {
  // Owned by the statics, so each tree's folder is removed by its destructor at exit.
  static const std::unique_ptr<const t_tree> disk(MakeTree(DISK));
  if (place == DISK) return disk.get();
  static const std::unique_ptr<const t_tree> tmpfs(MakeTree(TMPFS));
  return tmpfs.get();
}

bool ReadFile(const fs::path& path, t_byte_buffer& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  out.resize(static_cast<size_t>(ftello(f)));
  std::fseek(f, 0, SEEK_SET);
  bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

// Every file becomes a record named by its path relative to the tree; the folder text keeps
// its folder.
void Pack(const t_tree& t, const std::string& pack, t_byte_buffer& buffer) {
  fs::remove(pack);
  h_archive a;
  a.Open(pack);
  for (const std::string& rel : t.files) {
    ReadFile(t.root / "tree" / rel, buffer);
    fs::path p(rel);
    t_archive_entry e(p.filename().string() + ", " + p.parent_path().string(), static_cast<int32_t>(buffer.size()), 1,
                      1, buffer.data(), 0);
    if (a.SaveData(e) != 0) std::abort();
  }
}

void Unpack(const std::string& pack, const fs::path& out, t_byte_buffer& buffer) {
  h_archive a;
  if (a.Open(pack) != 0) std::abort();
  std::vector<std::string> names;
  a.List(names, nullptr);
  for (const std::string& name : names) {
    t_archive_entry e(name, 0, 0, 0, nullptr, 0);
    a.IsPresent(e);
    buffer.resize(static_cast<size_t>(e.width) * e.height * e.element_size);
    e.data = buffer.data();
    if (a.LoadData(e) != 0) std::abort();
    fs::create_directories(out / e.folder);
    std::FILE* f = std::fopen((out / e.folder / name).c_str(), "wb");
    std::fwrite(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
  }
}

// The children's CPU time so far (user and system), in seconds.
double ChildCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs a program with its arguments (no shell) and waits for it.
void Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::abort();
}

// tar's arguments for the record size: its default, or -b <blocks of 512 bytes>.
std::vector<std::string> Tar(int blocks, std::vector<std::string> rest) {
  std::vector<std::string> args{"tar"};
  if (blocks > 0) args.insert(args.end(), {"-b", std::to_string(blocks)});
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

const t_tree* TreeOrSkip(benchmark::State& state, t_place place) {
  const t_tree* t = Tree(place);
  if (!t) state.SkipWithError("no tmpfs at /dev/shm");
  return t;
}

void BM_PackTree(benchmark::State& state, t_place place) {
  const t_tree* t = TreeOrSkip(state, place);
  if (!t) return;
  t_byte_buffer buffer;
  for (auto _ : state) Pack(*t, (t->root / "tree.pk").string(), buffer);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t->bytes));
  fs::remove(t->root / "tree.pk");
}

void BM_UnpackTree(benchmark::State& state, t_place place) {
  const t_tree* t = TreeOrSkip(state, place);
  if (!t) return;
  t_byte_buffer buffer;
  Pack(*t, (t->root / "tree.pk").string(), buffer);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t->root / "out");
    state.ResumeTiming();
    Unpack((t->root / "tree.pk").string(), t->root / "out", buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t->bytes));
  fs::remove_all(t->root / "out");
  fs::remove(t->root / "tree.pk");
}

// state.range(0): tar's record size in blocks of 512 bytes, 0 for its default (20).
void BM_TarCreate(benchmark::State& state, t_place place) {
  const t_tree* t = TreeOrSkip(state, place);
  if (!t) return;
  const int blocks = static_cast<int>(state.range(0));
  const std::string tar = (t->root / "tree.tar").string();
  double cpu = 0;
  for (auto _ : state) {
    const double before = ChildCpu();
    Run(Tar(blocks, {"-cf", tar, "-C", (t->root / "tree").string(), "."}));
    cpu += ChildCpu() - before;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t->bytes));
  state.counters["child_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  fs::remove(tar);
}

void BM_TarExtract(benchmark::State& state, t_place place) {
  const t_tree* t = TreeOrSkip(state, place);
  if (!t) return;
  const int blocks = static_cast<int>(state.range(0));
  const std::string tar = (t->root / "tree.tar").string();
  Run(Tar(blocks, {"-cf", tar, "-C", (t->root / "tree").string(), "."}));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t->root / "out");
    fs::create_directories(t->root / "out");
    state.ResumeTiming();
    const double before = ChildCpu();
    Run(Tar(blocks, {"-xf", tar, "-C", (t->root / "out").string()}));
    cpu += ChildCpu() - before;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t->bytes));
  state.counters["child_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  fs::remove_all(t->root / "out");
  fs::remove(tar);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PackTree, disk, DISK)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_TarCreate, disk, DISK)
    ->Arg(0)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_UnpackTree, disk, DISK)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_TarExtract, disk, DISK)
    ->Arg(0)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_PackTree, tmpfs, TMPFS)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_TarCreate, tmpfs, TMPFS)
    ->Arg(0)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_UnpackTree, tmpfs, TMPFS)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_TarExtract, tmpfs, TMPFS)
    ->Arg(0)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

BENCHMARK_MAIN();
