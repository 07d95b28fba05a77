// The controller of a unit (h_unit::controller): the outside object (an AI, a player's cockpit)
// that the unit tells of what happens to it. A unit reaches it by dynamic_cast of the controller
// object; a controller that is not an i_controller hears nothing.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_unit_channel.h"
#include "t_unit_records.h"

class i_controller : public h_object {
 public:
  using h_object::h_object;

  // An event of the unit on the channel with its value (may be null) and a text (may be empty).
  virtual int32_t event(int32_t channel, const t_unit_value* value, const std::string* text) = 0;
  // 21: the full name of the vehicle it commands into *out; 1 (out unchanged) when it has none.
  virtual int32_t get_vehicle_name(std::string* out) {
    (void)out;
    return 1;
  }
  // The controller's experience, 0 (a novice) to 1 (a veteran); screens scale it into levels.
  virtual float experience() { return 0.0f; }
  // The full name of the commander the controller answers to; empty when it has none.
  virtual void commander_name(std::string& out) { out.clear(); }
};
