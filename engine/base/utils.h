// String, path and number helpers that every module calls. Strings are bytes of the system's
// single-byte code page (1251); wide text is UTF-16 (char16_t).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "t_math.h"

// ---- flags and numbers -------------------------------------------------------------------

// True when every bit of mask is set in value; a zero mask gives true.
inline bool HasFlags(uint32_t value, uint32_t mask) { return (value & mask) == mask; }

inline float MinF(float a, float b) { return a < b ? a : b; }
inline float MaxF(float a, float b) { return a > b ? a : b; }
// MaxF(MinF(value, high), low): low wins when low > high.
inline float ClampF(float value, float low, float high) { return MaxF(MinF(value, high), low); }
inline uint32_t MinU(uint32_t a, uint32_t b) { return a < b ? a : b; }
inline uint32_t MaxU(uint32_t a, uint32_t b) { return a > b ? a : b; }
inline uint32_t ClampU(uint32_t value, uint32_t low, uint32_t high) { return MaxU(MinU(value, high), low); }
inline int32_t MinI(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t MaxI(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t ClampI(int32_t value, int32_t low, int32_t high) { return MaxI(MinI(value, high), low); }

inline float float_abs(float x) { return std::fabs(x); }
// The magnitude of x with the sign of s.
inline float float_copysign(float x, float s) { return std::copysign(x, s); }
// Rounds half away from zero: the integer part of x + 0.5 (x >= 0) or of x - 0.5 (x < 0).
// NaN and values beyond the 32-bit range give INT32_MIN.
int32_t RoundToInt(float x);

// ---- strings ---------------------------------------------------------------------------

// Lower-cases A to Z in place (the C locale's lower-casing); other bytes are kept.
void ToLower(std::string& text);
// Upper-cases in place: 'a'..'z' and the code page 1251 lower-case letters 0xE0..0xFF lose 32.
void ToUpper(std::string& text);
// Remove the characters of set from the front, the end, or both; an empty set does nothing.
void TrimLeft(std::string& text, std::string_view set);
void TrimRight(std::string& text, std::string_view set);
void Trim(std::string& text, std::string_view set);
// The text without the characters of set at its front and end.
std::string_view Trimmed(std::string_view text, std::string_view set);
// Splits off the text before the first occurrence of the whole delimiter into token (trimmed
// of trim_set); source keeps the text after the delimiter, or becomes empty when there is
// none. True while the source or the token is not empty. An empty delimiter is never found.
bool NextToken(std::string& source, std::string& token, std::string_view delimiter, std::string_view trim_set);

// Code page 1251 to UTF-16: writes text.size() + 1 characters (the terminator included) into
// out, which must hold that many.
void ToWide(char16_t* out, const std::string& text);
std::u16string ToWide(const std::string& text);
// UTF-16 to code page 1251, one byte per character; characters the code page lacks (a
// surrogate pair counts as one) become '?'. text is null-terminated.
void FromWide(std::string& out, const char16_t* text);
void FromWide(std::string& out, std::u16string_view text);

// ---- paths and files ---------------------------------------------------------------------

// Splits a path into drive ("C:"), folder (up to and including the last '\' or '/'), name and
// extension (from the last '.' of the last part, dot included). Null outputs are skipped;
// absent parts are empty.
void SplitPathParts(const std::string& path, std::string* drive, std::string* folder, std::string* name,
                    std::string* extension);
// folder = drive + folder, file = name + extension.
void SplitPath(const std::string& path, std::string& folder, std::string& file);
// A text longer than max (max >= 5) becomes its first (max - 3) / 2 characters, "..." and its
// end, exactly max characters in all; any other text is copied unchanged.
void ShortenText(const std::string& text, std::string& out, unsigned max);
// Copies a file's bytes over the target (a read-only target is made writable first) through a
// temporary file beside it that then takes its place. Returns the number of bytes copied: 0 when
// either file cannot be opened or a read or write fails (the target is then as it was), and for
// an empty source.
int64_t CopyFileData(const std::string& source, const std::string& target);
