// Words and numbers of the stand-ins' line-based text files (model files, the weapon table):
// blank-separated words, decimal floats, and unsigned numbers in decimal or with a "0x" prefix.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

namespace outside {

// The next blank-separated word of the line, or an empty view at its end.
inline std::string_view NextWord(std::string_view& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  size_t end = line.find_first_of(" \t", start);
  if (end == std::string_view::npos) end = line.size();
  const std::string_view word = line.substr(start, end - start);
  line.remove_prefix(end);
  return word;
}

// Every blank-separated word of the line.
inline std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::string_view w = NextWord(line); !w.empty(); w = NextWord(line)) words.push_back(w);
  return words;
}

// A finite decimal float filling the whole word (from_chars takes no leading '+'; the files
// never need one).
inline bool ParseFloat(std::string_view word, float& out) {
  if (word.empty()) return false;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && p == word.data() + word.size() && std::isfinite(out);
}

// An unsigned number filling the whole word, decimal or hexadecimal after "0x".
inline bool ParseUnsigned(std::string_view word, uint32_t& out) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  if (word.empty()) return false;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
  return ec == std::errc() && p == word.data() + word.size();
}

}  // namespace outside
