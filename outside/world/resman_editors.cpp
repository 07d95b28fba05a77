// The dialog templates and menus of the program editor and the script-block editor; the buildings
// editor's come from resman_buildings.cpp.
#include "resman_data.h"
#include "t_program_editor_commands.h"

namespace {

// The program editor's main window: the class list (1003), the group combo (1004), the object
// list (1005), the entry label (1030), the command buttons and a rich edit control that no
// command uses.
constexpr const char* EDITMODE_DIALOG = R"(# program editor
dialog 0 0 640 460 0x90C80000 "Program editor"
control 1003 "LISTBOX" 0x00A10001 8 8 200 380 ""
control 1004 "COMBOBOX" 0x00210003 216 8 200 200 ""
control 1005 "LISTBOX" 0x00A10001 216 36 200 352 ""
control 1030 "STATIC" 0x00000000 8 396 408 20 ""
control 1006 "BUTTON" 0x00010000 424 8 100 24 "Create"
control 1009 "BUTTON" 0x00010000 532 8 100 24 "Re-create"
control 1007 "BUTTON" 0x00010000 424 40 100 24 "Delete"
control 1018 "BUTTON" 0x00010000 532 40 100 24 "Reset"
control 1008 "BUTTON" 0x00010000 424 72 100 24 "Parameters"
control 1013 "BUTTON" 0x00010000 532 72 100 24 "Links"
control 1011 "BUTTON" 0x00010000 424 104 100 24 "Add to groups"
control 1012 "BUTTON" 0x00010000 532 104 100 24 "Remove from group"
control 1002 "BUTTON" 0x00010000 424 136 100 24 "Delete group"
control 1019 "BUTTON" 0x00010000 532 136 100 24 "Set entry"
control 1014 "BUTTON" 0x00010000 424 168 100 24 "Run level"
control 1020 "BUTTON" 0x00010000 532 168 100 24 "Run last level"
control 1001 "RichEdit" 0x00810804 424 200 208 216 ""
)";

// The program editor's menu: every command of the editor, by its name. The editor inserts the
// recent levels between the two separators of the first popup, at EDITMODE_RECENT_POSITION.
constexpr t_menu_row EDITMODE_MENU_ROWS[] = {
    {MENU_POPUP, 0, "Level"},
    {MENU_ITEM, EM_MENU_NEW, "New"},
    {MENU_ITEM, EM_MENU_OPEN, "Open..."},
    {MENU_ITEM, EM_MENU_ADD, "Add..."},
    {MENU_ITEM, EM_MENU_SAVE, "Save..."},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, EM_MENU_CHECK, "Check links"},
    {MENU_ITEM, EM_MENU_RUN, "Run"},
    {MENU_SEPARATOR, 0, ""},
    {MENU_SEPARATOR, 0, ""},
    {MENU_ITEM, EM_MENU_EXIT, "Exit"},
    {MENU_END, 0, ""},
    {MENU_POPUP, 0, "Object"},
    {MENU_ITEM, EM_MENU_CREATE, "Create"},
    {MENU_ITEM, EM_MENU_CREATE_WITH_LINKS, "Create with links"},
    {MENU_ITEM, EM_MENU_DELETE, "Delete"},
    {MENU_ITEM, EM_MENU_EDIT, "Parameters"},
    {MENU_ITEM, EM_MENU_RESET, "Reset"},
    {MENU_ITEM, EM_MENU_LINKS, "Links"},
    {MENU_ITEM, EM_MENU_ADD_TO_GROUPS, "Add to groups"},
    {MENU_ITEM, EM_MENU_REMOVE_FROM_GROUP, "Remove from group"},
    {MENU_ITEM, EM_MENU_DELETE_GROUP, "Delete group"},
    {MENU_ITEM, EM_MENU_SET_ENTRY, "Set entry"},
    {MENU_END, 0, ""},
};
// The recent levels are inserted at a position of the first popup that lies between two separators
// (row 0 is the popup itself, so position p is row p + 1).
static_assert(EDITMODE_MENU_ROWS[1 + EDITMODE_RECENT_POSITION - 1].kind == MENU_SEPARATOR &&
              EDITMODE_MENU_ROWS[1 + EDITMODE_RECENT_POSITION].kind == MENU_SEPARATOR);

// The name dialog: the interface part (1021), the instance part (1020), OK and Cancel.
constexpr const char* NAME_DIALOG = R"(# object name
dialog 0 0 360 100 0x90C80000 "Object name"
control 1021 "STATIC" 0x00000000 8 12 120 20 ""
control 1020 "EDIT" 0x00810080 136 8 216 24 ""
control 1019 "BUTTON" 0x00010001 192 64 76 24 "OK"
control 1022 "BUTTON" 0x00010000 276 64 76 24 "Cancel"
)";

