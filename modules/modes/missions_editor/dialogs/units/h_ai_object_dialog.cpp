/*
 * Creates, edits and deletes the AI object records of a mission through one modal dialog.
 * state.current_ai_object chooses the mode: null means a new object, anything else is the record
 * to show and rewrite. Open runs the modal loop, OnInit fills the controls for that mode, and
 * OnType reshapes them while a new object is being set up. OnOk and OnDelete change the mission
 * world first and the record list only after the world has agreed, so the two stay in step. Script
 * loading replaces the orders of the whole mission.
 */
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "h_objman.h"
#include "kernel.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"
#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/dialogs/units/h_script_text_dialog.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_dialogs.h"

using namespace plat;

namespace {

// The handlers are static and receive the base class. The cast is unchecked and holds because
// HANDLERS is passed only to this class's constructor.
h_ai_object_dialog* self(h_dialog* d) { return static_cast<h_ai_object_dialog*>(d); }

// The order must follow the AI_TYPE_ constants: a list position is used directly as the type and
// as the index into TYPE_NAMES and used[].
const char* const TYPES[] = {"aiobserver", "aicommander", "aiexecutor"};
// The default object name of each type.
const char* const TYPE_NAMES[] = {"i_aiobserver:aiobserver", "i_aicommander:aicommander", "i_aiexecutor:aiexecutor"};
// The list position is what a record stores as Side: 0 neutral, 1 allied, 2 enemy.
const char* const SIDES[] = {"neutral", "allied", "enemy"};

// Which fields each type uses: observer, commander, executor.
struct t_type_use {
  uint32_t id;
  // Indexed by the AI_TYPE_ value, so check the range before reading it.
  bool used[3];
};
const t_type_use FIELD_USE[] = {
    {AI_OBJECT_ID_SIDE, {false, true, false}},       {AI_OBJECT_ID_EXPERIENCE, {false, true, true}},
    {AI_OBJECT_ID_LEADERSHIP, {false, false, true}}, {AI_OBJECT_ID_MORALE, {false, true, true}},
    {AI_OBJECT_ID_TECHNIC, {false, false, true}},    {AI_OBJECT_ID_BOSS, {false, true, true}},
};
const uint32_t SCRIPT_BUTTONS[] = {AI_OBJECT_ID_LOAD_SCRIPT, AI_OBJECT_ID_EDIT_SCRIPT};

std::string_view NameOf(const t_ai_object& a) { return field_text(a.Name, sizeof a.Name); }

// The type of an AI object by the start of its name.
int32_t TypeOfName(std::string_view name) {
  // The prefix lengths are 12 and 13 characters. Whatever matches neither prefix counts as an
  // executor, so a name like "tank" gives AI_TYPE_EXECUTOR.
  if (name.substr(0, 12) == "i_aiobserver") return AI_TYPE_OBSERVER;
  if (name.substr(0, 13) == "i_aicommander") return AI_TYPE_COMMANDER;
  return AI_TYPE_EXECUTOR;
}

t_strings List(const char* const* words, size_t count) { return t_strings(words, words + count); }

// Where the game's data folder starts in a chosen path ("data" or "DATA" and a separator), or npos.
size_t DataFolderStart(const std::string& path) {
  // The spellings are tried in this order, not by position in the path: "C:\DATA\x\data\a.pd"
  // gives 10, the lower-case folder, although "DATA\" stands earlier at 3.
  for (const char* marker : {"data\\", "data/", "DATA\\", "DATA/"}) {
    const size_t at = path.find(marker);
    if (at != std::string::npos) return at;
  }
  return std::string::npos;
}

}  // namespace

// DH_MESSAGE rows are keyed by window message, DH_COMMAND rows by control id.
const t_dialog_handler h_ai_object_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_ai_object_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_ai_object_dialog::OnClose},
    {AI_OBJECT_ID_TYPE, DH_COMMAND, &h_ai_object_dialog::OnType},
    {EDITOR_ID_OK, DH_COMMAND, &h_ai_object_dialog::OnOk},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_ai_object_dialog::OnDelete},
    {AI_OBJECT_ID_LOAD_SCRIPT, DH_COMMAND, &h_ai_object_dialog::OnLoadScript},
    {AI_OBJECT_ID_EDIT_SCRIPT, DH_COMMAND, &h_ai_object_dialog::OnEditScript},
    {AI_OBJECT_ID_AI_SCRIPT, DH_COMMAND, &h_ai_object_dialog::OnAiScript},
    {AI_OBJECT_ID_UNUSED, DH_COMMAND, &h_ai_object_dialog::OnUnused},
};

