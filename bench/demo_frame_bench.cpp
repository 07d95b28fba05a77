// One frame of a battle on the demo level as the player sees it, with every effect on: the demo's
// terrain (data/demo/env.pd, 1024 x 1024 one-metre cells, generated as battle_world.h does) with
// its three flora kinds, three buildings, a few tanks under way (their belts, dust and track marks
// behind them), two tracers of a 100 mm gun with their glow, a burst a second old (its smoke
// column rising) and one just now (its flash and fireball), a muzzle flash with its smoke and a
// fire burning on the ground, seen from the player's tank through the chase camera the demo's AI
// executor places (12 m behind, 6 m above), drawn at 1024 x 768 by the renderer and the world's
// effects through the headless device. The material fake gives no
// colour map, so the terrain effect shades the ground by the sun (the same vertex-coloured
// triangles); the battle world keeps the water out of the way, so no water sheet is drawn.
//
// - DemoFrame/Renderer: the whole frame as the renderer draws it (the clear, the terrain's mesh
//   built around the camera, the models' boxes, the buildings, the plants, the marks, the dust,
//   the explosions, fire and smoke, the tracers, and the device drawing them).
// - DemoFrame/RendererTexturedGround: the same with the ground drawn as the game draws it, under
//   the material object's colour texture (made here of ground colours, at the texture manager's
//   size for it): each pixel of the ground reads its texel, point sampled, in perspective.
// - DemoFrame/Device: the device alone drawing the frame's draws, recorded as the renderer sent
//   them (gfx_watch_draws): their vertices, transforms and states, on a fresh device.
// - DemoFrame/DeviceOneThread: the same with the rasteriser's bands off: every row drawn by the
//   calling thread, as a renderer without threads would.
// - DemoFrame/Llvmpipe: where Mesa is installed, its software renderer with its own rasteriser
//   threads (bench_llvmpipe.h) drawing the same recorded draws in the same states into a colour
//   and depth target of the same size.
//
// - DemoFrame/Floor: the least pixel work of the frame on one thread: as many pixels as the
//   frame's triangles cover on screen (overdraw included), each depth-tested and written with its
//   colour in runs along the target's rows, with no setup, interpolation, texturing or blending.
//   A frame cannot cost less CPU than this, however many threads share it.
//
// Each is timed over five repetitions of 20 frames. After the runs the program prints what the
// frame holds (draws, triangles and lines, the triangles' visible sizes in pixels: their median,
// mean and counts by size), the medians of the times a frame (the process's CPU time on all its
// threads, and the wall-clock time), the device's times over llvmpipe's, and how much of each
// picture was drawn (pixels other than the clear colour), so that both are seen to draw the same
// frame. Both renderers use every core: on a machine shared with other work the wall-clock times
// measure the wait for a core as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <chrono>

#include "battle_world.h"
#include "bench_cpu_time.h"
#include "bench_llvmpipe.h"
#include "bench_scratch.h"
#include "gfx.h"
#include "gfx_raster.h"
#include "i_camera.h"
#include "i_explgen.h"
#include "i_flamegen.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_timer.h"
#include "i_tracerseff.h"
#include "i_weapons.h"
#include "world_objects.h"

