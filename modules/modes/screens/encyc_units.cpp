// The statistics and encyclopedia screen's units: the unit list, the current and the hovered
// unit, the camera that orbits the current unit through the static camera, picking with the
// mouse, the name label under the cursor and the encyclopedia text (h_encyceff.h).
#include <cmath>

#include "h_encyceff.h"
#include "h_unit.h"
#include "i_camera.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_scrshoteff.h"
#include "i_statcamera.h"
#include "i_text.h"
#include "t_colhit.h"
#include "utils.h"

namespace {

// Keeps a list of units with matching names, indexes into it for the current and the hovered unit,
// and a camera smoothed by springs toward the current one. Because objects can leave the world
// between calls, check_units compares the owner's removal count and rebuilds the list before the
// stored pointers are used by the camera or the frame. The camera path runs from get_view_target,
// which picks what to look at, through update_camera, which moves the spring state and hands a
// matrix to the static camera. Picking sends a ray from the cursor through the camera and looks
// the hit object up in the same list. The text drawing turns the current unit's class into a base
// number and reads its texts at fixed offsets from it.
constexpr float TWO_PI = 2.0f * MATH_PI;
constexpr const char* UNIT_GROUP = "tech";
constexpr float POSITION_SPRING = 600.0f, ANGLE_SPRING = 25.0f, SPRING_DAMPING = 0.6f;
constexpr float PITCH_LEVEL = 10.0f;  // the aim's pitch looks at the target from this much further away
constexpr uint32_t LABEL_COLOR = 22, ENCYC_TEXT_COLOR = 23;

// The angle less whole turns (toward zero).
float LessTurns(float angle) { return angle - TWO_PI * std::trunc(angle / TWO_PI); }

// The speed aimed for grows with the root of the error, so the approach slows down near the goal
// instead of overshooting at full speed. The sign is the error's: an error of -4 with s = 9 gives
// -6.
float SpringRate(float error, float s) { return std::copysign(std::sqrt(std::fabs(error * s)), error); }

// The encyclopedia's fixed labels: the heading, the name and kind lines and the description.
constexpr int32_t ENCYC_HEADING_TEXT = 132, ENCYC_NAME_LABEL = 121, ENCYC_KIND_LABEL = 122,
                  ENCYC_DESCRIPTION_LABEL = 133;

// A line of a class's data: its label, the class text it comes from (base + 10, 20 or 30), the
// ";"-separated field of that text, and whether it shows when the field is empty.
struct t_field_line {
  // draw_encyclopedia_text turns text into an array index with text / 10 - 1, so it must be 10, 20
  // or 30. The field must stay below 6, the number of slots that function fills.
  int32_t label, text;
  size_t field;
  bool always;
};
// The order here is the order of the lines on the screen, not that of the label numbers.
constexpr t_field_line FIELD_LINES[] = {
    {123, 10, 0, true},  {124, 10, 1, true},  {125, 10, 2, true},  {138, 10, 3, false},
    {137, 10, 4, false}, {136, 10, 5, false}, {126, 20, 0, true},  {127, 20, 1, false},
    {128, 20, 2, false}, {129, 30, 0, false}, {130, 30, 1, false}, {131, 30, 2, false},
};

// Rounded half away from zero.
int32_t RoundAway(float x) { return static_cast<int32_t>(std::lround(x)); }

}  // namespace

std::vector<uint32_t> encyc_label_texts() {
  std::vector<uint32_t> out = {ENCYC_HEADING_TEXT, ENCYC_NAME_LABEL, ENCYC_KIND_LABEL, ENCYC_DESCRIPTION_LABEL};
  for (const t_field_line& f : FIELD_LINES) out.push_back(static_cast<uint32_t>(f.label));
  return out;
}

// ---- the unit list --------------------------------------------------------------------------

