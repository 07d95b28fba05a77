// A tracked chassis for the physics tests and benchmarks: a 30 t hull with two tracks of six road
// wheels, a rear drive sprocket and a front idler each, and its engine, wired to a terrain and a
// material object. Every mass, spring and damper value lives in t_chassis_spec.
#pragma once

#include <cstdint>

#include "mechanics/core/t_engine.h"
#include "mechanics/tracks/h_road_wheel.h"
#include "mechanics/tracks/h_track.h"
#include "mechanics/tracks/h_tracked_hull.h"

class i_landman;
class i_matman;

namespace physic_fakes {

struct t_chassis_spec {
  // Hull: a 3.4 x 1.2 x 7.2 m box of 30 t, its origin 0.4 m above its floor.
  float mass = 30000.0f;
  t_vec3 inertia{132500.0f, 151400.0f, 38900.0f};
  t_vec3 box_low{1.7f, -0.4f, 3.6f};  // half width, floor, half length
  t_vec3 box_high{1.7f, 0.8f, 3.6f};  // half width, roof, half length
  float adhesion = 1.0f;
  // Running gear per side: road wheels front to rear, then the sprocket (rear) and the idler.
  static constexpr int ROAD_WHEELS = 6;
  static constexpr int WHEELS = ROAD_WHEELS + 2;
  float gauge_half = 1.4f;  // x of the track centre lines
  float road_wheel_y = -0.7f;
  float road_wheel_front_z = 2.5f;
  float road_wheel_pitch = 1.0f;  // distance between road wheels
  float road_wheel_radius = 0.35f;
  float sprocket_z = -3.3f, idler_z = 3.3f, upper_y = -0.35f;
  float sprocket_radius = 0.32f, idler_radius = 0.3f;
  float wheel_mass = 400.0f;
  float spring = 300000.0f;  // N/m
  float damping = 25000.0f;  // both directions
  float damping_linear = 1.0f;
  float max_damper_force = 60000.0f;
  float min_travel = -0.25f, max_travel = 0.25f;
  // Engine and gearbox: strong enough to pull the tracks' rolling resistance up through the
  // gears, with a flywheel heavy enough that one 0.003 s engine sub-step moves its rotation
  // by little (a light one overshoots into its own friction and never reaches the shift points).
  float power = 2000000.0f;
  float moment = 200.0f;
  float min_rotation = 800.0f;
  float max_rotation = 2600.0f;
};

// The hull, its tracks and wheels and its engine, wired together. The parts point at each
// other, so a chassis is neither copied nor moved.
struct t_chassis {
  explicit t_chassis(i_landman* land, i_matman* mat, const t_chassis_spec& spec = {});
  t_chassis(const t_chassis&) = delete;
  t_chassis& operator=(const t_chassis&) = delete;

  t_chassis_spec spec;
  h_tracked_hull hull;
  h_track left, right;
  h_road_wheel wheels[2][t_chassis_spec::WHEELS];  // [0] left, [1] right, chain order
  t_engine engine;

  h_track& track(int side) { return side == 0 ? left : right; }
  // The owner's first tick: heading, the hull placed above the ground at (x, z), the engine's
  // torque curve and the hull's first contact set.
  void place(float x, float z, float heading = 0);
  // One physics step as the owner runs it, the hull's contact set refilled after it.
  void step(float dt = 0.025f, float recover_after = 5.0f, int32_t recover = 1);
  // Engine running in automatic first gear, brake off, full demand, both levers forward.
  void start_driving();
  // The hull's own contact probes: the eight corners of its box.
  void add_box_probes();
};

}  // namespace physic_fakes
