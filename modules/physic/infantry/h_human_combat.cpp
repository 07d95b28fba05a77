// The soldier and fire: shot tests and passing fire, hits, impulses and crushing, death and its
// marks, catching fire and bailing out, its own weapon, and the contact handler.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "h_human.h"
#include "i_animstore.h"
#include "i_audioman.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_flamegen.h"
#include "i_matman.h"
#include "i_random.h"
#include "i_shellphys.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "shot_bounds.h"
#include "t_effect_req.h"

namespace {

// The point of the segment nearest to p.
t_vec3 NearestOnSegment(const t_segment& s, const t_vec3& p) {
  const t_vec3 d = s.to - s.from;
  const float len2 = vec3_dot(d, d);
  // A segment of zero length has no direction, and the division below would be by zero. Otherwise
  // t is the share of the way along: from (0,0,0) to (10,0,0) with p at (4,3,0), t = 40 / 100 =
  // 0.4 and the result is (4,0,0).
  if (len2 <= 0) return s.from;
  const float t = std::clamp(vec3_dot(p - s.from, d) / len2, 0.0f, 1.0f);
  return s.from + d * t;
}

t_flame_entry Flame(const t_vec3& at, const t_vec3& vector, uint32_t e, float f, float g, uint32_t h, float i,
                    uint32_t j, float lifetime, float power, uint32_t kind) {
  return t_flame_entry{t_effect_puff(at, vector, e, f, g, h, i, j), lifetime, 0, kind, power, 0, 0};
}

}  // namespace

// The centre is lifted by 1 and the half height is 1, so an upright box runs from the body
// position to 2 above it, and is 0.6 wide. test_shot and shot_bounds both use it, which keeps the
// bounds in step with the exact test.
t_node_box h_human::shot_box() const {
  t_node_box box;
  box.position = m_body.position + t_vec3(0, 1.0f, 0);
  box.half_extents = {0.3f, 1.0f, 0.3f};
  box.matrix = m_body.world_matrix();
  return box;
}

int32_t h_human::shot_bounds(t_vec3* centre, float* radius) {
  if (!centre || !radius) return 1;
  const t_node_box box = shot_box();
  // The box reaches no farther from its centre than its half extents along its axes.
  float reach = 0;
  // Adding the three axis lengths overestimates the distance to a corner but can't fall short of
  // it. With unit rows the sum is 0.3 + 1.0 + 0.3 = 1.6, while the corner is about 1.09 away.
  for (int i = 0; i < 3; ++i) reach += box.matrix.row(i).length() * std::fabs(box.half_extents[i]);
  // On failure the outputs are left untouched.
  if (!std::isfinite(reach) || !vec3_finite(box.position)) return 1;
  *centre = box.position;
  *radius = shot_margin(reach);
  return 0;
}

// Returns 0 for a hit and 1 for a miss. A miss still has an effect: when shooter and weapon are
// given, the passing shot changes the fire activity and may start a dodge.
int32_t h_human::test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) {
  if (!segment || shooter == this || m_status.word[STATUS_LIFE] == 2 || !m_alive) return 1;
  int32_t result = 1;
  const t_node_box box = shot_box();
  t_vec3 point;
  float distance = 2048.0f;
  if (m_crossman && m_crossman->intersect(segment, &box, &point, &distance, 0) == 0) {
    if (out) {
      out->point = point;
      out->node1 = 0;
      out->node2 = 0;
    }
    result = 0;
  }
  if (shooter && weapon) {
    const float along = (NearestOnSegment(*segment, m_body.position) - m_body.position).length();
    // The distance is held at 1 or more, which keeps the division below finite. The activity falls
    // with the square of the distance: at 5, d = 0.05 and the divisor is 0.0025; at 10 it is four
    // times larger.
    const float d = std::max(along, 1.0f) * 0.01f;
    const float a = (segment->to - segment->from).length() * weapon->calibre * 0.01f / (d * d);
    if (shooter->side(-1) != m_side) {
      // d < 0.1 means the shot passed within 10. A dodge already under way is not restarted.
      if (d < 0.1f && m_dodge_count == 0 && !m_no_dodge) m_dodge_count = 3;
      m_fire_activity += a * m_fire_modulation;
    } else {
      // Fire from the soldier's own side lowers the activity, but never below zero.
      m_fire_activity = std::max(0.0f, m_fire_activity - a * m_fire_modulation);
    }
  }
  return result;
}

