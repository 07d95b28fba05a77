// The noise service "i_noise:noise" (an outside service): byte grids made of noise octaves, as
// the material object builds its error colour grid with it.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_noise : public h_object {
 public:
  using h_object::h_object;

  // A noise of size x size bytes in each of `layers` buffers, named after its owner; the handle
  // (non-zero), or 0 when it cannot be made.
  virtual int32_t create(const std::string* name, int32_t size, int32_t layers) = 0;
  // The seed of the noises generated from now on (the call takes no handle).
  virtual int32_t set_seed(int32_t seed) = 0;
  // A layer's size x size bytes, or null for an unknown handle or layer.
  virtual uint8_t* get_buffer(int32_t handle, int32_t layer) = 0;
  // The amplitude (in byte units) and shape of the octaves added from now on.
  virtual int32_t set_amplitude(int32_t handle, float amplitude, float sharpness, int32_t mode) = 0;
  // Adds an octave of `cells` lattice cells per side.
  virtual int32_t set_octave(int32_t handle, int32_t kind, int32_t mode, int32_t cells) = 0;
  // The value taken off the last octave added.
  virtual int32_t set_offset(int32_t handle, int32_t kind, int32_t mode, int32_t value) = 0;
  // The filter the next generate applies after its octaves (0 none).
  virtual int32_t set_filter(int32_t handle, uint32_t filter, int32_t a, int32_t b) = 0;
  // Adds the octaves given since the last generate to the layer, then applies the filter.
  virtual int32_t generate(int32_t handle, int32_t layer) = 0;
  // Frees the noise; 1 for an unknown handle.
  virtual int32_t release(int32_t handle) = 0;
};
