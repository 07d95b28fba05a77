// The record of h_unit::init_params: a vehicle's load-out handed in from outside (ammunition,
// fuel, sights, engine temperature, main-gun accuracy and fire extinguishers). The vehicle reads
// it and keeps nothing of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct t_init_params {
  uint32_t armour_piercing = 0;     // station 0, slot 0
  uint32_t high_explosive = 0;      // station 0, slot 1
  uint32_t hollow_charge = 0;       // station 0, slot 2
  uint32_t missiles = 0;            // station 0, slot 3
  uint32_t coaxial_cartridges = 0;  // station 1, slot 0
  uint32_t mg_cartridges = 0;       // station 2, slot 0
  uint32_t smoke_charges = 0;       // stations 4 and 5, slot 4 each
  float fuel = 0;
  std::vector<std::string> driver_sights;
  std::vector<std::string> gunner_sights;
  std::vector<std::string> commander_sights;
  std::vector<std::string> aa_sights;
  float engine_temperature = 0;
  float main_gun_accuracy = 1.0f;  // station 0's accuracy factor, kept within 0.9..1.0
  int32_t fire_fighting = 0;       // "Fire-fighting equipment"
};
