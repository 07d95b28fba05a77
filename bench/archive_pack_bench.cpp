// Packing a generated 100 MB tree of text and binary files (nested folders included) into a pack
// through h_archive and unpacking it again, against tar creating and extracting the same tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "h_archive.h"

namespace {

namespace fs = std::filesystem;

struct t_tree {
  fs::path root;                   // scratch folder of the run
  std::vector<std::string> files;  // paths relative to root/tree
  uint64_t bytes = 0;
};

// About 100 MB in 400 files of 1 KB to 1 MB over three levels of folders; half of them text.
const t_tree& Tree() {
  static const t_tree tree = [] {
    t_tree t;
    t.root = fs::temp_directory_path() / ("packbench" + std::to_string(getpid()));
    fs::remove_all(t.root);
    std::mt19937 rng(3);
    std::vector<char> data;
    for (int i = 0; t.bytes < (100u << 20); ++i) {
      std::string dir = std::string("d").append(std::to_string(i % 5)).append("/s").append(std::to_string(i % 3));
      if (i % 2) dir += "/x";
      std::string rel = dir + "/f" + std::to_string(i) + (i % 2 ? ".bin" : ".txt");
      size_t size = rng() % 2 ? rng() % 1024 + 1024 : rng() % (1u << 20) + 1;
      data.resize(size);
      for (auto& c : data) c = i % 2 ? static_cast<char>(rng()) : "the tank rolls\n"[rng() % 15];
      fs::create_directories(t.root / "tree" / dir);
      std::FILE* f = std::fopen((t.root / "tree" / rel).c_str(), "wb");
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
      t.files.push_back(rel);
      t.bytes += size;
    }
    std::atexit([] { fs::remove_all(Tree().root); });
    return t;
  }();
  return tree;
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

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void BM_PackTree(benchmark::State& state) {
  const t_tree& t = Tree();
  t_byte_buffer buffer;
  for (auto _ : state) Pack(t, (t.root / "tree.pk").string(), buffer);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

void BM_UnpackTree(benchmark::State& state) {
  const t_tree& t = Tree();
  t_byte_buffer buffer;
  Pack(t, (t.root / "tree.pk").string(), buffer);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.root / "out");
    state.ResumeTiming();
    Unpack((t.root / "tree.pk").string(), t.root / "out", buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

void BM_TarCreate(benchmark::State& state) {
  const t_tree& t = Tree();
  for (auto _ : state) Run("tar -cf " + (t.root / "tree.tar").string() + " -C " + (t.root / "tree").string() + " .");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

void BM_TarExtract(benchmark::State& state) {
  const t_tree& t = Tree();
  Run("tar -cf " + (t.root / "tree.tar").string() + " -C " + (t.root / "tree").string() + " .");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(t.root / "out");
    fs::create_directories(t.root / "out");
    state.ResumeTiming();
    Run("tar -xf " + (t.root / "tree.tar").string() + " -C " + (t.root / "out").string());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

}  // namespace

BENCHMARK(BM_PackTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_UnpackTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
