// The fuselage of a helicopter: a rigid body carrying the main and tail rotors, the engine and
// the landing-gear wheels, standing on the terrain and its materials. Each physics step the body
// integrates, steps the gear, applies gravity, air damping, the rotors' forces and the gear's
// suspension, rolling resistance and friction, and keeps the engine turning in 0.003 s sub-steps.
// Flight control is part of the body: the main rotor's speed runs down at a constant rate or,
// with the autopilot, follows a height controller; the tail rotor's thrust is sized from the
// main rotor's reaction torque, scaled by the yaw input or by a heading controller.
//
// The owner (the helicopter class) builds the rotors, the gear and the engine, fills the module
// list, sets the controls, places the body on its first tick and steps it at a fixed 0.025 s.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"

struct h_gear_wheel;
struct h_rotor;
struct t_engine;
class i_landman;
class i_matman;

// One landing-gear wheel of the body, in the owner's order.
struct t_gear_entry {
  h_gear_wheel* wheel = nullptr;  // owned by the helicopter class
  t_vec3 mount;                   // copy of the wheel's mount point
  uint8_t on_ground = 0;          // the last ground contact left the wheel compressed
};

// One entry of the owner's module list: the module's condition (1.0 intact, 0.0 destroyed) and
// a word of the owner's.
struct t_heli_module {
  float condition = 1.0f;
  int32_t state = 0;
};

struct h_heli_body : h_rigid_body {
  static constexpr float STEP = 0.025f;  // the owner's fixed physics step
  static constexpr int MODULE_COUNT = 37;

  t_engine* engine = nullptr;
  std::vector<t_gear_entry> gears;
  h_rotor* main_rotor = nullptr;
  h_rotor* tail_rotor = nullptr;
  i_landman* landman = nullptr;
  i_matman* matman = nullptr;
  t_vec3 down_axis{0, -1, 0};    // direction of the gear's suspension force, body coordinates
  t_vec3 forward_axis{0, 0, 1};  // body coordinates
  t_vec3 gear_axis{0, -1, 0};    // travel direction of the gear wheels, body coordinates
  float gear_brake = 1.0f;       // longitudinal grip of the gear wheels, 0..1
  float engine_demand = 1.0f;    // handed to the engine's torque in the flight forces
  float target_heading = 0;      // heading the heading hold steers to, radians
  float hover_height = -10.0f;   // height the altitude hold keeps; 0 or less lands the body
  float height_ahead = 0;        // height above the terrain 10 s of flight ahead
  float tail_lift = 1.0f;        // lift last handed to the tail rotor
  // No gear wheel on the ground in the last step. A placed body starts 2 m above the ground, so
  // the first step's air damping treats it as flying.
  int32_t airborne = 1;
  int32_t autopilot = 0;       // 1: altitude and heading hold
  float gear_load = 0;         // sum of the gear's suspension force magnitudes this step
  float gear_load_moment = 0;  // the same forces times their lever arms perpendicular to the down axis
  // The owner's module list (it builds MODULE_COUNT entries); entry 0 scales the rotors. An empty
  // list counts as intact.
  std::vector<t_heli_module> modules;
  float yaw_integral = 0;  // state of the heading hold, -10..10
  float yaw_limit = 4.0f;  // upper limit of the tail-rotor factor
  float yaw_input = 0;     // manual yaw input without the autopilot
  float air_damping = 0;   // main rotor speed / 10 of the last step
  // Per step: the gear's contact points in world coordinates, then their terrain heights, and
  // the material ids under them.
  std::vector<t_vec3> gear_points;
  std::vector<uint8_t> gear_materials;
  float unloaded_time = 0;       // seconds without gear load, restarted once above 10
  float rotor_stopped_time = 0;  // seconds with the main rotor slower than 0.1 rad/s

  h_heli_body();
  // The rotors and the gear point back at their body: a body is never copied.
  h_heli_body(const h_heli_body&) = delete;
  h_heli_body& operator=(const h_heli_body&) = delete;

  // Puts the body 2 m above the terrain at (x, z), level, at rest, its heading (turn.y) kept.
  void place_on_ground(float x, float y, float z);
  // One physics step.
  void step(float dt);
  // Gear, gravity, the controllers and the rotor forces.
  void flight_forces(float dt);
  // Friction impulses of the gear on the ground.
  void gear_friction(float dt);
  t_vec3 down_axis_world() const;
  t_vec3 forward_world() const;
  t_vec3 gear_axis_world() const;
  // Condition of module 0, which scales the rotors: 1.0 with an empty list.
  float rotor_condition() const;

 private:
  void damp_air(float dt);
  void gear_contacts(float dt);
  // The height control value e: negative raises the main rotor's speed.
  float height_control();
  // The shortest-way difference of the target heading and the current one.
  float heading_error();
  void gear_loads();
  void gear_rolling_resistance(float dt);
};