int32_t h_human::hit(const t_hit* hit) {
  if (!hit) return 1;
  // Once the life status is 2, blasts and fragments are ignored; hits of other kinds still go on
  // to be reported.
  if (m_status.word[STATUS_LIFE] == 2 && (hit->kind == HIT_BLAST || hit->kind == HIT_FRAGMENTS)) return 1;
  // Any accepted hit kills, whatever its strength. die returns at once for a soldier already dead,
  // so repeated hits do no more than add reports.
  die();
  if (m_statistic) {
    t_hit_report report;
    report.shooter = hit->shooter;
    report.target = this;
    report.weapon = hit->weapon;
    report.ammo = hit->ammo;
    report.kind = hit->kind;
    report.point = hit->start;
    report.direction = hit->end;
    report.extra = hit->extra;
    report.armour_fraction = 1.0f;
    report.armour_max = 1.0f;
    report.angle_factor = 1.0f;
    report.flags = 38;
    report.modules.push_back(t_hit_module{0, 1.0f});
    m_statistic->add(&report);
  }
  return 0;
}

int32_t h_human::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other, uint32_t) {
  if (!point || !impulse) return 0;
  // The impulse moves the body before the crushing test and also when the soldier is dead. The
  // point is made relative to the body position, so an impulse at that position has no lever arm.
  m_body.apply_impulse({*impulse, *point - m_body.position, 0});
  const bool crushing = m_env_params && m_env_params->crushing != 0;
  // The vehicle the soldier has just left can't crush it while the grace time runs.
  const bool grace = m_grace_time > 0 && other && other == m_prev_vehicle;
  // Crushing needs the setting, an impulse longer than 200 and a nonzero push, which on_contact
  // passes as its kill flag. Testing m_alive here lets the kill be counted once.
  if (m_alive && crushing && impulse->length() > 200.0f && push != 0 && !grace) {
    die();
    if (m_crush_sound && m_audioman && !sound_off()) play(m_crush_sound, m_body.position);
    m_sound_events |= 4u;
    if (m_statistic) m_statistic->count_kill(other);
  }
  return 0;
}

void h_human::die() {
  // Several paths lead here, so this guard keeps the marks, the sound and the event bit to one
  // death.
  if (!m_alive) return;
  if (m_flames[0] && m_matman) {
    const t_vec3 at = box_centre();
    m_matman->paint_disc(&at, 4.0f, 4, 0xff202020u);
  }
  m_alive = 0;
  m_strength = 0.0f;
  const t_seat* seat = ridden_seat();
  // A seat with mask bit 8 and without bit 4 hides the soldier from the ground, so no blood is
  // painted while it sits there.
  const bool closed_seat = seat && m_in_seat && (seat->mask & 8u) && !(seat->mask & 4u);
  if (!closed_seat) blood_marks();
  if (m_audioman && m_death_sound) {
    if (!sound_off()) play(m_death_sound, m_body.position);
    m_sound_events |= 1u;
  }
}

void h_human::blood_marks() {
  if (m_marks_done || !m_matman) return;
  m_marks_done = true;
  // The truncation gives 1 to 5 for draws below 5, and one is added: a draw of 3.7 becomes 4, then
  // 5 marks.
  const int32_t n = static_cast<int32_t>(1.0f + draw(5.0f)) + 1;
  for (int32_t i = 0; i < n; ++i) {
    const float a = draw(2.0f * MATH_PI);
    // The square root spreads the marks evenly over a disc of radius 3; a plain draw would crowd
    // them at the centre. A draw of 0.25 lands at 1.5. The clamp keeps the root's argument from
    // going negative.
    const float r = std::sqrt(std::clamp(draw(), 0.0f, 1.0f)) * 3.0f;
    const t_vec3 at{m_body.position.x + r * std::sin(a), m_body.position.y, m_body.position.z + r * std::cos(a)};
    m_matman->paint_cell(&at, 0xff500000u, 0.6f);
  }
}

