// What the part tables of several vehicle types write alike, whatever their chassis.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "mechanics/core/t_engine.h"

class h_vehicle;

// Entries first, first + 1, ... of one of the engine record's per-gear tables (the ratios or the
// load factors); the other entries keep theirs.
void set_gear_entries(float (&table)[t_engine::GEAR_COUNT], std::size_t first, std::initializer_list<float> values);
// The three armour maxima and "Inner armor".
void set_armour_values(h_vehicle& v, const std::array<float, 3>& maxima, float inner);
// The carriers' entries 4 and 5 of the characteristics block (15, 6) and of the second factor
// table (15, 10).
void set_carrier_factors(h_vehicle& v);
