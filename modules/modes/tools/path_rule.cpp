#include "path_rule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool has_control(std::string_view text) { return std::any_of(text.begin(), text.end(), is_control); }

bool is_absolute(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool has_parent_component(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

bool field_stays_inside(std::string_view field) {
  // ".." anywhere is refused, not only as a whole component: the base it is joined to may lack
  // its trailing separator, and "x.." then ends a name the field continues.
  return !is_absolute(field) && field.find("..") == std::string_view::npos && !has_control(field);
}

std::string printable(std::string_view text) {
  if (!has_control(text)) return std::string(text);
  std::string out;
  for (char c : text) {
    if (!is_control(c)) {
      out += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += hex;
  }
  return out;
}
