// The system's texts are in its one-byte code page (1251): a text that holds the UTF-8 bytes of
// a character the code page has shows as two or three wrong letters ("tankвЂ™s" for "tank’s").
// Looked for in every shipped data file of the demo (texts, tables and program caches) and in every
// narrow string literal of the program's sources (the texts the dialogs and screens show).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "utils.h"

namespace {

namespace fs = std::filesystem;

// The characters outside ASCII that the code page holds in one byte.
const std::set<char32_t>& CodePageCharacters() {
  static const std::set<char32_t> characters = [] {
    std::set<char32_t> out;
    for (int b = 0x80; b <= 0xFF; ++b)
      for (char16_t c : ToWide(std::string(1, static_cast<char>(b))))
        if (c >= 0x80) out.insert(c);
    return out;
  }();
  return characters;
}

// The places where the bytes hold a UTF-8 sequence of a character the code page has in one byte,
// each with the bytes around it.
std::vector<std::string> Utf8Characters(const std::string& bytes) {
  std::vector<std::string> found;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
    if (!length || i + length > bytes.size()) continue;
    char32_t c = lead & (length == 2 ? 0x1Fu : 0x0Fu);
    bool valid = true;
    for (size_t k = 1; k < length && valid; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      valid = (next & 0xC0u) == 0x80u;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (!valid || !CodePageCharacters().count(c)) continue;
    const size_t from = i > 16 ? i - 16 : 0;
    found.push_back(bytes.substr(from, i + length + 16 - from));
  }
  return found;
}

// The narrow string literals of a C++ source, escapes decoded; comments, character literals and
// the wide and UTF-8 literals (which the code converts) are passed over.
std::vector<std::string> NarrowLiterals(const std::string& source) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (c == '/' && i + 1 < n && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < n && source[i + 1] == '*') {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    if (c != '"' && c != '\'') {
      ++i;
      continue;
    }
    // The literal's prefix: u, U, L or u8 make it no narrow text; R makes it raw.
    size_t p = i;
    while (p > 0 && (std::isalnum(static_cast<unsigned char>(source[p - 1])) || source[p - 1] == '_')) --p;
    const std::string prefix = source.substr(p, i - p);
    if (c == '"' && !prefix.empty() && prefix.back() == 'R') {
      const size_t open = source.find('(', i);
      const std::string close = ")" + source.substr(i + 1, open - i - 1) + "\"";
      const size_t end = source.find(close, open);
      if (open == std::string::npos || end == std::string::npos) break;
      if (prefix == "R") out.push_back(source.substr(open + 1, end - open - 1));
      i = end + close.size();
      continue;
    }
    std::string text;
    size_t j = i + 1;
    for (; j < n && source[j] != c && source[j] != '\n'; ++j) {
      if (source[j] != '\\' || j + 1 >= n) {
        text += source[j];
        continue;
      }
      const char e = source[++j];
      if (e == 'x') {
        unsigned value = 0;
        while (j + 1 < n && std::isxdigit(static_cast<unsigned char>(source[j + 1])))
          value = value * 16 + static_cast<unsigned>(std::stoi(std::string(1, source[++j]), nullptr, 16));
        text += static_cast<char>(value & 0xFFu);
      } else if (e >= '0' && e <= '7') {
        unsigned value = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2 && j + 1 < n && source[j + 1] >= '0' && source[j + 1] <= '7'; ++k)
          value = value * 8 + static_cast<unsigned>(source[++j] - '0');
        text += static_cast<char>(value & 0xFFu);
      } else {
        text += e;
      }
    }
    const bool wide = prefix == "u" || prefix == "U" || prefix == "L" || prefix == "u8";
    if (c == '"' && !wide) out.push_back(text);
    i = j + 1;
  }
  return out;
}

TEST(ShippedTextTest, FindsTheUtf8OfACodePageCharacterAndNothingInCodePageText) {
  EXPECT_EQ(Utf8Characters("tank\xE2\x80\x99s").size(), 1u);  // ’ as UTF-8
  EXPECT_EQ(Utf8Characters("\xD0\x9A").size(), 1u);           // К as UTF-8
  // Code page text: ’, and a capital К before » (bytes that happen to be UTF-8 of a character
  // the code page has not).
  EXPECT_TRUE(Utf8Characters("tank\x92s \xAB\xCA\xBB").empty());
  EXPECT_EQ(NarrowLiterals("a(\"x\\xE2\\x80\\x99\"); // \"no\"\n'\"'; u\"w\" u8\"v\" R\"(r)\" /* \"c\" */"),
            (std::vector<std::string>{"x\xE2\x80\x99", "r"}));
}

TEST(ShippedTextTest, DemoDataHoldsNoUtf8OfCodePageCharacters) {
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CORE_SOURCE_DIR "/data/demo")) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    // Pictures, sounds and movies hold no text.
    if (ext == ".bmp" || ext == ".wav" || ext == ".avi" || ext == ".ogg" || ext == ".tga") continue;
    ++files;
    for (const std::string& at : Utf8Characters(test_support::read_file(entry.path().string())))
      ADD_FAILURE() << entry.path() << ": UTF-8 in code page text near \"" << at << "\"";
  }
  EXPECT_GT(files, 10u);
}

TEST(ShippedTextTest, SourceLiteralsHoldNoUtf8OfCodePageCharacters) {
  size_t literals = 0;
  for (const char* area : {"engine", "host", "interfaces", "modules", "outside", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(CORE_SOURCE_DIR) / area)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      for (const std::string& literal : NarrowLiterals(test_support::read_file(entry.path().string()))) {
        ++literals;
        for (const std::string& at : Utf8Characters(literal))
          ADD_FAILURE() << entry.path() << ": UTF-8 in the literal near \"" << at << "\"";
      }
    }
  }
  EXPECT_GT(literals, 1000u);
}

}  // namespace
