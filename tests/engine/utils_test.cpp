// String, path, number and code page helpers, and the 32-bit C runtime conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "crt32.h"
#include "file_size_limit.h"
#include "kernel.h"
#include "temp_dir.h"
#include "utils.h"

namespace {

// Pins the edge cases of the helpers one family at a time: flags, clamps and rounding, then text,
// tokens and paths, then code page 1251, file copying and the 32-bit C runtime functions. Most
// tests are plain calls with literal results. The copy tests work on real files in their own
// scratch folder, and the random number test relies on state kept between calls, so its seeding
// has to come before the draws.
TEST(UtilsTest, FlagsAndClamps) {
  EXPECT_TRUE(HasFlags(0x6, 0x2));
  // 0x6 has bit 1 but not bit 0, so one shared bit is not enough; the whole mask must be present,
  // which an empty mask trivially is.
  EXPECT_FALSE(HasFlags(0x6, 0x3));
  EXPECT_TRUE(HasFlags(0, 0));
  EXPECT_EQ(ClampI(5, 10, 0), 10);  // low wins when low > high
  EXPECT_EQ(ClampI(-5, -2, 7), -2);
  EXPECT_EQ(ClampU(9, 1, 4), 4u);
  EXPECT_EQ(ClampF(0.5f, 0.0f, 1.0f), 0.5f);
  EXPECT_EQ(ClampF(2.0f, 3.0f, 1.0f), 3.0f);
  EXPECT_EQ(MinF(1.0f, 2.0f), 1.0f);
  EXPECT_EQ(MaxU(1, 2), 2u);
  // Negative zero compares equal to zero, so the sign has to be taken from the sign bit and not
  // from a test for less than zero.
  EXPECT_EQ(float_copysign(2.0f, -0.0f), -2.0f);
  EXPECT_EQ(float_abs(-3.5f), 3.5f);
}

TEST(UtilsTest, RoundToIntHalvesAwayFromZero) {
  // 0.49999997f is the float just below one half: adding 0.5f in float arithmetic rounds up to 1,
  // so a plain add-and-truncate would give 1 and not 0. Values out of range and NaN both give
  // INT32_MIN.
  struct {
    float x;
    int32_t want;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.49999997f, 0}, {1e10f, INT32_MIN}, {NAN, INT32_MIN}};
  for (auto& c : cases) EXPECT_EQ(RoundToInt(c.x), c.want) << c.x;
}

TEST(UtilsTest, CaseConversionOfCodePage1251) {
  std::string s = "abz\xE0\xFF\xB8\xC0Z1";
  ToUpper(s);
  // The letters E0 to FF move down by 0x20, but B8 lies outside that block and stays as it is.
  EXPECT_EQ(s, "ABZ\xC0\xDF\xB8\xC0Z1");
  std::string t = "AbZ\xC0";
  ToLower(t);
  EXPECT_EQ(t, "abz\xC0");  // only A to Z, as the C locale lower-cases
}

TEST(UtilsTest, Trim) {
  std::string s = "  a b  ";
  Trim(s, " ");
  EXPECT_EQ(s, "a b");
  s = "   ";
  Trim(s, " ");
  EXPECT_EQ(s, "");
  s = "\t x";
  // An empty set of characters trims nothing.
  TrimLeft(s, "");
  EXPECT_EQ(s, "\t x");
  TrimLeft(s, " \t");
  EXPECT_EQ(s, "x");
  s = "x;;";
  TrimRight(s, ";");
  EXPECT_EQ(s, "x");
}

TEST(UtilsTest, NextTokenLoop) {
  std::string src = "a, b", tok;
  EXPECT_TRUE(NextToken(src, tok, ",", " \t"));
  EXPECT_EQ(tok, "a");
  // The rest of the source keeps its leading space; blanks are trimmed from the token only when it
  // is taken.
  EXPECT_EQ(src, " b");
  EXPECT_TRUE(NextToken(src, tok, ",", " \t"));
  EXPECT_EQ(tok, "b");
  EXPECT_EQ(src, "");
  EXPECT_FALSE(NextToken(src, tok, ",", " \t"));
  EXPECT_EQ(tok, "");

  // An empty token between two delimiters still gives true while text remains.
  src = ",x";
  EXPECT_TRUE(NextToken(src, tok, ",", " "));
  EXPECT_EQ(tok, "");
  EXPECT_EQ(src, "x");

  // A delimiter of two characters splits only at that pair.
  src = "a:b::c";
  EXPECT_TRUE(NextToken(src, tok, "::", ""));
  EXPECT_EQ(tok, "a:b");
  EXPECT_EQ(src, "c");

  // An empty delimiter is never found, so a caller's loop ends.
  src = "abc";
  EXPECT_TRUE(NextToken(src, tok, "", ""));
  EXPECT_EQ(tok, "abc");
  EXPECT_FALSE(NextToken(src, tok, "", ""));
}

