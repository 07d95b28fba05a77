/*
 * Keeps the mission editor's AI records, scripts and dialogs in step. A script slot carries its
 * commander's name and points to order records held elsewhere, so a removal first clears the slots
 * that name or point to a record and then removes the record itself. sync_ai_scripts gives
 * commanders their slots, show_ai_script fills the dialog's rows from a slot, and
 * rebuild_ai_script reads edited rows back into it. The rest places AI objects on the map and
 * words the captions that describe an order.
 */
#include "missions_editor/ai/ai_lists.h"

#include <cstdio>
#include <cstring>

#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/h_missionseditor.h"
#include "ui_controls.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace {

std::string_view Text(const char* field, size_t size) { return field_text(field, size); }
std::string_view NameOf(const t_ai_object& a) { return Text(a.Name, sizeof a.Name); }
// Compares the start of the name, so a numbered name such as i_aicommander2 matches too.
bool StartsWith(const t_ai_object& a, std::string_view prefix) { return NameOf(a).substr(0, prefix.size()) == prefix; }
bool IsCommander(const t_ai_object& a) { return StartsWith(a, "i_aicommander"); }
bool IsObserver(const t_ai_object& a) { return StartsWith(a, "i_aiobserver"); }

// The members' sums and count: the other AI objects whose Boss is the object's name.
struct t_members {
  float x = 0.0f, z = 0.0f;
  uint32_t n = 0;
};
// Returns sums, not means, so the caller has to test n for zero before dividing. The boss is left
// out even if it names itself as its own Boss.
t_members Members(t_missions_editor_state& state, const t_ai_object_node* boss) {
  t_members m;
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next) {
    if (a == boss || Text(a->Boss, sizeof a->Boss) != NameOf(*boss)) continue;
    m.x += a->PosX;
    m.z += a->PosZ;
    ++m.n;
  }
  return m;
}

// Pads the number to at least three digits: row 7 with label "go" becomes "007: go".
// rebuild_ai_script counts on the colon and the single space to find the label again.
std::string Row(uint32_t i, std::string_view label) {
  char number[16];
  std::snprintf(number, sizeof number, "%.3u: ", i);
  return number + std::string(label);
}

void SetCounter(plat::t_window dialog, uint32_t count) {
  plat::set_window_text(plat::get_dlg_item(dialog, AI_SCRIPT_COUNTER_ID), "commands: " + std::to_string(count));
}

// A caption item: the word shown and the field.
struct t_caption {
  const char* word;
  // The order's slot to show, or AF_TEXT for its Text.
  int8_t field;
};
struct t_caption_list {
  const t_caption* items;
  size_t count;
};
// Takes the count from the array's type, so the two can't drift apart. Only a pointer is kept, so
// the array has to outlive the list, as the constants here do.
template <size_t N>
constexpr t_caption_list Captions(const t_caption (&items)[N]) {
  return t_caption_list{items, N};
}
constexpr t_caption_list NO_CAPTIONS{nullptr, 0};

constexpr t_caption MOVE_MOD[] = {{"height", 1}, {"radius", 2}, {"speed", 3}};
constexpr t_caption GOTO[] = {{"line", 1}};
constexpr t_caption SET_MOD[] = {{"modifier", 1}, {"value", 2}};
constexpr t_caption FOLLOW[] = {{"radius", 1}, {"leading", 2}, {"speed", 3}, {"height", 4}};
constexpr t_caption SET_PARAM[] = {{"parameter type", 1}, {"value", 2}};
constexpr t_caption DEFENCE[] = {{"radius", 1}, {"speed", 2}};
constexpr t_caption STATE[] = {{"trigger state", 1}};
// Items appear in table order, not slot order: color from slot 2 comes before timeout from slot 1.
constexpr t_caption TEXT[] = {{"color", 2}, {"timeout", 1}, {"text", AF_TEXT}};
constexpr t_caption ADD_TRIGGER[] = {{"trigger type", 1}, {"begin state", 2}, {"end state", 3}};
constexpr t_caption SPEC_WEAPON[] = {{"specweapon", 1}, {"height", 2},  {"time", 3}, {"technics", 4},
                                     {"radius", 5},     {"density", 6}, {"group", 7}};
