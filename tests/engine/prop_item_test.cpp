// Property items: fetching, text forms, parsing with ranges, choices and storing.
#include <gtest/gtest.h>

#include <string>

#include "t_prop_item.h"

namespace {

// One typed input and the text expected back, both in the string passed to FromText and from
// ToText.
struct t_from_text_case {
  t_prop_type type;
  uint32_t flags;
  float a, b;
  const char* typed;
  const char* shown;
};

TEST(PropItemTest, TypedTextParsesClampsAndShowsTheValue) {
  // Parsing comes before clamping: "0x10" is 16, then cut to the maximum 2, while "abc" counts as
  // 0 and is raised to the minimum 1. Integers take C prefixes, so "010" is octal 8, and trailing
  // letters are ignored.
  const t_from_text_case cases[] = {
      {PT_INT, PF_RANGE, 1, 2, "5", "2"},
      {PT_INT, PF_RANGE, 1, 2, "0x10", "2"},
      {PT_INT, PF_RANGE, 1, 2, "abc", "1"},
      {PT_INT, PF_RANGE, 2, 1, "-7", "1"},  // bounds in either order
      {PT_INT, 0, 0, 0, "0x10", "16"},
      {PT_INT, 0, 0, 0, "010", "8"},
      {PT_INT, 0, 0, 0, " -12xyz", "-12"},
      {PT_INT, 0, 0, 0, "99999999999", "2147483647"},  // a 32-bit long saturates
      {PT_FLOAT, PF_RANGE, 0, 10000, "-3", "0"},
      {PT_FLOAT, PF_RANGE, 0, 10000, "12345.5", "10000"},
      {PT_FLOAT, PF_RANGE, 0, 10000, "nan", "0"},
      {PT_FLOAT, 0, 0, 0, "0.1234567", "0.123457"},
      {PT_FLOAT, 0, 0, 0, "1234567", "1.23457e+06"},
      {PT_FLOAT, 0, 0, 0, "1e300", "inf"},
      {PT_HEX, 0, 0, 0, "255", "0xff"},
      {PT_HEX, 0, 0, 0, "0", "0"},
      {PT_HEX, 0, 0, 0, "-1", "0xffffffff"},
      {PT_HEX, PF_RANGE, 16, 32, "0x100", "0x20"},
      {PT_COLOR, 0, 0, 0, "0x80FF0000", "0x80ff0000"},
  };
  for (const auto& c : cases) {
    // Four zero bytes serve each type in the table, as they also read as 0.0f.
    uint32_t member = 0;
    t_prop_item item(c.type, &member, "x", c.flags, c.a, c.b);
    item.Fetch();
    std::string text = c.typed;
    item.FromText(text);
    EXPECT_EQ(text, c.shown) << c.typed;
    EXPECT_EQ(item.ToText(), c.shown) << c.typed;
    EXPECT_EQ(member, 0u);  // nothing is stored before Store
  }
}

TEST(PropItemTest, BoundsShowOnlyWithTheRangeFlag) {
  float f = 1.5f;
  // The bounds are passed as 10, 0 and come out sorted, already before Fetch.
  t_prop_item ranged(PT_FLOAT, &f, "Speed", PF_RANGE, 10.0f, 0.0f);
  EXPECT_EQ(ranged.minimum, 0.0f);
  EXPECT_EQ(ranged.maximum, 10.0f);
  EXPECT_EQ(ranged.MinText(), "0");
  EXPECT_EQ(ranged.MaxText(), "10");
  t_prop_item plain(PT_FLOAT, &f, "Speed", 0, 10.0f, 0.0f);
  EXPECT_EQ(plain.MinText(), "");
  plain.Fetch();
  EXPECT_EQ(plain.ToText(), "1.5");
}

TEST(PropItemTest, EnumSplitsItsLabelAndStoresIndexPlusMaximum) {
  int32_t member = 7;
  // The maximum of an enum is an offset and not a bound: member 7 means index 7 - 5 = 2, and
  // storing index 1 writes 1 + 5 = 6.
  t_prop_item item(PT_ENUM, &member, "Mode, wait, statistic, encyc", 0, 0.0f, 5.0f);
  item.Fetch();
  EXPECT_EQ(item.label, "Mode");
  t_strings choices;
  EXPECT_TRUE(item.GetChoices(choices));
  EXPECT_EQ(choices, (t_strings{"wait", "statistic", "encyc"}));
  EXPECT_EQ(item.ToText(), "encyc");  // 7 - 5
  item.value = 1;
  item.Store();
  EXPECT_EQ(member, 6);
  // The value is unsigned, but an enum reads it as signed, so this is -4 and not a huge index.
  item.value = static_cast<uint32_t>(-4);
  EXPECT_EQ(item.ToText(), "wait");  // below 0: the first choice
  item.value = 3;
  EXPECT_EQ(item.ToText(), "");  // past the last choice
  std::string text = "encyc";
  item.FromText(text);  // chosen, never typed
  EXPECT_EQ(item.value, 3u);

  // Without a comma the whole text is the label. GetChoices still returns true, with an empty
  // list.
  int32_t none = 0;
  t_prop_item bare(PT_ENUM, &none, "Only a label", 0, 0, 0);
  bare.Fetch();
  EXPECT_EQ(bare.label, "Only a label");
  choices.clear();
  EXPECT_TRUE(bare.GetChoices(choices));
  EXPECT_TRUE(choices.empty());
}

TEST(PropItemTest, BooleansStringsAndOtherTypesFetchAndStore) {
  // A byte of 2 shows as "true"; storing the value 1 then replaces it with 1.
  uint8_t byte = 2;
  t_prop_item b(PT_BOOL, &byte, "Flag");
  b.Fetch();
  EXPECT_EQ(b.ToText(), "true");
  t_strings choices;
  EXPECT_TRUE(b.GetChoices(choices));
  EXPECT_EQ(choices, (t_strings{"false", "true"}));
  b.value = 1;
  b.Store();
  EXPECT_EQ(byte, 1);

  int32_t wide = 0;
  // PT_BOOL32 works on a 32-bit member where PT_BOOL works on a single byte, so the type must
  // match the member's width.
  t_prop_item b32(PT_BOOL32, &wide, "Flag32");
  b32.Fetch();
  EXPECT_EQ(b32.ToText(), "false");
  b32.value = 1;
  b32.Store();
  EXPECT_EQ(wide, 1);

  std::string s = "before";
  t_prop_item str(PT_FILE_SAVE, &s, "File");
  str.Fetch();
  // Text is kept exactly as typed, spaces included, and the member stays "before" until Store.
  std::string typed = "  spaced  ";
  str.FromText(typed);
  EXPECT_EQ(typed, "  spaced  ");
  EXPECT_EQ(s, "before");
  str.Store();
  EXPECT_EQ(s, "  spaced  ");
  // The list still holds "false" and "true" from above, so it is emptied to show that a path item
  // adds nothing.
  choices.clear();
  EXPECT_FALSE(str.GetChoices(choices));
  EXPECT_TRUE(choices.empty());

  int32_t n = -42;
  t_prop_item i(PT_INT, &n, "N");
  // The copy points at the same n, so storing through it changes n to 5.
  t_prop_item copy = i;  // items copy, never owning the member
  copy.Fetch();
  EXPECT_EQ(copy.ToText(), "-42");
  copy.value = 5;
  copy.Store();
  EXPECT_EQ(n, 5);
}

}  // namespace
