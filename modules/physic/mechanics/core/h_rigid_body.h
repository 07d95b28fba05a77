// The six-degree-of-freedom body that every physics component embeds as its first member: pose,
// velocities, mass properties, the forces of the current step, pending impulses and two sets of
// ground-contact points resolved by impulses. It knows nothing of the terrain: its owner fills the
// contact sets and then asks the body to resolve them.
//
// Angular quantities (angular velocity, torques, angular impulses, inertia, turn) are stored as
// components about the body's own axes right (x), up (y) and forward (z). Application points are
// relative to `position`, in world axes.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"

// One entry of the force and impulse lists.
struct t_force {
  t_vec3 force;     // N in `forces`, N*s in `impulses`, world axes
  t_vec3 point;     // point of application relative to the body's position, world axes
  int32_t tag = 0;  // kind code of the owner; copied, never read by the body
};

struct h_rigid_body {
  std::vector<t_force> forces;
  std::vector<t_force> impulses;
  t_vec3 force_sum;
  t_vec3 torque_sum;
  t_vec3 impulse_sum;
  t_vec3 angular_impulse_sum;
  t_vec3 contact_impulse_sum;
  t_vec3 up{0, 1, 0};
  t_vec3 right{1, 0, 0};
  t_vec3 forward{0, 0, 1};
  t_vec3 inertia{1, 1, 1};
  t_vec3 position;
  t_vec3 prev_position;
  t_vec3 prev_turn;
  t_vec3 centre;
  t_vec3 angular_velocity;
  t_vec3 acceleration;
  t_vec3 angular_acceleration;
  std::vector<t_vec3> body_points;
  std::vector<t_vec3> ground_points;
  std::vector<t_vec3> world_points;
  std::vector<t_vec3> ground_normals;
  t_matrix rotation;
  t_matrix prev_rotation;
  std::vector<t_vec3> wheel_ground_points;
  std::vector<t_vec3> wheel_points;
  std::vector<t_vec3> wheel_normals;
  float last_dt = 1.0f;
  int32_t in_contact = 0;
  int32_t friction_enabled = 1;
  int32_t upright_contacts = 0;
  // Last, next to the fields of the component that embeds the body: a road wheel or a mount uses
  // little of its body but these, and reads them with its own fields in the same cache lines.
  float mass = 1.0f;
  t_vec3 turn;
  t_vec3 velocity;

  void add_force(const t_force& f) { forces.push_back(f); }
  void add_impulse(const t_force& f) { impulses.push_back(f); }

  void sum_forces();
  void integrate_velocities(float dt);
  void integrate_pose(float dt);

  void apply_impulse(const t_force& f);
  void apply_impulses();
  // Velocity change the impulse would cause at its point; sets the two impulse sums but leaves
  // the velocities alone.
  t_vec3 impulse_response(const t_force& f);
  t_vec3 point_velocity(const t_vec3& point) const;
  // Impulse along the point's velocity that would cancel it; apply its negative to stop the point.
  t_vec3 stop_impulse(const t_vec3& point);
  float effective_mass(const t_vec3& point, const t_vec3& direction);

  t_vec3 momentum() const { return velocity * mass; }
  t_vec3 angular_momentum() const {
    return {inertia.x * angular_velocity.x, inertia.y * angular_velocity.y, inertia.z * angular_velocity.z};
  }
  t_matrix world_matrix() const;
  t_matrix rotation_matrix() const { return rotation; }

  void prepare_contact_points();
  void resolve_contacts(float dt);
  void resolve_wheel_contacts(float dt);

  // The components of (r x q) about right, up and forward, with r the lever arm of the point;
  // zero for a lever of 0.00001 m or less.
  t_vec3 axis_moment(const t_vec3& point, const t_vec3& q) const;
  // The angular velocity as a world vector.
  t_vec3 angular_velocity_world() const {
    return right * angular_velocity.x + up * angular_velocity.y + forward * angular_velocity.z;
  }
};
