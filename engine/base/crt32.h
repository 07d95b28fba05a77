// The C runtime semantics that stored files and results depend on, made explicit: a 32-bit
// `long` for strtol/strtoul, a process-wide 15-bit rand (0..32767) with srand, and the
// conversion of a float to a 32-bit integer as the processor's truncating conversion gives it.
#pragma once

#include <cstdint>

namespace crt {

// strtol with a 32-bit long: leading white space, an optional sign, then digits in the base
// (0: "0x"/"0X" hexadecimal, a leading "0" octal, else decimal; 2..36 as given). Conversion
// stops at the first character that does not fit; no digits gives 0 (end = text). A value
// beyond the range gives INT32_MAX or INT32_MIN. end, when given, receives the first
// character not used.
int32_t strtol32(const char* text, const char** end, int base);

// strtoul with a 32-bit unsigned long: as strtol32, but a leading '-' negates the value in
// 32 bits ("-1" gives 4294967295); a magnitude beyond 32 bits gives 4294967295 whatever the
// sign.
uint32_t strtoul32(const char* text, const char** end, int base);

// strtod: the leading valid part of a decimal (or hexadecimal) floating-point text; 0 when
// there is none. Independent of the process locale: the decimal mark is always '.'.
double strtod(const char* text, const char** end);

// The process-wide pseudo-random generator of the C runtime: 0..32767, seeded with srand;
// the sequence starts as if seeded with 1.
int rand();
void srand(uint32_t seed);
inline constexpr int RAND_MAX15 = 32767;

// Truncates toward zero to a 32-bit integer; NaN and values outside the 32-bit range give
// INT32_MIN, as the processor's conversion does (never undefined behaviour).
int32_t trunc_to_int32(double x);

}  // namespace crt
