/*
 * Copies a type's row of values into a vehicle and keeps a list of rows searchable by class name.
 * Applying a row mixes two rules: names, counts and switches can be left alone by a null or
 * SHEET_KEEP, while the remaining values are always overwritten. The registry holds pointers to
 * the rows, so a row must live as long as lookups are made.
 */
#include "t_type_sheet.h"

#include <cstring>
#include <vector>

#include "h_vehicle.h"

namespace {

// A function-local static is built on first use, so rows can register during static initialization
// whatever the order of the source files.
std::vector<const t_type_sheet*>& Rows() {
  static std::vector<const t_type_sheet*> rows;
  return rows;
}

void WriteSwitch(uint32_t& target, int32_t value) {
  if (value != SHEET_KEEP) target = static_cast<uint32_t>(value);
}

}  // namespace

void apply_type_sheet(h_vehicle& v, const t_type_sheet& sheet) {
  for (size_t kind = 0; kind < h_vehicle::SIGHT_KINDS; ++kind)
    if (!v.m_sights_of[kind].empty() && sheet.sights[kind]) v.m_sights_of[kind][0].name = sheet.sights[kind];

  for (const t_sheet_station& row : sheet.stations) {
    if (row.index >= h_vehicle::STATION_COUNT) continue;
    t_weapon_station& station = v.m_stations[row.index];
    if (row.weapon_name) station.weapon_name = row.weapon_name;
    // A count of 0 is written and empties the slot; only SHEET_KEEP leaves the earlier count.
    for (size_t k = 0; k < AMMO_SLOT_COUNT; ++k)
      if (row.counts[k] != SHEET_KEEP) station.slots[k].count = row.counts[k];
  }

  // Written without a keep test, so a field the row omits still replaces the vehicle's value with
  // the sheet's default.
  for (size_t i = 0; i < 3; ++i) v.m_armour_max[i] = sheet.armour_max[i];
  v.m_inner_armour = sheet.inner_armour;
  v.m_fire_modulation = sheet.fire_modulation;
  v.m_fire_decay = sheet.fire_decay;
  v.m_fire_fighting = sheet.fire_fighting;

  WriteSwitch(v.m_gun_stabilizer[0], sheet.gun_stabilizer[0]);
  WriteSwitch(v.m_gun_stabilizer[1], sheet.gun_stabilizer[1]);
  for (uint32_t& s : v.m_sight_stabilizer) WriteSwitch(s, sheet.sight_stabilizers);
  WriteSwitch(v.m_alive, sheet.alive);
  WriteSwitch(v.m_ai, sheet.ai);

  v.m_type_names[0] = sheet.movement_sound;
  v.m_type_names[1] = sheet.effect_name;
  v.set_stored_word(sheet.stored_word);
}

bool register_type_sheet(const t_type_sheet& sheet) {
  Rows().push_back(&sheet);
  return true;
}

const t_type_sheet* find_type_sheet(const char* class_name) {
  if (!class_name) return nullptr;
  // Searched in registration order, so the first of two rows with the same name wins.
  for (const t_type_sheet* row : Rows())
    if (row->class_name && std::strcmp(row->class_name, class_name) == 0) return row;
  return nullptr;
}
