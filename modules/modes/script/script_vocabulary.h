// The script vocabulary of the script-block editor: the six word lists whose words a template
// field may take, each word with the Russian description the filling dialog shows in its place,
// and the section names that label the fields of a made template.
//
// Every text is cp1251 bytes. Lookups compare whole strings exactly, case and blanks included:
// "PARAM_FIRERANGE " is matched only with its trailing blank.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One entry of a word list: the word a script holds and the text shown to the designer.
struct t_script_word {
  std::string name;
  std::string description;
};

// The type of a template field. Kinds 2 to 7 each own one word list and one section name; a
// kind read from a template may hold any other value, which has neither.
enum t_field_kind : int {
  FK_NUMBER = 0,             // a number with a range
  FK_STRING = 1,             // any text
  FK_COMMON_COMMAND = 2,     // a common order
  FK_SYSTEM_COMMAND = 3,     // a system order
  FK_MODIFICATOR = 4,        // a modificator
  FK_MODIFICATOR_PARAM = 5,  // a modificator value
  FK_TRIGGER = 6,            // a trigger type
  FK_PARAM = 7,              // a parameter
};

inline constexpr int FK_FIRST_WORD_KIND = FK_COMMON_COMMAND;
inline constexpr int FK_LAST_WORD_KIND = FK_PARAM;

// Section names; the section of kind k is entry k - 1. "error" belongs to no kind.
inline constexpr std::array<std::string_view, 7> SCRIPT_SECTIONS = {
    "error", "common_commands", "system_commands", "modificators", "modificators_params", "triggers", "params"};

// The word lists in their stored order, one per kind 2 to 7 (15, 7, 6, 22, 14 and 4 words).
extern const std::vector<t_script_word> SCRIPT_COMMON_COMMANDS;
extern const std::vector<t_script_word> SCRIPT_SYSTEM_COMMANDS;
extern const std::vector<t_script_word> SCRIPT_MODIFICATORS;
extern const std::vector<t_script_word> SCRIPT_MODIFICATOR_PARAMS;
extern const std::vector<t_script_word> SCRIPT_TRIGGERS;
extern const std::vector<t_script_word> SCRIPT_PARAMS;

// The word list of a kind; empty for a kind outside 2 to 7.
std::span<const t_script_word> script_words(int kind);

// The section name of a kind; empty for a kind outside 2 to 7.
std::string_view script_section(int kind);

// Word of a field: the first entry of the kind's list whose name is the text; null when none
// (always for a kind outside 2 to 7).
const t_script_word* word_of_field(std::string_view text, int kind);

// The kind whose list holds the text, the lists tried in kind order 2 to 7; FK_STRING when no
// list holds it.
t_field_kind word_kind(std::string_view text);

// Description of a word: the description of the first entry of the kind whose name is the text;
// null when none.
const std::string* description_of_word(std::string_view text, int kind);

// Word of a description: the name of the first entry of the kind whose description is the text;
// null when none.
const std::string* word_of_description(std::string_view text, int kind);

// Choices of a kind: every description of its list in stored order (what the filling dialog
// offers; the first is the value of a word row of an empty item). Empty for a kind outside 2
// to 7.
std::vector<std::string> word_choices(int kind);
