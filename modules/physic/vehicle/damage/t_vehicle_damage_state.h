// What the damage model keeps on a vehicle beyond the base's strength and crew words: the
// burning flag, the last shooter that got through the armour, the words module damage leaves
// on the drives and the fuel tank, and the fires' countdown. The vehicle derives from it.
#pragma once

#include <cstdint>

class h_unit;

struct t_vehicle_damage_state {
  uint8_t m_burning = 0;             // a fire broke out that nothing put out; never cleared
  h_unit* m_last_shooter = nullptr;  // the shooter of the last penetrating hit
  // Damage words of turret mount 0 and gun mount 0 (1 - health of modules 4 and 5). Nothing reads
  // them: the scaled rates and the powered flag carry the damage.
  float m_mount_damage[2] = {0, 0};
  float m_fuel_leak = 0;       // fuel-leak rate of a holed fuel tank, (1 - health) x 100
  float m_burn_countdown = 0;  // seconds until a fire may damage a module again
};
