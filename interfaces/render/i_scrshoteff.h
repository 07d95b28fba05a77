// The screenshot effect "i_scrshoteff:scrshoteff" (an outside effect): writes the renderer's last
// frame to the next free "screenshots/shot_NNNN.bmp" of the game folder.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_scrshoteff : public h_object {
 public:
  using h_object::h_object;

  // 2: takes a screenshot (the argument is not used). 0, or 1 when there is no frame or it
  // cannot be written.
  virtual int32_t take(int32_t unused) = 0;
  // The path of the last screenshot written (empty: none).
  virtual const std::string& last_path() = 0;
};