namespace {

using bench::CpuSeconds;
using physic_fakes::t_battle_world;

constexpr uint32_t WIDTH = 1024, HEIGHT = 768;
// The clear colour of the replays: no drawn pixel of the world takes it.
constexpr uint32_t REPLAY_BACKGROUND = 0xFFFF00FFu;
// The chase camera as the demo's AI executor asks the vehicle for it.
constexpr float CAMERA_AHEAD = -12.0f, CAMERA_HEIGHT = 6.0f;
constexpr int WARM_UP = 80;  // ticks (2 s) before the frame: the tanks under way, dust behind them

// ---- the frame's draws, recorded ---------------------------------------------------------------

// A vertex as the world's effects send it: a world position and a colour (0xAARRGGBB).
struct t_world_vertex {
  float x, y, z;
  uint32_t colour;
};
// The same for OpenGL: the colour's bytes in the order red, green, blue, alpha.
struct t_gl_vertex {
  float x, y, z;
  uint8_t rgba[4];
};

struct t_recorded_draw {
  uint32_t type = 0, count = 0;
  t_matrix world, view, projection;
  uint32_t z_enable = 0, z_func = 0, z_write = 0, blend = 0, src_blend = 0, dest_blend = 0;
  std::vector<t_world_vertex> vertices;
  // What OpenGL's fixed pipeline is given: the model-view matrix, the projection with its depth
  // range mapped to OpenGL's, the vertices.
  t_matrix gl_modelview, gl_projection;
  std::vector<t_gl_vertex> gl_vertices;
};

struct t_recording {
  std::vector<t_recorded_draw> draws;
  // Draws whose vertices or states the replays do not reproduce (textures, lighting, culling,
  // another vertex layout): none are expected of the world's effects.
  uint32_t skipped = 0;
};

uint32_t State(plat::t_device* d, uint32_t state) {
  uint32_t v = 0;
  d->get_render_state(state, &v);
  return v;
}
uint32_t StageState(plat::t_device* d, uint32_t stage, uint32_t type) {
  uint32_t v = 0;
  d->get_texture_stage_state(stage, type, &v);
  return v;
}
t_matrix Transform(plat::t_device* d, uint32_t state) {
  t_matrix m;
  d->get_transform(state, &m.m[0][0]);
  return m;
}

// The watcher: each draw of world positions and vertex colours, its transforms and states.
void RecordDraw(void* context, plat::t_device* d, uint32_t type, uint32_t count, const void* vertices,
                uint32_t stride) {
  auto* recording = static_cast<t_recording*>(context);
  uint32_t fvf = 0;
  d->get_fvf(&fvf);
  const bool reproducible = (type == plat::PT_TRIANGLE_LIST || type == plat::PT_LINE_LIST) &&
                            fvf == (plat::FVF_XYZ | plat::FVF_DIFFUSE) && stride >= sizeof(t_world_vertex) &&
                            State(d, plat::RS_LIGHTING) == 0 && State(d, plat::RS_CULL_MODE) == plat::CULL_NONE &&
                            State(d, plat::RS_FILL_MODE) == plat::FILL_SOLID && State(d, plat::RS_ALPHA_TEST) == 0 &&
                            State(d, plat::RS_COLOR_VERTEX) != 0 &&
                            State(d, plat::RS_DIFFUSE_SOURCE) == plat::COLOR_SOURCE_VERTEX &&
                            StageState(d, 0, plat::TSS_COLOR_OP) == plat::TOP_SELECT_ARG1 &&
                            StageState(d, 0, plat::TSS_COLOR_ARG1) == plat::TA_DIFFUSE &&
                            StageState(d, 0, plat::TSS_ALPHA_OP) == plat::TOP_SELECT_ARG1 &&
                            StageState(d, 0, plat::TSS_ALPHA_ARG1) == plat::TA_DIFFUSE;
  if (!reproducible) {
    ++recording->skipped;
    return;
  }
  t_recorded_draw r;
  r.type = type;
  r.count = count;
  r.world = Transform(d, plat::TS_WORLD);
  r.view = Transform(d, plat::TS_VIEW);
  r.projection = Transform(d, plat::TS_PROJECTION);
  r.z_enable = State(d, plat::RS_Z_ENABLE);
  r.z_func = State(d, plat::RS_Z_FUNC);
  r.z_write = State(d, plat::RS_Z_WRITE);
  r.blend = State(d, plat::RS_ALPHA_BLEND);
  r.src_blend = State(d, plat::RS_SRC_BLEND);
  r.dest_blend = State(d, plat::RS_DEST_BLEND);
  const size_t n = size_t(count) * (type == plat::PT_LINE_LIST ? 2 : 3);
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  r.vertices.resize(n);
  r.gl_vertices.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&r.vertices[i], bytes + i * stride, sizeof(t_world_vertex));
    const t_world_vertex& v = r.vertices[i];
    r.gl_vertices[i] = {
        v.x, v.y, v.z, {uint8_t(v.colour >> 16), uint8_t(v.colour >> 8), uint8_t(v.colour), uint8_t(v.colour >> 24)}};
  }
  // Row vectors times the matrices, as OpenGL reads a matrix stored this way; the depth of clip
  // space from [0, w] to OpenGL's [-w, w] (z' = 2 z - w), the same depth in the target.
  r.gl_modelview = r.world * r.view;
  t_matrix depth;
  depth._33 = 2.0f;
  depth._43 = -1.0f;
  r.gl_projection = r.projection * depth;
  recording->draws.push_back(std::move(r));
}

