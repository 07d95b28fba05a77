// The vehicle base: what every vehicle stands on. It answers the unit interface with the
// vehicle-base answers, owns the 28 links to the world's services, the embedded engine, aim
// solvers, turret and gun mounts, hatches and part animators, the model tables bound by node
// name on MSG_ENABLE, the damage zones and the crew seats. A chassis class derives from it and
// supplies its hull, running gear, per-tick update and the class operations; a vehicle type
// derives from a chassis and adds its part table and setup.
//
// Construction: the chassis constructor constructs the base with the creation context and the
// full name ("i_t34:" and the instance). With a creation record the base reads the 28 link
// names, and the chassis reads its parameters after them with load_parameters(); without one the
// vehicle joins the group "tech". The type's constructor then runs its part table
// (define_parts) and, for a vehicle created new, its setup.
//
// Values after a stream: define_parts runs after the creation record was read, so every member
// it writes (names, tables, the status template and the type values such as armour maxima) ends
// with the part table's value, whatever the record held. Stored caches rely on this: a vehicle
// loaded from a cache takes its type's part-table values, not the record's.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "h_unit.h"
#include "mechanics/core/h_rigid_body.h"
#include "mechanics/core/t_engine.h"
#include "mechanics/mounts/h_gun_mount.h"
#include "mechanics/mounts/h_part_animator.h"
#include "mechanics/mounts/h_turret_mount.h"
#include "mechanics/mounts/t_aim.h"
#include "mechanics/mounts/t_hatch.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_part_table.h"
#include "t_prop_item.h"
#include "t_sight_record.h"
#include "t_vehicle_roles.h"
#include "t_weapon_station.h"
#include "vehicle/damage/t_damage_event.h"
#include "vehicle/damage/t_hit_mark.h"
#include "vehicle/damage/t_vehicle_damage_state.h"
#include "vehicle/replication/t_peer_pose.h"
#include "vehicle/replication/t_state_fields.h"
#include "vehicle/route/t_vehicle_move_state.h"
#include "vehicle/steps/t_vehicle_step_state.h"

class i_landman;
class i_meshtech;
class i_physprior;
class i_matman;
class i_modelseff;
class i_random;
class i_coldet;
class i_explgen;
class i_camera;
class i_audioman;
class i_crossman;
class i_texman;
class i_env;
class i_buildingseff;
class i_partphys;
class i_tactics;
class i_generprior;
class i_pileff;
class i_sighteff;
class i_sights;
class i_raineff;
class i_headlighteff;
class i_trackeff;
class i_message;
class i_weapons;
class t_state_buffer;
struct t_vehicle_state;
struct t_hit_report;
struct t_env_params;
struct t_mesh_ray_hit;

