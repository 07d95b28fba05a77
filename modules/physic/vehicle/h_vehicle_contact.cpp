// The contact handler every vehicle's collision record names (h_vehicle::on_contact). The
// collision service calls it once for a confirmed contact; the handler hands the record to the
// units, which re-test it in their next physics sub-step, and the service calls it again for each
// contact that still holds. Each call turns the contact into impulses: between two units along
// the two contact normals and apart along the line between them; for one unit against a building
// or another obstacle, against the normals and against its speed toward the obstacle's point,
// then away from it, with a hard enough push damaging the building.
//
// Fields of the collision record it reads: object_a and object_b (the parties), point (where
// every impulse acts), vector1 and vector2 (the two contact normals), building_point (single-unit
// contacts: a point of the obstacle), factor (single-unit contacts: the friction value), kind and
// word (a building contact and the building), and user (the float bits of the time the contact
// lasts: the sub-step length the chassis update sets).
#include <algorithm>
#include <bit>
#include <cmath>

#include "h_vehicle.h"
#include "i_buildingseff.h"

namespace {

constexpr float UNIT_EPSILON = 1e-7f;
constexpr float VEHICLE_FACTOR = 1.1f;
constexpr float INFANTRY_FACTOR = 1.5f;
constexpr float SEPARATION_SPEED = 3.0f;  // m/s the separation push aims for
constexpr float SEPARATION_CAP = 15.0f;
constexpr float FRICTION_MAX = 2.0f;
constexpr float FRICTION_MIN = 0.6f;    // below it the friction value counts as 0
constexpr float OBSTACLE_PUSH = 10.0f;  // the push away from an obstacle, per unit of friction
constexpr float BUILDING_DAMAGE = 30000.0f;
constexpr float DRIVE_AT_SPEED = 0.5f;  // the user's vehicle driving at a soldier, m/s

// v / |v| when |v| exceeds a small threshold; v itself otherwise (degenerate directions stay
// unnormalised and give small or zero impulses).
t_vec3 Unit(const t_vec3& v) {
  const float l = v.length();
  return l > UNIT_EPSILON ? v * (1.0f / l) : v;
}

// The size of v along d.
float Along(const t_vec3& v, const t_vec3& d) { return std::abs(vec3_dot(v, Unit(d))); }

t_vec3 PointVelocity(h_unit* u, const t_vec3& point) {
  t_vec3 v;
  u->point_velocity(&point, &v);
  return v;
}

t_vec3 Position(h_unit* u) {
  t_vec3 p;
  u->get_position(&p);
  return p;
}

float Mass(h_unit* u, const t_vec3& point, const t_vec3& direction) { return u->effective_mass(&point, &direction); }

// J x ma x mb / (ma + mb); 0 when the masses sum to 0.
float Reduced(float j, float ma, float mb) {
  const float sum = ma + mb;
  return sum != 0.0f ? j * ma * mb / sum : 0.0f;
}

// One party of a unit pair.
struct t_party {
  h_unit* unit = nullptr;
  h_unit* other = nullptr;
  float factor = VEHICLE_FACTOR;
  bool kill = false;
  uint32_t flag = 0;

