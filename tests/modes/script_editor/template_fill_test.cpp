// Rows, starting values and the filled text of the filling dialog's templates.
#include <gtest/gtest.h>

#include "cp1251_text.h"
#include "script/script_template.h"
#include "script_editor/template_fill.h"

namespace {

std::vector<std::string> Shown(const std::vector<t_fill_row>& rows) {
  std::vector<std::string> out;
  for (const t_fill_row& r : rows) out.push_back(r.shown);
  return out;
}

}  // namespace

TEST(TemplateFillTest, RowsFollowPlaceholderFieldsWithTheirOwnRanges) {
  const auto rows = fill_rows("X =%n(0-10)[a],%n(-4000-4000)[b];");
  EXPECT_EQ(Shown(rows), (std::vector<std::string>{"a(0..10)", "b(-4000..4000)"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(fill_in_range(rows[0], "10"));
  EXPECT_TRUE(fill_in_range(rows[0], "0"));
  EXPECT_FALSE(fill_in_range(rows[0], "11"));
  EXPECT_TRUE(fill_in_range(rows[0], "abc"));  // no number: 0
  EXPECT_TRUE(fill_in_range(rows[1], "-4000"));
  EXPECT_FALSE(fill_in_range(rows[1], "-4001"));

  // A bracket pair outside a field of a statement with '=' is text; a field without a
  // placeholder has no row, and the rows stay on their own fields.
  const auto mixed = fill_rows("NOTE [x];Y =plain,%s[t];tail[z]");
  EXPECT_EQ(Shown(mixed), std::vector<std::string>{"t"});
  EXPECT_EQ(fill_template("NOTE [x];Y =plain,%s[t];tail[z]", mixed, {"v"}), "NOTE [x];Y =plain,v;tail[z]");
  EXPECT_TRUE(fill_rows("OT_STOP;").empty());
}

TEST(TemplateFillTest, StartingValuesFromAnEmptyOrAFilledBody) {
  const std::string templ = "OT_SETMOD =%e4[modificators_1],%e5[modificators_params_2];X =%n(0-9)[n],%s[s],%e9[odd];";
  const auto rows = fill_rows(templ);
  EXPECT_EQ(fill_values(rows, ""), (std::vector<std::string>{Cp1251(u"Модификатор перемещения"),
                                                             Cp1251(u"Модификатор перемещения:Cкрытное перемещение"),
                                                             Cp1251(u"ЧИСЛО"), Cp1251(u"СТРОКА"), ""}));
  // Words show their descriptions; a field that is no word of its kind shows its own text; a
  // row past the body's fields shows nothing.
  EXPECT_EQ(fill_values(rows, "OT_SETMOD =MOD_FIRE,BOGUS;X = 5"),
            (std::vector<std::string>{Cp1251(u"Модификатор режима стрельбы"), "BOGUS", "", "", ""}));
  EXPECT_EQ(fill_values(rows, "OT_SETMOD =MOD_FIRE,BOGUS;X = 5, t ,w;"),
            (std::vector<std::string>{Cp1251(u"Модификатор режима стрельбы"), "BOGUS", " 5", " t ", "w"}));
}

TEST(TemplateFillTest, FilledTextReplacesFieldsWhole) {
  const std::string setmod = "OT_SETMOD =%e4[modificators_1],%e5[modificators_params_2];";
  const auto rows = fill_rows(setmod);
  EXPECT_EQ(
      fill_template(setmod, rows,
                    {Cp1251(u"Модификатор режима стрельбы"), Cp1251(u"Модификатор режима стрельбы:Не вести огонь")}),
      "OT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;");
  // A value that is no description is written as it stands.
  EXPECT_EQ(fill_template(setmod, rows, {"free", "text"}), "OT_SETMOD =free,text;");
  // Fewer values than rows: the rest keeps its placeholders.
  EXPECT_EQ(fill_template(setmod, rows, {"a"}), "OT_SETMOD =a,%e5[modificators_params_2];");

  const std::string two = "X =%s[a],%s[b];";
  const auto two_rows = fill_rows(two);
  EXPECT_EQ(fill_values(two_rows, "X =1;"), (std::vector<std::string>{"1", ""}));
  EXPECT_EQ(fill_template(two, two_rows, fill_values(two_rows, "X =1;")), "X =1,;");

  // An item named after no block: the generic template takes the fields, blanks included.
  const std::string generic = make_generic_template("Q =1, z;");
  const auto generic_rows = fill_rows(generic);
  EXPECT_EQ(fill_values(generic_rows, "Q =1, z;"), (std::vector<std::string>{"1", " z"}));
  EXPECT_EQ(fill_template(generic, generic_rows, {"1", " z"}), "Q =1, z;");

  EXPECT_EQ(fill_template("NO =PLACEHOLDERS;", fill_rows("NO =PLACEHOLDERS;"), {}), "NO =PLACEHOLDERS;");
}
