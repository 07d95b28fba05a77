// The tracked chassis's state record on MSG_PACK_STATE and MSG_UNPACK_STATE: a source (object
// mode 2 or 3) fills a t_tracked_state from its members and appends it; a follower reads one and
// takes pose, controls, engine, weapons, damage and track state from it. One-shot items travel
// once: the source clears the pending-sight word, the shot-event and sound-event words, the
// tracks' distance increments and the damage events as it writes them; the follower ORs, adds or
// appends them.
//
// The record comes from a peer. A record whose orientation is not a rotation, whose place is off
// the map, whose velocities are not finite, or whose road wheels and tracks would build a belt
// no track can make (a wheel beyond its suspension's reach, a track word not finite, a belt
// longer than any) is refused whole with a log line: everything drawn from the hull's matrix and
// the belt follows these values. Of a record taken, a gear outside 0..top gear keeps the
// follower's own, a chambered kind outside -1..4 reads as none, and the obstacle name resolves
// only to a unit.
#include <algorithm>
#include <cmath>
#include <string>

#include "h_tracked.h"
#include "i_objman.h"
#include "t_state_buffer.h"
#include "t_tracked_state.h"
#include "vehicle/replication/t_peer_pose.h"
#include "vehicle/replication/t_state_fields.h"

namespace {

// Station 0's ammunition slots by kind, and the slot every other counted station uses.
enum : int32_t { SLOT_AP = 0, SLOT_HE = 1, SLOT_HC = 2, SLOT_MISSILE = 3 };

// A chambered kind as a peer sent it: -1 (none) or a slot 0..4.
int32_t ChamberedKind(int32_t kind) { return kind >= -1 && kind < static_cast<int32_t>(AMMO_SLOT_COUNT) ? kind : -1; }

// A chambered kind: -1 (none) or a slot 0..4; anything else from a peer reads as none.
void Kind(t_way way, int32_t& member, int32_t& field) {
  if (way == t_way::TO_RECORD)
    field = member;
  else
    member = ChamberedKind(field);
}

t_tracked_track_state TrackState(h_track& t) {
  t_tracked_track_state s;
  s.flags = (t.contour_changed ? t_tracked_track_state::CONTOUR : 0) | (t.broken ? t_tracked_track_state::BROKEN : 0) |
            (t.off_sprocket ? t_tracked_track_state::OFF_SPROCKET : 0) |
            (t.unrolled ? t_tracked_track_state::UNROLLED : 0);
  s.rolled_distance = t.rolled_distance;
  if (t.broken) {
    s.break_index = t.break_cause;
    s.break_distance = t.break_distance;
    s.increment = t.state_distance;
    s.frozen_offset = t.frozen_offset;
    s.belt_length = t.belt_length;
    t.state_distance = 0;  // each increment travels once
  }
  return s;
}

// The longest belt a track has, metres: a belt runs round its wheels in a few tens of metres.
constexpr float MAX_BELT_LENGTH = 256.0f;

// Why the record's running gear cannot be the follower's, for the log line; null when it can.
// A road wheel lies at its mount moved along the suspension by its travel: a travel beyond the
// wheel's suspension range, by more than the wheel's radius, would stretch the belt.
const char* GearFault(const std::vector<h_road_wheel>& wheels, const t_tracked_state& s) {
  for (size_t i = 0; i < s.wheels.size() && i < wheels.size(); ++i) {
    const h_road_wheel& w = wheels[i];
    const float slack = std::fabs(w.radius);
    const float lo = std::min(w.min_travel, w.max_travel) - slack, hi = std::max(w.min_travel, w.max_travel) + slack;
    if (!(s.wheels[i].travel >= lo && s.wheels[i].travel <= hi)) return "a road wheel lies beyond its suspension";
    if (!std::isfinite(s.wheels[i].angle)) return "a road wheel's angle is not finite";
  }
  for (const t_tracked_track_state& t : s.tracks) {
    for (float f : {t.rolled_distance, t.break_distance, t.increment, t.frozen_offset})
      if (!std::isfinite(f)) return "a track's distance is not finite";
    if (!(std::fabs(t.belt_length) <= MAX_BELT_LENGTH)) return "a track's belt is longer than any";
  }
  return nullptr;
}

void TakeTrackState(h_track& t, const t_tracked_track_state& s) {
  t.rolled_distance = s.rolled_distance;
  t.contour_changed = (s.flags & t_tracked_track_state::CONTOUR) ? 1 : 0;
  const bool broken = (s.flags & t_tracked_track_state::BROKEN) != 0;
  if (t.broken && !broken) t.repair();
  // Marked broken without the break itself: the source's record carries where and how far.
  t.broken = broken ? 1 : 0;
  t.off_sprocket = (s.flags & t_tracked_track_state::OFF_SPROCKET) ? 1 : 0;
  t.unrolled = (s.flags & t_tracked_track_state::UNROLLED) ? 1 : 0;
  if (!broken) return;
  t.break_cause = s.break_index;
  t.break_distance = s.break_distance;
  t.drop_distance += s.increment;
  t.frozen_offset = s.frozen_offset;
  t.belt_length = s.belt_length;
}

}  // namespace

