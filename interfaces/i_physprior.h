// The physics scheduler "i_physprior:physprior": every physics step it sends MSG_TICK with its
// fixed step to the members of the object-manager groups it was handed.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_physprior : public h_object {
 public:
  using h_object::h_object;

  // Hands over the name of a group (possibly empty) whose members are ticked every physics step;
  // the caller joins that group in the object manager itself. A name handed twice is driven once.
  // 1 for a null name.
  virtual int32_t add_group(const std::string* group) = 0;

  // Whether the scheduler drives the group of that name.
  virtual bool has_group(const std::string& group) = 0;

  // Advances the physics clock by the elapsed seconds and runs every physics step that became
  // due, each a MSG_TICK with the fixed step to every member of the groups (an object in several
  // groups is ticked once per step), members with a higher MSG_GET_PRIORITY answer first
  // (no answer counts as 0). Returns the number of steps run.
  virtual int32_t advance(float seconds) = 0;

  // The fixed step in seconds.
  virtual float get_step() = 0;
};
