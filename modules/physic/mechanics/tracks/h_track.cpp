#include "h_track.h"

#include <algorithm>
#include <cmath>

#include "h_road_wheel.h"
#include "h_tracked_hull.h"
#include "i_matman.h"
#include "phys_math.h"

namespace {

// Angle between two belt points of an arc.
constexpr float ARC_STEP = 0.3f;
// Distance between two belt pieces dropped by a broken track.
constexpr float PIECE_SPACING = 0.5f;

// The component of v perpendicular to the unit axis a.
t_vec3 perpendicular(const t_vec3& v, const t_vec3& a) { return v - a * vec3_dot(v, a); }

// v normalised when longer than the given length, else unchanged.
t_vec3 normalized_above(const t_vec3& v, float min_length) {
  const float len = v.length();
  return len > min_length ? v / len : v;
}

// The hull's velocity at a world point (relative to the hull's position), as
// h_rigid_body::point_velocity gives it, with the angular velocity turned into the world once for
// a pass over the wheels: no pass changes the hull's motion while it runs.
struct t_velocity_field {
  t_vec3 velocity, angular, centre;
  explicit t_velocity_field(const h_rigid_body& b)
      : velocity(b.velocity), angular(b.angular_velocity_world()), centre(b.centre) {}
  t_vec3 at(const t_vec3& point) const { return velocity + vec3_cross(angular, point - centre); }
};

// v scaled down to the given length when it is longer.
void limit_length(t_vec3& v, float limit) {
  if (v.length() > limit) v = v.normalized() * limit;
}

}  // namespace

t_vec3 h_track::world_axis() const { return vec3_transform_coord(susp_axis, hull->rotation); }

void h_track::collect_contact_points(std::vector<t_vec3>& points, float dt) {
  const t_vec3 axis = world_axis();
  for (t_track_wheel& e : wheels) {
    e.force_ready = 0;
    points.push_back(e.wheel->step(dt, axis) + hull->position);
  }
}

void h_track::ground_contacts(t_vec3** normals, t_vec3** points, float dt) {
  const t_vec3 axis = world_axis();
  for (size_t i = 0; i < wheels.size(); ++i) {
    t_track_wheel& e = wheels[i];
    h_road_wheel& w = *e.wheel;
    t_vec3 n = **normals;
    n.normalize();
    const t_vec3 g = **points;
    ++*normals;
    ++*points;
    // A side slope shortens the usable suspension travel.
    const float across = vec3_dot(n, hull->right);
    w.grip_scale = clamp_value(1.0f - across * across, 0.0f, 1.0f);
    e.on_ground = w.ground_contact(g.y - hull->position.y, dt, axis) ? 1 : 0;
    if (w.at_limit && static_cast<int64_t>(i) < ground_wheel_count) {
      // The wheel bottomed out: the hull itself meets the ground there.
      const float s = e.mount.x < 0 ? -0.2f : 0.2f;
      const t_vec3 p = hull->position + w.contact + hull->up * 0.1f + hull->right * s;
      hull->wheel_ground_points.push_back(p);
      hull->wheel_points.push_back(p);
    }
  }
}

void h_track::sum_loads() {
  load = 0;
  load_moment = 0;
  wheels_in_contact = 0;
  const t_vec3 hd = hull->down_axis_world();
  for (t_track_wheel& e : wheels) {
    if (!e.on_ground) continue;
    ++wheels_in_contact;
    h_road_wheel& w = *e.wheel;
    const t_vec3 f = w.suspension_force();
    e.force_ready = 1;
    if (!(vec3_dot(f, hd) < 0)) continue;  // only a compressed spring carries the hull
    hull->add_force({f, vec3_transform_coord(e.mount, hull->rotation), 1});
    load -= w.suspension_scalar;
    const float lever = perpendicular(w.contact - hull->centre, hd).length();
    load_moment -= lever * w.suspension_scalar;
  }
}

void h_track::count_distance(float dt) {
  if (!(load > 0.00001f)) return;
  const t_velocity_field field(*hull);
  for (t_track_wheel& e : wheels) {
    if (!e.on_ground) continue;
    h_road_wheel& w = *e.wheel;
    const float s = field.at(w.contact).length();
    w.dust_distance -= dt * s;
    w.trace_distance -= dt * s;
  }
}

