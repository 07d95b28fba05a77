// The vehicle base's crew steps: the seat watch (riders, passengers, pending notifications),
// the crew count with the gunner's replacement, and the followers' replay of damage events.
#include "i_objman.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float SEAT_WATCH = 1.5f;
constexpr float CREW_WATCH = 1.0f;
constexpr float ALIVE_STRENGTH = 0.01f;

constexpr uint32_t RIDER_MASK = 2;
constexpr uint32_t CREW_PLACE_BIT = 8;
constexpr uint32_t TRAVERSE_ALLOWED = 4;  // bit of the status flag word

constexpr size_t GUNNER_SEAT = 1;
constexpr size_t COMMANDER_SEAT = 2;
constexpr size_t LOADER_SEAT = 3;

}  // namespace

void h_vehicle::watch_seats(float dt) {
  m_seat_timer -= dt;
  if (m_seat_timer > 0) return;
  m_seat_timer = SEAT_WATCH;
  if (m_pending_flags != 0) notify_crew(m_pending_flags);
  m_someone_alive = 0;
  m_passenger = 0;
  bool rider = false;
  for (const t_seat& seat : m_seats) {
    if (!seat.occupant) continue;
    // A live occupant whose seat's approach byte is set is boarding: on his way to the seat (not
    // inside yet) or getting off. The chassis do not drive while someone boards; the helicopter
    // lands.
    if (seat.occupant->get_strength() > ALIVE_STRENGTH && seat.flags != 0) m_someone_alive = 1;
    if (seat.inside == 0) continue;
    if (seat.mask == RIDER_MASK) rider = true;
    if ((seat.mask & CREW_PLACE_BIT) == 0) m_passenger = 1;
  }
  uint32_t& flags = m_status.word[STATUS_FLAGS];
  h_turret_mount& turret = m_turret_mounts[0];
  // Riders on the deck: the turret stays locked and may not traverse.
  if (rider) {
    flags &= ~TRAVERSE_ALLOWED;
    turret.hold = 1;
  } else {
    flags = (flags & ~TRAVERSE_ALLOWED) | (m_status_template[STATUS_FLAGS] & TRAVERSE_ALLOWED);
    turret.hold = 0;
  }
}

void h_vehicle::count_crew() {
  if (m_seats.size() < CREW_PLACES) return;
  m_live_crew = 0;
  m_crew_timer = 0;
  for (size_t i = 0; i < CREW_PLACES; ++i) {
    const t_seat& seat = m_seats[i];
    const bool alive = seat.occupant && seat.occupant->get_strength() >= ALIVE_STRENGTH;
    // Crew places are the seats whose mask carries bit 8; a place without a node counts as
    // manned.
    const bool manned = (alive && seat.inside != 0) || seat.node == 0;
    m_crew_present[i] = (seat.mask & CREW_PLACE_BIT) != 0 && manned ? 1 : 0;
    if (alive) ++m_live_crew;
  }
}

void h_vehicle::crew_step(float dt) {
  if (m_seats.size() < CREW_PLACES) return;
  m_crew_timer += dt;
  if (m_crew_timer < CREW_WATCH) return;
  count_crew();
  if (m_crew_present[GUNNER_SEAT] != 0) return;
  size_t from = 0;
  if (m_crew_present[COMMANDER_SEAT] != 0 && m_seats[COMMANDER_SEAT].occupant)
    from = COMMANDER_SEAT;
  else if (m_crew_present[LOADER_SEAT] != 0 && m_seats[LOADER_SEAT].occupant)
    from = LOADER_SEAT;
  else
    return;
  h_unit* mover = m_seats[from].occupant;
  if (h_unit* gunner = m_seats[GUNNER_SEAT].occupant) gunner->board(nullptr, nullptr, 0);
  int32_t seat = static_cast<int32_t>(GUNNER_SEAT);
  mover->board(this, &seat, 0);
}

void h_vehicle::resolve_damage_events() {
  // A name from a peer's record resolves only to a unit: anything else counts as not found, so
  // a record cannot make another kind of object pass for an attacker.
  auto find_unit = [this](const std::string& name) -> h_unit* {
    h_object* found = nullptr;
    if (name.empty() || !m_owner || m_owner->FindObject(name, &found) != 0) return nullptr;
    return dynamic_cast<h_unit*>(found);
  };
  for (const t_damage_event& event : m_damage_events) {
    h_unit* attacker = find_unit(event.attacker);
    crew_hit_speech(event.armour_ratio);
    if (!attacker) continue;
    if (event.killed != 0)
      report_to_shooter(attacker, false, 0.0f);  // the kill message, under the same conditions
    else if (event.hit != 0)
      report_to_shooter(attacker, true, event.energy);
  }
  m_damage_events.clear();
}
