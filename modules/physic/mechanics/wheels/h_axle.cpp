#include "h_axle.h"

#include <cmath>

#include "h_wheel.h"
#include "h_wheeled_hull.h"
#include "i_matman.h"
#include "phys_math.h"

namespace {

// Rolling resistance per unit of the material's moving resistance and squared speed, N.
constexpr float ROLLING_SCALE = 10000.0f;
// The largest rolling-resistance force of one wheel, N.
constexpr float ROLLING_MAX = 100000.0f;
// Friction coefficient per unit of the material's friction strength.
constexpr float FRICTION_SCALE = 100.0f;
// Loads and load moments at or below this carry nothing.
constexpr float LOAD_MIN = 0.00001f;

// v scaled down to the given length when it is longer.
void limit_length(t_vec3& v, float limit) {
  if (limit < v.length()) v = v.normalized() * limit;
}

// Reads the material under each of the axle's wheels, A then B, from the next two entries of the
// material list (both are read, whatever the contacts; an id the table does not know leaves the
// record as the query found it: record 0), and hands each wheel on the ground with its material
// to f.
template <class F>
void each_wheel_on_ground(const h_axle& axle, const uint8_t** materials, F&& f) {
  const t_material base = *axle.matman->get_material(0);
  const struct {
    h_wheel* wheel;
    uint8_t flag;
  } wheels[2] = {{axle.wheel_a, axle.contact_a}, {axle.wheel_b, axle.contact_b}};
  for (const auto& e : wheels) {
    h_wheel& w = *e.wheel;
    t_material m = base;
    axle.matman->get_material_at_height(&m, **materials, axle.hull->position.y + w.contact.y);
    ++*materials;
    if (e.flag) f(w, m);
  }
}

}  // namespace

h_axle::h_axle() { down_axis.normalize(); }

t_vec3 h_axle::down_axis_world() const { return vec3_transform_coord(down_axis, hull->rotation); }

t_vec3 h_axle::forward_world() const {
  // (0, 0, 1) turned by the yaw-pitch-roll rotation of (steer, 0, 0), written out.
  const t_vec3 steered(std::sin(steer), 0, std::cos(steer));
  return vec3_transform_coord(steered, hull->rotation);
}

void h_axle::collect_contact_points(std::vector<t_vec3>& points, float dt) {
  points.push_back(wheel_a->step(dt) + hull->position);
  points.push_back(wheel_b->step(dt) + hull->position);
}

int32_t h_axle::ground_contacts(const t_vec3** points, const t_vec3** normals, float dt) {
  // Ground that slopes across the vehicle gives a weaker spring and shorter travel limits.
  for (h_wheel* w : {wheel_a, wheel_b}) {
    const t_vec3 n = (**normals).normalized();
    ++*normals;
    const float across = vec3_dot(n, hull->right);
    w->grip_scale = clamp_value(1.0f - across * across, 0.0f, 1.0f);
  }
  uint8_t* flags[2] = {&contact_a, &contact_b};
  int k = 0;
  for (h_wheel* w : {wheel_a, wheel_b}) {
    const t_vec3 g = **points;
    ++*points;
    *flags[k++] = w->ground_contact(g.y - hull->position.y, dt) ? 1 : 0;
    if (w->at_limit) {
      // Out of travel: the hull itself meets the ground there.
      const t_vec3 p = hull->position + w->contact;
      hull->wheel_ground_points.push_back(p);
      hull->wheel_points.push_back(p);
    }
  }
  return 0;
}

void h_axle::sum_loads() {
  load = 0;
  load_moment = 0;
  wheels_in_contact = 0;
  const t_vec3 hd = hull->down_axis_world();
  const struct {
    h_wheel* wheel;
    uint8_t flag;
  } wheels[2] = {{wheel_a, contact_a}, {wheel_b, contact_b}};
  for (const auto& e : wheels) {
    if (!e.flag) continue;
    ++wheels_in_contact;
    h_wheel& w = *e.wheel;
    const t_vec3 f = w.suspension_force();
    if (!(vec3_dot(f, hd) < 0)) continue;  // only a compressed spring carries the hull
    // The force acts at the mount, not at the contact point.
    hull->add_force({f, vec3_transform_coord(w.mount, hull->rotation), 1});
    const float n = f.length();
    load += n;
    load_moment += vec3_reject(w.contact - hull->centre, hd).length() * n;
  }
}

