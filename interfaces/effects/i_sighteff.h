// The sight-effect service "i_sighteff:sighteff" (an outside service): the glass, dirt and
// reticle effects of the sights of the user's vehicle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

class i_meshtech;

// One sight effect as it was set up.
struct t_sight_effect {
  h_object* unit = nullptr;  // the vehicle
  uint32_t instance = 0;     // its model instance in the model service
  uint32_t node = 0;         // the sight's node
  std::string sight;         // the sight's name
};

class i_sighteff : public h_object {
 public:
  using h_object::h_object;

  // Sets up the effect of one sight of the unit's model; returns its handle (from 1), 0 for a
  // null unit or model service.
  virtual int32_t setup(h_object* unit, i_meshtech* mesh, uint32_t instance, uint32_t node,
                        const std::string* sight) = 0;

  // For tests: the effects set up, in order.
  virtual std::vector<t_sight_effect> effects() = 0;
};
