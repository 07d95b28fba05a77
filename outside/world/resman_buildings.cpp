// The buildings editor's menu.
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

}  // namespace

void add_buildings_editor_resources(plat::t_resource_module& module) {
  module.entries.push_back({plat::RT_MENU, 148, BUILDINGS_EDITOR_MENU});
}
