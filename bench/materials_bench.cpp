// Material hot paths on a 2048 map: the material id under 1024 points against the terrain's
// heights under the same points; and 1000 paint_cell marks along a vehicle's track with one
// texture refresh, against a plain memcpy of the texel rows that refresh copies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench_scratch.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_texman.h"
#include "materials/h_matman.h"
#include "terrain/h_landman.h"

namespace {

// Side of the texture, of both maps and of the row stride in update and BM_MemcpySameRows.
// RandomPoints draws from -1024 to 1024, half of this, so the two have to change together.
constexpr uint32_t SIZE = 2048;

// One texture of the map's size that takes updates of the same size row by row, as a device
// texture would; it can note the rectangles it is handed.
class t_bench_texman final : public i_texman {
 public:
  // 2048 * 2048 texels of 4 bytes take 16 MiB, allocated once here so that no update has to
  // allocate.
  explicit t_bench_texman(i_objman* man) : i_texman(man, "i_texman:texman", OF_CACHED), texels(size_t(SIZE) * SIZE) {}
  // One noted rectangle. The source is a borrowed pointer into the caller's texels, good only
  // while that buffer lives. The destination is an index into texels, not a byte offset.
  struct t_copy {
    const uint32_t* source;
    int32_t width, height;
    size_t destination;
  };
  int32_t load_texture(const std::string&, int32_t, int32_t) override { return 0; }
  int32_t create_texture(const std::string&, int32_t, int32_t, int32_t) override { return 1; }
  int32_t release_texture(int32_t) override { return 0; }
  int32_t set_texture(int32_t, int32_t) override { return 0; }
  int32_t get_info(int32_t, t_texture_desc* out, int32_t) override {
    out->format = TF_X8R8G8B8;
    out->width = out->height = SIZE;
    out->levels = 1;
    return 0;
  }
  void* get_texture(int32_t) override { return nullptr; }
  void* lock(int32_t, int32_t, int32_t*, uint32_t, const t_tex_rect*) override { return nullptr; }
  int32_t unlock(int32_t, int32_t) override { return 1; }
  // The source rectangle gives only the size; data is read as pointing at its first texel already.
  // The pitch is in bytes, hence the division by 4 to step a uint32_t pointer. A destination of
  // top 3, left 5 starts at texel 3 * 2048 + 5 = 6149. Nothing is clipped, so the rectangle must
  // fit the texture.
  int32_t update(int32_t, const t_tex_rect* s, const void* data, int32_t, int32_t pitch, int32_t, const t_tex_rect* d,
                 int32_t, int32_t) override {
    const int32_t w = s->right - s->left, h = s->bottom - s->top;
    const auto* src = static_cast<const uint32_t*>(data);
    const size_t at = size_t(d->top) * SIZE + size_t(d->left);
    if (noting) copies.push_back({src, w, h, at});
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&texels[at + size_t(y) * SIZE], src + size_t(y) * size_t(pitch / 4), size_t(w) * 4);
    return 0;
  }
  int32_t commit(int32_t, int32_t, int32_t) override { return 0; }
  const void* lock_rect(int32_t, const t_tex_rect*, int32_t*, uint32_t) override { return nullptr; }
  int32_t unlock_rect(int32_t) override { return 1; }

  std::vector<uint32_t> texels;
  // Off by default, so that timed refreshes neither grow the list nor pay for it.
  bool noting = false;
  std::vector<t_copy> copies;
};

struct t_bench_world {
  std::string bin = bench::ScratchFolder("bin");
  std::unique_ptr<h_objman> man;
  h_matman* mat = nullptr;
  h_landman* land = nullptr;
  t_bench_texman* tex = nullptr;

  // The order matters: the objects are created and found, then the maps set, then the texture
  // manager linked, and the colour texture is created last, when both its map and its link are in
  // place.
  t_bench_world() {
    std::filesystem::create_directories(bin);
    man = std::make_unique<h_objman>("", bin);
    tex = new t_bench_texman(man.get());
    man->AddToGroup(tex, nullptr);
    for (const char* c : {"i_matman", "i_landman"}) {
      // Skipping two characters turns "i_matman" into the object name "matman", which gives the
      // "i_matman:matman" looked up below.
      t_create_ctx ctx(c + 2, man.get(), nullptr, nullptr);
      man->AddToGroup(GetFactory()->Create(c, &ctx), nullptr);
    }
    h_object* o = nullptr;
    man->FindObject("i_matman:matman", &o);
    mat = dynamic_cast<h_matman*>(o);
    man->FindObject("i_landman:landman", &o);
    land = dynamic_cast<h_landman*>(o);
    std::mt19937 rng(7);
    std::vector<uint8_t> field(size_t(SIZE) * SIZE);
    std::vector<uint16_t> heights(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
      field[i] = uint8_t(rng() % MAT_COUNT);
      // A tilted plane, 3 units up per column and 2 per row. The far corner is 20000 + 2047 * 3 +
      // 2047 * 2 = 30235, well inside 16 bits.
      heights[i] = uint16_t(20000 + (i % SIZE) * 3 + (i / SIZE) * 2);
    }
    mat->set_map(SIZE, field, std::vector<uint32_t>(field.size(), 0xff406525));
    land->set_map(SIZE, 200.0f / 65535.0f, heights);
    // Only the texture manager is linked (by hand): the paths measured need nothing else.
    for (t_link& l : mat->GetLinks())
      if (l.target == "i_texman:texman") l.assign(l.member, tex);
    mat->create_color_texture();
  }
};