void h_encyceff::build_unit_list() {
  // Both lists are filled in step, so one index serves a unit and its name. Without an owner they
  // stay empty.
  m_units.clear();
  m_unit_names.clear();
  i_objman* man = GetOwner();
  if (!man) return;
  // Noted for check_units, which does nothing until the count differs from this one.
  m_units_removals = man->RemovalCount();
  t_strings names;
  man->ListObjects(names, UNIT_GROUP);
  for (const std::string& name : names) {
    std::string interface_name;
    man->InterfaceOf(interface_name, name);
    // m_classes comes from the "stat" block read in OnLink; if that gave no names, no unit passes
    // here.
    if (!m_classes.count(interface_name)) continue;
    h_object* object = nullptr;
    if (man->FindObject(name, &object) != 0 || !object) continue;
    auto* unit = dynamic_cast<h_unit*>(object);
    if (!unit) continue;
    // The encyclopedia shows these units too, so the same world can give a longer list in that
    // mode and the indexes differ between modes.
    if (m_mode != ENCYC_ENCYCLOPEDIA && unit->not_hit_by_user()) continue;
    m_units.push_back(unit);
    m_unit_names.push_back(name);
  }
}

// Objects that left the world may have been listed: the list is made again, and the current unit
// kept when it is still there (found by name, never through the old pointer). The info record's
// unit is dropped when it is no longer the object of its name.
void h_encyceff::check_units() {
  i_objman* man = GetOwner();
  if (!man || man->RemovalCount() == m_units_removals) return;
  std::string current;
  // Copied before the rebuild, which clears m_unit_names. An empty name means there is nothing to
  // look for, and the current unit becomes the first one.
  if (m_current < m_units.size()) current = m_unit_names[m_current];
  build_unit_list();
  m_current = 0;
  for (size_t i = 0; i < m_units.size(); ++i)
    if (!current.empty() && m_unit_names[i] == current) {
      m_current = static_cast<uint32_t>(i);
      break;
    }
  // The old index refers to the old order, so it is dropped until pick_unit finds a unit again.
  m_hovered = -1;
  if (m_info.object) {
    h_object* found = nullptr;
    // The stored pointer is compared but not followed, since its object may be gone. A different
    // object that has taken over the name fails the comparison as well.
    if (m_info_object_name.empty() || man->FindObject(m_info_object_name, &found) != 0 ||
        dynamic_cast<h_unit*>(found) != m_info.object)
      m_info.object = nullptr;
  }
}

// Falls back to index 0 when there is no world, no player unit, or the player's unit was filtered
// out of the list.
void h_encyceff::select_player_unit() {
  m_current = 0;
  const t_env_world* world = m_env->get_world();
  uint32_t index = 0;
  if (world && world->player_unit && find_unit(world->player_unit, &index)) m_current = index;
}

// Compares pointers without following them; index is written only when the unit is found.
bool h_encyceff::find_unit(h_unit* unit, uint32_t* index) {
  for (size_t i = 0; i < m_units.size(); ++i)
    if (m_units[i] == unit) {
      *index = static_cast<uint32_t>(i);
      return true;
    }
  return false;
}

void h_encyceff::next_unit() {
  ++m_current;
  // Wraps to the start: with three units, 2 becomes 3 and then 0.
  if (m_units.empty() || m_current >= m_units.size()) m_current = 0;
}

void h_encyceff::prev_unit() {
  if (m_units.empty()) {
    m_current = 0;
    return;
  }
  // The index is unsigned, so it is moved to the end before the decrement: with three units, 0
  // becomes 3 and then 2.
  if (m_current == 0) m_current = static_cast<uint32_t>(m_units.size());
  --m_current;
}

// ---- the view -------------------------------------------------------------------------------

