// The buildings editor's menu and the templates of its four dialogs.
#include "resman_data.h"

namespace {

// Every command of the buildings editor, by id. "Snap moves" (160) and "Auto link" (282) are
// check items; moves snap from the start.
constexpr const char* BUILDINGS_EDITOR_MENU = R"menu(# buildings editor menu
menu
popup "&File"
  item 191 "&Load building..."
  item 190 "&Save building..."
  separator
  item 173 "&Import from text..."
  item 171 "&Export as text..."
  separator
  item 285 "&Check building"
end
popup "&Edit"
  item 158 "&Add block(s) (Space)"
  item 157 "&Delete block(s) (Backspace)"
  item 159 "&Clear all blocks"
  separator
  item 160 "S&nap moves" checked
  item 161 "&Move step..."
  separator
  item 195 "Recalculate &bounds (N)"
end
popup "&Links"
  item 193 "&Link inflexibility... (K)"
  item 198 "Select &neighbours (W)"
  item 282 "&Auto link"
  item 284 "&Relink all blocks (R)"
  item 40001 "&Clear all links"
end
popup "&View"
  item 156 "&Front (F3)"
  item 134 "&Back (F4)"
  item 152 "&Left (F1)"
  item 153 "&Right (F2)"
  item 154 "&Top (F5)"
  item 155 "B&ottom (F6)"
end
)menu";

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
  module.entries.push_back({plat::RT_MENU, 148, BUILDINGS_EDITOR_MENU});
  module.entries.push_back({plat::RT_DIALOG, 162, MOVE_STEP_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 194, LINK_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 201, BLOCK_POSITION_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 202, BLOCK_TYPE_DIALOG});
}