// The record's fields and the members they carry, in record order: one list for both ways.
void h_tracked::exchange_state(t_tracked_state& s, t_way way) {
  // The pose of a record from a peer is checked whole before it is taken (read_state).
  Field(way, hull.rotation, s.orientation);
  Field(way, hull.position, s.position);
  Field(way, hull.velocity, s.velocity);
  Field(way, hull.angular_velocity, s.angular_velocity);
  if (s.user_flag != 0) {
    t_tracked_user_block& u = s.user;
    Field(way, hull.accelerator, u.accelerator);
    Field(way, hull.auto_flag, u.auto_gearbox);
    Field(way, m_turret_mounts[0].yaw(), u.turret_yaw);
    Field(way, m_turret_mounts[2].yaw(), u.commander_yaw);
    Field(way, hull.brake, u.brake);
    Field(way, hull.drive_engagement, u.clutch);
    Field(way, m_aims[0].target_distance, u.measured_distance);
    Field(way, m_commander_control, u.commander_control);
    Field(way, m_engine.fuel, u.fuel);
    // The gear indexes the gearbox's tables: one the follower's gearbox lacks keeps its own.
    Checked(way, m_engine.gear, u.gear,
            [this](int32_t g) { return g >= 0 && static_cast<uint32_t>(g) <= m_engine.top_gear; });
    // The marks are cleared by the sound step that plays them, not by a record without them.
    Mark(way, m_engine.lugging, u.lugging_mark);
    Mark(way, m_engine.rev_matched, u.rev_matched_mark);
    Mark(way, m_engine.gear_changed, u.gear_changed_mark);
    Field(way, hull.left_control, u.left_drive);
    Field(way, hull.right_control, u.right_drive);
    Field(way, m_gun_mounts[0].on_target, u.loading_angle);
    Kind(way, m_stations[0].chambered_kind, u.main_gun_kind);
    Field(way, m_engine.temperature, u.temperature);
    Field(way, m_stations[2].slots[0].count, u.machine_gun_count);
    Field(way, m_stations[0].slots[SLOT_AP].count, u.armour_piercing_count);
    Field(way, m_stations[0].slots[SLOT_MISSILE].count, u.missile_count);
    Field(way, m_stations[0].slots[SLOT_HC].count, u.hollow_charge_count);
    Field(way, m_stations[0].slots[SLOT_HE].count, u.high_explosive_count);
    Field(way, m_stations[1].slots[0].count, u.coaxial_count);
    Field(way, m_weapon_mode, u.weapon_mode);
    Kind(way, m_stations[4].chambered_kind, u.smoke1_kind);
    Kind(way, m_stations[5].chambered_kind, u.smoke2_kind);
    Field(way, m_fire_control, u.fire_control);
    Field(way, m_gun_stabilizer[0], u.vertical_stabilizer);
    Field(way, m_digger_lowered, u.digger);
    Field(way, m_manual_range, u.manual_range);
    Field(way, m_turret_mounts[3].yaw(), u.machine_gun_yaw);
    Field(way, m_turret_mounts[2].yaw(), u.commander_yaw_again);
    Field(way, m_gun_stabilizer[1], u.horizontal_stabilizer);
    Field(way, m_manual_elevation, u.manual_elevation);
    Field(way, m_hatches_open, u.hatches_open);
    Field(way, m_engine.running, u.engine_running);
    Once(way, pending_sight, u.pending_sight);
    for (size_t i = 0; i < std::size(damage_indicators); ++i) Field(way, damage_indicators[i], u.damage_indicators[i]);
  }

  Field(way, horn, s.horn);
  Field(way, m_engine.starter_engaged, s.starter_engaged);
  Field(way, m_turret_mounts[0].moving, s.turret_moving);
  Field(way, m_gun_mounts[0].moving, s.gun_moving);
  Field(way, m_turret_mounts[2].moving, s.commander_sight_moving);
  if (way == t_way::TO_RECORD)
    s.life_state = life_state(-1);
  else
    life_state(s.life_state);
  Field(way, left_track.track_speed, s.left_track_speed);
  Field(way, right_track.track_speed, s.right_track_speed);
  Field(way, m_engine.charge, s.starter_charge);
  Field(way, m_engine.omega, s.rotation);
  Field(way, m_settle_time, s.settle_time);
  Field(way, m_max_strength, s.max_strength);
  Field(way, m_integrity, s.integrity);
  Field(way, m_hit_by_user, s.hit_by_user);
  Field(way, m_damaged_state, s.damaged_mask);
  Once(way, m_shot_events, s.shot_events);
  Once(way, m_sound_events, s.sound_events);
  Field(way, m_live_crew, s.live_crew);
}

