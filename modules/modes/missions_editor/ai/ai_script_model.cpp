/*
 * Holds the fixed words of the script file and the tables that say which member of an order each
 * file field lives in. A word's index is its identity: the order type and the trigger index select
 * rows in the layout tables, so words, enums and layouts must keep the same order. The writer and
 * the reader both walk these layouts, which keeps them in step. The functions at the end look up
 * orders, fill in the default ones and tell which orders have a point and a radius on the map.
 */
#include "missions_editor/ai/ai_script_model.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"

// A linear search over whole words: a prefix or a different case does not match, and an empty word
// gives -1 because no list holds one.
int32_t t_word_list::find(std::string_view word) const {
  for (size_t i = 0; i < count; ++i)
    if (word == words[i]) return static_cast<int32_t>(i);
  return -1;
}

namespace {

// Takes the length from the array itself, so a word added to an array is counted without further
// edits.
template <size_t N>
constexpr t_word_list List(const char* const (&words)[N]) {
  return t_word_list{words, N};
}

const char* const ORDERS[] = {
    "ot_movemod", "ot_wait",    "ot_goto",           "ot_setmod",     "ot_follow",     "ot_setparam", "ot_defence",
    "ot_stop",    "ot_skip",    "ot_text",           "ot_addtrigger", "ot_settrigger", "ot_dummy",    "ot_specweapon",
    "ot_addfuel", "ot_addammo", "ot_drop",           "ot_pickup",     "ot_fixdam",     "ot_dig",      "ot_activatecp",
    "ot_addcp",   "ot_addmo",   "ot_search_destroy", "ot_patrol",     "ot_label",      "ot_sound"};
// Catches a missing or extra word, but not two swapped ones: the order must follow the OT_ values
// by hand.
static_assert(std::size(ORDERS) == OT_COUNT);

const char* const TRIGGERS[] = {"trigger_wait",
                                "trigger_dead",
                                "trigger_place",
                                "trigger_sideinplace",
                                "trigger_alldead",
                                "trigger_buildbroken",
                                "trigger_targarea",
                                "trigger_manual",
                                "trigger_group_in_zone",
                                "trigger_all_group_in_zone",
                                "trigger_all_group_dead",
                                "trigger_all_group_broken",
                                "trigger_tech_immobilized",
                                "trigger_logical",
                                "trigger_retreat",
                                "trigger_major",
                                "trigger_massive",
                                "trigger_score",
                                "trigger_score_group",
                                "trigger_final_techn",
                                "trigger_final_group",
                                "trigger_final_group_pt",
                                "trigger_final_pt",
                                "trigger_final_last_kill",
                                "trigger_final_killer",
                                "trigger_random"};
// Checks the number only; the words must also stand in the order of the TRIGGER_ values and of
// TRIGGER_LAYOUTS.
static_assert(std::size(TRIGGERS) == TRIGGER_COUNT);

const char* const STATES[] = {"ts_passive", "ts_active", "ts_undef", "ts_win", "ts_defeat"};
const char* const PARAMETERS[] = {"param_firerange", "param_fireactivity", "param_maneur_rad", "param_colwid"};
const char* const SHELLS[] = {"shell_ap", "shell_he", "shell_hc", "shell_cm", "shell_smoke", "shell_atomic"};
const char* const SPECIAL_WEAPONS[] = {"spweap_atmines",     "spweap_apmines", "spweap_howitizer_fire",
                                       "spweap_mortar_fire", "spweap_mrls",    "spweap_mrls_smoke",
                                       "spweap_atomic"};
const char* const WORKS[] = {"work_stop", "work_dig"};
const char* const LOGICAL[] = {"log_not", "log_or", "log_and", "log_xor", "log_mem"};
const char* const MODIFIERS[] = {"mod_move", "mod_fire", "mod_mode", "mod_formation", "mod_scan", "mod_trace"};
const char* const MOD_MOVE[] = {"modmove_hide", "modmove_maneur", "modmove_attack"};
const char* const MOD_FIRE[] = {"modfire_nofire", "modfire_returnfire", "modfire_fireatwill"};
const char* const MOD_MODE[] = {"modmode_none", "modmode_lie", "modmode_underfire"};
const char* const MOD_FORMATION[] = {"modfor_none", "modfor_line", "modfor_column", "modfor_wedge", "modfor_v"};
const char* const MOD_SCAN[] = {"modscan_none", "modscan_comm", "modscan_gunn", "modscan_all"};
const char* const MOD_TRACE[] = {"modtrace_none", "modtrace_always", "modtrace_bypass", "modtrace_byroad"};
const char* const SIDES[] = {"side_allied", "side_enemy", "side_neutral", "side_unk"};
// Parallel to DEFAULTS in make_default_order: the same index picks the label here and the contents
// there.
const char* const DEFAULT_LABELS[] = {"fw", "ta", "br", "goto_0", "defeat"};

// The fields after the trigger, by order word.
constexpr int8_t NONE[] = {0};
// Positive entries are slots, listed in file order. After "ot_movemod, dummy," the fields "100.00,
// 0, 250.00, 50" give PosX 100, slot 1 "0", PosZ 250 and slot 2 "50", which ai_order_radius reads
// as the radius.
constexpr int8_t MOVE[] = {AF_X, 1, AF_Z, 2, 3};
constexpr int8_t ONE[] = {1};
constexpr int8_t TWO[] = {1, 2};
constexpr int8_t THREE[] = {1, 2, 3};
constexpr int8_t FOUR[] = {1, 2, 3, 4};
constexpr int8_t FIVE[] = {1, 2, 3, 4, 5};
// Slot numbers need not rise along the line: here slot 4 stands between the coordinates, ahead of
// slots 1 to 3.
constexpr int8_t FOLLOW[] = {AF_X, 4, AF_Z, 1, 2, 3};
constexpr int8_t TEXT[] = {AF_TEXT, 2, 1};
// The radius sits in slot 5, the fifth field after the trigger; ai_order_radius relies on that
// slot number.
constexpr int8_t SPEC_WEAPON[] = {1, AF_X, 2, AF_Z, 5, 4, 3, 6, 7};
constexpr int8_t ADD_CP[] = {1, AF_X, 2, AF_Z, 3, 4, 5};
constexpr int8_t ADD_MO[] = {AF_TEXT, 1};
constexpr int8_t PATROL[] = {AF_X, 1, AF_Z, 2, 3, 4};
// The writer repeats the order's own label here; the reader consumes the field without storing it.
constexpr int8_t LABEL[] = {AF_LABEL};

template <size_t N>
constexpr t_field_layout Layout(const int8_t (&fields)[N]) {
  return t_field_layout{fields, N};
}
// The count of 0 keeps the lone entry of NONE from being read; 0 is not a valid slot, since
// Slot(0) would index before the first argument.
constexpr t_field_layout EMPTY{NONE, 0};

// Indexed by order type. The fixed size rejects surplus rows, but a row left out would shift the
// later ones and leave an empty layout at the end without an error.
const t_field_layout ORDER_LAYOUTS[OT_COUNT] = {
    Layout(MOVE),   EMPTY,          Layout(ONE),  Layout(TWO),    Layout(FOLLOW), Layout(TWO),  Layout(TWO),
    EMPTY,          Layout(ONE),    Layout(TEXT), Layout(THREE),  Layout(ONE),    EMPTY,        Layout(SPEC_WEAPON),
    Layout(THREE),  Layout(FIVE),   Layout(ONE),  Layout(TWO),    Layout(FOUR),   Layout(TWO),  Layout(ONE),
    Layout(ADD_CP), Layout(ADD_MO), Layout(MOVE), Layout(PATROL), Layout(LABEL),  Layout(LABEL)};

// The trigger parts, by trigger word.
constexpr int8_t T10[] = {10};
// The trigger parts use slots 4 to 19 only, because slots 1 to 3 already belong to the
// ot_addtrigger order, slot 1 being the trigger word itself.
constexpr int8_t T4[] = {4};
// Slot 5 is the radius in the layout of each trigger that ai_zone_trigger names; moving it in one
// of them would break ai_order_radius.
constexpr int8_t T_PLACE[] = {4, AF_X, 11, AF_Z, 5};
constexpr int8_t T_SIDE_IN_PLACE[] = {AF_X, 11, AF_Z, 5, 6};
constexpr int8_t T6[] = {6};
constexpr int8_t T7_8[] = {7, 8};
constexpr int8_t T_TARG_AREA[] = {4, 5, 9};
constexpr int8_t T_GROUP_ZONE[] = {12, AF_X, 11, AF_Z, 5};
constexpr int8_t T12[] = {12};
constexpr int8_t T12_13[] = {12, 13};
constexpr int8_t T_LOGICAL[] = {17, 15, 14, 16};
constexpr int8_t T_RETREAT[] = {13, 6, AF_X, 11, AF_Z, 5};
constexpr int8_t T_MAJOR[] = {6, 18, AF_X, 11, AF_Z, 5, 13};
constexpr int8_t T_MASSIVE[] = {6, 13, AF_X, 11, AF_Z, 5};
constexpr int8_t T_SCORE[] = {17, 13, 19};
constexpr int8_t T_SCORE_GROUP[] = {12, 13, 19};
constexpr int8_t T4_5[] = {4, 5};
constexpr int8_t T12_5[] = {12, 5};
constexpr int8_t T_FINAL_PT[] = {AF_X, 11, AF_Z, 5};
constexpr int8_t T5[] = {5};
constexpr int8_t T13[] = {13};

// Indexed by the position of the word in TRIGGERS, so a new trigger needs its row at the same
// place as its word.
const t_field_layout TRIGGER_LAYOUTS[TRIGGER_COUNT] = {
    Layout(T10),          Layout(T4),           Layout(T_PLACE),       Layout(T_SIDE_IN_PLACE),
    Layout(T6),           Layout(T7_8),         Layout(T_TARG_AREA),   EMPTY,
    Layout(T_GROUP_ZONE), Layout(T_GROUP_ZONE), Layout(T12),           Layout(T12_13),
    Layout(T4),           Layout(T_LOGICAL),    Layout(T_RETREAT),     Layout(T_MAJOR),
    Layout(T_MASSIVE),    Layout(T_SCORE),      Layout(T_SCORE_GROUP), Layout(T4_5),
    Layout(T12_5),        Layout(T_GROUP_ZONE), Layout(T_FINAL_PT),    Layout(T5),
    Layout(T5),           Layout(T13)};

}  // namespace

