/*
 * Carries out the editor's menu commands. editor_command receives the WM_COMMAND value from the
 * editor's window handler, turns the id into an index into a table built at compile time and runs
 * the action stored there. Actions share one signature and take only the editor, so whatever else
 * they need comes from its state, its mission world or their own template argument. Vehicles and
 * AI objects exist both as map records and as objects of the mission world, so their delete
 * commands take each one out of the world before dropping its record. An id without an action does
 * nothing.
 */
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "editors/editor_tools.h"
#include "gfx.h"
#include "h_objman.h"
#include "i_renderman.h"
#include "i_resman.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/dialogs/orders/h_find_order_dialog.h"
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/dialogs/units/h_find_ai_object_dialog.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "settings.h"
#include "ui_dialogs.h"
#include "ui_menu.h"

namespace {

constexpr uint32_t FIRST_COMMAND = FIRST_MISSIONS_EDITOR_COMMAND;
constexpr uint32_t LAST_COMMAND = LAST_MISSIONS_EDITOR_COMMAND;
// The filter is a label and a pattern, each ended by a null, and the whole list is ended by one
// more. The written \0 closes the pattern and the literal's implicit null closes the list.
constexpr char EXPORT_FILTER[] = "exported caches (.txt)\0*.txt\0";
constexpr char IMAGE_FILTER[] = "map image\0*.bmp\0";

using t_action = void (*)(h_missionseditor*);

// Any answer other than Yes counts as a refusal, including closing the box where that is possible.
bool Confirmed(t_missions_editor_state& state, const char* caption) {
  return plat::message_box(state.editor_window, "Are you sure?", caption, plat::MB_YESNO) == plat::IDYES;
}

// The command itself places nothing: it only sets the mode that the next left click on the map
// acts on. The mode is a template argument because a table entry is a plain function pointer and
// cannot carry a value.
template <t_add_mode MODE>
void AddMode(h_missionseditor* editor) {
  editor->SetAddMode(MODE);
}

// A view switch of VIEW_SWITCHES flips; its menu item is checked when it was off.
template <size_t SWITCH>
void Toggle(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  const t_view_switch& s = VIEW_SWITCHES[SWITCH];
  // The old value decides both results: 0 is stored as 1 and the item gets its check, 1 is stored
  // as 0 and the item loses it. The setting flips even when no menu was loaded.
  const int32_t old = state.view_settings.*s.member;
  state.view_settings.*s.member = old ^ 1;
  if (state.editor_menu)
    plat::check_menu_item(state.editor_menu, s.command, old != 1 ? plat::MF_CHECKED : plat::MF_UNCHECKED);
}

template <void (*FREE)(t_missions_editor_state&)>
void DeleteAll(h_missionseditor* editor) {
  if (Confirmed(editor->State(), "Delete all")) FREE(editor->State());
}
// For the sets whose free function takes a second argument; the false passed here is what keeps
// the catalogue.
template <void (*FREE)(t_missions_editor_state&, bool)>
void DeleteAllKeepCatalogue(h_missionseditor* editor) {
  if (Confirmed(editor->State(), "Delete all")) FREE(editor->State(), false);
}

// The named object removed from the mission world; false when it is missing or stays.
bool RemoveFromWorld(h_missionseditor* editor, const char* field) {
  h_objman& world = editor->MissionWorld();
  h_object* object = nullptr;
  // Both world calls return 0 on success. The && order matters: RemoveObject is reached only with
  // an object that was really found.
  return world.FindObject(std::string(field_text(field, MAP_NAME_TEXT)), &object) == 0 && object &&
         world.RemoveObject(object, GROUP_ALL) == 0;
}

void DeleteAllTechnics(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (!Confirmed(state, "Delete all")) return;
  // Each pass takes the head of the list again, because the record just handled is gone. The break
  // is what ends the loop when the world refuses: the head would stay the same and be tried
  // forever. That vehicle and those after it keep their records.
  while (t_technic_node* t = state.whole_map.technics.first) {
    if (!RemoveFromWorld(editor, t->Name)) break;
    remove_vehicle(state, t, true);
  }
}

// Stops at the first AI object the world keeps; the count stays the records left.
void DeleteAllAiObjects(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (!Confirmed(state, "Delete all")) return;
  while (t_ai_object_node* a = state.whole_map.ai_objects.first) {
    if (!RemoveFromWorld(editor, a->Name)) {
      editor->Log("Unable to delete AI-object");
      break;
    }
    // The record goes last, since its Name is needed to find the world object.
    drop_ai_object(state, a, true);
  }
  // Reached after an early stop too, as the current AI object may be among the records already
  // dropped.
  state.current_ai_object = nullptr;
}

void DeleteAllOrders(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (!Confirmed(state, "Delete all")) return;
  while (state.whole_map.orders.first) drop_ai_order(state, state.whole_map.orders.first);
  // FindOrder and OrderLists test this count before opening their dialogs, so it has to agree with
  // the emptied list.
  state.whole_map.orders.count = 0;
  state.current_order = nullptr;
}

void LoadCache(h_missionseditor* editor) { load_mission_cache(editor, false, false); }
// Differs from LoadCache only in the last argument, which asks for a merge.
void MergeCache(h_missionseditor* editor) { load_mission_cache(editor, false, true); }
void SaveCache(h_missionseditor* editor) { save_mission_cache(editor); }

// The mission world and the whole map emptied; the selection, the cache name and the title stay.
void NewMission(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  h_objman& world = editor->MissionWorld();
  // The objects are told to delete themselves first, so that the groups they leave behind are
  // empty when RemoveEmptyGroups looks for them.
  world.Broadcast(MSG_DELETE, nullptr, nullptr);
  world.RemoveEmptyGroups();
  clear_whole_map(state, false);
}

// Starts the host on the saved cache of the current name, in the game's "cache" folder.
void RunLevel(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (state.current_cache_name.empty()) return;
  if (!Confirmed(state, "Run level")) return;
  // Only the file name is passed on: "d:\maps\a.bin" has its last separator at index 7, so the
  // text from index 8, "a.bin", is appended and the parameters end in "cache\a.bin". A name
  // without a separator starts nothing.
  const size_t separator = state.current_cache_name.find_last_of("\\/");
  if (separator == std::string::npos) return;
  std::string parameters = "i_startmode:startmode, bin,-p:cache\\";
  parameters.append(state.current_cache_name, separator + 1);
  const std::string verb = "open";
  editor->MissionWorld().Execute("bin\\core.exe", 0, &parameters, state.editor_window, nullptr, &verb, 3);
}

void ExportWholeMap(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // The AI scripts are saved before the file dialog opens, so cancelling the export does not undo
  // that save.
  save_ai_script(state);
  state.editor_path = path_with_extension(state.current_cache_name, ".txt");
  if (pick_file(state, EXPORT_FILTER, "Exporting cache...", false, false)) export_map_objects(state, true);
}

void ExportSelection(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  state.editor_path = "exported selection.txt";
  if (pick_file(state, EXPORT_FILTER, "Exporting cache...", false, false)) export_map_objects(state, false);
}

void ImportReplacing(h_missionseditor* editor) { import_map_objects(editor->State(), true); }
void ImportAdding(h_missionseditor* editor) { import_map_objects(editor->State(), false); }

// A .bmp chosen by the user becomes the image under the map and "Last map image".
void LoadMapImage(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  plat::t_open_file_name& ofn = editor_file_dialog;
  ofn.owner = state.editor_window;
  // Copied by range because the filter contains nulls: assigning it as a C string would stop after
  // "map image". sizeof counts the literal's final null, so the end of the list is copied as well.
  ofn.filter.assign(IMAGE_FILTER, IMAGE_FILTER + sizeof IMAGE_FILTER);
  ofn.file = "*.bmp";
  ofn.file_max = 260;
  ofn.title = "Load map image...";
  if (!plat::get_open_file_name(ofn)) return;
  state.editor_path = ofn.file;
  // The old image is released before the new one is created, since both use the same pointer in
  // the map view. If loading then fails, the map is left without an image.
  release_map_image(editor);
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  // A reference to the map view's own pointer, so the created texture is stored there directly.
  plat::t_texture*& image = editor->MapView().image;
  if (!device || plat::create_texture_from_file(device, ofn.file, &image) != plat::GFX_OK) {
    image = nullptr;
    plat::message_box(state.editor_window, "Unable to load selected image.", "Error loading map image",
                      plat::MB_ICONERROR);
    return;
  }
  // Reached only with a loaded image, so a file that failed never becomes the remembered one. An
  // error here is reported, but the image stays in use.
  if (!plat::settings_create_key(MISSIONS_EDITOR_KEY))
    plat::message_box(state.editor_window, "Could not create the registry key.", "Registry", plat::MB_ICONERROR);
  else if (!plat::settings_set_string(MISSIONS_EDITOR_KEY, "Last map image", ofn.file))
    plat::message_box(state.editor_window, "Could not set value of the registry key.", "Registry", plat::MB_ICONERROR);
}

// The world object's own property dialog, when the mission world holds it.
template <const char* NAME>
void EditWorldObject(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  h_object* object = nullptr;
  if (editor->MissionWorld().FindObject(NAME, &object) != 0 || !object) return;
  // The message carries plain integers, so the resource manager and the owner window travel as
  // casted pointers, in that order.
  t_msg_data edit(reinterpret_cast<uintptr_t>(editor->Resources()), reinterpret_cast<uintptr_t>(state.editor_window));
  object->Message(MSG_EDIT, &edit);
}
// Named arrays are needed here because a string literal cannot be a template argument.
constexpr char ENVIRONMENT[] = "i_env:env";
constexpr char LANDGEN[] = "i_landgen:landgen";
constexpr char ERROSGEN[] = "i_errosgen:errosgen";

// A new AI object.
void NewAiObject(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // Cleared before the dialog opens, so that it does not start from the AI object that was current
  // until now.
  state.current_ai_object = nullptr;
  h_ai_object_dialog::Open(state.editor_window);
}

void FindAiObject(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (state.whole_map.ai_objects.count > 0) h_find_ai_object_dialog::Open();
}

void FindOrder(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (state.whole_map.orders.count > 0) h_find_order_dialog::Open();
}

// The order lists of the commanders' scripts, from the first.
void OrderLists(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // Both counts must be above zero: the dialog opens on script index 0, which exists only when
  // there is at least one script.
  if (state.ai_scripts.count > 0 && state.whole_map.orders.count > 0) h_order_list_dialog::Open(0, state.editor_window);
}

void SaveAiScripts(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // Marked as changed first, so the save finds the mark set even when nothing was edited since the
  // last one.
  state.ai_scripts_changed = 1;
  save_ai_script(state);
}

struct t_command {
  uint32_t id;
  t_action action;
};

constexpr t_command COMMANDS[] = {
    {CMD_ADD_LABEL, &AddMode<ADD_LABEL>},
    {CMD_DELETE_LABELS, &DeleteAll<&free_labels>},
    {CMD_ADD_BUILDING, &AddMode<ADD_BUILDING>},
    {CMD_DELETE_BUILDINGS, &DeleteAllKeepCatalogue<&free_buildings>},
    {CMD_ADD_TECHNIC, &AddMode<ADD_TECHNIC>},
    {CMD_DELETE_TECHNICS, &DeleteAllTechnics},
    {CMD_ADD_MAP_OBJECT, &AddMode<ADD_MAP_OBJECT>},
    {CMD_DELETE_MAP_OBJECTS, &DeleteAllKeepCatalogue<&free_map_objects>},
    {CMD_LOAD_MAP_IMAGE, &LoadMapImage},
    {CMD_LOAD_CACHE, &LoadCache},
    {CMD_SAVE_CACHE, &SaveCache},
    {CMD_ADD_ROAD_POINT, &AddMode<ADD_ROAD_POINT>},
    {CMD_DELETE_ROADS, &DeleteAll<&free_roads>},
    {CMD_MERGE_CACHE, &MergeCache},
    {CMD_NEW_MISSION, &NewMission},
    {CMD_ADD_TRENCH_POINT, &AddMode<ADD_TRENCH_POINT>},
    {CMD_DELETE_TRENCHES, &DeleteAll<&free_trenches>},
    {CMD_NEW_AI_OBJECT, &NewAiObject},
    {CMD_DELETE_AI_OBJECTS, &DeleteAllAiObjects},
    {CMD_IMPORT_REPLACING, &ImportReplacing},
    {CMD_EXPORT_MAP, &ExportWholeMap},
    {CMD_RUN_LEVEL, &RunLevel},
    {CMD_EXPORT_SELECTION, &ExportSelection},
    {CMD_IMPORT_ADDING, &ImportAdding},
    {CMD_DELETE_ZONES, &DeleteAll<&free_zones>},
    {CMD_ADD_ZONE_POINT, &AddMode<ADD_ZONE_POINT>},
    {CMD_FIND_AI_OBJECT, &FindAiObject},
    {CMD_EDIT_ENVIRONMENT, &EditWorldObject<ENVIRONMENT>},
    {CMD_EDIT_LANDGEN, &EditWorldObject<LANDGEN>},
    {CMD_EDIT_ERROSGEN, &EditWorldObject<ERROSGEN>},
    {CMD_ADD_SOUND, &AddMode<ADD_SOUND>},
    {CMD_DELETE_SOUNDS, &DeleteAllKeepCatalogue<&free_sounds>},
    {CMD_SAVE_AI_SCRIPTS, &SaveAiScripts},
    {CMD_ADD_ORDER, &AddMode<ADD_ORDER>},
    {CMD_DELETE_ORDERS, &DeleteAllOrders},
    {CMD_FIND_ORDER, &FindOrder},
    {CMD_ORDER_LISTS, &OrderLists},
};

using t_table = std::array<t_action, LAST_COMMAND - FIRST_COMMAND + 1>;

// Expands to one assignment per view switch. The index has to be a compile-time constant, as each
// switch gets its own Toggle function.
template <size_t... SWITCH>
constexpr void AddToggles(t_table& table, std::index_sequence<SWITCH...>) {
  ((table[VIEW_SWITCHES[SWITCH].command - FIRST_COMMAND] = &Toggle<SWITCH>), ...);
}

// The actions by id over the commands' range, the view switches' toggles among them; null where
// an id has none.
constexpr t_table MakeTable() {
  t_table table{};
  for (const t_command& c : COMMANDS) table[c.id - FIRST_COMMAND] = c.action;
  // Runs after the commands, so a view switch with the same id as a command would take over its
  // entry.
  AddToggles(table, std::make_index_sequence<std::size(VIEW_SWITCHES)>());
  return table;
}
// Being constexpr, the table is filled by the compiler, and an id outside the range stops the
// build instead of writing past the array.
constexpr auto TABLE = MakeTable();

}  // namespace

void editor_command(h_missionseditor* editor, uintptr_t wparam) {
  // The range is checked before the subtraction, which would wrap around for an id below
  // FIRST_COMMAND. The whole wparam is compared, not just its low 16 bits.
  if (!editor || wparam < FIRST_COMMAND || wparam > LAST_COMMAND) return;
  if (t_action action = TABLE[wparam - FIRST_COMMAND]) action(editor);
}