float h_track::rolling_speed() const {
  t_vec3 v;
  float fastest = 0;  // v.length()
  // Each wheel's contact_forward_velocity, with the hull's motion and forward axis taken once.
  const t_velocity_field field(*hull);
  const t_vec3 fw = hull->forward.normalized();
  for (const t_track_wheel& e : wheels) {
    if (!e.on_ground) continue;
    const t_vec3 p = field.at(e.wheel->contact);
    const t_vec3 u = fw * vec3_dot(p, fw);
    const float speed = u.length();
    if (speed > fastest) {
      v = u;
      fastest = speed;
    }
  }
  return vec3_dot(v, hull->forward);
}

int32_t h_track::friction_impulses(uint8_t** materials, t_vec3 a, t_vec3 b, float* drive, float steer, float brake,
                                   float dt) {
  if (off_sprocket) {
    // The belt no longer runs over the sprocket: no drive, and only the wheels' own drag.
    steer = 0;
    brake = 0.25f;
    *drive = 0;
  }
  int32_t result = 1;
  brake_limit = 0.3f * hull->mass;
  const t_vec3 fw = hull->forward;
  const t_vec3 hd = hull->down_axis_world();
  const t_vec3 side = vec3_cross(fw, hd);
  const t_vec3 a_flat = perpendicular(a, hd);
  const float bk = std::max(brake - (1.0f - brake) * steer, 0.0f);
  const float lim = brake_limit * bk * bk;
  float requested = 0, granted = 0;
  bool any = false;
  // A field id the table does not know (a cell painted by a peer, say) leaves the record as
  // the query found it: every query starts from record 0, which such ids stand for.
  const t_material base = *matman->get_material(0);
  const t_velocity_field field(*hull);
  for (t_track_wheel& e : wheels) {
    h_road_wheel& w = *e.wheel;
    const uint8_t id = **materials;
    ++*materials;
    t_material m = base;
    matman->get_material_at_height(&m, id, w.contact.y + hull->position.y);
    e.material = id;
    e.rolling = 1.0f - m.strongness;
    if (!e.on_ground) continue;
    any = true;
    // Between sum_loads and here neither the wheel's travel and rate nor the hull's axes move.
    const t_vec3 f = e.force_ready ? w.suspension_vector : w.suspension_force();
    e.force_ready = 0;
    const float n = f.length();
    if (!(vec3_dot(f, hd) < 0)) continue;

    const t_vec3 r = perpendicular(w.contact - hull->centre, hd);
    const float rolling = vec3_dot(field.at(w.contact), fw) * m.moving_resistance * 10000.0f;
    // The impulse that would stop this wheel's share of the hull's sliding and yawing.
    const t_vec3 stop = vec3_cross(r, hd) * (-0.5f * (n / load_moment) * b.y) - a_flat * (n / load);
    const t_vec3 d = fw * (*drive * n / load);
    t_vec3 g = vec3_project(stop, fw) - d;
    if (g.length() > lim && bk < 0.95f) {
      g = g.normalized() * lim;  // the brake gives way
    } else {
      result = 0;  // the brake holds this wheel
    }
    t_vec3 l = g + d - fw * rolling;
    requested += l.length();
    limit_length(l, n * adhesion * (100.0f * m.friction_strength) * dt);
    granted += l.length();
    hull->add_impulse({l, w.contact, 0});

    t_vec3 s = vec3_project(stop, side);
    limit_length(s, n * adhesion * (100.0f * m.friction_strength * m.rotation_resistance) * dt);
    hull->add_impulse({s, w.contact, 0});
  }
  if (any && requested > PHYS_EPSILON)
    *drive = *drive * granted / requested;  // the part of the drive the ground could take
  else
    *drive = 0;
  return result;
}

void h_track::roll(float d, float dt) {
  step_distance = d;
  float x = d;
  for (size_t i = 0; i < wheels.size(); ++i) {
    t_track_wheel& e = wheels[i];
    h_road_wheel& w = *e.wheel;
    if (off_sprocket) {
      track_speed = 0;
      if (static_cast<int64_t>(i) == sprocket_index) {
        w.spin(d);
      } else if (e.on_ground) {
        // Without the belt a wheel on the ground turns by its own ground speed.
        x = dt * vec3_dot(w.contact_forward_velocity(), hull->forward);
        w.spin(x);
      }
    } else {
      w.spin(d);
      track_speed = d;
    }
  }
  rolled_distance += x;
  break_distance += x;
  drop_distance += x;
  state_distance += x;
}

