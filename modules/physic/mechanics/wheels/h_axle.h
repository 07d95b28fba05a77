// A pair of wheels of a wheeled vehicle (A, the left one, and B) with a steering angle. Inside
// each hull step the axle steps its wheels, applies the terrain's answers for their contact
// points, hands their suspension forces to the hull, applies rolling resistance and turns its
// share of the hull's momentum into friction and drive impulses at the two contact points,
// limited by the wheel load and the ground material's friction. The axle's own body is never
// integrated.
//
// The per-step lists it reads (points, normals, material ids) belong to the hull and hold two
// entries per axle, wheel A's before wheel B's; every pass advances its cursor past both.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"

struct h_wheel;
struct h_wheeled_hull;
class i_matman;

struct h_axle : h_rigid_body {
  h_wheel* wheel_a = nullptr;
  uint8_t contact_a = 0;  // wheel A is on the ground with its suspension compressed
  h_wheel* wheel_b = nullptr;
  uint8_t contact_b = 0;
  float steer = 0;             // yaw about the hull's up axis, radians; positive turns to +x
  t_vec3 down_axis{0, -1, 0};  // suspension axis in hull coordinates
  t_vec3 node_position;        // rest position of the axle's model node, hull coordinates
  h_wheeled_hull* hull = nullptr;
  i_matman* matman = nullptr;
  float load = 0;         // sum of the suspension force magnitudes handed to the hull this step
  float load_moment = 0;  // the same forces times their lever arms perpendicular to the down axis
  float adhesion = 0;     // multiplier of the friction limits
  int32_t wheels_in_contact = 0;

  h_axle();

  t_vec3 down_axis_world() const;
  // (0, 0, 1) turned by the steering, then by the hull's rotation.
  t_vec3 forward_world() const;
  // Steps wheel A, then wheel B, and appends their contact points in world coordinates.
  void collect_contact_points(std::vector<t_vec3>& points, float dt);
  // Applies the terrain's answers for the two points (heights in the points' y, normals pointing
  // into the ground): the slope factor of each wheel, then its ground contact. A wheel that ran
  // out of travel is handed to the hull's running-gear contact set. Always returns 0.
  int32_t ground_contacts(const t_vec3** points, const t_vec3** normals, float dt);
  // Hands the compressed wheels' suspension forces to the hull at their mounts; sets load,
  // load_moment and wheels_in_contact.
  void sum_loads();
  // Rolling resistance of the wheels on the ground, quadratic in their rolling speed and at most
  // 100000 N, and the wheels' distance counters. An unloaded axle applies none.
  void rolling_resistance(const uint8_t** materials, float dt);
  // Friction and drive impulses on the hull from this axle's share of the hull's momentum (a)
  // and angular momentum (b, about right, up and forward). *drive is the axle's drive impulse
  // and comes back scaled by the part of the friction request the ground granted; 0 when no
  // wheel is on the ground.
  void friction_impulses(const uint8_t** materials, const t_vec3& a, const t_vec3& b, float* drive, float brake,
                         float dt);
  // Ground speed along the axle's forward direction: of the faster wheel on the ground; 0 when
  // neither is.
  float rolling_speed() const;
  void spin_wheels(float distance);
  // Each wheel turns by the speed of its own contact point along the axle's forward direction.
  void roll_wheels(float dt);
  void set_steer(float angle) { steer = angle; }
  // Pose of the axle's model node: at the midpoint of the two wheel centres, rolled by their
  // height difference.
  t_matrix node_matrix() const;
};
