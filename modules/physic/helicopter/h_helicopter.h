// The helicopter chassis: a vehicle on a helicopter body with its main and tail rotors, their
// blades and the landing-gear wheels. On the chassis base (h_chassis.h, which keeps the
// parameters and the record shared with the other chassis) it owns the helicopter's words of the
// creation record and the parameter sheet, the building of the running gear from the parameters, the
// per-tick update that steps the body in fixed 0.025 s sub-steps (h_helicopter_tick.cpp), the
// flight control under AI orders (h_helicopter_fly.cpp), the control channels
// (h_helicopter_channels.cpp), the damage rules (h_helicopter_damage.cpp) and the state record's extra word, the main
// rotor's speed. A type derives from it and adds its part table and setup.
//
// Construction order: the base (links), the chassis members, the creation record when there is
// one (then build_running_gear), then the type's part table and, for a new helicopter, its setup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i_env.h"
#include "mechanics/rotors/h_gear_wheel.h"
#include "mechanics/rotors/h_heli_body.h"
#include "mechanics/rotors/h_rotor.h"
#include "t_vehicle_roles.h"
#include "vehicle/chassis/h_chassis.h"
#include "vehicle/route/t_scripted_route.h"

class h_helicopter : public h_chassis, public t_scripted_route {
 public:
  static constexpr int32_t MAX_GEAR_WHEELS = 100;
  // Part roles: gear wheel i is 7 + i, the rotor hubs 72 and 73, blade i 74 + i.
  static constexpr int32_t GEAR_ROLE = ROLE_WHEEL_FIRST;
  static constexpr int32_t MAIN_ROTOR_ROLE = ROLE_MAIN_ROTOR;
  static constexpr int32_t TAIL_ROTOR_ROLE = ROLE_TAIL_ROTOR;
  static constexpr int32_t BLADE_ROLE = ROLE_BLADE_FIRST;

  h_helicopter(t_create_ctx* ctx, const std::string& class_name);
  ~h_helicopter() override;

