/*
 * Turns a tracked vehicle's state record into a flat run of values in a buffer and back. The
 * format carries no field tags, so the order of calls is the layout, and write and read have to go
 * through the same sequence. Shared visitor functions keep the long fixed parts in step, while the
 * wheels, tracks, sights and events are written out by hand in both directions. Reading bounds
 * each wheel and sight count by the bytes left and by what the receiving vehicle has room for.
 */
#include "t_tracked_state.h"

#include <algorithm>
#include <cstring>

#include "t_state_buffer.h"
#include "vehicle/replication/t_state_walk.h"
#include "vehicle/replication/t_vehicle_state.h"

namespace {

void WriteInt(t_state_buffer& out, int32_t v) { out.write_dword(static_cast<uint32_t>(v)); }

// The word starts at zero, so a read that delivers nothing yields 0. The casts keep the sign: -1
// travels as 0xFFFFFFFF and comes back as -1.
void ReadInt(t_state_buffer& in, int32_t* v) {
  uint32_t w = 0;
  in.read_dword(&w);
  *v = static_cast<int32_t>(w);
}

// The user block's fields in record order: one table serves both directions.
template <typename F>
void VisitUserBlock(t_tracked_user_block& u, F&& visit) {
  // Moving, adding or removing a line here changes the layout for writer and reader alike, so both
  // peers need the same list. The damage indicators follow the block as raw bytes, outside this
  // list.
  visit(u.accelerator);
  visit(u.auto_gearbox);
  visit(u.turret_yaw);
  visit(u.commander_yaw);
  visit(u.brake);
  visit(u.clutch);
  visit(u.measured_distance);
  visit(u.commander_control);
  visit(u.fuel);
  visit(u.gear);
  visit(u.lugging_mark);
  visit(u.rev_matched_mark);
  visit(u.gear_changed_mark);
  visit(u.left_drive);
  visit(u.right_drive);
  visit(u.loading_angle);
  visit(u.main_gun_kind);
  visit(u.temperature);
  visit(u.machine_gun_count);
  visit(u.armour_piercing_count);
  visit(u.missile_count);
  visit(u.hollow_charge_count);
  visit(u.high_explosive_count);
  visit(u.coaxial_count);
  visit(u.weapon_mode);
  visit(u.smoke1_kind);
  visit(u.smoke2_kind);
  visit(u.fire_control);
  visit(u.vertical_stabilizer);
  visit(u.digger);
  visit(u.manual_range);
  visit(u.machine_gun_yaw);
  // Filled from the same mount as commander_yaw; it has to stay in the sequence, or all that
  // follows would shift.
  visit(u.commander_yaw_again);
  visit(u.horizontal_stabilizer);
  visit(u.manual_elevation);
  visit(u.hatches_open);
  visit(u.engine_running);
  visit(u.pending_sight);
}

// The tail's fields in record order, before the wheel count.
template <typename S, typename F>
void VisitTail(S& s, F&& visit) {
  // The record's type is a template parameter so that write can pass a const record and read a
  // mutable one.
  visit(s.horn);
  visit(s.starter_engaged);
  visit(s.turret_moving);
  visit(s.gun_moving);
  visit(s.commander_sight_moving);
  visit(s.life_state);
  visit(s.left_track_speed);
  visit(s.right_track_speed);
  visit(s.starter_charge);
  visit(s.rotation);
  visit(s.settle_time);
  visit(s.max_strength);
  visit(s.integrity);
  visit(s.hit_by_user);
  visit(s.damaged_mask);
  visit(s.shot_events);
  visit(s.sound_events);
  visit(s.live_crew);
}

// How many of `count` values of `bytes` each the reader takes past the first `kept`: what the
// bytes left after those can hold.
size_t Surplus(uint32_t count, size_t kept, size_t remaining, size_t bytes) {
  // Ten sent, six kept and 24 bytes left at 8 bytes each gives min(4, 3) = 3, so a huge count
  // cannot keep the reader looping past the data.
  if (count <= kept) return 0;
  return std::min<size_t>(count - kept, remaining / bytes);
}

void WriteTrack(t_state_buffer& out, const t_tracked_track_state& t) {
  out.write_dword(t.flags);
  out.write_float(t.rolled_distance);
  // An intact track is just its flags and rolled distance. ReadTrack tests the same bit in the
  // flags it has just read, which is how it knows whether five more values follow.
  if ((t.flags & t_tracked_track_state::BROKEN) == 0) return;
  WriteInt(out, t.break_index);
  out.write_float(t.break_distance);
  out.write_float(t.increment);
  out.write_float(t.frozen_offset);
  out.write_float(t.belt_length);
}

void ReadTrack(t_state_buffer& in, t_tracked_track_state& t) {
  in.read_dword(&t.flags);
  in.read_float(&t.rolled_distance);
  if ((t.flags & t_tracked_track_state::BROKEN) == 0) return;
  ReadInt(in, &t.break_index);
  in.read_float(&t.break_distance);
  in.read_float(&t.increment);
  in.read_float(&t.frozen_offset);
  in.read_float(&t.belt_length);
}

}  // namespace

