// The tree generator "i_treegen:treegen" (an outside service): the missions editor only links it.
#pragma once

#include "h_object.h"

class i_treegen : public h_object {
 public:
  using h_object::h_object;
};
