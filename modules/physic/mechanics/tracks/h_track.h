// One caterpillar track: the chain of road wheels the belt runs over and the belt drawn around
// them. The track never integrates its own body; what it computes goes to the hull's body.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"
#include "t_track_segment.h"

struct h_road_wheel;
struct h_tracked_hull;
class i_matman;

// One wheel of the chain.
struct t_track_wheel {
  h_road_wheel* wheel = nullptr;  // owned by the vehicle class
  t_vec3 mount;                   // the wheel's mount point in hull coordinates, copied when added
  uint8_t on_ground = 0;          // the wheel is pressed into the ground in this step
  uint8_t material = 4;           // ground material under the wheel in this step
  float rolling = 0;              // 1 - strongness of that material; weights the dust
  // The wheel's suspension force of this step is in its suspension_vector: sum_loads made it and
  // nothing it reads has changed since. The friction pass takes it from there once.
  uint8_t force_ready = 0;
};

struct h_track : h_rigid_body {
  int32_t open_chain = 0;
  int32_t sprocket_index = -1;
  int32_t ground_wheel_count = 1;
  int32_t break_cause = 0;
  int32_t broken = 0;
  int32_t contour_changed = 0;
  int32_t off_sprocket = 0;
  int32_t unrolled = 0;
  float frozen_offset = 0;
  std::vector<t_track_wheel> wheels;
  std::vector<t_track_segment> contour;
  std::vector<t_track_segment> contour_tail;
  std::vector<t_track_segment> loose_pieces;
  float rolled_distance = 0;
  float break_distance = 0;
  float drop_distance = 0;
  float state_distance = 0;
  float belt_length = 1.0f;
  t_vec3 susp_axis = t_vec3(0, -1, 0.3f).normalized();  // suspension axis in hull coordinates
  h_tracked_hull* hull = nullptr;
  i_matman* matman = nullptr;
  float load = 0;
  float load_moment = 0;
  float adhesion = 0;
  float track_speed = 0;
  float step_distance = 0;
  float repair_time = 0;
  t_vec3 emit_point;
  t_vec3 emit_velocity;
  uint8_t emit_active = 0;
  float emit_amount = 0;
  uint8_t emit_material = 4;
  float brake_limit = 0;
  int32_t wheels_in_contact = 0;

  h_track() = default;
  ~h_track() = default;

  void add_wheel(const t_track_wheel& w) { wheels.push_back(w); }
  // The suspension axis in world axes: turned by the hull's rotation.
  t_vec3 world_axis() const;

  // The per-step passes of the hull, in the order it calls them. Each walks the chain in order.
  // Steps every wheel's suspension and appends its contact point, in world coordinates.
  void collect_contact_points(std::vector<t_vec3>& points, float dt);
  // Wheel contacts from the terrain's answers for the points of collect_contact_points; each
  // wheel consumes one normal and one point and advances both cursors.
  void ground_contacts(t_vec3** normals, t_vec3** points, float dt);
  // Hands the compressed springs' forces to the hull and sums `load` and `load_moment`.
  void sum_loads();
  // Runs down the wheels' dust and trace counters by the distance their contacts moved.
  void count_distance(float dt);
  // Ground speed of the track along the hull's forward axis (0 with no wheel on the ground).
  float rolling_speed() const;
  // Friction, braking and drive impulses on the hull from this track's share of its momentum
  // (a) and angular momentum (b). *drive comes back scaled by the grip the ground gave. The
  // material cursor advances by one id per wheel. Returns 0 when the brake held a wheel.
  int32_t friction_impulses(uint8_t** materials, t_vec3 a, t_vec3 b, float* drive, float steer, float brake, float dt);
  // Display spin of the wheels and the belt's distance counters.
  void roll(float distance, float dt);
  // Places the dust emitter behind the track (ahead of it when reversing).
  void emit(float speed, float dt);

  // Breaks the belt at a chain index; nothing when it is already broken.
  void break_track(int32_t cause);
  void repair();
  // Counts the time spent broken and repairs once it exceeds the time needed.
  void repair_step(float dt, float needed);
  // The belt polyline in hull coordinates (closed when intact), its point count and the belt
  // texture offset in [0, 10]; null for a chain of fewer than three wheels. The first argument
  // carries nothing.
  t_track_segment* build_contour(int32_t unused, const t_matrix* world, int32_t* count, float* offset);
  // The broken belt on the contour just built: the part still on the wheels and the pieces left
  // on the ground, which it drops as the vehicle rolls on.
  t_track_segment* unroll_broken(const t_matrix* world, int32_t* count, float* offset);

  // Of the polyline build_contour would return for the belt, its first point and its point count
  // (0 with no polyline), without building the rest while the belt is intact.
  int32_t contour_head(const t_matrix* world, t_track_segment* first);

 private:
  // A straight run of belt between two wheel centres: its outward normal in the hull's y-z plane
  // and that normal's angle.
  struct t_run {
    t_vec3 normal;
    float angle = 0;
    bool angled = false;  // angle holds the normal's angle
  };
  // The belt around one wheel of the walk: between the incoming and the outgoing run, around the
  // wheel's centre, at the walk's iteration.
  struct t_arc {
    t_run in, out;
    t_vec3 centre;
    int32_t wheel = 0;
    int32_t iteration = 0;
  };
  std::vector<t_arc> m_arcs;  // the last walk around the chain

  // The run's normal, and its angle when asked for (0 otherwise).
  static t_run run_between(const t_vec3& from, const t_vec3& to, bool with_angle);
  static float run_angle(const t_vec3& normal);
  // The arc's outer_points told from its runs' normals alone where that is sure (0 to 3);
  // NO_OR_ONE_POINT for a turn too slight to tell an inside corner from one point, UNKNOWN_POINTS
  // where only the runs' angles can tell.
  static constexpr int32_t NO_OR_ONE_POINT = -2;
  static constexpr int32_t UNKNOWN_POINTS = -1;
  static int32_t quick_outer_points(const t_arc& arc);
  // Walks around the chain (at least three wheels), one arc per wheel passed; the runs' angles
  // are left 0 unless asked for.
  void walk_chain(bool with_angles);
  // The points of an arc around the outside of its wheel; 0 for an inside corner, which has one.
  static int32_t outer_points(const t_arc& arc);
  float arc_radius(const t_arc& arc) const;
  // The arc's first belt point, given its outer_points.
  t_track_segment arc_start(const t_arc& arc, int32_t outer) const;
  // Appends the arc's belt points to the contour.
  void add_arc(const t_arc& arc);
};