// Needs a live missions_editor, because its state is changed as soon as the dialog is constructed.
h_ai_object_dialog::h_ai_object_dialog() : h_editor_dialog(HANDLERS, std::size(HANDLERS)) {
  t_missions_editor_state& state = missions_editor->State();
  state.view_settings.show_ai = 1;
  check_view_menu(state, state.editor_menu);
}

// Set current_ai_object before the call, since OnInit and OnOk read it to tell a new object from
// an existing one.
void h_ai_object_dialog::Open(t_window parent) {
  h_ai_object_dialog dialog;
  run_editor_dialog(dialog, AI_OBJECT_TEMPLATE, parent);
}

void h_ai_object_dialog::EnableForType(int32_t type, bool with_script) const {
  // Keeps the index into used[] within its three entries; a list without a choice gives a negative
  // type and leaves the controls alone.
  if (type < 0 || type > AI_TYPE_EXECUTOR) return;
  for (const t_type_use& field : FIELD_USE) EnableItem(field.id, field.used[type]);
  if (with_script)
    for (uint32_t id : SCRIPT_BUTTONS) EnableItem(id, type == AI_TYPE_OBSERVER);
}

int32_t h_ai_object_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_ai_object_dialog* dialog = self(d);
  // The lists are filled before the split below because both modes then pick their entries from
  // them.
  dialog->FillCombo(AI_OBJECT_ID_SIDE, List(SIDES, std::size(SIDES)), -1);
  dialog->FillCombo(AI_OBJECT_ID_TYPE, List(TYPES, std::size(TYPES)), -1);
  t_strings technics;
  for (const t_technic_node* t = state.whole_map.technics.first; t; t = t->next)
    technics.emplace_back(field_text(t->Name, sizeof t->Name));
  dialog->FillCombo(AI_OBJECT_ID_TECHNIC, technics, -1);
  // The empty first entry makes position 0 mean "no boss". The edited object is left out so that
  // it is not offered as its own boss.
  t_strings bosses{""};
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    if (a != state.current_ai_object) bosses.emplace_back(NameOf(*a));
  dialog->FillCombo(AI_OBJECT_ID_BOSS, bosses, -1);
  dialog->ShowItem(AI_OBJECT_ID_NOTE, false);
  dialog->ShowItem(AI_OBJECT_ID_AI_SCRIPT, false);

  const t_ai_object_node* a = state.current_ai_object;
  // A new object starts as a commander, so the controls disabled here are those a commander does
  // not use: leadership, technic and both script buttons.
  if (!a) {
    for (uint32_t id :
         {AI_OBJECT_ID_LOAD_SCRIPT, AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_EDIT_SCRIPT, AI_OBJECT_ID_TECHNIC})
      dialog->EnableItem(id, false);
    dialog->ShowItem(AI_OBJECT_ID_UNUSED, false);
    dialog->ShowItem(EDITOR_ID_DELETE, false);
    dialog->SetText(AI_OBJECT_ID_NAME, TYPE_NAMES[AI_TYPE_COMMANDER]);
    // Leadership gets a value although it is disabled, because OnOk reads it for every type; an
    // untouched new commander is stored with 0.5.
    for (uint32_t id : {AI_OBJECT_ID_EXPERIENCE, AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_MORALE})
      dialog->SetText(id, "0.5");
    dialog->SelectCombo(AI_OBJECT_ID_TYPE, AI_TYPE_COMMANDER);
    for (uint32_t id : {AI_OBJECT_ID_SIDE, AI_OBJECT_ID_TECHNIC, AI_OBJECT_ID_BOSS}) dialog->SelectCombo(id, 0);
    return 1;
  }

  // The disabled name box is also the mark by which OnType recognises an existing object.
  dialog->EnableItem(AI_OBJECT_ID_NAME, false);
  dialog->EnableItem(AI_OBJECT_ID_TYPE, false);
  dialog->SetText(AI_OBJECT_ID_NAME, std::string(NameOf(*a)));
  dialog->SetNumber(AI_OBJECT_ID_EXPERIENCE, a->Experience);
  dialog->SetNumber(AI_OBJECT_ID_LEADERSHIP, a->Leadership);
  dialog->SetNumber(AI_OBJECT_ID_MORALE, a->Morale);
  // The record holds no type that this dialog reads; it is worked out from the name, so
  // "i_aicommander:a" selects position 1.
  const int32_t type = TypeOfName(NameOf(*a));
  dialog->SelectCombo(AI_OBJECT_ID_TYPE, type);
  // The condition on the order count matches OnAiScript, which does nothing while the mission has
  // no orders.
  if (type == AI_TYPE_COMMANDER && state.whole_map.orders.count > 0) {
    dialog->ShowItem(AI_OBJECT_ID_NOTE, true);
    dialog->ShowItem(AI_OBJECT_ID_AI_SCRIPT, true);
  }
  dialog->SelectCombo(AI_OBJECT_ID_SIDE, a->Side);
  // Technic and boss are stored as names, not list positions, so they are shown as text.
  dialog->SetText(AI_OBJECT_ID_TECHNIC, std::string(field_text(a->LinkName, sizeof a->LinkName)));
  dialog->SetText(AI_OBJECT_ID_BOSS, std::string(field_text(a->Boss, sizeof a->Boss)));
  if (type == AI_TYPE_OBSERVER)
    dialog->SetText(AI_OBJECT_ID_SCRIPT, std::string(field_text(a->Script, sizeof a->Script)));
  // This only disables; fields that the type does use keep the state they already have.
  for (const t_type_use& field : FIELD_USE)
    if (!field.used[type]) dialog->EnableItem(field.id, false);
  if (type != AI_TYPE_OBSERVER)
    for (uint32_t id : SCRIPT_BUTTONS) dialog->EnableItem(id, false);
  return 1;
}

