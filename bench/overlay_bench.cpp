// One frame of the checkpoint overlay with 1,000 shown points (half in view, half outside it,
// drawn as edge arrows) and of the tactical overlay with 2,000 zones (500 within 100 m), beside
// a plain loop making the same camera, terrain, effect, device and draw calls and drawing the
// same label texts through the font (the overlays must label their marks); with the allocations
// of a warm frame. The headless device writes every call into its log, which allocates: the
// loops make the same device calls, so the overlays' own allocations are the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "bench_allocations.h"
#include "fake_ground.h"
#include "fakes.h"
#include "h_objman.h"
#include "i_cpeff.h"
#include "i_effman.h"
#include "i_landman.h"
#include "overlay_fixture.h"
#include "screens/t_menu_layout.h"
#include "screens/t_overlay.h"
#include "temp_dir.h"
#include "utils.h"
#include "world_objects.h"

namespace {

constexpr int POINTS = 1000;
constexpr int ZONES = 2000;
constexpr int NEAR_ZONES = 500;

// The overlays' world: the fakes the overlay tests draw through (they record nothing here) and
// the effect manager and schedulers of the outside module.
struct t_world {
  t_world() {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    env = Add(new t_fake_env(man.get(), &store));
    env->params.show_map_points = env->params.show_object_points = 1;
    env->params.water_level = -100.0f;
    renderer = Add(new t_overlay_renderer(man.get(), 1024, 768));
    renderer->record = false;
    camera = Add(new t_overlay_camera(man.get()));
    font = Add(new t_overlay_font(man.get()));
    font->record = false;
    ground = Add(new t_fake_ground(man.get()));
    ground->height = -1.0f;
    tactics = Add(new t_overlay_tactics(man.get()));
    Create("i_effprior:effprior");
    Create("i_generprior:generprior");
    Create("i_text:text");
    Create("i_effman:effman", "checkpt,tacnet");
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    h_object* found = nullptr;
    man->FindObject("i_effman:effman", &found);
    effman = dynamic_cast<i_effman*>(found);
    renderer->add_group(nullptr, nullptr);
  }
  template <class T>
  T* Add(T* object) {
    man->AddToGroup(object, nullptr);
    return object;
  }
  void Create(const char* spec, const char* effects = nullptr) {
    std::string bytes;
    if (effects) {
      std::ostringstream out;
      WriteDword(out, 1);
      WriteString(out, "i_renderman:renderman");
      WriteString(out, effects);
      bytes = out.str();
    }
    t_bin_reader reader(bytes);
    t_msg_create c(spec, nullptr, effects ? &reader : nullptr, 1);
    man->Message(MSG_CREATE, &c);
  }
  // The effect's frame around the draw calls, as the overlays make it.
  template <class F>
  void InEffect(const char* name, const t_matrix& vp, F&& draw) {
    i_effman* e = effman;
    const uint32_t effect = e->get_effect(name);
    const uint32_t technique = e->get_handle(effect, EFFECT_TECHNIQUE, "dx9_0", 0, 0);
    e->set_value(effect, e->get_handle(effect, EFFECT_PARAMETER, "m_world_view_proj", 0, 0), &vp, 0);
    e->set_technique(effect, technique);
    if (e->begin(effect, 0, 0) != 0) return;
    plat::t_device* device = renderer->add_group(nullptr, nullptr);
    device->set_vertex_declaration(nullptr);
    e->begin_pass(effect, 0);
    draw(device);
    e->end(effect);
  }

  h_object* Overlay(const char* iface) {
    h_object* o = test_support::create_here(*man, iface, "overlay");
    o->Message(MSG_LINK, nullptr);
    o->Message(MSG_DEVICE_RESET, nullptr);
    o->Message(MSG_ENABLE, nullptr);
    return o;
  }

  std::unique_ptr<h_objman> man;
  t_grid_store store;
  t_fake_env* env;
  t_overlay_renderer* renderer;
  t_overlay_camera* camera;
  t_overlay_font* font;
  t_fake_ground* ground;
  t_overlay_tactics* tactics;
  i_effman* effman = nullptr;
};

// Points ahead of the camera (clip x within +-1) and as many beside it (clip x beyond 1).
std::vector<t_vec3> PointPlaces() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-0.9f, 0.9f), depth(10.0f, 900.0f);
  std::vector<t_vec3> out;
  for (int i = 0; i < POINTS; ++i) out.emplace_back(across(rng) + (i % 2 ? 2.5f : 0.0f), 0.0f, depth(rng));
  return out;
}

