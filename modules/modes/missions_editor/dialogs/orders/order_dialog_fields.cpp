/*
 * Moves an AI order between its map record and the controls of the order dialog. Tables say which
 * control holds each argument slot of an order type, and which controls an order type or trigger
 * type enables. fill_order_dialog loads the lists and defaults, then lays the editor's
 * current_order over them or prepares the controls for a new order at the given point.
 * store_order_dialog goes the other way, appending a record first when there is no current order.
 * Both use the same slot table, so a text returns to the slot it came from as long as the type is
 * unchanged.
 */
#include "missions_editor/dialogs/orders/order_dialog_fields.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "editors/h_editor_dialog.h"
#include "h_dialog.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_window.h"

using namespace plat;

namespace {

// Texts arrive with a limit that counts their terminator, as the record's fields hold them.
constexpr size_t FIELD_LIMIT = AI_ORDER_TEXT - 2;      // labels, triggers and slots: 30 characters
// In the record, these 1022 characters leave room for the terminator and one spare byte; the 30
// characters above do the same in the shorter fields.
constexpr size_t TEXT_LIMIT = AI_ORDER_FREE_TEXT - 2;  // the free text: 1022 characters

// Packs small indexes into a mask with one bit each: Bits({1, 3}) is 2 + 8 = 10. Every index must
// be below 32, the width of the mask; a larger one in these constexpr tables does not compile.
constexpr uint32_t Bits(std::initializer_list<uint32_t> indexes) {
  uint32_t mask = 0;
  for (uint32_t i : indexes) mask |= 1u << i;
  return mask;
}

// ---- the argument slots of each order type and the controls that hold them ------------------
struct t_slot_control {
  // Slots are numbered from 1, as t_ai_order::Slot is called here, up to AI_ORDER_ARGUMENTS.
  int32_t slot;
  uint32_t control;
};
// Two entries of SLOTS_BY_ORDER share this table. The slot of a control depends on the order type:
// the height is slot 1 here but slot 4 in FOLLOW, so a slot's text means nothing without the type.
constexpr t_slot_control MOVE_MOD[] = {{1, ORDER_ID_HEIGHT}, {2, ORDER_ID_RADIUS}, {3, ORDER_ID_SPEED}};
constexpr t_slot_control GOTO[] = {{1, ORDER_ID_LINE}};
constexpr t_slot_control SET_MOD[] = {{1, ORDER_ID_MODIFIER}, {2, ORDER_ID_MOD_VALUE}};
constexpr t_slot_control FOLLOW[] = {
    {1, ORDER_ID_RADIUS}, {2, ORDER_ID_LEADING}, {3, ORDER_ID_SPEED}, {4, ORDER_ID_HEIGHT}};
constexpr t_slot_control SET_PARAM[] = {{1, ORDER_ID_PARAMETER}, {2, ORDER_ID_VALUE}};
constexpr t_slot_control DEFENCE[] = {{1, ORDER_ID_RADIUS}, {2, ORDER_ID_SPEED}};
// Serves two order types in SLOTS_BY_ORDER, each with a state as its single argument.
constexpr t_slot_control STATE[] = {{1, ORDER_ID_STATE}};
// The message itself is not a slot; it lives in the record's separate Text field, which is shown
// and stored for every order type.
constexpr t_slot_control TEXT[] = {{1, ORDER_ID_TIME}, {2, ORDER_ID_COLOR}};
constexpr t_slot_control ADD_TRIGGER[] = {
    {1, ORDER_ID_TRIGGER_TYPE}, {2, ORDER_ID_BEGIN_STATE}, {3, ORDER_ID_END_STATE}, {4, ORDER_ID_TECHNICS},
    {5, ORDER_ID_RADIUS},       {6, ORDER_ID_SIDE},        {7, ORDER_ID_BUILDING},  {8, ORDER_ID_DESTRUCTION},
    {9, ORDER_ID_LEADING},      {10, ORDER_ID_TIME},       {11, ORDER_ID_HEIGHT},   {12, ORDER_ID_GROUP},
    {13, ORDER_ID_VALUE},       {14, ORDER_ID_OPERATION},  {15, ORDER_ID_TRIGGER2}, {16, ORDER_ID_STATE},
    {17, ORDER_ID_TRIGGER1},    {18, ORDER_ID_SIDE2},      {19, ORDER_ID_VALUE2}};
// A trigger order fills every argument slot, so a change of AI_ORDER_ARGUMENTS stops the build
// until this table follows.
static_assert(std::size(ADD_TRIGGER) == AI_ORDER_ARGUMENTS);
constexpr t_slot_control SPEC_WEAPON[] = {{1, ORDER_ID_SPECWEAPON}, {2, ORDER_ID_HEIGHT}, {3, ORDER_ID_TIME},
                                          {4, ORDER_ID_TECHNICS},   {5, ORDER_ID_RADIUS}, {6, ORDER_ID_VALUE},
                                          {7, ORDER_ID_GROUP}};
constexpr t_slot_control ADD_FUEL[] = {{1, ORDER_ID_TIME}, {2, ORDER_ID_TECHNICS}, {3, ORDER_ID_VALUE}};
constexpr t_slot_control ADD_AMMO[] = {
    {1, ORDER_ID_TIME}, {2, ORDER_ID_TECHNICS}, {3, ORDER_ID_VALUE}, {4, ORDER_ID_SHELL}, {5, ORDER_ID_VALUE2}};
constexpr t_slot_control DROP[] = {{1, ORDER_ID_GROUP}};
constexpr t_slot_control PICKUP[] = {{1, ORDER_ID_GROUP}, {2, ORDER_ID_INTO_GROUP}};
constexpr t_slot_control FIX_DAM[] = {
    {1, ORDER_ID_TECHNICS}, {2, ORDER_ID_VALUE}, {3, ORDER_ID_TIME}, {4, ORDER_ID_VALUE2}};
constexpr t_slot_control DIG[] = {{1, ORDER_ID_TECHNICS}, {2, ORDER_ID_WORK}};
constexpr t_slot_control ACTIVATE_CP[] = {{1, ORDER_ID_VALUE}};
constexpr t_slot_control ADD_CP[] = {
    {1, ORDER_ID_VALUE}, {2, ORDER_ID_HEIGHT}, {3, ORDER_ID_COLOR}, {4, ORDER_ID_TECHNICS}, {5, ORDER_ID_VALUE2}};
constexpr t_slot_control ADD_MO[] = {{1, ORDER_ID_COLOR}};
constexpr t_slot_control PATROL[] = {
    {1, ORDER_ID_HEIGHT}, {2, ORDER_ID_RADIUS}, {3, ORDER_ID_VALUE}, {4, ORDER_ID_SPEED}};

// By order type; ot_wait, ot_stop, ot_dummy, ot_label and ot_sound have no slot.
const std::span<const t_slot_control> SLOTS_BY_ORDER[OT_COUNT] = {
    MOVE_MOD, {},          GOTO,        SET_MOD, FOLLOW,      SET_PARAM, DEFENCE,  {},   STATE,
    TEXT,     ADD_TRIGGER, STATE,       {},      SPEC_WEAPON, ADD_FUEL,  ADD_AMMO, DROP, PICKUP,
    FIX_DAM,  DIG,         ACTIVATE_CP, ADD_CP,  ADD_MO,      MOVE_MOD,  PATROL,   {},   {}};

// ---- which order types and trigger types enable which controls ------------------------------
// A control is enabled when the order type is among its orders, or when the order is
// ot_addtrigger and the trigger type is among its triggers.
struct t_enable_row {
  // Unused places are zero, and enable_order_controls skips them.
  uint32_t controls[3];
  // Bit n stands for order type n here, and for trigger type n in the field below; 0 means that no
  // type of that sort enables the row.
  uint32_t orders;
  uint32_t triggers;
};

// The triggers tied to a point of the map. They are named once because the position row and the
// radius row both need them, and the two must agree.
constexpr uint32_t POINT_TRIGGERS =
    Bits({TRIGGER_PLACE, TRIGGER_SIDEINPLACE, TRIGGER_GROUP_IN_ZONE, TRIGGER_ALL_GROUP_IN_ZONE, TRIGGER_RETREAT,
          TRIGGER_MAJOR, TRIGGER_MASSIVE, TRIGGER_FINAL_GROUP_PT, TRIGGER_FINAL_PT});

// Each control stands in one row only. enable_order_controls sets the controls of each row in
// turn, so a control listed twice would keep just the state given by its last row.
const t_enable_row ENABLING[] = {
    {{ORDER_ID_LINE}, Bits({OT_GOTO}), 0},
    {{ORDER_ID_MODIFIER, ORDER_ID_MOD_VALUE}, Bits({OT_SETMOD}), 0},
    {{ORDER_ID_SPEED}, Bits({OT_MOVEMOD, OT_FOLLOW, OT_DEFENCE, OT_SEARCH_DESTROY, OT_PATROL}), 0},
    {{ORDER_ID_X, ORDER_ID_Z, ORDER_ID_HEIGHT},
     Bits({OT_MOVEMOD, OT_FOLLOW, OT_SPECWEAPON, OT_ADDCP, OT_SEARCH_DESTROY, OT_PATROL}),
     POINT_TRIGGERS},
    {{ORDER_ID_RADIUS},
     Bits({OT_MOVEMOD, OT_FOLLOW, OT_DEFENCE, OT_SPECWEAPON, OT_SEARCH_DESTROY, OT_PATROL}),
     POINT_TRIGGERS | Bits({TRIGGER_TARGAREA, TRIGGER_FINAL_TECHN, TRIGGER_FINAL_GROUP, TRIGGER_FINAL_LAST_KILL,
                            TRIGGER_FINAL_KILLER})},
    {{ORDER_ID_PARAMETER}, Bits({OT_SETPARAM}), 0},
    {{ORDER_ID_VALUE},
     Bits({OT_SETPARAM, OT_SPECWEAPON, OT_ADDFUEL, OT_ADDAMMO, OT_FIXDAM, OT_ACTIVATECP, OT_ADDCP, OT_PATROL}),
     Bits({TRIGGER_ALL_GROUP_BROKEN, TRIGGER_RETREAT, TRIGGER_MAJOR, TRIGGER_MASSIVE, TRIGGER_SCORE,
           TRIGGER_SCORE_GROUP, TRIGGER_RANDOM})},
    {{ORDER_ID_VALUE2}, Bits({OT_ADDAMMO, OT_FIXDAM, OT_ADDCP}), Bits({TRIGGER_SCORE, TRIGGER_SCORE_GROUP})},
    {{ORDER_ID_TEXT}, Bits({OT_TEXT, OT_ADDMO}), 0},
    {{ORDER_ID_COLOR}, Bits({OT_TEXT, OT_ADDCP, OT_ADDMO}), 0},
    {{ORDER_ID_TRIGGER_TYPE, ORDER_ID_BEGIN_STATE, ORDER_ID_END_STATE}, Bits({OT_ADDTRIGGER}), 0},
    {{ORDER_ID_TIME}, Bits({OT_TEXT, OT_SPECWEAPON, OT_ADDFUEL, OT_ADDAMMO, OT_FIXDAM}), Bits({TRIGGER_WAIT})},
    {{ORDER_ID_TECHNICS},
     Bits({OT_SPECWEAPON, OT_ADDFUEL, OT_ADDAMMO, OT_FIXDAM, OT_DIG, OT_ADDCP}),
     Bits({TRIGGER_DEAD, TRIGGER_PLACE, TRIGGER_TARGAREA, TRIGGER_TECH_IMMOBILIZED, TRIGGER_FINAL_TECHN})},
    {{ORDER_ID_SIDE}, 0, Bits({TRIGGER_SIDEINPLACE, TRIGGER_ALLDEAD, TRIGGER_RETREAT, TRIGGER_MAJOR, TRIGGER_MASSIVE})},
    {{ORDER_ID_SIDE2}, 0, Bits({TRIGGER_MAJOR})},
    {{ORDER_ID_BUILDING, ORDER_ID_DESTRUCTION}, 0, Bits({TRIGGER_BUILDBROKEN})},
    {{ORDER_ID_LEADING}, Bits({OT_FOLLOW}), Bits({TRIGGER_TARGAREA})},
    {{ORDER_ID_STATE}, Bits({OT_SKIP, OT_SETTRIGGER}), Bits({TRIGGER_LOGICAL})},
    {{ORDER_ID_GROUP},
     Bits({OT_SPECWEAPON, OT_DROP, OT_PICKUP}),
     Bits({TRIGGER_GROUP_IN_ZONE, TRIGGER_ALL_GROUP_IN_ZONE, TRIGGER_ALL_GROUP_DEAD, TRIGGER_ALL_GROUP_BROKEN,
           TRIGGER_SCORE_GROUP, TRIGGER_FINAL_GROUP, TRIGGER_FINAL_GROUP_PT})},
    {{ORDER_ID_INTO_GROUP}, Bits({OT_PICKUP}), 0},
    {{ORDER_ID_SPECWEAPON}, Bits({OT_SPECWEAPON}), 0},
    {{ORDER_ID_SHELL}, Bits({OT_ADDAMMO}), 0},
    {{ORDER_ID_WORK}, Bits({OT_DIG}), 0},
    {{ORDER_ID_OPERATION}, 0, Bits({TRIGGER_LOGICAL})},
    {{ORDER_ID_TRIGGER1}, 0, Bits({TRIGGER_LOGICAL, TRIGGER_SCORE})},
    {{ORDER_ID_TRIGGER2}, 0, Bits({TRIGGER_LOGICAL})},
};

// The orders whose trigger is "active" by default; every other order's is "dummy".
constexpr uint32_t ACTIVE_TRIGGER_ORDERS =
    Bits({OT_SKIP, OT_TEXT, OT_ADDTRIGGER, OT_SETTRIGGER, OT_SPECWEAPON, OT_ACTIVATECP, OT_ADDCP, OT_SOUND});

// ---- control helpers -------------------------------------------------------------------------
t_window Item(t_window dialog, uint32_t id) { return get_dlg_item(dialog, id); }

void SetText(t_window dialog, uint32_t id, const std::string& text) { set_window_text(Item(dialog, id), text); }

// The control's text as far as a field of that many characters holds it.
std::string ReadText(t_window dialog, uint32_t id, size_t limit) {
  // Cut without notice: a label of 40 characters read with FIELD_LIMIT keeps its first 30.
  std::string text = get_window_text(Item(dialog, id));
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Two decimals are all that survives: a position of 1.234 shows as "1.23", and storing the dialog
// reads 1.23 back into the record. The buffer holds even the largest float, which needs 39 digits
// before the point.
std::string Number(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

float ReadNumber(t_window dialog, uint32_t id) {
  return static_cast<float>(h_editor_dialog::LeadingNumber(get_window_text(Item(dialog, id))));
}

// Shows a slot: a list line equal to the text is selected, and the text is shown either way.
void ShowSlot(t_window dialog, uint32_t id, const char* text) {
  t_window control = Item(dialog, id);
  // Some slots sit in plain edit controls, which have no list to search and take only the text.
  if (get_class_name(control) == UI_CLASS_COMBOBOX) {
    // A start index of -1 searches the list from its first line. The match ignores case, so the
    // text set afterwards also restores the stored spelling.
    const t_lresult found =
        send_message(control, CB_FINDSTRINGEXACT, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>(text));
    // A value that is not in the list is normal here, such as a name that the map no longer has;
    // it is still shown as text and so is not lost on storing.
    if (found != CB_ERR) send_message(control, CB_SETCURSEL, static_cast<t_wparam>(found), 0);
  }
  set_window_text(control, text);
}

// The list search: the first line that begins with the text, ignoring case; the line found is
// selected. -1 when none does.
int32_t SearchList(t_window dialog, uint32_t id, const char* text) {
  t_window list = Item(dialog, id);
  // Callers use the line found as an index into AI_MODIFIER_VALUES or as a trigger type, so these
  // lists must keep the order of the word tables they are filled from.
  const auto found = static_cast<int32_t>(
      send_message(list, CB_FINDSTRING, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>(text)));
  if (found >= 0) send_message(list, CB_SETCURSEL, static_cast<t_wparam>(found), 0);
  return found;
}

t_strings Words(const t_word_list& words) {
  t_strings out;
  for (size_t i = 0; i < words.count; ++i) out.emplace_back(words[i]);
  return out;
}

void FillList(t_window dialog, uint32_t id, const t_strings& lines, const std::string& select = std::string()) {
  h_dialog::FillComboBox(Item(dialog, id), lines, select);
}

t_strings Commanders() {
  t_missions_editor_state& state = missions_editor->State();
  t_strings out;
  // Commanders are recognised by their name prefix alone; other AI objects are left out of the
  // group lists.
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    if (field_starts_with(a->Name, sizeof a->Name, "i_aicommander"))
      out.emplace_back(field_text(a->Name, sizeof a->Name));
  return out;
}

t_strings Vehicles() {
  t_missions_editor_state& state = missions_editor->State();
  t_strings out;
  for (const t_technic_node* t = state.whole_map.technics.first; t; t = t->next)
    out.emplace_back(field_text(t->Name, sizeof t->Name));
  return out;
}

t_strings WithDummy(const t_strings& names) {
  // The dummy entry comes first, so "none" can be picked in lists where the argument is optional.
  t_strings out{AI_NO_TRIGGER};
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

// "n:name" per building of the map whose catalogue entry exists; n counts every building.
t_strings Buildings() {
  t_missions_editor_state& state = missions_editor->State();
  t_strings out;
  int32_t position = 0;
  // The position advances in the loop header, so a skipped building still uses up its number: with
  // three buildings and no catalogue entry for the second, the lines start with "0:" and "2:". The
  // number thus stays the building's place in the map's list.
  for (const t_building_node* b = state.whole_map.buildings.first; b; b = b->next, ++position) {
    const t_folder_entry* entry = state.building_catalogue;
    while (entry && static_cast<int32_t>(entry->index) != b->building) entry = entry->next;
    if (!entry) continue;
    out.push_back(std::to_string(position) + ":" + std::string(field_text(entry->name, sizeof entry->name)));
  }
  return out;
}

// The order itself is left out by address, so storing it again under its own label does not count
// as a clash.
bool LabelTakenByAnother(const std::string& label, const t_ai_order* self) {
  t_missions_editor_state& state = missions_editor->State();
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
    if (o != self && field_text(o->Label, sizeof o->Label) == label) return true;
  return false;
}

// Runs after fill_order_dialog has loaded the lists and defaults: list lines can only be selected
// once they exist, and defaults remain wherever this leaves a control alone.
void ShowOrder(t_window dialog, const t_ai_order& order) {
  SetText(dialog, ORDER_ID_X, Number(order.PosX));
  SetText(dialog, ORDER_ID_Z, Number(order.PosZ));
  SetText(dialog, ORDER_ID_LABEL, std::string(field_text(order.Label, sizeof order.Label)));
  send_message(Item(dialog, ORDER_ID_TYPE), CB_SETCURSEL, order.Type, 0);
  // A first pass with modifier 0 and trigger type 0. For OT_SETMOD and OT_ADDTRIGGER it is
  // repeated below, once the real index is known from slot 1.
  enable_order_controls(dialog, order.Type, 0, 0);
  SetText(dialog, ORDER_ID_TRIGGER, std::string(field_text(order.Trigger, sizeof order.Trigger)));
  if (order.Type < OT_COUNT) {
    // Must come before the slot loop, because it fills the value list for this modifier; only then
    // can the loop find and select the value held in slot 2.
    if (order.Type == OT_SETMOD)
      enable_order_controls(dialog, order.Type, SearchList(dialog, ORDER_ID_MODIFIER, order.Slot(1)), 0);
    for (const t_slot_control& s : SLOTS_BY_ORDER[order.Type]) {
      const std::string text(field_text(order.Slot(s.slot), AI_ORDER_TEXT));
      // Empty slots of a trigger order from the fourth on keep the default already in the control,
      // such as "5.0" for the time or "100.0" for the radius, in place of a blank.
      if (order.Type == OT_ADDTRIGGER && s.slot >= 4 && text.empty()) continue;
      ShowSlot(dialog, s.control, text.c_str());
    }
    // SearchList turns the trigger's word in slot 1 into its type number, which decides the
    // controls to enable. An unknown word gives -1, and then only the controls of the order type
    // itself stay enabled.
    if (order.Type == OT_ADDTRIGGER)
      enable_order_controls(dialog, order.Type, 0, SearchList(dialog, ORDER_ID_TRIGGER_TYPE, order.Slot(1)));
  }
  show_window(Item(dialog, ORDER_ID_DELETE), SW_SHOW);
  SetText(dialog, ORDER_ID_TEXT, std::string(field_text(order.Text, sizeof order.Text)));
}

}  // namespace

// Sets every control named in ENABLING, on or off, so the result does not depend on what was
// enabled before. The trigger argument counts only for OT_ADDTRIGGER; other types may pass 0. A
// negative modifier means that none is known.
void enable_order_controls(t_window dialog, uint32_t type, int32_t modifier, int32_t trigger) {
  const bool known_order = type < OT_COUNT;
  const bool with_trigger = type == OT_ADDTRIGGER && trigger >= 0 && trigger < static_cast<int32_t>(TRIGGER_COUNT);
  for (const t_enable_row& row : ENABLING) {
    // The range checks come first in each half, so an unknown type or trigger never reaches the
    // shift, where a count of 32 or more would be undefined.
    const bool on = (known_order && ((row.orders >> type) & 1u)) || (with_trigger && ((row.triggers >> trigger) & 1u));
    for (uint32_t id : row.controls)
      if (id) enable_window(Item(dialog, id), on);
  }

  // The values offered depend on the modifier, so the list is emptied and refilled on each call,
  // whatever the order type. Without a valid modifier it stays empty.
  t_window values = Item(dialog, ORDER_ID_MOD_VALUE);
  send_message(values, CB_RESETCONTENT, 0, 0);
  if (modifier >= 0 && static_cast<size_t>(modifier) < std::size(AI_MODIFIER_VALUES)) {
    const t_word_list& words = AI_MODIFIER_VALUES[modifier];
    for (size_t i = 0; i < words.count; ++i)
      send_message(values, CB_ADDSTRING, 0, reinterpret_cast<t_lparam>(words[i]));
  }
  send_message(values, CB_SETCURSEL, 0, 0);

  const std::string trigger_text = ReadText(dialog, ORDER_ID_TRIGGER, FIELD_LIMIT + 1);
  // Only the two default words are replaced; the name of a real trigger is left alone. With
  // "dummy" in the control, a change to OT_TEXT writes "active", and a change back to OT_MOVEMOD
  // writes "dummy" again.
  if (trigger_text == "active" || trigger_text == AI_NO_TRIGGER) {
    const bool active = known_order && ((ACTIVE_TRIGGER_ORDERS >> type) & 1u);
    const char* wanted = active ? "active" : AI_NO_TRIGGER;
    if (trigger_text != wanted) SetText(dialog, ORDER_ID_TRIGGER, wanted);
  }
}

// The order of steps matters: lists first, then defaults, then the current order on top. The
// position passed in is used only when there is no current order.
void fill_order_dialog(t_window dialog, float x, float z) {
  t_missions_editor_state& state = missions_editor->State();
  const t_strings commanders = Commanders();
  const t_strings vehicles = Vehicles();
  const t_strings states = Words(AI_TRIGGER_STATES);
  FillList(dialog, ORDER_ID_GROUP, WithDummy(commanders));
  // Unlike the group list above, this one has no dummy entry, as the leading vehicle list below
  // also has none.
  FillList(dialog, ORDER_ID_INTO_GROUP, commanders);
  FillList(dialog, ORDER_ID_SHELL, Words(AI_SHELL_TYPES));
  FillList(dialog, ORDER_ID_WORK, Words(AI_WORK_TYPES));
  FillList(dialog, ORDER_ID_OPERATION, Words(AI_LOGICAL_OPERATIONS));
  FillList(dialog, ORDER_ID_SPECWEAPON, Words(AI_SPECIAL_WEAPONS));
  FillList(dialog, ORDER_ID_TECHNICS, WithDummy(vehicles));
  FillList(dialog, ORDER_ID_LEADING, vehicles);
  FillList(dialog, ORDER_ID_STATE, states);
  // New triggers end in the second state word by default.
  FillList(dialog, ORDER_ID_END_STATE, states, AI_TRIGGER_STATES[1]);
  FillList(dialog, ORDER_ID_BEGIN_STATE, states);
  FillList(dialog, ORDER_ID_BUILDING, Buildings());
  for (uint32_t id : {ORDER_ID_TRIGGER, ORDER_ID_TRIGGER1, ORDER_ID_TRIGGER2}) SetText(dialog, id, AI_NO_TRIGGER);
  for (uint32_t id : {ORDER_ID_DESTRUCTION, ORDER_ID_VALUE, ORDER_ID_VALUE2}) SetText(dialog, id, "0.0");
  SetText(dialog, ORDER_ID_TIME, "5.0");
  FillList(dialog, ORDER_ID_PARAMETER, Words(AI_PARAMETERS));
  FillList(dialog, ORDER_ID_TRIGGER_TYPE, Words(AI_TRIGGER_WORDS));
  FillList(dialog, ORDER_ID_SIDE, Words(AI_SIDES));
  FillList(dialog, ORDER_ID_SIDE2, Words(AI_SIDES));
  FillList(dialog, ORDER_ID_TYPE, Words(AI_ORDER_WORDS));
  FillList(dialog, ORDER_ID_MODIFIER, Words(AI_MODIFIERS));
  SetText(dialog, ORDER_ID_LABEL, "command");
  // The line index in this list is the order type number, both here and in store_order_dialog, so
  // the list must keep the order of AI_ORDER_WORDS.
  send_message(Item(dialog, ORDER_ID_TYPE), CB_SETCURSEL, 0, 0);
  send_message(Item(dialog, ORDER_ID_MODIFIER), CB_SETCURSEL, 0, 0);
  enable_order_controls(dialog, OT_MOVEMOD, 0, 0);

  SetText(dialog, ORDER_ID_LINE, "0");
  send_message(Item(dialog, ORDER_ID_MOD_VALUE), CB_SETCURSEL, 0, 0);
  SetText(dialog, ORDER_ID_HEIGHT, "0.0");
  SetText(dialog, ORDER_ID_RADIUS, "100.0");
  SetText(dialog, ORDER_ID_SPEED, "speed1");

  // The pick list and its Go button make sense only when an order is being shown; for a new order
  // both are hidden.
  const bool picker = state.whole_map.orders.count > 0 && state.current_order;
  if (picker) {
    t_strings labels;
    for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
      labels.emplace_back(field_text(o->Label, sizeof o->Label));
    const std::string current(field_text(state.current_order->Label, sizeof state.current_order->Label));
    FillList(dialog, ORDER_ID_PICK, labels, current);
    SetText(dialog, ORDER_ID_PICK, current);
  }
  show_window(Item(dialog, ORDER_ID_PICK), picker ? SW_SHOW : SW_HIDE);
  show_window(Item(dialog, ORDER_ID_GO), picker ? SW_SHOW : SW_HIDE);

  if (state.current_order) {
    ShowOrder(dialog, *state.current_order);
  } else {
    SetText(dialog, ORDER_ID_COLOR, "0xff000000");
    SetText(dialog, ORDER_ID_TEXT, "");
    // A new order has no record yet, so there is nothing to delete; ShowOrder shows the button
    // again.
    show_window(Item(dialog, ORDER_ID_DELETE), SW_HIDE);
    SetText(dialog, ORDER_ID_X, Number(x));
    SetText(dialog, ORDER_ID_Z, Number(z));
  }
  SetText(dialog, ORDER_ID_COUNT, "objects: " + std::to_string(state.whole_map.orders.count));
}

void store_order_dialog(t_window dialog) {
  t_missions_editor_state& state = missions_editor->State();
  // The new record starts zeroed and becomes the current order, so a second store updates it and
  // does not append another.
  if (!state.current_order) state.current_order = append_record(state.whole_map.orders, new t_ai_order{});
  t_ai_order& order = *state.current_order;
  order.PosX = ReadNumber(dialog, ORDER_ID_X);
  order.PosZ = ReadNumber(dialog, ORDER_ID_Z);

  std::string label = ReadText(dialog, ORDER_ID_LABEL, FIELD_LIMIT);
  // The derived name is cut to fit the field with its number whole; it is not compared again.
  if (LabelTakenByAnother(label, &order) && missions_editor) label = missions_editor->unique_name(label);
  copy_field(order.Label, sizeof order.Label, label);

  const auto type = send_message(Item(dialog, ORDER_ID_TYPE), CB_GETCURSEL, 0, 0);
  // With no line selected the list returns a negative index, and the record keeps the type it had.
  if (type >= 0 && type < static_cast<t_lresult>(OT_COUNT)) order.Type = static_cast<uint32_t>(type);
  copy_field(order.Trigger, sizeof order.Trigger, ReadText(dialog, ORDER_ID_TRIGGER, FIELD_LIMIT));

  // Uses the type just stored, so the controls are read by the new type's table. Slots outside
  // that table keep their earlier text, and a type out of range falls back to OT_WAIT, which has
  // no slots, so nothing is copied.
  for (const t_slot_control& s : SLOTS_BY_ORDER[order.Type < OT_COUNT ? order.Type : OT_WAIT])
    copy_field(order.Slot(s.slot), AI_ORDER_TEXT, ReadText(dialog, s.control, FIELD_LIMIT));
  copy_field(order.Text, sizeof order.Text, ReadText(dialog, ORDER_ID_TEXT, TEXT_LIMIT));

  // The editor's selection moves to the stored order, at the position as read back from the
  // dialog.
  state.selected_x = order.PosX;
  state.selected_z = order.PosZ;
  state.selected_kind = SK_ORDER;
}