int32_t h_ai_object_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  return 1;
}

int32_t h_ai_object_dialog::OnType(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  // A combo box also reports events such as opening or focus; the high word of wparam carries the
  // notification code.
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  h_ai_object_dialog* dialog = self(d);
  // Only a new object's type can change.
  if (!dialog->IsItemEnabled(AI_OBJECT_ID_NAME)) return 1;
  const int32_t type = dialog->ComboChoice(AI_OBJECT_ID_TYPE);
  if (type < 0) return 1;
  // The old script text and any typed name belong to the previous type, so both are replaced.
  dialog->SetText(AI_OBJECT_ID_SCRIPT, "");
  dialog->SetText(AI_OBJECT_ID_NAME, TYPE_NAMES[type]);
  if (type == AI_TYPE_COMMANDER) dialog->SelectCombo(AI_OBJECT_ID_TECHNIC, 0);
  dialog->EnableForType(type, true);
  return 1;
}

// A new object must be accepted by the world before a record is appended; if it is refused, the
// dialog stays open with its text for another try. From there on new and existing records take the
// same path.
int32_t h_ai_object_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_ai_object_dialog* dialog = self(d);
  std::string name = dialog->GetText(AI_OBJECT_ID_NAME);
  // Cut before create_object, so the world is not given a longer name than the record is meant to
  // hold.
  if (name.size() > MAP_NAME_TEXT - 1) name.resize(MAP_NAME_TEXT - 1);
  if (!state.current_ai_object) {
    // The world picks a free name when this one is taken; a record follows only a created object.
    if (!missions_editor || !missions_editor->create_object(name)) {
      message_box(window, name + "\n\nUnable to add this object.", "Error", MB_OK | MB_ICONERROR);
      return 1;
    }
    // Setting current_ai_object here lets the code below fill the new record just as it would an
    // existing one.
    state.current_ai_object = append_record(state.whole_map.ai_objects, new t_ai_object_node{});
  }
  t_ai_object_node& a = *state.current_ai_object;
  copy_field(a.Name, sizeof a.Name, name);
  // With nothing chosen the list gives a negative position, which is stored as 0, neutral.
  a.Side = std::max(dialog->ComboChoice(AI_OBJECT_ID_SIDE), 0);
  copy_field(a.Boss, sizeof a.Boss, dialog->GetText(AI_OBJECT_ID_BOSS));
  a.Experience = dialog->ReadNumber(AI_OBJECT_ID_EXPERIENCE);
  a.Leadership = dialog->ReadNumber(AI_OBJECT_ID_LEADERSHIP);
  a.Morale = dialog->ReadNumber(AI_OBJECT_ID_MORALE);
  // The position is cleared before place_ai_objects runs, and the selection below reads it
  // afterwards; keep that order.
  a.PosX = 0.0f;
  a.PosZ = 0.0f;
  // The stored name decides, not the type list: a name typed as "i_aiobserver:a" is handled as an
  // observer whatever the list shows. A commander writes neither Script nor LinkName.
  const int32_t type = TypeOfName(NameOf(a));
  if (type == AI_TYPE_OBSERVER) copy_field(a.Script, sizeof a.Script, dialog->GetText(AI_OBJECT_ID_SCRIPT));
  if (type == AI_TYPE_EXECUTOR) copy_field(a.LinkName, sizeof a.LinkName, dialog->GetText(AI_OBJECT_ID_TECHNIC));
  place_ai_objects(state);
  sync_ai_scripts(state);
  state.selected_kind = SK_AI_OBJECT;
  state.selected_x = a.PosX;
  state.selected_z = a.PosZ;
  dialog->Close();
  return 1;
}