TEST(UtilsTest, ShortenText) {
  std::string text = "abcdefghijklmnopqrst", out;  // 20 characters
  // The three dots count towards the limit: 10 leaves 7 characters, 3 from the front and 4 from
  // the end. An odd remainder gives the extra one to the end.
  ShortenText(text, out, 10);
  EXPECT_EQ(out, "abc...qrst");
  ShortenText(text, out, 11);
  EXPECT_EQ(out.size(), 11u);
  EXPECT_EQ(out, "abcd...qrst");
  // A limit of 4 returns the text whole, although it is longer than that; 5 is the smallest limit
  // tried here that shortens.
  ShortenText(text, out, 4);
  EXPECT_EQ(out, text);
  ShortenText(text, out, 20);
  EXPECT_EQ(out, text);
  ShortenText(text, out, 5);
  EXPECT_EQ(out, "a...t");
}

TEST(UtilsTest, SplitPath) {
  std::string d, f, n, e;
  // Both slash kinds separate folders. The drive keeps its colon, the folder its last separator
  // and the extension its dot, so the four parts joined give the path back.
  SplitPathParts("C:\\data\\levels/level1.ca", &d, &f, &n, &e);
  EXPECT_EQ(d, "C:");
  EXPECT_EQ(f, "\\data\\levels/");
  EXPECT_EQ(n, "level1");
  EXPECT_EQ(e, ".ca");
  // The dot belongs to the folder, so it starts no extension.
  SplitPathParts("dir.v2/name", &d, &f, &n, &e);
  EXPECT_EQ(d, "");
  EXPECT_EQ(f, "dir.v2/");
  EXPECT_EQ(n, "name");
  EXPECT_EQ(e, "");
  SplitPathParts("a.b.pd", nullptr, nullptr, &n, &e);
  EXPECT_EQ(n, "a.b");
  EXPECT_EQ(e, ".pd");
  std::string folder, file;
  SplitPath("D:x/y.txt", folder, file);
  EXPECT_EQ(folder, "D:x/");
  EXPECT_EQ(file, "y.txt");
}

TEST(UtilsTest, CodePage1251RoundTrip) {
  std::string all;
  // Zero is left out because FromWide gets only a pointer and stops at the terminator; byte b
  // therefore sits at index b - 1.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string w = ToWide(all);
  ASSERT_EQ(w.size(), 255u);
  EXPECT_EQ(w[0x41 - 1], u'A');
  EXPECT_EQ(w[0xC0 - 1], u'\u0410');
  EXPECT_EQ(w[0xFF - 1], u'\u044F');
  EXPECT_EQ(w[0xB8 - 1], u'\u0451');
  EXPECT_EQ(w[0x88 - 1], u'\u20AC');
  EXPECT_EQ(w[0xB9 - 1], u'\u2116');
  std::string back;
  FromWide(back, w.c_str());
  EXPECT_EQ(back, all);

  char16_t buf[4] = {1, 1, 1, 1};
  ToWide(buf, "\xE0z");
  EXPECT_EQ(buf[0], u'\u0430');
  EXPECT_EQ(buf[1], u'z');
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 1);  // nothing written past the terminator

  // Characters outside the code page become a question mark, and the surrogate pair of U+1F600
  // gives one mark, not two.
  FromWide(back, u"\u00E9x\U0001F600y\u4E00");
  EXPECT_EQ(back, "?x?y?");
}

