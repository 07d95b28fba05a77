// Loading a generated 10 MB parameter file with many blocks, then finding every block and key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "h_pdfile.h"
#include "kernel.h"

namespace {

// Generates a parameter file of at least 10 MiB and times parsing it and looking up its contents.
// The fixture writes the file and keeps the block and key counts, from which the benchmark
// rebuilds the names to look up and the number of hits to expect, so the generated text and those
// lookups must change together.
struct t_fixture {
  std::string path;
  size_t bytes = 0;
  int blocks = 0;
  int keys_per_block = 6;

  t_fixture() {
    path = bench::ScratchFolder("pd") + "/pdfile_bench.pd";
    std::string text;
    text.reserve(11u << 20);
    text += "// generated parameter file\r\n#define SCALE 2.5\r\n{_vars;\r\n  speed, t_float32, 12.5;\r\n}\r\n";
    // The size is tested only between blocks, so the last one is always complete and the text ends
    // slightly past the limit.
    while (text.size() < (10u << 20)) {
      std::string name = "unit_" + std::to_string(blocks++);
      text += "{" + name + ";\r\n  /* a unit of the level */\r\n";
      for (int k = 0; k < keys_per_block; ++k)
        text += "  key" + std::to_string(k) + " = " + std::to_string(k * 17) + ", 0x1F, %SCALE%;  // value " +
                std::to_string(k) + "\r\n";
      text += "  {sub;\r\n    position = 1.0, 2.0, 3.0;\r\n    text = some words here;\r\n  }\r\n}\r\n";
    }
    bytes = text.size();
    plat::write_file_replacing(path, text.data(), text.size());
  }
  ~t_fixture() { std::remove(path.c_str()); }
};

void BM_PdFileLoadAndFind(benchmark::State& state) {
  // Static, so repeated calls of this function share one file, which is deleted at process exit.
  static t_fixture fx;
  std::vector<std::string> block_names, key_names;
  for (int b = 0; b < fx.blocks; ++b) block_names.push_back("unit_" + std::to_string(b));
  for (int k = 0; k < fx.keys_per_block; ++k) key_names.push_back("key" + std::to_string(k));
  size_t found = 0;
  for (auto _ : state) {
    // A fresh object each pass keeps parsing and destruction inside the timing.
    h_pdfile pd;
    pd.Load(fx.path);
    std::string value;
    for (const std::string& name : block_names) {
      t_pd_handle h, sub;
      if (!pd.FindBlock(name, nullptr, &h)) continue;
      for (const std::string& key : key_names) found += pd.FindKeyIn(&h, key, &value);
      if (pd.FindBlock("sub", &*h, &sub)) found += pd.FindKeyIn(&sub, "position", &value);
    }
    benchmark::DoNotOptimize(found);
  }
  // Hits add up over all passes: six keys plus the nested position give 7 per block per pass.
  if (found != static_cast<size_t>(state.iterations()) * fx.blocks * (fx.keys_per_block + 1))
    state.SkipWithError("not every key was found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.bytes));
  state.counters["blocks"] = fx.blocks;
}
BENCHMARK(BM_PdFileLoadAndFind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