// The record is dropped only after the world has removed the object. If the object is not found or
// cannot be removed, the record stays, and the dialog closes in either case.
int32_t h_ai_object_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  if (state.current_ai_object && missions_editor) {
    h_objman& world = missions_editor->MissionWorld();
    h_object* object = nullptr;
    // FindObject reports success with 0; the pointer is tested as well before it is used.
    if (world.FindObject(NameOf(*state.current_ai_object), &object) == 0 && object) {
      if (world.RemoveObject(object, GROUP_ALL) != 0) {
        world.Log("Error! Unable to delete object", missions_editor, 0);
      } else {
        drop_ai_object(state, state.current_ai_object, true);
        state.selected_kind = SK_NONE;
      }
    }
  }
  self(d)->Close();
  return 1;
}

int32_t h_ai_object_dialog::OnLoadScript(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // The picker would make the script the current cache: the cache name stays as it was.
  const std::string cache = state.current_cache_name;
  state.editor_path = "*.pd";
  // The filter is a pair of label and pattern, each ended by a zero; the literal's own final zero
  // closes the list.
  const bool chosen = pick_file(state, "scripts (*.pd)\0*.pd\0", "Loading script file...", false, true);
  // Restored before the test below, so that cancelling keeps the cache name too.
  state.current_cache_name = cache;
  if (!chosen) return 1;
  const std::string path = state.editor_path;
  const size_t data = DataFolderStart(path);
  // A path without a data folder changes nothing. Otherwise the field gets the part from there on:
  // "C:\game\data\scripts\a.pd" is shown as "data\scripts\a.pd".
  if (data == std::string::npos) return 1;
  self(d)->SetText(AI_OBJECT_ID_SCRIPT, path.substr(data));
  while (state.whole_map.orders.first) drop_ai_order(state, state.whole_map.orders.first);
  // The old orders are gone by now, so the counts and the current order are reset before the new
  // script is parsed; otherwise current_order could point at a dropped record.
  state.whole_map.orders.count = 0;
  state.current_order = nullptr;
  state.ai_scripts.count = 0;
  // Parsing uses the full chosen path, not the shortened one in the field.
  parse_ai_script(state, path);
  sync_ai_scripts(state);
  return 1;
}

int32_t h_ai_object_dialog::OnEditScript(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  const std::string path = self(d)->GetText(AI_OBJECT_ID_SCRIPT);
  // An empty field or a missing file is passed over without a message.
  if (path.empty() || !file_exists(path)) return 1;
  h_script_text_dialog::Open(path, window);
  return 1;
}

int32_t h_ai_object_dialog::OnAiScript(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  if (state.whole_map.orders.count == 0 || !state.current_ai_object) return 1;
  // Both limits are needed: count says how many slots are in use, AI_SCRIPT_SLOTS keeps the index
  // inside the array.
  for (uint32_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
    if (field_text(state.ai_scripts.slot[s].Name, AI_ORDER_TEXT) != NameOf(*state.current_ai_object)) continue;
    // Scripts are matched to commanders by name, and the order list is told the slot number. The
    // first match ends the search.
    h_order_list_dialog::Open(s, window);
    self(d)->Close();
    break;
  }
  return 1;
}

int32_t h_ai_object_dialog::OnUnused(h_dialog*, t_window, t_wparam, t_lparam) { return 1; }