void h_encyceff::handle_view_key(const t_input_event& e) {
  // Keys set a speed instead of moving the view; update_camera applies it over time. A release
  // sets the shared speed to zero, so letting go of one key also stops its opposite even if that
  // is still held.
  const bool released = HasFlags(e.flags, IE_RELEASED);
  const float on = released ? 0.0f : 1.0f;
  switch (e.code) {
    case 0x62: m_height_speed = -ENCYC_KEY_SPEED * on; break;
    case 0x68: m_height_speed = ENCYC_KEY_SPEED * on; break;
    case 0x64: m_orbit_speed = ENCYC_ORBIT_SPEED * on; break;
    case 0x66: m_orbit_speed = -ENCYC_ORBIT_SPEED * on; break;
    case 0x67: m_distance_speed = -ENCYC_KEY_SPEED * on; break;
    case 0x69: m_distance_speed = ENCYC_KEY_SPEED * on; break;
    case 0x65:
      if (!released) view_per_mode();
      break;
    case 0x7B:
      if (!released) screenshot();
      break;
    default: break;
  }
}

// Gives the placement to look at, and the unit if there is one. The result tells update_camera to
// turn its offset by half a turn. With a fixed point or nothing to show, unit stays null and the
// result is false.
bool h_encyceff::get_view_target(t_matrix* out, h_unit** unit) {
  *out = t_matrix();
  *unit = nullptr;
  // The tick reads the units between frames: a unit removed since then is never reached.
  check_units();
  h_unit* chosen = nullptr;
  if (!m_info_mode) {
    if (m_current < m_units.size()) chosen = m_units[m_current];
  } else {
    if (m_units.empty()) build_unit_list();
    // Runs after update_camera has clamped the distance, so the record's distance is used as
    // given. The orbit speed is picked up by the next step.
    m_distance = m_info.distance;
    m_orbit_speed = m_info.orbit_speed;
    // The player's unit is shown until the countdown set by set_info ends, and afterwards too when
    // the record asks to follow but has no object, which includes an object that check_units has
    // just dropped.
    const bool player = m_player_countdown > 0.0f || (m_info.follow && !m_info.object);
    if (player) {
      select_player_unit();
      if (m_current < m_units.size()) chosen = m_units[m_current];
    } else if (m_info.follow) {
      chosen = m_info.object;
    } else {
      out->_41 = m_info.point.x;
      out->_42 = m_info.point.y;
      out->_43 = m_info.point.z;
      return false;
    }
  }
  if (!chosen) return false;
  t_body_placement placement;
  chosen->get_placement(0, &placement);
  *out = placement.world;
  *unit = chosen;
  return placement.flag != 0;
}

