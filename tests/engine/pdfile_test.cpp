// The .pd reader: statements, comments, directives, blocks, lookups, variables and scanning.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <random>

#include "h_pdfile.h"
#include "log.h"
#include "temp_dir.h"

namespace {

std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> Texts(const h_pdfile& pd) {
  std::vector<std::string> out;
  for (const auto& s : pd.Statements()) out.push_back(s.text);
  return out;
}

class PdFileTest : public ::testing::Test {
 protected:
  std::string dir = test_support::make_temp_dir("pd");
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    test_support::write_file(path, bytes);
    return path;
  }
  // Loads the text as one file.
  int LoadText(h_pdfile& pd, const std::string& bytes, const std::string& name = "t.pd") {
    return pd.Load(Write(name, bytes));
  }
};

using V = std::vector<std::string>;

TEST_F(PdFileTest, StatementsAndComments) {
  struct {
    const char* text;
    V want;
  } cases[] = {
      {"a = 1; b=2;c", {"a = 1", "b=2", "c"}},
      {"a // note; x\nb;", {"a b"}},
      {"a// note; x\nb;", {"ab"}},  // a statement continues over lines, with no blank between
      {"a\n   b;", {"ab"}},         // blanks that open a continuation line are dropped
      {"a \t  b;", {"a b"}},        // runs of blanks and tabs become one blank
      {"a /* c */ b;", {"a  b"}},   // the blank after a comment follows a '/'
      {"a/*x;{}\n*/b;", {"ab"}},
      {" x;", {" x"}},     // a first byte that is a blank is kept
      {"x/*/y;", {"xy"}},  // '/', '*', '/' is a complete comment
      {"x/*/y*/z;", {"xy*/z"}},
      {"a/b*c;", {"a/b*c"}},
      {"{a;b}", {"{", "a", "b", "}"}},
      {"{ name ;}", {"{", "name ", "}"}},
      {"x = \"a;b\";", {"x = \"a", "b\""}},  // quotes mean nothing
      {"ab/* c *//* d */e;\nf;", {"abf"}},   // a "/" right after a comment begins a line comment
      {"ab/* c *//e\nf;", {"abf"}},          // ... a line comment right after a comment keeps "ab"
      {"a;;; ;b", {"a", "b"}},
      {"// only a comment\n  /* and another */\n\t\n", {}},
      {"/* c */ ", {" "}},    // the blank after a comment is kept
      {"a # b;", {"a # b"}},  // '#' inside a statement has no effect
      {"x /* never closed; y", {"x "}},
      {"tail without end", {"tail without end"}},
  };
  for (const auto& c : cases) {
    h_pdfile pd;
    int n = LoadText(pd, c.text);
    EXPECT_EQ(Texts(pd), c.want) << c.text;
    EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.text;
  }
}

TEST_F(PdFileTest, CrLfAndLfReadTheSame) {
  const std::string lf =
      "#define N 5\n"
      "// settings\n"
      "{ _video; // block\n"
      "  width = %N%0;\n"
      "  height = 768\n"
      "    ;\n"
      "  /* multi\n"
      "     line */ depth = 24;\n"
      "  { inner;\n"
      "    #def Q \"quoted\" \n"
      "    text = %Q%;\n"
      "  }\n"
      "}\n"
      "last";
  h_pdfile a, b;
  LoadText(a, lf, "lf.pd");
  LoadText(b, Crlf(lf), "crlf.pd");
  ASSERT_EQ(Texts(a), Texts(b));
  EXPECT_EQ(Texts(a), (V{"{", "_video", "width = 50", "height = 768", " depth = 24", "{", "inner", "text = quoted", "}",
                         "}", "last"}));
  std::vector<int> lines_a, lines_b;
  for (auto& s : a.Statements()) lines_a.push_back(s.line);
  for (auto& s : b.Statements()) lines_b.push_back(s.line);
  EXPECT_EQ(lines_a, lines_b);
  // The end of the file counts as one more line end.
  EXPECT_EQ(lines_a, (std::vector<int>{3, 3, 4, 6, 8, 9, 9, 11, 12, 13, 15}));
  // An old-style lone carriage return ends a line too.
  h_pdfile c;
  LoadText(c, "#define X 1\rv = %X%;\r", "cr.pd");
  EXPECT_EQ(Texts(c), V{"v = 1"});
}

