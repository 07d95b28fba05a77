// The headless rasteriser's fill rate: a full-screen textured, blended quad at 1024 x 768
// against a memcpy of the same target, in one run (the goal: the quad within 8x of the copy);
// and the same states over a screen of small triangles (cells of 2 to 128 pixels, each split in
// two), whose cost is mostly each triangle's setup. Where Mesa is installed, its software
// renderer (llvmpipe, on one thread) draws the same quad and triangles in the same states beside
// them: the yardstick of a well-made software rasteriser.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_llvmpipe.h"
#include "gfx.h"
#include "t_math.h"

namespace {

constexpr uint32_t WIDTH = 1024, HEIGHT = 768;

struct t_quad_vertex {
  float x, y, z, u, v;
};

struct t_scene {
  plat::t_graphics* graphics = nullptr;
  plat::t_device* device = nullptr;
  plat::t_texture* texture = nullptr;
  plat::t_vertex_buffer* quad = nullptr;

  t_scene() {
    graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
    plat::t_present_params p;
    p.width = WIDTH;
    p.height = HEIGHT;
    graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &p, &device);
    device->create_texture(256, 256, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture);
    plat::t_locked_rect r;
    texture->lock_rect(0, &r, nullptr, 0);
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) {
        const uint32_t c = 0x80000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &c, 4);
      }
    texture->unlock_rect(0);
    const t_quad_vertex v[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    device->create_vertex_buffer(sizeof v, plat::USAGE_WRITE_ONLY, 0, plat::POOL_MANAGED, &quad);
    void* data = nullptr;
    quad->lock(0, 0, &data, 0);
    std::memcpy(data, v, sizeof v);
    quad->unlock();

    // Pixel coordinates with y down, as the in-game screens set them.
    t_matrix s, t, o, world, scale, move;
    matrix_scaling(&s, 1, -1, 1);
    matrix_translation(&t, -float(WIDTH) / 2, float(HEIGHT) / 2, 0);
    matrix_ortho_lh(&o, float(WIDTH), float(HEIGHT), 1, 100);
    const t_matrix view_proj = s * t * o, id;
    matrix_scaling(&scale, float(WIDTH), float(HEIGHT), 1);
    matrix_translation(&move, 0, 0, 1.001f);
    world = scale * move;
    device->set_transform(plat::TS_WORLD, &world._11);
    device->set_transform(plat::TS_VIEW, &id._11);
    device->set_transform(plat::TS_PROJECTION, &view_proj._11);
    device->set_render_state(plat::RS_LIGHTING, 0);
    device->set_render_state(plat::RS_Z_ENABLE, 0);
    device->set_render_state(plat::RS_ALPHA_BLEND, 1);
    device->set_render_state(plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA);
    device->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA);
    device->set_render_state(plat::RS_TEXTURE_FACTOR, 0xFFC0C0C0);
    device->set_texture_stage_state(0, plat::TSS_COLOR_ARG2, plat::TA_TFACTOR);
    device->set_texture_stage_state(0, plat::TSS_ALPHA_OP, plat::TOP_MODULATE);
    device->set_texture_stage_state(0, plat::TSS_ALPHA_ARG2, plat::TA_TFACTOR);
    device->set_fvf(plat::FVF_XYZ | plat::FVF_TEX1);
    device->set_stream_source(0, quad, 0, sizeof(t_quad_vertex));
    device->set_texture(0, texture);
  }
  ~t_scene() {
    quad->release();
    texture->release();
    device->release();
    graphics->release();
  }
};

