// The bytes an object appends to a program cache when it is saved (MSG_SAVE), for tests that
// compare them with what the object was created from.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_bin_writer.h"
#include "t_msg.h"

inline std::string SavedBytes(h_object* o, int32_t* result = nullptr) {
  t_bin_writer out;
  t_msg_data save = t_msg_data::One(reinterpret_cast<uintptr_t>(&out));
  const int32_t r = o->Message(MSG_SAVE, &save);
  if (result) *result = r;
  return std::string(out.view());
}
