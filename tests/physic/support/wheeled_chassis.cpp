/*
 * Assembles a drivable vehicle from a t_wheeled_spec and runs it. The constructor copies the
 * spec's values into the hull, axles, wheels and engine and links them by pointer, so later edits
 * to spec do not reach the parts. A run calls place first, then start_driving, then step
 * repeatedly. Both place and step finish by preparing the contact points, so the next step starts
 * with a set that matches the hull's current pose.
 */
#include "wheeled_chassis.h"

#include <algorithm>

namespace physic_fakes {

// Fields not set here keep the four-axle defaults, springs included. These still suit the truck:
// 6000 kg on four wheels is 1500 kg each, the same as 12000 kg on eight.
t_wheeled_spec t_wheeled_spec::truck() {
  t_wheeled_spec s;
  s.axle_count = 2;
  s.mass = 6000.0f;
  s.inertia = {15000.0f, 27000.0f, 4500.0f};
  s.front_z = 2.2f;
  s.rear_z = -2.2f;
  s.steered = 1;
  s.driven = 2;
  s.power = 400000.0f;
  s.moment = 200.0f;
  return s;
}

t_wheeled_chassis::t_wheeled_chassis(i_landman* land, i_matman* mat, const t_wheeled_spec& s)
    : spec(s), axles(static_cast<size_t>(s.axle_count)), wheels(2 * static_cast<size_t>(s.axle_count)) {
  hull.mass = s.mass;
  hull.inertia = s.inertia;
  hull.engine = &engine;
  hull.landman = land;
  hull.matman = mat;
  hull.float_box_low = s.box_low;
  hull.float_box_high = s.box_high;
  // The hull's own contact probes: the eight corners of its box.
  for (const t_vec3& c : {s.box_low, s.box_high})
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) hull.body_points.push_back({sx * c.x, c.y, sz * c.z});

  const int n = s.axle_count;
  hull.driven_axle_count = 0;
  for (int i = 0; i < n; ++i) {
    h_axle& a = axles[static_cast<size_t>(i)];
    a.hull = &hull;
    a.matman = mat;
    a.adhesion = s.adhesion;
    // Four axles from 2.7 to -2.7 land at 2.7, 0.9, -0.9 and -2.7. A single axle goes to 0, which
    // avoids dividing by n - 1 = 0.
    const float z =
        n > 1 ? s.front_z + (s.rear_z - s.front_z) * static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    a.node_position = {0, s.mount_y, z};
    for (int k = 0; k < 2; ++k) {
      h_wheel& w = wheels[static_cast<size_t>(2 * i + k)];
      w.axle = &a;
      w.hull = &hull;
      w.radius = s.radius;
      w.mass = s.wheel_mass;
      w.inertia = {s.wheel_inertia, s.wheel_inertia, s.wheel_inertia};
      w.spring = s.spring;
      w.damping_compression = s.damping_compression;
      w.damping_extension = s.damping_extension;
      w.min_travel = s.min_travel;
      w.max_travel = s.max_travel;
      w.max_damper_force = s.max_damper_force;
      w.substep_time = 0.02f;  // the parameter has no effect: every step uses 0.013 s
      w.mount = {k == 0 ? -s.wheel_half_track : s.wheel_half_track, s.mount_y, z};
    }
    a.wheel_a = &wheels[static_cast<size_t>(2 * i)];
    a.wheel_b = &wheels[static_cast<size_t>(2 * i + 1)];
    t_axle_entry e;
    e.axle = &a;
    e.node_position = a.node_position;
    e.steered = i < s.steered ? 1 : 0;
    e.driven = i < s.driven ? 1 : 0;
    // Counted from the entries, so a spec asking for 4 driven axles on a two-axle hull gives 2.
    hull.driven_axle_count += e.driven;
    // The entry is stored by value, so it goes in only once its fields are complete.
    hull.axles.push_back(e);
  }

  engine.power = s.power;
  engine.moment = s.moment;
  engine.min_rotation = s.min_rotation;
  engine.max_rotation = s.max_rotation;
  engine.reset();
}

void t_wheeled_chassis::place(float x, float z, float heading) {
  hull.turn.y = heading;
  hull.place_on_ground(x, 0, z);
  engine.fit_torque_curve();
  hull.prepare_contact_points();
}

void t_wheeled_chassis::step(float dt, float recover_after, int32_t recover) {
  hull.step(dt, recover_after, recover);
  hull.prepare_contact_points();
}

void t_wheeled_chassis::start_driving() {
  engine.start(true);
  // Raises a slow engine but never slows a fast one: with a minimum of 800, 300 becomes 800 and
  // 1000 stays.
  engine.omega = std::max(engine.omega, engine.min_rotation);
  // Set after start, so these values hold whatever start left in them.
  engine.running = 1;
  engine.throttle = 1;
  hull.gear_flag = 1;
  set_brake(0);
  hull.accelerator = 1;
  hull.steer = 0;
}

void t_wheeled_chassis::set_brake(float brake) {
  hull.brake = brake;
  // Engagement is all or nothing: a brake of 0.5 still drives, 0.6 does not, and easing back to
  // 0.5 or less engages it again.
  hull.drive_engagement = brake > 0.5f ? 0.0f : 1.0f;
}

float t_wheeled_chassis::load() const {
  float l = 0;
  for (const h_axle& a : axles) l += a.load;
  return l;
}

}  // namespace physic_fakes