  void push(const t_vec3& point, const t_vec3& impulse, uint32_t user) const {
    unit->apply_impulse(&point, &impulse, flag, other, user);
  }
};

int32_t PairContact(h_unit* p, h_unit* q, const t_colhit& record) {
  const uint32_t user = p->is_user_controlled() || q->is_user_controlled() ? 1 : 0;
  // A soldier riding the other unit refuses: nothing is applied and the pair is not re-tested.
  if (p->accept_contact(q) == 0 || q->accept_contact(p) == 0) return 1;
  p->set_collision_record(&record);
  q->set_collision_record(&record);

  const t_vec3 c = record.point;
  const float time = std::bit_cast<float>(record.user);
  t_vec3 vp = PointVelocity(p, c), vq = PointVelocity(q, c);
  const t_vec3 n = Unit(Position(q) - Position(p));
  t_vec3 rel = vq - vp;

  t_party a{p, q}, b{q, p};
  bool both_vehicles = true;
  if (p->is_infantry()) {
    a.kill = q->side(-1) != p->side(-1) || (q->is_user_controlled() && vec3_dot(n, vq) < -DRIVE_AT_SPEED);
    a.factor = INFANTRY_FACTOR;
    both_vehicles = false;
  }
  if (q->is_infantry()) {
    b.kill = p->side(-1) != q->side(-1) || (p->is_user_controlled() && vec3_dot(n, vp) > DRIVE_AT_SPEED);
    b.factor = INFANTRY_FACTOR;
    both_vehicles = false;
  }
  a.flag = both_vehicles || a.kill ? 1 : 0;
  b.flag = both_vehicles || b.kill ? 1 : 0;

  // First normal.
  const t_vec3 n1 = record.vector1;
  float j = Reduced(Along(rel, n1), Mass(p, c, n1), Mass(q, c, n1));
  if (vec3_dot(rel, n1) > 0 && vec3_dot(n, n1) < 0) {
    a.push(c, n1 * (j * a.factor), user);
    b.push(c, n1 * (-j * b.factor), user);
  }

  // Second normal, with the velocities after the first impulses.
  const t_vec3 n2 = record.vector2;
  vp = PointVelocity(p, c);
  vq = PointVelocity(q, c);
  rel = vq - vp;
  j = Reduced(Along(rel, n2), Mass(p, c, n2), Mass(q, c, n2));
  if (vec3_dot(rel, n2) < 0 && vec3_dot(n, n2) > 0) {
    a.push(c, n2 * (-j * a.factor), user);
    b.push(c, n2 * (j * b.factor), user);
  }

  // Apart along the line between them, for the time the contact lasts.
  j = Reduced(std::min(SEPARATION_SPEED - vec3_dot(rel, n), SEPARATION_CAP), Mass(p, c, n), Mass(q, c, n)) * time *
      2.0f;
  if (j > 0) {
    a.push(c, n * (-j * a.factor), user);
    b.push(c, n * (j * b.factor), user);
  }
  return 0;
}

int32_t SingleContact(h_unit* first, h_unit* p, const t_colhit& record) {
  const uint32_t user = p->is_user_controlled() ? 1 : 0;
  p->set_collision_record(&record);

  float f = std::clamp(record.factor, 0.0f, FRICTION_MAX);
  if (!(f >= FRICTION_MIN)) f = 0.0f;  // a NaN friction counts as none
  const t_vec3 c = record.point;
  const float time = std::bit_cast<float>(record.user);
  const t_vec3 h = Unit(record.building_point - Position(p));
  auto push = [&](const t_vec3& impulse, uint32_t word) { p->apply_impulse(&c, &impulse, 0, nullptr, word); };

  // The sizes add up without the friction value: a fast enough unit damages the building even
  // where the ground lets it slide.
  const t_vec3 n1 = record.vector1;
  t_vec3 v = PointVelocity(p, c);
  float j = Along(v, n1) * Mass(p, c, n1);
  float total = 0;
  if (vec3_dot(v, n1) < 0 && vec3_dot(h, n1) < 0) {
    push(n1 * (j * f), user);
    total = j;
  }

  const t_vec3 n2 = record.vector2;
  v = PointVelocity(p, c);
  j = Along(v, n2) * Mass(p, c, n2);
  if (vec3_dot(v, n2) > 0 && vec3_dot(h, n2) > 0) {
    push(n2 * (-j * f), user);
    total += j;
  }

  // The speed toward the obstacle's point is taken back. A unit that already moves away from it
  // keeps its speed: pushed away by that speed again on every sub-step it still touches the
  // obstacle, it would leave (1 + f) times faster each time, a tank inside a building at
  // thousands of metres a second within a second. Its size still counts towards the damage.
  v = PointVelocity(p, c);
  j = Along(v, h) * Mass(p, c, h);
  if (vec3_dot(v, h) > 0) push(h * (-j * f), user);
  total += j;

  j = Mass(p, c, h) * time * f * OBSTACLE_PUSH;
  push(h * -j, 0);
  total += j;

  if (record.kind == COLHIT_BUILDING && total > BUILDING_DAMAGE) {
    auto* vehicle = dynamic_cast<h_vehicle*>(first);
    if (vehicle && vehicle->m_buildingseff) vehicle->m_buildingseff->damage(record.word, 0.0f);
  }
  return 0;
}

}  // namespace

int32_t h_vehicle::on_contact(h_unit* unit, h_object*, t_colhit* record) {
  if (!record) return 0;
  h_unit* p = record->object_a;
  h_unit* q = record->object_b;
  if (!p) {
    p = q;
    q = nullptr;
  }
  if (!p) return 0;
  // The units keep a copy of the record; the handler works on its own, so a record the service
  // reuses for the next contact does not change under it.
  const t_colhit copy = *record;
  return q ? PairContact(p, q, copy) : SingleContact(unit, p, copy);
}
