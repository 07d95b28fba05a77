// The text service "i_text:text" (an outside service): the editors only link it.
#pragma once

#include "h_object.h"

class i_text : public h_object {
 public:
  using h_object::h_object;
};
