// The table file of the weapon-table stand-in: text, one record per line.
//
//   # comment
//   weapon <name> <class> <calibre> <flags> <cycle> <extra cycle> <recoil factor> <recoil travel>
//          <firing sound> <loading sound> [<kill chance>]
//   ammo <kind> <spread range> <muzzle speed> <charge> <kinetic> <fragment> <shaped charge>
//        <blast> <mass> <drag a> <drag b> <drag c> <flags> <five impact sound names>
//
// (each record on one line; a weapon's kill chance is 0 when left out). An "ammo" line gives the entry of that kind
// (0..4) to the weapon of the last "weapon" line. Numbers are decimal; flags also hexadecimal after "0x"; a sound name
// "-" is none. Blank lines and lines that begin with '#' are skipped; lines end with LF or CR LF.
// A file is outside input: anything that does not fit refuses the whole file with a reason.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "i_weapons.h"

struct t_weapon_table {
  static constexpr size_t MAX_WEAPONS = 1024;
  static constexpr size_t MAX_NAME = 128;
  static constexpr size_t MAX_BYTES = 1 << 20;

  struct t_weapon {
    t_weapon_data data;
    std::array<std::unique_ptr<t_ammo_data>, AMMO_KIND_COUNT> ammo;  // null: no entry of that kind
  };
  // Records stay where they are while the table lives: units keep pointers to them.
  std::map<std::string, t_weapon, std::less<>> weapons;

  // Reads a whole file's text; false with *error set (the line and what was wrong) when it does
  // not fit, and then the table is left empty.
  bool parse(std::string_view text, std::string* error);

  const t_weapon_data* find(std::string_view name) const;
  const t_ammo_data* entry(std::string_view name, int32_t kind) const;
};
