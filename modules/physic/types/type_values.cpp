#include "type_values.h"

#include "vehicle/h_vehicle.h"

void set_gear_entries(float (&table)[t_engine::GEAR_COUNT], size_t first, std::initializer_list<float> values) {
  size_t g = first;
  for (float value : values)
    if (g < t_engine::GEAR_COUNT) table[g++] = value;
}

void set_armour_values(h_vehicle& v, const std::array<float, 3>& maxima, float inner) {
  for (size_t i = 0; i < 3; ++i) v.m_armour_max[i] = maxima[i];
  v.m_inner_armour = inner;
}

void set_carrier_factors(h_vehicle& v) {
  v.m_setup.factors[4] = 15.0f;
  v.m_setup.factors[5] = 6.0f;
  v.m_factors2.factors[4] = 15.0f;
  v.m_factors2.factors[5] = 10.0f;
}
