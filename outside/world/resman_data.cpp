#include "resman_data.h"

#include <string>

#include "t_missions_editor_commands.h"

namespace {

// The property dialog: a report-style list view (1043), OK (1044) and Cancel (1045).
// Styles: the dialog is a visible popup with caption and system menu; the list view has the
// report style with single selection, a border and a tab stop; the buttons are tab stops, OK
// the default one.
constexpr const char* PROPERTY_DIALOG = R"(# property dialog
dialog 0 0 480 320 0x90C80000 "Properties"
control 1043 "SysListView32" 0x0081000D 8 8 464 264 ""
control 1044 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 1045 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)";

// The configurator: the group list (1092) beside the rows (1043), OK (1044), Cancel (1045) and
// Autodetect (1046). The group list notifies its owner of a new selection.
constexpr const char* CONFIG_DIALOG = R"(# configurator
dialog 0 0 640 440 0x90C80000 "Configuration"
control 1092 "LISTBOX" 0x00A10001 8 8 140 392 ""
control 1043 "SysListView32" 0x0081000D 156 8 476 392 ""
control 1044 "BUTTON" 0x00010001 388 408 76 24 "OK"
control 1045 "BUTTON" 0x00010000 472 408 76 24 "Cancel"
control 1046 "BUTTON" 0x00010000 556 408 76 24 "Autodetect"
)";

