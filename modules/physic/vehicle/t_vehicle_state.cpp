/*
 * Turns a vehicle's state into a flat byte sequence and back. The fields carry no tags, so write
 * and read must handle them in the same order and with the same types; a field added to one must
 * be added at the same place in the other. The damage events come last, as a count followed by the
 * records.
 */
#include "t_vehicle_state.h"

#include "t_state_buffer.h"

void t_vehicle_state::write(t_state_buffer& out) const {
  out.write_matrix(orientation);
  out.write_vec3(position);
  out.write_vec3(velocity);
  out.write_vec3(angular_velocity);
  out.write_float(fuel);
  out.write_float(temperature);
  out.write_float(rotation);
  out.write_float(starter_charge);
  // The flag itself is not sent. Both ends must set has_extra_word alike beforehand, or every
  // field after this one is read from the wrong offset.
  if (has_extra_word) out.write_float(extra_word);
  out.write_float(settle_time);
  out.write_flag(starter_engaged);
  out.write_float(max_strength);
  out.write_float(integrity);
  out.write_dword(hit_by_user);
  out.write_dword(damaged_mask);
  write_events(out, events);
}

void t_vehicle_state::write_events(t_state_buffer& out, const std::vector<t_damage_event>& list) {
  out.write_dword(static_cast<uint32_t>(list.size()));
  for (const t_damage_event& e : list) {
    out.write_string(e.attacker);
    out.write_string(e.target);
    out.write_float(e.energy);
    out.write_float(e.armour_ratio);
    // The signed values travel as unsigned words and are cast back on reading, so a negative one
    // survives the trip.
    out.write_dword(static_cast<uint32_t>(e.killed));
    out.write_dword(static_cast<uint32_t>(e.hit));
  }
}

void t_vehicle_state::read(t_state_buffer& in) {
  in.read_matrix(&orientation);
  in.read_vec3(&position);
  in.read_vec3(&velocity);
  in.read_vec3(&angular_velocity);
  in.read_float(&fuel);
  in.read_float(&temperature);
  in.read_float(&rotation);
  in.read_float(&starter_charge);
  if (has_extra_word) in.read_float(&extra_word);
  in.read_float(&settle_time);
  in.read_flag(&starter_engaged);
  in.read_float(&max_strength);
  in.read_float(&integrity);
  in.read_dword(&hit_by_user);
  in.read_dword(&damaged_mask);
  read_events(in, events);
}

// Events are appended, so a list that already holds entries keeps them; clear it first when only
// the received ones are wanted.
void t_vehicle_state::read_events(t_state_buffer& in, std::vector<t_damage_event>& out) {
  uint32_t count = 0;
  in.read_dword(&count);
  // A peer's count is bounded by what the bytes after it can hold, and the first read that
  // finds too few bytes ends the list: the event it belongs to keeps zeros where reads failed.
  const size_t fits = in.remaining() / MIN_EVENT_BYTES;
  // If the count says 1000 but the remaining bytes can hold 3 events of minimum size, at most 3
  // are tried.
  const size_t n = count < fits ? count : fits;
  for (size_t i = 0; i < n; ++i) {
    // The buffer's underrun count may already be above zero from earlier fields, so a change
    // during this event is tested, not the total.
    const int32_t before = in.underruns();
    t_damage_event e;
    uint32_t killed = 0, hit = 0;
    in.read_string(e.attacker);
    in.read_string(e.target);
    in.read_float(&e.energy);
    in.read_float(&e.armour_ratio);
    in.read_dword(&killed);
    in.read_dword(&hit);
    e.killed = static_cast<int32_t>(killed);
    e.hit = static_cast<int32_t>(hit);
    out.push_back(std::move(e));
    if (in.underruns() != before) break;
  }
}