void h_tracked::write_state(t_state_buffer* buffer) {
  if (!buffer || !IsRecording()) return;
  t_tracked_state s;
  const bool user = is_user_controlled();
  s.user_flag = user ? 1 : 0;
  exchange_state(s, t_way::TO_RECORD);

  s.wheel_count = static_cast<uint32_t>(road_wheels.size());
  s.wheels.reserve(road_wheels.size());
  for (const h_road_wheel& w : road_wheels) s.wheels.push_back({w.travel, w.turn.x});
  s.tracks[0] = TrackState(left_track);
  s.tracks[1] = TrackState(right_track);
  if (user) {
    for (const t_sight_record& g : m_sights_of[1]) s.gunner_sights.push_back({g.zoom, g.brightness});
    for (const t_sight_record& c : m_sights_of[2]) s.commander_zooms.push_back(c.zoom);
  }
  if (m_obstacle) {
    const std::string* name = m_owner ? m_owner->NameOf(m_obstacle) : nullptr;
    s.obstacle = name ? *name : m_obstacle->GetName();
  }
  // An event travels once.
  s.events = std::move(m_damage_events);
  m_damage_events.clear();
  s.write(*buffer);
}

void h_tracked::read_state(t_state_buffer* buffer) {
  if (!buffer || IsRecording()) return;
  t_tracked_state s;
  s.read(*buffer, {road_wheels.size(), m_sights_of[1].size(), m_sights_of[2].size()});
  const char* fault = peer_pose::PoseFault(s.orientation, s.position, s.velocity, s.angular_velocity,
                                           m_env ? m_env->get_params() : nullptr);
  if (!fault) fault = GearFault(road_wheels, s);
  if (fault) {
    if (m_owner) Log(std::string("state record refused: ") + fault);
    return;
  }
  exchange_state(s, t_way::FROM_RECORD);
  state_age = 0;
  m_shown.take(hull.rotation, hull.position, hull.velocity, hull.angular_velocity);
  hull.forward = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
  m_velocity = hull.velocity;
  m_position = hull.position;
  m_forward = hull.forward;

  for (size_t i = 0; i < s.wheels.size(); ++i) {
    road_wheels[i].travel = s.wheels[i].travel;
    road_wheels[i].turn.x = s.wheels[i].angle;
  }
  TakeTrackState(left_track, s.tracks[0]);
  TakeTrackState(right_track, s.tracks[1]);

  if (s.gunner_count != 0) Log("set zoom");
  for (size_t i = 0; i < s.gunner_sights.size(); ++i) {
    m_sights_of[1][i].zoom = s.gunner_sights[i].zoom;
    m_sights_of[1][i].brightness = s.gunner_sights[i].brightness;
  }
  for (size_t i = 0; i < s.commander_zooms.size(); ++i) m_sights_of[2][i].zoom = s.commander_zooms[i];

  m_obstacle = nullptr;
  h_object* found = nullptr;
  if (!s.obstacle.empty() && m_owner && m_owner->FindObject(s.obstacle, &found) == 0)
    m_obstacle = dynamic_cast<h_unit*>(found);

  for (t_damage_event& e : s.events) m_damage_events.push_back(std::move(e));
}
