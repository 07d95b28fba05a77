// The effects priority list "i_effprior:effprior": records the groups of effect objects handed
// to it; the editors enable it (MSG_ENABLE) when they link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

class i_effprior : public h_object {
 public:
  using h_object::h_object;

  // 2: records a group name (once); 1 for a null name.
  virtual int32_t add_group(const std::string* group) = 0;
  virtual std::vector<std::string> get_groups() = 0;
};