constexpr t_caption ADD_FUEL[] = {{"time", 1}, {"technics", 2}, {"fuel amount", 3}};
constexpr t_caption ADD_AMMO[] = {
    {"time", 1}, {"technics", 2}, {"ammo amount", 3}, {"shell type", 4}, {"weapon number", 5}};
constexpr t_caption DROP[] = {{"group", 1}};
constexpr t_caption PICKUP[] = {{"group", 1}, {"into group", 2}};
constexpr t_caption FIX_DAM[] = {{"technics", 1}, {"damage number", 2}, {"time", 3}, {"fix value", 4}};
constexpr t_caption DIG[] = {{"technics", 1}, {"work type", 2}};
constexpr t_caption ACTIVATE_CP[] = {{"control point", 1}};
constexpr t_caption ADD_CP[] = {
    {"control point", 1}, {"height", 2}, {"color", 3}, {"technics", 4}, {"activation state", 5}};
constexpr t_caption ADD_MO[] = {{"color", 1}, {"text", AF_TEXT}};
constexpr t_caption PATROL[] = {{"height", 1}, {"radius", 2}, {"segments", 3}, {"speed", 4}};

// Indexed by order type, so the position is what counts: TEXT is entry 9. A type without captions
// still needs its NO_CAPTIONS, or the later entries would shift.
const t_caption_list ORDER_CAPTIONS[OT_COUNT] = {
    Captions(MOVE_MOD),    NO_CAPTIONS,       Captions(GOTO),   Captions(SET_MOD),     Captions(FOLLOW),
    Captions(SET_PARAM),   Captions(DEFENCE), NO_CAPTIONS,      Captions(STATE),       Captions(TEXT),
    Captions(ADD_TRIGGER), Captions(STATE),   NO_CAPTIONS,      Captions(SPEC_WEAPON), Captions(ADD_FUEL),
    Captions(ADD_AMMO),    Captions(DROP),    Captions(PICKUP), Captions(FIX_DAM),     Captions(DIG),
    Captions(ACTIVATE_CP), Captions(ADD_CP),  Captions(ADD_MO), Captions(MOVE_MOD),    Captions(PATROL),
    NO_CAPTIONS,           NO_CAPTIONS};

constexpr t_caption T_WAIT[] = {{"wait", 10}};
constexpr t_caption T_TECHNICS[] = {{"technics", 4}};
constexpr t_caption T_PLACE[] = {{"radius", 5}, {"technics", 4}, {"height", 11}};
constexpr t_caption T_SIDE_IN_PLACE[] = {{"radius", 5}, {"side", 6}, {"height", 11}};
constexpr t_caption T_SIDE[] = {{"side", 6}};
constexpr t_caption T_BUILDING[] = {{"building", 7}, {"destruction", 8}};
constexpr t_caption T_TARG_AREA[] = {{"technics", 4}, {"radius", 5}, {"leading", 9}};
constexpr t_caption T_GROUP_ZONE[] = {{"radius", 5}, {"height", 11}, {"group", 12}};
constexpr t_caption T_GROUP[] = {{"group", 12}};
constexpr t_caption T_GROUP_BROKEN[] = {{"group", 12}, {"combativity", 13}};
constexpr t_caption T_LOGICAL[] = {{"trigger1", 17}, {"operation", 14}, {"trigger2", 15}, {"state", 16}};
constexpr t_caption T_RETREAT[] = {{"radius", 5}, {"height", 11}, {"effectiveness", 13}, {"side", 6}};
constexpr t_caption T_MAJOR[] = {{"radius", 5}, {"height", 11}, {"effectiveness", 13}, {"side1", 6}, {"side2", 18}};
constexpr t_caption T_MASSIVE[] = {{"radius", 5}, {"height", 11}, {"effectiveness", 13}, {"side1", 6}};
constexpr t_caption T_SCORE[] = {{"trigger", 17}, {"score1", 13}, {"score2", 19}};
constexpr t_caption T_SCORE_GROUP[] = {{"group", 12}, {"score min", 13}, {"score max", 19}};
constexpr t_caption T_FINAL_TECHN[] = {{"radius", 5}, {"techn", 4}};
constexpr t_caption T_FINAL_GROUP[] = {{"radius", 5}, {"group", 12}};
constexpr t_caption T_FINAL_PT[] = {{"radius", 5}, {"height", 11}};
constexpr t_caption T_RADIUS[] = {{"radius", 5}};
constexpr t_caption T_RANDOM[] = {{"probability", 13}};