void CheckpointOverlay(benchmark::State& state) {
  t_world w;
  auto* o = dynamic_cast<i_cpeff*>(w.Overlay("i_cpeff"));
  int n = 0;
  for (const t_vec3& p : PointPlaces()) {
    t_cp cp;
    cp.type = CP_MAP;
    cp.state = 1;
    cp.name = "point " + std::to_string(n++);
    cp.position = p;
    o->add_cp(&cp, 0);
  }
  o->Message(MSG_FRAME, nullptr);  // warm: effect looked up, label slots made
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, [&] { o->Message(MSG_FRAME, nullptr); });
}

// The same work in a plain loop: per point the terrain height, the distance from the camera, the
// visibility test, the projection and the square or edge arrow with its colour and draw call; then
// the same labels (the name in capitals and the distance text) measured and drawn through the font.
void CheckpointLoop(benchmark::State& state) {
  t_world w;
  const std::vector<t_vec3> places = PointPlaces();
  std::vector<std::string> names;
  for (int i = 0; i < POINTS; ++i) names.push_back("point " + std::to_string(i));
  struct t_label {
    const std::string* name;
    uint32_t colour;
    float x, y, d, size;
    bool left;
  };
  std::vector<t_label> labels;
  labels.reserve(places.size());
  std::string line;
  i_renderman* renderer = w.renderer;
  i_landman* ground = w.ground;
  i_camera* camera = w.camera;
  i_fastfont* font = w.font;
  i_env* env = w.env;
  const float width = 1024.0f, height = 768.0f;
  auto frame = [&] {
    t_matrix view, projection;
    camera->get_view(&view);
    camera->get_matrix(&projection, 1);
    const t_matrix vp = view * projection;
    t_vec3 eye;
    camera->get_position(&eye, 0);
    labels.clear();
    w.InEffect("checkpt", t_menu_layout::view_projection(width, height), [&](plat::t_device* device) {
      float edge_y = 0.0f;
      for (size_t i = 0; i < places.size(); ++i) {
        t_vec3 at = places[i];
        ground->get_heights(&at, 1);
        at.y += 1.0f;
        const float d = (at - eye).length();
        const bool outside = camera->is_visible(&at, 0.01f) != 0;
        const t_vec3 p = vec3_transform_coord(at, vp);
        const float k = MaxF((1000.0f - d) / 1000.0f, 0.25f) * width / 32.0f;
        if (!outside && float_abs(p.x) <= 1.0f && float_abs(p.y) <= 1.0f) {
          const float x = (p.x + 1.0f) * 0.5f * width, y = (1.0f - p.y) * 0.5f * height;
          const t_vec3 square[5] = {{x - k, y - k, 1.1f},
                                    {x + k, y - k, 1.1f},
                                    {x + k, y + k, 1.1f},
                                    {x - k, y + k, 1.1f},
                                    {x - k, y - k, 1.1f}};
          const uint32_t colour = 0xff00ff00;
          device->set_render_state(plat::RS_TEXTURE_FACTOR, colour);
          renderer->draw_primitive_up(plat::PT_LINE_STRIP, 4, square, 12, nullptr);
          labels.push_back({&names[i], colour, x, y, d, k, x < width / 2});
          continue;
        }
        const float along = (p.x + 1.0f) * 0.5f;
        const float x = along > 1.0f ? width : 0.0f, y = edge_y * height, h = k / 2.0f;
        const float sign = along > 1.0f ? 1.0f : -1.0f;
        const t_vec3 arrow[3] = {{x, y, 1.1f}, {x - sign * h, y + h, 1.1f}, {x - sign * h, y - h, 1.1f}};
        const uint32_t colour = (env->get_color(13) & 0x00FFFFFF) | 0xff000000;
        device->set_render_state(plat::RS_TEXTURE_FACTOR, colour);
        renderer->draw_primitive_up(plat::PT_TRIANGLE_LIST, 1, arrow, 12, nullptr);
        labels.push_back({&names[i], colour, x, y + h, d, h, x < width / 2});
        edge_y += 0.1f;
      }
    });
    if (font->begin() != 0) return;
    for (const t_label& l : labels) {
      font->set_color(l.colour);
      line = *l.name;
      ToUpper(line);
      int32_t rect[4] = {};
      font->measure(rect, &line, OVERLAY_TEXT_SCALE, 0, 0);
      const float y1 = l.y - l.size, th = static_cast<float>(rect[3] - rect[1]);
      font->draw_text(RoundToInt(l.left ? l.x + 1.3f * l.size : l.x - 1.3f * l.size - static_cast<float>(rect[2])),
                      RoundToInt(y1), &line, OVERLAY_TEXT_SCALE, 1, 0, 0);
      char number[32];
      const auto r = std::to_chars(number, number + sizeof number, l.d, std::chars_format::fixed, 1);
      line.assign(number, r.ptr).append(" \xEC");
      font->measure(rect, &line, OVERLAY_TEXT_SCALE, 0, 0);
      font->draw_text(RoundToInt(l.left ? l.x + 1.1f * l.size : l.x - 1.3f * l.size - static_cast<float>(rect[2])),
                      RoundToInt(y1 + th), &line, OVERLAY_TEXT_SCALE, 1, 0, 0);
    }
    font->end();
  };
  frame();
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, frame);
}

