// The chassis base: what the tracked, the wheeled and the helicopter chassis share above the
// vehicle base. It keeps the parameters of the running gear, the hull and the engine
// (t_chassis_params) and lists the creation record once, with the places where a chassis adds
// its own words; it gives the parameter sheet's common rows, fits every wheel and the hull body
// from the parameters, registers the chassis's message handlers, answers the unit operations
// that only read the hull body, counts the physics sub-steps, spawns the wheels' dust puffs and
// ground marks, and turns the turret and gun mounts of the traverse and elevation channels.
//
// Files: h_chassis.cpp (record, sheet, handlers, unit operations, wheel effects),
// h_chassis_mounts.cpp (the mount channels and the rows of the query and command switches that
// the three chassis answer alike).
//
// The creation record (after the vehicle base's link names): "Alive", "AI", the chassis's
// counts (describe_counts), the wheel radius, the suspension, hull mass, engine and wheel
// values, the chassis's two stabiliser words (describe_stabilizers), the four sight
// stabilisers, reserved word 0, the mesh, effect and movement-sound names, reserved word 1, the
// chassis's ground words (describe_ground), the armour, the sight counts, the eight weapon
// stations, the hull's position, angles and inertia, the sight names and the fire values.
//
// A chassis's constructor reads the record (load_parameters) once its own members stand: the
// counts and words the hooks list belong to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t_chassis_params.h"
#include "vehicle/h_vehicle.h"

struct t_env_params;

class h_chassis : public h_vehicle, public t_chassis_params {
 public:
  static constexpr float SUBSTEP = 0.025f;  // the physics sub-step, s

  h_chassis(t_create_ctx* ctx, const std::string& class_name);
  ~h_chassis() override;

  // The start position of the record, not the vehicle base's operation of that name (which reads
  // the hull's position now).
  using t_chassis_params::hull_position;

  // ---- unit operations over the hull body ----
  // The hull's velocity and world matrix, flag 0 and the six words of placement_tail.
  int32_t get_placement(int32_t kind, t_body_placement* out) override;
  int32_t describe_body(t_colhit* out) override;
  // {mesh instance, 0, 0}.
  int32_t get_mesh_id(t_mesh_ids* out) override;
  // Forwarded to the hull body, world points taken relative to its position.
  int32_t stop_impulse(const t_vec3* point, t_vec3* out) override;
  int32_t point_velocity(const t_vec3* point, t_vec3* out) override;
  float effective_mass(const t_vec3* point, const t_vec3* direction) override;
  int32_t get_position(t_vec3* out) override { return position(out); }
  int32_t position(t_vec3* out) override;
  void set_stored_word(uint32_t word) override { reserved[1] = word; }

  // The per-tick update (MSG_TICK): 0 after a full tick, 1 after the set-up or a mode-1 tick. A
  // negative or non-finite dt counts as 0.
  virtual int32_t tick(float dt) = 0;
  float accumulator() const { return m_accumulator; }   // seconds not yet stepped
  uint32_t substeps_run() const { return m_substeps; }  // hull steps taken since construction

  // The six words get_placement appends; nothing in the chassis changes them.
  float placement_tail[6] = {0, 0, 0, 0, 0, 0};
  uint8_t ai_commander = 0;  // the commander's seat is manned by the computer

  // ---- the mount channels (h_chassis_mounts.cpp) ----
  // Which frame a turret or gun mount of the traverse and elevation channels turns in.
  enum class t_mount_frames {
    // The tracked and the wheeled chassis: turret mount 0 in the turret node's frame, the
    // gunner's stabilised sight in its node's, the commander's sight upright; a mount whose node
    // has no frame turns upright.
    TURRET_NODE,
    // The helicopter: every mount in its own node's frame; a mount without one does not turn.
    OWN_NODES,
  };
  // The gunner's and the commander's traverse and elevation (channels 25 to 28) and the guns laid
  // along the commander's sight (CH_GUNS_TO_COMMANDER); `stabilised` is the word the commander's
  // sight mounts take. False for any other channel, which is left alone.
  bool command_mounts(int32_t channel, const t_unit_value* value, uint32_t stabilised, t_mount_frames frames);
  // The query rows the three chassis answer alike (crew seats ready, follow done, arrived, fire
  // activity, the passenger byte); false for any other channel.
  bool query_common(int32_t channel, t_unit_value* value);
  // The command rows the three chassis take alike (the speed factor lowered while following
  // nobody); false for any other channel.
  bool command_common(int32_t channel, const t_unit_value* value);
  // The switch rows the wheeled chassis and the helicopter take alike (fire control, lights,
  // commander control, fire now, the main and coaxial triggers, the range finder); false for any
  // other channel. The tracked chassis's fire control and fire-now rows ask more.
  bool command_switches(int32_t channel, const t_unit_value* value);
  // CH_AI_DRIVER, CH_AI_GUNNER, CH_AI_COMMANDER: the seat's computer-crew enable byte, then the
  // crew flags again; false for any other channel.
  bool command_crew_enable(int32_t channel, const t_unit_value* value);
  // The crew flags from the crew places (each chassis its own rule).
  virtual void update_crew_flags() = 0;
  // CH_AIM_ORDER: kind 2 lays gun mount 0 (with the AI gunner), kinds 3 and 4 gun mounts 2 and 3
  // (with the AI commander) towards the order's point as seen from the hull; a mount without a
  // node is not laid. Other kinds nothing.
  void aim_order(const t_unit_record& order);
  // The world matrix of sight `index` of kind 1..4 into the sight record's matrix, when the
  // sight exists and has a node.
  void take_sight_matrix(uint32_t kind, uint32_t index);
  // A zoom within the sight's range.
  static float clamp_zoom(const t_sight_record& sight, float zoom);