void t_tracked_state::write(t_state_buffer& out) const {
  out.write_matrix(orientation);
  out.write_vec3(position);
  out.write_vec3(velocity);
  out.write_vec3(angular_velocity);
  out.write_dword(user_flag);
  if (user_flag != 0) {
    // A copy, because VisitUserBlock takes a mutable block and write is const.
    t_tracked_user_block u = user;
    VisitUserBlock(u, t_state_writer{out});
    out.write_bytes(u.damage_indicators, sizeof u.damage_indicators);
  }
  VisitTail(*this, t_state_writer{out});
  // The count comes from the vector and not from wheel_count, so it matches the pairs that follow.
  out.write_dword(static_cast<uint32_t>(wheels.size()));
  for (const t_tracked_wheel_state& w : wheels) {
    out.write_float(w.travel);
    out.write_float(w.angle);
  }
  for (const t_tracked_track_state& t : tracks) WriteTrack(out, t);
  out.write_dword(static_cast<uint32_t>(gunner_sights.size()));
  for (const t_tracked_sight_state& g : gunner_sights) {
    out.write_float(g.zoom);
    out.write_float(g.brightness);
  }
  out.write_dword(static_cast<uint32_t>(commander_zooms.size()));
  for (float z : commander_zooms) out.write_float(z);
  out.write_string(obstacle);
  t_vehicle_state::write_events(out, events);
}

// Values the follower has no place for are still read, since skipping them would make the next
// field start in the wrong spot.
void t_tracked_state::read(t_state_buffer& in, const t_places& places) {
  *this = t_tracked_state();
  in.read_matrix(&orientation);
  in.read_vec3(&position);
  in.read_vec3(&velocity);
  in.read_vec3(&angular_velocity);
  in.read_dword(&user_flag);
  if (user_flag != 0) {
    VisitUserBlock(user, t_state_reader{in});
    // The indicators as raw bytes: a float for each four, zeros when they are missing.
    uint8_t raw[sizeof user.damage_indicators] = {};
    in.read(raw, sizeof raw);
    std::memcpy(user.damage_indicators, raw, sizeof raw);
  }
  VisitTail(*this, t_state_reader{in});

  // Road wheels: the pairs the follower has wheels for, then the surplus read and dropped.
  in.read_dword(&wheel_count);
  // wheel_count keeps the number sent, while the vector holds no more than the follower has: 14
  // sent to a vehicle with 12 wheels keeps 12 and drops 2. This also bounds the allocation
  // whatever count arrives.
  const size_t kept = std::min<size_t>(wheel_count, places.wheels);
  wheels.resize(kept);
  for (t_tracked_wheel_state& w : wheels) {
    in.read_float(&w.travel);
    in.read_float(&w.angle);
  }
  for (size_t i = Surplus(wheel_count, kept, in.remaining(), WHEEL_BYTES); i > 0; --i) {
    float dropped[2];
    in.read_float(&dropped[0]);
    in.read_float(&dropped[1]);
  }

  for (t_tracked_track_state& t : tracks) ReadTrack(in, t);

  // Sights: at most what the bytes left can hold, ending at the first underrun.
  in.read_dword(&gunner_count);
  for (size_t i = 0, n = std::min<size_t>(gunner_count, in.remaining() / GUNNER_SIGHT_BYTES); i < n; ++i) {
    t_tracked_sight_state g;
    // Comparing the underrun count before and after the pair drops a sight of which only a part
    // arrived.
    const int32_t before = in.underruns();
    in.read_float(&g.zoom);
    in.read_float(&g.brightness);
    if (in.underruns() != before) break;
    // The position in the list is the sight's index on the follower, and read_state relies on the
    // list being no longer than its sights.
    if (i < places.gunner_sights) gunner_sights.push_back(g);
  }
  in.read_dword(&commander_count);
  for (size_t i = 0, n = std::min<size_t>(commander_count, in.remaining() / COMMANDER_SIGHT_BYTES); i < n; ++i) {
    float z = 0;
    if (!in.read_float(&z)) break;
    if (i < places.commander_sights) commander_zooms.push_back(z);
  }

  in.read_string(obstacle);
  t_vehicle_state::read_events(in, events);
}
