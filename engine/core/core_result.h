// Result codes thrown inside engine operations and returned as codes at their boundary.
#pragma once

#include <cstdint>

namespace core {

enum t_result : int32_t {
  RES_OK = 0,           // success; the ordinary result of a message handler
  RES_FAIL = 1,         // failed, or bad data
  RES_UNAVAILABLE = 2,  // could not be obtained
};

}  // namespace core
