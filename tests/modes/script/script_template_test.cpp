// Script statements, placeholders, the number conversion and the two procedures that make
// templates of statements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cp1251_text.h"
#include "script/script_template.h"
#include "utils.h"

namespace {

// The labels as bytes: "Число_", "Строка_", "Параметр_".
const std::string NUMBER = "\xd7\xe8\xf1\xeb\xee_";
// The underscore is no hexadecimal digit, so it ends the escape before it; a letter from a to f
// there would be read as part of the byte.
const std::string TEXT = "\xd1\xf2\xf0\xee\xea\xe0_";
const std::string PARAM = "\xcf\xe0\xf0\xe0\xec\xe5\xf2\xf0_";

TEST(ScriptTemplate, LabelsAreCp1251Bytes) {
  EXPECT_EQ(NUMBER, Cp1251(u"Число_"));
  // The label is the word of the kind followed by the field's number, which starts at 1. A number
  // field also gets the range -4000 to 4000.
  EXPECT_EQ(make_block_template("K=25;"), "K=%n(-4000-4000)[" + NUMBER + "1];");
  EXPECT_EQ(make_block_template("K=x;"), "K=%s[" + TEXT + "1];");
  EXPECT_EQ(make_generic_template("K=x;"), "K=%s[" + PARAM + "1];");
}

TEST(ScriptTemplate, BlockTemplateOfTheOrderExample) {
  // The digit after %e is the kind of the word list that holds the field's word, and the label is
  // that list's section name with the field's number. MOD_FIRE is found among the modificators, so
  // field 1 becomes %e4[modificators_1].
  EXPECT_EQ(make_block_template("OT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;"),
            "OT_SETMOD =%e4[modificators_1],%e5[modificators_params_2];");
  EXPECT_EQ(make_block_template("OT_STOP;"), "OT_STOP;");
  // The generic template does not look at the field's text: known words become plain %s
  // placeholders too.
  EXPECT_EQ(make_generic_template("OT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;"),
            "OT_SETMOD =%s[" + PARAM + "1],%s[" + PARAM + "2];");
  EXPECT_EQ(make_generic_template("OT_STOP;"), "OT_STOP;");
}

TEST(ScriptTemplate, EachFieldGetsThePlaceholderOfItsText) {
  const std::string number = "%n(-4000-4000)[" + NUMBER + "1]";
  const std::string text = "%s[" + TEXT + "1]";
  struct t_case {
    const char* field;
    std::string placeholder;
  };
  // A field is taken as a number when its conversion gives something other than 0, so "0" cannot
  // be told from text without a number and falls to %s.
  const t_case cases[] = {
      {"25", number},
      {"0", text},  // its number is 0
      {"TRIGGER_DEAD", "%e6[triggers_1]"},
      {"OT_GOTO", "%e3[system_commands_1]"},
      {"INFANTRY", text},  // no "inf"
      {"nan", text},
      {"0x10", text},  // no hexadecimal
      {"-7.5e1", number},
      {" 25", number},                        // a blank after the '='
      {"x MOD_SCAN", "%e4[modificators_1]"},  // the last word alone counts
      {"MOD_SCAN x", text},
      {"PARAM_FIRERANGE", text},  // the word ends in a blank, which no field text does
      {"PARAM_COLWID", "%e7[params_1]"},
      {"", text},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.field);
    // The field stands alone behind its key, so its number is 1 in each case.
    EXPECT_EQ(make_block_template(std::string("K=") + c.field + ";"), "K=" + c.placeholder + ";");
  }
}

TEST(ScriptTemplate, FieldsAreCountedThroughTheWholeBodyAndTheTailIsKept) {
  // The count does not start again at a statement: unit_7 is the first field of B but the third of
  // the body. OT_STOP has no field and uses up no number, and "rest" has no ';', so it is copied
  // as it stands.
  EXPECT_EQ(make_block_template("A=1,TRIGGER_DEAD;OT_STOP;B=unit_7;rest"),
            "A=%n(-4000-4000)[" + NUMBER + "1],%e6[triggers_2];OT_STOP;B=%s[" + TEXT + "3];rest");
  EXPECT_EQ(make_generic_template("A=1,TRIGGER_DEAD;OT_STOP;B=unit_7;rest"),
            "A=%s[" + PARAM + "1],%s[" + PARAM + "2];OT_STOP;B=%s[" + PARAM + "3];rest");
  EXPECT_EQ(make_block_template("no statement"), "no statement");
}

// A ',' in the key is no field separator: the template gets exactly the statement's fields.
TEST(ScriptTemplate, CommaInTheKeyMakesNoPlaceholder) {
  // Commas separate fields only behind the first '='. Counting the one in "A,B" would shift the
  // number of C from 1 to 2.
  EXPECT_EQ(make_block_template("A,B=C;"), "A,B=%s[" + TEXT + "1];");
  EXPECT_EQ(make_generic_template("A,B=C,D;"), "A,B=%s[" + PARAM + "1],%s[" + PARAM + "2];");
}

