// The statistics and encyclopedia screen's statistics page (four text columns of the current
// unit's battle record) and hits page (the hits the unit took: a line along each shot, a ring
// round each hit point and, near the camera, a label naming the attacker) (h_encyceff.h).
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "gfx.h"
#include "h_encyceff.h"
#include "h_unit.h"
#include "i_camera.h"
#include "i_controller.h"
#include "i_effman.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_statistic.h"
#include "i_text.h"
#include "utils.h"

namespace {

constexpr uint32_t STAT_TEXT_COLOR = 22;
constexpr uint32_t KIND_COLORS = 46;  // 46 + kind
constexpr uint32_t COLOR_KILLING = 51, COLOR_FIRE = 52, COLOR_WEAK = 53;
constexpr uint32_t HIT_KINDS = 5;
constexpr float MIN_LABEL_VALUE = 0.25f;
constexpr float SHORT_LINE = 0.25f, LONG_LINE = 5.0f;
constexpr float RING_RADIUS = 0.15f;
constexpr uint32_t LABEL_GREEN = 0x00A000, LABEL_RED = 0xA00000;
// The experience is scaled into three levels.
constexpr float LEVEL_SCALE = 2.2f;

// Damaged-module texts: the bit of h_unit::get_damaged_modules and its text.
struct t_module_text {
  uint32_t bit, text;
};
constexpr t_module_text TABLE_A[] = {{0x1, 20535}, {0x2, 20536}, {0x4, 20537}, {0x8, 20538}};
constexpr t_module_text TABLE_B[] = {
    {0x10, 20540},   {0x20, 20541},   {0x40, 20542},    {0x80, 20543},   {0x100, 20544},
    {0x200, 20545},  {0x400, 20546},  {0x800, 20547},   {0x1000, 20549}, {0x2000, 20550},
    {0x4000, 20551}, {0x8000, 20548}, {0x10000, 20556},
};
// Each mask decides whether its table's heading is printed, so it must cover every bit listed in
// that table.
constexpr uint32_t TABLE_A_BITS = 0x0000F, TABLE_B_BITS = 0xFFFF0;

}  // namespace

// Mixes the four bytes separately, alpha included, as a * t + b * (1 - t) with t from 0 to 1; t =
// 1 gives a. Fractions are cut off: 0xFF and 0x00 at 0.5 give 127.
uint32_t blend_color(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
    out |= (static_cast<uint32_t>(x * t + y * (1.0f - t)) & 0xFF) << shift;
  }
  return out;
}

// Returns -1 beyond the far limit, which tells the caller to skip the label. Up to the near limit
// it is opaque, and between the two it fades linearly, to about 127 halfway.
int32_t encyc_label_alpha(float distance) {
  if (distance > ENCYC_LABEL_FAR) return -1;
  if (distance <= ENCYC_LABEL_NEAR) return 255;
  return static_cast<int32_t>((1.0f - (distance - ENCYC_LABEL_NEAR) / (ENCYC_LABEL_FAR - ENCYC_LABEL_NEAR)) * 255.0f);
}

