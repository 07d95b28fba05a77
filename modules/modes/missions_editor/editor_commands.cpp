/*
 * Turns a menu command id into an editor action. editor_command checks the id's range and looks it
 * up in TABLE, which MakeTable fills at compile time from the COMMANDS rows. Plain functions and
 * template instances share one signature, so an action receives the editor whether it uses it or
 * not. The actions change shared state such as whole_map, view_settings, editor_path and the
 * current_ pointers. Deleting technics or AI objects has a second side: the map record is dropped
 * only after the mission world has let its object go.
 */
#include <array>
#include <string>

#include "editors/editor_tools.h"
#include "gfx.h"
#include "h_objman.h"
#include "i_renderman.h"
#include "i_resman.h"
#include "missions_editor/ai_lists.h"
#include "missions_editor/ai_script_file.h"
#include "missions_editor/dialogs/h_ai_object_dialog.h"
#include "missions_editor/dialogs/h_find_ai_object_dialog.h"
#include "missions_editor/dialogs/h_find_order_dialog.h"
#include "missions_editor/dialogs/h_order_list_dialog.h"
#include "missions_editor/editor_input.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/map_text.h"
#include "missions_editor/mission_cache.h"
#include "settings.h"
#include "ui_dialogs.h"
#include "ui_menu.h"