// These tables are constant-initialised, so code that runs during the start-up of other
// translation units can already use them.
const t_word_list AI_ORDER_WORDS = List(ORDERS);
const t_word_list AI_TRIGGER_WORDS = List(TRIGGERS);
const t_word_list AI_TRIGGER_STATES = List(STATES);
const t_word_list AI_PARAMETERS = List(PARAMETERS);
const t_word_list AI_SHELL_TYPES = List(SHELLS);
const t_word_list AI_SPECIAL_WEAPONS = List(SPECIAL_WEAPONS);
const t_word_list AI_WORK_TYPES = List(WORKS);
const t_word_list AI_LOGICAL_OPERATIONS = List(LOGICAL);
const t_word_list AI_MODIFIERS = List(MODIFIERS);
// The rows follow the order of MODIFIERS: index 1 is "mod_fire" there and the modfire_ words here.
const t_word_list AI_MODIFIER_VALUES[6] = {List(MOD_MOVE),      List(MOD_FIRE), List(MOD_MODE),
                                           List(MOD_FORMATION), List(MOD_SCAN), List(MOD_TRACE)};
const t_word_list AI_SIDES = List(SIDES);
const t_word_list AI_DEFAULT_LABELS = List(DEFAULT_LABELS);

// A type outside the table yields no fields instead of reading past its end.
t_field_layout order_layout(uint32_t type) { return type < OT_COUNT ? ORDER_LAYOUTS[type] : EMPTY; }

