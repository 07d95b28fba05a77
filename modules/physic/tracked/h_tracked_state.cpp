// The tracked chassis's state record on MSG_PACK_STATE and MSG_UNPACK_STATE: a source (object
// mode 2 or 3) fills a t_tracked_state from its members and appends it; a follower reads one and
// takes pose, controls, engine, weapons, damage and track state from it. One-shot items travel
// once: the source clears the pending-sight word, the shot-event and sound-event words, the
// tracks' distance increments and the damage events as it writes them; the follower ORs, adds or
// appends them.
//
// The record comes from a peer: a pose with a non-finite component is not applied, a gear
// outside 0..top gear keeps the follower's own, a chambered kind outside -1..4 reads as none,
// and the obstacle name resolves only to a unit.
#include <cmath>

#include "h_tracked.h"
#include "i_objman.h"
#include "t_state_buffer.h"
#include "t_tracked_state.h"

namespace {

bool IsSource(uint32_t mode) { return mode == 2 || mode == 3; }

bool Finite(const t_vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const t_matrix& m) {
  for (const auto& row : m.m)
    for (float f : row)
      if (!std::isfinite(f)) return false;
  return true;
}

// Station 0's ammunition slots by kind, and the slot every other counted station uses.
enum : int32_t { SLOT_AP = 0, SLOT_HE = 1, SLOT_HC = 2, SLOT_MISSILE = 3 };

// A chambered kind as a peer sent it: -1 (none) or a slot 0..4.
int32_t ChamberedKind(int32_t kind) { return kind >= -1 && kind < static_cast<int32_t>(AMMO_SLOT_COUNT) ? kind : -1; }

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

void h_tracked::write_state(t_state_buffer* buffer) {
  if (!buffer || !IsSource(GetMode())) return;
  t_tracked_state s;
  s.orientation = hull.rotation;
  s.position = hull.position;
  s.velocity = hull.velocity;
  s.angular_velocity = hull.angular_velocity;
  const bool user = is_user_controlled();
  s.user_flag = user ? 1 : 0;
  if (user) {
    t_tracked_user_block& u = s.user;
    u.accelerator = hull.accelerator;
    u.auto_gearbox = static_cast<uint32_t>(hull.auto_flag);
    u.turret_yaw = m_turret_mounts[0].yaw();
    u.commander_yaw = m_turret_mounts[2].yaw();
    u.brake = hull.brake;
    u.clutch = hull.drive_engagement;
    u.measured_distance = m_aims[0].target_distance;
    u.commander_control = static_cast<uint32_t>(m_commander_control);
    u.fuel = static_cast<float>(m_engine.fuel);
    u.gear = static_cast<int32_t>(m_engine.gear);
    u.lugging_mark = m_engine.lugging != 0;
    u.rev_matched_mark = m_engine.rev_matched != 0;
    u.gear_changed_mark = m_engine.gear_changed != 0;
    u.left_drive = hull.left_control;
    u.right_drive = hull.right_control;
    u.loading_angle = m_gun_mounts[0].on_target;
    u.main_gun_kind = m_stations[0].chambered_kind;
    u.temperature = m_engine.temperature;
    u.machine_gun_count = m_stations[2].slots[0].count;
    u.armour_piercing_count = m_stations[0].slots[SLOT_AP].count;
    u.missile_count = m_stations[0].slots[SLOT_MISSILE].count;
    u.hollow_charge_count = m_stations[0].slots[SLOT_HC].count;
    u.high_explosive_count = m_stations[0].slots[SLOT_HE].count;
    u.coaxial_count = m_stations[1].slots[0].count;
    u.weapon_mode = m_weapon_mode;
    u.smoke1_kind = m_stations[4].chambered_kind;
    u.smoke2_kind = m_stations[5].chambered_kind;
    u.fire_control = m_fire_control;
    u.vertical_stabilizer = m_gun_stabilizer[0];
    u.digger = m_digger_lowered;
    u.manual_range = m_manual_range;
    u.machine_gun_yaw = m_turret_mounts[3].yaw();
    u.commander_yaw_again = m_turret_mounts[2].yaw();
    u.horizontal_stabilizer = m_gun_stabilizer[1];
    u.manual_elevation = m_manual_elevation;
    u.hatches_open = m_hatches_open;
    u.engine_running = static_cast<uint32_t>(m_engine.running);
    u.pending_sight = pending_sight;
    pending_sight = 0;
    std::copy(std::begin(damage_indicators), std::end(damage_indicators), u.damage_indicators);
  }

  s.horn = horn != 0;
  s.starter_engaged = m_engine.starter_engaged != 0;
  s.turret_moving = m_turret_mounts[0].moving != 0;
  s.gun_moving = m_gun_mounts[0].moving != 0;
  s.commander_sight_moving = m_turret_mounts[2].moving != 0;
  s.life_state = life_state(-1);
  s.left_track_speed = left_track.track_speed;
  s.right_track_speed = right_track.track_speed;
  s.starter_charge = m_engine.charge;
  s.rotation = m_engine.omega;
  s.settle_time = m_settle_time;
  s.max_strength = m_max_strength;
  s.integrity = m_integrity;
  s.hit_by_user = m_hit_by_user;
  s.damaged_mask = m_damaged_state;
  s.shot_events = m_shot_events;
  s.sound_events = m_sound_events;
  m_shot_events = 0;
  m_sound_events = 0;
  s.live_crew = m_live_crew;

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
  if (!buffer || IsSource(GetMode())) return;
  t_tracked_state s;
  s.read(*buffer, {road_wheels.size(), m_sights_of[1].size(), m_sights_of[2].size()});

  // A pose with a non-finite component would reach the physics and the terrain lookups: the
  // vehicle keeps what it had.
  if (Finite(s.orientation)) hull.rotation = s.orientation;
  if (Finite(s.position)) hull.position = s.position;
  if (Finite(s.velocity)) hull.velocity = s.velocity;
  if (Finite(s.angular_velocity)) hull.angular_velocity = s.angular_velocity;
  state_age = 0;
  hull.forward = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
  m_velocity = hull.velocity;
  m_position = hull.position;
  m_forward = hull.forward;

  if (s.user_flag != 0) {
    const t_tracked_user_block& u = s.user;
    hull.accelerator = u.accelerator;
    hull.auto_flag = static_cast<int32_t>(u.auto_gearbox);
    m_turret_mounts[0].yaw() = u.turret_yaw;
    m_turret_mounts[2].yaw() = u.commander_yaw;
    hull.brake = u.brake;
    hull.drive_engagement = u.clutch;
    m_aims[0].target_distance = u.measured_distance;
    m_commander_control = static_cast<int32_t>(u.commander_control);
    m_engine.fuel = static_cast<double>(u.fuel);
    // The gear indexes the gearbox's tables: one the follower's gearbox lacks keeps its own.
    if (u.gear >= 0 && static_cast<uint32_t>(u.gear) <= m_engine.top_gear)
      m_engine.gear = static_cast<uint32_t>(u.gear);
    // The marks are cleared by the sound step that plays them, not by a record without them.
    if (u.lugging_mark) m_engine.lugging = 1;
    if (u.rev_matched_mark) m_engine.rev_matched = 1;
    if (u.gear_changed_mark) m_engine.gear_changed = 1;
    hull.left_control = u.left_drive;
    hull.right_control = u.right_drive;
    m_gun_mounts[0].on_target = u.loading_angle;
    m_stations[0].chambered_kind = ChamberedKind(u.main_gun_kind);
    m_engine.temperature = u.temperature;
    m_stations[2].slots[0].count = u.machine_gun_count;
    m_stations[0].slots[SLOT_AP].count = u.armour_piercing_count;
    m_stations[0].slots[SLOT_MISSILE].count = u.missile_count;
    m_stations[0].slots[SLOT_HC].count = u.hollow_charge_count;
    m_stations[0].slots[SLOT_HE].count = u.high_explosive_count;
    m_stations[1].slots[0].count = u.coaxial_count;
    m_weapon_mode = u.weapon_mode;
    m_stations[4].chambered_kind = ChamberedKind(u.smoke1_kind);
    m_stations[5].chambered_kind = ChamberedKind(u.smoke2_kind);
    m_fire_control = u.fire_control;
    m_gun_stabilizer[0] = u.vertical_stabilizer;
    m_digger_lowered = u.digger;
    m_manual_range = u.manual_range;
    m_turret_mounts[3].yaw() = u.machine_gun_yaw;
    m_turret_mounts[2].yaw() = u.commander_yaw_again;
    m_gun_stabilizer[1] = u.horizontal_stabilizer;
    m_manual_elevation = u.manual_elevation;
    m_hatches_open = static_cast<uint8_t>(u.hatches_open);
    m_engine.running = static_cast<int32_t>(u.engine_running);
    pending_sight |= u.pending_sight;
    std::copy(std::begin(u.damage_indicators), std::end(u.damage_indicators), damage_indicators);
  }

  horn = s.horn ? 1 : 0;
  m_engine.starter_engaged = s.starter_engaged ? 1 : 0;
  m_turret_mounts[0].moving = s.turret_moving ? 1 : 0;
  m_gun_mounts[0].moving = s.gun_moving ? 1 : 0;
  m_turret_mounts[2].moving = s.commander_sight_moving ? 1 : 0;
  life_state(s.life_state);
  left_track.track_speed = s.left_track_speed;
  right_track.track_speed = s.right_track_speed;
  m_engine.charge = s.starter_charge;
  m_engine.omega = s.rotation;
  m_settle_time = s.settle_time;
  m_max_strength = s.max_strength;
  m_integrity = s.integrity;
  m_hit_by_user = s.hit_by_user;
  m_damaged_state = s.damaged_mask;
  m_shot_events |= s.shot_events;
  m_sound_events |= s.sound_events;
  m_live_crew = s.live_crew;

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
