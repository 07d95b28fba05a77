#include "path_rule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "kernel.h"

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

bool names_an_entry(std::string_view field) {
  size_t start = 0;
  while (start < field.size()) {
    size_t end = start;
    while (end < field.size() && !is_separator(field[end])) ++end;
    const std::string_view part = field.substr(start, end - start);
    if (!part.empty() && part != ".") return true;
    start = end + 1;
  }
  return false;
}

bool resolves_inside(const std::string& base, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A base that is not there yet (a folder the patch makes) is resolved as far as it exists.
  const fs::path real_base = fs::weakly_canonical(fs::absolute(plat::native_path(base.empty() ? "." : base), ec), ec);
  if (ec) return false;
  // The deepest part of the path that exists, resolved; the rest is appended as written (it
  // holds no ".." when the field passed field_stays_inside).
  fs::path existing = fs::absolute(plat::native_path(path), ec).lexically_normal();
  if (ec) return false;
  fs::path rest;
  while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec))) {
    rest = existing.filename() / rest;
    const fs::path parent = existing.parent_path();
    if (parent == existing) return false;
    existing = parent;
  }
  const fs::path real = fs::weakly_canonical(existing, ec);
  if (ec) return false;
  const fs::path full = (real / rest).lexically_normal();
  auto b = real_base.begin(), f = full.begin();
  for (; b != real_base.end(); ++b, ++f)
    if (f == full.end() || *b != *f) return false;
  return true;
}

namespace {

// A byte the terminal may take for something other than a letter: a control byte, or one of
// 0x80 to 0xFF (C1 controls where the terminal reads single bytes, broken sequences where it
// reads UTF-8, letters of another code page either way).
bool needs_escape(char c) { return is_control(c) || static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

std::string printable(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), needs_escape)) return std::string(text);
  std::string out;
  for (char c : text) {
    if (!needs_escape(c)) {
      out += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += hex;
  }
  return out;
}
