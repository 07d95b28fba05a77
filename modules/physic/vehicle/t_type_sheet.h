// A vehicle type's sheet: the values every setup writes into the vehicle base, whatever its
// chassis (crew sight names, weapon stations, armour and fire, stabilizer and life switches, the
// movement sound and muzzle effect names, and the chassis's stored word). A type file keeps its
// row as a file static and its setup calls apply_type_sheet; a value marked SHEET_KEEP (a null
// name) is not written and keeps what the constructors, the part table or the record gave it.
//
//   const t_sheet_station STATIONS[] = {{0, "ZIS-S-53", {100, 100, 100, 100, SHEET_KEEP}}, ...};
//   const t_type_sheet SHEET{.class_name = "i_t34", .sights = {...}, .stations = STATIONS, ...};
#pragma once

#include <array>
#include <cstdint>
#include <span>

class h_vehicle;

// A count or a switch the row does not write.
inline constexpr int32_t SHEET_KEEP = -1;

// A weapon station the row writes: its name (null: not written) and the counts of the five
// ammunition slots (AP, HE, HC, CM, SMOKE; SHEET_KEEP: not written).
struct t_sheet_station {
  uint32_t index;  // 0..7
  const char* weapon_name;
  std::array<int32_t, 5> counts;
};

struct t_type_sheet {
  const char* class_name = nullptr;
  // The first sight name of the driver, gunner, commander and anti-aircraft gunner.
  std::array<const char*, 4> sights{"none", "none", "none", "none"};
  std::span<const t_sheet_station> stations{};
  // "Armor piercing armor max", "Cumulative armor max", "Explosive armor max", "Inner armor"
  float armour_max[3] = {0, 0, 0};
  float inner_armour = 0;
  float fire_modulation = 1.0f;  // "Fire activity modulation"
  float fire_decay = 1.0f;       // "Fire activity decay"
  int32_t fire_fighting = 0;     // "Fire-fighting equipment"
  // 0/1 or SHEET_KEEP: "Vertical stabilizer", "Horizontal stabilizer"; the four sight
  // stabilizers together; "Alive"; "AI".
  int32_t gun_stabilizer[2] = {SHEET_KEEP, SHEET_KEEP};
  int32_t sight_stabilizers = SHEET_KEEP;
  int32_t alive = SHEET_KEEP;
  int32_t ai = SHEET_KEEP;
  const char* movement_sound = "Track01";
  const char* effect_name = "tank_mz";
  uint32_t stored_word = 3;  // kept in the chassis's creation record; read by nothing
};

// Writes the row into the vehicle. A sight kind without a sight record gets no name.
void apply_type_sheet(h_vehicle& vehicle, const t_type_sheet& sheet);

// Every type's row registers itself when the module loads, so that tools and tests can find the
// row of a class name. register_type_sheet returns true; find_type_sheet null for an unknown name.
bool register_type_sheet(const t_type_sheet& sheet);
const t_type_sheet* find_type_sheet(const char* class_name);
