// The generation scheduler "i_generprior:generprior": objects register their generation steps on
// MSG_LINK; when the world is generated each registration brings its object one MSG_ENABLE.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_generprior : public h_object {
 public:
  using h_object::h_object;

  // Registers one generation step of the named object (its full name). Steps run in ascending
  // order of priority, a negative priority counting after every positive one (compared as
  // unsigned numbers); equal priorities run in the order they were registered. 1 for a null name.
  virtual int32_t add(const std::string* name, int32_t priority) = 0;

  // Runs every pending step once, each as a MSG_ENABLE to its object; steps registered while
  // this runs are run too. An object that is no longer in the world is skipped. Returns the
  // number of MSG_ENABLE messages sent. The queue is empty afterwards.
  virtual int32_t generate() = 0;

  // Pending steps.
  virtual uint32_t pending() = 0;
};