// ---- the frame's triangles in pixels ------------------------------------------------------------

struct t_clip_vertex {
  float x, y, z, w;
};

// The pixels of the target the triangle covers: the triangle clipped to the view volume
// (0 <= z <= w and the sides), projected, its area.
double VisibleArea(const t_clip_vertex (&corners)[3]) {
  t_clip_vertex a[12], b[12];
  int n = 3;
  std::copy(corners, corners + 3, a);
  for (int plane = 0; plane < 6 && n >= 3; ++plane) {
    auto distance = [plane](const t_clip_vertex& v) {
      switch (plane) {
        case 0: return v.w + v.x;
        case 1: return v.w - v.x;
        case 2: return v.w + v.y;
        case 3: return v.w - v.y;
        case 4: return v.z;
        default: return v.w - v.z;
      }
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const t_clip_vertex& p = a[i];
      const t_clip_vertex& q = a[(i + 1) % n];
      const float dp = distance(p), dq = distance(q);
      if (dp >= 0) b[m++] = p;
      if ((dp >= 0) != (dq >= 0)) {
        const float t = dp / (dp - dq);
        b[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, p.w + (q.w - p.w) * t};
      }
    }
    n = m;
    std::copy(b, b + m, a);
  }
  if (n < 3) return 0;
  double twice = 0;
  for (int i = 0; i < n; ++i) {
    const t_clip_vertex& p = a[i];
    const t_clip_vertex& q = a[(i + 1) % n];
    const double px = (p.x / p.w + 1.0) * 0.5 * WIDTH, py = (1.0 - p.y / p.w) * 0.5 * HEIGHT;
    const double qx = (q.x / q.w + 1.0) * 0.5 * WIDTH, qy = (1.0 - q.y / q.w) * 0.5 * HEIGHT;
    twice += px * qy - qx * py;
  }
  return std::fabs(twice) * 0.5;
}

// The upper bounds (pixels) of the size classes the summary counts triangles in.
constexpr double SIZE_CLASSES[] = {2, 8, 32, 128, 512, 2048, 1e300};

struct t_frame_sizes {
  size_t triangles = 0, lines = 0, on_screen = 0;
  double median = 0, mean = 0, total = 0;  // pixels per triangle on screen; all of them
  size_t in_class[std::size(SIZE_CLASSES)] = {};
};

t_frame_sizes Sizes(const t_recording& recording) {
  t_frame_sizes s;
  std::vector<double> areas;
  for (const t_recorded_draw& d : recording.draws) {
    if (d.type == plat::PT_LINE_LIST) {
      s.lines += d.count;
      continue;
    }
    s.triangles += d.count;
    const t_matrix m = d.world * d.view * d.projection;
    for (size_t i = 0; i + 2 < d.vertices.size(); i += 3) {
      t_clip_vertex c[3];
      for (int k = 0; k < 3; ++k) {
        const t_world_vertex& v = d.vertices[i + size_t(k)];
        c[k] = {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43, v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44};
      }
      const double area = VisibleArea(c);
      if (area > 0) areas.push_back(area);
    }
  }
  s.on_screen = areas.size();
  if (areas.empty()) return s;
  for (double a : areas) {
    s.total += a;
    ++s.in_class[size_t(std::upper_bound(std::begin(SIZE_CLASSES), std::end(SIZE_CLASSES), a) - SIZE_CLASSES)];
  }
  s.mean = s.total / static_cast<double>(areas.size());
  std::nth_element(areas.begin(), areas.begin() + std::ptrdiff_t(areas.size() / 2), areas.end());
  s.median = areas[areas.size() / 2];
  return s;
}

// Pixels drawn: those not of the replays' clear colour (alpha aside).
size_t DrawnPixels(const std::vector<uint32_t>& pixels) {
  return size_t(std::count_if(pixels.begin(), pixels.end(),
                              [](uint32_t p) { return (p & 0xFFFFFFu) != (REPLAY_BACKGROUND & 0xFFFFFFu); }));
}

// Pixels whose colour differs by more than 8 in a channel (alpha aside).
size_t DifferentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const int ca = int((a[i] >> shift) & 0xFF), cb = int((b[i] >> shift) & 0xFF);
      if (std::abs(ca - cb) > 8) {
        ++n;
        break;
      }
    }
  return n;
}