// Moves the view by one time step. The order matters: the wanted place comes from the target, the
// springs then move the kept state toward it, and the ground test changes only the place handed to
// the static camera. Without the collision service nothing moves.
void h_encyceff::update_camera(float dt) {
  if (!m_coldet) return;
  m_distance = ClampF(m_distance + dt * m_distance_speed, ENCYC_DISTANCE_MIN, ENCYC_DISTANCE_MAX);
  m_height = ClampF(m_height + dt * m_height_speed, ENCYC_HEIGHT_MIN, ENCYC_HEIGHT_MAX);
  m_orbit = LessTurns(m_orbit + dt * m_orbit_speed);

  t_matrix m;
  h_unit* unit = nullptr;
  const bool flag = get_view_target(&m, &unit);
  const t_vec3 target(m._41, m._42, m._43);
  const t_vec3 forward = vec3_transform_normal(t_vec3(0.0f, 0.0f, 1.0f), m);
  // Only the unit's heading is taken, so its pitch and roll do not tilt the view. A forward of (1,
  // 0, 0) gives a quarter turn.
  const float heading = std::atan2(forward.x, forward.z);
  t_matrix turn;
  matrix_rotation_yaw_pitch_roll(&turn, (flag ? MATH_PI : 0.0f) + heading + m_orbit, 0.0f, 0.0f);
  const t_vec3 offset = vec3_transform_normal(t_vec3(0.0f, m_height, m_distance), turn);
  // Leans a tenth toward the camera's side of the target; the ground test below works along this
  // line.
  const t_vec3 up = vec3_transform_normal(t_vec3(0.0f, 1.0f, 0.1f), turn);
  const t_vec3 wanted = target + offset;
  // The first step after a reset starts at the wanted place, so the camera does not fly in from
  // its old one.
  if (!m_camera_ready) m_position = wanted;

  const t_vec3 d = target - m_position;
  const float aim_yaw = std::atan2(d.x, d.z);
  // The extra distance flattens the pitch. At 20 across and 5 above the target it is atan(-5 /
  // 30), about -0.165, instead of -0.245.
  const float aim_pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z) + PITCH_LEVEL);

  t_vec3 unit_velocity;
  if (unit) {
    t_vec3 at;
    unit->get_position(&at);
    unit->point_velocity(&at, &unit_velocity);
  }

  if (m_camera_ready) {
    // The position's spring.
    const t_vec3 e = wanted - m_position;
    // The limit on acceleration, which grows with the error up to the full spring at
    // ENCYC_DISTANCE_MAX. At half that distance a is 300 and s is 180.
    const float a = MinF(e.length() / ENCYC_DISTANCE_MAX, 1.0f) * POSITION_SPRING;
    const float s = a * SPRING_DAMPING;
    const t_vec3 rate(SpringRate(e.x, s), SpringRate(e.y, s), SpringRate(e.z, s));
    // Moving by the old velocity here and by half the change below adds up to the mean of the old
    // and new velocity. With velocity 2, change 1 and dt 0.1 the move is 0.2 + 0.05 = 0.25.
    m_position += dt * m_velocity;
    // The unit's own velocity is added so that the camera keeps pace with a moving unit instead of
    // trailing it.
    t_vec3 delta = rate - m_velocity + unit_velocity;
    delta =
        t_vec3(ClampF(delta.x, -dt * a, dt * a), ClampF(delta.y, -dt * a, dt * a), ClampF(delta.z, -dt * a, dt * a));
    m_velocity += delta;
    m_position += 0.5f * dt * delta;
    const t_vec3 away = wanted - m_position;
    // A unit that jumps or outruns the spring pulls the camera along: it is put back at the
    // greatest distance and takes the unit's velocity.
    if (away.length() > ENCYC_DISTANCE_MAX) {
      m_position = wanted - away.normalized() * ENCYC_DISTANCE_MAX;
      m_velocity = unit_velocity;
    }

    // The angles' spring (pitch, yaw, roll).
    float q = LessTurns(aim_yaw - m_angles.y);
    // Chooses the shorter way round. With an aim of 3.0 and an angle of -3.0, q is 6.0 and q -
    // TWO_PI is about -0.28, so the camera turns slightly back instead of nearly a full turn.
    float yaw_error = q;
    if (std::fabs(q + TWO_PI) < std::fabs(yaw_error)) yaw_error = q + TWO_PI;
    if (std::fabs(q - TWO_PI) < std::fabs(yaw_error)) yaw_error = q - TWO_PI;
    const t_vec3 error(aim_pitch - m_angles.x, yaw_error, 0.0f);
    // Same scheme as for the position, with the full spring at an error of half a turn. Pitch and
    // yaw share one limit.
    const float b = MinF(error.length() / MATH_PI, 1.0f) * ANGLE_SPRING;
    const float sb = b * SPRING_DAMPING;
    const t_vec3 rates(SpringRate(error.x, sb), SpringRate(error.y, sb), 0.0f);
    m_angles += dt * m_rates;
    t_vec3 change = rates - m_rates;
    change =
        t_vec3(ClampF(change.x, -dt * b, dt * b), ClampF(change.y, -dt * b, dt * b), ClampF(change.z, -dt * b, dt * b));
    m_rates += change;
    m_angles += 0.5f * dt * change;
  } else {
    m_velocity = t_vec3();
    m_angles = t_vec3(aim_pitch, aim_yaw, 0.0f);
    m_rates = t_vec3();
    m_camera_ready = 1;
  }

  // Kept above the ground along its up direction; the smoothed state stays as it is.
  t_vec3 shown = m_position;
  const t_vec3 top = m_position + ENCYC_DISTANCE_MAX * up;
  // Starts above the camera, so ground that covers it is still met, and ends a tenth of
  // ENCYC_DISTANCE_MAX below it.
  const t_segment segment{top, top - 1.1f * ENCYC_DISTANCE_MAX * up};
  t_colhit hit;
  // True when the camera is under the hit point or closer above it than the clearance. If it lies
  // 50 from the top and the ground 30, it is lifted to just above the ground.
  if (m_coldet->trace_segment(&segment, &hit, nullptr, 0, 0) == 0 &&
      (m_position - top).length() + ENCYC_GROUND_CLEARANCE > (hit.point - top).length())
    shown = hit.point + up.normalized() * ENCYC_GROUND_CLEARANCE;

  // The aim's pitch is positive for a target above the camera, while the rotation takes the
  // opposite sign.
  matrix_rotation_yaw_pitch_roll(&m_camera_matrix, m_angles.y, -m_angles.x, 0.0f);
  m_camera_matrix._41 = shown.x;
  m_camera_matrix._42 = shown.y;
  m_camera_matrix._43 = shown.z;
  if (m_statcamera) m_statcamera->set_transform(&m_camera_matrix);
}

