// The video capture effect "i_videoeff:videoeff" (an outside effect): records the renderer's
// frames at a fixed frame rate, one frame each time it is asked, into a video file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

class i_videoeff : public h_object {
 public:
  using h_object::h_object;

  // 2: starts a recording at the frame rate (the first argument is not used). 0; 1 while one runs.
  virtual int32_t start(uint32_t unused, uint32_t frame_rate) = 0;
  // 3: stops the recording. 0; 1 when none runs.
  virtual int32_t stop() = 0;
  // 4: adds the renderer's current frame to the recording. 0; 1 when none runs.
  virtual int32_t take_frame() = 0;
  // The frames of each recording so far, the running one last.
  virtual std::vector<uint32_t> recordings() = 0;
  // The video file of the last recording that wrote one; empty when none did.
  virtual const std::string& last_path() = 0;
};