// ---- the world -----------------------------------------------------------------------------------

// The battle world with the renderer (1024 x 768), the terrain effect and the tracers; the
// player's tank and four more ahead of it, driven for WARM_UP ticks; the camera at the player's
// chase camera; one frame drawn and its draws recorded.
struct t_demo_frame {
  std::unique_ptr<t_battle_world> world;
  i_renderman* renderer = nullptr;
  t_recording recording;
  size_t vehicles = 0, vehicles_in_frame = 0;
  std::string error;

  t_demo_frame() {
    // Buildings on both sides of the tanks' way, in the view.
    const std::vector<physic_fakes::t_battle_building> buildings = {
        {-24, -20, t_vec3(6, 5, 5), 0.3f}, {26, 10, t_vec3(8, 6, 6), 0.0f}, {-14, 30, t_vec3(10, 4, 6), 0.5f}};
    world =
        std::make_unique<t_battle_world>(bench::ScratchFolder("bin"), bench::ScratchFolder("level"), true, buildings);
    if (!world->error.empty()) {
      error = world->error;
      return;
    }
    t_battle_world& w = *world;
    renderer =
        dynamic_cast<i_renderman*>(w.Create("i_renderman", "renderman", test_support::renderer_record(WIDTH, HEIGHT)));
    auto* tracers = dynamic_cast<i_tracerseff*>(w.Create("i_tracerseff", "tracerseff"));
    h_object* land = w.Create("i_landeff", "landeff");
    auto* camera = w.Find<i_camera>("i_camera:camera");
    if (!renderer || !tracers || !land || !camera) {
      error = "the renderer, the effects or the camera are not created";
      return;
    }
    // The effects made before the renderer find it now and join its groups.
    for (const char* name :
         {"i_renderman:renderman", "i_landeff:landeff", "i_tracerseff:tracerseff", "i_modelseff:modelseff",
          "i_pileff:pileff", "i_explgen:explgen", "i_flamegen:flamegen", "i_trackeff:trackeff",
          "i_buildingseff:buildingseff", "i_floraeff:main", "i_floraeff:second", "i_floraeff:bushes"})
      if (h_object* o = w.Find<h_object>(name)) o->Message(MSG_LINK, nullptr);
    // The player's tank, and four more ahead of it in the view, all heading +z.
    const float places[][2] = {{0, -60}, {-9, -38}, {8, -30}, {-2, -12}, {16, 5}};
    for (size_t i = 0; i < std::size(places); ++i)
      if (!w.Tank("tank" + std::to_string(i), places[i][0], places[i][1], 0.0f, 0.8f + 0.05f * float(i), 0.85f)) {
        error = "a tank is not created";
        return;
      }
    h_tracked* player = w.tanks[0];
    player->get_view_matrix(nullptr, 0, 1, CAMERA_AHEAD, CAMERA_HEIGHT, 0.0f);  // the chase camera follows
    w.Join();
    for (int k = 0; k < WARM_UP; ++k) w.Tick();
    t_matrix eye, view;
    player->get_view_matrix(&eye, 0, 1, CAMERA_AHEAD, CAMERA_HEIGHT, 0.0f);
    if (!matrix_inverse(&view, nullptr, &eye)) {
      error = "the chase camera has no view";
      return;
    }
    camera->set_placement(view, t_vec3(eye._41, eye._42, eye._43));
    // Two shots in flight from the player's tank toward the ones ahead.
    for (size_t target : {size_t(2), size_t(4)}) {
      t_tracer_req shot;
      shot.tail = w.tanks[0]->hull.position + t_vec3(0, 2.2f, 4.0f);
      shot.head = shot.tail + (w.tanks[target]->hull.position - shot.tail) * 0.4f;
      shot.colour_a = shot.colour_b = 0xFFFFEE40u;
      shot.width = 1.2f;  // a 100 mm gun's
      uint32_t handle = 0;
      tracers->add_tracer(&handle, &shot);
    }
    // The explosions, the muzzle flash and its smoke, and the fire, at the effects' clock: one
    // burst a second before the frame, the rest now.
    auto* explgen = w.Find<i_explgen>("i_explgen:explgen");
    auto* flamegen = w.Find<i_flamegen>("i_flamegen:flamegen");
    auto* timer = w.Find<i_timer>("i_timer:timer");
    if (!explgen || !flamegen || !timer) {
      error = "the effect services or the timer are not created";
      return;
    }
    static t_weapon_data cannon;
    cannon.calibre = 0.1f;
    static t_ammo_data high_explosive;
    high_explosive.charge_coef = 0.1f;
    high_explosive.mass = 15.0f;
    auto burst_near = [&](size_t target, float side) {
      t_vec3 at = w.tanks[target]->hull.position + t_vec3(side, 0, 3.0f);
      w.land->get_heights(&at, 1);
      const t_effect_explosion burst(&cannon, &high_explosive, at, t_vec3(0, 0, 1), 300.0f, 1, t_vec3(0, 1, 0));
      explgen->spawn(&burst.head);
    };
    renderer->Message(MSG_FRAME, nullptr);
    burst_near(4, 6.0f);
    timer->tick(1.0f);
    renderer->Message(MSG_FRAME, nullptr);
    burst_near(2, -5.0f);
    const t_vec3 muzzle = w.tanks[0]->hull.position + t_vec3(0, 2.2f, 4.5f);
    const t_effect_muzzle flash(muzzle, t_vec3(0, 0, 900.0f), &cannon, t_vec3());
    explgen->spawn(&flash.head);
    const t_effect_gun_smoke smoke(muzzle, t_vec3(0, 0, 1), 1.0f, 0, 0);
    explgen->spawn(&smoke.head);
    t_vec3 ground = w.tanks[3]->hull.position + t_vec3(-7.0f, 0, 2.0f);
    w.land->get_heights(&ground, 1);
    const t_flame_entry fire{
        t_effect_puff(ground, t_vec3(1.5f, 4.0f, 1.5f), 0, 10.0f, 3.0f, 1, 0.8f, 1), 30.0f, 0, 3, 4.0f, 0, 0};
    flamegen->start(&fire, 1);
    timer->tick(0.05f);
    renderer->Message(MSG_FRAME, nullptr);  // every member told of the device
    plat::gfx_watch_draws(&RecordDraw, &recording);
    renderer->Message(MSG_FRAME, nullptr);
    plat::gfx_watch_draws(nullptr, nullptr);
    if (recording.draws.empty()) error = "the frame sent no draws";
    // The tanks whose hull's middle the camera sees.
    const t_matrix m = view * (recording.draws.empty() ? t_matrix() : recording.draws[0].projection);
    vehicles = w.tanks.size();
    for (h_tracked* t : w.tanks) {
      const t_vec3 p = t->hull.position;
      const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
                  y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
      const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43,
                  cw = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
      if (cw > 0 && std::fabs(x) <= cw && std::fabs(y) <= cw && z >= 0 && z <= cw) ++vehicles_in_frame;
    }
  }
};

