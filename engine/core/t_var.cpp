/*
 * Copies a typed value into the variable's raw 64-bit word or its text, and converts that word to
 * a float by type code.
 */
#include "t_var.h"

#include <bit>

t_var::t_var(std::string name_, uint32_t type_, const void* source) : name(std::move(name_)), type(type_) {
  if (!source) return;
  switch (type) {
    case t_qword:
    case t_int64:
    case t_float64: std::memcpy(&value, source, 8); break;
    case t_string: text = *static_cast<const std::string*>(source); break;
    default: {
      // Going through a 32-bit word leaves the high half zero: an int32 of -1 is kept as
      // 0x00000000FFFFFFFF, so AsFloat narrows it before taking the sign.
      uint32_t v;
      std::memcpy(&v, source, 4);
      value = v;
      break;
    }
  }
}

float t_var::AsFloat() const {
  switch (type) {
    case t_dword: return static_cast<float>(Low32());
    case t_qword:
    case t_int64: return static_cast<float>(static_cast<int64_t>(value));
    case t_int32: return static_cast<float>(static_cast<int32_t>(Low32()));
    case t_float32:
    case t_calc: return std::bit_cast<float>(Low32());
    case t_float64: return static_cast<float>(std::bit_cast<double>(value));
    default: return 0.0f;
  }
}