// Indexed by the trigger word's position in AI_TRIGGER_WORDS, so both tables have to keep the same
// order.
const t_caption_list TRIGGER_CAPTIONS[TRIGGER_COUNT] = {
    Captions(T_WAIT),        Captions(T_TECHNICS),   Captions(T_PLACE),       Captions(T_SIDE_IN_PLACE),
    Captions(T_SIDE),        Captions(T_BUILDING),   Captions(T_TARG_AREA),   NO_CAPTIONS,
    Captions(T_GROUP_ZONE),  Captions(T_GROUP_ZONE), Captions(T_GROUP),       Captions(T_GROUP_BROKEN),
    Captions(T_TECHNICS),    Captions(T_LOGICAL),    Captions(T_RETREAT),     Captions(T_MAJOR),
    Captions(T_MASSIVE),     Captions(T_SCORE),      Captions(T_SCORE_GROUP), Captions(T_FINAL_TECHN),
    Captions(T_FINAL_GROUP), Captions(T_GROUP_ZONE), Captions(T_FINAL_PT),    Captions(T_RADIUS),
    Captions(T_RADIUS),      Captions(T_RANDOM)};

// Puts a line break between items and none after the last: DEFENCE with slots 200 and 30 gives
// "radius:200" and, on the next line, "speed:30".
void AppendCaptions(std::string& out, const t_ai_order& o, const t_caption_list& list) {
  for (size_t i = 0; i < list.count; ++i) {
    if (i) out += "\n";
    out += list.items[i].word;
    out += ":";
    out += list.items[i].field == AF_TEXT ? o.Text : o.Slot(list.items[i].field);
  }
}

// Removes the script slot of that name, moving the later slots down.
void DropScript(t_missions_editor_state& state, std::string_view name) {
  for (uint32_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
    if (Text(state.ai_scripts.slot[s].Name, AI_ORDER_TEXT) != name) continue;
    // Keeps the used slots contiguous: dropping slot 1 of four leaves the old 0, 2 and 3 in slots
    // 0 to 2, and the freed last slot is blanked.
    for (uint32_t t = s; t + 1 < state.ai_scripts.count && t + 1 < AI_SCRIPT_SLOTS; ++t)
      state.ai_scripts.slot[t] = state.ai_scripts.slot[t + 1];
    state.ai_scripts.slot[state.ai_scripts.count - 1] = t_ai_script{};
    --state.ai_scripts.count;
    return;
  }
}

}  // namespace

// Derives each AI object's map position from what it is tied to: a commander from the mean of its
// members, an observer from that mean's depth and side, and the rest from the vehicle named in
// LinkName.
void place_ai_objects(t_missions_editor_state& state) {
  // The offset keeps an object's position apart from the vehicle or mean it is taken from. A zero
  // grid gives no offset instead of a division by zero.
  const float d =
      state.view_settings.map_grid != 0.0f ? state.view_settings.map_scale / state.view_settings.map_grid : 0.0f;
  for (t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next) {
    // Reset first, so an object with no members or no matching vehicle ends at 0, 0 and not at an
    // outdated place.
    a->PosX = 0.0f;
    a->PosZ = 0.0f;
    if (IsCommander(*a)) {
      const t_members m = Members(state, a);
      if (m.n == 0) continue;
      // Members at x 100 and 300 with an offset of 50 put the commander at 200 + 50 = 250.
      a->PosX = m.x / static_cast<float>(m.n) + d;
      a->PosZ = m.z / static_cast<float>(m.n) + d;
    } else if (IsObserver(*a)) {
      const t_members m = Members(state, a);
      if (m.n == 0) continue;
      a->PosZ = m.z / static_cast<float>(m.n) + d;
      // Observers stand at one of two fixed x positions, on the side where their members' mean
      // lies; a mean of exactly 0 counts as positive.
      a->PosX = m.x / static_cast<float>(m.n) >= 0.0f ? 1044.0f : -1044.0f;
    } else {
      const std::string_view vehicle = Text(a->LinkName, sizeof a->LinkName);
      for (const t_technic_node* t = state.whole_map.technics.first; t; t = t->next) {
        if (Text(t->Name, sizeof t->Name) != vehicle) continue;
        a->PosX = t->PosX + d;
        a->PosZ = t->PosZ + d;
        break;
      }
    }
  }
}