void h_track::emit(float v, float dt) {
  emit_active = 0;
  const int64_t n = static_cast<int64_t>(wheels.size());
  const int64_t k = ground_wheel_count;
  if (n < 3 || k <= 0 || k >= n - 1) return;
  auto set = [&](const t_track_wheel& from, const t_track_wheel& to, float speed) {
    emit_point = hull->position + from.wheel->contact;
    emit_velocity = (to.wheel->contact - from.wheel->contact).normalized() * (0.9f * float_sqrt(speed));
    emit_material = from.material;
    emit_active = 1;
    emit_amount += dt * speed * from.rolling;
  };
  if (v > 0.1f && wheels[k].on_ground) {
    set(wheels[k], wheels[k + 1], v);
  } else if (v < -0.1f && wheels[0].on_ground) {
    set(wheels[0], wheels[n - 1], -v);
  }
}

void h_track::break_track(int32_t cause) {
  if (broken) return;
  contour_changed = 1;
  broken = 1;
  break_cause = cause;
  break_distance = drop_distance = state_distance = 0;
  loose_pieces.clear();
  repair_time = 0;
}

void h_track::repair() {
  contour_changed = 1;
  broken = off_sprocket = unrolled = break_cause = 0;
  break_distance = drop_distance = state_distance = 0;
  loose_pieces.clear();
}

void h_track::repair_step(float dt, float needed) {
  if (!broken) return;
  repair_time += dt;
  if (repair_time > needed) repair();
}

h_track::t_run h_track::run_between(const t_vec3& from, const t_vec3& to, bool with_angle) {
  const t_vec3 run = to - from;
  const t_vec3 n = normalized_above(t_vec3(0, run.z, -run.y), PHYS_EPSILON);
  return {n, with_angle ? run_angle(n) : 0.0f, with_angle};
}

float h_track::run_angle(const t_vec3& normal) { return float_atan2(normal.y, normal.z) + MATH_PI; }

int32_t h_track::quick_outer_points(const t_arc& arc) {
  // The sine and cosine of the turn from the outgoing run's normal to the incoming one's.
  const t_vec3& a = arc.in.normal;
  const t_vec3& b = arc.out.normal;
  const float s = a.y * b.z - a.z * b.y;
  const float c = a.z * b.z + a.y * b.y;
  // A turn of under acos(0.8) = 0.64 rad either way, between normals more than 0.66 rad from
  // the angles' wrap (straight back, -z): the runs' angles differ by that turn with no wrap
  // between them, and its sine tells which ARC_STEP (0.3 rad) it ends in. The margins lie far
  // above the angles' rounding; what falls inside them is left to the angles.
  if (!(a.z > -0.79f && b.z > -0.79f && c > 0.8f)) return UNKNOWN_POINTS;
  constexpr float MARGIN = 0.0001f;
  constexpr float SIN_1 = 0.29552021f;  // sin(ARC_STEP)
  constexpr float SIN_2 = 0.56464247f;  // sin(2 ARC_STEP)
  if (s < -MARGIN) return 0;            // an inside corner
  if (s <= MARGIN) return NO_OR_ONE_POINT;
  if (s < SIN_1 - MARGIN) return 1;
  if (s > SIN_1 + MARGIN && s < SIN_2 - MARGIN) return 2;
  if (s > SIN_2 + MARGIN) return 3;  // the turn ends below 0.64 rad, inside the third step
  return UNKNOWN_POINTS;
}

int32_t h_track::outer_points(const t_arc& arc) {
  const float a1 = arc.in.angle;
  float a2 = arc.out.angle;
  if (a1 + MATH_PI / 2 < a2) a2 -= 2 * MATH_PI;
  if (!(a1 > a2)) return 0;
  int32_t k = 0;
  float a = a1;
  do {
    ++k;
    a -= ARC_STEP;
  } while (a > a2);
  return k;
}

float h_track::arc_radius(const t_arc& arc) const {
  const float radius = wheels[arc.wheel].wheel->radius;
  return arc.iteration == sprocket_index ? radius - 0.02f : radius + 0.02f;
}

t_track_segment h_track::arc_start(const t_arc& arc, int32_t outer) const {
  if (outer > 0) return {arc.centre + arc.in.normal * arc_radius(arc), arc.in.normal, t_vec3(1, 0, 0), 0, arc.wheel};
  // An inside corner: one point between the two runs.
  const float radius = wheels[arc.wheel].wheel->radius;
  return {arc.centre + (arc.in.normal + arc.out.normal) * (0.5f * (radius + 0.02f)), arc.in.normal, t_vec3(1, 0, 0), 0,
          arc.wheel};
}

