// The effect manager "i_effman:effman" (an outside service): shader effects by name and their
// techniques by name.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_effman : public h_object {
 public:
  using h_object::h_object;

  // The named effect (loaded on first use), or null for a null name.
  virtual void* get_effect(const std::string* name) = 0;
  // A handle of the effect's named parameter or technique (kind 3: a technique); non-zero for a
  // known effect and a name, else 0. The last two words are 0.
  virtual uintptr_t get_handle(void* effect, int32_t kind, const char* name, int32_t a, int32_t b) = 0;
  virtual int32_t set_technique(void* effect, uintptr_t technique) = 0;
  // 0 when the effect can be used now.
  virtual int32_t begin(void* effect) = 0;
  virtual int32_t begin_pass(void* effect, int32_t pass) = 0;
  virtual int32_t end(void* effect) = 0;
};