// Writes the unticked state as well as the ticked one, so the menu matches the settings whatever
// it showed before.
void check_view_menu(t_missions_editor_state& state, plat::t_menu menu) {
  if (!menu) return;
  for (const t_view_switch& item : VIEW_SWITCHES)
    plat::check_menu_item(menu, item.command, state.view_settings.*item.member ? plat::MF_CHECKED : plat::MF_UNCHECKED);
}

// Fills the list box from the script. A null reference still gets a numbered row with an empty
// label, so row numbers stay equal to script positions.
void show_ai_script(t_missions_editor_state& state, plat::t_window dialog, uint32_t script) {
  if (script >= AI_SCRIPT_SLOTS) return;
  const t_ai_script& s = state.ai_scripts.slot[script];
  plat::t_window rows = plat::get_dlg_item(dialog, AI_SCRIPT_ROWS_ID);
  plat::send_message(rows, plat::LB_RESETCONTENT, 0, 0);
  for (uint32_t i = 0; i < s.count && i < AI_SCRIPT_REFERENCES; ++i) {
    const std::string row = Row(i, s.order[i] ? s.order[i]->Label : "");
    plat::send_message(rows, plat::LB_ADDSTRING, 0, reinterpret_cast<plat::t_lparam>(row.c_str()));
  }
  SetCounter(dialog, s.count);
}

// Takes the list box as the source: each row is renumbered by its present position and its label
// looked up among the orders. A label that matches no order keeps its row but adds no reference,
// so count can end up below the number of rows.
void rebuild_ai_script(t_missions_editor_state& state, plat::t_window dialog, uint32_t script) {
  if (script >= AI_SCRIPT_SLOTS) return;
  t_ai_script& s = state.ai_scripts.slot[script];
  s.count = 0;
  plat::t_window rows = plat::get_dlg_item(dialog, AI_SCRIPT_ROWS_ID);
  const auto count = static_cast<int32_t>(plat::send_message(rows, plat::LB_GETCOUNT, 0, 0));
  // Stops one short of the array's size, which leaves room for the null written after the last
  // reference.
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(AI_SCRIPT_REFERENCES) - 1; ++i) {
    const auto length = plat::send_message(rows, plat::LB_GETTEXTLEN, static_cast<plat::t_wparam>(i), 0);
    // The list box answers a negative length on error; such a row is passed over.
    if (length < 0) continue;
    // LB_GETTEXT also writes an ending zero, so the buffer is one longer than the text and is cut
    // back afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    plat::send_message(rows, plat::LB_GETTEXT, static_cast<plat::t_wparam>(i),
                       reinterpret_cast<plat::t_lparam>(text.data()));
    text.resize(static_cast<size_t>(length));
    // "012: label" gives the label; a row without ':' is taken whole.
    const size_t colon = text.find(':');
    // In "012: label" the colon is at 3 and the label starts at 5. The min covers a row that ends
    // with its colon, where substr would otherwise start past the end and throw.
    std::string label = colon == std::string::npos ? text : text.substr(std::min(text.size(), colon + 2));
    const std::string row = Row(static_cast<uint32_t>(i), label);
    plat::send_message(rows, plat::LB_DELETESTRING, static_cast<plat::t_wparam>(i), 0);
    plat::send_message(rows, plat::LB_INSERTSTRING, static_cast<plat::t_wparam>(i),
                       reinterpret_cast<plat::t_lparam>(row.c_str()));
    if (t_ai_order* order = find_ai_order(state, label)) s.order[s.count++] = order;
  }
  if (s.count < AI_SCRIPT_REFERENCES) s.order[s.count] = nullptr;
  SetCounter(dialog, s.count);
}

// Adds a blank script for each commander that has none, until AI_SCRIPT_SLOTS_USED is reached.
// Known names are skipped, so their orders survive and a repeated call adds nothing.
void sync_ai_scripts(t_missions_editor_state& state) {
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a && state.ai_scripts.count < AI_SCRIPT_SLOTS_USED;
       a = a->next) {
    if (!IsCommander(*a)) continue;
    bool known = false;
    for (uint32_t s = 0; s < state.ai_scripts.count && !known; ++s)
      known = Text(state.ai_scripts.slot[s].Name, AI_ORDER_TEXT) == NameOf(*a);
    if (known) continue;
    t_ai_script& slot = state.ai_scripts.slot[state.ai_scripts.count++];
    slot = t_ai_script{};
    copy_field(slot.Name, sizeof slot.Name, NameOf(*a));
  }
  // An empty name marks the end of the used slots, as long as a slot is left to hold it.
  if (state.ai_scripts.count < AI_SCRIPT_SLOTS) state.ai_scripts.slot[state.ai_scripts.count].Name[0] = '\0';
}