t_demo_frame& Frame() {
  static t_demo_frame* frame = new t_demo_frame;
  return *frame;
}

// ---- the figures ---------------------------------------------------------------------------------

// A benchmark's runs: CPU and wall-clock milliseconds a frame, one entry per run.
struct t_times {
  std::vector<double> cpu, wall;
  bool empty() const { return cpu.empty(); }
};

struct t_figures {
  t_times renderer, renderer_textured, device, device_one_thread, llvmpipe, floor;
  std::vector<uint32_t> device_picture, device_one_thread_picture, llvmpipe_picture;
};
t_figures& Figures() {
  static t_figures figures;
  return figures;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the body as the benchmark's loop and keeps its mean CPU and wall-clock milliseconds per
// iteration.
template <class F>
void Timed(benchmark::State& state, t_times* out, F&& body) {
  const double c0 = CpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  out->cpu.push_back((CpuSeconds() - c0) * 1e3 / iterations);
  out->wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count() /
                      iterations);
}

void BM_Renderer(benchmark::State& state) {
  t_demo_frame& f = Frame();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  Timed(state, &Figures().renderer, [&] {
    f.renderer->Message(MSG_FRAME, nullptr);
    benchmark::DoNotOptimize(f.renderer->get_frame());
  });
}

// The material object's colour texture at the texture manager, laid over the map as the game lays
// it: ground colours, a little different from texel to texel. 0 where it cannot be made.
int32_t GroundTexture(t_battle_world& w) {
  auto* texman = w.Find<i_texman>("i_texman:texman");
  if (!texman) return 0;
  const int32_t texture = texman->create_texture("i_matman:matman_errcolor", 101, 0, -1);
  t_texture_desc desc;
  if (!texture || texman->get_info(texture, &desc, 0) != 0 || desc.width == 0 || desc.height == 0) return 0;
  std::vector<uint32_t> texels(size_t(desc.width) * desc.height);
  uint32_t seed = 0x9E3779B9u;
  for (uint32_t& t : texels) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t v = seed >> 24;
    t = 0xFF000000u | ((70 + v % 50) << 16) | ((80 + (v >> 2) % 40) << 8) | (40 + (v >> 4) % 20);
  }
  const t_tex_rect all{0, 0, int32_t(desc.width), int32_t(desc.height)};
  if (texman->update(texture, &all, texels.data(), TF_X8R8G8B8, int32_t(desc.width) * 4, 0, nullptr, 0, -1) != 0 ||
      texman->commit(texture, 0, -1) != 0)
    return 0;
  return texture;
}

