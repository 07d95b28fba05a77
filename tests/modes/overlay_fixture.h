// Fixtures of the overlay tests: a renderer that records what is drawn (over a real headless
// device, so that effects begin and declarations are made), a camera whose view and projection
// are the identity (a world point is its own clip-space point) placed at the origin, a font that
// records what it draws, and a tactical service handing out the zones a test gives it.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx.h"
#include "i_camera.h"
#include "i_fastfont.h"
#include "i_renderman.h"
#include "i_tactics.h"

class t_overlay_renderer final : public i_renderman {
 public:
  struct t_draw {
    uint32_t type, count, stride;
    std::vector<float> floats;    // the vertices' words as floats
    std::vector<uint32_t> words;  // the same words as integers
    uint32_t texture_factor;      // the device's texture factor when it was drawn
  };

  t_overlay_renderer(i_objman* man, uint32_t width, uint32_t height)
      : i_renderman(man, "i_renderman:renderman", 0), m_width(width), m_height(height) {}
  ~t_overlay_renderer() override {
    if (m_device) m_device->release();
    if (m_graphics) m_graphics->release();
  }

  plat::t_device* add_group(const std::string* group, const std::string*) override {
    if (group) groups.push_back(*group);
    if (!m_device) {
      m_graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
      plat::t_present_params params;
      params.width = m_width;
      params.height = m_height;
      if (!m_graphics || m_graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &params, &m_device) != 0)
        m_device = nullptr;
    }
    return m_device;
  }
  int32_t clear(uint32_t, uint32_t, float, uint32_t) override { return 0; }
  uint64_t get_frames() override { return 0; }
  int32_t get_display_mode(t_render_mode*) override { return 0; }
  void lose_device() override {}
  int32_t reset_device() override { return 0; }
  const plat::t_image* get_frame() override { return nullptr; }
  int32_t get_target_desc(plat::t_surface_desc* out) override {
    out->width = m_width;
    out->height = m_height;
    return 0;
  }
  int32_t save_frame(const std::string&) override { return 1; }
  std::vector<std::string> get_groups() override { return groups; }
  int32_t draw_primitive(uint32_t, uint32_t, uint32_t, h_object*) override { return 0; }
  int32_t draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride, h_object*) override {
    if (!record) return 0;
    const uint32_t n = type == plat::PT_LINE_STRIP ? count + 1 : count * 3;
    t_draw d{type, count, stride, {}, {}, DeviceTextureFactor()};
    d.floats.resize(n * stride / 4);
    d.words.resize(d.floats.size());
    std::memcpy(d.floats.data(), vertices, n * stride);
    std::memcpy(d.words.data(), vertices, n * stride);
    draws.push_back(std::move(d));
    return 0;
  }
  uint32_t get_color() override { return 0; }
  int32_t get_loading_text() override { return 0; }
  int32_t show_loading_text(int32_t) override { return 0; }
  bool is_device_ready() override { return m_device != nullptr; }
  uint64_t get_draw_count() override { return draws.size(); }
  std::vector<std::string> get_device_log() override { return {}; }
  int32_t set_render_state(uint32_t state, uint32_t value) override {
    return m_device ? m_device->set_render_state(state, value) : 1;
  }
  int32_t set_color(uint32_t, uint32_t) override { return 0; }

  // The device's texture factor as last set on it (directly or through set_render_state).
  uint32_t DeviceTextureFactor() {
    uint32_t value = 0;
    if (m_device) m_device->get_render_state(plat::RS_TEXTURE_FACTOR, &value);
    return value;
  }

  bool record = true;
  std::vector<t_draw> draws;
  std::vector<std::string> groups;

 private:
  uint32_t m_width, m_height;
  plat::t_graphics* m_graphics = nullptr;
  plat::t_device* m_device = nullptr;
};

