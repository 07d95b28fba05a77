// ToWide and FromWide: text between code page 1251 and UTF-16, through the platform's table.
#include "ui_codepage.h"
#include "utils.h"

namespace {

constexpr char DEFAULT_CHAR = '?';

char16_t widen(unsigned char b) { return plat::cp1251_character(b); }

char narrow(char16_t c) {
  const int b = plat::cp1251_byte(c);
  return b < 0 ? DEFAULT_CHAR : static_cast<char>(b);
}

}  // namespace

void ToWide(char16_t* out, const std::string& text) {
  for (unsigned char b : text) *out++ = widen(b);
  *out = 0;
}

std::u16string ToWide(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = widen(static_cast<unsigned char>(text[i]));
  return out;
}

void FromWide(std::string& out, std::u16string_view text) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a surrogate pair is one character the code page lacks
      out.push_back(DEFAULT_CHAR);
      continue;
    }
    out.push_back(narrow(c));
  }
}

void FromWide(std::string& out, const char16_t* text) {
  FromWide(out, text ? std::u16string_view(text) : std::u16string_view());
}
