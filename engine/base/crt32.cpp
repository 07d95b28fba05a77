#include "crt32.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace crt {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Shared scanner: sign, base prefix and digits. The magnitude saturates at 2^32 (more than any
// 32-bit result needs), so overflow is seen without wrapping.
struct t_scan {
  bool negative = false;
  bool any = false;
  uint64_t magnitude = 0;
  bool overflow = false;
  const char* end = nullptr;
};

t_scan scan_integer(const char* text, int base) {
  t_scan r;
  r.end = text;
  const char* p = text;
  if (base < 0 || base == 1 || base > 36) return r;
  while (is_space(*p)) ++p;
  if (*p == '+' || *p == '-') {
    r.negative = *p == '-';
    ++p;
  }
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  for (;; ++p) {
    int d = digit_value(*p);
    if (d >= base) break;
    r.any = true;
    r.magnitude = r.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (r.magnitude > 0xFFFFFFFFull) {
      r.overflow = true;
      r.magnitude = 0x100000000ull;
    }
  }
  if (r.any) r.end = p;
  return r;
}

uint32_t g_rand_state = 1;

}  // namespace

int32_t strtol32(const char* text, const char** end, int base) {
  t_scan s = scan_integer(text, base);
  if (end) *end = s.end;
  if (!s.any) return 0;
  if (s.negative) {
    if (s.overflow || s.magnitude > 0x80000000ull) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(-static_cast<int64_t>(s.magnitude));
  }
  if (s.overflow || s.magnitude > 0x7FFFFFFFull) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(s.magnitude);
}

uint32_t strtoul32(const char* text, const char** end, int base) {
  t_scan s = scan_integer(text, base);
  if (end) *end = s.end;
  if (!s.any) return 0;
  if (s.overflow) return 0xFFFFFFFFu;
  uint32_t v = static_cast<uint32_t>(s.magnitude);
  return s.negative ? 0u - v : v;
}

double strtod(const char* text, const char** end) {
  // Fast path for decimal text: from_chars is exact and independent of the locale. Hexadecimal
  // text and values beyond the double range go through the C library below.
  const char* p = text;
  while (is_space(*p)) ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) && *digits != '+' && *digits != '-') {
    double v = 0;
    const char* stop = text + std::strlen(text);
    auto r = std::from_chars(digits, stop, v);
    if (r.ec == std::errc()) {
      if (end) *end = r.ptr;
      return *p == '-' ? -v : v;
    }
    if (r.ec == std::errc::invalid_argument && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
      if (end) *end = text;
      return 0.0;
    }
  }
  // The C library's strtod reads the decimal mark of the current locale; a locale set by some
  // part of the process must not change how files read, so a ',' locale is bridged by
  // replacing '.' in a copy.
  const char* mark = std::localeconv()->decimal_point;
  if (mark && mark[0] == '.' && mark[1] == 0) {
    char* e = nullptr;
    double v = std::strtod(text, &e);
    if (end) *end = e;
    return v;
  }
  std::string copy(text);
  for (char& c : copy)
    if (c == '.') c = mark[0];
  char* e = nullptr;
  double v = std::strtod(copy.c_str(), &e);
  if (end) *end = text + (e - copy.c_str());
  return v;
}

int rand() {
  g_rand_state = g_rand_state * 214013u + 2531011u;
  return static_cast<int>((g_rand_state >> 16) & 0x7FFFu);
}

void srand(uint32_t seed) { g_rand_state = seed; }

int32_t trunc_to_int32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

}  // namespace crt