  // ---- unit interface ----
  int32_t query(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t command(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t flag, h_unit* other,
                        uint32_t flags) override;
  int32_t add_path_point(const t_vec3* point) override;

  // ---- damage (h_helicopter_damage.cpp) ----
  // The module's condition falls by amount (clamped to 0..1 before it acts): an engine below 0.8
  // is destroyed, a holed fuel tank leaks, the tail boom scales the tail rotor's authority, a lost
  // pilot freezes the cyclic and ends the flight control for good, and the crew places hit their
  // occupants; module 9 intact sets the ammunition off. The maximum strength follows.
  int32_t damage_module(int32_t index, float amount, h_unit* shooter) override;
  void ammunition_destroyed() override;
  // (1 + the 37 conditions) / 37 x max((engine - 0.8) x 5, 0) x the main gun, the two drives and
  // the tail boom; "Alive" false below 0.01.
  void update_max_strength();
  // A blade node (roles 74..82) is shot off: detached, the main rotor's efficiency 0.3 lower
  // (not below 0.01), integrity and maximum strength 0. Any other node: nothing.
  void node_destroyed(uint32_t node) override;
  // Each blade role is lost with the probability p.
  void blow_off_blades(float p);
  // True, with the blade's node in *out, when the model's answer for the node is a blade node.
  bool blade_of_node(uint32_t node, uint32_t* out);
  // Once per sub-step after 10 s alive: a blade's probe point meeting an impulse above 100 breaks
  // the blade off (the body takes the impulse back, the point is no longer probed); a total
  // contact impulse above 3000 sets the ammunition off when the crash is to explode.
  void rotor_strike();
  // A penetrating hit ends the helicopter outright: the rocket rule for weapons whose kill chance
  // is above 0.02, else the bullet rule (which may leave it unharmed). False when the
  // environment turns the rules off: the base then applies the hit's damage.
  bool kill_by_hit(const t_hit* hit) override;
  // Once per tick: the aim solvers age; while the attack run lasts (at most attack_timer), the
  // helicopter turns and pitches to aim solver 3's direction for station 6 at the attack point.
  void rocket_attack(float dt);
  void describe_parameters() override;
  void build_running_gear() override;
  h_rigid_body* hull_body() override { return &body; }
  bool get_state_extra_word(float* out) override {
    *out = main_rotor.speed;
    return true;
  }
  // A rotor speed that is not finite is not taken (as a non-finite pose is not).
  void set_state_extra_word(float speed) override;

  // ---- the per-tick update (h_helicopter_tick.cpp) ----
  // 0 after a full tick, 1 after the set-up or a mode-1 tick. A negative or non-finite dt
  // counts as 0.
  int32_t tick(float dt) override;
  void set_up();
  void mode1_tick(float dt);
  void bind_gear_wheels();
  void bind_blades();
  // The base's module records, and the body's module list of 37 intact entries.
  void reset_modules() override;
  // AI-drive, AI gunner and AI commander flags from the crew places; the body's pilot word
  // follows the AI-drive flag.
  void update_crew_flags() override;
  // The probe points' world positions into the body's contact lists.
  void update_contact_points();
  // Rotor sound 0 plays while the main rotor turns faster than 1 rad/s.
  void rotor_sound();
  void rotor_wash(float dt);
  void gear_wheel_nodes();
  void rotor_nodes(float dt);

  // ---- flight control (h_helicopter_fly.cpp) ----
  // Once per full tick: the movement state into the desired height and heading of the body and
  // the cyclic inputs of the main rotor. Its steps, in order:
  void fly(float dt);
  // Whether the computer flies it now: it has a pilot in control and may move (else arrived).
  bool flight_allowed();
  // The leader's point as the target every 0.5 s, the leader told to slow down.
  void follow_leader(float dt, const t_vec3& p);
  // The desired speed times the speed factor; the base radius at least 1 m.
  float cruise_speed();
  // The horizontal direction to fly (towards the target, along the turn direction, down to the
  // hold point, out of an attack run) and the desired height; *s becomes 0 or 100 where they ask.
  t_vec3 desired_direction(const t_vec3& p, float* s);
  // The body's desired heading towards v (from a descent, back to the hold point); returns the
  // heading error, taken the short way round.
  float steer_heading(const t_vec3& p, t_vec3* v);
  // The longitudinal and lateral errors along and across v into the two cyclic accumulators,
  // turned by the heading error e.
  void move_cyclic(float dt, const t_vec3& v, float s, float e);
  // Arrived within the arrival radius, which grows while no progress is made.
  void check_arrival(const t_vec3& p);
  // The accumulators limited (narrowly near the ground) into the main rotor's cyclic inputs, the
  // engine started for flight, the disc level on the ground.
  void apply_cyclic(float dt);

  // ---- control channels (h_helicopter_channels.cpp) ----
  void select_weapon_mode(int32_t mode);

  int32_t mode() const { return GetMode(); }
  bool set_up_pending() const { return first_tick_pending; }

  // ---- parameters (record and dialog; the shared ones are the base's t_chassis_params) ----
  int32_t gear_wheel_count = 1;
  int32_t blade_count = 0;
  int32_t main_blade_count = 0;
  float dust_scale = 15.0f;
  float mark_spacing = 1.5f;
  uint32_t stabilizer_fitted = 0;
  uint32_t stabilizer_aux = 0;
  uint32_t stations_bound_early = 0;
  bool first_tick_pending = false;
  int32_t gear_request = 0;
  float dust_timer = 0;

  // ---- running gear ----
  std::vector<h_gear_wheel> gear_wheels;
  std::vector<h_rotor_blade> blades;
  h_rotor main_rotor;
  h_rotor tail_rotor;
  h_heli_body body;

  // ---- flight state of the owner (the body holds only what its step reads) ----
  float alive_time = 0;
  uint32_t crash_explodes = 0;
  uint8_t out_of_control = 0;
  t_vec3 hold_point;
  t_vec3 attack_aim{0, 0, 1};
  t_vec3 attack_point;
  float attack_timer = 0;
  float kill_mark = 0;  // 1.0 once a hit killed it outright
  uint8_t landing_request = 0;
  float pitch_cyclic = 0;   // the accumulator P of the longitudinal cyclic
  float roll_cyclic = 0;    // the accumulator R of the lateral cyclic
  float third_control = 0;  // stored and reported (channels 8, 9)
  uint32_t command_received = 0;
  uint8_t ai_drive = 0;

  // ---- route (add_path_point; the points are t_scripted_route's): flown by nothing ----
  uint32_t hold_requested = 1;
  uint32_t route_word = 0;       // cleared by channels 96 and 100
  float route_distance = 0;      // channel 99
  uint32_t route_mode_word = 0;  // channel 102

 protected:
  // The gear-wheel count; the stabiliser words (no ground words).
  void describe_counts(t_field_list& f) override;
  void describe_stabilizers(t_field_list& f) override;
  // MSG_LINK: the body's ground and material services.
  void link_running_gear() override;

 private:
  static constexpr int32_t BLADE_ROLES = 9;  // roles 74..82
  bool blade_node(uint32_t node) const;
  void lose_blade(uint32_t node, float floor);
  void lose_pilot();
  void hit_pilot();
  void crew_place_hit(size_t seat, uint32_t bit, h_unit* shooter);

  void run_substeps(float dt);

  int32_t command_orders(int32_t channel, t_unit_value* value);
  void attack_order(const t_unit_record& order);  // command 110

  // The index in the point nodes of each probe point update_contact_points listed.
  std::vector<size_t> m_probed_points;
  t_colhit m_working_record;
};
