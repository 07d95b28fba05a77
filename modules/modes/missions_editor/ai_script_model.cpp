/*
 * Holds the word tables of AI script orders and answers questions from them: which fields an order
 * word or trigger takes, whether an order uses a map point, and its radius. An order's Type is the
 * index of its word in kOrders and also picks its row in kOrderLayouts, while a trigger word is
 * first looked up by text to reach kTriggerLayouts, so words and rows have to stay in step.
 */
#include "missions_editor/ai_script_model.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "missions_editor/map_objects.h"

t_ai_scripts ai_scripts;
int32_t ai_scripts_changed = 0;

// Returns the first exact match, case included, so a word's position in its table doubles as its
// number; -1 means the word is not listed.
int32_t t_word_list::find(std::string_view word) const {
  for (size_t i = 0; i < count; ++i)
    if (word == words[i]) return static_cast<int32_t>(i);
  return -1;
}

namespace {

// N is deduced from the array, so the count follows the table when a word is added.
template <size_t N>
constexpr t_word_list List(const char* const (&words)[N]) {
  return t_word_list{words, N};
}

// The position is the order's Type: ot_goto is 2, ot_setmod is 3. The assertion below checks only
// the number of words, so a new word also needs the same position in the OT_ constants and in
// kOrderLayouts.
const char* const kOrders[] = {
    "ot_movemod", "ot_wait",    "ot_goto",           "ot_setmod",     "ot_follow",     "ot_setparam", "ot_defence",
    "ot_stop",    "ot_skip",    "ot_text",           "ot_addtrigger", "ot_settrigger", "ot_dummy",    "ot_specweapon",
    "ot_addfuel", "ot_addammo", "ot_drop",           "ot_pickup",     "ot_fixdam",     "ot_dig",      "ot_activatecp",
    "ot_addcp",   "ot_addmo",   "ot_search_destroy", "ot_patrol",     "ot_label",      "ot_sound"};
static_assert(std::size(kOrders) == OT_COUNT);

const char* const kTriggers[] = {"trigger_wait",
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
static_assert(std::size(kTriggers) == TRIGGER_COUNT);

const char* const kStates[] = {"ts_passive", "ts_active", "ts_undef", "ts_win", "ts_defeat"};
const char* const kParameters[] = {"param_firerange", "param_fireactivity", "param_maneur_rad", "param_colwid"};
const char* const kShells[] = {"shell_ap", "shell_he", "shell_hc", "shell_cm", "shell_smoke", "shell_atomic"};
const char* const kSpecialWeapons[] = {"spweap_atmines",     "spweap_apmines", "spweap_howitizer_fire",
                                       "spweap_mortar_fire", "spweap_mrls",    "spweap_mrls_smoke",
                                       "spweap_atomic"};
const char* const kWorks[] = {"work_stop", "work_dig"};
const char* const kLogical[] = {"log_not", "log_or", "log_and", "log_xor", "log_mem"};
const char* const kModifiers[] = {"mod_move", "mod_fire", "mod_mode", "mod_formation", "mod_scan", "mod_trace"};
const char* const kModMove[] = {"modmove_hide", "modmove_maneur", "modmove_attack"};
const char* const kModFire[] = {"modfire_nofire", "modfire_returnfire", "modfire_fireatwill"};
const char* const kModMode[] = {"modmode_none", "modmode_lie", "modmode_underfire"};
const char* const kModFormation[] = {"modfor_none", "modfor_line", "modfor_column", "modfor_wedge", "modfor_v"};
const char* const kModScan[] = {"modscan_none", "modscan_comm", "modscan_gunn", "modscan_all"};
const char* const kModTrace[] = {"modtrace_none", "modtrace_always", "modtrace_bypass", "modtrace_byroad"};
const char* const kSides[] = {"side_allied", "side_enemy", "side_neutral", "side_unk"};
const char* const kDefaultLabels[] = {"fw", "ta", "br", "goto_0", "defeat"};

// The fields after the trigger, by order word.
constexpr int8_t kNone[] = {0};
// Plain numbers are argument slots. Slot 2, after AF_Z, is the one ai_order_radius reads for the
// orders with this layout.
constexpr int8_t kMove[] = {AF_X, 1, AF_Z, 2, 3};
constexpr int8_t kOne[] = {1};
constexpr int8_t kTwo[] = {1, 2};
constexpr int8_t kThree[] = {1, 2, 3};
constexpr int8_t kFour[] = {1, 2, 3, 4};
constexpr int8_t kFive[] = {1, 2, 3, 4, 5};
constexpr int8_t kFollow[] = {AF_X, 4, AF_Z, 1, 2, 3};
constexpr int8_t kText[] = {AF_TEXT, 2, 1};
constexpr int8_t kSpecWeapon[] = {1, AF_X, 2, AF_Z, 5, 4, 3, 6, 7};
constexpr int8_t kAddCp[] = {1, AF_X, 2, AF_Z, 3, 4, 5};
constexpr int8_t kAddMo[] = {AF_TEXT, 1};
constexpr int8_t kPatrol[] = {AF_X, 1, AF_Z, 2, 3, 4};
constexpr int8_t kLabel[] = {AF_LABEL};

template <size_t N>
constexpr t_field_layout Layout(const int8_t (&fields)[N]) {
  return t_field_layout{fields, N};
}
// The count of 0 keeps the entry of kNone from being used; it exists because standard C++ has no
// arrays of zero elements.
constexpr t_field_layout kEmpty{kNone, 0};

// Row n belongs to word n of kOrders: ot_follow is 4 and gets kFollow. Surplus rows fail to
// compile, but a missing one does not.
const t_field_layout kOrderLayouts[OT_COUNT] = {
    Layout(kMove),  kEmpty,         Layout(kOne),  Layout(kTwo),    Layout(kFollow), Layout(kTwo),  Layout(kTwo),
    kEmpty,         Layout(kOne),   Layout(kText), Layout(kThree),  Layout(kOne),    kEmpty,        Layout(kSpecWeapon),
    Layout(kThree), Layout(kFive),  Layout(kOne),  Layout(kTwo),    Layout(kFour),   Layout(kTwo),  Layout(kOne),
    Layout(kAddCp), Layout(kAddMo), Layout(kMove), Layout(kPatrol), Layout(kLabel),  Layout(kLabel)};

// The trigger parts, by trigger word.
constexpr int8_t kT10[] = {10};
// Slots 1 to 3 belong to ot_addtrigger itself through kThree, so the trigger parts start at slot
// 4.
constexpr int8_t kT4[] = {4};
// The layouts with a zone keep slot 5 right after AF_Z, which lets ai_order_radius read slot 5
// whichever zone trigger is set.
constexpr int8_t kTPlace[] = {4, AF_X, 11, AF_Z, 5};
constexpr int8_t kTSideInPlace[] = {AF_X, 11, AF_Z, 5, 6};
constexpr int8_t kT6[] = {6};
constexpr int8_t kT7_8[] = {7, 8};
constexpr int8_t kTTargArea[] = {4, 5, 9};
constexpr int8_t kTGroupZone[] = {12, AF_X, 11, AF_Z, 5};
constexpr int8_t kT12[] = {12};
constexpr int8_t kT12_13[] = {12, 13};
constexpr int8_t kTLogical[] = {17, 15, 14, 16};
constexpr int8_t kTRetreat[] = {13, 6, AF_X, 11, AF_Z, 5};
constexpr int8_t kTMajor[] = {6, 18, AF_X, 11, AF_Z, 5, 13};
constexpr int8_t kTMassive[] = {6, 13, AF_X, 11, AF_Z, 5};
constexpr int8_t kTScore[] = {17, 13, 19};
constexpr int8_t kTScoreGroup[] = {12, 13, 19};
constexpr int8_t kT4_5[] = {4, 5};
constexpr int8_t kT12_5[] = {12, 5};
constexpr int8_t kTFinalPt[] = {AF_X, 11, AF_Z, 5};
constexpr int8_t kT5[] = {5};
constexpr int8_t kT13[] = {13};

const t_field_layout kTriggerLayouts[TRIGGER_COUNT] = {
    Layout(kT10),        Layout(kT4),         Layout(kTPlace),      Layout(kTSideInPlace),
    Layout(kT6),         Layout(kT7_8),       Layout(kTTargArea),   kEmpty,
    Layout(kTGroupZone), Layout(kTGroupZone), Layout(kT12),         Layout(kT12_13),
    Layout(kT4),         Layout(kTLogical),   Layout(kTRetreat),    Layout(kTMajor),
    Layout(kTMassive),   Layout(kTScore),     Layout(kTScoreGroup), Layout(kT4_5),
    Layout(kT12_5),      Layout(kTGroupZone), Layout(kTFinalPt),    Layout(kT5),
    Layout(kT5),         Layout(kT13)};

}  // namespace

const t_word_list ai_order_words = List(kOrders);
const t_word_list ai_trigger_words = List(kTriggers);
const t_word_list ai_trigger_states = List(kStates);
const t_word_list ai_parameters = List(kParameters);
const t_word_list ai_shell_types = List(kShells);
const t_word_list ai_special_weapons = List(kSpecialWeapons);
const t_word_list ai_work_types = List(kWorks);
const t_word_list ai_logical_operations = List(kLogical);
const t_word_list ai_modifiers = List(kModifiers);
// Element n lists the values for word n of kModifiers: mod_trace is 5, and element 5 holds the
// modtrace_ words.
const t_word_list ai_modifier_values[6] = {List(kModMove),      List(kModFire), List(kModMode),
                                           List(kModFormation), List(kModScan), List(kModTrace)};
const t_word_list ai_sides = List(kSides);
const t_word_list ai_default_labels = List(kDefaultLabels);

// Type is unsigned, so the single comparison also catches a negative number converted to it.
t_field_layout order_layout(uint32_t type) { return type < OT_COUNT ? kOrderLayouts[type] : kEmpty; }

// An unknown word gives -1, which must not index the table. trigger_place is found at 2 and gets
// kTPlace.
t_field_layout trigger_layout(std::string_view trigger) {
  const int32_t index = ai_trigger_words.find(trigger);
  return index < 0 ? kEmpty : kTriggerLayouts[index];
}

// With duplicate labels the first order in the list wins; null means no order has the label. The
// order still belongs to the list, so the pointer is good only while that order exists.
t_ai_order* find_ai_order(std::string_view label) {
  for (t_ai_order* o = whole_map.orders.first; o; o = o->next)
    if (label == o->Label) return o;
  return nullptr;
}

// Writes the label, type, trigger and the slots the default names. Other slots, the position and
// the free text keep what they held, so pass a fresh order.
void make_default_order(size_t index, t_ai_order* out) {
  struct t_default {
    uint32_t type;
    const char* trigger;
    const char* slots[4];
  };
  // Rows pair by position with kDefaultLabels. In the last row slot 1 names the trigger, slots 2
  // and 3 hold states, and slot 4 is the one part trigger_dead takes.
  static const t_default kDefaults[] = {
      {OT_SETMOD, "dummy", {"mod_fire", "modfire_fireatwill"}},
      {OT_SETMOD, "dummy", {"mod_trace", "modtrace_always"}},
      {OT_SETMOD, "dummy", {"mod_trace", "modtrace_byroad"}},
      {OT_GOTO, "dummy", {"0"}},
      {OT_ADDTRIGGER, "defeat", {"trigger_dead", "ts_passive", "ts_defeat", "i_ze9:ze9"}},
  };
  // With five defaults, an index of 5 or more returns with out unchanged.
  if (index >= std::size(kDefaults)) return;
  const t_default& d = kDefaults[index];
  copy_field(out->Label, sizeof out->Label, kDefaultLabels[index]);
  out->Type = d.type;
  copy_field(out->Trigger, sizeof out->Trigger, d.trigger);
  // Values a row does not give are null pointers and are skipped. Slots count from 1, so slots[0]
  // goes to slot 1.
  for (int32_t n = 0; n < 4; ++n)
    if (d.slots[n]) copy_field(out->Slot(n + 1), AI_ORDER_TEXT, d.slots[n]);
}

// Both ai_order_has_point and ai_order_radius ask here, so adding a word changes both answers. The
// word must be a non-null, terminated string for strcmp.
bool ai_zone_trigger(const char* word) {
  static const char* const kZone[] = {
      "trigger_retreat",     "trigger_major",         "trigger_massive",           "trigger_place",
      "trigger_sideinplace", "trigger_group_in_zone", "trigger_all_group_in_zone", "trigger_final_group_pt"};
  for (const char* z : kZone)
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
    // The order word alone does not decide here: slot 1 holds the trigger word, and that settles
    // whether there is a point.
    case OT_ADDTRIGGER: return ai_zone_trigger(o.Slot(1));
    default: return false;
  }
}

// The radius is text in a slot that depends on the order: "250" in slot 2 of an ot_patrol gives
// 250.0. atof returns 0 when the text does not start with a number. An ot_addcp has a point but
// gets radius 0.
float ai_order_radius(const t_ai_order& o) {
  switch (o.Type) {
    case OT_MOVEMOD:
    case OT_SEARCH_DESTROY:
    case OT_PATROL: return static_cast<float>(std::atof(o.Slot(2)));
    case OT_SPECWEAPON: return static_cast<float>(std::atof(o.Slot(5)));
    case OT_ADDTRIGGER: return ai_zone_trigger(o.Slot(1)) ? static_cast<float>(std::atof(o.Slot(5))) : 0.0f;
    default: return 0.0f;
  }
}
