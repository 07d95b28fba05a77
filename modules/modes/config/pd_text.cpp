#include "pd_text.h"

#include "kernel.h"
#include "utils.h"

namespace pd_text {

std::string cp1251(std::u16string_view text) {
  std::string out;
  FromWide(out, text);
  return out;
}

void line(std::string& out, std::string_view text) {
  out.append(text);
  out += "\r\n";
}

void comment(std::string& out, std::string_view indent, std::u16string_view text) {
  out.append(indent);
  out += "//";
  line(out, cp1251(text));
}

std::string field(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == ';' || c == '{' || c == '}' || c == '%' || c == '\r' || c == '\n') {
      out[i] = '_';
    } else if (c == '/' && i + 1 < out.size() && (out[i + 1] == '/' || out[i + 1] == '*')) {
      out[i] = '_';
      out[i + 1] = '_';
      ++i;
    }
  }
  return out;
}

bool whole_field(std::string_view text) { return field(text) == text; }

std::string leading_field(std::string_view text) {
  std::string out = field(text);
  const size_t first = out.find_first_not_of(" \t");
  if (first != std::string::npos && out[first] == '#') out[first] = '_';
  return out;
}

bool write_file(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  // The new file takes the old one's place writable; a link standing there is replaced by it,
  // and whatever the link leads to is neither written nor made writable.
  return plat::write_file_replacing(path, text.data(), text.size(), plat::t_replace_mode::WRITABLE);
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace pd_text
