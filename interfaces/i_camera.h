// The camera "i_camera:camera" (an outside object): the world's eye. The world objects that
// link it resolve it by name; the operations they call are added here as they need them.
#pragma once

#include "h_object.h"

class i_camera : public h_object {
 public:
  using h_object::h_object;
};