void BM_RendererTexturedGround(benchmark::State& state) {
  t_demo_frame& f = Frame();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  static const int32_t texture = GroundTexture(*f.world);
  auto* matman = f.world->Find<physic_fakes::t_fake_matman>("i_matman:matman");
  if (!texture || !matman) {
    state.SkipWithError("the ground's colour texture is not made");
    return;
  }
  matman->color_texture = texture;
  f.renderer->Message(MSG_FRAME, nullptr);  // the ground's mesh takes its coordinates
  Timed(state, &Figures().renderer_textured, [&] {
    f.renderer->Message(MSG_FRAME, nullptr);
    benchmark::DoNotOptimize(f.renderer->get_frame());
  });
  matman->color_texture = 0;
}

// The recorded draws through a device of our own in their states.
void DrawOnDevice(plat::t_device* d, const t_recording& recording) {
  d->clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, REPLAY_BACKGROUND, 1.0f, 0);
  for (const t_recorded_draw& r : recording.draws) {
    d->set_transform(plat::TS_WORLD, &r.world.m[0][0]);
    d->set_transform(plat::TS_VIEW, &r.view.m[0][0]);
    d->set_transform(plat::TS_PROJECTION, &r.projection.m[0][0]);
    d->set_fvf(plat::FVF_XYZ | plat::FVF_DIFFUSE);
    d->set_texture(0, nullptr);
    d->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
    d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
    d->set_texture_stage_state(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
    d->set_texture_stage_state(0, plat::TSS_ALPHA_ARG1, plat::TA_DIFFUSE);
    d->set_texture_stage_state(1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    d->set_texture_stage_state(1, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
    d->set_render_state(plat::RS_LIGHTING, 0);
    d->set_render_state(plat::RS_COLOR_VERTEX, 1);
    d->set_render_state(plat::RS_DIFFUSE_SOURCE, plat::COLOR_SOURCE_VERTEX);
    d->set_render_state(plat::RS_CULL_MODE, plat::CULL_NONE);
    d->set_render_state(plat::RS_Z_ENABLE, r.z_enable);
    d->set_render_state(plat::RS_Z_FUNC, r.z_func);
    d->set_render_state(plat::RS_Z_WRITE, r.z_write);
    d->set_render_state(plat::RS_ALPHA_BLEND, r.blend);
    d->set_render_state(plat::RS_SRC_BLEND, r.src_blend);
    d->set_render_state(plat::RS_DEST_BLEND, r.dest_blend);
    d->draw_primitive_up(r.type, r.count, r.vertices.data(), sizeof(t_world_vertex));
  }
}

// The recorded draws through a fresh device, in bands over the rasteriser's threads or on the
// calling thread alone.
void DeviceFrames(benchmark::State& state, bool bands, t_times* times, std::vector<uint32_t>* picture) {
  t_demo_frame& f = Frame();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  plat::t_graphics* graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
  plat::t_present_params p;
  p.width = WIDTH;
  p.height = HEIGHT;
  plat::t_device* device = nullptr;
  if (!graphics || graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &p, &device) != plat::GFX_OK) {
    state.SkipWithError("no device");
    return;
  }
  plat::raster::set_bands(bands ? plat::raster::t_bands::AUTO : plat::raster::t_bands::OFF);
  Timed(state, times, [&] {
    DrawOnDevice(device, f.recording);
    benchmark::DoNotOptimize(device->target().pixels.data());
    device->clear_log();
  });
  plat::raster::set_bands(plat::raster::t_bands::AUTO);
  *picture = device->target().pixels;
  device->release();
  graphics->release();
}

void BM_Device(benchmark::State& state) { DeviceFrames(state, true, &Figures().device, &Figures().device_picture); }
void BM_DeviceOneThread(benchmark::State& state) {
  DeviceFrames(state, false, &Figures().device_one_thread, &Figures().device_one_thread_picture);
}

void BM_Floor(benchmark::State& state) {
  t_demo_frame& f = Frame();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const size_t pixels = size_t(WIDTH) * HEIGHT, fragments = static_cast<size_t>(Sizes(f.recording).total);
  std::vector<uint32_t> colour(pixels, REPLAY_BACKGROUND);
  std::vector<float> depth(pixels, 1.0f);
  Timed(state, &Figures().floor, [&] {
    std::fill(depth.begin(), depth.end(), 1.0f);
    // Layer after layer over the target, each nearer than the last, so that every pixel passes.
    float z = 0.999f;
    uint32_t c = 0xFF204060u;
    for (size_t left = fragments; left > 0; z -= 1e-3f, c += 0x010101u) {
      const size_t n = std::min(left, pixels);
      for (size_t i = 0; i < n; ++i)
        if (z < depth[i]) {
          depth[i] = z;
          colour[i] = c;
        }
      left -= n;
    }
    benchmark::DoNotOptimize(colour.data());
    benchmark::DoNotOptimize(depth.data());
  });
}

#ifdef CORE_BENCH_LLVMPIPE
GLenum GlCompare(uint32_t func) { return GL_NEVER + std::clamp<uint32_t>(func, plat::CMP_NEVER, plat::CMP_ALWAYS) - 1; }

GLenum GlBlend(uint32_t factor) {
  switch (factor) {
    case plat::BLEND_ZERO: return GL_ZERO;
    case plat::BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case plat::BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case plat::BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case plat::BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case plat::BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case plat::BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case plat::BLEND_DEST_COLOR: return GL_DST_COLOR;
    case plat::BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// The recorded draws through llvmpipe in the same states: vertex colours, no lighting or
// texture, no culling, the depth test and write and the blend as recorded.
void DrawOnLlvmpipe(const t_recording& recording) {
  glClearColor(1, 0, 1, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (const t_recorded_draw& r : recording.draws) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&r.gl_projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&r.gl_modelview.m[0][0]);
    if (r.z_enable) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GlCompare(r.z_func));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(r.z_write ? GL_TRUE : GL_FALSE);
    if (r.blend) {
      glEnable(GL_BLEND);
      glBlendFunc(GlBlend(r.src_blend), GlBlend(r.dest_blend));
    } else {
      glDisable(GL_BLEND);
    }
    glVertexPointer(3, GL_FLOAT, sizeof(t_gl_vertex), &r.gl_vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(t_gl_vertex), r.gl_vertices[0].rgba);
    glDrawArrays(r.type == plat::PT_LINE_LIST ? GL_LINES : GL_TRIANGLES, 0, GLsizei(r.gl_vertices.size()));
  }
  glFinish();  // the drawing is done when the call returns, as the device's is
}

void BM_Llvmpipe(benchmark::State& state) {
  t_demo_frame& f = Frame();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  static bench::t_llvmpipe gl(WIDTH, HEIGHT, true, true);
  if (!gl.ready()) {
    state.SkipWithError("llvmpipe could not be set up");
    return;
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  Timed(state, &Figures().llvmpipe, [&] { DrawOnLlvmpipe(f.recording); });
  Figures().llvmpipe_picture = gl.pixels();
}
#endif

// Fixed iterations, so that every call of a benchmark is one of its repetitions (the summary's
// medians are of those).
constexpr int ITERATIONS = 20, REPETITIONS = 5;
BENCHMARK(BM_Renderer)
    ->Name("DemoFrame/Renderer")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererTexturedGround)
    ->Name("DemoFrame/RendererTexturedGround")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Device)
    ->Name("DemoFrame/Device")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeviceOneThread)
    ->Name("DemoFrame/DeviceOneThread")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)
    ->Name("DemoFrame/Floor")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond);