TEST(ScriptTemplate, StatementsSplitIntoKeyAndWholeFields) {
  t_script_body body = read_statements("OT_MOVEMOD = a , b;OT_STOP;X=,;Y=z=w;tail");
  ASSERT_EQ(body.statements.size(), 4u);
  EXPECT_EQ(body.statements[0].key, "OT_MOVEMOD =");
  // Blanks around a field belong to it, and the key keeps its blank and its '=', so key and fields
  // can be joined again without loss.
  EXPECT_EQ(body.statements[0].fields, (std::vector<std::string_view>{" a ", " b"}));
  EXPECT_EQ(body.statements[1].text, "OT_STOP;");
  EXPECT_TRUE(body.statements[1].key.empty());
  EXPECT_TRUE(body.statements[1].fields.empty());
  // One comma makes two fields even when nothing stands around it.
  EXPECT_EQ(body.statements[2].fields, (std::vector<std::string_view>{"", ""}));
  EXPECT_EQ(body.statements[3].key, "Y=");
  // The first '=' ends the key; a later one is part of the field.
  EXPECT_EQ(body.statements[3].fields, (std::vector<std::string_view>{"z=w"}));
  EXPECT_EQ(body.tail, "tail");
}

TEST(ScriptTemplate, NumberIsTheDecimalNumberTheTextBeginsWith) {
  struct t_case {
    const char* text;
    double value;
  };
  // An exponent counts only with a digit behind it: "1e+" gives 1, while "2E2x" gives 200. Blanks
  // are skipped before the sign but not after it, so "- 5" gives 0.
  const t_case cases[] = {
      {"25", 25}, {"  -7.5e1", -75}, {"+3", 3},  {".5", 0.5},   {"1.", 1},   {"-.25x", -0.25}, {"1e", 1},
      {"1e+", 1}, {"2E2x", 200},     {"\t4", 4}, {"12abc", 12}, {"0x10", 0}, {"INFANTRY", 0},  {"inf", 0},
      {"nan", 0}, {"-", 0},          {".", 0},   {"", 0},       {"e5", 0},   {"- 5", 0},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(script_number(c.text), c.value);
  }
  // A number too large for a double becomes infinity and is not cut to the largest value.
  EXPECT_TRUE(std::isinf(script_number("1e400")));
}

TEST(ScriptTemplate, PlaceholderGivesKindRangeAndLabel) {
  const std::string number = "%n(-4000-4000)[" + NUMBER + "1]";
  std::vector<t_placeholder> read = read_placeholders(number);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].kind, FK_NUMBER);
  EXPECT_EQ(read[0].label, NUMBER + "1");
  EXPECT_TRUE(read[0].has_range);
  EXPECT_EQ(read[0].minimum, -4000.0f);
  EXPECT_EQ(read[0].maximum, 4000.0f);

  // Split at the last '-': a maximum cannot be negative.
  read = read_placeholders("%n(-5--1)[x]");
  ASSERT_EQ(read.size(), 1u);
  // The text before the last '-' keeps the other dash; its number is still -5, because the
  // conversion stops at the first character that does not fit.
  EXPECT_EQ(read[0].min_text, "-5-");
  EXPECT_EQ(read[0].max_text, "1");
  EXPECT_EQ(read[0].minimum, -5.0f);
  EXPECT_EQ(read[0].maximum, 1.0f);

  read = read_placeholders("A=%s[t],%e4[m_1],%e9[z],[bare],%n(5)[no dash];");
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0].kind, FK_STRING);
  EXPECT_EQ(read[0].label, "t");
  EXPECT_EQ(read[1].kind, FK_MODIFICATOR);
  EXPECT_EQ(read[1].label, "m_1");
  // A digit without a word list is kept as the kind, and asking for its words gives an empty list.
  EXPECT_EQ(read[2].kind, 9);
  EXPECT_TRUE(script_words(read[2].kind).empty());
  // The bare bracket and the range without a dash both fall back to a number from -4000 to 4000;
  // has_range tells this default from a range that was written out.
  for (int i : {3, 4}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].kind, FK_NUMBER);
    EXPECT_FALSE(read[i].has_range);
    EXPECT_EQ(read[i].minimum, -4000.0f);
    EXPECT_EQ(read[i].maximum, 4000.0f);
  }
}

TEST(ScriptTemplate, BracketsOutsideAPairAreText) {
  // A second '[' starts the label anew, so "[c[d]" gives "d". The ']' before and after it and the
  // last '[' have no partner.
  std::vector<t_placeholder> read = read_placeholders("a]b[c[d]e]f[");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].label, "d");
  EXPECT_TRUE(read_placeholders("%s[]").front().label.empty());
}

// The placeholders of a made template are read back with the kinds the fields gave them.
TEST(ScriptTemplate, MadeTemplateReadsBackOnePlaceholderPerField) {
  // The tank is in no word list and has no number, so the fifth field becomes a string.
  std::string made = make_block_template("OT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;OT_WAIT=12,TRIGGER_DEAD,tank;");
  std::vector<t_placeholder> read = read_placeholders(made);
  ASSERT_EQ(read.size(), 5u);
  const int kinds[] = {FK_MODIFICATOR, FK_MODIFICATOR_PARAM, FK_NUMBER, FK_TRIGGER, FK_STRING};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(read[i].kind, kinds[i]) << i;
  EXPECT_EQ(read[2].label, NUMBER + "3");
  EXPECT_EQ(read[3].label, "triggers_4");
}

}  // namespace