// ---- picking and the hover label ------------------------------------------------------------

void h_encyceff::pick_unit() {
  // Cleared first, so that each early return below leaves no unit hovered.
  m_hovered = -1;
  if (m_info_mode || !m_coldet) return;
  t_matrix view, projection, inverse;
  m_camera->get_view(&view);
  m_camera->get_matrix(&projection, 1);
  if (!matrix_inverse(&inverse, nullptr, &view)) return;
  float w = 0.0f, h = 0.0f;
  if (!target(&w, &h) || w <= 0.0f || h <= 0.0f || projection._11 == 0.0f || projection._22 == 0.0f) return;
  // Takes the cursor to the range -1 to 1 and divides by the projection's scale, giving a point in
  // view space at depth 1. On a target 800 wide, x = 600 becomes 0.5 before the division. The y is
  // negated because screen rows run downward.
  const t_vec3 local((2.0f * m_layout.cursor_x / w - 1.0f) / projection._11,
                     -(2.0f * m_layout.cursor_y / h - 1.0f) / projection._22, 1.0f);
  const t_vec3 direction = vec3_transform_normal(local, inverse).normalized() * m_env->get_params()->view_range;
  t_vec3 from;
  m_camera->get_position(&from, 0);
  const t_segment segment{from, from + direction};
  t_colhit hit;
  // A hit on something outside the list, such as an object of another class, leaves nothing
  // hovered.
  if (m_coldet->trace_segment(&segment, &hit, nullptr, 0, 0) != 0 || !hit.object_a) return;
  uint32_t index = 0;
  if (find_unit(hit.object_a, &index)) m_hovered = static_cast<int32_t>(index);
}

std::string h_encyceff::display_name(h_unit* unit) {
  const std::string* name = GetOwner() ? GetOwner()->NameOf(unit) : nullptr;
  return name ? m_text->translate(*name) : std::string();
}

void h_encyceff::draw_hover_label() {
  // The current unit gets no label, and the index is tested against the list before it is used.
  if (m_hovered < 0 || static_cast<uint32_t>(m_hovered) == m_current ||
      static_cast<size_t>(m_hovered) >= m_units.size())
    return;
  const std::string text = display_name(m_units[static_cast<size_t>(m_hovered)]);
  if (!m_font || m_font->begin() != 0) return;
  m_font->set_color(m_env->get_color(LABEL_COLOR));
  m_font->draw_text(static_cast<int32_t>(m_layout.cursor_x + 26.0f), static_cast<int32_t>(m_layout.cursor_y), &text,
                    nullptr, 1, 0, 0);
  m_font->end();
}