#ifdef CORE_BENCH_LLVMPIPE
BENCHMARK(BM_Llvmpipe)
    ->Name("DemoFrame/Llvmpipe")
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// What the frame holds and how the three compare.
void PrintSummary() {
  const t_figures& g = Figures();
  if (g.renderer.empty() && g.renderer_textured.empty() && g.device.empty() && g.llvmpipe.empty() && g.floor.empty())
    return;
  t_demo_frame& f = Frame();
  const t_frame_sizes s = Sizes(f.recording);
  std::printf(
      "\nThe demo frame at %u x %u from the chase camera: %zu draws (%u not replayable), %zu of %zu vehicles "
      "in the frame\n",
      WIDTH, HEIGHT, f.recording.draws.size(), f.recording.skipped, f.vehicles_in_frame, f.vehicles);
  std::printf(
      "  %zu triangles, %zu lines; %zu triangles on screen: median %.1f, mean %.1f pixels each, %.0f in all "
      "(%.2f times the target)\n",
      s.triangles, s.lines, s.on_screen, s.median, s.mean, s.total, s.total / double(WIDTH * HEIGHT));
  std::printf("  the draws in their order:");
  for (const t_recorded_draw& d : f.recording.draws)
    std::printf(" %u %s%s", d.count, d.type == plat::PT_LINE_LIST ? "lines" : "triangles", d.blend ? " (blended)" : "");
  std::printf("\n  triangles on screen by pixels:");
  double from = 0;
  for (size_t i = 0; i < std::size(SIZE_CLASSES); ++i) {
    if (i + 1 < std::size(SIZE_CLASSES))
      std::printf(" %g-%g: %zu,", from, SIZE_CLASSES[i], s.in_class[i]);
    else
      std::printf(" over %g: %zu\n", from, s.in_class[i]);
    from = SIZE_CLASSES[i];
  }
  // Each time is the median of its runs; one not measured (filtered out) is left out.
  const std::pair<const char*, const t_times*> timed[] = {
      {"the renderer's whole frame", &g.renderer},  {"the same, the ground textured", &g.renderer_textured},
      {"the device's draws in bands", &g.device},   {"the device's draws on one thread", &g.device_one_thread},
      {"llvmpipe's with its threads", &g.llvmpipe}, {"the floor: the covered pixels alone", &g.floor}};
  std::printf("  ms a frame (medians of the runs), CPU of every thread / wall clock:\n");
  for (const auto& [what, times] : timed)
    if (!times->empty()) std::printf("    %-36s %7.2f / %7.2f\n", what, Median(times->cpu), Median(times->wall));
  if (!g.renderer_textured.empty())
    std::printf("  the whole frame with the ground textured, as the game draws it: %.2f ms of CPU (goal 16)\n",
                Median(g.renderer_textured.cpu));
  if (!g.device.empty() && !g.llvmpipe.empty())
    std::printf("  the device over llvmpipe: %.2fx its CPU, %.2fx its wall-clock time\n",
                Median(g.device.cpu) / Median(g.llvmpipe.cpu), Median(g.device.wall) / Median(g.llvmpipe.wall));
  if (!g.device_picture.empty() && !g.device_one_thread_picture.empty())
    std::printf("  the device's frame in bands is %s the one drawn on one thread\n",
                g.device_picture == g.device_one_thread_picture ? "bit for bit" : "NOT");
  const plat::t_image* frame = f.renderer->get_frame();
  if (!g.device_picture.empty() && frame) {
    // The replay draws what the renderer drew: every drawn pixel as in the renderer's frame.
    size_t unlike = 0;
    for (size_t i = 0; i < g.device_picture.size() && i < frame->pixels.size(); ++i)
      unlike += (g.device_picture[i] & 0xFFFFFFu) != (REPLAY_BACKGROUND & 0xFFFFFFu) &&
                g.device_picture[i] != frame->pixels[i];
    std::printf("  pixels drawn: the device %zu (%zu unlike the renderer's frame)", DrawnPixels(g.device_picture),
                unlike);
    if (!g.llvmpipe_picture.empty())
      std::printf(", llvmpipe %zu; %zu pixels differ by more than 8 in a channel", DrawnPixels(g.llvmpipe_picture),
                  DifferentPixels(g.device_picture, g.llvmpipe_picture));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