void h_track::add_arc(const t_arc& arc) {
  const int32_t outer = outer_points(arc);
  contour.push_back(arc_start(arc, outer));
  if (outer < 2) return;
  // Around the outside of the wheel, one point every 0.3 rad from the incoming run's normal.
  static const t_matrix turn = [] {
    t_matrix m;
    matrix_rotation_yaw_pitch_roll(&m, 0, ARC_STEP, 0);
    return m;
  }();
  const float rho = arc_radius(arc);
  t_vec3 dir = arc.in.normal;
  for (int32_t k = 1; k < outer; ++k) {
    dir = vec3_transform_coord(dir, turn);
    contour.push_back({arc.centre + dir * rho, dir, t_vec3(1, 0, 0), 0, arc.wheel});
  }
}

void h_track::walk_chain(bool with_angles) {
  m_arcs.clear();
  const int32_t n = static_cast<int32_t>(wheels.size());
  auto centre = [&](int32_t j) {
    const h_road_wheel& w = *wheels[j].wheel;
    return w.mount + susp_axis * w.travel;
  };

  // The walk around the chain; an open chain turns back before its last wheel.
  int32_t b = 0, d = 0, i = 0, db = 1, dd = 1;
  t_vec3 q;
  // Each run's normal and angle serve two arcs: leaving one wheel and reaching the next.
  t_run in;
  for (;;) {
    d += dd;
    if (d == n - 1 && open_chain == 1) {
      d = n - 3;
      dd = -1;
    }
    if (d < 0) d += n;
    if (d == n) d = 0;
    if (i == 0) {
      q = centre(d);
      in = run_between(centre(b), q, with_angles);
    } else {
      const t_vec3 r = centre(d);
      const t_run out = run_between(q, r, with_angles);
      m_arcs.push_back({in, out, q, b, i});
      q = r;
      in = out;
    }
    if (b == 0 && i > 1) {
      if (db < 0) {
        db = 1;
        d = n - 1;
        dd = 1;
        b = n - 2;
      } else {
        break;
      }
    }
    ++i;
    b += db;
    if (b == n - 2 && open_chain == 1) db = -1;
    if (b == n) b = 0;
  }
}

int32_t h_track::contour_head(const t_matrix* world, t_track_segment* first) {
  if (wheels.size() < 3) return 0;
  if (broken) {
    // The broken belt drops its pieces as the contour is unrolled: built in full.
    int32_t count = 0;
    float offset = 0;
    const t_track_segment* c = build_contour(0, world, &count, &offset);
    if (!c || count <= 0) return 0;
    *first = c[0];
    return count;
  }
  // Most arcs of a belt (about the road wheels) turn by little: their points are counted from
  // their runs' normals. The others take their runs' angles, each run's once: an arc's outgoing
  // run is the next arc's incoming one.
  walk_chain(false);
  const size_t n = m_arcs.size();
  auto angled = [](t_run& run) {
    if (!run.angled) {
      run.angle = run_angle(run.normal);
      run.angled = true;
    }
  };
  auto exact_points = [&](size_t k) {
    t_arc& arc = m_arcs[k];
    angled(arc.in);
    angled(arc.out);
    if (k + 1 < n) m_arcs[k + 1].in = arc.out;
    return outer_points(arc);
  };
  // The first arc's point count also places the belt's first point: it must be known exactly.
  const int32_t quick = quick_outer_points(m_arcs.front());
  const int32_t outer = quick >= 0 ? quick : exact_points(0);
  int32_t count = 1 + std::max(outer, 1);  // the closing point (a copy of the first) and the first arc
  for (size_t k = 1; k < n; ++k) {
    const int32_t q = quick_outer_points(m_arcs[k]);
    count += q >= 0 ? std::max(q, 1) : q == NO_OR_ONE_POINT ? 1 : std::max(exact_points(k), 1);
  }
  *first = arc_start(m_arcs.front(), outer);
  return count;
}

t_track_segment* h_track::build_contour(int32_t, const t_matrix* world, int32_t* count, float* offset) {
  contour.clear();
  const int32_t n = static_cast<int32_t>(wheels.size());
  if (n < 3) return nullptr;
  walk_chain(true);
  // A closed belt turns once round its wheels: its arcs come to about 2 pi / ARC_STEP points, one
  // more each for their first points, and the closing point. The point count moves by a few as
  // the wheels ride up and down (an arc gains a point as its turn crosses a step, an inside corner
  // comes and goes): room for twice the round is taken with the first polyline, so that no
  // running tick grows the list.
  const size_t room = 2 * (static_cast<size_t>(std::ceil(2 * MATH_PI / ARC_STEP)) + m_arcs.size() + 1);
  if (contour.capacity() < room) contour.reserve(room);
  for (const t_arc& arc : m_arcs) add_arc(arc);
  *count = static_cast<int32_t>(contour.size());

  // Texture offset in [0, 10]; the distance itself is never wrapped.
  float e = rolled_distance;
  if (e > 0) e -= 10.0f * (1.0f - std::trunc(e / -10.0f));
  if (e < -10.0f) e -= 10.0f * std::trunc(e / 10.0f);
  *offset = -e;

  if (broken) return unroll_broken(world, count, offset);
  const t_track_segment first = contour.front();
  contour.push_back(first);
  *count += 1;
  return contour.data();
}

