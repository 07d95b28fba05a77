// The stream writers' byte format, and the file walk.
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures.h"
#include "h_objman.h"
#include "streams.h"

namespace {

// Checks the exact bytes the stream writers produce, then walks a real folder tree with EnumFiles.
// The walk sends MSG_FILE_FOUND to a collector object, whose handler records name and path and
// answers 0 or 1. The tests compare both the recorded list and the count returned.
TEST(StreamsTest, WritesLittleEndianWordsAndLengthPrefixedStrings) {
  std::stringstream s;
  WriteString(s, "");
  EXPECT_EQ(s.str(), std::string(4, '\0'));

  std::stringstream t;
  WriteDword(t, 0x04030201);
  WriteString(t, "abc");
  WriteFloat(t, 1.0f);
  // The length is given explicitly because the bytes contain zeros: 4 for the dword, 4 for the
  // length, 3 for "abc" and 4 for the float make 15.
  EXPECT_EQ(t.str(), std::string("\x01\x02\x03\x04\x03\0\0\0abc\0\0\x80\x3f", 15));
}

struct t_collector : h_object {
  explicit t_collector(i_objman* o) : h_object(o, "i_collect:c", 0) {
    static const t_handler_entry table[] = {{MSG_FILE_FOUND, Handler(&t_collector::OnFile), 0}};
    AddHandlers(table, 1);
  }
  std::vector<std::pair<std::string, std::string>> seen;
  int32_t OnFile(t_msg* m) {
    auto* f = static_cast<t_msg_file*>(m);
    seen.emplace_back(f->name, f->path);
    return f->name == "skip" ? 1 : 0;
  }
};

TEST(StreamsTest, EnumFilesMatchesFoldersByThePatternToo) {
  std::string root = test_support::make_temp_dir("enum");
  for (const char* f : {"b.so", "A.SO", "skip.so", "two.dots.so", "note.txt", "plain.so/inner.so", "sub/hidden.so"})
    test_support::write_file(root + "/" + f, "x");
  h_objman man("", test_support::make_temp_dir("empty"));
  t_collector c(&man);
  // Five files are seen but "skip" answers 1, so it is not counted.
  EXPECT_EQ(EnumFiles(root, "*.so", &c, true), 4);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"A", root + "/A.SO"},
      {"b", root + "/b.so"},
      {"inner", root + "/plain.so/inner.so"},  // a folder whose own name matches is searched
      {"skip", root + "/skip.so"},
      {"two", root + "/two.dots.so"}};
  EXPECT_EQ(c.seen, expected);
  c.seen.clear();
  // Without recursion "inner" drops out, leaving A, b and two counted.
  EXPECT_EQ(EnumFiles(root, "*.so", &c, false), 3);
  EXPECT_EQ(EnumFiles(root + "/none", "*", &c, true), 0);
}

}  // namespace
