// The script vocabulary: its six word lists, their cp1251 descriptions and the four lookups.
#include <gtest/gtest.h>

#include <string>

#include "cp1251_text.h"
#include "script/script_vocabulary.h"
#include "utils.h"

namespace {

TEST(ScriptVocabulary, ListsHoldTheirWordsUnderTheirSections) {
  struct t_case {
    int kind;
    size_t words;
    const char* section;
  };
  const t_case cases[] = {{FK_COMMON_COMMAND, 15, "common_commands"},
                          {FK_SYSTEM_COMMAND, 7, "system_commands"},
                          {FK_MODIFICATOR, 6, "modificators"},
                          {FK_MODIFICATOR_PARAM, 22, "modificators_params"},
                          {FK_TRIGGER, 14, "triggers"},
                          {FK_PARAM, 4, "params"}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(script_words(c.kind).size(), c.words);
    EXPECT_EQ(word_choices(c.kind).size(), c.words);
    EXPECT_EQ(script_section(c.kind), c.section);
  }
  EXPECT_EQ(SCRIPT_SECTIONS.front(), "error");
  EXPECT_EQ(SCRIPT_SECTIONS.back(), "params");
}

TEST(ScriptVocabulary, KindsWithoutListHaveNoChoicesAndNoSection) {
  for (int kind : {int(FK_NUMBER), int(FK_STRING), 8, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(word_choices(kind).empty());
    EXPECT_TRUE(script_section(kind).empty());
    EXPECT_EQ(word_of_field("OT_STOP", kind), nullptr);
    EXPECT_EQ(word_of_description(Cp1251(u"Останов"), kind), nullptr);
  }
}

// Every word and every description of a list leads back to its own entry: no list holds a name
// or a description twice, and each lookup finds the entry it should.
TEST(ScriptVocabulary, EveryEntryIsFoundByItsNameAndByItsDescription) {
  for (int kind = FK_FIRST_WORD_KIND; kind <= FK_LAST_WORD_KIND; ++kind) {
    for (const t_script_word& word : script_words(kind)) {
      SCOPED_TRACE(word.name);
      EXPECT_EQ(word_of_field(word.name, kind), &word);
      EXPECT_EQ(word_kind(word.name), kind);
      const std::string* description = description_of_word(word.name, kind);
      ASSERT_NE(description, nullptr);
      EXPECT_EQ(*description, word.description);
      const std::string* name = word_of_description(word.description, kind);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(*name, word.name);
    }
  }
}

TEST(ScriptVocabulary, DescriptionsAreTheEditorsCp1251Bytes) {
  // "Модификатор режима стрельбы:Не вести огонь"
  const std::string nofire =
      "\xcc\xee\xe4\xe8\xf4\xe8\xea\xe0\xf2\xee\xf0 \xf0\xe5\xe6\xe8\xec\xe0 "
      "\xf1\xf2\xf0\xe5\xeb\xfc\xe1\xfb:\xcd\xe5 \xe2\xe5\xf1\xf2\xe8 \xee\xe3\xee\xed\xfc";
  const std::string* word = word_of_description(nofire, FK_MODIFICATOR_PARAM);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, "MODFIRE_NOFIRE");
  // "Ожидание заданного времени" is the first choice of the triggers.
  EXPECT_EQ(word_choices(FK_TRIGGER).front(),
            "\xce\xe6\xe8\xe4\xe0\xed\xe8\xe5 \xe7\xe0\xe4\xe0\xed\xed\xee\xe3\xee \xe2\xf0\xe5\xec\xe5\xed\xe8");
  // "Логическая операция " keeps its trailing blank.
  EXPECT_EQ(*description_of_word("TRIGGER_LOGICAL", FK_TRIGGER),
            "\xcb\xee\xe3\xe8\xf7\xe5\xf1\xea\xe0\xff \xee\xef\xe5\xf0\xe0\xf6\xe8\xff ");
  // The Latin C after the colon of MODMOVE_HIDE's description, and the spellings scripts use.
  const std::string& hide = *description_of_word("MODMOVE_HIDE", FK_MODIFICATOR_PARAM);
  EXPECT_EQ(hide.substr(hide.find(':') + 1, 1), "C");
  EXPECT_EQ(*description_of_word("TRIGGER_TECH_IMMOBILIZED", FK_TRIGGER), Cp1251(u"Техника не может двигатся"));
  EXPECT_EQ(*description_of_word("TRIGGER_MANUAL", FK_TRIGGER), Cp1251(u"Триггер устанавливается програмно"));
}

TEST(ScriptVocabulary, OnlyTheWholeTextMatchesAWord) {
  EXPECT_EQ(word_kind("PARAM_FIRERANGE "), FK_PARAM);
  EXPECT_EQ(script_words(FK_PARAM).front().name, "PARAM_FIRERANGE ");
  for (const char* text : {"PARAM_FIRERANGE", " OT_STOP", "OT_STOP ", "ot_stop", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(word_kind(text), FK_STRING);
    for (int kind = FK_FIRST_WORD_KIND; kind <= FK_LAST_WORD_KIND; ++kind)
      EXPECT_EQ(word_of_field(text, kind), nullptr);
  }
  // A word is found only in its own kind's list.
  EXPECT_EQ(word_of_field("OT_GOTO", FK_COMMON_COMMAND), nullptr);
  EXPECT_EQ(word_kind("OT_GOTO"), FK_SYSTEM_COMMAND);
}

}  // namespace
