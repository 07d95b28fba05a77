// The script file writer and parser of the script-block editor.
#include <gtest/gtest.h>

#include "script_editor/script_file.h"

namespace {

using t_items = std::vector<t_script_item>;

bool SameItems(const t_items& a, const t_items& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].body != b[i].body) return false;
  return true;
}

}  // namespace

TEST(ScriptFileTest, WritesEachNamedItemAsABlockOfLines) {
  const std::string head = "#include \"defs.pd\"\r\n";
  const std::string w = write_script({{"W", "A;B;"}});
  EXPECT_EQ(w, head + "//W\r\n{\r\n\t\r\n\tA;\r\n\tB;\r\n\t\r\n}\r\n\r\n");
  EXPECT_EQ(w.size(), 49u);
  EXPECT_EQ(write_script({{"E", ""}}), head + "//E\r\n{\r\n\t\r\n\t\r\n}\r\n\r\n");
  // A deleted item (empty name) is left out; a tail after the last ';' stays on its line.
  EXPECT_EQ(write_script({{"", "gone;"}, {"T", "A;tail"}}), head + "//T\r\n{\r\n\t\r\n\tA;\r\n\ttail\r\n}\r\n\r\n");
}

TEST(ScriptFileTest, ReadingGivesBackNamesAndBodies) {
  const t_items items{
      {"W", "A;B;"}, {"Empty", ""}, {"X y", "OT_SETMOD =MOD_FIRE, MODFIRE_NOFIRE;tail"}, {"/slash", "Q;"}};
  EXPECT_TRUE(SameItems(read_script(write_script(items)), items));
}

TEST(ScriptFileTest, ParserCasesAtTheEdges) {
  struct t_case {
    const char* text;
    t_items expected;
  } cases[] = {
      // Without a "//" line the name is the text after "{" up to its first ';'.
      {"{X =1;Y;}", {{"X =1;", "X =1;Y;"}}},
      {"{X\r\n;Y;}", {{"X\r\n;", "X;Y;"}}},
      // Text ends inside a block: the rest is its body; a "{" with no ';' takes the rest as name.
      {"//N\r\n{\r\n\tA;\r\n\tB", {{"N", "A;B"}}},
      {"{abc", {{"abc", "abc"}}},
      {"//only a name", {}},
      {"", {}},
      // A name line ends at LF as well as CR; the include line and empty lines are passed over.
      {"#include \"defs.pd\"\n//L\n{\nA;\n}\n", {{"L", "A;"}}},
  };
  for (const t_case& c : cases) EXPECT_TRUE(SameItems(read_script(c.text), c.expected)) << c.text;
}