void BM_TexturedBlendedQuad(benchmark::State& state) {
  t_scene scene;
  for (auto _ : state) {
    scene.device->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
    benchmark::DoNotOptimize(scene.device->target().pixels.data());
    scene.device->clear_log();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}
BENCHMARK(BM_TexturedBlendedQuad)->Unit(benchmark::kMillisecond);

// The whole target as cells of the given pixels, two triangles each.
std::vector<t_quad_vertex> Cells(float cell) {
  std::vector<t_quad_vertex> v;
  for (float y = 0; y < float(HEIGHT); y += cell)
    for (float x = 0; x < float(WIDTH); x += cell) {
      const float u0 = x / float(WIDTH), v0 = y / float(HEIGHT);
      const float u1 = (x + cell) / float(WIDTH), v1 = (y + cell) / float(HEIGHT);
      const t_quad_vertex a{x, y, 1.001f, u0, v0}, b{x + cell, y, 1.001f, u1, v0};
      const t_quad_vertex c{x, y + cell, 1.001f, u0, v1}, d{x + cell, y + cell, 1.001f, u1, v1};
      v.insert(v.end(), {a, b, c, c, b, d});
    }
  return v;
}

// The whole target as cells of state.range(0) pixels, two triangles each, from the caller's
// memory.
void BM_TexturedBlendedTriangles(benchmark::State& state) {
  t_scene scene;
  t_matrix id;
  scene.device->set_transform(plat::TS_WORLD, &id._11);
  const std::vector<t_quad_vertex> v = Cells(float(state.range(0)));
  const uint32_t triangles = uint32_t(v.size() / 3);
  for (auto _ : state) {
    scene.device->draw_primitive_up(plat::PT_TRIANGLE_LIST, triangles, v.data(), sizeof(t_quad_vertex));
    benchmark::DoNotOptimize(scene.device->target().pixels.data());
    scene.device->clear_log();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
  state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}
BENCHMARK(BM_TexturedBlendedTriangles)->RangeMultiplier(2)->Range(2, 128)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheTarget(benchmark::State& state) {
  std::vector<uint32_t> from(WIDTH * HEIGHT, 0x12345678), to(WIDTH * HEIGHT);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}
BENCHMARK(BM_MemcpyOfTheTarget)->Unit(benchmark::kMillisecond);

#ifdef CORE_BENCH_LLVMPIPE
// llvmpipe on one thread (bench_llvmpipe.h) drawing into a 1024 x 768 colour renderbuffer. The
// states are the rasteriser's above: the same texture sampled nearest, modulated by the colour
// 0xC0C0C0, blended by its alpha, no depth test, pixel coordinates with y down, vertices from the
// caller's memory.
struct t_mesa {
  bench::t_llvmpipe gl{WIDTH, HEIGHT, false};
  bool ready = false;

  t_mesa() {
    if (!gl.ready()) return;
    GLuint texture = 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, HEIGHT, 0, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<uint32_t> pixels(256 * 256);
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) pixels[y * 256 + x] = 0x80000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4ub(0xC0, 0xC0, 0xC0, 0xFF);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    ready = glGetError() == GL_NO_ERROR;
  }

  void draw(const std::vector<t_quad_vertex>& v) {
    glVertexPointer(3, GL_FLOAT, sizeof(t_quad_vertex), &v[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(t_quad_vertex), &v[0].u);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size()));
    glFinish();  // the drawing is done when the call returns, as the rasteriser's is
  }
};

t_mesa& Mesa() {
  static t_mesa mesa;
  return mesa;
}

void BM_LlvmpipeTexturedBlendedQuad(benchmark::State& state) {
  t_mesa& mesa = Mesa();
  if (!mesa.ready) {
    state.SkipWithError("llvmpipe could not be set up");
    return;
  }
  const float w = float(WIDTH), h = float(HEIGHT);
  const t_quad_vertex a{0, 0, 0, 0, 0}, b{w, 0, 0, 1, 0}, c{0, h, 0, 0, 1}, d{w, h, 0, 1, 1};
  const std::vector<t_quad_vertex> v = {a, b, c, c, b, d};
  for (auto _ : state) mesa.draw(v);
  state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}
BENCHMARK(BM_LlvmpipeTexturedBlendedQuad)->Unit(benchmark::kMillisecond);

void BM_LlvmpipeTexturedBlendedTriangles(benchmark::State& state) {
  t_mesa& mesa = Mesa();
  if (!mesa.ready) {
    state.SkipWithError("llvmpipe could not be set up");
    return;
  }
  const std::vector<t_quad_vertex> v = Cells(float(state.range(0)));
  for (auto _ : state) mesa.draw(v);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() / 3));
  state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}
BENCHMARK(BM_LlvmpipeTexturedBlendedTriangles)->RangeMultiplier(2)->Range(2, 128)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
