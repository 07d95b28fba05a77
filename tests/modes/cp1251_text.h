// Text of the tests in the system's one-byte code page.
#pragma once

#include <string>

#include "utils.h"

inline std::string Cp1251(const char16_t* text) {
  std::string out;
  FromWide(out, text);
  return out;
}
