// One hit as the source of a vehicle's replication records it (h_vehicle::queue_damage_event) and
// a follower replays it: who hit whom, with what energy, and what came of it. Events wait in the
// vehicle's queue until its next state record carries them (source) or its next tick resolves
// them (follower).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct t_damage_event {
  std::string attacker;     // full object name ("i_t34:a"); empty when there was no attacker
  std::string target;       // full object name of the vehicle hit
  float energy = 0;         // the hit's raw energy
  float armour_ratio = -1;  // -1 when no armour ratio was computed
  int32_t killed = 0;       // the hit killed the vehicle
  int32_t hit = 0;          // the vehicle is alive after the hit

  t_damage_event() = default;
  t_damage_event(std::string attacker_name, std::string target_name, float energy_, float ratio, int32_t killed_,
                 int32_t hit_)
      : attacker(std::move(attacker_name)), target(std::move(target_name)), energy(energy_), armour_ratio(ratio),
        killed(killed_), hit(hit_) {}
};
