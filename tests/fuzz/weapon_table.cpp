// Table files of the weapon-table stand-in are read from disk: any bytes must give either a table
// whose every entry sits in the slot of its kind, or a refusal with a reason and an empty table.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "units/t_weapon_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  t_weapon_table table;
  std::string error;
  const bool ok = table.parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!ok && (error.empty() || !table.weapons.empty())) std::abort();
  for (const auto& [name, weapon] : table.weapons) {
    if (name.empty() || table.find(name) != &weapon.data) std::abort();
    for (uint32_t k = 0; k < AMMO_KIND_COUNT; ++k)
      if (weapon.ammo[k] &&
          (weapon.ammo[k]->kind != k || table.entry(name, static_cast<int32_t>(k)) != weapon.ammo[k].get()))
        std::abort();
  }
  return 0;
}