TEST_F(PdFileTest, Defines) {
  h_pdfile pd;
  // Substitution reaches statements before the define too; a later define expands an earlier
  // value, not the reverse; a value holding its own pattern does not repeat.
  LoadText(pd,
           "first = %A%;\n"
           "#define A x%B%y\n"
           "#define B [%A%]\n"
           "#def C %C%%C%\n"
           "c = %C%;\n"
           "#define D\n"
           "d = <%D%>;\n"
           "#define E two words \n"
           "e = %E%;\n"
           "#definition F 1\n"  // "#define" is found and takes the 'i' with it
           "#pragma once\n");
  EXPECT_EQ(Texts(pd), (V{"first = x[%A%]y", "c = %C%%C%", "d = <>", "e = two words"}));
}

TEST_F(PdFileTest, IncludesRelativeToTheIncludingFile) {
  h_pdfile pd;
  std::string main = std::string(CORE_TEST_DATA_DIR) + "/pd/main.pd";
  pd.Load(main);
  V texts = Texts(pd);
  ASSERT_EQ(texts.size(), 17u);
  EXPECT_EQ(V(texts.begin() + 11, texts.end()), (V{"{", "item", "x = 2", "}", "title = Main menu", "}"}));
  ASSERT_EQ(pd.FileNames().size(), 4u);
  EXPECT_EQ(pd.FileNames()[0], main);
  EXPECT_EQ(*pd.Statements()[2].file, std::string(CORE_TEST_DATA_DIR) + "/pd/vars.pd");
  EXPECT_EQ(pd.Statements()[2].line, 1);
  // The last "item" block under "menu" wins.
  t_pd_handle menu, item;
  ASSERT_TRUE(pd.FindBlock("menu", nullptr, &menu));
  ASSERT_TRUE(pd.FindBlock("item", &*menu, &item));
  std::string x;
  EXPECT_TRUE(pd.FindKeyIn(&item, "x", &x));
  EXPECT_EQ(x, "2");
  EXPECT_FALSE(pd.FindBlock("item", nullptr, nullptr));
  float speed = 0, limit = 0;
  EXPECT_EQ(pd.Scan("speed, limit", "fc", &speed, &limit), 2);
  EXPECT_EQ(speed, 12.5f);
  EXPECT_EQ(limit, 25.0f);
}

TEST_F(PdFileTest, IncludeCyclesEndAtAFixedDepth) {
  h_pdfile pd;
  Write("self.pd", "s;\n#inc self.pd\n");
  EXPECT_EQ(pd.Load(dir + "/self.pd"), h_pdfile::MAX_INCLUDE_DEPTH + 1);
  Write("a.pd", "a;\n#include b.pd\n");
  Write("b.pd", "b;\n#include a.pd\n");
  EXPECT_EQ(pd.Load(dir + "/a.pd"), h_pdfile::MAX_INCLUDE_DEPTH + 1);
  EXPECT_EQ(pd.Statements().back().text, h_pdfile::MAX_INCLUDE_DEPTH % 2 ? "b" : "a");
  // A file that includes itself three times would read 3^16 files: the number of files opened
  // by one load is bounded.
  Write("wide.pd", "w;\n#inc wide.pd\n#inc wide.pd\n#inc wide.pd\n");
  int n = pd.Load(dir + "/wide.pd");
  EXPECT_EQ(static_cast<size_t>(n), h_pdfile::MAX_FILES);
  // A missing include adds nothing.
  EXPECT_EQ(LoadText(pd, "x;\n#include \"missing.pd\"\ny;"), 2);
}

