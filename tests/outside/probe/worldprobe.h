// The interface through which the outside tests look into the probe objects of "worldprobe".
#pragma once

#include <string>
#include <vector>

#include "h_object.h"

class i_worldprobe : public h_object {
 public:
  using h_object::h_object;
  // What every probe of the module saw, in order: "<instance> enable", "<instance> tick <dt>",
  // "<instance> frame", "<instance> window <number>".
  virtual const std::vector<std::string>& journal() = 0;
  virtual void clear_journal() = 0;
  virtual uint32_t ticks() = 0;
};
