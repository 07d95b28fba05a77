/*
 * Builds a tracked test vehicle from one set of figures and drives it. The constructor points
 * hull, tracks, wheels and engine at each other's members, so they share state through raw
 * pointers that last as long as the chassis. Callers then place it, start it driving and step it
 * repeatedly.
 */
#include "chassis.h"

namespace physic_fakes {

t_chassis::t_chassis(i_landman* land, i_matman* mat, const t_chassis_spec& s) : spec(s) {
  hull.mass = s.mass;
  hull.inertia = s.inertia;
  hull.left_track = &left;
  hull.right_track = &right;
  hull.engine = &engine;
  hull.landman = land;
  hull.matman = mat;
  hull.float_box_low = s.box_low;
  hull.float_box_high = s.box_high;
  add_box_probes();

  for (int side = 0; side < 2; ++side) {
    h_track& t = track(side);
    t.hull = &hull;
    t.matman = mat;
    t.adhesion = s.adhesion;
    t.open_chain = 0;
    t.sprocket_index = t_chassis_spec::ROAD_WHEELS;
    t.ground_wheel_count = t_chassis_spec::ROAD_WHEELS - 1;
    const float x = side == 0 ? -s.gauge_half : s.gauge_half;
    for (int i = 0; i < t_chassis_spec::WHEELS; ++i) {
      h_road_wheel& w = wheels[side][i];
      w.hull = &hull;
      w.track = &t;
      w.mass = s.wheel_mass;
      w.spring = s.spring;
      w.damping_compression = s.damping;
      w.damping_extension = s.damping;
      w.damping_linear = s.damping_linear;
      w.max_damper_force = s.max_damper_force;
      w.min_travel = s.min_travel;
      w.max_travel = s.max_travel;
      w.rate = 0;
      if (i < t_chassis_spec::ROAD_WHEELS) {
        // Road wheels run rearwards from the front: with the default spec, z goes 2.5, 1.5, down
        // to -2.5 for index 5.
        w.mount = {x, s.road_wheel_y, s.road_wheel_front_z - s.road_wheel_pitch * static_cast<float>(i)};
        w.radius = s.road_wheel_radius;
      } else if (i == t_chassis_spec::ROAD_WHEELS) {
        w.mount = {x, s.upper_y, s.sprocket_z};
        w.radius = s.sprocket_radius;
      } else {
        w.mount = {x, s.upper_y, s.idler_z};
        w.radius = s.idler_radius;
      }
      t_track_wheel e;
      e.wheel = &w;
      e.mount = w.mount;
      e.material = 4;
      t.add_wheel(e);
    }
  }

  engine.power = s.power;
  engine.moment = s.moment;
  engine.min_rotation = s.min_rotation;
  engine.max_rotation = s.max_rotation;
  engine.reset();
}

// Only x and z are mirrored, as they are half extents, while y is a real height; the default spec
// gives (±1.7, -0.4, ±3.6), then (±1.7, 0.8, ±3.6). Clearing first keeps a repeated call at eight
// points.
void t_chassis::add_box_probes() {
  hull.body_points.clear();
  const t_vec3 lo = spec.box_low, hi = spec.box_high;
  for (const t_vec3& c : {lo, hi})
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) hull.body_points.push_back({sx * c.x, c.y, sz * c.z});
}

void t_chassis::place(float x, float z, float heading) {
  hull.turn.y = heading;
  hull.place_on_ground(x, 0, z);
  engine.fit_torque_curve();
  hull.prepare_contact_points();
}

// Contacts are refilled after the move, so the next step starts from points matching the hull's
// new pose.
void t_chassis::step(float dt, float recover_after, int32_t recover) {
  hull.step(dt, recover_after, recover);
  hull.prepare_contact_points();
}

void t_chassis::start_driving() {
  engine.start(true);
  engine.throttle = 1;
  hull.gear_flag = 1;
  hull.auto_flag = 1;
  hull.brake = 0;
  hull.accelerator = 1;
  hull.left_control = hull.right_control = 1;
}

}  // namespace physic_fakes