// A camera at the origin with identity view and projection: a world point is its clip point.
class t_overlay_camera final : public i_camera {
 public:
  explicit t_overlay_camera(i_objman* man) : i_camera(man, "i_camera:camera", 0) {}
  int32_t get_view(t_matrix* out) override {
    *out = t_matrix();
    return 0;
  }
  int32_t get_position(t_vec3* out, int32_t) override {
    *out = t_vec3();
    return 0;
  }
  void set_placement(const t_matrix&, const t_vec3&) override {}
  int32_t set_projection(float, float, float, float, h_object*) override { return 0; }
  int32_t get_matrix(t_matrix* out, int32_t) override {
    *out = t_matrix();
    return 0;
  }
  int32_t set_position(const t_vec3*, h_object*) override { return 0; }
  int32_t set_angles(const t_vec3*) override { return 0; }
  int32_t set_zoom(float) override { return 0; }
  int32_t set_target(const t_matrix*, h_object*) override { return 0; }
  int32_t apply() override { return 0; }
  int32_t attach(h_object*) override { return 0; }
  int32_t detach(int32_t) override { return 0; }
  h_object* get_attached() override { return nullptr; }
  int32_t is_visible(const t_vec3*, float) override { return outside; }
  float distance_to(const t_vec3* p) override { return p->length(); }
  int32_t outside = 0;  // the answer of is_visible
};

// A font that records its calls; a text measures 8 pixels a character by 16.
class t_overlay_font final : public i_fastfont {
 public:
  struct t_text {
    int32_t x, y;
    std::string text;
    uint32_t color;
  };
  explicit t_overlay_font(i_objman* man) : i_fastfont(man, "i_fastfont:fastfont", 0) {}
  int32_t set_color(uint32_t c) override {
    color = c;
    return 0;
  }
  int32_t begin() override {
    ++begins;
    return ready ? 0 : 1;
  }
  int32_t end() override {
    ++ends;
    return 0;
  }
  int32_t draw_text(int32_t x, int32_t y, const std::string* text, const float*, int32_t, int32_t, int32_t) override {
    if (record) texts.push_back({x, y, *text, color});
    return 0;
  }
  int32_t measure(int32_t* rect, const std::string* text, const float*, int32_t, int32_t) override {
    rect[0] = rect[1] = 0;
    rect[2] = 8 * static_cast<int32_t>(text->size());
    rect[3] = 16;
    return 0;
  }
  int32_t draw_in_rect(const int32_t* r, const std::string*, const float*, uint32_t) override {
    if (record) rects.push_back({r[0], r[1], r[2], r[3]});
    return 0;
  }
  bool ready = true;
  bool record = true;
  uint32_t color = 0;
  int begins = 0, ends = 0;
  std::vector<t_text> texts;
  std::vector<std::array<int32_t, 4>> rects;  // draw_in_rect's (left, top, right, bottom)
};

// A tactical service that hands out the zones it was given.
class t_overlay_tactics final : public i_tactics {
 public:
  explicit t_overlay_tactics(i_objman* man) : i_tactics(man, "i_tactics:tactics", 0) {}
  int32_t trigger(const t_node_box*, uint32_t, uint32_t, uint32_t) override { return 0; }
  const uint32_t* get_color_grid(int32_t* size) override {
    *size = 0;
    return nullptr;
  }
  int32_t get_zones(std::vector<t_tac_zone>* out) override {
    ++fetches;
    *out = zones;
    return 0;
  }
  std::vector<t_tac_zone> zones;
  int fetches = 0;
};

// A zone of one colour around (x, z), 2 m a side.
inline t_tac_zone Zone(float x, float z, int32_t number, uint32_t colour = 0xff20c040) {
  t_tac_zone zone;
  zone.x0 = x - 1.0f, zone.z0 = z - 1.0f, zone.x1 = x + 1.0f, zone.z1 = z + 1.0f;
  for (uint32_t& c : zone.corner_colours) c = colour;
  zone.number = number;
  return zone;
}