// The link dialog: the object's name (1041), the links (1040), OK and Cancel.
constexpr const char* LINK_DIALOG = R"(# links
dialog 0 0 420 300 0x90C80000 "Links"
control 1041 "STATIC" 0x00000000 8 8 404 20 ""
control 1040 "SysListView32" 0x0081000D 8 32 404 224 ""
control 1034 "BUTTON" 0x00010001 252 264 76 24 "OK"
control 1035 "BUTTON" 0x00010000 336 264 76 24 "Cancel"
)";

// The script-block editor: the block list (420), the script tree (421) and the commands.
constexpr const char* SCRIPT_DIALOG = R"(# script-block editor
dialog 0 0 640 460 0x90C80000 "Script editor"
control 420 "LISTBOX" 0x00A10001 8 8 220 400 ""
control 421 "SysTreeView32" 0x00810007 236 8 280 400 ""
control 422 "BUTTON" 0x00010000 524 8 108 24 "Add item"
control 414 "BUTTON" 0x00010000 524 36 108 24 "Delete item"
control 457 "BUTTON" 0x00010000 524 64 108 24 "Clear script"
control 426 "BUTTON" 0x00010000 524 92 108 24 "Fill item"
control 460 "BUTTON" 0x00010000 524 120 108 24 "Make block"
control 403 "BUTTON" 0x00010000 524 148 108 24 "New block"
control 450 "BUTTON" 0x00010000 524 176 108 24 "Edit block"
control 402 "BUTTON" 0x00010000 524 204 108 24 "Delete block"
control 413 "BUTTON" 0x00010000 524 232 108 24 "Open script"
control 400 "BUTTON" 0x00010000 524 260 108 24 "Save script"
control 424 "BUTTON" 0x00010000 524 288 108 24 "Save and close"
control 437 "BUTTON" 0x00010000 524 316 108 24 "Preview"
control 412 "BUTTON" 0x00010000 524 344 108 24 "Exit"
control 423 "BUTTON" 0x00010000 8 416 220 24 "New block"
)";

// The block dialog: the block text (434), the placeholder's label (490), range (435, 436) and
// kind (the options 432 to 487, one group), insert, save and cancel.
constexpr const char* BLOCK_DIALOG = R"(# block
dialog 0 0 560 400 0x90C80000 "Block"
control 434 "EDIT" 0x00A11044 8 8 380 384 ""
control 490 "EDIT" 0x00810080 396 8 156 24 ""
control 435 "EDIT" 0x00810080 396 40 76 24 ""
control 436 "EDIT" 0x00810080 476 40 76 24 ""
control 432 "BUTTON" 0x00030009 396 72 156 20 "Number"
control 431 "BUTTON" 0x00010009 396 94 156 20 "Text"
control 480 "BUTTON" 0x00010009 396 116 156 20 "Common command"
control 481 "BUTTON" 0x00010009 396 138 156 20 "System command"
control 483 "BUTTON" 0x00010009 396 160 156 20 "Modificator"
control 485 "BUTTON" 0x00010009 396 182 156 20 "Modificator value"
control 484 "BUTTON" 0x00010009 396 204 156 20 "Trigger"
control 487 "BUTTON" 0x00010009 396 226 156 20 "Parameter"
control 433 "BUTTON" 0x00030000 396 256 156 24 "Insert"
control 429 "BUTTON" 0x00010001 396 336 76 24 "Save"
control 430 "BUTTON" 0x00010000 476 336 76 24 "Cancel"
)";

// The filling dialog: the grid (427), OK and Cancel.
constexpr const char* FILL_DIALOG = R"(# fill
dialog 0 0 480 320 0x90C80000 "Fill"
control 427 "SysListView32" 0x0081000D 8 8 464 264 ""
control 451 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 452 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)";

}  // namespace

void add_editor_resources(plat::t_resource_module& module) {
  module.entries.push_back({plat::RT_DIALOG, 101, NAME_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 102, EDITMODE_DIALOG});
  module.entries.push_back(
      {plat::RT_MENU, PROGRAM_EDITOR_MENU_ID, menu_text("# program editor menu", EDITMODE_MENU_ROWS)});
  module.entries.push_back({plat::RT_DIALOG, 141, LINK_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 417, SCRIPT_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 404, BLOCK_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 416, FILL_DIALOG});
  add_buildings_editor_resources(module);
}