 protected:
  // ---- the creation record ----
  void DescribeFields(t_field_list& f) override;
  // The chassis's counts, after "Alive" and "AI".
  virtual void describe_counts(t_field_list& f) = 0;
  // The chassis's two stabiliser words, after the wheel values.
  virtual void describe_stabilizers(t_field_list& f) = 0;
  // The chassis's words about the ground, after reserved word 1; none by default.
  virtual void describe_ground(t_field_list&) {}

  // ---- the parameter sheet ----
  enum t_sheet_rows : uint32_t {
    SHEET_POWER_RANGED = 1,  // "Engine power" kept within the range of "Engine moment"
    SHEET_WHEEL_RADIUS = 2,  // "Radius of the single wheel" before the wheel's mass
  };
  // The rows every chassis shows, in sheet order: the engine, the hull's mass, position and
  // angles, the wheel and the suspension. The chassis appends its own after them.
  void add_chassis_rows(uint32_t rows);

  // ---- the running gear from the parameters ----
  // A wheel takes the radius, mass, inertia, spring, dampers, travel limits, damper force and
  // sub-step of the parameters.
  template <class t_wheel>
  void fit_wheel(t_wheel& w) const;
  // The hull body takes the ground and material services, the engine, the pose, mass and inertia
  // of the parameters, its sums and lists emptied; each gun mount rides its turret mount; the
  // engine takes the engine values.
  template <class t_body>
  void fit_hull(t_body& body);

  // ---- the set-up after a build of the running gear ----
  // The vehicle's random stream, opened under the object's name (-1 without the random service).
  void open_random_stream();
  // The model's collision and probe-point nodes, the mounts, the hatches, the sights and lights.
  void bind_model_nodes();
  // The environment's parameter record, kept for the tick.
  void fetch_env_params();

  // ---- the tick ----
  // The bookkeeping every tick starts with (settle time, order clock, the module records marked
  // for refresh); returns dt, or 0 for a negative or non-finite one (an infinite or NaN step
  // would never leave the sub-step loop; a negative one runs it back).
  float begin_tick(float dt);
  // The inverse of the model's root node matrix (identity without a model): wheels are mounted in
  // the root node's frame, so that they stand where they are on the hull whatever it did before.
  t_matrix root_frame_inverse();
  // The position of `node` in the frame to_root into *mount and, when radius is given and the
  // model knows the node's extent, half its height into *radius. False, writing nothing, without
  // the node or the model service.
  bool node_mount(uint32_t node, const t_matrix& to_root, t_vec3* mount, float* radius);
  // Runs one sub-step (step) while more than SUBSTEP seconds are left of dt and what was left
  // before, counting the sub-steps.
  template <class t_step>
  void run_physics(float dt, t_step&& step);
  // How a chassis's wheels raise their dust puffs and ground marks (place_wheels).
  struct t_wheel_effects {
    // The wheel's point the puff and the mark stand at, relative to the hull's position: the
    // contact point, or the suspension offset (the tracked chassis).
    bool at_offset = false;
    // A wheel whose model node is missing raises nothing either (the tracked chassis).
    bool node_required = false;
    float dust_scale = 0;
    // False: after a puff the dust countdown is dust_scale x a random 0.1..1.0. True: the
    // countdown is a shock reserve that hits lower too (the tracked chassis); a puff refills it
    // by 0.4 x dust_scale x that draw and leaves it at -dust_scale or above.
    bool shock_reserve = false;
    float mark_spacing = 0;  // a wheel's mark countdown after each mark
    // Each mark is also a track mark (i_trackeff) of a caterpillar this wide.
    bool track_marks = false;
    float track_width = 0;
  };
  // The wheels' model nodes (part roles from ROLE_WHEEL_FIRST) and, when `raise` is set, their
  // dust puffs and ground marks: a puff when a wheel's dust countdown ran out, a mark when its
  // mark countdown ran out and the environment wants marks, each followed by its new countdown.
  template <class t_wheel>
  void place_wheels(std::vector<t_wheel>& wheels, const t_wheel_effects& effects, bool raise);
  // The dust countdown after a puff of a wheel whose countdown is `left`.
  float dust_countdown(float left, const t_wheel_effects& effects);
  // A dust puff at world point `at`, moving with the hull and 2 m/s upwards.
  void spawn_wheel_dust(const t_vec3& at);
  // A dark ground mark at world point `at`, and the track mark the effects ask for.
  void spawn_wheel_mark(const t_vec3& at, const t_wheel_effects& effects);
  // Whether the environment asks for ground marks.
  bool ground_marks_wanted() const;
  // The part node of `role` takes the matrix, when the node and the model service exist.
  void place_part_node(int32_t role, const t_matrix& matrix);
  bool has_part_node(int32_t role) const { return part_node(role) != 0 && m_meshtech; }

