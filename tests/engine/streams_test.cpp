// The stream routines' byte format and budgets, and the file walk.
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures.h"
#include "h_objman.h"
#include "streams.h"

namespace {

std::stringstream Bytes(const std::string& b) {
  return std::stringstream(b, std::ios::in | std::ios::out | std::ios::binary);
}

TEST(StreamsTest, StringFormatAndBudget) {
  std::stringstream s;
  WriteString(s, "");
  EXPECT_EQ(s.str(), std::string(4, '\0'));
  std::string text = "keep";
  uint32_t budget = 10;
  ReadString(s, text, &budget);
  EXPECT_EQ(text, "");
  EXPECT_EQ(budget, 6u);

  std::stringstream t;
  WriteDword(t, 0x04030201);
  WriteString(t, "abc");
  EXPECT_EQ(t.str(), std::string("\x01\x02\x03\x04\x03\0\0\0abc", 11));
}

TEST(StreamsTest, ReadsOverBudgetFailAndConsume) {
  // ReadDword with a budget of 3: false, budget unchanged, 4 bytes consumed.
  auto s = Bytes(std::string("\x01\0\0\0\x02\0\0\0", 8));
  uint32_t v = 99, budget = 3;
  EXPECT_FALSE(ReadDword(s, &v, &budget));
  EXPECT_EQ(v, 99u);
  EXPECT_EQ(budget, 3u);
  EXPECT_TRUE(ReadDword(s, &v));
  EXPECT_EQ(v, 2u);

  // A string longer than the budget: unchanged, budget lowered by 4, up to 256 bytes skipped.
  std::string payload(300, 'x');
  auto t = Bytes(std::string("\x2c\x01\0\0", 4) + payload + "tail");
  std::string text = "default";
  budget = 100;
  ReadString(t, text, &budget);
  EXPECT_EQ(text, "default");
  EXPECT_EQ(budget, 96u);
  EXPECT_EQ(static_cast<int>(t.tellg()), 4 + 256);

  // Past the end: true, the target keeps its value.
  auto e = Bytes("");
  v = 5;
  EXPECT_TRUE(ReadDword(e, &v));
  EXPECT_EQ(v, 5u);
}

TEST(StreamsTest, DamagedLengthAllocatesOnlyWhatTheStreamHolds) {
  auto s = Bytes(std::string("\xff\xff\xff\xff", 4) + "short");
  std::string text;
  ReadString(s, text);  // no budget: the length promises 4 GB
  EXPECT_EQ(text, "short");
}

TEST(StreamsTest, ReadLinkNamesStoredAgainstExpected) {
  std::stringstream s;
  WriteDword(s, 3);
  WriteString(s, "a:1");
  WriteString(s, "b:2");
  WriteString(s, "c:3");
  std::string n1 = "d1", n2 = "d2";
  std::string* names[] = {&n1, &n2};
  ReadLinkNames(s, names, 2);
  EXPECT_EQ(n1, "a:1");
  EXPECT_EQ(n2, "b:2");
  std::string rest;
  ReadString(s, rest);
  EXPECT_EQ(rest, "c:3");  // the third name stays in the stream

  std::stringstream t;
  WriteDword(t, 1);
  WriteString(t, "x:1");
  n1 = "d1";
  n2 = "d2";
  ReadLinkNames(t, names, 2);
  EXPECT_EQ(n1, "x:1");
  EXPECT_EQ(n2, "d2");  // keeps its default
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
  EXPECT_EQ(EnumFiles(root, "*.so", &c, true), 4);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"A", root + "/A.SO"},
      {"b", root + "/b.so"},
      {"inner", root + "/plain.so/inner.so"},  // a folder whose own name matches is searched
      {"skip", root + "/skip.so"},
      {"two", root + "/two.dots.so"}};
  EXPECT_EQ(c.seen, expected);
  c.seen.clear();
  EXPECT_EQ(EnumFiles(root, "*.so", &c, false), 3);
  EXPECT_EQ(EnumFiles(root + "/none", "*", &c, true), 0);
}

}  // namespace