TEST_F(PdFileTest, BlocksAndWalks) {
  h_pdfile pd;
  LoadText(pd,
           "{top; a = 1;\n"
           "  {inner; a = 2; b = 3; }\n"
           "  b = 4; c\n"
           "}\n"
           "{top; only = 1; }\n"
           "{top ; spaced = 1; }\n");
  const auto& blocks = pd.Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].count, 11u);
  EXPECT_TRUE(blocks[0].closed);
  ASSERT_EQ(blocks[0].children.size(), 1u);
  EXPECT_EQ(blocks[0].children[0], &blocks[1]);
  EXPECT_EQ(blocks[1].parent, &blocks[0]);
  EXPECT_EQ(blocks[1].count, 5u);
  EXPECT_EQ(blocks[3].name, "top ");

  // The later block of a name wins, and FindKey sees only its statements.
  t_pd_handle top;
  ASSERT_TRUE(pd.FindBlock("top", nullptr, &top));
  EXPECT_EQ(&*top, &blocks[2]);
  std::string v = "unchanged";
  EXPECT_FALSE(pd.FindKeyIn(&top, "a", &v));
  EXPECT_EQ(v, "unchanged");
  EXPECT_TRUE(pd.FindBlock("top ", nullptr, nullptr));

  // In the first block the nested block's key comes first.
  const t_pd_block* first = &blocks[0];
  EXPECT_TRUE(pd.FindKey(first, "b", &v));
  EXPECT_EQ(v, "3");
  EXPECT_TRUE(pd.FindKey(first, "a", &v));
  EXPECT_EQ(v, "1");
  EXPECT_FALSE(pd.FindKey(first, "only", &v));  // the count bounds the search

  V inner;
  pd.ReadStatements(first, &inner);
  EXPECT_EQ(inner, (V{"a = 1", "{", "inner", "a = 2", "b = 3", "}", "b = 4", "c"}));

  // The usual walk: "{", the name, then the statements.
  V walked;
  t_pd_pos pos;
  bool is_first = true;
  for (uint32_t i = 0; i + 1 < first->count && pd.NextStatement(first, &pos, &is_first, 0); ++i)
    walked.push_back(pos->text);
  EXPECT_EQ(walked.size(), 10u);
  EXPECT_EQ(walked[0], "{");
  EXPECT_EQ(walked[1], "top");
  EXPECT_EQ(walked[9], "c");
  // Steps run along the whole list, not bounded by the block, and stop at its end.
  t_pd_handle last;
  pd.FindBlock("top ", nullptr, &last);
  is_first = true;
  EXPECT_TRUE(pd.NextStatementIn(&last, &pos, &is_first, 3));
  EXPECT_EQ(pos->text, "}");
  t_pd_pos kept = pos;
  EXPECT_FALSE(pd.NextStatementIn(&last, &pos, &is_first, 1));
  EXPECT_EQ(pos, kept);
  EXPECT_FALSE(pd.NextStatementIn(&last, &pos, &is_first, -1));
  is_first = true;
  EXPECT_TRUE(pd.NextStatement(first, &pos, &is_first, 0));
  EXPECT_EQ(pos->text, "{");
  EXPECT_FALSE(is_first);
}

TEST_F(PdFileTest, BlockBuildingStopsQuietly) {
  h_pdfile pd;
  LoadText(pd, "}{a;x=1;}");
  EXPECT_TRUE(pd.Blocks().empty());
  EXPECT_FALSE(pd.FindBlock("a", nullptr, nullptr));

  LoadText(pd, "{a; x = 1; { {b; }");  // a "{" where a name is expected stops building
  ASSERT_EQ(pd.Blocks().size(), 2u);
  EXPECT_EQ(pd.Blocks()[1].name, "");
  EXPECT_FALSE(pd.Blocks()[0].closed);
  EXPECT_EQ(pd.Blocks()[0].count, 4u);
  EXPECT_EQ(pd.Blocks()[1].count, 1u);

  LoadText(pd, "{open; x = 1; y = 2");  // never closed: counts run to the end
  ASSERT_EQ(pd.Blocks().size(), 1u);
  EXPECT_EQ(pd.Blocks()[0].count, 4u);
  std::string v;
  EXPECT_TRUE(pd.FindKey(&pd.Blocks()[0], "y", &v));
  EXPECT_EQ(v, "2");
}

TEST_F(PdFileTest, MissingAndEmptyFiles) {
  h_pdfile pd;
  uint32_t one = 1;
  pd.Calc().SetVar(t_var("kept", t_dword, &one));
  EXPECT_EQ(pd.Load(dir + "/missing.pd"), 0);
  EXPECT_EQ(pd.Load(dir), 0);  // a folder
  EXPECT_TRUE(pd.Statements().empty());
  EXPECT_EQ(pd.Calc().Evaluate("kept"), 1);  // a failed load leaves the evaluator's variables
  EXPECT_EQ(LoadText(pd, "// comments\n   /* only */\n  \n"), 0);
  EXPECT_EQ(pd.Calc().Evaluate("kept"), 0);  // a load empties them
  EXPECT_EQ(LoadText(pd, ""), 0);
}