// The missions editor's menu: every command of the editor, by its name, with the key that runs it
// too where there is one. The twelve view switches are check items: the editor sets their marks
// from its settings.
constexpr t_menu_row MISSIONS_EDITOR_MENU_ROWS[] = {
    {MENU_POPUP, 0, "&File"},
    {MENU_ITEM, CMD_NEW_MISSION, "&New mission"},
    {MENU_ITEM, CMD_LOAD_CACHE, "&Load cache..."},
    {MENU_ITEM, CMD_MERGE_CACHE, "&Merge cache..."},
    {MENU_ITEM, CMD_SAVE_CACHE, "&Save cache..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_RUN_LEVEL, "&Run level"},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_EXPORT_MAP, "&Export map objects..."},
    {MENU_ITEM, CMD_EXPORT_SELECTION, "Export &selection..."},
    {MENU_ITEM, CMD_IMPORT_REPLACING, "&Import map objects (replace)..."},
    {MENU_ITEM, CMD_IMPORT_ADDING, "Import map objects (&add)..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_LOAD_MAP_IMAGE, "Load map &image..."},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&Add"},
    {MENU_ITEM, CMD_ADD_LABEL, "&Label (F5)"},
    {MENU_ITEM, CMD_ADD_BUILDING, "&Building (F3)"},
    {MENU_ITEM, CMD_ADD_TECHNIC, "&Technic (F4)"},
    {MENU_ITEM, CMD_ADD_MAP_OBJECT, "&Map object (F6)"},
    {MENU_ITEM, CMD_ADD_ROAD_POINT, "&Road point (F1)"},
    {MENU_ITEM, CMD_ADD_TRENCH_POINT, "T&rench point (F2)"},
    {MENU_ITEM, CMD_ADD_ZONE_POINT, "&Zone point (F8)"},
    {MENU_ITEM, CMD_ADD_SOUND, "&Sound source (F9)"},
    {MENU_ITEM, CMD_ADD_ORDER, "AI &order (F11)"},
    {MENU_ITEM, CMD_NEW_AI_OBJECT, "&AI object (F7)"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&Delete"},
    {MENU_ITEM, CMD_DELETE_LABELS, "All &labels"},
    {MENU_ITEM, CMD_DELETE_BUILDINGS, "All &buildings"},
    {MENU_ITEM, CMD_DELETE_TECHNICS, "All &technics"},
    {MENU_ITEM, CMD_DELETE_MAP_OBJECTS, "All &map objects"},
    {MENU_ITEM, CMD_DELETE_ROADS, "All &roads"},
    {MENU_ITEM, CMD_DELETE_TRENCHES, "All t&renches"},
    {MENU_ITEM, CMD_DELETE_ZONES, "All &zones"},
    {MENU_ITEM, CMD_DELETE_SOUNDS, "All &sound sources"},
    {MENU_ITEM, CMD_DELETE_AI_OBJECTS, "All &AI objects"},
    {MENU_ITEM, CMD_DELETE_ORDERS, "All AI &orders"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&View"},
    {MENU_ITEM, CMD_SHOW_GRID, "Show &grid (G)"},
    {MENU_ITEM, CMD_SHOW_COORDS, "Show &coords"},
    {MENU_ITEM, CMD_SHOW_POINTS, "Show &points (X)"},
    {MENU_ITEM, CMD_SHOW_ZONES, "Show &zones (N)"},
    {MENU_ITEM, CMD_SHOW_PLANT_ZONES, "Show p&lant zones (Z)"},
    {MENU_ITEM, CMD_SHOW_ROADS, "Show &roads (R)"},
    {MENU_ITEM, CMD_SHOW_TRENCHES, "Show &trenches (J)"},
    {MENU_ITEM, CMD_SHOW_BUILDINGS, "Show &buildings (B)"},
    {MENU_ITEM, CMD_SHOW_OBJECTS, "Show &objects (O)"},
    {MENU_ITEM, CMD_SHOW_AI, "Show &AI (A)"},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_STEPPED_MOVE, "&Stepped move (S)"},
    {MENU_ITEM, CMD_SHIFT_COORDS, "S&hift coordinates"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&World"},
    {MENU_ITEM, CMD_EDIT_ENVIRONMENT, "&Environment parameters..."},
    {MENU_ITEM, CMD_EDIT_LANDGEN, "&Height-map generator..."},
    {MENU_ITEM, CMD_EDIT_ERROSGEN, "E&rosion generator..."},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "A&I"},
    {MENU_ITEM, CMD_FIND_AI_OBJECT, "&Find AI object..."},
    {MENU_ITEM, CMD_FIND_ORDER, "Find AI &order..."},
    {MENU_ITEM, CMD_ORDER_LISTS, "&Commanders' order lists..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_SAVE_AI_SCRIPTS, "&Save AI scripts..."},
    {MENU_END, 0, ""},
};

plat::t_resource_module make_resources() {
  plat::t_resource_module m;
  m.name = "outside";
  m.entries.push_back({plat::RT_DIALOG, 143, PROPERTY_DIALOG});
  m.entries.push_back(
      {plat::RT_MENU, MISSIONS_EDITOR_MENU_ID, menu_text("# missions editor menu", MISSIONS_EDITOR_MENU_ROWS)});
  m.entries.push_back({plat::RT_DIALOG, 232, CONFIG_DIALOG});
  add_editor_resources(m);
  add_map_dialog_resources(m);
  add_ai_dialog_resources(m);
  return m;
}

}  // namespace

std::string menu_text(const char* comment, const t_menu_row* rows, size_t count) {
  std::string text = std::string(comment) + "\nmenu\n";
  for (size_t i = 0; i < count; ++i) {
    const t_menu_row& row = rows[i];
    switch (row.kind) {
      case MENU_POPUP: text += std::string("popup \"") + row.text + "\"\n"; break;
      case MENU_ITEM:
      case MENU_CHECKED_ITEM:
        text += "  item " + std::to_string(row.command) + " \"" + row.text + "\"";
        text += row.kind == MENU_CHECKED_ITEM ? " checked\n" : "\n";
        break;
      case MENU_SEPARATOR: text += "  separator\n"; break;
      case MENU_END: text += "end\n"; break;
    }
  }
  return text;
}

const plat::t_resource_module& system_resources() {
  static const plat::t_resource_module module = make_resources();
  return module;
}
