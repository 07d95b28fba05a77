// A unit's channels as the player's input object hands them to the bindings, straight to the unit
// (no network host between them).
#pragma once

#include "h_unit.h"
#include "ui/t_player_bindings.h"

namespace physic_test {

class t_tank_port final : public outside::t_player_unit {
 public:
  explicit t_tank_port(h_unit& unit) : m_unit(unit) {}
  void command(int32_t channel, const t_unit_value& value) override {
    t_unit_value v = value;
    m_unit.command(channel, &v, 0);
  }
  t_unit_value query(int32_t channel) override {
    t_unit_value v;
    m_unit.query(channel, &v, 0);
    return v;
  }

 private:
  h_unit& m_unit;
};

}  // namespace physic_test
