// The hull body of a wheeled vehicle (trucks, armoured cars, towed guns): its axles and wheels,
// its engine and the terrain and material services it queries once per step. Each step moves
// the hull and the running gear: wheel suspension and ground contact in one batch of terrain
// queries, suspension and rolling-resistance forces, buoyancy and water propulsion, friction and
// drive impulses coupled to the engine, the body's own ground contacts and the wheels' display
// spin. The hull also remembers the last stable pose and puts an overturned vehicle back there.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"
#include "mechanics/mounts/t_aim.h"

struct h_axle;
struct t_engine;
class i_landman;
class i_matman;

// One axle of the hull, in the owner's order.
struct t_axle_entry {
  h_axle* axle = nullptr;  // owned by the vehicle class
  t_vec3 node_position;    // copy of the axle's model node position
  float grip = 1.0f;       // drive granted / drive requested of the last step (1.0 when none was requested)
  uint8_t steered = 0;     // the axle turns with the hull's steer
  uint8_t driven = 0;      // the engine drives the axle
};

struct h_wheeled_hull : h_rigid_body {
  std::vector<t_axle_entry> axles;
  t_engine* engine = nullptr;
  i_landman* landman = nullptr;
  i_matman* matman = nullptr;
  t_vec3 down_axis{0, -1, 0};  // suspension direction in hull coordinates
  float steer = 0;             // handed to the steered axles at the end of each step
  float brake = 1.0f;          // 0..1
  float accelerator = 1.0f;    // engine demand
  float drive_engagement = 1.0f;
  int32_t driven_axle_count = 0;
  int32_t wheel_contact_count = 0;  // sum of the axles' ground_contacts results
  int32_t gear_flag = 0;            // drive flag of the engine's automatic gear choice
  t_factor_table* factors = &factor_table;
  t_factor_table factor_table;
  float stable_time = 0;
  t_vec3 saved_position;  // last stable pose, 0.5 m above where it was taken
  t_matrix saved_rotation;
  // Per step: the wheels' contact points (two per axle, wheel A first) and then their terrain
  // heights, the terrain normals and the material ids under them.
  std::vector<t_vec3> gear_points;
  std::vector<uint8_t> gear_materials;
  std::vector<t_vec3> gear_normals;
  float unloaded_time = 0;         // seconds without any wheel load
  t_vec3 float_box_low{2, -1, 4};  // half width, bottom, half length in hull coordinates
  t_vec3 float_box_high{2, 1, 4};  // half width, top, half length
  float water_level = 0;
  float edge_volume = 0;
  float submerged = 0;  // mean submerged fraction of the float box's edges in the last step
  int32_t amphibious = 1;

  h_wheeled_hull();
  ~h_wheeled_hull() = default;
  // The axles and wheels point back at their hull: a hull is never copied.
  h_wheeled_hull(const h_wheeled_hull&) = delete;
  h_wheeled_hull& operator=(const h_wheeled_hull&) = delete;

  // Puts the hull 1.5 m above the terrain at (x, z), level, at rest, heading (turn.y) kept; the
  // pose to recover to is taken 0.5 m higher. Axles and wheels are not touched.
  void place_on_ground(float x, float y, float z);
  // One physics step. An overturned hull that has carried no wheel load for longer than
  // recover_after goes back to its last stable pose when recover is non-zero.
  void step(float dt, float recover_after, int32_t recover);
  // The hull's down axis in world axes.
  t_vec3 down_axis_world() const;
  // Wheels, terrain and material queries in one batch, gravity, suspension and rolling
  // resistance, the engine and the water.
  void ground_pass(float dt);
  // Buoyancy of the float box and the steered water propulsion; returns the mean submerged
  // fraction.
  float water_forces();
  // Friction and drive impulses of all axles: the hull's momentum shared by load, its angular
  // momentum by load moment, the drive impulse by load among the driven axles, each driven axle
  // getting `share` of it. *grip is the part of the drive the ground took (1.0 when there was
  // none to give).
  void distribute_drive(float dt, float drive, float share, float* grip);

 private:
  // Mean rolling speed of the driven axles (0 without any).
  float driven_speed() const;
};