namespace {

constexpr uint32_t FIRST_COMMAND = 208;
constexpr uint32_t LAST_COMMAND = 301;
constexpr char EXPORT_FILTER[] = "exported caches (.txt)\0*.txt\0";
constexpr char IMAGE_FILTER[] = "map image\0*.bmp\0";

using t_action = void (*)(h_missionseditor*);

// Any answer but Yes counts as no, so a box that fails to open also leaves the data alone.
bool Confirmed(const char* caption) {
  return plat::message_box(editor_window, "Are you sure?", caption, plat::MB_YESNO) == plat::IDYES;
}

template <int32_t MODE>
void AddMode(h_missionseditor*) {
  editor_add_mode = MODE;
}

// A view switch flips; its menu item is checked when it was off.
template <int32_t t_view_settings::*SWITCH, uint32_t ID>
void Toggle(h_missionseditor*) {
  const int32_t old = view_settings.*SWITCH;
  view_settings.*SWITCH = old ^ 1;
  // The mark follows the old value: a switch at 1 becomes 0 and is unchecked, one at 0 becomes 1
  // and is checked. Without a menu the switch still flips.
  if (editor_menu) plat::check_menu_item(editor_menu, ID, old != 1 ? plat::MF_CHECKED : plat::MF_UNCHECKED);
}

template <void (*FREE)()>
void DeleteAll(h_missionseditor*) {
  if (Confirmed("Delete all")) FREE();
}
template <void (*FREE)(bool)>
void DeleteAllKeepCatalogue(h_missionseditor*) {
  // false is the with_catalogues argument: the placed records go, while the file catalogue listed
  // at start-up stays.
  if (Confirmed("Delete all")) FREE(false);
}

// The named object removed from the mission world; false when it is missing or stays.
bool RemoveFromWorld(h_missionseditor* editor, const char* field) {
  h_objman& world = editor->MissionWorld();
  h_object* object = nullptr;
  // FindObject and RemoveObject report success as 0. The order of the tests keeps a failed lookup
  // or a null object from reaching RemoveObject.
  return world.FindObject(std::string(field_text(field, MAP_NAME_TEXT)), &object) == 0 && object &&
         world.RemoveObject(object, GROUP_ALL) == 0;
}

void DeleteAllTechnics(h_missionseditor* editor) {
  if (!Confirmed("Delete all")) return;
  while (t_technic_node* t = whole_map.technics.first) {
    // A refusal has to end the loop: this technic stays first in the list, so going on would meet
    // the same record forever.
    if (!RemoveFromWorld(editor, t->Name)) break;
    remove_vehicle(t, true);
  }
}

// Stops at the first AI object the world keeps; the count stays the records left.
void DeleteAllAiObjects(h_missionseditor* editor) {
  if (!Confirmed("Delete all")) return;
  while (t_ai_object_node* a = whole_map.ai_objects.first) {
    if (!RemoveFromWorld(editor, a->Name)) {
      editor->Log("Unable to delete AI-object");
      break;
    }
    // The record must not be used after this call, so the loop reads the list's first again
    // instead of following a link from it.
    drop_ai_object(a, true);
  }
  // Cleared even when the loop stopped early, since the current record may be among those dropped.
  current_ai_object = nullptr;
}

void DeleteAllOrders(h_missionseditor*) {
  if (!Confirmed("Delete all")) return;
  while (whole_map.orders.first) drop_ai_order(whole_map.orders.first);
  // The loop ends only on an empty list, so zero is the true count. FindOrder and OrderLists test
  // it before they open a dialog.
  whole_map.orders.count = 0;
  current_order = nullptr;
}

void LoadCache(h_missionseditor* editor) { load_mission_cache(editor, false, false); }
void MergeCache(h_missionseditor* editor) { load_mission_cache(editor, false, true); }
void SaveCache(h_missionseditor* editor) { save_mission_cache(editor); }

// The mission world and the whole map emptied; the selection, the cache name and the title stay.
void NewMission(h_missionseditor* editor) {
  h_objman& world = editor->MissionWorld();
  // The delete message goes out before RemoveEmptyGroups, so that groups emptied by it are caught.
  // Unlike the delete-all commands, this one asks no question.
  world.Broadcast(MSG_DELETE, nullptr, nullptr);
  world.RemoveEmptyGroups();
  clear_whole_map(false);
}

// Starts the host on the saved cache of the current name, in the game's "cache" folder.
void RunLevel(h_missionseditor* editor) {
  if (current_cache_name.empty()) return;
  if (!Confirmed("Run level")) return;
  // Only the file name is kept: for d:\maps\m1 the parameters end in -p:cache\m1, whatever folder
  // the current name points to. A name without a separator starts nothing.
  const size_t separator = current_cache_name.find_last_of("\\/");
  if (separator == std::string::npos) return;
  std::string parameters = "i_startmode:startmode, bin,-p:cache\\";
  parameters.append(current_cache_name, separator + 1);
  const std::string verb = "open";
  editor->MissionWorld().Execute("bin\\core.exe", 0, &parameters, editor_window, nullptr, &verb, 3);
}

void ExportWholeMap(h_missionseditor*) {
  // The scripts are saved before the file picker opens, so cancelling the export does not undo
  // that save.
  save_ai_script();
  editor_path = path_with_extension(current_cache_name, ".txt");
  if (pick_file(EXPORT_FILTER, "Exporting cache...", false, false)) export_map_objects(true);
}

void ExportSelection(h_missionseditor*) {
  editor_path = "exported selection.txt";
  if (pick_file(EXPORT_FILTER, "Exporting cache...", false, false)) export_map_objects(false);
}

void ImportReplacing(h_missionseditor*) { import_map_objects(true); }
void ImportAdding(h_missionseditor*) { import_map_objects(false); }

// A .bmp chosen by the user becomes the image under the map and "Last map image".
void LoadMapImage(h_missionseditor* editor) {
  plat::t_open_file_name& ofn = editor_file_dialog;
  ofn.owner = editor_window;
  // The range covers sizeof bytes because the text holds nulls; assigned as a plain C string it
  // would stop after the label.
  ofn.filter.assign(IMAGE_FILTER, IMAGE_FILTER + sizeof IMAGE_FILTER);
  ofn.file = "*.bmp";
  ofn.file_max = 260;
  if (!plat::get_open_file_name(ofn)) return;
  editor_path = ofn.file;
  // The old image is given up before the new one is tried, so a file that fails to load leaves the
  // map without an image.
  release_map_image();
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  if (!device || plat::create_texture_from_file(device, ofn.file, &map_image) != plat::GFX_OK) {
    // Returning from this branch also keeps the failed path out of the settings, which start-up
    // reads to load the image again.
    map_image = nullptr;
    plat::message_box(editor_window, "Unable to load selected image.", "Error loading map image", plat::MB_ICONERROR);
    return;
  }
  if (!plat::settings_create_key(MISSIONS_EDITOR_KEY))
    plat::message_box(editor_window, "Could not create the registry key.", "Registry", plat::MB_ICONERROR);
  else if (!plat::settings_set_string(MISSIONS_EDITOR_KEY, "Last map image", ofn.file))
    plat::message_box(editor_window, "Could not set value of the registry key.", "Registry", plat::MB_ICONERROR);
}

// The world object's own property dialog, when the mission world holds it.
template <const char* NAME>
void EditWorldObject(h_missionseditor* editor) {
  h_object* object = nullptr;
  if (editor->MissionWorld().FindObject(NAME, &object) != 0 || !object) return;
  t_msg_data edit(reinterpret_cast<uintptr_t>(editor->Resources()), reinterpret_cast<uintptr_t>(editor_window));
  object->Message(MSG_EDIT, &edit);
}
// Named arrays are needed because a string literal cannot be a template argument.
constexpr char ENVIRONMENT[] = "i_env:env";
constexpr char LANDGEN[] = "i_landgen:landgen";
constexpr char ERROSGEN[] = "i_errosgen:errosgen";

// A new AI object.
void NewAiObject(h_missionseditor*) {
  current_ai_object = nullptr;
  h_ai_object_dialog::Open(editor_window);
}

void FindAiObject(h_missionseditor*) {
  if (whole_map.ai_objects.count > 0) h_find_ai_object_dialog::Open();
}

void FindOrder(h_missionseditor*) {
  if (whole_map.orders.count > 0) h_find_order_dialog::Open();
}

// The order lists of the commanders' scripts, from the first.
void OrderLists(h_missionseditor*) {
  if (ai_scripts.count > 0 && whole_map.orders.count > 0) h_order_list_dialog::Open(0, editor_window);
}

void SaveAiScripts(h_missionseditor*) {
  // Raised before the call so that save_ai_script sees the scripts as changed even if no edit
  // marked them.
  ai_scripts_changed = 1;
  save_ai_script();
}

struct t_command {
  uint32_t id;
  t_action action;
};

// Ids must be unique, as MakeTable lets a later duplicate replace an earlier row. The order of the
// rows has no other effect.
constexpr t_command COMMANDS[] = {
    {208, &AddMode<1>},
    {210, &DeleteAll<&free_labels>},
    {214, &AddMode<2>},
    {217, &DeleteAllKeepCatalogue<&free_buildings>},
    {221, &AddMode<3>},
    {222, &DeleteAllTechnics},
    {224, &AddMode<4>},
    {225, &DeleteAllKeepCatalogue<&free_map_objects>},
    {230, &LoadMapImage},
    {235, &LoadCache},
    {236, &SaveCache},
    {237, &Toggle<&t_view_settings::show_zones, 237>},
    {238, &AddMode<5>},
    {239, &Toggle<&t_view_settings::stepped_move, 239>},
    {241, &DeleteAll<&free_roads>},
    {244, &Toggle<&t_view_settings::show_points, 244>},
    {245, &MergeCache},
    {248, &NewMission},
    {249, &Toggle<&t_view_settings::show_coords, 249>},
    {251, &Toggle<&t_view_settings::show_grid, 251>},
    {254, &AddMode<6>},
    {255, &DeleteAll<&free_trenches>},
    {259, &NewAiObject},
    {260, &DeleteAllAiObjects},
    {261, &Toggle<&t_view_settings::show_ai, 261>},
    {265, &ImportReplacing},
    {266, &ExportWholeMap},
    {267, &Toggle<&t_view_settings::show_roads, 267>},
    {268, &RunLevel},
    {269, &Toggle<&t_view_settings::show_objects, 269>},
    {270, &ExportSelection},
    {272, &ImportAdding},
    {273, &Toggle<&t_view_settings::shift_coords, 273>},
    {277, &DeleteAll<&free_zones>},
    {278, &AddMode<8>},
    {279, &Toggle<&t_view_settings::show_plant_zones, 279>},
    {280, &Toggle<&t_view_settings::show_buildings, 280>},
    {281, &FindAiObject},
    {286, &Toggle<&t_view_settings::show_trenches, 286>},
    {288, &EditWorldObject<ENVIRONMENT>},
    {289, &EditWorldObject<LANDGEN>},
    {290, &EditWorldObject<ERROSGEN>},
    {291, &AddMode<9>},
    {292, &DeleteAllKeepCatalogue<&free_sounds>},
    {295, &SaveAiScripts},
    {296, &AddMode<10>},
    {297, &DeleteAllOrders},
    {298, &FindOrder},
    {301, &OrderLists},
};

// The actions by id from 208 to 301; null where an id has none.
constexpr std::array<t_action, LAST_COMMAND - FIRST_COMMAND + 1> MakeTable() {
  std::array<t_action, LAST_COMMAND - FIRST_COMMAND + 1> table{};
  // Id 208 lands in slot 0 and id 301 in slot 93, the last of 94. An index outside the array is
  // not allowed in a constant expression, so a row out of range stops the build until the bounds
  // are moved.
  for (const t_command& c : COMMANDS) table[c.id - FIRST_COMMAND] = c.action;
  return table;
}
constexpr auto TABLE = MakeTable();

}  // namespace

void editor_command(h_missionseditor* editor, uintptr_t wparam) {
  // The range test comes before the subtraction, which would wrap round for an id below 208. The
  // whole wparam is compared, so extra bits above the id make the command be ignored.
  if (!editor || wparam < FIRST_COMMAND || wparam > LAST_COMMAND) return;
  if (t_action action = TABLE[wparam - FIRST_COMMAND]) action(editor);
}
