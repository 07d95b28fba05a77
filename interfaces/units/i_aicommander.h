// A commander of a level's AI ("i_aicommander:<name>"): the side its units fight for.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_aicommander : public h_object {
 public:
  using h_object::h_object;

  // 6: the side word; a value other than -1 replaces it. The side before.
  virtual int32_t side(int32_t value) = 0;
};
