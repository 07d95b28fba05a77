// The checkpoint overlay "i_cpeff": marks a mission's control points on the screen. A point in
// view gets a square outline that shrinks with distance, one outside it an arrow at the screen's
// edge (side arrows stepping down by a tenth of the screen each); beside each mark go the point's
// name in capitals and its distance in metres or kilometres. Two hidden reserved points are made
// at link time, then the map effect's points (hidden too); the rest come from other objects.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_cpeff.h"
#include "i_mapeff.h"
#include "i_objman.h"
#include "t_menu_layout.h"
#include "t_msg.h"
#include "t_overlay.h"
#include "utils.h"

namespace {

// The environment's colours of map points and of the edge arrows.
constexpr uint32_t MAP_POINT_COLOR = 12;
constexpr uint32_t ARROW_COLOR = 13;
// Distances shown beyond this read as "10  км+" (metres).
constexpr float DISTANCE_LIMIT = 10000.0f;
// The labels' depth and the arrows' step down the screen (a fraction of its height).
constexpr float MARK_Z = 1.1f;
constexpr float ARROW_STEP = 0.1f;
// The unit texts, code page 1251: "м", "км" and " км+".
constexpr const char* METRES = "\xEC";
constexpr const char* KILOMETRES = "\xEA\xEC";
constexpr const char* BEYOND = " \xEA\xEC+";

// One label of the current frame; the name is the point's own, which no call changes while the
// frame is drawn.
struct t_cp_label {
  const std::string* name = nullptr;
  uint32_t colour = 0;
  float x = 0, y = 0, z = 0;
  float distance = 0;
  float size = 0;  // half the square's side, or the arrow's length
  uint32_t left = 0;
};

// The distance in metres below a kilometre, else in kilometres up to the limit (the number in
// fixed notation, then a blank and the unit; the numbers never fall short of their field widths).
void DistanceText(float d, std::string& out) {
  if (!(d >= 0.0f)) d = 0.0f;
  char text[48];
  const char* unit = METRES;
  std::to_chars_result r;
  if (d > DISTANCE_LIMIT) {
    r = std::to_chars(text, text + 32, DISTANCE_LIMIT / 1000.0f, std::chars_format::fixed, 0);
    unit = BEYOND;
  } else if (d >= 1000.0f) {
    r = std::to_chars(text, text + 32, d / 1000.0f, std::chars_format::fixed, 3);
    unit = KILOMETRES;
  } else {
    r = std::to_chars(text, text + 32, d, std::chars_format::fixed, 1);
  }
  out.assign(text, r.ptr);
  out.push_back(' ');
  out.append(unit);
}

class h_cpeff final : public t_overlay_object<i_cpeff> {
 public:
  explicit h_cpeff(t_create_ctx* ctx)
      : t_overlay_object(ctx, "i_cpeff", "i_mapeff:mapeff", t_overlay_defaults{"checkpt", 0xff000000}) {
    m_overlay.add_links(this, Link(m_overlay.names[OVERLAY_THIRD_LINK], &m_mapeff));
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_cpeff::OnLink), 0},
        {MSG_DEVICE_RESET, Handler(&h_cpeff::OnDeviceReset), 0},
        {MSG_FRAME, Handler(&h_cpeff::OnFrame), 0},
        {MSG_GET_PRIORITY, Handler(&h_cpeff::OnGetPriority), 0},
    };
    AddHandlers(table, std::size(table));
    // The edge arrows turn by one of three angles (top, right and left edge): their rotations are
    // made once.
    const float angles[3] = {0.0f, MATH_HALF_PI, -MATH_HALF_PI};
    for (int i = 0; i < 3; ++i) matrix_rotation_yaw_pitch_roll(&m_edge_rolls[i], 0.0f, 0.0f, angles[i]);
  }

  uint32_t get_cp(t_cp* out, uint32_t index) override {
    if (out && index < m_points.size()) *out = m_points[index];
    return static_cast<uint32_t>(m_points.size());
  }

  int32_t add_cp(const t_cp* cp, int32_t notify) override {
    if (!cp) return 0;
    t_cp copy = *cp;
    if (copy.type == CP_MAP && m_overlay.env) copy.colour = m_overlay.env->get_color(MAP_POINT_COLOR);
    const int32_t found = find_cp(&copy.name);
    if (found >= 0) {
      m_points[static_cast<size_t>(found)] = copy;
      return 0;
    }
    m_points.push_back(copy);
    if (m_mapeff && notify && copy.type == CP_MAP) {
      const t_map_point point{copy.position, copy.name, copy.colour};
      m_mapeff->add_point(&point);
    }
    return 0;
  }

  int32_t set_cp(const t_cp* cp, uint32_t index) override {
    if (!cp || index >= m_points.size()) return 0;
    t_cp& stored = m_points[index];
    stored = *cp;
    if (stored.type == CP_OBJECT && m_overlay.text) stored.name = m_overlay.text->translate(stored.name);
    return 0;
  }

  int32_t set_cp_state(uint32_t index, uint32_t state) override {
    if (index < m_points.size()) m_points[index].state = state;
    return 0;
  }

  int32_t find_cp(const std::string* name) override {
    if (!name) return -1;
    for (size_t i = 0; i < m_points.size(); ++i)
      if (m_points[i].name == *name) return static_cast<int32_t>(i);
    return -1;
  }

  int32_t reset_cps() override {
    const uint32_t count = get_cp(nullptr, 0);
    for (uint32_t i = 2; i < count; ++i) set_cp_state(i, 0);
    return 0;
  }

 private:
  int32_t OnLink(t_msg*) {
    m_overlay.link(this, m_join_default);
    // The reserved points, then the map effect's points, all hidden; a later link overwrites
    // them by name.
    for (int i = 0; i < 2; ++i) {
      t_cp reserved;
      reserved.type = CP_OBJECT;
      reserved.name = std::string("dummy").append(std::to_string(i));
      reserved.colour = 0xffffffff;
      reserved.text = "dummy";
      add_cp(&reserved, 0);
    }
    if (m_mapeff) {
      const int32_t count = m_mapeff->get_point(nullptr, 0);
      for (int32_t j = 0; j < count; ++j) {
        t_map_point point;
        m_mapeff->get_point(&point, static_cast<uint32_t>(j));
        t_cp cp;
        cp.type = CP_MAP;
        cp.name = point.name;
        cp.position = point.position;
        cp.colour = point.colour;
        cp.text = "dummy";
        add_cp(&cp, 0);
      }
    }
    return 0;
  }

  int32_t OnDeviceReset(t_msg*) {
    static const plat::t_vertex_element elements[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
        plat::VERTEX_ELEMENT_END,
    };
    m_overlay.device_reset(elements);
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    data->word[0] = static_cast<uint32_t>(m_overlay.priority);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    if (!m_overlay.drawing()) return 1;
    m_overlay.look_up_effect();
    const t_env_world* world = m_overlay.env ? m_overlay.env->get_world() : nullptr;
    // A screen or menu over the world hides the marks: their labels would stand over its buttons.
    if (world && (world->screen_active != 0 || world->menu_active != 0)) return 0;
    m_labels_used = 0;
    DrawMarks();
    DrawLabels();
    return 0;
  }

  void DrawMarks() {
    const t_env_params* params = m_overlay.env ? m_overlay.env->get_params() : nullptr;
    if (!params || (!params->show_map_points && !params->show_object_points)) return;
    i_effman* e = m_overlay.effman;
    if (!e) return;
    m_overlay.target_size(&m_width, &m_height);
    const t_matrix screen = t_menu_layout::view_projection(m_width, m_height);
    e->set_value(m_overlay.effect, m_overlay.matrix_parameter, &screen, 0);
    e->set_technique(m_overlay.effect, m_overlay.technique);
    if (e->begin(m_overlay.effect, 0, 0) != 0) return;
    m_device = m_overlay.device();
    if (m_device) m_device->set_vertex_declaration(m_overlay.declaration);
    e->begin_pass(m_overlay.effect, 0);
    ForgetLeftObjects();
    m_view_projection = m_overlay.view_projection();
    if (m_overlay.camera) m_overlay.camera->get_position(&m_eye, 0);
    m_edge = 0.0f;
    for (t_cp& cp : m_points) {
      if (cp.type != CP_MAP && cp.type != CP_OBJECT) continue;
      if ((cp.type == CP_MAP ? params->show_map_points : params->show_object_points) == 0 || cp.state == 0) continue;
      DrawMark(cp);
    }
    e->end(m_overlay.effect);
  }

  // Followed objects are looked up again once objects have left the world, so that one that
  // was destroyed is never called.
  void ForgetLeftObjects() {
    const uint64_t removals = m_owner ? m_owner->RemovalCount() : 0;
    if (removals == m_removals) return;
    m_removals = removals;
    for (t_cp& cp : m_points) cp.object = nullptr;
  }

  // The world position of a point; false when it has none (a followed object that is not a unit
  // of this world, or a unit without a part node).
  bool Position(t_cp& cp, t_vec3* out) {
    if (cp.type == CP_OBJECT) {
      if (!cp.object && m_owner) m_owner->FindObject(cp.text, &cp.object);
      auto* unit = dynamic_cast<h_unit*>(cp.object);
      t_node_box box;
      if (!unit || unit->get_part_node_info(0, &box) != 0) return false;
      *out = box.position;
      return true;
    }
    t_vec3 p = cp.position;
    if (m_overlay.landman) m_overlay.landman->get_heights(&p, 1);
    p.y += 1.0f;
    *out = p;
    return true;
  }

  void DrawMark(t_cp& cp) {
    t_vec3 world;
    if (!Position(cp, &world)) return;
    const float d = (world - m_eye).length();
    const bool outside = m_overlay.camera && m_overlay.camera->is_visible(&world, 0.01f) != 0;
    const t_vec3 p = vec3_transform_coord(world, m_view_projection);
    float sx, sy;
    int side = 0;  // the edge arrow's rotation: 0 top, 1 right, 2 left
    bool edge = false;
    if (!outside && float_abs(p.x) <= 1.0f && float_abs(p.y) <= 1.0f) {
      sx = (p.x + 1.0f) * 0.5f;
      sy = (1.0f - p.y) * 0.5f;
    } else {
      edge = true;
      float along = (p.x + 1.0f) * 0.5f;
      if (outside) along = -along;
      if (along > 1.0f) {
        sx = 1.0f, sy = m_edge, side = 1;
      } else if (along < 0.0f) {
        sx = 0.0f, sy = m_edge, side = 2;
      } else {
        sx = along, sy = 0.0f;
      }
    }
    const float x = sx * m_width, y = sy * m_height;
    const uint32_t left = sx < 0.5f ? 1 : 0;
    const float k = MaxF((1000.0f - d) / 1000.0f, 0.25f) * m_width * OVERLAY_MARK_SIZE;
    i_renderman* r = m_overlay.renderman;
    if (!edge) {
      const uint32_t colour = (cp.colour & 0x00FFFFFF) | m_overlay.blend_colour;
      const t_vec3 square[5] = {{x - k, y - k, MARK_Z},
                                {x + k, y - k, MARK_Z},
                                {x + k, y + k, MARK_Z},
                                {x - k, y + k, MARK_Z},
                                {x - k, y - k, MARK_Z}};
      if (m_device) m_device->set_render_state(plat::RS_TEXTURE_FACTOR, colour);
      if (r) r->draw_primitive_up(plat::PT_LINE_STRIP, 4, square, sizeof(t_vec3), this);
      Queue(cp.name, colour, x, y, d, k, left);
      return;
    }
    const float h = k / 2.0f;
    t_matrix scale, move;
    matrix_scaling(&scale, h, h, 1.0f);
    matrix_translation(&move, x, y, MARK_Z);
    const t_matrix place = m_edge_rolls[side] * scale * move;
    const t_vec3 arrow[3] = {vec3_transform_coord(t_vec3(0, 0, 0), place), vec3_transform_coord(t_vec3(1, 1, 0), place),
                             vec3_transform_coord(t_vec3(-1, 1, 0), place)};
    const uint32_t arrow_colour = m_overlay.env ? m_overlay.env->get_color(ARROW_COLOR) : 0xffffffff;
    const uint32_t colour = (arrow_colour & 0x00FFFFFF) | m_overlay.blend_colour;
    if (m_device) m_device->set_render_state(plat::RS_TEXTURE_FACTOR, colour);
    if (r) r->draw_primitive_up(plat::PT_TRIANGLE_LIST, 1, arrow, sizeof(t_vec3), this);
    Queue(cp.name, colour, x, y + h, d, h, left);
    m_edge += ARROW_STEP;
  }

  // Labels fill the kept slots of the list, so a warm frame allocates nothing.
  void Queue(const std::string& text, uint32_t colour, float x, float y, float d, float size, uint32_t left) {
    if (m_labels_used == m_labels.size()) m_labels.emplace_back();
    t_cp_label& l = m_labels[m_labels_used++];
    l.name = &text;
    l.colour = colour;
    l.x = x, l.y = y, l.z = MARK_Z;
    l.distance = d;
    l.size = size;
    l.left = left;
  }

  void DrawLabels() {
    i_fastfont* font = m_overlay.font;
    if (font && font->begin() == 0) {
      for (size_t i = 0; i < m_labels_used; ++i) {
        const t_cp_label& l = m_labels[i];
        font->set_color(l.colour);
        m_line = *l.name;
        ToUpper(m_line);
        int32_t rect[4] = {};
        font->measure(rect, &m_line, OVERLAY_TEXT_SCALE, 0, 0);
        const float w = static_cast<float>(std::abs(rect[2] - rect[0]));
        const float th = static_cast<float>(std::abs(rect[3] - rect[1]));
        const float x1 = l.left ? l.x + 1.3f * l.size : l.x - 1.3f * l.size - w;
        const float y1 = l.y - l.size;
        font->draw_text(RoundToInt(x1), RoundToInt(y1), &m_line, OVERLAY_TEXT_SCALE, 1, 0, 0);
        DistanceText(l.distance, m_line);
        font->measure(rect, &m_line, OVERLAY_TEXT_SCALE, 0, 0);
        const float w2 = static_cast<float>(std::abs(rect[2] - rect[0]));
        const float x2 = l.left ? l.x + 1.1f * l.size : l.x - 1.3f * l.size - w2;
        font->draw_text(RoundToInt(x2), RoundToInt(y1 + th), &m_line, OVERLAY_TEXT_SCALE, 1, 0, 0);
      }
      font->end();
    }
    m_labels_used = 0;
  }

 private:
  i_mapeff* m_mapeff = nullptr;
  std::vector<t_cp> m_points;
  std::vector<t_cp_label> m_labels;  // slots kept between frames
  size_t m_labels_used = 0;
  std::string m_line;  // the label line being drawn
  // The frame's drawing state.
  float m_width = 0, m_height = 0;
  plat::t_device* m_device = nullptr;
  t_matrix m_view_projection;
  t_vec3 m_eye;
  float m_edge = 0.0f;
  t_matrix m_edge_rolls[3];  // the arrows' rotations at the top, right and left edge
  uint64_t m_removals = 0;
};

h_object* CreateCpeff(t_create_ctx* ctx) { return new h_cpeff(ctx); }

}  // namespace

REGISTER_CLASS("i_cpeff", CreateCpeff);
