// The pack archive codec: each pass over 64 MB of grid-like data (runs and gentle slopes, as
// terrain and material grids are), and the record checksum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "archive_codec.h"
#include "h_archive.h"

namespace {

// This is 67,108,864 bytes, and each of the four data sets is exactly this long. It must stay
// even, because the 16-bit passes take half of it as their element count.
constexpr size_t BYTES = 64u << 20;

// 16-bit heights that climb and fall slowly, with flat stretches: what difference and run-length
// coding are made for.
const std::vector<uint8_t>& GridData() {
  // Built on the first call, which comes while InPlace's arguments are evaluated and so before its
  // timed loop. The fixed seed gives the same bytes in every run.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(BYTES);
    std::mt19937 rng(7);
    uint32_t height = 1000;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      // One sample in four draws a step of -1, 0 or +1. The -1 comes from unsigned wrap-around,
      // which the 32-bit addition turns back into a decrease.
      if (rng() % 4 == 0) height += (rng() % 3) - 1;
      // High byte first: the starting height 1000 (0x03E8) is stored as 03 E8.
      v[i] = static_cast<uint8_t>(height >> 8);
      v[i + 1] = static_cast<uint8_t>(height);
    }
    return v;
  }();
  return data;
}

// Runs of a few byte values, each run up to a few hundred bytes long.
const std::vector<uint8_t>& RunData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v;
    v.reserve(BYTES);
    // Runs are 1 to 300 bytes of a value from 0 to 3. The last run is cut to the room left, so the
    // vector ends at exactly BYTES and never outgrows its reservation.
    std::mt19937 rng(8);
    while (v.size() < BYTES) v.insert(v.end(), std::min<size_t>(rng() % 300 + 1, BYTES - v.size()), rng() % 4);
    return v;
  }();
  return data;
}

// Times a pass that rewrites its buffer. The source is copied once, before timing, because the
// data sets are shared between benchmarks and must stay unchanged. The copy is not refreshed, so
// each iteration works on what the one before left.
template <class F>
void InPlace(benchmark::State& state, const std::vector<uint8_t>& source, F pass) {
  std::vector<uint8_t> work = source;
  for (auto _ : state) {
    pass(work.data(), work.size());
    // Makes the compiler treat the buffer's writes as observed, so it cannot drop them.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(work.size()));
}

void BM_DeltaEncode(benchmark::State& s) {
  // The pass takes an element count and an element size, hence n / 2 elements of 2 bytes.
  InPlace(s, GridData(), [](uint8_t* d, size_t n) { DeltaEncode(d, n / 2, 2); });
}
void BM_DeltaDecode(benchmark::State& s) {
  InPlace(s, GridData(), [](uint8_t* d, size_t n) { DeltaDecode(d, n / 2, 2); });
}
void BM_BitDeltaEncode(benchmark::State& s) { InPlace(s, GridData(), BitDeltaEncode); }
void BM_BitDeltaDecode(benchmark::State& s) { InPlace(s, GridData(), BitDeltaDecode); }
void BM_Xor(benchmark::State& s) {
  // Made once, outside the timed loop, and captured by reference.
  t_xor_keys keys;
  InPlace(s, GridData(), [&](uint8_t* d, size_t n) { XorPass(d, n, keys); });
}
void BM_Invert(benchmark::State& s) { InPlace(s, GridData(), InvertPass); }
void BM_Checksum(benchmark::State& s) {
  InPlace(s, GridData(), [](uint8_t* d, size_t n) { benchmark::DoNotOptimize(h_archive::Checksum(d, n)); });
}

// Run-length coding: MB/s of the uncoded size, both ways.
void RleEncodeBench(benchmark::State& state, const std::vector<uint8_t>& data, uint32_t es) {
  t_byte_buffer out;
  RleEncode(data.data(), data.size() / es, es, out);  // the output's memory is mapped once, before timing
  for (auto _ : state) {
    RleEncode(data.data(), data.size() / es, es, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  // Coded size over uncoded size, from the last pass: 16 MB out of 64 MB would give 0.25, and a
  // value above 1 means the data grew.
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(data.size());
}

void RleDecodeBench(benchmark::State& state, const std::vector<uint8_t>& data, uint32_t es) {
  t_byte_buffer coded;
  // Coding happens once, untimed; the loop only decodes, into a buffer already sized for the whole
  // uncoded data.
  RleEncode(data.data(), data.size() / es, es, coded);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    uint64_t produced = 0;
    benchmark::DoNotOptimize(RleDecode(coded.data(), coded.size(), es, out.data(), out.size(), &produced));
    benchmark::ClobberMemory();
  }
  // Counts the uncoded bytes, not the coded ones read, so the rate compares directly with the
  // encoder's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_RleEncodeRuns(benchmark::State& s) { RleEncodeBench(s, RunData(), 1); }
void BM_RleDecodeRuns(benchmark::State& s) { RleDecodeBench(s, RunData(), 1); }
// Heights after difference coding: mostly zero, some +-1.
const std::vector<uint8_t>& DeltaGrid() {
  static const std::vector<uint8_t> data = [] {
    // Works on a copy, as the grid itself is shared with the in-place benchmarks.
    std::vector<uint8_t> v = GridData();
    DeltaEncode(v.data(), v.size() / 2, 2);
    return v;
  }();
  return data;
}
// Element size 2 matches the 16-bit differences, so the coder compares whole differences rather
// than single bytes.
void BM_RleEncodeDeltaGrid(benchmark::State& s) { RleEncodeBench(s, DeltaGrid(), 2); }
void BM_RleDecodeDeltaGrid(benchmark::State& s) { RleDecodeBench(s, DeltaGrid(), 2); }
// Random bytes: nothing to gain, the worst case for the run coder.
const std::vector<uint8_t>& Noise() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(BYTES);
    std::mt19937 rng(9);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
  }();
  return data;
}
void BM_RleEncodeNoise(benchmark::State& s) { RleEncodeBench(s, Noise(), 1); }
void BM_RleDecodeNoise(benchmark::State& s) { RleDecodeBench(s, Noise(), 1); }

}  // namespace

BENCHMARK(BM_DeltaEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleEncodeRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleDecodeRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleEncodeDeltaGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleDecodeDeltaGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleEncodeNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleDecodeNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitDeltaEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitDeltaDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Checksum)->Unit(benchmark::kMillisecond);

// Data sets are built on first use, so a filtered run makes only those its benchmarks need.
BENCHMARK_MAIN();
