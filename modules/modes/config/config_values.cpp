// The value-to-text functions that the configuration service shares with the main menu.
#include <iomanip>
#include <sstream>

#include "crt32.h"
#include "t_config.h"

namespace {

// atoi as the system's runtime gives it: a 32-bit strtol of base 10.
uint32_t to_number(const std::string& text) { return static_cast<uint32_t>(crt::strtol32(text.c_str(), nullptr, 10)); }

}  // namespace

std::string value_to_text(uint32_t value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

std::string resolution_text(uint32_t width, uint32_t height) {
  return value_to_text(width) + "x" + value_to_text(height);
}

void parse_resolution(const std::string& text, uint32_t* width, uint32_t* height) {
  const size_t x = text.find('x');
  const std::string first = x == std::string::npos ? text : text.substr(0, x);
  const std::string second = x == std::string::npos ? text : text.substr(x + 1);
  if (width) *width = to_number(first);
  if (height) *height = to_number(second);
}

std::string float_to_text(float value) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << std::setw(3) << value;
  return s.str();
}
