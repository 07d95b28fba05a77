// The effect priority list "i_effprior:effprior" (an outside service): receives MSG_ENABLE from
// the editors when they link; nothing else is called.
#pragma once

#include "h_object.h"

class i_effprior : public h_object {
 public:
  using h_object::h_object;
};
