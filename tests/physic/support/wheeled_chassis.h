// A wheeled chassis for the physics tests and benchmarks: a hull on two to four axles of two
// wheels each (an armoured car of 12 t on four, a truck of 6 t on two), every axle driven and the
// front one or two steered, with its engine, wired to a terrain and a material object. Every
// mass, spring and damper value lives in t_wheeled_spec.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/t_engine.h"
#include "mechanics/wheels/h_axle.h"
#include "mechanics/wheels/h_wheel.h"
#include "mechanics/wheels/h_wheeled_hull.h"

class i_landman;
class i_matman;

namespace physic_fakes {

struct t_wheeled_spec {
  int axle_count = 4;
  // Hull: a box of 2.6 x 1.4 x 7 m, its origin (the centre of mass) 0.4 m above its floor. The
  // wheels stand wide and the mass low enough that the sideways grip alone cannot roll the hull
  // over (half track 1.25 m over a centre of mass about 0.7 m above the ground), and the armour
  // on its sides makes it harder to roll than a solid box.
  float mass = 12000.0f;
  t_vec3 inertia{30000.0f, 55000.0f, 15000.0f};
  t_vec3 box_low{1.3f, -0.4f, 3.5f};  // half width, floor, half length
  t_vec3 box_high{1.3f, 1.0f, 3.5f};  // half width, roof, half length
  float adhesion = 0.7f;
  // Axles evenly spaced from front_z to rear_z; the first `steered` of them steer, all drive.
  float front_z = 2.7f, rear_z = -2.7f;
  int steered = 2;
  int driven = 4;
  float wheel_half_track = 1.25f;  // x of the wheels (A on -x)
  float mount_y = -0.1f;
  float radius = 0.5f;
  float wheel_mass = 150.0f;
  float wheel_inertia = 20.0f;
  float spring = 120000.0f;  // N/m
  float damping_compression = 12000.0f;
  float damping_extension = 12000.0f;
  float max_damper_force = 20000.0f;
  float min_travel = -0.25f, max_travel = 0.2f;
  // Engine and gearbox. The wheeled hull steps the engine once per step with the whole step, so
  // its flywheel is heavier for its power than the tracked chassis's: a light one overshoots
  // into its own friction in that one step and settles below the rotation at which it shifts up.
  float power = 800000.0f;
  float moment = 400.0f;
  float min_rotation = 800.0f;
  float max_rotation = 2600.0f;

  // A two-axle truck of 6 t, both axles driven, the front one steered.
  static t_wheeled_spec truck();
};

// The hull, its axles and wheels and its engine, wired together. The parts point at each other,
// so a chassis is neither copied nor moved.
struct t_wheeled_chassis {
  explicit t_wheeled_chassis(i_landman* land, i_matman* mat, const t_wheeled_spec& spec = {});
  t_wheeled_chassis(const t_wheeled_chassis&) = delete;
  t_wheeled_chassis& operator=(const t_wheeled_chassis&) = delete;

  t_wheeled_spec spec;
  h_wheeled_hull hull;
  std::vector<h_axle> axles;    // sized once: the hull and the wheels point into it
  std::vector<h_wheel> wheels;  // axle i holds wheels 2i (A) and 2i + 1 (B)
  t_engine engine;

  // The owner's first tick: heading, the hull placed above the ground at (x, z), the engine's
  // torque curve and the hull's first contact set.
  void place(float x, float z, float heading = 0);
  // One physics step as the owner runs it, the hull's contact set refilled after it.
  void step(float dt = 0.025f, float recover_after = 5.0f, int32_t recover = 1);
  // Engine running (turned up to its minimum rotation: the starter cannot turn so heavy a
  // flywheel that far) in automatic first gear, brake off, full demand, wheels straight.
  void start_driving();
  // Sets the brake as the owner's control does: above 0.5 it also disengages the drive.
  void set_brake(float brake);
  // Sum of the axles' loads of the last step.
  float load() const;
};

}  // namespace physic_fakes
