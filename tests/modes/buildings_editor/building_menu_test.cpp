// Every command of the buildings editor is reached through the menu bar a person clicks: the
// item is in the window's menu, enabled in free editing, and choosing it does what the command
// does (a question, a picker, a dialog or a change of the view and the blocks).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "building_input_fixture.h"
#include "buildings_editor/buildings_editor_state.h"
#include "t_buildings_editor_commands.h"
#include "ui_menu.h"
#include "ui_user.h"

namespace {

using buildings_test::BuildingInputTest;

class BuildingMenuTest : public BuildingInputTest {};

// What a command shows or changes: the line the window system notes (a question or a picker),
// the caption of the dialog it opens, or a test of the editor's state afterwards.
struct t_menu_case {
  uint32_t id;
  const char* shown;
  const char* dialog;
  std::function<bool()> changed;
};

TEST_F(BuildingMenuTest, EveryCommandIsChosenFromTheMenuBar) {
  const t_buildings_editor_state& s = State();
  const auto angles = [&](float x, float y, float z) {
    const t_vec3 a = editor->View().view_angles;
    return a.x == x && a.y == y && a.z == z;
  };
  const t_menu_case cases[] = {
      {CMD_VIEW_BACK, nullptr, nullptr, [&] { return angles(0, MATH_PI, 0); }},
      {CMD_VIEW_LEFT, nullptr, nullptr, [&] { return angles(0, -MATH_PI / 2, 0); }},
      {CMD_VIEW_RIGHT, nullptr, nullptr, [&] { return angles(0, MATH_PI / 2, 0); }},
      {CMD_VIEW_TOP, nullptr, nullptr, [&] { return angles(-MATH_PI / 2, 0, 0); }},
      {CMD_VIEW_BOTTOM, nullptr, nullptr, [&] { return angles(MATH_PI / 2, 0, 0); }},
      {CMD_VIEW_FRONT, nullptr, nullptr, [&] { return angles(0, 0, 0); }},
      {CMD_ADD_BLOCKS, nullptr, nullptr, [&] { return s.edited_building.block_count == 1; }},
      {CMD_DELETE_BLOCKS, "message_box: Clear: Are you sure?", nullptr,
       [&] { return s.edited_building.block_count == 1; }},
      {CMD_MOVE_STEP, nullptr, "Move step", nullptr},
      {CMD_SNAP_MOVES, nullptr, nullptr, [&] { return s.snap_moves == 0; }},
      {CMD_EXPORT_BUILDING, "save_file: building.txt", nullptr, nullptr},
      {CMD_IMPORT_BUILDING, "open_file: building.txt", nullptr, nullptr},
      {CMD_SAVE_BUILDING, "save_file: building.bld", nullptr, nullptr},
      {CMD_LOAD_BUILDING, "open_file: building.bld", nullptr, nullptr},
      {CMD_LINK_DIALOG, nullptr, "Link inflexibility", nullptr},
      {CMD_UPDATE_BOUNDS, nullptr, nullptr, [&] { return s.edited_building.bounds_max.x > 0; }},
      {CMD_SELECT_NEIGHBOURS, nullptr, nullptr, [&] { return s.selected_count == 2; }},
      {CMD_AUTO_LINK, nullptr, nullptr, [&] { return s.auto_link; }},
      {CMD_RELINK_ALL, "message_box: Relink all blocks: Are you sure?", nullptr, nullptr},
      {CMD_CHECK_BUILDING, "message_box: Check building: Checking is over", nullptr, nullptr},
      {CMD_CLEAR_ALL_LINKS, "message_box: Clear all links: Are you sure?", nullptr,
       [&] { return s.edited_building.blocks->links == nullptr; }},
      {CMD_CLEAR_ALL_BLOCKS, "message_box: Clear all blocks: Are you sure?", nullptr,
       [&] { return s.edited_building.block_count == 0; }},
  };
  const plat::t_window handle = window->Handle();
  ASSERT_NE(plat::get_menu(handle), nullptr) << "the window has no menu bar";
  for (const t_menu_case& c : cases) {
    SCOPED_TRACE(c.id);
    // Two linked blocks, the second current and selected with its neighbour where it matters.
    if (c.id == CMD_DELETE_BLOCKS || c.id == CMD_SELECT_NEIGHBOURS || c.id == CMD_CLEAR_ALL_LINKS ||
        c.id == CMD_UPDATE_BOUNDS || c.id == CMD_LINK_DIALOG) {
      clear_block_selection(State());
      building_clear(&Building());
      Put(4, {0, 0, 0});
      Put(4, {2, 0, 0});
      Link(0, 1);
      MakeCurrent(find_block(&Building(), 1));
      Building().bounds_min = Building().bounds_max = {0, 0, 0};
    }
    if (c.id == CMD_LINK_DIALOG) {
      State().block_selection[0] = Building().blocks;
      State().block_selection[1] = Building().blocks->next;
      State().selected_count = 2;
    }
    if (c.shown && std::string(c.shown).starts_with("message_box")) Answer(plat::IDYES);
    MarkShown();
    std::string dialog_seen;
    if (c.dialog)
      plat::set_user_steps({[&] {
        if (plat::t_window d = plat::find_window("", c.dialog)) {
          dialog_seen = c.dialog;
          plat::send_message(d, plat::WM_CLOSE, 0, 0);
        }
      }});
    // The item is in the menu bar, enabled; choosing it sends its command to the editor.
    const uint32_t item = plat::get_menu_state(plat::get_menu(handle), c.id, plat::MF_BYCOMMAND);
    ASSERT_NE(item, plat::MENU_NOT_FOUND) << "not an item of the menu bar";
    EXPECT_FALSE(item & (plat::MF_GRAYED | plat::MF_DISABLED)) << "greyed";
    Command(c.id);
    if (c.shown) {
      EXPECT_TRUE(Shown(c.shown));
    }
    if (c.dialog) {
      EXPECT_EQ(dialog_seen, c.dialog);
    }
    if (c.changed) {
      EXPECT_TRUE(c.changed());
    }
  }
}

}  // namespace
