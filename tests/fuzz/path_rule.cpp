// Paths of patch lists come from outside: a field the rule accepts, joined to a base folder that
// ends with a separator, must never lead outside that folder however the system reads it ('/'
// and '\' both separate, "." stays, ".." climbs). The text shown for a refused field holds no
// control byte and no byte of 0x80 to 0xFF.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "path_rule.h"

namespace {

// How deep below the base the field leads at its lowest point; -1 when it climbs above it.
int lowest_depth(std::string_view field) {
  int depth = 0, lowest = 0;
  size_t start = 0;
  while (start <= field.size()) {
    size_t end = start;
    while (end < field.size() && field[end] != '/' && field[end] != '\\') ++end;
    const std::string_view part = field.substr(start, end - start);
    if (part == "..") {
      --depth;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    if (depth < lowest) lowest = depth;
    start = end + 1;
  }
  return lowest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  if (field_stays_inside(field)) {
    // Joined to "base/" the field may neither begin at a root nor climb out of the base.
    if (lowest_depth(field) < 0) std::abort();
    if (!field.empty() && (field[0] == '/' || field[0] == '\\')) std::abort();
    if (field.find('\0') != std::string_view::npos) std::abort();
  }
  const std::string shown = printable(field);
  for (char c : shown)
    if (is_control(c) || static_cast<unsigned char>(c) >= 0x80) std::abort();
  return 0;
}