class h_vehicle : public h_unit,
                  public t_vehicle_step_state,
                  public t_vehicle_damage_state,
                  public t_vehicle_move_state {
 public:
  static constexpr int LINK_COUNT = 28;
  static constexpr int CREW_PLACES = 4;
  static constexpr int STATION_COUNT = 8;
  static constexpr int AIM_COUNT = 5;
  static constexpr int MOUNT_COUNT = 7;
  static constexpr int HATCH_COUNT = 8;
  static constexpr int ANIMATOR_COUNT = 3;
  static constexpr int SIGHT_KINDS = 4;
  static constexpr int STATUS_TEMPLATE_WORDS = 14;
  static constexpr int32_t PRIORITY = 950;

  h_vehicle(t_create_ctx* ctx, const std::string& full_name);
  ~h_vehicle() override;

  // ---- unit interface: the vehicle base's answers ----
  int32_t hit(const t_hit* hit) override;
  int32_t get_part_node_info(int32_t index, t_node_box* out) override;
  int32_t test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) override;
  // The coarse sphere with the margin of the shot test; no segment meets a vehicle without the
  // model service; none without the shape service or the body position.
  // Final: the source below hands over exactly what it reads.
  int32_t shot_bounds(t_vec3* centre, float* radius) final;
  // The model and shape links, the body position and the coarse radius.
  int32_t shot_bounds_source(t_shot_bounds_source* out) final;
  t_vec3* get_aim_vector() override { return m_aim_line; }
  t_node_box* refresh_modules(int32_t* count) override;
  t_sight_record* select_node(int32_t kind, int32_t index) override;
  t_sight_record* get_named_node(int32_t kind, int32_t index) override;
  t_weapon_station* get_equipment(int32_t index) override;
  int32_t side(int32_t value) override;
  h_object* controller(int32_t keep, h_object* object) override;
  float get_strength() override { return m_integrity * m_max_strength; }
  float add_fire_activity(float x) override;
  t_status_block* get_status_block() override { return &m_status; }
  int32_t module_count() override { return static_cast<int32_t>(m_module_boxes.size()); }
  int32_t get_module_position(int32_t index, t_vec3* out) override;
  float* get_setup_block() override { return m_setup.factors; }
  int32_t set_follow(h_unit* unit, const t_vec3* offset) override;
  h_unit* get_obstacle() override { return m_obstacle; }
  t_seat* get_seats(int32_t* count) override;
  int32_t board(h_unit*, int32_t*, int32_t) override { return 1; }
  t_seat* get_seat(int32_t index) override;
  int32_t notify_crew(uint32_t flags) override;
  int32_t accept_contact(h_unit*) override { return 1; }
  bool seats_ready() override { return m_seats_ready; }
  int32_t state_word(int32_t value) override { return StatusWord(STATUS_STATE, value); }
  int32_t life_state(int32_t value) override { return StatusWord(STATUS_LIFE, value); }
  int32_t aux_state(int32_t value) override { return StatusWord(STATUS_AUX, value); }
  t_matrix* get_view_matrix(t_matrix* out, uint32_t view_kind, uint32_t chase, float ahead, float height,
                            float yaw_offset) override;
  int32_t get_status(t_dashboard*) override { return 1; }  // the tracked chassis fills one
  int32_t is_alive() override { return m_live_crew; }
  float get_indexed_value(int32_t) override { return 0.0f; }
  bool is_infantry() override { return false; }
  // Every chassis describes its collision nodes as its part table.
  bool has_contact_parts() override { return !m_collision_nodes.empty(); }
  int32_t contact_unit(h_unit* other, uint32_t flags) override;
  int32_t set_collision_record(const t_colhit* record) override;
  int32_t init_params(const t_init_params*) override { return 3; }
  bool is_exposed() override { return true; }
  bool is_user_controlled() override;
  int32_t order(const t_order* order) override;
  bool not_hit_by_user() override { return m_hit_by_user == 0; }
  int32_t set_hit_by_user() override {
    m_hit_by_user = 1;
    return 0;
  }
  int32_t pick_hit_zone(float r) override;
  int32_t hit_zone_position(t_vec3* out, int32_t index) override;
  uint32_t get_damaged_modules() override { return m_damaged_state & m_report_mask; }
  bool get_switch(int32_t index) override;
  int32_t set_switch(int32_t index, int32_t on) override;

  // ---- class operations of the vehicles ----
  virtual int32_t position(t_vec3* out) = 0;
  // Node records of the modules (get_node_world of each module's node) into out[0..n), n the
  // smaller of *count and the record count; entries of modules without a node stay as they
  // were. *count is not changed. Returns n.
  virtual int32_t get_module_records(t_node_box* out, int32_t* count);
  virtual int32_t damage_module(int32_t index, float amount, h_unit* shooter) = 0;
  // Stores the model node of a module when the index is below the record count.
  virtual void set_module_node(int32_t index, const uint32_t* node);
  virtual bool has_module(int32_t index);
  virtual void describe_parameters() = 0;
  virtual void build_running_gear() = 0;
  virtual void node_destroyed(uint32_t) {}
  virtual bool kill_by_hit(const t_hit*) { return false; }
  // The common vehicle state record (t_vehicle_state), in the wheeled form over hull_body():
  // a source (object mode 2 or 3) appends it and empties its damage-event queue; any other mode
  // reads it. A pose read with a non-finite component is not applied (the peer's record is not
  // trusted; the read position still moves past it).
  virtual void write_state(t_state_buffer* buffer);
  virtual void read_state(t_state_buffer* buffer);
  // The common record's fields and the members they carry, in record order, one way or the
  // other (h_vehicle_state.cpp).
  void exchange_state(t_vehicle_state& s, t_way way);
  virtual void setup() = 0;
  // The one word a class's state record carries after the starter charge (the helicopter: its
  // main rotor's speed). False when the class has none.
  virtual bool get_state_extra_word(float*) { return false; }
  virtual void set_state_extra_word(float) {}
  // The word the type's sheet stores in the chassis's creation record (read by nothing); a class
  // whose record has no such word ignores it.
  virtual void set_stored_word(uint32_t) {}

  // The chassis's hull body (the body whose pose is the vehicle's).
  virtual h_rigid_body* hull_body() = 0;

  // The contact handler that every vehicle's collision record names: the collision service calls
  // it for each confirmed contact (h_vehicle_contact.cpp). 1 when a party refused the contact.
  static int32_t on_contact(h_unit* unit, h_object* other, t_colhit* record);

  // ---- AI orders and the chase camera (h_vehicle_orders.cpp, h_vehicle_camera.cpp) ----
  void hold_tactics_unit(int32_t index);            // releases the held defence point, holds index (-1: none)
  void chase_camera_step(float dt);                 // one spring step of the chase camera
  void empty_route();                               // the route emptied, its storage freed
  float min_radius() const;                         // the status template's word 4 (the type's minimum)
  void find_hull_down_point(const t_order& order);  // the order's defence or hull-down point
  // The followed unit's position into leader, its heading taken unless the order fixed it; the
  // point the follower keeps to: the leader's position plus the offset turned to its heading.
  t_vec3 follow_point(t_vec3* leader);

  // ---- what the chassis's driving controls share (h_vehicle_route.cpp) ----
  // Which comparison lets a leader read move the goal to the new point: the goal equal to the
  // old target (the wheeled chassis) or to the new one (the tracked chassis).
  enum t_leader_goal_rule { LEADER_GOAL_WAS_TARGET, LEADER_GOAL_IS_TARGET };
  // The follow scheme: while a leader is set, follow done is cleared; a leader out of action is
  // forgotten. Every 0.5 s the target becomes the leader's point (follow_point), the leader is
  // told 1 / clamp(x, 1, 10) through CH_SPEED_FACTOR and true is returned with
  // x = (horizontal distance to the point - arrival radius) x 0.1; each chassis derives its own
  // speed factor from x.
  bool read_leader(float dt, const t_vec3& p, t_leader_goal_rule rule, float* excess);
  // The direction to steer by from p (horizontal): the turn direction while turning in place,
  // else towards the goal, with the progress bookkeeping; with the tactics service also the
  // measured distance, the formation exchange (route mode 2, steered set when the service chose)
  // or a route asked for (modes 1 and 3). Zero and distance 0 without a goal.
  t_vec3 goal_direction(const t_vec3& p, float* distance, bool* steered);
  // One route point on (points are taken from the end of the list), the goal blended towards the
  // point after it within the corridor.
  void next_route_point(const t_vec3& p);
  // The route used up: the goal is the target, or the held defence point's next point; arrived
  // within the arrival radius.
  void final_point(const t_vec3& p);
  // The step of the driving control after the leader read: the stop request set; the target
  // taken as the goal once the route is used up; the direction to the goal (goal_direction) into
  // *direction and *distance, *steered set when the tactics service chose it; the arrival
  // radius, growing with the progress clock and faster by the hull's submerged share
  // `immersion`, never below the type's minimum; a wait ended after 60 s. True when the chassis
  // is to steer by *direction: it turns in place, or it has a goal beyond the arrival radius and
  // neither waits nor lets a soldier board or leave. Otherwise the next route point or the final
  // point is taken, and false.
  bool head_for_goal(float dt, const t_vec3& p, float immersion, t_vec3* direction, float* distance, bool* steered);
  // The end of the driving control's step: the speed factor back towards 1 by at most 0.2 a
  // second, the progress clock advanced, the side step.
  void finish_drive_step(float dt);
  // The side kept for the tactics service flips at random every 30 s unless the service steers.
  void side_step(float dt);
  // The heading error e as the contact flags a hull took override it: 0 with a unit ahead,
  // -swerve or +swerve to swerve round one, e without.
  static float contact_heading_error(uint32_t flags, float e, float swerve);
  // e, e + 2 pi or e - 2 pi, whichever is strictly smallest in magnitude (pi stays pi).
  static float short_angle(float e);

  // ---- model binding, zones, seats (run by MSG_ENABLE and the chassis's first update) ----
  int32_t load_model();
  void bind_all_nodes(uint32_t root);
  void bind_node(uint32_t node, const std::string& name);
  void build_damage_zones();
  void collect_chassis_nodes();
  void collect_collision_nodes();
  void collect_point_nodes();
  void build_seats();
  void detach_node(uint32_t node);
  // Every module intact again, its node kept (the model is bound before the first tick, and a
  // module without its node could never be damaged); the module boxes emptied. A chassis with
  // modules of its own resets them too.
  virtual void reset_modules();
  // The model's root node takes the hull body's world matrix.
  void place_root_node();
  // Mode 1: the shown pose moved on by dt and the model's root node placed there (the hull body's
  // pose before the first record).
  void place_shown_root_node(float dt);
  // The hull body's probe points: the world positions of the model's point nodes.
  void refresh_contact_points();
  // The contact record handed in by set_collision_record, once, tested again by the collision
  // service as lasting `seconds`; nothing without one.
  void retest_contact(float seconds);

  // The eight weapon stations as creation records hold them: each its weapon name, then its five
  // ammunition slots {kind, entry word, count}. The entry word is written 0 and ignored on read:
  // a record never carries a pointer the vehicle would follow; entries are bound from the weapon
  // table. A read that does not fit stops, with the reason in the reader.
  void read_stations(t_bin_reader& in);
  void write_stations(t_bin_writer& out);

  // b + a x u, u uniform in [0, 1), from the vehicle's own random stream (opened under the
  // object's name at the first draw). b when there is no random service.
  float random(float a, float b);
  // b + (a - b) x u from the same stream: a value from b towards a.
  float random_between(float a, float b);

  // ---- weapons and fire control (h_vehicle_weapons.cpp, h_vehicle_fire_control.cpp) ----
  // Binds the eight stations to the weapon table: weapon data, cycle time, sounds, the entries
  // of the five slots, the muzzle and recoil roles, the first selected kinds and fire-now words.
  // A station whose weapon is not found loses its weapon data and its slot entries.
  void bind_weapon_stations();
  // Gives aim solver s a new target point (world) for the ammunition selected at station b.
  void aim_at_point(int32_t s, int32_t b, float x, float y, float z);
  // Measures the range along the sight node's forward axis for solver s and station b.
  void range_find(uint32_t node, int32_t s, int32_t b);
  // Stabilisation, lead and laying, the mounts' steps and the aim line; once per update.
  void fire_control_step(float dt);
  // Loading, firing and recoil of station b; each update calls it for stations 0 to 7.
  void weapon_station_step(float dt, int32_t b);
  // The node's world matrix; false without the node or the model service.
  bool node_frame(uint32_t node, t_matrix* out);
  // Aims the pair's gun mount along the world direction with its node's matrix; false without
  // the node.
  bool aim_gun_along(int32_t pair, const t_vec3& direction);
  // World position of the node and its normalised forward axis; false (outputs untouched)
  // without the node.
  bool muzzle_of(uint32_t node, t_vec3* position, t_vec3* direction);
  // The station's loading sound at the hull, only for the world's player unit.
  void play_loading_sound(int32_t b);
  // The near-fire event (EVENT_NEAR_FIRE) with the vector to the controller, when it has one that listens.
  void tell_near_fire(const t_vec3& vector);
  // The coarse sphere and the model's ray test of test_shot, out of line: few paths reach them.
  // warn: a hit sends EVENT_NEAR_FIRE with the path's direction.
  // own passes by value (in registers).
  [[gnu::noinline]] int32_t test_shot_near(const t_segment* segment, t_colhit* out, t_vec3 own, bool warn);
  // The whole shot test, step by step; test_shot takes it for every path it does not settle on
  // its own (see there).
  [[gnu::noinline]] int32_t test_shot_whole(const t_segment* segment, t_colhit* out, h_unit* shooter,
                                            const t_weapon_data* weapon);
  // The paths test_shot does not settle on its own: those whose midpoint lies within the coarse
  // reach or near-fire distance (length and mid2 as test_shot found them; the body position is
  // set).
  [[gnu::noinline]] int32_t test_shot_close(const t_segment* segment, t_colhit* out, h_unit* shooter,
                                            const t_weapon_data* weapon, float length, float mid2);
  // The coarse radius with the margin beyond which a path surely misses the coarse sphere.
  float coarse_margin() const;
  // The squared distance beyond which a path's midpoint surely keeps the path off the coarse
  // sphere.
  float coarse_reach2(float length) const;
  // True when the path from p0 to p1 surely keeps off the coarse sphere around own: its nearest
  // point farther than the margin.
  bool passes_sphere_by(t_vec3 p0, t_vec3 p1, t_vec3 own) const;
  // The position through get_position, for a chassis that gave no body position.
  [[gnu::noinline]] t_vec3 position_by_call();
  // True when level + change and max(level - change, 0) both round back to level exactly, so
  // that the sign of the change does not matter. Below a power of two 2^e <= level the float
  // spacing narrows to 2^(e-24); a change under half of it, 2^(e-25), rounds away either way,
  // and level x 2^-26 stays under that. One more factor 2 is kept as margin. False for a level of
  // 0 or NaN and for changes that are NaN or overflow.
  static bool fire_change_vanishes(float level, float change) { return std::fabs(change) * 0x1p27f < level; }
  // Station roles of the muzzle and recoil nodes and the pair roles of the mounts.
  static constexpr int32_t MUZZLE_ROLES[STATION_COUNT] = {
      ROLE_MAIN_MUZZLE,     ROLE_COAX_MUZZLE,     ROLE_MG_MUZZLE,       ROLE_STATION3_MUZZLE,
      ROLE_STATION4_MUZZLE, ROLE_STATION5_MUZZLE, ROLE_STATION6_MUZZLE, ROLE_STATION7_MUZZLE};
  static constexpr int32_t RECOIL_ROLES[STATION_COUNT] = {
      ROLE_MAIN_RECOIL,     ROLE_COAX_RECOIL,     ROLE_MG_RECOIL,       ROLE_STATION3_RECOIL,
      ROLE_LAUNCHER_RECOIL, ROLE_LAUNCHER_RECOIL, ROLE_LAUNCHER_RECOIL, ROLE_LAUNCHER_RECOIL};

  // ---- part table (h_vehicle_parts.cpp) ----
  // Writes the type's part table into the vehicle: profile, type values, node names (the
  // table's length), module names and records (37), report mask, damage zones, one sight of
  // each kind, sound names, movable parts.
  void define_parts(const t_part_table& table);
  // A movable part at its open pose, state word 1.
  static t_movable_part make_movable_part(int32_t node_index, const t_vec3& open_angles, const t_vec3& closed_angles,
                                          const t_vec3& angular_speeds, const t_vec3& open_position,
                                          const t_vec3& closed_position, const t_vec3& linear_speeds);

  // ---- status block, sounds and service records (h_vehicle_status.cpp) ----
  // The status block from the template and the armour maxima; the three state words become 0.
  void refresh_status_block();
  // Loads the 26 sounds through the audio manager once; nothing without the link.
  void resolve_sounds();
  // Appends a damage event; the names are the objects' full names (empty for null).
  void queue_damage_event(h_object* attacker, h_object* target, float energy, float ratio, int32_t killed, int32_t hit);
  // 1 when the environment answers 0 to test_user_unit (check_unit) for this vehicle.
  int32_t is_user_unit();
  int32_t env_check_unit();

  // ---- parameters (h_vehicle_params.cpp) ----
  // The items of the last MSG_EDIT: the chassis's, the 16 base items, the sights, the weapons.
  const std::vector<t_prop_item>& parameter_items() const { return m_param_items; }

  // ---- tables the part table, the chassis and the tests read ----
  const std::vector<t_damage_event>& damage_events() const { return m_damage_events; }
  // Names by role or index; empty past the table.
  const std::string& part_node_name(int32_t role) const;
  const std::string& module_name(int32_t index) const;
  const std::string& sound_name(int32_t index) const;
  const void* sound_key(int32_t index) const;
  // The base frequency of sound 6 (0) and of sound 0 (1).
  float base_frequency(int32_t which) const { return which == 0 || which == 1 ? m_base_frequency[which] : 0.0f; }
  // A frequency to hand the sound service, Hz: within what a sound buffer plays (100 .. 200000),
  // whatever the speeds it follows (a peer's record may carry any); 0, which keeps the sound's own,
  // for none (0 or less: no base frequency was read) or a value that is not a number.
  static int32_t sound_frequency(float hz);
  const h_part_animator& animator(int32_t index) const { return m_animators[static_cast<size_t>(index)]; }
  const uint32_t* status_template() const { return m_status_template; }
  const std::string& mesh_name() const { return m_mesh_name; }
  uint32_t model_instance() const { return m_model_instance; }
  int32_t armour_texture() const { return m_armour_texture; }
  const t_vec3& box_centre() const { return m_box_centre; }
  const t_vec3& box_half_extents() const { return m_box_half; }
  uint32_t part_node(int32_t role) const {
    return role >= 0 && role < ROLE_COUNT ? m_part_nodes[static_cast<size_t>(role)] : 0;
  }
  uint32_t crew_place_node(int32_t place) const {
    return place >= 0 && place < CREW_PLACES ? m_crew_place_nodes[static_cast<size_t>(place)] : 0;
  }
  const std::vector<uint32_t>& all_nodes() const { return m_all_nodes; }
  const std::vector<uint32_t>& point_nodes() const { return m_point_nodes; }
  const std::vector<uint32_t>& collision_nodes() const { return m_collision_nodes; }
  const std::vector<uint32_t>& chassis_nodes() const { return m_chassis_nodes; }
  const std::vector<t_damage_zone>& damage_zones() const { return m_zones; }
  float zone_weight_total() const { return m_zone_total; }
  const std::vector<t_seat>& seats() const { return m_seats; }
  const std::vector<t_module_record>& module_records() const { return m_modules; }
  uint32_t broken_parts() const { return m_broken_parts; }
  const std::string& link_name(int index) const { return GetLinks()[static_cast<size_t>(index)].target; }
  uint8_t hatches_open() const { return m_hatches_open; }
  uint32_t pending_notification() const { return m_pending_flags; }
  float fire_activity() const { return m_fire_activity; }

 protected:
  // Reads the chassis's parameters (the fields of DescribeFields) from the creation record,
  // after the link names the base read. False when the vehicle is created new: the parameters
  // keep their values. Called once, by the chassis constructor; the chassis's MSG_SAVE is the
  // engine's (link names, then the same fields).
  bool load_parameters(t_create_ctx* ctx);
  bool params_read() const { return m_params_read; }
  // The creation records' sight-name lists (h_vehicle_params.cpp): the four counts stand before
  // the stations, the names after the placement. The names read are bounded by the bytes left.
  void ReadSightCounts(t_bin_reader& in);
  void WriteSightCounts(t_bin_writer& out);
  void ReadSightNames(t_bin_reader& in);
  void WriteSightNames(t_bin_writer& out);
  uint32_t m_stored_sight_counts[SIGHT_KINDS] = {0, 0, 0, 0};  // as the record's counts said

  int32_t StatusWord(uint32_t word, int32_t value);

  // ---- message handlers ----
  int32_t OnGetPriority(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnPackState(t_msg* msg);
  int32_t OnUnpackState(t_msg* msg);
  // The MSG_EDIT and MSG_DEFAULTS handlers that every chassis registers in its own table:
  // MSG_EDIT builds the item list (describe_parameters, then the base's items), runs the
  // property dialog and then build_running_gear, whatever the dialog returned; MSG_DEFAULTS
  // runs setup.
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  // Appends the 16 base items, the sight items and the weapon items.
  void describe_base_parameters();

 public:
  // ---- members, in the order the constructor builds them ----
  // side, and what the shot test reads for every path that passes by, kept together so that it
  // touches few cache lines (the shape service's link among them)
  int32_t m_side = 1;
  float m_fire_activity = 0;
  float m_fire_modulation = 1.0f;  // "Fire activity modulation"
  float m_fire_decay = 0;          // "Fire activity decay"
  float m_coarse_radius = 20.0f;   // radius of the coarse shot test, metres
  // The chassis's live body position (the hull's), set by the chassis at construction, so that
  // the shot test reads it without a call; null: get_position.
  const t_vec3* m_body_position = nullptr;
  i_crossman* m_crossman = nullptr;
  // controller
  h_object* m_controller = nullptr;
  std::string m_phys_group;  // handed to the physics scheduler on MSG_LINK; always empty

  // links: the members that receive the objects (h_vehicle.cpp lists them with their names).
  // Only link resolution writes them: the collision service keeps whether the model link is set
  // (shot_bounds_source) until some object's links are resolved again.
  i_landman* m_landman = nullptr;
  i_meshtech* m_meshtech = nullptr;
  i_camera* m_camera = nullptr;
  i_physprior* m_physprior = nullptr;
  i_matman* m_matman = nullptr;
  i_modelseff* m_modelseff = nullptr;
  h_object* m_shellphys = nullptr;
  i_weapons* m_weapons = nullptr;
  i_explgen* m_explgen = nullptr;
  i_random* m_random = nullptr;
  i_pileff* m_pileff = nullptr;
  i_coldet* m_coldet = nullptr;
  i_texman* m_texman = nullptr;
  i_env* m_env = nullptr;
  i_audioman* m_audioman = nullptr;
  i_buildingseff* m_buildingseff = nullptr;
  i_partphys* m_partphys = nullptr;
  i_sighteff* m_sighteff = nullptr;
  i_sights* m_sights = nullptr;
  i_raineff* m_raineff = nullptr;
  i_headlighteff* m_headlighteff = nullptr;
  i_trackeff* m_trackeff = nullptr;
  i_tactics* m_tactics = nullptr;
  h_object* m_cpeff = nullptr;
  h_object* m_statistic = nullptr;
  i_message* m_message = nullptr;
  i_generprior* m_generprior = nullptr;

  // sounds
  std::array<std::string, SND_COUNT> m_sound_names;
  std::array<const std::string*, SND_COUNT> m_sound_keys{};  // the audio manager's keys
  uint32_t m_sounds_loaded = 0;
  float m_base_frequency[2] = {0, 0};

  // damage zones
  std::vector<t_zone_definition> m_zone_definitions;
  std::vector<t_damage_zone> m_zones;
  float m_zone_total = 0;

  std::array<t_weapon_station, STATION_COUNT> m_stations;
  std::array<t_aim, AIM_COUNT> m_aims;

  // names of the type
  std::string m_type_names[3];  // the tracked setups: movement sound, effect name ("tank_mz")
  std::string m_mesh_name;      // "Mesh name"

  // hatches
  uint8_t m_hatches_open = 1;

  // model instance
  uint32_t m_model_instance = 0;
  int32_t m_armour_texture = 0;

  // armour
  float m_armour_max[3] = {0, 0, 0};  // "Armor piercing armor max", "Cumulative armor max", "Explosive armor max"
  float m_inner_armour = 0;           // "Inner armor"
  int32_t m_fire_fighting = 0;        // "Fire-fighting equipment"

  // the aim line of get_aim_vector: the eye point of the sight in use and a far point on its line
  // of sight (fire control writes both)
  t_vec3 m_aim_line[2] = {{0, 0, 0}, {0, 0, 1}};

  // fire-control values
  float m_range_spread = 0;
  float m_range_finder_max = 5000.0f;
  float m_contact_timer = 0;
  h_unit* m_contact_unit = nullptr;
  uint32_t m_contact_flags = 0;

  std::array<h_turret_mount, MOUNT_COUNT> m_turret_mounts;
  std::array<h_gun_mount, MOUNT_COUNT> m_gun_mounts;
  std::array<t_hatch, HATCH_COUNT> m_hatches;
  t_engine m_engine;

  // sights of the four kinds; the part table gives each kind's count
  std::array<std::vector<t_sight_record>, SIGHT_KINDS> m_sights_of;
  int32_t m_selected_sight_kind = 0;
  int32_t m_selected_sight_index = 0;

  t_factor_table m_setup;  // the characteristics block (get_setup_block)

  // node tables
  std::vector<std::string> m_part_node_names;       // the type's length: 84, 86, 99 or 102
  std::array<uint32_t, ROLE_COUNT> m_part_nodes{};  // fixed: mounts keep pointers into it
  std::vector<uint32_t> m_collision_nodes;
  std::vector<uint32_t> m_chassis_nodes;
  std::vector<uint32_t> m_all_nodes;
  std::vector<uint32_t> m_point_nodes;
  std::array<std::string, MODULE_COUNT> m_module_names;
  std::array<uint32_t, CREW_PLACES> m_crew_place_nodes{};
  uint8_t m_autoloader = 0;
  t_vec3 m_box_centre;
  t_vec3 m_box_half;
  uint32_t m_broken_parts = 0;

  int32_t m_priority = PRIORITY;

  // modules: records {health, node} and the node records refresh_modules hands out
  std::vector<t_module_record> m_modules;
  std::vector<t_node_box> m_module_boxes;
  uint8_t m_modules_refresh = 0;

  // status template and block
  uint32_t m_status_template[STATUS_TEMPLATE_WORDS] = {};
  t_status_block m_status;

  // seats
  std::vector<t_seat> m_seats;
  bool m_seats_ready = false;

  std::string m_destruction_class = "DET_TANK";

  t_factor_table m_factors2;
  t_factor_table* m_factors2_ptr = &m_factors2;

  // chase camera
  uint32_t m_view_kind = 0;
  uint32_t m_chase = 0;
  float m_camera_ahead = 10.0f;
  float m_camera_height = 10.0f;
  float m_camera_yaw_offset = 0;
  uint32_t m_camera_valid = 1;
  t_matrix m_view_matrix;

  // crew notification
  uint8_t m_notify_ready = 1;
  uint32_t m_pending_flags = 0;

  // crew places: present, enabled, taken over
  uint8_t m_crew_present[CREW_PLACES] = {0, 0, 0, 0};
  uint8_t m_crew_enabled[CREW_PLACES] = {1, 1, 1, 1};
  uint8_t m_crew_taken_over[CREW_PLACES] = {0, 0, 0, 0};

  std::array<h_part_animator, ANIMATOR_COUNT> m_animators;

  // strength and weapons
  int32_t m_live_crew = 1;
  float m_integrity = 1.0f;
  float m_max_strength = 1.0f;
  float m_integrity_loss = 0.4f;
  float m_reload_factor = 1.0f;
  float m_autoloader_threshold = 1.3f;

  // collision record of set_collision_record
  t_colhit m_collision_record;
  uint8_t m_collision_pending = 0;
  t_colhit m_retest_record;  // the copy retest_contact hands the collision service

  // damage and orders
  uint32_t m_report_mask = 0xFFFFFFFFu;
  uint32_t m_damaged_state = 0;
  uint32_t m_hit_by_user = 0;
  uint32_t m_switches = 0;
  h_unit* m_follow = nullptr;
  t_vec3 m_follow_offset;
  uint8_t m_follow_state = 0;
  h_unit* m_obstacle = nullptr;

  // the hull's position, velocity and forward axis as the chassis update or the state record
  // last copied them
  t_vec3 m_position;
  t_vec3 m_velocity;
  t_vec3 m_forward{0, 0, 1};
  // A follower's drawn pose between records (mode 1, t_peer_pose.h): the model is placed there,
  // the hull body keeps the record's pose.
  peer_pose::t_shown_pose m_shown;
  float m_settle_time = 1.0f;  // seconds since the hull last settled

  // parameters of the property dialog
  uint32_t m_alive = 1;  // "Alive"
  uint32_t m_ai = 1;     // "AI"
  // "Vertical stabilizer", "Horizontal stabilizer" of the gun
  uint32_t m_gun_stabilizer[2] = {0, 0};
  // gunner sight vertical, horizontal; commander sight vertical, horizontal
  uint32_t m_sight_stabilizer[4] = {0, 0, 0, 0};
  std::vector<t_prop_item> m_param_items;

  // damage events waiting for the next state record (source) or the next tick (follower)
  std::vector<t_damage_event> m_damage_events;

  // the random stream of random(); -1 until the first draw
  int32_t m_random_stream = -1;

  // ---- weapons and fire control ----
  // (the fire-control switch, manual range mode, shot events, sound flags, launcher and gun-smoke
  // switches, gun-smoke trigger and own-recoil byte are the update steps' members below)
  int32_t m_power_available = 0;    // written by the chassis update
  int32_t m_ai_gunner = 0;          // the gunner's seat is manned by the computer
  int32_t m_commander_control = 0;  // the commander lays the gun through his sight
  int32_t m_weapon_mode = 0;        // 0..2 main-gun kind, 3 guided missile, else the coaxial gun
  float m_manual_elevation = 0;     // radians
  int32_t m_range_request = 0;      // one range finding asked for
  uint8_t m_launcher_lock = 0;      // the type locks its turret while the launcher loads
  uint8_t m_attack_run = 0;         // cleared when an AI burst ends
  int32_t m_fire_request = 0;       // cleared by a main-gun shot

 private:
  t_bin_reader* m_reader = nullptr;  // the creation record, valid during construction only
  bool m_params_read = false;

 public:
  // ---- per-tick steps of the vehicle base (h_vehicle_steps*.cpp) ----
  // The chassis updates call these around their own physics, each chassis in its own order; dt
  // is the tick's elapsed seconds. A step skips a model node, a service or a sound it lacks.
  // First update: the binding steps, then the chassis clears m_first_update.
  void bind_mounts();             // mount nodes, random streams "<instance>_hd<i>"/"_br<i>", limits
  void bind_hatches();            // hatch i turns the node of part role 60 + i
  void bind_sights_and_lights();  // sight data and zoom of every sight record; headlights at roles 68..71

  // Every update.
  void hatch_step(float dt, int32_t index);  // hatch index 0..7 towards the hatches-open flag
  void lights_step();
  void sight_glass_step(float dt);
  void hit_marks_step(float dt);
  // Sets the engine's exhaust value for this tick (dt x rotation / "Minimum rotation" while the
  // engine runs, else 0) and lets each exhaust node puff when its timer runs out.
  void exhaust_step(float dt);
  void air_intake_step(float dt);
  void dust_step(float dt);  // reads m_dust_rate, which the chassis writes before
  void sound_step(float dt);
  void watch_seats(float dt);
  void crew_step(float dt);
  void fire_activity_step(float dt);  // level -= "Fire activity decay" x level x dt, not below 0
  void launcher_step(float dt);       // types with the launcher animation (animator index 0)
  void gun_smoke_step(float dt);      // types with gun smoke (animator index 2, roles 100 and 101)
  void digger_step(float dt);         // types with the trench digger (animator index 1, roles 98 and 99)

  // Followers: the replay of what the source recorded.
  void replay_sound_events();    // shot-event and sound-event bits, then both words cleared
  void resolve_damage_events();  // every queued event replayed, then the queue emptied
  // Crew message 34 (opened) or 35 (closed) for the user's vehicle; the chassis calls it when the
  // hatches-open flag changed (m_hatches_reported keeps the last value).
  void report_hatches(int32_t open);

  // What the steps share with the damage model.
  // Recounts the live crew and the crew-present bytes from the four crew seats (at least four
  // seats; nothing otherwise) and restarts the crew-watch timer.
  void count_crew();
  // The crew's reaction to a hit and the player's kill and hit messages (h_vehicle_hit.cpp).
  virtual void crew_hit_speech(float ratio);
  virtual void report_to_shooter(h_unit* shooter, bool hit, float energy);

  // Stops a looping sound and clears its playing byte.
  void stop_looping_sound(int32_t index);
  t_vec3 hull_position();  // the hull's position (position())
  // Writes every part of part animator a to the part node of its index.
  void write_animator_parts(int32_t a);
  // The vehicle's own random stream, opened under the object's name on first use (-1 without
  // the random service).
  int32_t random_stream();

  // ---- destruction and fire, shared by the chassis (h_vehicle_destruction.cpp) ----
  // The ammunition goes up: the last shooter is credited with the kill, module 9 falls to 0 and
  // every other module takes 1.0 of damage, the engine is destroyed, a scorch mark is left at
  // module 9 (else at the hull), the destruction class's explosion is spawned and "Alive" is
  // false; then the chassis's own steps (ammunition_destroyed). The caller checks that module
  // 9 was still intact.
  void destroy_by_ammunition();
  virtual void ammunition_destroyed() {}
  // Once per tick: each damaged fire module (21..23) damages a random module once a second by
  // dt x its burn and tells the crew, and puts flame and smoke on that module when it has a node.
  void burn_modules(float dt);
  // count values lower + width x u from the vehicle's random stream in one request (all lower
  // without the random service).
  void random_values(float width, float lower, float* out, uint32_t count);

  // ---- damage model (h_vehicle_hit.cpp) ----
  // Alive: strength at least 0.01, a live crew and no fire.
  bool alive_test();
  // Plays sound i of the part table at the hull (sound flags | 0xE, volume 1.0); false without it.
  bool play_hull_sound(int32_t index);
  // A hit whose damage got through at world point `at` along d, depth sqrt(damage): the hole,
  // then (unless kill_by_hit) crew, passengers, a shaken module, fire and the modules on the
  // path, then the integrity.
  void penetrate(const t_hit* hit, const t_vec3& at, const t_vec3& d, float depth, float thickness, bool user_target,
                 int32_t module_total, t_hit_report* report);
  // The steps of hit: a blast's damage to the integrity and the seats; the armour texture's
  // fraction under a mesh hit (with the user's armour factors); the impact angle's factor with
  // the ammunition's angle flags and the ricochet; the closing count, report and damage event.
  void blast_hit(const t_hit* hit);
  float armour_fraction(const t_env_params& params, const t_mesh_ray_hit& rh, uint32_t kind, bool user_target,
                        t_hit_report* report);
  float impact_angle_factor(const t_env_params& params, const t_hit* hit, const t_mesh_ray_hit& rh,
                            const t_matrix& node_matrix, const t_vec3& d, float e, float thickness,
                            t_hit_report* report);
  void close_hit(const t_hit* hit, bool was_alive, float ratio, t_hit_report* report);

  // one byte per looping sound (the steps' other timers and words: t_vehicle_step_state)
  std::array<uint8_t, SND_COUNT> m_sound_playing{};
};
