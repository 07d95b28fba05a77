// The statistics service "i_statistic:statistic" (an outside service): it keeps the score of a
// mission from what the units report. Units reach it through an optional link and skip every
// call without it; what it makes of the reports is its own.
#pragma once

#include <cstdint>

#include "h_object.h"

class h_unit;
struct t_ammo_data;
struct t_hit_report;
struct t_weapon_data;

class i_statistic : public h_object {
 public:
  using h_object::h_object;

  // A hit report of a unit's damage model. 0.
  virtual int32_t add(const t_hit_report* report) = 0;
  // One shot of the shooter's weapon with that ammunition. 0.
  virtual int32_t add_shot(h_unit* shooter, const t_ammo_data* ammo, const t_weapon_data* weapon) = 0;
  // Credits the killer with count kills of the victim. 0.
  virtual int32_t add_killer(h_unit* killer, h_unit* victim, int32_t count) = 0;
  // Counts the unit as killed. 0.
  virtual int32_t count_kill(h_unit* victim) = 0;
  // What a recording service has been told so far (0 where nobody records): shots, hit reports,
  // kill credits and counted kills.
  virtual uint64_t recorded(int32_t) { return 0; }
};

// The counts of i_statistic::recorded.
enum : int32_t { STAT_SHOTS = 0, STAT_REPORTS = 1, STAT_KILLERS = 2, STAT_KILLS = 3 };