  // ---- message handlers ----
  int32_t OnTick(t_msg* msg);
  int32_t OnLinkChassis(t_msg* msg);
  int32_t OnGetEdit(t_msg* msg);
  int32_t OnSetEdit(t_msg* msg);
  // The chassis's links of MSG_LINK, before the running gear is built again.
  virtual void link_running_gear() = 0;

  float m_accumulator = 0;
  uint32_t m_substeps = 0;
  const t_env_params* m_env_params = nullptr;  // fetched at the set-up
};

template <class t_wheel>
void h_chassis::fit_wheel(t_wheel& w) const {
  w.radius = wheel_radius;
  w.mass = wheel_mass;
  w.inertia = {wheel_inertia, wheel_inertia, wheel_inertia};
  w.spring = spring_stiffness;
  w.damping_compression = up_damping;
  w.damping_extension = down_damping;
  w.min_travel = suspension_min;
  w.max_travel = suspension_max;
  w.max_damper_force = damper_max_force;
  w.substep_time = wheel_max_time;
}

template <class t_body>
void h_chassis::fit_hull(t_body& body) {
  for (size_t k = 0; k < static_cast<size_t>(MOUNT_COUNT); ++k) m_gun_mounts[k].turret = &m_turret_mounts[k];
  body.landman = m_landman;
  body.matman = m_matman;
  body.engine = &m_engine;
  body.acceleration = {};
  body.angular_acceleration = {};
  body.impulse_sum = {};
  body.angular_impulse_sum = {};
  body.turn = initial_angles;
  matrix_rotation_yaw_pitch_roll(&body.rotation, initial_angles.y, initial_angles.x, initial_angles.z);
  body.mass = hull_mass;
  body.inertia = hull_inertia;
  body.centre = {};
  body.position = hull_position;
  body.forces.clear();
  body.impulses.clear();

  m_engine.moment = engine_moment;
  m_engine.min_rotation = min_rotation;
  m_engine.max_rotation = max_rotation;
  m_engine.engine_extra[0] = engine_extra[0];
  m_engine.engine_extra[1] = engine_extra[1];
  m_engine.power = engine_power;
  m_engine.omega = current_rotation;
}

template <class t_step>
void h_chassis::run_physics(float dt, t_step&& step) {
  m_accumulator += dt;
  while (m_accumulator > SUBSTEP) {
    step();
    m_accumulator -= SUBSTEP;
    ++m_substeps;
  }
}

template <class t_wheel>
void h_chassis::place_wheels(std::vector<t_wheel>& wheels, const t_wheel_effects& effects, bool raise) {
  const bool marks = raise && ground_marks_wanted();
  const t_vec3 hull = hull_body()->position;
  for (size_t i = 0; i < wheels.size(); ++i) {
    t_wheel& w = wheels[i];
    const int32_t role = ROLE_WHEEL_FIRST + static_cast<int32_t>(i);
    if (effects.node_required && part_node(role) == 0) continue;
    if (has_part_node(role)) place_part_node(role, w.node_matrix());
    if (!raise) continue;
    const t_vec3 at = hull + (effects.at_offset ? w.offset : w.contact);
    if (w.dust_distance < 0) {
      spawn_wheel_dust(at);
      w.dust_distance = dust_countdown(w.dust_distance, effects);
    }
    if (w.trace_distance < 0 && marks) {
      spawn_wheel_mark(at, effects);
      w.trace_distance = effects.mark_spacing;
    }
  }
}