std::string encyc_hit_time(float seconds) {
  // Rounding to whole seconds comes before the split into minutes, so 59.6 shows as 1:00 and not
  // as 0:60.
  const int32_t total = RoundToInt(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
  return text;
}

uint32_t encyc_line_alpha(float strength) {
  // A strength of 2 or more gives 255 and a strength of 1 gives 127; from 0.5 down it stays at 63,
  // so weak hits remain visible.
  return static_cast<uint32_t>(ClampF(strength / 2.0f, 0.25f, 1.0f) * 255.0f);
}

void encyc_hit_lines(const t_hit_entry& entry, uint32_t color1, uint32_t color2, uint32_t color3,
                     t_hit_vertex (&out)[2 * (1 + ENCYC_RING_LINES)], bool* long_line) {
  // The drawn length is held between SHORT_LINE and LONG_LINE while the direction is kept. A line
  // that had to be stretched is reported as not long, which can cost the hit its label.
  t_vec3 v = entry.direction;
  const float length = v.length();
  bool is_long = true;
  if (length > LONG_LINE) v *= LONG_LINE / length;
  if (length < SHORT_LINE) {
    v = v.normalized() * SHORT_LINE;
    is_long = false;
  }
  if (long_line) *long_line = is_long;
  const t_vec3 p = entry.point;
  auto put = [&out](size_t i, const t_vec3& at, uint32_t color) { out[i] = {at.x, at.y, at.z, color, 0.0f, 0.0f}; };
  // The line starts half a length before the hit point and ends a full length past it: a direction
  // of length 2 runs from 1 before to 2 beyond.
  put(0, p - v * 0.5f, color1);
  put(1, p + v, color2);
  const t_vec3& d = entry.direction;
  t_vec3 w = t_vec3(d.z, d.x, -d.y).normalized() * RING_RADIUS;
  const t_vec3 axis = d.normalized();
  t_matrix turn;
  // The step is pi / 8, or 22.5 degrees, so sixteen steps make a full turn.
  matrix_rotation_axis(&turn, &axis, 2.0f * (2.0f * MATH_PI / 32.0f));
  for (uint32_t i = 0; i < ENCYC_RING_LINES; ++i) {
    const t_vec3 next = vec3_transform_normal(w, turn);
    // A line list shares no vertices, so the point where two ring segments meet is written twice,
    // as the end of one and the start of the next.
    put(2 + 2 * i, p + w, color3);
    put(3 + 2 * i, p + next, color3);
    w = next;
  }
}

// ---- the statistics page --------------------------------------------------------------------

bool h_encyceff::statistics_columns(std::string (&columns)[4]) {
  // Text is built as two pairs of columns, label and value, drawn from the same top edge. Whatever
  // adds a line to one column of a pair must add one to the other, or the rows below slip out of
  // step.
  if (m_current >= m_units.size() || !m_statistic) return false;
  h_unit* unit = m_units[m_current];
  t_hits_info record;
  m_statistic->get(unit, &record);
  auto T = [this](uint32_t id) { return m_text->get(id); };
  std::ostringstream c0, c1, c2, c3;

  // The controller's line and level; a unit without a controller has an empty line and level 0.
  h_object* controller_object = unit->controller(1, nullptr);
  auto* controller = dynamic_cast<i_controller*>(controller_object);
  const int32_t side = unit->side(-1);
  std::string controller_line;
  uint32_t level = 0;
  if (controller) {
    std::string commander;
    controller->commander_name(commander);
    const std::string* name = GetOwner() ? GetOwner()->NameOf(controller) : nullptr;
    m_text->format_label(name ? *name : std::string(), commander, controller_line, static_cast<uint32_t>(side));
    // With the scale of 2.2, an experience of 0.2 rounds to level 0, 0.5 to 1 and 0.7 to 2. The
    // clamp keeps the text id below within the three level texts.
    level = ClampU(static_cast<uint32_t>(RoundToInt(controller->experience() * LEVEL_SCALE)), 0, 2);
  }
  const t_env_world* world = m_env->get_world();
  c0 << T(20500) << " " << display_name(unit) << " - " << T(20530) << " " << T(20527 + level) << "\n";
  c1 << controller_line << "\n";
  if (world && world->player_unit == unit) c2 << "   ( " << T(20523) << " )";
  c2 << "\n";
  c3 << T(side == 0 ? 20525 : side == 1 ? 20524 : 20526) << "\n";

  // The destroyer's name is needed as well as the flag. The other three columns get an empty line
  // so that all four stay level.
  if ((record.flags & HITS_INFO_DESTROYED) && record.destroyer) {
    c0 << T(20521) << " " << display_name(record.destroyer) << "\n";
    c1 << "\n";
    c2 << "\n";
    c3 << "\n";
  }

  auto heading = [&](uint32_t text) {
    c0 << "\n" << T(text) << "\n";
    c1 << "\n\n";
  };
  auto row = [&](uint32_t label, const std::string& value) {
    c0 << T(label) << "\n";
    c1 << value << "\n";
  };
  auto count = [](uint32_t v) { return std::to_string(v); };
  heading(20501);
  row(20502, count(record.w12));
  row(20503, count(record.w10));
  row(20504, count(record.w13));
  row(20506, count(record.w8));
  row(20507, count(record.w11));
  c0 << "\n";
  c1 << "\n";
  row(20508, count(record.w1));
  row(20509, count(record.w2));
  heading(20510);
  row(20502, count(record.w3));
  row(20503, count(record.w4));
  row(20504, count(record.w5));
  row(20506, count(record.w6));
  row(20600, count(record.w16));
  // Five of w2 weigh as one of w1, with the remainder dropped: 10 and 12 make 12 shots. If w5 is
  // then 3, the accuracy is 25%; no shots at all shows 0% and avoids the division by zero.
  const uint32_t shots = record.w1 + record.w2 / 5;
  const int32_t accuracy =
      shots == 0 ? 0 : RoundToInt(static_cast<float>(record.w5) / static_cast<float>(shots) * 100.0f);
  row(20512, std::to_string(accuracy) + "%");
  char per_kill[32];
  // Divides by the full length of the destroyed list, including entries whose unit is gone: 12
  // shots over 5 entries show 2.4. An empty list shows 0.0.
  std::snprintf(per_kill, sizeof per_kill, "%.1f",
                record.destroyed.empty()
                    ? 0.0
                    : static_cast<double>(static_cast<float>(shots) / static_cast<float>(record.destroyed.size())));
  row(20522, per_kill);

  const uint32_t damaged = unit->get_damaged_modules();
  // Lists the damaged modules two to a line, alternating between the first and second column.
  // Three modules put the first and third on the left and the second on the right.
  auto modules = [&](uint32_t bits, uint32_t title, const t_module_text* table, size_t rows) {
    if (!(damaged & bits)) return;
    heading(title);
    size_t shown = 0;
    for (size_t i = 0; i < rows; ++i) {
      if (!(damaged & table[i].bit)) continue;
      (shown % 2 == 0 ? c0 : c1) << T(table[i].text) << "\n";
      ++shown;
    }
    // After an odd number the right column is one line short, and this evens it out.
    if (shown % 2) c1 << "\n";
  };
  modules(TABLE_A_BITS, 20539, TABLE_A, std::size(TABLE_A));
  modules(TABLE_B_BITS, 20534, TABLE_B, std::size(TABLE_B));

  c2 << "\n" << T(20511) << "\n";
  c3 << "\n" << record.destroyed.size() << "\n";
  // The maps merge destroyed units that share a display name into one counted row and sort the
  // rows by name. Their sum can be lower than the total above, which also counts units that are
  // gone.
  std::map<std::string, uint32_t> other_side, same_side;
  for (h_unit* destroyed : record.destroyed) {
    if (!destroyed) continue;  // gone from the world
    ++(destroyed->side(-1) == side ? same_side : other_side)[display_name(destroyed)];
  }
  auto breakdown = [&](const std::map<std::string, uint32_t>& names, uint32_t title) {
    if (names.empty()) return;
    c2 << T(title) << "\n";
    c3 << "\n";
    for (const auto& [name, n] : names) {
      c2 << name << "\n";
      c3 << n << "\n";
    }
  };
  breakdown(other_side, 20532);
  breakdown(same_side, 20531);

  columns[0] = c0.str();
  columns[1] = c1.str();
  columns[2] = c2.str();
  columns[3] = c3.str();
  return true;
}

void h_encyceff::draw_statistics() {
  std::string columns[4];
  // The columns are built before the font is begun, so a page without data returns with nothing to
  // end.
  if (!statistics_columns(columns) || !m_font || m_font->begin() != 0) return;
  float w = 0.0f, h = 0.0f;
  target(&w, &h);
  m_font->set_color(m_env->get_color(STAT_TEXT_COLOR));
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  // Left and right edges are fractions of the target's width: on 1000 pixels the first column
  // spans 50 to 400.
  const float edges[4][2] = {{0.05f, 0.4f}, {0.45f, 0.55f}, {0.6f, 0.8f}, {0.85f, 0.95f}};
  for (size_t i = 0; i < 4; ++i) {
    const int32_t rect[4] = {RoundToInt(edges[i][0] * w), RoundToInt(0.1f * h), RoundToInt(edges[i][1] * w),
                             RoundToInt(0.95f * h)};
    m_font->draw_in_rect(rect, &columns[i], scale, FONT_WRAP);
  }
  m_font->end();
}

// ---- the hits page --------------------------------------------------------------------------

void h_encyceff::draw_hits() {
  if (m_current >= m_units.size() || !m_statistic || !m_hits) return;
  t_hits_info record;
  m_statistic->get(m_units[m_current], &record);
  if (record.hits.empty()) return;
  t_matrix view, projection;
  m_camera->get_view(&view);
  m_camera->get_matrix(&projection, 1);
  const t_matrix vp = view * projection;
  const uint32_t effect = m_layout.effect();
  m_effman->set_value(effect, m_layout.view_proj_parameter(), &vp, 0);
  const t_matrix identity;
  m_effman->set_value(effect, m_layout.texture_matrix_parameter(), &identity, 0);
  m_effman->set_technique(effect, m_hits_technique);
  std::vector<t_hit_label> labels;
  if (m_effman->begin(effect, 0, 0) == 0) {
    // Without a device no lines are drawn and no labels gathered, but the effect has begun and
    // must still be ended.
    if (plat::t_device* device = m_renderman->add_group(nullptr, nullptr)) {
      device->set_texture(0, nullptr);
      device->set_vertex_declaration(m_line_declaration);
      m_effman->begin_pass(effect, 0);
      device->set_indices(nullptr);
      for (const t_hit_entry& entry : record.hits) draw_hit_entry(entry, labels);
    }
    m_effman->end(effect);
  }

  // Labels wait until the effect has ended, so the font draws its text after all the lines and not
  // between them.
  if (labels.empty() || !m_font || m_font->begin() != 0) return;
  float w = 0.0f, h = 0.0f;
  target(&w, &h);
  t_vec3 eye;
  m_camera->get_position(&eye, 0);
  for (const t_hit_label& label : labels) {
    if (!label.attacker || label.value < MIN_LABEL_VALUE) continue;
    const int32_t alpha = encyc_label_alpha((label.position - eye).length());
    if (alpha < 0) continue;
    const t_vec3 p = vec3_transform_coord(label.position, vp);
    // Maps -1..1 to pixels: on a width of 800, p.x = 0 lands at 400. The y axis is flipped, since
    // p.y = 1 is the top row, 0.
    const int32_t x = RoundToInt((p.x + 1.0f) * w * 0.5f);
    int32_t y = RoundToInt(h - (p.y + 1.0f) * h * 0.5f);
    const std::string text = display_name(label.attacker) + " " + encyc_hit_time(label.time) + " [" +
                             std::to_string(RoundToInt(label.value)) + "]";
    int32_t rect[4] = {0, 0, 0, 0};
    m_font->measure(rect, &text, nullptr, 0, 0);
    const int32_t tw = std::abs(rect[2] - rect[0]), th = std::abs(rect[3] - rect[1]);
    // Centres the text vertically on the hit point; x remains its left edge.
    y -= th / 2;
    uint32_t color = LABEL_GREEN;
    const float cx = m_layout.client_x, cy = m_layout.client_y;
    if (static_cast<float>(x) < cx && cx <= static_cast<float>(x + tw) && static_cast<float>(y) < cy &&
        cy <= static_cast<float>(y + th)) {
      color = LABEL_RED;
      uint32_t index = 0;
      // A click on a label makes the attacker the current unit, if it is among the listed units.
      // The loop goes on with labels already gathered from the old unit's record, so the new
      // choice shows from the next draw.
      if (m_layout.click && find_unit(label.attacker, &index)) m_current = index;
    }
    m_font->set_color(color | static_cast<uint32_t>(alpha) << 24);
    m_font->draw_text(x, y, &text, nullptr, 1, 0, 0);
  }
  m_font->end();
}

void h_encyceff::draw_hit_entry(const t_hit_entry& entry, std::vector<t_hit_label>& labels) {
  t_matrix node;
  // Hit points and directions are stored relative to the mesh node that was hit, so its matrix
  // places the lines and they follow the node as it moves.
  m_meshtech->get_node_matrix(entry.instance, entry.node, &node, 0);
  m_effman->set_value(m_layout.effect(), m_layout.world_parameter(), &node, 0);
  // A kind outside the table is treated as kind 0, both for its colour and for the label test
  // below.
  const uint32_t kind = entry.kind < HIT_KINDS ? entry.kind : 0;
  const uint32_t color = m_env->get_color(KIND_COLORS + kind);
  uint32_t status = color;
  // Later tests override earlier ones: fire wins over a kill, and a kill over a weak hit. With
  // none of them the status equals the kind's colour and the blend changes nothing.
  if (entry.strength < 0.25f) status = m_env->get_color(COLOR_WEAK);
  if (entry.flags & HIT_REPORT_KILLED) status = m_env->get_color(COLOR_KILLING);
  if (entry.flags & HIT_REPORT_FIRE) status = m_env->get_color(COLOR_FIRE);
  const uint32_t k = blend_color(color, status, 0.5f);
  const uint32_t color1 = k | encyc_line_alpha(entry.strength) << 24;
  // The far end gets an alpha of 16, so the line fades out along the shot; the ring is half
  // transparent at 128.
  const uint32_t color2 = (k & 0xFFFFFF) | 0x10000000;
  const uint32_t color3 = (k & 0xFFFFFF) | 0x80000000;
  t_hit_vertex vertices[2 * (1 + ENCYC_RING_LINES)];
  bool long_line = true;
  encyc_hit_lines(entry, color1, color2, color3, vertices, &long_line);
  // Kinds 0 and 1 earn a label unless their line was stretched; a killing hit earns one whatever
  // its kind or length.
  if ((((kind == 0 || kind == 1) && long_line) || (entry.flags & HIT_REPORT_KILLED)) && m_hit_labels) {
    // The label's anchor is moved to world space here because the node matrix is not kept for the
    // later text pass.
    const t_vec3 start(vertices[0].x, vertices[0].y, vertices[0].z);
    labels.push_back({vec3_transform_coord(start, node), entry.time, entry.value, entry.attacker});
  }
  // The count is in lines, not vertices: one for the shot plus the ring's segments.
  m_renderman->draw_primitive_up(plat::PT_LINE_LIST, 1 + ENCYC_RING_LINES, vertices, sizeof(t_hit_vertex), this);
}