TEST(UtilsTest, CopyFileData) {
  std::string dir = test_support::make_temp_dir();
  std::string src = dir + "/src.bin", dst = dir + "/dst.bin";
  std::string bytes(3 * 1048576 + 17, '\0');
  // The shifted term makes neighbouring 4096-byte stretches differ; i * 7 alone repeats every 256
  // bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12));
  test_support::write_file(src, bytes);
  test_support::write_file(dst, "old content that is longer");
  // A read-only target must still be replaced.
  plat::set_file_attributes(dst, plat::FA_READONLY);
  EXPECT_EQ(CopyFileData(src, dst), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(test_support::read_file(dst), bytes);

  test_support::write_file(src, "");
  // Zero is also the result of copying an empty source, so the content of the target has to show
  // that the copy took place.
  EXPECT_EQ(CopyFileData(src, dst), 0);
  EXPECT_EQ(test_support::read_file(dst), "");

  test_support::write_file(dst, "keep");
  EXPECT_EQ(CopyFileData(dir + "/missing", dst), 0);
  EXPECT_EQ(test_support::read_file(dst), "keep");  // untouched when the source is missing
  EXPECT_EQ(CopyFileData(src, dir + "/no/such/folder/x"), 0);
}

// A copy that cannot be written whole (the disk fills up) leaves the old target as it was and
// says so with 0; nothing of the copy is left beside it.
TEST(UtilsTest, CopyFileDataThatFailsKeepsTheOldTarget) {
  const std::string dir = test_support::make_temp_dir();
  const std::string src = dir + "/src.bin", dst = dir + "/dst.bin";
  test_support::write_file(src, std::string(3 * 1048576, 'n'));
  test_support::write_file(dst, "the old profile");
  int64_t copied = -1;
  {
    // The limit stops the 3 MiB copy after the first MiB and 100 bytes. The inner scope ends it
    // before the checks below.
    test_support::t_file_size_limit limit(1048576 + 100);
    copied = CopyFileData(src, dst);
  }
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(test_support::read_file(dst), "the old profile");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  // Only source and target may remain; a leftover partial copy would be a third file.
  EXPECT_EQ(files, 2u);
  // A target that is a folder takes no copy.
  std::filesystem::create_directory(dir + "/folder");
  EXPECT_EQ(CopyFileData(src, dir + "/folder"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
}

TEST(Crt32Test, StrtolAndStrtoulAre32Bit) {
  // The last column is the number of characters consumed, 0 when nothing converts. Base 0 picks
  // the base from the prefix, so "08" is octal and stops at the 8, and "0xg" yields just its "0".
  struct {
    const char* text;
    int32_t l;
    uint32_t ul;
    int used;
  } cases[] = {
      {"010", 8, 8, 3},
      {"08", 0, 0, 1},
      {"0x1F", 31, 31, 4},
      {"0X1fz", 31, 31, 4},
      {"0xg", 0, 0, 1},
      {"-1", -1, 4294967295u, 2},
      {"  +42abc", 42, 42, 5},
      {"4294967295", INT32_MAX, 4294967295u, 10},
      {"4294967296", INT32_MAX, 4294967295u, 10},
      {"-4294967296", INT32_MIN, 4294967295u, 11},
      {"2147483648", INT32_MAX, 2147483648u, 10},
      {"-2147483648", INT32_MIN, 2147483648u, 11},
      {"-2147483649", INT32_MIN, 2147483647u, 11},
      {"true", 0, 0, 0},
      {"", 0, 0, 0},
      {"-", 0, 0, 0},
  };
  for (auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(crt::strtol32(c.text, &end, 0), c.l) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
    // A minus sign wraps modulo 2^32 when the magnitude fits: -2147483649 becomes 2147483647. A
    // magnitude beyond 32 bits gives 4294967295, with or without the sign.
    EXPECT_EQ(crt::strtoul32(c.text, &end, 0), c.ul) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
  }
  EXPECT_EQ(crt::strtol32("ff", nullptr, 16), 255);
  EXPECT_EQ(crt::strtol32("z", nullptr, 36), 35);
}

TEST(Crt32Test, RandIs15BitAndSeeded) {
  crt::srand(1);
  int first[5];
  for (int& v : first) v = crt::rand();
  // The first values after seeding with 1.
  EXPECT_EQ(first[0], 41);
  EXPECT_EQ(first[1], 18467);
  EXPECT_EQ(first[2], 6334);
  crt::srand(1);
  for (int v : first) EXPECT_EQ(crt::rand(), v);
  // Both start at the opposite end of the range, so only real draws can bring them to 0 and 32767.
  int lo = 32767, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    int v = crt::rand();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
}

TEST(Crt32Test, TruncToInt32) {
  EXPECT_EQ(crt::trunc_to_int32(-2.9), -2);
  // The fraction is dropped before the range matters: 2147483647.9 still fits, while 2147483648.0
  // does not and gives INT32_MIN.
  EXPECT_EQ(crt::trunc_to_int32(2147483647.9), 2147483647);
  EXPECT_EQ(crt::trunc_to_int32(2147483648.0), INT32_MIN);
  EXPECT_EQ(crt::trunc_to_int32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(crt::trunc_to_int32(NAN), INT32_MIN);
  // An exponent mark without digits is not part of the number.
  EXPECT_EQ(crt::strtod("1e", nullptr), 1.0);
  EXPECT_EQ(crt::strtod("2pi", nullptr), 2.0);
}

}  // namespace