// An unknown word gives -1, which must be tested before it is used as an index.
t_field_layout trigger_layout(std::string_view trigger) {
  const int32_t index = AI_TRIGGER_WORDS.find(trigger);
  return index < 0 ? EMPTY : TRIGGER_LAYOUTS[index];
}

// Labels may repeat in the list; the earliest order wins, the same rule the reader applies when it
// resolves script references.
t_ai_order* find_ai_order(t_missions_editor_state& state, std::string_view label) {
  for (t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
    if (label == o->Label) return o;
  return nullptr;
}

// Writes only the members the default has, so the rest keep what the caller put there. Index 3
// gives label "goto_0", type OT_GOTO, trigger "dummy" and slot 1 "0"; an index of 5 or more leaves
// the order untouched.
void make_default_order(size_t index, t_ai_order* out) {
  struct t_default {
    uint32_t type;
    const char* trigger;
    const char* slots[4];
  };
  static const t_default DEFAULTS[] = {
      {OT_SETMOD, "dummy", {"mod_fire", "modfire_fireatwill"}},
      {OT_SETMOD, "dummy", {"mod_trace", "modtrace_always"}},
      {OT_SETMOD, "dummy", {"mod_trace", "modtrace_byroad"}},
      {OT_GOTO, "dummy", {"0"}},
      {OT_ADDTRIGGER, "defeat", {"trigger_dead", "ts_passive", "ts_defeat", "i_ze9:ze9"}},
  };
  if (index >= std::size(DEFAULTS)) return;
  const t_default& d = DEFAULTS[index];
  copy_field(out->Label, sizeof out->Label, DEFAULT_LABELS[index]);
  out->Type = d.type;
  copy_field(out->Trigger, sizeof out->Trigger, d.trigger);
  // The slots array counts from 0 and Slot from 1; entries not listed in DEFAULTS are null and are
  // skipped.
  for (int32_t n = 0; n < 4; ++n)
    if (d.slots[n]) copy_field(out->Slot(n + 1), AI_ORDER_TEXT, d.slots[n]);
}

// Shared by the point and radius functions, so that both agree on which ot_addtrigger orders are
// zones.
bool ai_zone_trigger(const char* word) {
  static const char* const ZONE[] = {
      "trigger_retreat",     "trigger_major",         "trigger_massive",           "trigger_place",
      "trigger_sideinplace", "trigger_group_in_zone", "trigger_all_group_in_zone", "trigger_final_group_pt"};
  for (const char* z : ZONE)
    if (std::strcmp(word, z) == 0) return true;
  return false;
}

bool ai_order_has_point(const t_ai_order& o) {
  switch (o.Type) {
    case OT_MOVEMOD:
    case OT_SPECWEAPON:
    case OT_ADDCP:
    case OT_SEARCH_DESTROY:
    case OT_PATROL: return true;
    // The order word alone does not decide here: slot 1 holds the trigger word, and only a zone
    // trigger has a point.
    case OT_ADDTRIGGER: return ai_zone_trigger(o.Slot(1));
    default: return false;
  }
}

// The radius is kept as text in a slot that depends on the order word. For ot_patrol with slot 2
// "75" the result is 75; an empty or non-numeric slot reads as 0, which means no radius. ot_addcp
// has a point but no radius, so it falls to the default.
float ai_order_radius(const t_ai_order& o) {
  switch (o.Type) {
    case OT_MOVEMOD:
    case OT_SEARCH_DESTROY:
    case OT_PATROL: return static_cast<float>(std::atof(o.Slot(2)));
    case OT_SPECWEAPON: return static_cast<float>(std::atof(o.Slot(5)));
    // The trigger must be checked first, because triggers without a zone use slot 5 for other
    // fields or not at all.
    case OT_ADDTRIGGER: return ai_zone_trigger(o.Slot(1)) ? static_cast<float>(std::atof(o.Slot(5))) : 0.0f;
    default: return 0.0f;
  }
}
