// The module "testunit": the test unit of testunit.h, a box-shaped rigid body answering h_unit.
#include "testunit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "h_factory.h"
#include "i_matman.h"
#include "i_objman.h"
#include "t_field_list.h"
#include "t_state_buffer.h"

namespace {

// Stands in for a real unit by recording the calls made to it and answering them from a simple
// rigid box. Tests set the state through the set_ methods, game code then calls the unit
// interface, and the recorded calls and changed motion are read back. Position, rotation, half
// extents and mass feed the geometry and impulse helpers near the end of the class, which the
// public methods share. Messages move the body, place it and carry its state through a buffer.
constexpr uint8_t MATERIAL_ARMOR = MAT_ARMOR;
constexpr uint8_t MATERIAL_FLESH = MAT_FLESH;

class h_test_unit final : public i_test_unit {
 public:
  explicit h_test_unit(t_create_ctx* ctx) : i_test_unit(ctx->objman, "i_testunit:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    // m_setup has no initializer, so it is filled here before get_setup_block can hand it out.
    for (float& f : m_setup) f = 1.0f;
    // This follows LoadFields because the class word depends on the infantry flag, which is one of
    // the described fields.
    refresh_status();
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_test_unit::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_test_unit::OnSetEdit), 0},
        {MSG_PACK_STATE, Handler(&h_test_unit::OnPackState), 0},
        {MSG_UNPACK_STATE, Handler(&h_test_unit::OnUnpackState), 0},
        {MSG_TICK, Handler(&h_test_unit::OnTick), 0},
    };
    AddHandlers(table, std::size(table));
  }

  // ---- test access ----
  const std::vector<t_unit_call>& calls() override { return m_calls; }
  void clear_calls() override { m_calls.clear(); }
  void set_body(const t_vec3& position, const t_vec3& half_extents, float mass) override {
    m_position = position;
    m_half = half_extents;
    m_mass = mass;
  }
  void set_motion(const t_vec3& velocity, const t_vec3& spin) override {
    m_velocity = velocity;
    m_spin = spin;
  }
  // Heading and rotation must change together: the geometry uses only m_rotation, while OnGetEdit
  // reports only m_heading.
  void set_heading(float heading) override {
    m_heading = heading;
    matrix_rotation_y(&m_rotation, heading);
  }
  void set_parts(const std::vector<uint32_t>& parts, const std::vector<t_node_box>& boxes) override {
    // The list is kept non-empty because test_shot reads m_parts[0] unconditionally. An empty
    // argument becomes the single id 0, which get_part_node_info answers with 1, as for an absent
    // part.
    m_parts = parts.empty() ? std::vector<uint32_t>{0} : parts;
    m_boxes = boxes;
  }
  void set_modules(const std::vector<t_node_box>& modules) override { m_modules = modules; }
  void set_damaged_modules(uint32_t bits) override { m_damaged = bits; }
  void set_placement_flag(uint32_t flag) override { m_placement_flag = flag; }
  void set_shot_bounds(int32_t answer, const t_vec3& centre, float radius) override {
    m_bounds_answer = answer;
    m_bounds_centre = centre;
    m_bounds_radius = radius;
  }
  void set_class_word(uint32_t word) override {
    m_class_word = word;
    refresh_status();
  }
  void set_infantry(bool infantry) override {
    m_infantry = infantry;
    refresh_status();
  }
  t_vec3 velocity() override { return m_velocity; }
  t_vec3 spin() override { return m_spin; }
  float integrity() override { return m_integrity; }

  // ---- the unit interface ----
  int32_t query(int32_t channel, t_unit_value* value, uint32_t) override {
    Record("query", value, {static_cast<double>(channel)});
    return 0;
  }
  // A command's values: the channel, then the value as a number (a float, else the first word
  // as an int).
  int32_t command(int32_t channel, t_unit_value* value, uint32_t) override {
    // A null value is recorded as 0.0, so the number alone does not tell it from a real zero; the
    // recorded pointer does.
    const double number = !value ? 0.0 : value->type == UV_FLOAT ? value->as_float() : value->as_int();
    Record("command", value, {static_cast<double>(channel), number});
    return 0;
  }
  int32_t get_placement(int32_t kind, t_body_placement* out) override {
    Record("get_placement", out, {static_cast<double>(kind)});
    out->velocity = m_velocity;
    out->world = World();
    out->flag = m_placement_flag;
    out->box_centre = {};
    out->box_half_extents = m_half;
    return 0;
  }
  int32_t describe_body(t_colhit* out) override {
    // The record built below gets the address of the storage in m_parts, which a later set_parts
    // may move. Infantry differs in three ways: kind 2 instead of 4, flesh instead of armor, and
    // no stop-impulse callback.
    Record("describe_body", out, {});
    *out = t_colhit(m_infantry ? 2 : 4, m_infantry ? MATERIAL_FLESH : MATERIAL_ARMOR, m_position, m_velocity, m_mass,
                    &h_test_unit::OnContact, m_infantry ? nullptr : &h_test_unit::StopImpulse, 0, nullptr, nullptr,
                    m_instance, m_parts.data(), static_cast<uint32_t>(m_parts.size()), 1.1f);
    return 0;
  }
  int32_t get_mesh_id(t_mesh_ids* out) override {
    Record("get_mesh_id", out, {});
    *out = t_mesh_ids{m_instance, 0, 0};
    return 0;
  }
  int32_t stop_impulse(const t_vec3* point, t_vec3* out) override {
    Record("stop_impulse", out, Values(*point));
    // The answer is the impulse that cancels the velocity of this point along its own direction:
    // minus the effective mass times the velocity. At the centre of a 1000 mass body moving at (2,
    // 0, 0) that is about (-2000, 0, 0). Below a speed of 1e-7 the result is zero, which avoids
    // dividing by a vanishing length.
    t_vec3 v = PointVelocity(*point);
    float speed = v.length();
    *out = speed > 1e-7f ? v * (-EffectiveMass(*point, v / speed)) : t_vec3{};
    return 0;
  }
  int32_t point_velocity(const t_vec3* point, t_vec3* out) override {
    Record("point_velocity", out, Values(*point));
    *out = PointVelocity(*point);
    return 0;
  }
  float effective_mass(const t_vec3* point, const t_vec3* direction) override {
    Record("effective_mass", nullptr, Values(*point, *direction));
    // EffectiveMass expects a unit direction, so the caller's vector is normalized here, while the
    // record above keeps it as passed.
    return EffectiveMass(*point, direction->normalized());
  }
  int32_t get_position(t_vec3* out) override {
    Record("get_position", out, {});
    *out = m_position;
    return 0;
  }
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other,
                        uint32_t user) override {
    std::vector<double> v = Values(*point, *impulse);
    v.push_back(push);
    v.push_back(user);
    Record("apply_impulse", other, v);
    // The impulse changes velocity by impulse / mass, and spin by the inverse inertia applied to
    // its moment about the centre. An impulse of (500, 0, 0) through the centre of a 1000 mass
    // body adds 0.5 to x velocity and no spin. The push and user arguments are only recorded.
    m_velocity += *impulse / m_mass;
    m_spin += InverseInertia(vec3_cross(*point - m_position, *impulse));
    return 0;
  }
  int32_t hit(const t_hit* hit) override {
    Record("hit", hit, {static_cast<double>(hit->kind), hit->energy});
    // The whole hit is copied into the entry Record has just appended, so a test can inspect it
    // after the caller's own structure is gone. Integrity is left as it was.
    m_calls.back().hit = *hit;
    return 0;
  }
  int32_t get_part_node_info(int32_t index, t_node_box* out) override {
    Record("get_part_node_info", out, {static_cast<double>(index)});
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index. A
    // part with id 0 counts as absent, and a valid part without a box of its own gets the body's
    // box.
    if (index < 0 || static_cast<size_t>(index) >= m_parts.size() || m_parts[index] == 0) return 1;
    *out = static_cast<size_t>(index) < m_boxes.size() ? m_boxes[index] : Box();
    return 0;
  }
  int32_t test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) override {
    std::vector<double> v = Values(segment->from, segment->to);
    v.push_back(weapon ? 1 : 0);
    // Recording comes before the rejections below, so shots that miss or are refused also appear
    // in the call list.
    Record("test_shot", shooter, v);
    if (shooter == this) return 1;
    if (m_infantry && m_integrity < 0.01f) return 1;  // a dead soldier is not hit
    float t;
    if (!SegmentEntry(*segment, &t)) return 1;
    // t is the fraction of the segment at which it enters the box. A segment that starts inside
    // has t = 0, so the hit point is its start.
    out->point = segment->from + (segment->to - segment->from) * t;
    out->material = m_infantry ? MATERIAL_FLESH : MATERIAL_ARMOR;
    out->word = 0;
    out->node1 = m_parts[0];
    return 0;
  }
  int32_t shot_bounds(t_vec3* centre, float* radius) override {
    // The outputs are written only when the preset answer is 0; with another answer the caller's
    // variables keep their values. This call is not recorded.
    if (m_bounds_answer == 0) {
      *centre = m_bounds_centre;
      *radius = m_bounds_radius;
    }
    return m_bounds_answer;
  }
  t_vec3* get_aim_vector() override {
    Record("get_aim_vector", nullptr, {});
    // The result is a pair of points, the unit's position and a point 100 units along its third
    // body axis. It lives in the object and is overwritten by the next call.
    m_aim[0] = m_position;
    m_aim[1] = m_position + m_rotation.row(2) * 100.0f;
    return m_aim;
  }
  t_node_box* refresh_modules(int32_t* count) override {
    Record("refresh_modules", count, {});
    if (m_modules.empty()) {
      *count = 1;
      // The substitute module is rebuilt on each call, so it follows the body as it moves. Boxes
      // given through set_modules are returned as they were set and do not follow it.
      m_module = Box();
      return &m_module;
    }
    *count = static_cast<int32_t>(m_modules.size());
    return m_modules.data();
  }
  t_sight_record* select_node(int32_t kind, int32_t index) override {
    Record("select_node", nullptr, {static_cast<double>(kind), static_cast<double>(index)});
    return nullptr;
  }
  t_sight_record* get_named_node(int32_t kind, int32_t index) override {
    Record("get_named_node", nullptr, {static_cast<double>(kind), static_cast<double>(index)});
    return nullptr;
  }
  t_weapon_station* get_equipment(int32_t index) override {
    Record("get_equipment", nullptr, {static_cast<double>(index)});
    return nullptr;
  }
  int32_t side(int32_t value) override {
    Record("side", nullptr, {static_cast<double>(value)});
    int32_t old = m_side;
    // A value of -1 only asks. The previous side is returned even when a new one is stored, unlike
    // StatusWord, which returns the value after the change.
    if (value != -1) m_side = value;
    return old;
  }
  h_object* controller(int32_t keep, h_object* object) override {
    Record("controller", object, {static_cast<double>(keep)});
    h_object* old = m_controller;
    // Only keep == 0 stores the object, and a null object then clears the controller. Any other
    // keep just reads it; the previous pointer is returned in both cases.
    if (keep == 0) m_controller = object;
    return old;
  }
  float get_strength() override {
    Record("get_strength", nullptr, {});
    return m_integrity;
  }
  float add_fire_activity(float x) override {
    Record("add_fire_activity", nullptr, {x});
    // The total accumulates and is returned after the addition, so adding 0 reads it.
    m_fire_activity += x;
    return m_fire_activity;
  }
  t_status_block* get_status_block() override {
    Record("get_status_block", nullptr, {});
    return &m_status;
  }
  int32_t module_count() override {
    Record("module_count", nullptr, {});
    return m_modules.empty() ? 1 : static_cast<int32_t>(m_modules.size());
  }
  int32_t get_module_position(int32_t index, t_vec3* out) override {
    Record("get_module_position", out, {static_cast<double>(index)});
    // Without set modules the body counts as module 0, in step with module_count returning 1 and
    // refresh_modules returning one box.
    if (m_modules.empty()) {
      if (index != 0) return 1;
      *out = m_position;
      return 0;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_modules.size()) return 1;
    *out = m_modules[static_cast<size_t>(index)].position;
    return 0;
  }
  float* get_setup_block() override {
    Record("get_setup_block", nullptr, {});
    return m_setup;
  }
  int32_t add_path_point(const t_vec3* point) override {
    Record("add_path_point", point, point ? Values(*point) : std::vector<double>{});
    return 0;
  }
  int32_t set_follow(h_unit* unit, const t_vec3* offset) override {
    // A null offset is recorded as three zeros, the same as an explicit zero offset, whereas
    // add_path_point records a null point as an empty list.
    Record("set_follow", unit, offset ? Values(*offset) : Values(t_vec3{}));
    return 0;
  }
  h_unit* get_obstacle() override {
    Record("get_obstacle", nullptr, {});
    return nullptr;
  }
  t_seat* get_seats(int32_t* count) override {
    Record("get_seats", count, {});
    *count = 0;
    return nullptr;
  }
  int32_t board(h_unit* vehicle, int32_t* seat, int32_t inside) override {
    // A null seat pointer is recorded as -1. The seat is only read, and the answer is 1 whatever
    // the arguments are.
    Record("board", vehicle, {seat ? static_cast<double>(*seat) : -1.0, static_cast<double>(inside)});
    return 1;
  }
  t_seat* get_seat(int32_t index) override {
    Record("get_seat", nullptr, {static_cast<double>(index)});
    return nullptr;
  }
  int32_t notify_crew(uint32_t flags) override {
    Record("notify_crew", nullptr, {static_cast<double>(flags)});
    return 0;
  }
  int32_t accept_contact(h_unit* other) override {
    Record("accept_contact", other, {});
    return 1;
  }
  bool seats_ready() override {
    Record("seats_ready", nullptr, {});
    return true;
  }
  int32_t state_word(int32_t value) override { return StatusWord("state_word", STATUS_STATE, value); }
  int32_t life_state(int32_t value) override { return StatusWord("life_state", STATUS_LIFE, value); }
  int32_t aux_state(int32_t value) override { return StatusWord("aux_state", STATUS_AUX, value); }
  t_matrix* get_view_matrix(t_matrix* out, uint32_t view_kind, uint32_t chase, float ahead, float height,
                            float yaw_offset) override {
    // The view parameters are recorded for the test but do not affect the matrix, which is the
    // body's rotation.
    Record("get_view_matrix", out,
           {static_cast<double>(view_kind), static_cast<double>(chase), ahead, height, yaw_offset});
    *out = m_rotation;
    return out;
  }
  int32_t get_status(t_dashboard* out) override {
    Record("get_status", out, {});
    return 1;
  }
  int32_t is_alive() override {
    Record("is_alive", nullptr, {});
    // The limit of 0.01 matches the one in test_shot, so infantry that reports itself dead is also
    // no longer hit.
    return m_integrity >= 0.01f ? 1 : 0;
  }
  float get_indexed_value(int32_t index) override {
    Record("get_indexed_value", nullptr, {static_cast<double>(index)});
    return 0.0f;
  }
  bool is_infantry() override {
    Record("is_infantry", nullptr, {});
    return m_infantry;
  }
  int32_t contact_unit(h_unit* other, uint32_t flags) override {
    Record("contact_unit", other, {static_cast<double>(flags)});
    return 0;
  }
  int32_t set_collision_record(const t_colhit* record) override {
    Record("set_collision_record", record, {});
    // Copies the record into the entry just added, because the pointer kept by Record may not
    // outlive the call.
    m_calls.back().record = *record;
    return 0;
  }
  int32_t init_params(const t_init_params* record) override {
    Record("init_params", record, {});
    return 3;
  }
  bool is_exposed() override {
    Record("is_exposed", nullptr, {});
    return true;
  }
  bool is_user_controlled() override {
    Record("is_user_controlled", nullptr, {});
    return false;
  }
  int32_t order(const t_order* order) override {
    Record("order", order, {});
    return order ? 0 : 1;
  }
  bool not_hit_by_user() override {
    Record("not_hit_by_user", nullptr, {});
    return !m_hit_by_user;
  }
  int32_t set_hit_by_user() override {
    Record("set_hit_by_user", nullptr, {});
    // Nothing in this class resets the flag, so not_hit_by_user stays false from here on.
    m_hit_by_user = true;
    return 0;
  }
  int32_t pick_hit_zone(float r) override {
    Record("pick_hit_zone", nullptr, {r});
    return 0;  // no damage zones
  }
  int32_t hit_zone_position(t_vec3* out, int32_t index) override {
    Record("hit_zone_position", out, {static_cast<double>(index)});
    *out = m_position;  // no damage zones: the unit's position
    return 0;
  }
  uint32_t get_damaged_modules() override {
    Record("get_damaged_modules", nullptr, {});
    return m_damaged;
  }
  bool get_switch(int32_t index) override {
    Record("get_switch", nullptr, {static_cast<double>(index)});
    // An index outside 0 to 3 asks whether any switch is on. After set_switch(2, 1) the word is 4,
    // so indexes 2 and 3, which share that bit, and index -1 all answer true.
    return (m_switches & SwitchBits(index)) != 0;
  }
  int32_t set_switch(int32_t index, int32_t on) override {
    Record("set_switch", nullptr, {static_cast<double>(index), static_cast<double>(on)});
    // Out-of-range indexes are dropped here, since SwitchBits would map them to 7 and change all
    // the switches at once.
    if (index < 0 || index > 3) return 0;
    if (on)
      m_switches |= SwitchBits(index);
    else
      m_switches &= ~SwitchBits(index);
    return 0;
  }

  // ---- messages ----
  void DescribeFields(t_field_list& f) override {
    // These fields are bound to the members themselves, so a default stays in force for a field
    // that is not read.
    f.f32("x", m_position.x)
        .f32("y", m_position.y)
        .f32("z", m_position.z)
        .f32("half x", m_half.x)
        .f32("half y", m_half.y)
        .f32("half z", m_half.z)
        .f32("mass", m_mass)
        .custom(
            "infantry",
            [this](t_bin_reader& in) {
              uint32_t v = 0;
              // The flag is a bool but travels as a 32-bit word, hence the custom reader and
              // writer. It changes only when the read succeeds, and any non-zero word means
              // infantry.
              if (in.read_u32(v, "infantry")) m_infantry = v != 0;
            },
            [this](t_bin_writer& out) { out.write_u32(m_infantry ? 1 : 0); })
        .i32("side", m_side);
  }
  int32_t OnGetEdit(t_msg* msg) {
    t_unit_placement* p = AsRecord<t_unit_placement>(msg);
    if (!p) return 1;
    p->heading = m_heading;
    p->x = m_position.x;
    p->y = m_position.y;
    p->z = m_position.z;
    return 0;
  }
  int32_t OnSetEdit(t_msg* msg) {
    t_unit_placement* p = AsRecord<t_unit_placement>(msg);
    if (!p) return 1;
    // Going through set_heading rebuilds the rotation matrix; storing m_heading alone would leave
    // the box facing the old way.
    set_heading(p->heading);
    m_position = {p->x, p->y, p->z};
    return 0;
  }
  int32_t OnPackState(t_msg* msg) {
    t_state_buffer* b = t_state_buffer::from_msg(msg);
    if (!b) return 1;
    // Only modes 2 and 3 write state and only the other modes read it, so an instance does not
    // take in state while it is the one sending it. Returning 0 without writing leaves the buffer
    // as it was.
    if (m_mode != 2 && m_mode != 3) return 0;
    b->write_vec3(m_position);
    b->write_vec3(m_velocity);
    b->write_vec3(m_spin);
    b->write_float(m_integrity);
    return 0;
  }
  int32_t OnUnpackState(t_msg* msg) {
    t_state_buffer* b = t_state_buffer::from_msg(msg);
    if (!b) return 1;
    if (m_mode == 2 || m_mode == 3) return 0;
    // The reads must keep the order and types of the writes in OnPackState: position, velocity,
    // spin, integrity. Rotation is not part of the state.
    b->read_vec3(&m_position);
    b->read_vec3(&m_velocity);
    b->read_vec3(&m_spin);
    b->read_float(&m_integrity);
    return 0;
  }
  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    // The first data word is the time step as a float: velocity (10, 0, 0) and a step of 0.05 move
    // the body by 0.5 in x. Spin is not applied to the rotation.
    m_position += m_velocity * data->GetFloat(0);
    return 0;
  }

 private:
  // Contact callback handed out by describe_body. It is static, so the unit arrives as an
  // argument, and the cast ignores units of another class. The record may be null and is copied
  // only when present.
  static int32_t OnContact(h_unit* unit, h_object* other, t_colhit* record) {
    if (auto* self = dynamic_cast<h_test_unit*>(unit)) {
      self->Record("on_contact", other, {});
      if (record) self->m_calls.back().record = *record;
    }
    return 0;
  }
  // Adapts the virtual method to the plain function pointer that describe_body passes on, so calls
  // through the record are logged by stop_impulse as well.
  static int32_t StopImpulse(h_unit* unit, const t_vec3* point, t_vec3* out) { return unit->stop_impulse(point, out); }

  // Appends one entry, so the list keeps the order of the calls. The pointer is stored for
  // comparison, not as a copy of what it points to; callers that need the contents fill
  // m_calls.back() right afterwards, before another call is recorded.
  void Record(const char* op, const void* pointer, std::vector<double> values) {
    t_unit_call call;
    call.op = op;
    call.pointer = pointer;
    call.values = std::move(values);
    m_calls.push_back(std::move(call));
  }
  static std::vector<double> Values(const t_vec3& a) { return {a.x, a.y, a.z}; }
  static std::vector<double> Values(const t_vec3& a, const t_vec3& b) { return {a.x, a.y, a.z, b.x, b.y, b.z}; }

  int32_t StatusWord(const char* op, uint32_t index, int32_t value) {
    Record(op, nullptr, {static_cast<double>(value)});
    // A value of -1 leaves the word alone, so it reads the current state but cannot be stored as
    // one.
    if (value != -1) m_status.word[index] = static_cast<uint32_t>(value);
    return static_cast<int32_t>(m_status.word[index]);
  }
  void refresh_status() {
    // A non-zero class word set by the test wins over the infantry flag. This must run after
    // either of them changes, or the status block keeps the old class.
    m_status.word[STATUS_CLASS] = m_class_word ? m_class_word : (m_infantry ? UNIT_CLASS_INFANTRY : UNIT_CLASS_VEHICLE);
  }
  // Indexes 0 to 3 select bits 1, 2, 4, 4; any other index selects every bit.
  static uint32_t SwitchBits(int32_t index) {
    static const uint32_t bits[4] = {1, 2, 4, 4};
    return index >= 0 && index <= 3 ? bits[index] : 7u;
  }

  t_matrix World() const {
    t_matrix w = m_rotation;
    // Row 3 carries the translation and the rows above it the body axes, the layout the other
    // helpers rely on when they take m_rotation.row(i) as an axis.
    w.set_row(3, m_position);
    return w;
  }
  t_node_box Box() const { return t_node_box{m_position, m_half, World()}; }

  // Moments of inertia of a solid box about its own axes.
  t_vec3 Inertia() const {
    // With half extents the usual 1/12 of the mass times the squared full sides becomes 1/3. The
    // default box (1.5, 1, 3) of mass 1000 gives a = 2.25, b = 1, c = 9 and moments of about 3333,
    // 3750 and 1083.
    float a = m_half.x * m_half.x, b = m_half.y * m_half.y, c = m_half.z * m_half.z;
    return t_vec3(b + c, a + c, a + b) * (m_mass / 3.0f);
  }
  // The inverse world inertia applied to a world vector: through the body axes (rows).
  t_vec3 InverseInertia(const t_vec3& w) const {
    t_vec3 inertia = Inertia(), out;
    for (int i = 0; i < 3; ++i) {
      t_vec3 axis = m_rotation.row(i);
      // Each body axis takes its share of w, divided by the moment about that axis. An axis with
      // no moment is skipped, which avoids a division by zero and adds no rotation about it.
      if (inertia[i] > 0) out += axis * (vec3_dot(w, axis) / inertia[i]);
    }
    return out;
  }
  // Velocity of a point fixed to the body: the linear velocity plus spin crossed with the arm from
  // the centre.
  t_vec3 PointVelocity(const t_vec3& point) const { return m_velocity + vec3_cross(m_spin, point - m_position); }
  float EffectiveMass(const t_vec3& point, const t_vec3& n) const {
    t_vec3 r = point - m_position;
    // k is the velocity gained along n per unit of impulse along n: a linear part plus the part
    // from rotation. For the default box unrotated, r = (0, 0, 3) and n = (1, 0, 0) give 0.001 + 3
    // * 3 / 3750 = 0.0034, so the effective mass is about 294 instead of 1000.
    float k = 1.0f / m_mass + vec3_dot(n, vec3_cross(InverseInertia(vec3_cross(r, n)), r));
    return k > 0 ? 1.0f / k : 0.0f;
  }
  // Where the segment enters the box, as a fraction of the segment; false when it misses.
  bool SegmentEntry(const t_segment& s, float* t) const {
    // The segment is clipped against the box one body axis at a time, and [lo, hi] is the part
    // still inside all the slabs so far. From z = -10 to z = 10 through an unrotated box at the
    // origin with half z = 3, t0 = 7 / 20 = 0.35 and t1 = 0.65, so the entry is at z = -3.
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 3; ++i) {
      t_vec3 axis = m_rotation.row(i);
      float start = vec3_dot(s.from - m_position, axis);
      float delta = vec3_dot(s.to - s.from, axis);
      float h = m_half[i];
      // A segment nearly parallel to the faces cannot be divided by delta. It misses if it starts
      // outside this slab; otherwise the axis sets no limit.
      if (std::fabs(delta) < 1e-9f) {
        if (start < -h || start > h) return false;
        continue;
      }
      float t0 = (-h - start) / delta, t1 = (h - start) / delta;
      // A segment running against the axis meets the far face first, so the two fractions are put
      // in order before clipping.
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0);
      hi = std::min(hi, t1);
      if (lo > hi) return false;
    }
    *t = lo;
    return true;
  }

  // Grows with every recorded call until clear_calls empties it, so references into it last only
  // until the next change.
  std::vector<t_unit_call> m_calls;
  t_vec3 m_position;
  t_vec3 m_half{1.5f, 1.0f, 3.0f};
  float m_mass = 1000.0f;
  float m_heading = 0.0f;
  t_matrix m_rotation;
  t_vec3 m_velocity;
  t_vec3 m_spin;
  bool m_infantry = false;
  int32_t m_side = 1;
  h_object* m_controller = nullptr;
  float m_integrity = 1.0f;
  float m_fire_activity = 0.0f;
  bool m_hit_by_user = false;
  uint32_t m_damaged = 0;
  uint32_t m_placement_flag = 0;
  // The initial 1 makes shot_bounds leave its outputs alone until a test sets an answer of 0.
  int32_t m_bounds_answer = 1;
  t_vec3 m_bounds_centre;
  float m_bounds_radius = 0;
  uint32_t m_switches = 0;
  uint32_t m_instance = 1;
  std::vector<uint32_t> m_parts = {1};
  std::vector<t_node_box> m_boxes;  // world boxes of the parts; none: every part is the body's box
  uint32_t m_class_word = 0;        // 0: from the infantry flag
  t_node_box m_module{};
  std::vector<t_node_box> m_modules;  // set_modules; empty: the body's box alone
  t_vec3 m_aim[2];
  float m_setup[30];
  t_status_block m_status;
};

h_object* CreateTestUnit(t_create_ctx* ctx) { return new h_test_unit(ctx); }

}  // namespace

// The class is local to this file, so it is created through this registration; the name matches
// the prefix the constructor gives its objects.
REGISTER_CLASS("i_testunit", CreateTestUnit);