TEST_F(PdFileTest, VariablesBlock) {
  h_pdfile pd;
  LoadText(pd,
           "{_vars;\n"
           "  speed, t_float32, 12.5;\n"
           "  count, t_int32, -7;\n"
           "  name, t_string, tiger;\n"
           "  big, t_int64, 0x7fffffff;\n"
           "  wide, t_float64, 0.1;\n"
           "  twice, t_calc, speed * 2 + count;\n"
           "  odd, 9, 0x10;\n"
           "  ref, t_dword, count;\n"
           "}\n");
  float f = 0;
  int32_t i = 0;
  uint32_t u = 0;
  EXPECT_EQ(pd.Scan("speed", "f", &f), 1);
  EXPECT_EQ(f, 12.5f);
  pd.Scan("speed", "i", &i);
  EXPECT_EQ(i, 0x41480000);
  uint32_t no = 9;
  pd.Scan("count, true, false", "iuu", &i, &u, &no);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(u, 1u);
  EXPECT_EQ(no, 0u);
  pd.Scan("true", "f", &f);
  EXPECT_EQ(std::bit_cast<uint32_t>(f), 1u);  // the integer's bits, not 1.0
  std::string s;
  pd.Scan("name", "s", &s);
  EXPECT_EQ(s, "tiger");
  int64_t l = 0;
  pd.Scan("count", "l", &l);
  EXPECT_EQ(l, 0xFFFFFFF9);  // the stored 8 bytes: a 32-bit variable's upper half is 0
  double d = 0;
  pd.Scan("wide", "d", &d);
  EXPECT_EQ(d, 0.1);
  pd.Scan("twice", "c", &f);
  EXPECT_EQ(f, 18.0f);
  float two_pi = 0;
  pd.Scan("pi * 2", "c", &two_pi);
  EXPECT_EQ(two_pi, 6.2831855f);
  t_pd_var_pos odd;
  ASSERT_TRUE(pd.FindVar("odd", &odd));
  EXPECT_EQ(odd->second.type, t_dword);
  EXPECT_EQ(odd->second.value, 16u);
  ASSERT_TRUE(pd.FindVar("ref", &odd));
  EXPECT_EQ(odd->second.value, 0xFFFFFFF9u);
  ASSERT_TRUE(pd.FindVar("t_calc", &odd));
  EXPECT_EQ(odd->second.value, 7u);
  ASSERT_TRUE(pd.FindVar("pi", &odd));
  EXPECT_EQ(odd->second.value, 0x40490FDBu);
  EXPECT_EQ(pd.Vars().size(), 12u + 8u);
  EXPECT_FALSE(pd.FindVar("Speed", nullptr));
}

TEST_F(PdFileTest, NoConstantsWithoutAFlatVariablesBlock) {
  h_pdfile pd;
  uint32_t u = 9;
  float f = 1;
  LoadText(pd, "x;");
  pd.Scan("true", "u", &u);
  EXPECT_EQ(u, 0u);
  pd.Scan("pi * 2", "c", &f);
  EXPECT_EQ(f, 0.0f);
  LoadText(pd, "{_vars; a, t_dword, 5; {nested; } }");
  EXPECT_TRUE(pd.Vars().empty());
  LoadText(pd, "{outer; {_vars; a, t_dword, 5; } }");
  EXPECT_TRUE(pd.Vars().empty());
}

