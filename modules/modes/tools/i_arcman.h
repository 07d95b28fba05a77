// The archive manager's interface: the patch manager hands it one argument text at a time.
#pragma once

#include <cstdint>

#include "h_object.h"

class i_arcman : public h_object {
 public:
  using h_object::h_object;
  // Runs an argument text "<keys> -<pack> -<params>"; the pack name is taken relative to the
  // folder prefix when one is given. 1 when the text is null, else 0.
  virtual int32_t process(const char* args, const char* folder_prefix) = 0;
};
