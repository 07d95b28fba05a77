// The tactical overlay "i_tacneteff": the tactical service's zones outlined on the ground (one
// metre above the terrain, never below the water level plus one), and the zones within 100 m
// that are in view labelled with their numbers, fading from 75 m; at most the 20 nearest. The
// zones are fetched once, on the first drawing frame, and shown only while the world record's
// display bit ENV_DISPLAY_ZONES is set (the free camera's N switches it): they are the computer
// commanders' planning, not what a player sees in battle.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_env.h"
#include "i_tactics.h"
#include "t_overlay.h"
#include "utils.h"

namespace {

// Labels: the zones nearer than this, fully opaque nearer than the fade, at most this many.
constexpr float LABEL_RANGE = 100.0f;
constexpr float LABEL_FADE = 75.0f;
constexpr size_t LABELS_MAX = 20;

// One vertex of an outline: position and colour.
struct t_zone_vertex {
  t_vec3 position;
  uint32_t colour;
};
static_assert(sizeof(t_zone_vertex) == 16);

// One label of the current frame; its text is written only when it is drawn.
struct t_tac_label {
  float distance = 0;
  t_vec3 centre;
  const t_tac_zone* zone = nullptr;
  uint32_t colour = 0;
};

class h_tacneteff final : public t_overlay_object<h_object> {
 public:
  explicit h_tacneteff(t_create_ctx* ctx)
      : t_overlay_object(ctx, "i_tacneteff", "i_tactics:tactics", t_overlay_defaults{"tacnet", 0xffffffff}) {
    m_overlay.add_links(this, Link(m_overlay.names[OVERLAY_THIRD_LINK], &m_tactics, LF_CRITICAL));
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_tacneteff::OnLink), 0},
        {MSG_DEVICE_RESET, Handler(&h_tacneteff::OnDeviceReset), 0},
        {MSG_FRAME, Handler(&h_tacneteff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

 private:
  int32_t OnLink(t_msg*) {
    m_overlay.link(this, m_join_default);
    return 0;
  }

  int32_t OnDeviceReset(t_msg*) {
    static const plat::t_vertex_element elements[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
        {0, 12, plat::DECLTYPE_COLOR, 0, plat::DECLUSAGE_COLOR, 0},
        plat::VERTEX_ELEMENT_END,
    };
    m_overlay.device_reset(elements);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    if (!m_overlay.drawing()) return 1;
    if (m_overlay.look_up_effect() && m_tactics) {
      m_tactics->get_zones(&m_zones);
      Log(std::string("tactical zones: ").append(std::to_string(m_zones.size())));
    }
    const t_env_world* world = m_overlay.env ? m_overlay.env->get_world() : nullptr;
    if (!world || (world->display_bits & ENV_DISPLAY_ZONES) == 0) return 0;
    t_matrix lift;
    matrix_translation(&lift, 0.0f, 1.0f, 0.0f);
    const t_matrix vp = lift * m_overlay.view_projection();
    i_effman* e = m_overlay.effman;
    m_labels_used = 0;
    if (e) {
      e->set_value(m_overlay.effect, m_overlay.matrix_parameter, &vp, 0);
      e->set_technique(m_overlay.effect, m_overlay.technique);
      if (e->begin(m_overlay.effect, 0, 0) == 0) {
        DrawZones();
        e->end(m_overlay.effect);
      }
    }
    float width = 0, height = 0;
    m_overlay.target_size(&width, &height);
    if (m_labels_used > LABELS_MAX)
      std::partial_sort(m_labels.begin(), m_labels.begin() + LABELS_MAX, m_labels.begin() + m_labels_used,
                        [](const t_tac_label& a, const t_tac_label& b) { return a.distance < b.distance; });
    i_fastfont* font = m_overlay.font;
    if (!font || font->begin() != 0) return 0;
    const size_t shown = std::min(m_labels_used, LABELS_MAX);
    for (size_t i = 0; i < shown; ++i) {
      const t_tac_label& l = m_labels[i];
      font->set_color(l.colour);
      LabelText(*l.zone, m_text);
      int32_t rect[4] = {};
      font->measure(rect, &m_text, OVERLAY_TEXT_SCALE, 0, 0);
      const int32_t half_width = std::abs(rect[2] - rect[0]) / 2, half_height = std::abs(rect[3] - rect[1]) / 2;
      const t_vec3 p = vec3_transform_coord(l.centre, vp);
      const int32_t sx = RoundToInt((p.x + 1.0f) * width * 0.5f);
      const int32_t sy = RoundToInt(height - (p.y + 1.0f) * height * 0.5f);
      font->draw_text(sx - half_width, sy - half_height, &m_text, OVERLAY_TEXT_SCALE, 1, 0, 0);
    }
    font->end();
    return 0;
  }

  void DrawZones() {
    plat::t_device* device = m_overlay.device();
    if (device) device->set_vertex_declaration(m_overlay.declaration);
    m_overlay.effman->begin_pass(m_overlay.effect, 0);
    i_renderman* r = m_overlay.renderman;
    if (r) r->set_render_state(plat::RS_TEXTURE_FACTOR, 0xFFFFFFFF);
    const t_env_params* params = m_overlay.env ? m_overlay.env->get_params() : nullptr;
    const float lowest = (params ? params->water_level : 0.0f) + 1.0f;
    i_landman* landman = m_overlay.landman;
    i_camera* camera = m_overlay.camera;
    for (const t_tac_zone& z : m_zones) {
      t_vec3 corners[4] = {{z.x0, 0, z.z0}, {z.x1, 0, z.z0}, {z.x1, 0, z.z1}, {z.x0, 0, z.z1}};
      if (landman) landman->get_heights(corners, 4);
      t_zone_vertex outline[5];
      for (int i = 0; i < 5; ++i) {
        const t_vec3& c = corners[i % 4];
        outline[i] = {t_vec3(c.x, MaxF(c.y, lowest), c.z), z.corner_colours[i % 4]};
      }
      const t_vec3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
      const float d = camera ? camera->distance_to(&centre) : LABEL_RANGE;
      if (d < LABEL_RANGE && camera->is_visible(&centre, 1.0f) == 0) Queue(z, centre, d);
      if (r) r->draw_primitive_up(plat::PT_LINE_STRIP, 4, outline, sizeof(t_zone_vertex), this);
    }
  }

  // "<number> P:<p> H:<h> W:<w>", in decimal, into the kept string.
  static void LabelText(const t_tac_zone& z, std::string& out) {
    char text[64];
    char* at = text;
    char* const end = text + sizeof text;
    const auto number = [&](const char* prefix, int32_t value) {
      while (*prefix) *at++ = *prefix++;
      at = std::to_chars(at, end, value).ptr;
    };
    number("", z.number);
    number(" P:", z.p);
    number(" H:", z.h);
    number(" W:", z.w);
    out.assign(text, at);
  }

  // Labels fill the kept slots of the list, so a warm frame allocates nothing.
  void Queue(const t_tac_zone& z, const t_vec3& centre, float d) {
    if (m_labels_used == m_labels.size()) m_labels.emplace_back();
    t_tac_label& l = m_labels[m_labels_used++];
    l.distance = d;
    l.centre = centre;
    l.zone = &z;
    const float f = d < LABEL_FADE ? 1.0f : 1.0f - (d - LABEL_FADE) / (LABEL_RANGE - LABEL_FADE);
    l.colour = (z.corner_colours[0] & 0x00FFFFFF) | (static_cast<uint32_t>(f * 255.0f) << 24);
  }

  i_tactics* m_tactics = nullptr;
  std::vector<t_tac_zone> m_zones;
  std::vector<t_tac_label> m_labels;  // slots kept between frames
  size_t m_labels_used = 0;
  std::string m_text;  // the label being drawn
};

h_object* CreateTacneteff(t_create_ctx* ctx) { return new h_tacneteff(ctx); }

}  // namespace

REGISTER_CLASS("i_tacneteff", CreateTacneteff);
