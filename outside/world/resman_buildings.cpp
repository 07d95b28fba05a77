// The buildings editor's menu and the templates of its four dialogs.
#include "resman_data.h"
#include "t_buildings_editor_commands.h"

namespace {

// Every command of the buildings editor, by its name. "Snap moves" and "Auto link" are check
// items; moves snap from the start.
constexpr t_menu_row BUILDINGS_EDITOR_MENU_ROWS[] = {
    {MENU_POPUP, 0, "&File"},
    {MENU_ITEM, CMD_LOAD_BUILDING, "&Load building..."},
    {MENU_ITEM, CMD_SAVE_BUILDING, "&Save building..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_IMPORT_BUILDING, "&Import from text..."},
    {MENU_ITEM, CMD_EXPORT_BUILDING, "&Export as text..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_CHECK_BUILDING, "&Check building"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&Edit"},
    {MENU_ITEM, CMD_ADD_BLOCKS, "&Add block(s) (Space)"},
    {MENU_ITEM, CMD_DELETE_BLOCKS, "&Delete block(s) (Backspace)"},
    {MENU_ITEM, CMD_CLEAR_ALL_BLOCKS, "&Clear all blocks"},
    {MENU_SEPARATOR, 0, ""},
    {MENU_CHECKED_ITEM, CMD_SNAP_MOVES, "S&nap moves"},
    {MENU_ITEM, CMD_MOVE_STEP, "&Move step..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, CMD_UPDATE_BOUNDS, "Recalculate &bounds (N)"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&Links"},
    {MENU_ITEM, CMD_LINK_DIALOG, "&Link inflexibility... (K)"},
    {MENU_ITEM, CMD_SELECT_NEIGHBOURS, "Select &neighbours (W)"},
    {MENU_ITEM, CMD_AUTO_LINK, "&Auto link"},
    {MENU_ITEM, CMD_RELINK_ALL, "&Relink all blocks (R)"},
    {MENU_ITEM, CMD_CLEAR_ALL_LINKS, "&Clear all links"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "&View"},
    {MENU_ITEM, CMD_VIEW_FRONT, "&Front (F3)"},
    {MENU_ITEM, CMD_VIEW_BACK, "&Back (F4)"},
    {MENU_ITEM, CMD_VIEW_LEFT, "&Left (F1)"},
    {MENU_ITEM, CMD_VIEW_RIGHT, "&Right (F2)"},
    {MENU_ITEM, CMD_VIEW_TOP, "&Top (F5)"},
    {MENU_ITEM, CMD_VIEW_BOTTOM, "B&ottom (F6)"},
    {MENU_END, 0, ""},
};

// Move step (162): the step (1019), its five presets (1048 1.5, 1049 1.0, 1050 0.5, 1052 0.05,
// 1053 0.025) and OK. There is no Cancel: the close box leaves the step as it was.
constexpr const char* MOVE_STEP_DIALOG = R"(# move step
dialog 0 0 300 132 0x90C80000 "Move step"
control 0 "STATIC" 0x00000000 8 12 80 20 "Step"
control 1019 "EDIT" 0x00810080 96 8 100 24 ""
control 1048 "BUTTON" 0x00010000 8 44 52 24 "1.5"
control 1049 "BUTTON" 0x00010000 64 44 52 24 "1.0"
control 1050 "BUTTON" 0x00010000 120 44 52 24 "0.5"
control 1052 "BUTTON" 0x00010000 176 44 52 24 "0.05"
control 1053 "BUTTON" 0x00010000 232 44 60 24 "0.025"
control 1 "BUTTON" 0x00010001 216 100 76 24 "OK"
)";

// Link (194): the pair (1186), the first block's link to the second (1221 to 1223, value 1042)
// and the second's link back (1224 to 1225, value 1043), presets for both values (1215 1.0,
// 1216 0.5, 1217 0.1) and for the first alone (1218 1.0, 1219 0.5, 1220 0.1), Unlink (1056),
// Link (1057) and OK, which stores the two values.
constexpr const char* LINK_DIALOG = R"(# link
dialog 0 0 420 216 0x90C80000 "Link inflexibility"
control 0 "STATIC" 0x00000000 8 12 60 20 "Blocks"
control 1186 "STATIC" 0x00000000 72 12 200 20 ""
control 0 "STATIC" 0x00000000 8 44 40 20 "Block"
control 1221 "STATIC" 0x00000000 52 44 40 20 ""
control 0 "STATIC" 0x00000000 96 44 20 20 "to"
control 1223 "STATIC" 0x00000000 120 44 40 20 ""
control 1042 "EDIT" 0x00810080 168 40 80 24 ""
control 1218 "BUTTON" 0x00010000 256 40 48 24 "1.0"
control 1219 "BUTTON" 0x00010000 308 40 48 24 "0.5"
control 1220 "BUTTON" 0x00010000 360 40 48 24 "0.1"
control 0 "STATIC" 0x00000000 8 76 40 20 "Block"
control 1224 "STATIC" 0x00000000 52 76 40 20 ""
control 0 "STATIC" 0x00000000 96 76 20 20 "to"
control 1225 "STATIC" 0x00000000 120 76 40 20 ""
control 1043 "EDIT" 0x00810080 168 72 80 24 ""
control 0 "STATIC" 0x00000000 8 112 152 20 "Both ways"
control 1215 "BUTTON" 0x00010000 168 108 48 24 "1.0"
control 1216 "BUTTON" 0x00010000 220 108 48 24 "0.5"
control 1217 "BUTTON" 0x00010000 272 108 48 24 "0.1"
control 1056 "BUTTON" 0x00010000 8 180 76 24 "Unlink"
control 1057 "BUTTON" 0x00010000 92 180 76 24 "Link"
control 1 "BUTTON" 0x00010001 336 180 76 24 "OK"
)";

// Block position (201): x (1042), y (1053) and z (1054) of the current block, and OK.
constexpr const char* BLOCK_POSITION_DIALOG = R"(# block position
dialog 0 0 260 152 0x90C80000 "Block position"
control 0 "STATIC" 0x00000000 8 12 40 20 "x"
control 1042 "EDIT" 0x00810080 56 8 120 24 ""
control 0 "STATIC" 0x00000000 8 44 40 20 "y"
control 1053 "EDIT" 0x00810080 56 40 120 24 ""
control 0 "STATIC" 0x00000000 8 76 40 20 "z"
control 1054 "EDIT" 0x00810080 56 72 120 24 ""
control 1 "BUTTON" 0x00010001 176 120 76 24 "OK"
)";

// Block type (202): the type list (1055) and OK.
constexpr const char* BLOCK_TYPE_DIALOG = R"(# block type
dialog 0 0 260 104 0x90C80000 "Block type"
control 0 "STATIC" 0x00000000 8 12 40 20 "Type"
control 1055 "COMBOBOX" 0x00210003 56 8 196 200 ""
control 1 "BUTTON" 0x00010001 176 72 76 24 "OK"
)";

}  // namespace

void add_buildings_editor_resources(plat::t_resource_module& module) {
  module.entries.push_back(
      {plat::RT_MENU, BUILDINGS_EDITOR_MENU_ID, menu_text("# buildings editor menu", BUILDINGS_EDITOR_MENU_ROWS)});
  module.entries.push_back({plat::RT_DIALOG, 162, MOVE_STEP_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 194, LINK_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 201, BLOCK_POSITION_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 202, BLOCK_TYPE_DIALOG});
}