int32_t h_human::notify_crew(uint32_t flags) {
  t_seat* seat = ridden_seat();
  // The order concerns this soldier when every bit of its seat mask is present in flags: a mask of
  // 0x9 is not met by 0x1 alone. A soldier already bailing out keeps its first delay.
  if (!m_vehicle || m_bailing_out || !seat || !m_alive || (flags & seat->mask) != seat->mask) return 0;
  const float r = 0.5f + draw(4.0f);
  m_bailing_out = true;
  // With this flag the crew leave at different moments, after 0.5 to 4.5; without it there is no
  // delay.
  m_bail_delay = (flags & 0x20000000u) ? r : 0.0f;
  if (flags & 0x80000000u) m_fire_activity += 5000.0f;
  // set_on_fire uses m_flamegen without testing it, so it must be tested here. An existing flame
  // is not replaced, since that would lose its handles.
  if ((flags & 0x40000000u) && seat->inside && draw() < 0.5f && m_flamegen && !m_flames[0]) set_on_fire();
  return 0;
}

void h_human::set_on_fire() {
  if (m_audioman && m_burn_sound) {
    if (!sound_off()) play(m_burn_sound, m_body.position);
    m_sound_events |= 2u;
  }
  const t_vec3 at = box_centre();
  const float x = draw(4.5f);
  const float z = draw(4.5f);
  const float y = draw(3.0f) + 3.0f;
  // Both flames start at the same point and share the drawn x and z, but this one rises at a
  // quarter of the other's vertical speed.
  const t_flame_entry first = Flame(at, {x, y * 0.25f, z}, 2, 3.5f, 0.3f, 0, 0.2f, 1, 60.0f, 5.0f, 7);
  const t_flame_entry second = Flame(at, {x, y, z}, 0, 15.0f, 2.0f, 1, 0.5f, 1, 60.0f, 3.75f, 7);
  m_flames[0] = m_flamegen->start(&first, 1, this);
  m_flames[1] = m_flamegen->start(&second, 1, this);
  m_burning = true;
  m_burn_time = 0;
}

// Returning 0 makes on_contact drop the contact, so a soldier and its own vehicle don't push each
// other. Touching the vehicle also marks a living soldier as inside, unless the seat has mask bit
// 16.
int32_t h_human::accept_contact(h_unit* other) {
  if (other && other == m_vehicle) {
    t_seat* seat = ridden_seat();
    if (seat && m_alive && !(seat->mask & 16u)) seat->inside = 1;
    return 0;
  }
  return 1;
}

// ---- the soldier's weapon ----

void h_human::bind_weapon() {
  // Everything is reset before the lookup, so a failed one leaves no weapon and an empty chamber,
  // and weapon_step stops early.
  m_station.weapon = nullptr;
  m_station.chambered_kind = -1;
  m_station.burst_count = 0;
  m_station.fire_now = 0;
  m_station.cycle_timer = 0;
  for (t_ammo_slot& slot : m_station.slots) slot.entry = nullptr;
  if (!m_weapons) return;
  m_station.weapon = m_weapons->find(&m_station.weapon_name);
  if (!m_station.weapon) return;
  for (size_t i = 0; i < AMMO_SLOT_COUNT; ++i)
    m_station.slots[i].entry = m_weapons->get_entry(&m_station.weapon_name, static_cast<int32_t>(i));
  if (m_audioman && !m_station.weapon->firing_sound.empty())
    m_shot_sound = m_audioman->load_sound(&m_station.weapon->firing_sound, 4, 1);
}

