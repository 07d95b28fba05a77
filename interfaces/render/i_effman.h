// The effect manager "i_effman:effman": named effects whose techniques set the device's
// fixed-function states, and whose parameters set its matrices. Handles are small integers; 0
// is none.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// Kinds of get_handle.
enum : int32_t {
  EFFECT_PARAMETER = 0,
  EFFECT_TECHNIQUE = 3,
};

class i_effman : public h_object {
 public:
  using h_object::h_object;

  // 2: the effect of that name; 0 for an effect the manager does not know.
  virtual uint32_t get_effect(const std::string& name) = 0;
  // 3: applies the effect's current technique; 0 on success, 1 for an unknown effect, one
  // without a technique, or no device.
  virtual int32_t begin(uint32_t effect, int32_t unused1, int32_t unused2) = 0;
  // 4: puts back the device states begin changed.
  virtual int32_t end(uint32_t effect) = 0;
  // 5: a technique (EFFECT_TECHNIQUE) or parameter (EFFECT_PARAMETER) by name; 0 when unknown.
  virtual uint32_t get_handle(uint32_t effect, int32_t kind, const std::string& name, int32_t unused1,
                              int32_t unused2) = 0;
  // 8: the pass (only pass 0 exists).
  virtual int32_t begin_pass(uint32_t effect, uint32_t pass) = 0;
  // 9: 0 when the technique is valid for the effect.
  virtual int32_t validate(uint32_t effect, uint32_t technique) = 0;
  // 10: the first valid technique after the given one (0: the first of all); 0 when none.
  virtual uint32_t next_valid(uint32_t effect, uint32_t technique) = 0;
  // 11: the technique begin applies.
  virtual int32_t set_technique(uint32_t effect, uint32_t technique) = 0;
  // 15: sets a matrix parameter (16 floats, row vectors): "m_view_proj" and "m_world_view_proj"
  // the projection (view and, for the second, world set to identity), "m_world" the world,
  // "m_texture_0" stage 0's texture matrix for coordinates (u, v, 0, 1). 1 for an unknown
  // parameter or no device.
  virtual int32_t set_value(uint32_t effect, uint32_t parameter, const void* data, uint32_t unused) = 0;
};