void h_axle::rolling_resistance(const uint8_t** materials, float dt) {
  if (load <= LOAD_MIN) {
    *materials += 2;  // the axles behind still read their own entries
    return;
  }
  const t_vec3 fw = forward_world();
  each_wheel_on_ground(*this, materials, [&](h_wheel& w, const t_material& m) {
    const t_vec3 pv = hull->point_velocity(w.contact);
    const t_vec3 v = vec3_project(pv, fw);
    t_vec3 f = v * (-ROLLING_SCALE * m.moving_resistance * v.length());
    if (f.length() >= ROLLING_MAX) f = f.normalized() * ROLLING_MAX;
    hull->add_force({f, w.contact, 5});
    const float moved = pv.length() * dt;
    w.dust_distance -= moved;
    w.trace_distance -= moved;
  });
}

void h_axle::friction_impulses(const uint8_t** materials, const t_vec3& a, const t_vec3& b, float* drive, float brake,
                               float dt) {
  const t_vec3 fw = forward_world();
  const t_vec3 hd = hull->down_axis_world();
  const t_vec3 side = vec3_cross(fw, hd);
  const t_vec3 a_flat = vec3_reject(a, hd);
  float requested = 0, granted = 0;
  bool any = false;
  each_wheel_on_ground(*this, materials, [&](h_wheel& w, const t_material& m) {
    any = true;
    const t_vec3 f = w.suspension_force();
    if (!(vec3_dot(f, hd) < 0)) return;
    const float n = f.length();

    // The impulse that would stop this wheel's share of the hull's sliding and yawing. An axle
    // whose loaded wheels lie on the line through the centre has no lever to yaw with.
    t_vec3 stop = a_flat * -(n / load);
    if (load_moment > LOAD_MIN) {
      const t_vec3 r = vec3_reject(w.contact - hull->centre, hd);
      stop += vec3_cross(r, hd) * (-0.5f * (n / load_moment) * b.y);
    }
    const t_vec3 d = fw * (*drive * n / load);  // the drive split between the wheels by load
    t_vec3 l = vec3_project(stop, fw) * brake + d;
    t_vec3 s = vec3_project(stop, side);

    const float mu = FRICTION_SCALE * m.friction_strength;
    requested += l.length();
    limit_length(l, n * adhesion * mu * dt);
    granted += l.length();
    hull->add_impulse({l, w.contact, 0});

    requested += s.length();
    limit_length(s, n * adhesion * mu * m.rotation_resistance * dt);
    granted += s.length();
    hull->add_impulse({s, w.contact, 0});
  });
  // The part of the drive the ground could take.
  if (any && requested > PHYS_EPSILON)
    *drive = *drive * granted / requested;
  else
    *drive = 0;
}

float h_axle::rolling_speed() const {
  t_vec3 v;
  if (contact_a) {
    const t_vec3 u = wheel_a->contact_forward_velocity();
    if (u.length() > v.length()) v = u;
  }
  if (contact_b) {
    const t_vec3 u = wheel_b->contact_forward_velocity();
    if (u.length() > v.length()) v = u;
  }
  return vec3_dot(v, forward_world());
}

void h_axle::spin_wheels(float distance) {
  wheel_a->spin(distance);
  wheel_b->spin(distance);
}

void h_axle::roll_wheels(float dt) {
  wheel_a->spin(wheel_a->contact_forward_speed() * dt);
  wheel_b->spin(wheel_b->contact_forward_speed() * dt);
}

t_matrix h_axle::node_matrix() const {
  const t_vec3 a = wheel_a->centre_local() - node_position;
  const t_vec3 b = wheel_b->centre_local() - node_position;
  const t_vec3 m = (a + b) * 0.5f;
  const float alpha = float_atan2(b.z - a.z, a.x - b.x);
  const float beta = float_atan2(b.y - a.y, a.x - b.x);
  t_matrix r;
  matrix_rotation_yaw_pitch_roll(&r, MATH_PI - alpha, 0, MATH_PI - beta);
  r.translate(m.x, m.y, m.z);
  return r;
}