void h_human::weapon_step(float dt) {
  // m_key_code describes the running animation, so the muzzle and the aim are refreshed while that
  // animation has bit 0x8, whatever action is wanted.
  if (m_key_code & 0x8u) {
    const t_vec3 look = m_body.desired_heading.normalized();
    // The difference of two unit vectors is below 0.1 when they are within about 5.7 degrees of
    // each other. m_aimed then holds until another animation starts.
    if ((look - m_body.forward.normalized()).length() < 0.1f) m_aimed = true;
    t_vec3 muzzle{0.2f, 1.4f, 0.6f};
    if (m_animstore) m_animstore->get_muzzle_point(m_key, &muzzle);
    m_muzzle = vec3_transform_coord(muzzle, m_body.world_matrix());
    m_shot_direction = look;
    m_barrel_low = m_muzzle.y + 3.0f * m_shot_direction.y - 0.1f < m_body.height_ahead;
  }
  m_aim.fix_age += dt;
  t_weapon_station& st = m_station;
  if (!st.weapon) return;
  // A burst asks for the next round by itself, so a weapon that isn't self-loading is also
  // reloaded between its shots.
  if (st.burst_count > 0) st.fire_now = 1;
  if (st.chambered_kind >= 0 && m_aimed && (st.trigger != 0 || st.burst_count > 0)) {
    const int32_t kind = st.chambered_kind;
    const t_ammo_data* ammo = st.slots[kind].entry;
    // The cycle time is added to the timer, not assigned, so the overshoot of the last wait is
    // kept and the rate doesn't depend on the tick length: -0.01 plus a cycle of 0.1 leaves 0.09
    // to wait.
    st.cycle_timer += std::max(0.0f, st.weapon->cycle_time + 0.4f * st.weapon->extra_cycle_time);
    --st.burst_count;
    ++st.shots_fired;
    const bool tracer = st.shots_fired % 3 == 0;
    // Emptying the chamber here lets the loading step below begin within the same call.
    st.chambered_kind = -1;
    if (ammo) {
      const t_vec3 recoil = m_shot_direction * -(ammo->mass * ammo->muzzle_speed * st.weapon->recoil_factor);
      const t_vec3 at = m_body.position;
      // The recoil acts at the body position, so it has no lever arm, and a push of 0 keeps the
      // soldier from being crushed by its own shot.
      apply_impulse(&at, &recoil, 0, nullptr, 0);
      if (m_shellphys) {
        t_shell_launch launch;
        launch.weapon = st.weapon;
        launch.ammo = ammo;
        launch.origin = m_muzzle;
        launch.direction = m_shot_direction;
        launch.tracer_shell = tracer ? 1 : 0;
        launch.shooter = this;
        m_shellphys->add_shell(&launch);
      }
    }
    st.recoil_velocity = 1.0f;
    st.recoil_position = 0.0f;
    st.recoil_speed = 30.0f;
    if (m_audioman && m_shot_sound && !sound_off()) play(m_shot_sound, m_muzzle, 6);
    m_sound_events |= 8u;
  }
  if (st.chambered_kind < 0 && (st.fire_now || (st.weapon->flags & WEAPON_SELF_LOADING))) {
    const int32_t k = st.selected_kind;
    // The selected kind indexes the slots, so a value out of range loads nothing.
    if (k >= 0 && k < static_cast<int32_t>(AMMO_SLOT_COUNT)) {
      t_ammo_slot& slot = st.slots[k];
      if (slot.count > 0 && slot.entry) {
        st.cycle_timer -= dt;
        if (st.cycle_timer < 0) {
          // The round leaves the slot when it is chambered, not when it is fired, so count
          // excludes the one in the chamber.
          st.chambered_kind = k;
          --slot.count;
          st.fire_now = 0;
        }
      } else {
        // With nothing to load the burst is ended, since it could not be finished.
        st.burst_count = 0;
      }
    }
  }
  if (st.burst_count != 0)
    m_action |= 0x8u;
  else
    m_action &= ~0x8u;
}

// ---- contacts ----