// The script goes first, because its slot is found by the name stored in the record that is
// removed next.
t_ai_object_node* drop_ai_object(t_missions_editor_state& state, t_ai_object_node* record, bool whole) {
  if (record) DropScript(state, NameOf(*record));
  return remove_ai_object(state, record, whole);
}

// Takes the order out of the scripts before removing it, so none is left pointing to it.
t_ai_order* drop_ai_order(t_missions_editor_state& state, t_ai_order* order) {
  for (uint32_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
    t_ai_script& script = state.ai_scripts.slot[s];
    uint32_t kept = 0;
    // Closes the gaps in place and nulls the tail: A, B, A, C without A becomes B, C, null, null
    // with a count of 2.
    for (uint32_t r = 0; r < script.count && r < AI_SCRIPT_REFERENCES; ++r)
      if (script.order[r] != order) script.order[kept++] = script.order[r];
    for (uint32_t r = kept; r < script.count && r < AI_SCRIPT_REFERENCES; ++r) script.order[r] = nullptr;
    script.count = kept;
  }
  return remove_ai_order(state, order);
}

// Starts with position, command and trigger, then adds the captions of the order's type. A type
// outside the table gets an empty command word and stops after the trigger line.
std::string order_caption_text(const t_ai_order& o) {
  char head[160];
  // The largest float takes about 43 characters with sign and two decimals, so two of them and the
  // fixed words fit in 160.
  std::snprintf(head, sizeof head, "pos/off x:%.2f,z:%.2f\ncommand:", static_cast<double>(o.PosX),
                static_cast<double>(o.PosZ));
  std::string out = head;
  out += o.Type < OT_COUNT ? AI_ORDER_WORDS[o.Type] : "";
  out += "\ntrigger:";
  out += o.Trigger;
  out += "\n";
  if (o.Type >= OT_COUNT) return out;
  AppendCaptions(out, o, ORDER_CAPTIONS[o.Type]);
  if (o.Type == OT_ADDTRIGGER) {
    out += "\n";
    // Slot 1 of an add-trigger order holds the trigger word, which picks a second set of captions
    // read from the same order. An unknown word gives a negative index and adds none.
    const int32_t trigger = AI_TRIGGER_WORDS.find(o.Slot(1));
    if (trigger >= 0) AppendCaptions(out, o, TRIGGER_CAPTIONS[trigger]);
  }
  return out;
}

// Empties the caption first, so a label that matches no order leaves it blank instead of showing
// the previous order.
void order_caption(t_missions_editor_state& state, plat::t_window dialog, uint32_t control, const std::string& label) {
  plat::t_window caption = plat::get_dlg_item(dialog, control);
  plat::set_window_text(caption, "");
  const t_ai_order* order = find_ai_order(state, label);
  if (order) plat::set_window_text(caption, order_caption_text(*order));
}

// Removes a vehicle and, ahead of it, the first AI object linked to it by name. The link is
// compared with the name inside the record, so the record has to go last.
t_technic_node* remove_vehicle(t_missions_editor_state& state, t_technic_node* record, bool whole) {
  if (!record) return remove_technic(state, record, whole);
  t_map_objects& set = whole ? state.whole_map : state.selection;
  const std::string_view vehicle = Text(record->Name, sizeof record->Name);
  for (t_ai_object_node* a = set.ai_objects.first; a; a = a->next) {
    if (Text(a->LinkName, sizeof a->LinkName) != vehicle) continue;
    if (missions_editor) {
      h_objman& world = missions_editor->MissionWorld();
      // The AI record is dropped only once its world object has been found and removed. Without an
      // editor, or if either step fails, the record stays and the vehicle alone is removed.
      h_object* object = nullptr;
      if (world.FindObject(NameOf(*a), &object) == 0 && object && world.RemoveObject(object, GROUP_ALL) == 0)
        drop_ai_object(state, a, whole);
    }
    // Leaves the loop at the first match, so a->next is not read from a record that has just been
    // dropped.
    break;
  }
  return remove_technic(state, record, whole);
}
