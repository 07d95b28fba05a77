// Named typed variables of parameter files and calc expressions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The type code of a value, with its letter in "uqilfdsc". The enumerators keep the names the
// parameter files and the property dialogs use for the types.
// NOLINTBEGIN(readability-identifier-naming)
enum t_var_type : uint32_t {
  t_dword = 0,    // 'u' unsigned 32-bit
  t_bool = 0,     // the same code as t_dword
  t_qword = 1,    // 'q' unsigned 64-bit
  t_int32 = 2,    // 'i' signed 32-bit
  t_int64 = 3,    // 'l' signed 64-bit
  t_float32 = 4,  // 'f' single-precision float
  t_float64 = 5,  // 'd' double-precision float
  t_string = 6,   // 's' text
  t_calc = 7,     // 'c' expression, kept as the float it evaluated to
};
// NOLINTEND(readability-identifier-naming)

// The letters of the type codes in code order.
inline constexpr char VAR_TYPE_LETTERS[] = "uqilfdsc";
// The letter of a type code; a code above 7 gives 'u'.
inline char TypeLetter(uint32_t type) { return type <= 7 ? VAR_TYPE_LETTERS[type] : 'u'; }

struct t_var {
  std::string name;
  uint32_t type = t_dword;
  // 8 bytes, little-endian: a 64-bit integer or double in all of them, a 32-bit integer or float
  // in the low 4.
  uint64_t value = 0;
  std::string text;  // the value of a t_string variable

  t_var() = default;
  // From the address of a value of the type (a std::string for t_string; 4 bytes for the 32-bit
  // types and codes above 7, 8 bytes for the 64-bit ones). A null address gives a zero value.
  t_var(std::string name_, uint32_t type_, const void* source);

  // The value as a float: t_dword as unsigned, t_qword and t_int64 as signed 64-bit, t_int32 as
  // signed, t_float32 and t_calc as their bits, t_float64 rounded; t_string and unknown codes 0.
  float AsFloat() const;

  uint32_t Low32() const { return static_cast<uint32_t>(value); }
  void SetLow32(uint32_t v) { value = (value & 0xFFFFFFFF00000000ull) | v; }
};