// ---- the encyclopedia text ------------------------------------------------------------------

void h_encyceff::draw_encyclopedia_text() {
  // begin is tested last, so it is called only when there is something to draw, and the end at the
  // bottom matches it.
  if (m_current >= m_units.size() || !m_font || m_font->begin() != 0) return;
  i_objman* man = GetOwner();
  const std::string* full = man ? man->NameOf(m_units[m_current]) : nullptr;
  const std::string name = full ? *full : std::string();
  const std::string shown = m_text->translate(name);
  std::string interface_name;
  if (man) man->InterfaceOf(interface_name, name);
  auto T = [this](int32_t id) { return m_text->get(static_cast<uint32_t>(id)); };

  std::string labels, values, description;
  auto it = m_unit_texts.find(interface_name);
  if (it == m_unit_texts.end()) {
    labels = T(ENCYC_UNKNOWN_LABEL) + "\n";
    values = shown + "\n";
  } else {
    // The class's texts lie at fixed offsets: for base 1000 the name is 1000, the kind 1001, the
    // fields 1010, 1020 and 1030, and the description 1040.
    const int32_t base = it->second;
    // Adds to both columns or to neither, which keeps a label level with its value.
    auto line = [&](int32_t label, const std::string& value, bool always) {
      if (!always && value.empty()) return;
      labels += T(label) + "\n";
      values += value + "\n";
    };
    // The fields of a text, ";"-separated and trimmed.
    auto fields = [&](int32_t id) {
      // Six slots cover the highest field in FIELD_LINES. Missing fields stay empty and further
      // ones are ignored.
      std::vector<std::string> out(6);
      std::string source = T(id), token;
      for (size_t i = 0; i < out.size() && NextToken(source, token, ";", " \t"); ++i) out[i] = token;
      return out;
    };
    line(ENCYC_HEADING_TEXT, "", true);
    line(ENCYC_NAME_LABEL, T(base), true);
    line(ENCYC_KIND_LABEL, T(base + 1), true);
    const std::vector<std::string> data[3] = {fields(base + 10), fields(base + 20), fields(base + 30)};
    // Maps 10, 20 and 30 to the array's 0, 1 and 2.
    for (const t_field_line& f : FIELD_LINES) line(f.label, data[f.text / 10 - 1][f.field], f.always);
    const std::string text = T(base + 40);
    if (!text.empty()) description = T(ENCYC_DESCRIPTION_LABEL) + "\n\t" + text;
  }

  float w = 0.0f, h = 0.0f;
  target(&w, &h);
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  m_font->set_color(m_env->get_color(ENCYC_TEXT_COLOR));
  // Labels and values share one height range side by side: at 1000 by 800 the labels span 50 to
  // 450 and the values 450 to 950, both from 80 down to 384. The description starts where they
  // end.
  const int32_t label_rect[4] = {RoundAway(0.05f * w), RoundAway(0.1f * h), RoundAway(0.45f * w), RoundAway(0.48f * h)};
  const int32_t value_rect[4] = {RoundAway(0.45f * w), RoundAway(0.1f * h), RoundAway(0.95f * w), RoundAway(0.48f * h)};
  m_font->draw_in_rect(label_rect, &labels, scale, FONT_WRAP);
  m_font->draw_in_rect(value_rect, &values, scale, FONT_WRAP);
  if (!description.empty()) {
    const int32_t rect[4] = {RoundAway(0.05f * w), RoundAway(0.48f * h), RoundAway(0.95f * w), RoundAway(0.95f * h)};
    m_font->draw_in_rect(rect, &description, scale, FONT_WRAP);
  }
  m_font->end();
}
