// The AI script of a mission as the missions editor keeps it: the flat list of named orders (the
// orders list of whole_map), the commanders' scripts (which orders each runs, by reference), the
// fixed words of the script file, and where each order keeps its fields.
//
// The words are data for the outside AI objects: nothing here interprets them. They are compared
// byte for byte and case-sensitive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct t_missions_editor_state;

inline constexpr size_t AI_ORDER_TEXT = 32;         // bytes of a label, trigger or argument
inline constexpr size_t AI_ORDER_ARGUMENTS = 19;    // argument slots 1 to 19
inline constexpr size_t AI_ORDER_FREE_TEXT = 1024;  // bytes of the free text

// One order: an order word with its trigger and arguments, found by its label.
struct t_ai_order {
  float PosX = 0.0f;  // the order's map point
  float PosZ = 0.0f;
  char Label[AI_ORDER_TEXT] = {};
  uint32_t Type = 0;  // index of the order word
  char Trigger[AI_ORDER_TEXT] = {};
  char Argument[AI_ORDER_ARGUMENTS][AI_ORDER_TEXT] = {};  // Argument[0] is slot 1
  char Text[AI_ORDER_FREE_TEXT] = {};
  t_ai_order* next = nullptr;

  // Slot n (1 to 19).
  char* Slot(int32_t n) { return Argument[n - 1]; }
  const char* Slot(int32_t n) const { return Argument[n - 1]; }
};

inline constexpr size_t AI_SCRIPT_REFERENCES = 50;
inline constexpr size_t AI_SCRIPT_SLOTS = 25;
inline constexpr size_t AI_SCRIPT_SLOTS_USED = 24;  // the slot after the last used one names none

// The script of one AI commander: the orders it runs, in running order.
struct t_ai_script {
  char Name[AI_ORDER_TEXT] = {};  // "i_aicommander:" and the instance name
  uint32_t count = 0;
  t_ai_order* order[AI_SCRIPT_REFERENCES] = {};
};

struct t_ai_scripts {
  t_ai_script slot[AI_SCRIPT_SLOTS];
  uint32_t count = 0;
};

// ---- the words of the script file ----------------------------------------------------------
enum : uint32_t {
  OT_MOVEMOD = 0,
  OT_WAIT = 1,
  OT_GOTO = 2,
  OT_SETMOD = 3,
  OT_FOLLOW = 4,
  OT_SETPARAM = 5,
  OT_DEFENCE = 6,
  OT_STOP = 7,
  OT_SKIP = 8,
  OT_TEXT = 9,
  OT_ADDTRIGGER = 10,
  OT_SETTRIGGER = 11,
  OT_DUMMY = 12,
  OT_SPECWEAPON = 13,
  OT_ADDFUEL = 14,
  OT_ADDAMMO = 15,
  OT_DROP = 16,
  OT_PICKUP = 17,
  OT_FIXDAM = 18,
  OT_DIG = 19,
  OT_ACTIVATECP = 20,
  OT_ADDCP = 21,
  OT_ADDMO = 22,
  OT_SEARCH_DESTROY = 23,
  OT_PATROL = 24,
  OT_LABEL = 25,
  OT_SOUND = 26,
  OT_COUNT = 27,
};
// Trigger types: the index of the trigger word.
enum : uint32_t {
  TRIGGER_WAIT = 0,
  TRIGGER_DEAD = 1,
  TRIGGER_PLACE = 2,
  TRIGGER_SIDEINPLACE = 3,
  TRIGGER_ALLDEAD = 4,
  TRIGGER_BUILDBROKEN = 5,
  TRIGGER_TARGAREA = 6,
  TRIGGER_MANUAL = 7,
  TRIGGER_GROUP_IN_ZONE = 8,
  TRIGGER_ALL_GROUP_IN_ZONE = 9,
  TRIGGER_ALL_GROUP_DEAD = 10,
  TRIGGER_ALL_GROUP_BROKEN = 11,
  TRIGGER_TECH_IMMOBILIZED = 12,
  TRIGGER_LOGICAL = 13,
  TRIGGER_RETREAT = 14,
  TRIGGER_MAJOR = 15,
  TRIGGER_MASSIVE = 16,
  TRIGGER_SCORE = 17,
  TRIGGER_SCORE_GROUP = 18,
  TRIGGER_FINAL_TECHN = 19,
  TRIGGER_FINAL_GROUP = 20,
  TRIGGER_FINAL_GROUP_PT = 21,
  TRIGGER_FINAL_PT = 22,
  TRIGGER_FINAL_LAST_KILL = 23,
  TRIGGER_FINAL_KILLER = 24,
  TRIGGER_RANDOM = 25,
  TRIGGER_COUNT = 26,
};

struct t_word_list {
  const char* const* words;
  size_t count;
  const char* operator[](size_t i) const { return words[i]; }
  // The index of the word compared byte for byte, or -1.
  int32_t find(std::string_view word) const;
};

extern const t_word_list AI_ORDER_WORDS;
extern const t_word_list AI_TRIGGER_WORDS;
extern const t_word_list AI_TRIGGER_STATES;
extern const t_word_list AI_PARAMETERS;
extern const t_word_list AI_SHELL_TYPES;
extern const t_word_list AI_SPECIAL_WEAPONS;
extern const t_word_list AI_WORK_TYPES;
extern const t_word_list AI_LOGICAL_OPERATIONS;
extern const t_word_list AI_MODIFIERS;
extern const t_word_list AI_MODIFIER_VALUES[6];  // by the modifier's index
extern const t_word_list AI_SIDES;
extern const t_word_list AI_DEFAULT_LABELS;  // "fw", "ta", "br", "goto_0", "defeat"

// "dummy": no trigger, or an empty choice of a vehicle or group.
inline constexpr const char* AI_NO_TRIGGER = "dummy";

// ---- where an order keeps its fields ---------------------------------------------------------
// A field after the trigger: an argument slot (1 to 19) or one of these.
enum : int8_t { AF_X = -1, AF_Z = -2, AF_TEXT = -3, AF_LABEL = -4 };

struct t_field_layout {
  const int8_t* fields;
  size_t count;
};

// The fields an order writes after its trigger, in file order (for ot_addtrigger slots 1 to 3;
// the trigger's own part follows).
t_field_layout order_layout(uint32_t type);
// The fields of a trigger's own part, in file order (empty for an unknown trigger).
t_field_layout trigger_layout(std::string_view trigger);

// ---- the order list --------------------------------------------------------------------------
// The first order of the list whose label equals the text, or null.
t_ai_order* find_ai_order(t_missions_editor_state& state, std::string_view label);
// Fills a zeroed order with the default order of that index (0 "fw" to 4 "defeat").
void make_default_order(size_t index, t_ai_order* out);

// The triggers of a zone on the map (a point and a radius).
bool ai_zone_trigger(const char* word);
// Whether the order has a script point on the map, and the radius drawn around it (0: none).
bool ai_order_has_point(const t_ai_order& order);
float ai_order_radius(const t_ai_order& order);
