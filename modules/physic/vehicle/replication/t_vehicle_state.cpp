#include "t_vehicle_state.h"

#include "t_state_buffer.h"
#include "t_state_walk.h"

namespace {

// The record's fields before the events, in record order: one list for both directions. The
// extra word travels only for a class that has one (has_extra_word is set before reading).
template <typename S, typename F>
void VisitFields(S& s, F&& visit) {
  visit(s.orientation);
  visit(s.position);
  visit(s.velocity);
  visit(s.angular_velocity);
  visit(s.fuel);
  visit(s.temperature);
  visit(s.rotation);
  visit(s.starter_charge);
  if (s.has_extra_word) visit(s.extra_word);
  visit(s.settle_time);
  visit(s.starter_engaged);
  visit(s.max_strength);
  visit(s.integrity);
  visit(s.hit_by_user);
  visit(s.damaged_mask);
}

// One damage event's fields in record order.
template <typename E, typename F>
void VisitEvent(E& e, F&& visit) {
  visit(e.attacker);
  visit(e.target);
  visit(e.energy);
  visit(e.armour_ratio);
  visit(e.killed);
  visit(e.hit);
}

}  // namespace

void t_vehicle_state::write(t_state_buffer& out) const {
  VisitFields(*this, t_state_writer{out});
  write_events(out, events);
}

void t_vehicle_state::read(t_state_buffer& in) {
  VisitFields(*this, t_state_reader{in});
  read_events(in, events);
}

void t_vehicle_state::write_events(t_state_buffer& out, const std::vector<t_damage_event>& list) {
  out.write_dword(static_cast<uint32_t>(list.size()));
  for (const t_damage_event& e : list) VisitEvent(e, t_state_writer{out});
}

void t_vehicle_state::read_events(t_state_buffer& in, std::vector<t_damage_event>& out) {
  uint32_t count = 0;
  in.read_dword(&count);
  // A peer's count is bounded by what the bytes after it can hold, and the first read that
  // finds too few bytes ends the list: the event it belongs to keeps zeros where reads failed.
  const size_t fits = in.remaining() / MIN_EVENT_BYTES;
  const size_t n = count < fits ? count : fits;
  for (size_t i = 0; i < n; ++i) {
    const int32_t before = in.underruns();
    t_damage_event e;
    VisitEvent(e, t_state_reader{in});
    out.push_back(std::move(e));
    if (in.underruns() != before) break;
  }
}