int32_t h_human::on_contact(h_unit* unit, h_object* other_object, t_colhit* record) {
  if (!record) return 1;
  // p is the first object the record names, or the unit passed in when it names none. q is set
  // when both are named, and that decides between the two-unit case and the ground case.
  h_unit* p = record->object_a ? record->object_a : record->object_b;
  h_unit* q = record->object_a ? record->object_b : nullptr;
  if (!p) p = unit;
  float record_factor = 0;
  // The user field carries the bits of a float, and copying them avoids an invalid pointer cast. A
  // value that isn't finite becomes 0, which removes the separating impulse further down.
  std::memcpy(&record_factor, &record->user, sizeof record_factor);
  if (!std::isfinite(record_factor)) record_factor = 0;
  (void)other_object;
  if (p && q) {
    // Either unit can refuse the contact, and nothing has been changed in the collision records by
    // then. If p refuses, q is not asked.
    if (p->accept_contact(q) == 0 || q->accept_contact(p) == 0) return 1;
    p->set_collision_record(record);
    q->set_collision_record(record);
    t_vec3 pp, qp, vp, vq;
    p->get_position(&pp);
    q->get_position(&qp);
    p->point_velocity(&record->point, &vp);
    q->point_velocity(&record->point, &vq);
    // n points from p to q and rel is q's velocity as seen from p, so a negative rel along n means
    // that they are closing.
    const t_vec3 n = (qp - pp).normalized();
    const t_vec3 rel = vq - vp;
    const bool pi = p->is_infantry(), qi = q->is_infantry();
    const float fp = pi ? 1.5f : 1.1f, fq = qi ? 1.5f : 1.1f;
    // An infantry unit can be crushed by a unit of another side, or by a user-controlled one of
    // its own side that moves towards it faster than 0.5. n runs from p to q, which is why the
    // sign of the test is reversed for kill_q.
    bool kill_p = pi && (q->side(-1) != p->side(-1) || (q->is_user_controlled() && vec3_dot(n, vq) < -0.5f));
    bool kill_q = qi && (p->side(-1) != q->side(-1) || (p->is_user_controlled() && vec3_dot(n, vp) > 0.5f));
    if (!pi && !qi) kill_p = kill_q = true;
    auto push = [&](const t_vec3& dir, float sign_p) {
      const float mp = p->effective_mass(&record->point, &dir), mq = q->effective_mass(&record->point, &dir);
      if (mp + mq <= 0) return;
      // The impulse uses the reduced mass, so the lighter unit governs it: masses 2 and 6 give 12
      // / 8 = 1.5 times the closing speed. The factors fp and fq then scale each side's share,
      // more for infantry.
      const float j = std::fabs(vec3_dot(rel, dir)) * mp * mq / (mp + mq);
      const t_vec3 ip = dir * (sign_p * j * fp), iq = dir * (-sign_p * j * fq);
      p->apply_impulse(&record->point, &ip, kill_p, q, 0);
      q->apply_impulse(&record->point, &iq, kill_q, p, 0);
    };
    // The push is made when the units are closing along the vector and the vector points from q
    // back to p. The next line is the mirror case, with the vector pointing from p to q and the
    // sign turned round.
    if (vec3_dot(rel, record->vector1) > 0 && vec3_dot(n, record->vector1) < 0) push(record->vector1, 1.0f);
    if (vec3_dot(rel, record->vector2) < 0 && vec3_dot(n, record->vector2) > 0) push(record->vector2, -1.0f);
    const float mp = p->effective_mass(&record->point, &n), mq = q->effective_mass(&record->point, &n);
    if (mp + mq > 0) {
      // Units at rest are still driven apart at a speed of 3, a closing speed of 5 raises it to 8,
      // and 15 is the cap. Units already parting at 3 or more get nothing for a positive record
      // factor.
      const float j = std::min(3.0f - vec3_dot(rel, n), 15.0f) * mp * mq / (mp + mq) * record_factor * 2.0f;
      if (j > 0) {
        const t_vec3 ip = n * (-j * fp), iq = n * (j * fq);
        p->apply_impulse(&record->point, &ip, kill_p, q, 0);
        q->apply_impulse(&record->point, &iq, kill_q, p, 0);
      }
    }
    return 0;
  }
  // One unit against the ground, a building or flora.
  p->set_collision_record(record);
  const float f = std::clamp(record->factor, 0.0f, 2.0f);
  t_vec3 pos, v;
  p->get_position(&pos);
  const t_vec3 h = (record->vector2 - pos).normalized();
  p->point_velocity(&record->point, &v);
  auto along = [&](const t_vec3& dir, const t_vec3& out_dir) {
    const float m = p->effective_mass(&record->point, &dir);
    // With f = 1 the impulse matches the whole speed along dir, and smaller values take off a
    // part: speed 4, mass 80 and f = 0.5 give 160. The push is 0, so these contacts never count as
    // crushing.
    const t_vec3 imp = out_dir * (std::fabs(vec3_dot(v, dir)) * m * f);
    p->apply_impulse(&record->point, &imp, 0, nullptr, 0);
  };
  if (vec3_dot(v, record->vector1) < 0 && vec3_dot(record->vector1, h) < 0) along(record->vector1, record->vector1);
  if (vec3_dot(v, record->vector2) > 0 && vec3_dot(record->vector2, h) > 0) along(record->vector2, -record->vector2);
  along(h, -h);
  const float m = p->effective_mass(&record->point, &h);
  // This part doesn't depend on speed, so it acts on a resting unit too. Mass 80 with a record
  // factor of 0.1 and f = 1 gives 80.
  const t_vec3 imp = h * -(m * record_factor * f * 10.0f);
  p->apply_impulse(&record->point, &imp, 0, nullptr, 0);
  return 0;
}