std::vector<t_tac_zone> ZonePlaces() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-30.0f, 30.0f), near(10.0f, 95.0f), far(150.0f, 1000.0f);
  std::vector<t_tac_zone> out;
  for (int i = 0; i < ZONES; ++i) out.push_back(Zone(across(rng), i < NEAR_ZONES ? near(rng) : far(rng), i));
  return out;
}

void TacticalOverlay(benchmark::State& state) {
  t_world w;
  w.tactics->zones = ZonePlaces();
  h_object* o = w.Overlay("i_tacneteff");
  o->Message(MSG_FRAME, nullptr);  // warm
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, [&] { o->Message(MSG_FRAME, nullptr); });
}

struct t_zone_vertex {
  t_vec3 position;
  uint32_t colour;
};

// The same work in a plain loop: per zone the terrain heights of its corners (kept above the
// water), its outline drawn, the camera's distance to its centre and, within 100 m, the visibility
// test; then the 20 nearest zones labelled through the font.
void TacticalLoop(benchmark::State& state) {
  t_world w;
  const std::vector<t_tac_zone> zones = ZonePlaces();
  struct t_label {
    float d;
    t_vec3 centre;
    const t_tac_zone* zone;
  };
  std::vector<t_label> labels;
  labels.reserve(zones.size());
  std::string text;
  i_renderman* renderer = w.renderer;
  i_landman* ground = w.ground;
  i_camera* camera = w.camera;
  i_fastfont* font = w.font;
  const float lowest = w.env->get_params()->water_level + 1.0f;
  const float width = 1024.0f, height = 768.0f;
  auto frame = [&] {
    t_matrix view, projection, lift;
    camera->get_view(&view);
    camera->get_matrix(&projection, 1);
    matrix_translation(&lift, 0.0f, 1.0f, 0.0f);
    const t_matrix vp = lift * view * projection;
    labels.clear();
    w.InEffect("tacnet", vp, [&](plat::t_device*) {
      renderer->set_render_state(plat::RS_TEXTURE_FACTOR, 0xFFFFFFFF);
      for (const t_tac_zone& z : zones) {
        t_vec3 corners[4] = {{z.x0, 0, z.z0}, {z.x1, 0, z.z0}, {z.x1, 0, z.z1}, {z.x0, 0, z.z1}};
        ground->get_heights(corners, 4);
        t_zone_vertex outline[5];
        for (int i = 0; i < 5; ++i) {
          const t_vec3& c = corners[i % 4];
          outline[i] = {t_vec3(c.x, MaxF(c.y, lowest), c.z), z.corner_colours[i % 4]};
        }
        const t_vec3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
        const float d = camera->distance_to(&centre);
        if (d < 100.0f && camera->is_visible(&centre, 1.0f) == 0) labels.push_back({d, centre, &z});
        renderer->draw_primitive_up(plat::PT_LINE_STRIP, 4, outline, 16, nullptr);
      }
    });
    const size_t shown = std::min<size_t>(labels.size(), 20);
    std::partial_sort(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(shown), labels.end(),
                      [](const t_label& a, const t_label& b) { return a.d < b.d; });
    if (font->begin() != 0) return;
    for (size_t i = 0; i < shown; ++i) {
      const t_label& l = labels[i];
      const float f = l.d < 75.0f ? 1.0f : 1.0f - (l.d - 75.0f) / 25.0f;
      font->set_color((l.zone->corner_colours[0] & 0x00FFFFFF) | (static_cast<uint32_t>(f * 255.0f) << 24));
      char line[64];
      std::snprintf(line, sizeof line, "%d P:%d H:%d W:%d", l.zone->number, l.zone->p, l.zone->h, l.zone->w);
      text.assign(line);
      int32_t rect[4] = {};
      font->measure(rect, &text, OVERLAY_TEXT_SCALE, 0, 0);
      const t_vec3 p = vec3_transform_coord(l.centre, vp);
      const int32_t sx = RoundToInt((p.x + 1.0f) * width * 0.5f);
      const int32_t sy = RoundToInt(height - (p.y + 1.0f) * height * 0.5f);
      font->draw_text(sx - rect[2] / 2, sy - rect[3] / 2, &text, OVERLAY_TEXT_SCALE, 1, 0, 0);
    }
    font->end();
  };
  frame();
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, frame);
}

BENCHMARK(CheckpointOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckpointLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(TacticalOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(TacticalLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