t_track_segment* h_track::unroll_broken(const t_matrix* world, int32_t* count, float* offset) {
  const int32_t n = static_cast<int32_t>(contour.size());
  if (n < 3) return nullptr;
  t_matrix inverse;
  matrix_inverse(&inverse, nullptr, world);
  if (contour_changed) {
    float len = (contour[0].point - contour[n - 1].point).length();
    for (int32_t j = 1; j < n; ++j) len += (contour[j].point - contour[j - 1].point).length();
    belt_length = len;
    contour_changed = 0;
  }
  int32_t a = -1;
  for (int32_t j = 0; j < n; ++j) {
    if (contour[j].wheel_index == break_cause) {
      a = j;
      break;
    }
  }
  if (a < 0) return contour.data();  // drawn intact, but open

  contour_tail.clear();
  float gathered = 0;
  auto pt = [&](int32_t j) -> const t_vec3& { return contour[j].point; };
  auto wrap = [n](int32_t j) { return j == n ? 0 : (j < 0 ? n - 1 : j); };
  auto run_off = [&] {
    unrolled = 1;
    off_sprocket = 1;
    frozen_offset = *offset;
  };

  if (unrolled) {
    *offset = frozen_offset;
  } else {
    // Where the belt now ends: |break_distance| along the contour from the break.
    const int32_t dir = break_distance >= 0 ? 1 : -1;
    const float run = float_abs(break_distance);
    int32_t g = a, h = wrap(a + dir), m = 1;
    float len = (pt(a) - pt(h)).length();
    off_sprocket = 0;
    bool left_wheels = false;
    while (len < run) {
      if (m >= n) {
        left_wheels = true;
        break;
      }
      g = h;
      const int32_t c = wrap(h + dir);
      if (h == sprocket_index && c != sprocket_index) off_sprocket = 1;
      len += (pt(h) - pt(c)).length();
      ++m;
      h = c;
    }
    if (left_wheels || m >= n) {
      run_off();
    } else {
      // The belt still on the wheels, from its end round to the break point.
      const float e = float_abs(len - run);
      const t_vec3 u = normalized_above(pt(g) - pt(h), 0.00001f);
      contour_tail.push_back({pt(h) + u * e, contour[g].direction, contour[g].lateral, 0, 0});
      gathered = e;
      for (int32_t k = 0; k < n - m; ++k) {
        h = wrap(h + dir);
        gathered += (contour_tail.back().point - pt(h)).length();
        contour_tail.push_back(contour[h]);
      }
      // A piece of belt is left on the ground at the break point every half metre.
      bool drop;
      if (!loose_pieces.empty()) {
        const t_vec3 last = vec3_transform_coord(loose_pieces.back().point, inverse);
        drop = (pt(a) - last).length() > PIECE_SPACING;
      } else {
        drop = float_abs(drop_distance) > PIECE_SPACING;
      }
      if (drop) {
        drop_distance = 0;
        t_track_segment piece = contour[a];
        piece.fall_speed = 0;
        piece.point = vec3_transform_coord(piece.point, *world);
        piece.direction = vec3_transform_normal(piece.direction, *world);
        piece.lateral = vec3_transform_normal(piece.lateral, *world);
        loose_pieces.push_back(piece);
      }
    }
  }

  // The tail, then the pieces on the ground from the newest back, as long as the belt lasts.
  contour.assign(contour_tail.begin(), contour_tail.end());
  for (auto it = loose_pieces.rbegin(); it != loose_pieces.rend() && gathered < belt_length; ++it) {
    t_track_segment s = *it;
    s.point = vec3_transform_coord(s.point, inverse);
    s.direction = vec3_transform_normal(s.direction, inverse);
    s.lateral = vec3_transform_normal(s.lateral, inverse);
    if (!contour.empty()) gathered += (contour.back().point - s.point).length();
    contour.push_back(s);
  }
  *count = static_cast<int32_t>(contour.size());
  return contour.empty() ? nullptr : contour.data();
}
