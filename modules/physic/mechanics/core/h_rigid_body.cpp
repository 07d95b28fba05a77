/*
 * Steps a rigid body: forces become accelerations, those become velocities, and velocities become
 * a new pose, while impulses change the velocities directly. Linear values are in world axes, but
 * torque, inertia and angular velocity are held per body axis, in the order right, up, forward.
 * For ground contact, prepare_contact_points() runs on the current pose, the owner then fills in
 * the ground and its normals, and resolve_contacts() pushes out the points lying below. Both
 * contact methods scale a trial impulse by the answer of impulse_response(). Mass and each inertia
 * component are divided by, so they must not be zero.
 */
#include "h_rigid_body.h"

#include <algorithm>

#include "phys_math.h"

namespace {

// Levers and vectors of this length or less have no direction.
constexpr float LEVER_MIN = 0.00001f;

t_vec3 divide_components(const t_vec3& a, const t_vec3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// v scaled down to the given length when it is longer.
void limit_length(t_vec3& v, float limit) {
  float len = v.length();
  if (len > limit) v *= limit / len;
}

}  // namespace

// The point is an offset from the body's position along world axes, as resolve_contacts() passes
// it, and centre is taken the same way. The moment is then projected on the body's axes to match
// inertia. A force at the centre itself turns nothing.
t_vec3 h_rigid_body::axis_moment(const t_vec3& point, const t_vec3& q) const {
  t_vec3 r = point - centre;
  if (r.length() <= LEVER_MIN) return {};
  t_vec3 m = vec3_cross(r, q);
  return {vec3_dot(m, right), vec3_dot(m, up), vec3_dot(m, forward)};
}

// The forces stay in their list afterwards, unlike the impulses, which apply_impulses() clears.
void h_rigid_body::sum_forces() {
  t_vec3 f_sum, t_sum;
  for (const t_force& f : forces) {
    f_sum += f.force;
    t_sum += axis_moment(f.point, f.force);
  }
  force_sum = f_sum;
  torque_sum = t_sum;
  acceleration = force_sum / mass;
  angular_acceleration = divide_components(torque_sum, inertia);
}

void h_rigid_body::integrate_velocities(float dt) {
  velocity += acceleration * dt;
  angular_velocity += angular_acceleration * dt;
}

void h_rigid_body::integrate_pose(float dt) {
  prev_position = position;
  position += velocity * dt;
  prev_turn = turn;
  turn = angular_velocity * dt;
  prev_rotation = rotation;
  // Turn about the axes as they were before this step: up, then right, then forward. A zero
  // angle is the identity, so it is left out of the product.
  if (turn.x != 0.0f || turn.y != 0.0f || turn.z != 0.0f) {
    t_matrix m, r;
    bool any = false;
    auto compose = [&](const t_vec3& axis, float angle) {
      if (angle == 0.0f) return;
      matrix_rotation_axis(&r, &axis, angle);
      if (any) {
        matrix_multiply(&m, &m, &r);
      } else {
        m = r;
        any = true;
      }
    };
    compose(up, turn.y);
    compose(right, turn.x);
    compose(forward, turn.z);
    // Vectors are rows here, so the new turn stands on the right and acts after the present
    // orientation, about axes given in world space.
    matrix_multiply(&rotation, &rotation, &m);
  }
  // The axes are derived from the matrix again after each step, so they cannot drift away from it.
  up = vec3_transform_coord(t_vec3(0, 1, 0), rotation);
  forward = vec3_transform_coord(t_vec3(0, 0, 1), rotation);
  right = vec3_transform_coord(t_vec3(1, 0, 0), rotation);
}

void h_rigid_body::apply_impulse(const t_force& f) {
  impulse_sum = f.force;
  angular_impulse_sum = axis_moment(f.point, f.force);
  velocity += f.force / mass;
  angular_velocity += divide_components(angular_impulse_sum, inertia);
}

void h_rigid_body::apply_impulses() {
  t_vec3 lin, ang;
  for (const t_force& f : impulses) {
    lin += f.force;
    ang += axis_moment(f.point, f.force);
  }
  impulse_sum = lin;
  angular_impulse_sum = ang;
  velocity += impulse_sum / mass;
  angular_velocity += divide_components(angular_impulse_sum, inertia);
  impulses.clear();  // emptied, storage kept: a step allocates nothing once warm
}

// Gives the velocity change the impulse would cause at its point, the linear part plus the turn
// about each axis, without touching the velocities. It does overwrite impulse_sum and
// angular_impulse_sum, so those must be read before.
t_vec3 h_rigid_body::impulse_response(const t_force& f) {
  impulse_sum = f.force;
  angular_impulse_sum = axis_moment(f.point, f.force);
  t_vec3 dw = divide_components(angular_impulse_sum, inertia);
  t_vec3 r = f.point - centre;
  return f.force / mass + vec3_cross(right * dw.x, r) + vec3_cross(up * dw.y, r) + vec3_cross(forward * dw.z, r);
}

t_vec3 h_rigid_body::point_velocity(const t_vec3& point) const {
  return velocity + vec3_cross(angular_velocity_world(), point - centre);
}

// A unit impulse along the motion shows how strongly the point reacts, and the velocity is divided
// by that: speed 6 with response 0.5 gives 12. The result points along the motion. A resting or
// unmovable point gives zero.
t_vec3 h_rigid_body::stop_impulse(const t_vec3& point) {
  t_vec3 v = point_velocity(point);
  float speed = v.length();
  if (speed <= LEVER_MIN) return {};
  t_vec3 d = impulse_response({v / speed, point, 0});
  float response = d.length();
  if (response <= PHYS_EPSILON) return {};
  return v / response;
}

// The inverse of the speed a unit impulse gives the point along the direction: 0.002 means 500. A
// direction without length becomes +z, and a point that hardly reacts gives 1 in place of a
// division by zero.
float h_rigid_body::effective_mass(const t_vec3& point, const t_vec3& direction) {
  t_vec3 d = direction.length() < LEVER_MIN ? t_vec3(0, 0, 1) : direction.normalized();
  t_vec3 q = vec3_project(impulse_response({d, point, 0}), d);
  float len = q.length();
  return len <= LEVER_MIN ? 1.0f : 1.0f / len;
}

t_matrix h_rigid_body::world_matrix() const {
  t_matrix m = rotation;
  m.translate(position.x, position.y, position.z);
  return m;
}

void h_rigid_body::prepare_contact_points() {
  // Emptied but kept: the owner refills the same number of points every step.
  ground_points.clear();
  world_points.clear();
  t_matrix w = world_matrix();
  for (const t_vec3& b : body_points) {
    t_vec3 q = vec3_transform_coord(b, w);
    // Both lists start with the same point, so one whose ground entry is left unchanged does not
    // lie below the ground and gets no contact.
    ground_points.push_back(q);
    world_points.push_back(q);
  }
}

void h_rigid_body::resolve_contacts(float dt) {
  contact_impulse_sum = {};
  in_contact = 0;
  int k = 0;
  const bool upright = upright_contacts != 0;
  // The lists are filled together by the owner; a shorter list ends the walk.
  const size_t count = std::min({ground_points.size(), world_points.size(), ground_normals.size()});
  for (size_t i = 0; i < ground_points.size(); ++i) {
    const t_vec3 g = ground_points[i];
    // The list doubles as output: each entry ends as the impulse applied at that point, or zero
    // when there was none.
    ground_points[i] = {};
    if (i >= count) continue;
    const t_vec3 w = world_points[i];
    if (!(w.y < g.y)) continue;  // at or above the ground
    in_contact = 1;
    ++k;

    t_vec3 n = -ground_normals[i];
    if (n.length() < LEVER_MIN || upright) n = {0, 1, 0};
    n.normalize();
    const float depth = vec3_project(g - w, n).length();
    const t_vec3 p = w - position;
    const t_vec3 v = point_velocity(p);
    // The squared value is the speed at which the point is pushed out. Upright, depth 0.1 gives
    // 0.5 and so 0.25; otherwise the first 0.1 is tolerated, and depth 0.3 gives 0.2 and so 0.04.
    const float s = upright ? 5.0f * depth : std::max(depth - 0.1f, 0.0f);
    const t_vec3 v_cancel = v - n * (s * s);
    // A point that neither moves nor needs pushing out, or that no impulse can move, gets
    // nothing: its cancelling impulse would be 0/0.
    const float speed = v_cancel.length();
    if (speed <= PHYS_EPSILON) continue;
    const t_vec3 u = (-v_cancel).normalized();
    // A trial impulse of 1000 shows the speed gained along u, and the real one is scaled from it:
    // for speed 0.5 and q 0.25 it is 2000.
    const float q = vec3_project(impulse_response({u * 1000.0f, p, 0}), u).length();
    if (q <= PHYS_EPSILON) continue;
    const t_vec3 j = u * (1000.0f * speed / q);

    t_vec3 jn = vec3_project(j, n);
    t_vec3 jt = j - jn;
    if (vec3_dot(jn, n) <= 0.0f) continue;  // the normal part would pull into the ground
    // Not upright, depth 0.1 and dt 0.02 give 0.022, so the normal part is capped at 660 and
    // friction at 220. Deeper points may push harder.
    const float limit = (100.0f * depth * depth + 0.1f + (upright ? 1.0f : 0.0f)) * dt;
    limit_length(jn, 30000.0f * limit);
    t_vec3 f = jn;
    if (friction_enabled) {
      limit_length(jt, 10000.0f * limit);
      f += jt;
    }
    // Applied at once, so the next point is judged by the velocity this one leaves behind.
    apply_impulse({f, p, 0});
    ground_points[i] = f;
    contact_impulse_sum += f;
  }
  // A body with at least three points below the ground and hardly any motion is brought to full
  // rest, which stops it from trembling on its contacts.
  if (k > 2 && !upright && velocity.length() < 0.3f && std::fabs(velocity.y) < 0.01f &&
      angular_velocity.length() < 0.1f) {
    velocity = {};
    angular_velocity = {};
  }
  last_dt = dt;
}

// Works like resolve_contacts() but has no push-out for depth: it just cancels the wheel point's
// velocity.
void h_rigid_body::resolve_wheel_contacts(float dt) {
  const size_t count = std::min({wheel_ground_points.size(), wheel_points.size(), wheel_normals.size()});
  for (size_t i = 0; i < count; ++i) {
    const t_vec3 a = wheel_ground_points[i];
    const t_vec3 b = wheel_points[i];
    wheel_points[i] = {};
    if (!(b.y < a.y)) continue;
    t_vec3 n = -wheel_normals[i];
    if (n.length() < LEVER_MIN) n = {0, 1, 0};
    n.normalize();
    const t_vec3 p = b - position;
    const t_vec3 v = point_velocity(p);
    const float speed = v.length();
    if (speed <= PHYS_EPSILON) continue;
    const t_vec3 u = (-v).normalized();
    const float q = vec3_project(impulse_response({u * 1000.0f, p, 0}), u).length();
    if (q <= PHYS_EPSILON) continue;
    const t_vec3 j = u * (1000.0f * speed / q);
    const t_vec3 jn = vec3_project(j, n);
    t_vec3 jt = j - jn;
    if (vec3_dot(jn, n) <= 0.0f) continue;
    // Only the sideways part is capped, at 600 for a dt of 0.02; the normal part acts in full.
    limit_length(jt, 30000.0f * dt);
    const t_vec3 f = jn + jt;
    apply_impulse({f, p, 0});
    wheel_ground_points[i] = f;
  }
  wheel_ground_points.clear();
  wheel_points.clear();
}