TEST_F(PdFileTest, ScanFieldsAndFormats) {
  h_pdfile pd;
  uint32_t u[4] = {7, 7, 7, 7};
  EXPECT_EQ(pd.Scan("010, 08, 0x1F, -1", "u4", &u[0], &u[1], &u[2], &u[3]), 4);
  EXPECT_EQ(u[0], 8u);
  EXPECT_EQ(u[1], 0u);
  EXPECT_EQ(u[2], 31u);
  EXPECT_EQ(u[3], 4294967295u);
  uint64_t q = 0;
  pd.Scan("-1", "q", &q);
  EXPECT_EQ(q, 4294967295u);  // zero-extended, not all ones
  int64_t l = 0;
  pd.Scan("4294967296", "l", &l);
  EXPECT_EQ(l, 2147483647);  // read through the 32-bit conversion
  int32_t i = 0;
  pd.Scan("-2147483649", "i", &i);
  EXPECT_EQ(i, INT32_MIN);

  // Two fields with a count of three: two converted, the third output untouched.
  u[2] = 7;
  EXPECT_EQ(pd.Scan("1, 2", "u3", &u[0], &u[1], &u[2]), 2);
  EXPECT_EQ(u[2], 7u);
  // A trailing comma gives no field; a comma and a blank give one more, read as 0.
  u[1] = 7;
  EXPECT_EQ(pd.Scan("5,", "uu", &u[0], &u[1]), 1);
  EXPECT_EQ(u[1], 7u);
  EXPECT_EQ(pd.Scan("5, ", "uu", &u[0], &u[1]), 2);
  EXPECT_EQ(u[1], 0u);
  // Empty fields read 0, but as an empty string for 's'.
  std::string s = "x";
  float f = 1;
  EXPECT_EQ(pd.Scan(" , \t,", "fs", &f, &s), 2);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(s, "");
  // Array mode.
  float arr[3] = {};
  void* ptrs[3] = {&arr[0], &arr[1], &arr[2]};
  EXPECT_EQ(pd.Scan("1.5, 2.5, 3.5", "#f3", ptrs), 3);
  EXPECT_EQ(arr[2], 3.5f);
  float arr2[4] = {};
  void* ptrs2[4] = {&arr2[0], &arr2[1], &arr2[2], &arr2[3]};
  EXPECT_EQ(pd.Scan("1,2,3,4", "#uf2c", ptrs2), 4);
  EXPECT_EQ(std::bit_cast<uint32_t>(arr2[0]), 1u);
  EXPECT_EQ(arr2[3], 4.0f);
  // A null output skips its field; an unknown letter converts nothing; letters beyond the
  // given outputs skip their fields; nothing is read from an empty text.
  s = "keep";
  EXPECT_EQ(pd.Scan("a, b, c", "sss", nullptr, &s, nullptr), 1);
  EXPECT_EQ(s, "b");
  EXPECT_EQ(pd.Scan("1, 2", "xu", &u[0], &u[1]), 1);
  EXPECT_EQ(pd.Scan("1, 2, 3, 4", "u9", &u[0]), 1);
  EXPECT_EQ(pd.Scan("", "u", &u[0]), 0);
  // A count is read like a 'u' field: 010 is eight.
  uint32_t many[8] = {};
  void* mp[8];
  for (int k = 0; k < 8; ++k) mp[k] = &many[k];
  EXPECT_EQ(pd.Scan("1,2,3,4,5,6,7,8,9", "#u010", mp), 8);
  // Text values cannot hold commas: the text field runs to the next comma.
  std::string sym, text;
  uint32_t flags[6] = {};
  EXPECT_EQ(pd.Scan("sym, 1, 2, 3, 4, 5, 6, some text", "su6s", &sym, &flags[0], &flags[1], &flags[2], &flags[3],
                    &flags[4], &flags[5], &text),
            8);
  EXPECT_EQ(text, "some text");
}

TEST_F(PdFileTest, ReadKeys) {
  h_pdfile pd;
  LoadText(pd, "{_video; width = 1024; gamma = 0.46, 1; name = ; depth = ; }");
  t_pd_handle h;
  ASSERT_TRUE(pd.FindBlock("_video", nullptr, &h));
  static const t_pd_key keys[] = {{"u", "width"}, {"s", "gamma"}, {"u", "missing"},
                                  {"s", "name"},  {"u", "depth"}, {"f", "width"}};
  uint32_t width = 0, missing = 42, depth = 5;
  std::string gamma, name = "default";
  float fw = 0;
  void* outs[] = {&width, &gamma, &missing, &name, &depth, nullptr};
  EXPECT_EQ(pd.ReadKeys(&*h, 6, keys, outs), 6);
  EXPECT_EQ(width, 1024u);
  EXPECT_EQ(gamma, "0.46, 1");
  EXPECT_EQ(missing, 42u);
  EXPECT_EQ(name, "");
  EXPECT_EQ(depth, 0u);
  EXPECT_EQ(fw, 0.0f);
  float g = 0;
  uint32_t flag = 0;
  EXPECT_EQ(pd.Scan(gamma, "fu", &g, &flag), 2);
  EXPECT_EQ(g, 0.46f);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(pd.ReadKeys(&*h, 0, keys, outs), 0);
}

TEST_F(PdFileTest, DamagedInputNeverCrashes) {
  std::mt19937 rng(12345);
  std::string alphabet = "{};/*#\r\n \t=,%\"abc01";
  for (int round = 0; round < 300; ++round) {
    std::string bytes(rng() % 400, '\0');
    for (char& c : bytes) c = (round % 2) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
    if (round % 7 == 0) bytes = "{_vars; a, t_calc, (1+" + bytes;
    h_pdfile pd;
    LoadText(pd, bytes, "fuzz.pd");
    for (const auto& b : pd.Blocks()) {
      std::string v;
      V list;
      pd.FindKey(&b, "a", &v);
      pd.ReadStatements(&b, &list);
      t_pd_pos pos;
      bool first = true;
      while (pd.NextStatement(&b, &pos, &first, 1)) {
        uint32_t u;
        float f;
        std::string s;
        pd.Scan(pos->text, "ufcs", &u, &f, &f, &s);
      }
    }
  }
}