// Built on the first call and never deleted. All the benchmarks share it, so marks painted by one
// stay in the map for the next.
t_bench_world& World() {
  static t_bench_world* w = new t_bench_world;
  return *w;
}

// The fixed seed gives the material and the height benchmark the same points, which makes their
// times comparable.
std::vector<t_vec3> RandomPoints(size_t n) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> d(-1024.0f, 1024.0f);
  std::vector<t_vec3> pts(n);
  for (auto& p : pts) p = t_vec3(d(rng), 0, d(rng));
  return pts;
}

void BM_GetMaterials1024(benchmark::State& state) {
  i_matman* mat = World().mat;
  const std::vector<t_vec3> pts = RandomPoints(1024);
  std::vector<uint8_t> out(pts.size());
  for (auto _ : state) {
    mat->get_materials(pts.data(), out.data(), int32_t(pts.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}
BENCHMARK(BM_GetMaterials1024);

void BM_TerrainGetHeights1024(benchmark::State& state) {
  i_landman* land = World().land;
  // Not const, unlike the points above: get_heights has no separate output and works on this
  // array, which goes in again on each iteration.
  std::vector<t_vec3> pts = RandomPoints(1024);
  for (auto _ : state) {
    land->get_heights(pts.data(), int32_t(pts.size()));
    benchmark::DoNotOptimize(pts.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}
BENCHMARK(BM_TerrainGetHeights1024);

// A track of 1000 marks half a metre apart, curving over the map.
std::vector<t_vec3> Track() {
  std::vector<t_vec3> pts(1000);
  for (size_t i = 0; i < pts.size(); ++i) {
    // Runs from 0 to 499.5, so x goes from -200 to 299.5, and the sine, with a period of about
    // 503, makes nearly one full swing.
    const float s = float(i) * 0.5f;
    pts[i] = t_vec3(-200.0f + s, 0, 100.0f * std::sin(s / 80.0f));
  }
  return pts;
}

void PaintAndRefresh(h_matman* mat, const std::vector<t_vec3>& track) {
  for (const t_vec3& p : track) mat->paint_cell(&p, 0xff202020, 0.1f);
  t_msg_data tick = t_msg_data::Float(1.0f);
  mat->Message(MSG_TICK, &tick);
}

void BM_PaintCells1000(benchmark::State& state) {
  t_bench_world& w = World();
  const std::vector<t_vec3> track = Track();
  for (auto _ : state) {
    for (const t_vec3& p : track) w.mat->paint_cell(&p, 0xff202020, 0.1f);
    // The refresh is left out of the time but still done, so that each iteration starts with the
    // marks of the one before already handled.
    state.PauseTiming();
    t_msg_data tick = t_msg_data::Float(1.0f);
    w.mat->Message(MSG_TICK, &tick);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PaintCells1000)->Unit(benchmark::kMicrosecond);

void BM_PaintCells1000AndRefresh(benchmark::State& state) {
  t_bench_world& w = World();
  const std::vector<t_vec3> track = Track();
  for (auto _ : state) PaintAndRefresh(w.mat, track);
  state.counters["rects"] = double(w.tex->copies.size());
}
BENCHMARK(BM_PaintCells1000AndRefresh)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameRows(benchmark::State& state) {
  t_bench_world& w = World();
  // Note once which rows one paint-and-refresh copies.
  w.tex->copies.clear();
  w.tex->noting = true;
  // This untimed run fills the list through update; the loop below then replays it without the
  // material manager.
  PaintAndRefresh(w.mat, Track());
  w.tex->noting = false;
  // A copy of the list, though its source pointers still lead into the buffer that update was
  // handed.
  const auto copies = w.tex->copies;
  size_t bytes = 0;
  for (auto _ : state) {
    // Both sides step by SIZE texels, as t_copy keeps no pitch; this relies on update being given
    // rows of 2048 * 4 = 8192 bytes.
    for (const auto& c : copies)
      for (int32_t y = 0; y < c.height; ++y)
        std::memcpy(&w.tex->texels[c.destination + size_t(y) * SIZE], c.source + size_t(y) * SIZE, size_t(c.width) * 4);
    benchmark::DoNotOptimize(w.tex->texels.data());
  }
  // Counted once, outside the loop, so it is the bytes of one refresh: a 100 by 10 rectangle adds
  // 4000.
  for (const auto& c : copies) bytes += size_t(c.width) * size_t(c.height) * 4;
  state.counters["rects"] = double(copies.size());
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MemcpySameRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