TEST_F(PdFileTest, DefinesThatDoubleStopGrowingAtABound) {
  std::string boom = "x = %A0%;\n";
  for (int k = 0; k < 24; ++k)
    boom += "#define A" + std::to_string(k) + " %A" + std::to_string(k + 1) + "%%A" + std::to_string(k + 1) + "%\n";
  h_pdfile pd;
  EXPECT_EQ(LoadText(pd, boom, "boom.pd"), 1);
  EXPECT_LE(pd.Statements()[0].text.size(), 4u << 20);
  EXPECT_GT(pd.Statements()[0].text.size(), 2u << 20);
}

// The bytes a statement list holds, its texts only.
size_t TextBytes(const h_pdfile& pd) {
  size_t n = 0;
  for (const auto& st : pd.Statements()) n += st.text.size();
  return n;
}

// One budget bounds a load, whatever multiplies its input: a large file that includes itself
// twice, defines that double in many statements, or a file of nothing but opening braces. The
// load ends with what fitted, and says why it skipped the rest.
TEST_F(PdFileTest, OneByteBudgetBoundsEveryLoad) {
  std::string statements;
  while (statements.size() < (300u << 10)) statements += "key_" + std::to_string(statements.size()) + " = 1;\n";
  std::string boom;
  for (int k = 0; k < 24; ++k)
    boom += "#define A" + std::to_string(k) + " %A" + std::to_string(k + 1) + "%%A" + std::to_string(k + 1) + "%\n";
  for (int k = 0; k < 200; ++k) boom += "x" + std::to_string(k) + " = %A0%;\n";
  struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"self-including", statements + "#include twice.pd\n#include twice.pd\n", "of one parameter-file load"},
      {"doubling defines", boom, "expanding the statement"},
      {"braces", std::string(8u << 20, '{'), "the statement on line 1"},
  };
  std::vector<std::string> lines;
  core::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    h_pdfile pd;
    pd.Load(Write("twice.pd", c.text));
    EXPECT_NE(pd.Skipped().find(c.reason), std::string::npos) << pd.Skipped();
    // The budget's reason is told last, after at most the first include the load skipped.
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "h_pdfile: " + pd.Skipped());
    EXPECT_LE(TextBytes(pd), h_pdfile::MAX_LOAD_BYTES);
    EXPECT_LE(pd.Blocks().size() * sizeof(t_pd_block), h_pdfile::MAX_LOAD_BYTES);
    EXPECT_FALSE(pd.Statements().empty());
  }
  // A load within the budget skips nothing, and the next load starts with a whole budget.
  lines.clear();
  h_pdfile pd;
  EXPECT_EQ(LoadText(pd, statements), static_cast<int>(std::count(statements.begin(), statements.end(), ';')));
  EXPECT_EQ(pd.Skipped(), "");
  EXPECT_TRUE(lines.empty());
  core::SetLogSink(nullptr);
}

// Only regular files are read: an include naming a pipe or a folder adds nothing and never waits.
TEST_F(PdFileTest, IncludesOfPipesAndFoldersAddNothing) {
  ASSERT_EQ(mkfifo((dir + "/pipe.pd").c_str(), 0600), 0);
  std::filesystem::create_directories(dir + "/folder.pd");
  std::vector<std::string> lines;
  core::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  h_pdfile pd;
  EXPECT_EQ(LoadText(pd, "a;\n#include pipe.pd\n#include folder.pd\n#include missing.pd\nb;"), 2);
  EXPECT_EQ(pd.Load(dir + "/pipe.pd"), 0);
  core::SetLogSink(nullptr);
  // The first include that adds nothing says which file named it, what it named and why; a file
  // that cannot be loaded at all says so.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "h_pdfile: " + dir + "/pipe.pd is not a readable regular file");
  EXPECT_EQ(lines[0], "h_pdfile: " + dir + "/t.pd: #include pipe.pd: " + dir +
                          "/pipe.pd is not a readable regular file, skipped");
}

}  // namespace
