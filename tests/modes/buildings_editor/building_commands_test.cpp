// The buildings editor's block commands: delete and add, the selection commands, links,
// shading, the confirmed clear and relink commands, the menu's check marks and the destruction
// test with the save refusal it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "building_input_fixture.h"
#include "building_model.h"
#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "ui_menu.h"

namespace {

// Drives the buildings editor through key presses and menu commands, then checks the block list,
// the links and the editor state they leave. Blocks are laid out with Put and tied with Link, and
// later steps find them again by number or by place in the list. A reply for a message box or file
// dialog has to be queued with Answer or AnswerFile before the key or command that opens it.
// Several commands end by dropping the selection and making the working block current, so tests
// select again before the next command.
class BuildingCommandsTest : public BuildingInputTest {
 protected:
  // Four blocks in a row, linked 0-1, 1-2 and 2-3.
  void Row() {
    for (float x : {0.0f, 2.0f, 4.0f, 6.0f}) Put(4, {x, 0, 0});
    Link(0, 1);
    Link(1, 2);
    Link(2, 3);
  }
};

// Answering No leaves all four blocks. Answering Yes removes block 1, and old blocks 2 and 3
// become 1 and 2. Their mutual link has to follow the new numbers on both sides, while block 0
// loses its link to the deleted block.
TEST_F(BuildingCommandsTest, DeleteRenumbersTheRestAndTheBlockBeforeBecomesCurrent) {
  Row();
  MakeCurrent(find_block(&Building(), 1));
  Answer(plat::IDNO);
  Key(plat::VK_BACK);
  EXPECT_TRUE(Shown("message_box: Clear: Are you sure?"));
  EXPECT_EQ(Building().block_count, 4u);

  Answer(plat::IDYES);
  Command(CMD_DELETE_BLOCKS);
  ASSERT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 2}));
  const t_building_block* first = Building().blocks;
  EXPECT_TRUE(Links(first).empty());
  EXPECT_EQ(first->neighbour_count, 0u);
  EXPECT_EQ(Links(first->next), (std::vector<std::pair<uint32_t, float>>{{2, 0.5f}}));
  EXPECT_EQ(Links(first->next->next), (std::vector<std::pair<uint32_t, float>>{{1, 0.5f}}));
  // The numbers 0, 1, 2 alone would not show which block went; x = 4 proves that the new block 1
  // is the old block 2.
  EXPECT_FLOAT_EQ(first->next->position.x, 4.0f);
  EXPECT_EQ(State().current_block, first);
  EXPECT_EQ(State().current_index, 0);
}

TEST_F(BuildingCommandsTest, DeleteOfTheSelectionGoesFromTheLastSelectedAndEmptyingClearsTheRefusal) {
  Row();
  State().current_block = find_block(&Building(), 0);
  // The order of selection matters: 3 is selected before 1, so 1 is deleted first. Deleting 3
  // first and 1 second would end on block 0 instead of on the block expected below.
  select_block(State(), find_block(&Building(), 3));
  select_block(State(), find_block(&Building(), 1));
  Answer(plat::IDYES);
  Command(CMD_DELETE_BLOCKS);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(State().selected_count, 0);
  // 1 went first (block 0 returned; 2 and 3 became 1 and 2), then the last block, which returned
  // the block before it.
  EXPECT_EQ(State().current_block, Building().blocks->next);
  EXPECT_EQ(State().current_index, 1);

  // The flag is set by hand, so no block has to be broken here. Deleting both remaining blocks
  // empties the building, which must lift the flag and make the working block current.
  State().destroyed = true;
  clear_block_selection(State());
  select_block(State(), Building().blocks);
  select_block(State(), Building().blocks->next);
  Answer(plat::IDYES);
  Key(plat::VK_BACK);
  EXPECT_EQ(Building().blocks, nullptr);
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_FALSE(State().destroyed);
}

TEST_F(BuildingCommandsTest, DeleteAsksNothingWithTheWorkingBlockCurrentOrInThePreview) {
  Row();
  // The working block is not in the building's list, so there is nothing to delete and no question
  // to ask.
  MakeCurrent(State().working_block);
  Command(CMD_DELETE_BLOCKS);
  EXPECT_EQ(ShownStarting("message_box"), 0u);
  EXPECT_EQ(Building().block_count, 4u);
  MakeCurrent(Building().blocks);
  // In the preview, delete, add and relink must all do nothing: the unchanged count of 4 covers
  // both a removed and an added block, and no confirmation may appear.
  State().preview_mode = true;
  Command(CMD_DELETE_BLOCKS);
  Command(CMD_ADD_BLOCKS);
  Command(CMD_RELINK_ALL);
  State().preview_mode = false;
  EXPECT_EQ(ShownStarting("message_box"), 0u);
  EXPECT_EQ(Building().block_count, 4u);
}

TEST_F(BuildingCommandsTest, AddCopiesTheTargetsNumberedByTheCountAndAutoLinkTiesTheCopy) {
  Put(4, {0, 0, 0});
  State().working_block->position = t_vec3(0, 0, 0);
  // With nothing selected the working block is copied, and the copy takes the old count, 1, as its
  // number. It lies exactly on block 0 yet gets no link, because auto link is still off.
  Key(plat::VK_SPACE);
  ASSERT_EQ(Building().block_count, 2u);
  EXPECT_TRUE(Links(Building().blocks->next).empty());

  Command(CMD_AUTO_LINK);
  EXPECT_TRUE(State().auto_link);
  EXPECT_EQ(plat::get_menu_state(editor->Menu(), CMD_AUTO_LINK, plat::MF_BYCOMMAND) & plat::MF_CHECKED,
            uint32_t{plat::MF_CHECKED});
  Key(plat::VK_SPACE);
  ASSERT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 2}));
  const t_building_block* copy = block_at(&Building(), 2);
  // All three blocks share one place, so the new copy is tied to both 0 and 1, and the link back
  // is written too. Blocks 0 and 1 stay unlinked to each other, since only the copy being added is
  // tied.
  EXPECT_EQ(Links(copy), (std::vector<std::pair<uint32_t, float>>{{0, 0.5f}, {1, 0.5f}}));
  EXPECT_EQ(Links(Building().blocks), (std::vector<std::pair<uint32_t, float>>{{2, 0.5f}}));
  EXPECT_EQ(State().current_block, State().working_block);
  Command(CMD_AUTO_LINK);
  EXPECT_FALSE(State().auto_link);
  EXPECT_EQ(plat::get_menu_state(editor->Menu(), CMD_AUTO_LINK, plat::MF_BYCOMMAND) & plat::MF_CHECKED, 0u);

  // With a selection, each selected block is copied, the last selected first.
  select_block(State(), block_at(&Building(), 0));
  select_block(State(), block_at(&Building(), 1));
  // Both selected blocks lay in the same place, so x = 7 marks which one was copied: block 1
  // yields number 3 at x = 7, then block 0 yields number 4 at x = 0.
  block_at(&Building(), 1)->position.x = 7;
  Key(plat::VK_SPACE);
  ASSERT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(block_at(&Building(), 3)->position.x, 7.0f);
  EXPECT_EQ(block_at(&Building(), 4)->position.x, 0.0f);
  EXPECT_EQ(State().selected_count, 2);
}

TEST_F(BuildingCommandsTest, SelectAllTakesTheFirstThousandAndAgainTheSameThousand) {
  for (int i = 0; i < 1200; ++i) Put(4, {float(i), 0, 0});
  Key(BKEY_GRAVE);
  ASSERT_EQ(State().selected_count, 1000);
  EXPECT_EQ(State().current_block, Building().blocks);
  EXPECT_EQ(State().block_selection[999], block_at(&Building(), 999));
  // With 1200 blocks the selection stops at 1000, numbers 0 to 999. A second press gives those
  // same blocks again; it neither empties the selection nor moves on to the other 200.
  Key(BKEY_GRAVE);
  ASSERT_EQ(State().selected_count, 1000);
  EXPECT_EQ(State().block_selection[0], Building().blocks);
  EXPECT_EQ(State().block_selection[999], block_at(&Building(), 999));
}

TEST_F(BuildingCommandsTest, SelectAllOnASmallBuildingTogglesTheSelection) {
  Put(4, {0, 0, 0});
  Put(4, {2, 0, 0});
  Key(BKEY_GRAVE);
  EXPECT_EQ(State().selected_count, 2);
  // Every block is already selected, so this press clears the selection, unlike in a building that
  // exceeds the limit.
  Key(BKEY_GRAVE);
  EXPECT_EQ(State().selected_count, 0);
  EXPECT_EQ(State().current_block, State().working_block);
}

TEST_F(BuildingCommandsTest, SelectSimilarAndSelectNeighbours) {
  t_building_block* a = Put(4, {0, 1, 0});
  t_building_block* b = Put(4, {3, 1, 0});
  Put(4, {0, 2, 0});                        // another height
  t_building_block* d = Put(3, {6, 1, 0});  // another part
  t_building_block* e = Put(4, {9, 1, 5});
  MakeCurrent(b);
  // Similar means the same part at the same height, the current block included. Block e matches
  // although its z differs, and the result follows the list order, not the distance from b.
  Key('S');
  EXPECT_EQ(Selection(), (std::vector<t_building_block*>{a, b, e}));

  Link(1, 3);
  Link(1, 0);
  append_block_link(b, 77, 0.5f);  // a number no block has
  // The current block comes first, then its neighbours in the order they were linked: 3 before 0.
  // The link to 77 finds no block and is passed over, and the selection left by the previous key
  // is replaced.
  Key('W');
  EXPECT_EQ(Selection(), (std::vector<t_building_block*>{b, d, a}));
  // Block e has no links, so the command leaves nothing selected: the earlier selection of a is
  // dropped and e itself is not taken.
  MakeCurrent(e);
  select_block(State(), a);
  Command(CMD_SELECT_NEIGHBOURS);
  EXPECT_EQ(State().selected_count, 0);
}

TEST_F(BuildingCommandsTest, QClearsTheSelectedBlocksLinksAndTheLinksBack) {
  Row();
  t_building_block* one = find_block(&Building(), 1);
  select_block(State(), one);
  Answer(plat::IDNO);
  Key('Q');
  EXPECT_TRUE(Shown("message_box: Clear selected blocks' links: Are you sure?"));
  EXPECT_EQ(one->neighbour_count, 2u);
  Answer(plat::IDYES);
  Key('Q');
  EXPECT_TRUE(Links(one).empty());
  // The count is a field of its own beside the link list, so both are checked on the cleared block
  // and on its neighbours. Block 2 drops from two links to one and keeps its link to 3.
  EXPECT_EQ(one->neighbour_count, 0u);
  const t_building_block* zero = find_block(&Building(), 0);
  const t_building_block* two = find_block(&Building(), 2);
  EXPECT_TRUE(Links(zero).empty());
  EXPECT_EQ(zero->neighbour_count, 0u);
  EXPECT_EQ(Links(two), (std::vector<std::pair<uint32_t, float>>{{3, 0.5f}}));
  EXPECT_EQ(two->neighbour_count, 1u);
  EXPECT_EQ(State().selected_count, 0);
  EXPECT_EQ(State().current_block, State().working_block);
}

TEST_F(BuildingCommandsTest, UShadesTheSelectedBlocksOnYesAndUnshadesThemOnNo) {
  Row();
  t_building_block* a = find_block(&Building(), 0);
  t_building_block* b = find_block(&Building(), 2);
  // Here No is a value, not a cancel: it writes 0 into the selected blocks. Yes runs first so that
  // No has a shade to remove, and the selection is made anew in each round because the command
  // drops it.
  for (int32_t answer : {plat::IDYES, plat::IDNO}) {
    select_block(State(), a);
    select_block(State(), b);
    Answer(answer);
    Key('U');
    const uint32_t expected = answer == plat::IDYES ? 1u : 0u;
    EXPECT_EQ(a->shade_in_engine, expected);
    EXPECT_EQ(b->shade_in_engine, expected);
    EXPECT_EQ(find_block(&Building(), 1)->shade_in_engine, 0u);
    EXPECT_EQ(State().selected_count, 0);
    EXPECT_EQ(State().current_block, State().working_block);
  }
  // Nothing is selected now, but the question is still asked: two from the loop and this one make
  // three.
  Answer(plat::IDYES);
  Key('U');
  EXPECT_EQ(ShownStarting("message_box: Shading: Shade selected blocks in engine?"), 3u);
}

TEST_F(BuildingCommandsTest, SnapMovesTogglesItsCheckMarkAndTheMoveStepItem) {
  const plat::t_menu menu = editor->Menu();
  ASSERT_NE(menu, nullptr);
  // Snapping is on at the start, so the first command turns it off, which also greys the move step
  // item; the second restores both.
  Command(CMD_SNAP_MOVES);
  EXPECT_EQ(State().snap_moves, 0);
  EXPECT_EQ(plat::get_menu_state(menu, CMD_SNAP_MOVES, plat::MF_BYCOMMAND) & plat::MF_CHECKED, 0u);
  EXPECT_EQ(plat::get_menu_state(menu, CMD_MOVE_STEP, plat::MF_BYCOMMAND) & plat::MF_GRAYED, uint32_t{plat::MF_GRAYED});
  Command(CMD_SNAP_MOVES);
  EXPECT_EQ(State().snap_moves, SNAP_MOVES_ON);
  EXPECT_EQ(plat::get_menu_state(menu, CMD_SNAP_MOVES, plat::MF_BYCOMMAND) & plat::MF_CHECKED,
            uint32_t{plat::MF_CHECKED});
  EXPECT_EQ(plat::get_menu_state(menu, CMD_MOVE_STEP, plat::MF_BYCOMMAND) & plat::MF_GRAYED, 0u);
}

// A command that asks for confirmation, with the caption its message box must show.
struct t_confirmed {
  uint32_t id;
  const char* caption;
};

TEST_F(BuildingCommandsTest, ClearAndRelinkCommandsAskFirst) {
  const t_confirmed cases[] = {{CMD_RELINK_ALL, "Relink all blocks"},
                               {CMD_CLEAR_ALL_BLOCKS, "Clear all blocks"},
                               {CMD_CLEAR_ALL_LINKS, "Clear all links"}};
  for (const t_confirmed& c : cases) {
    SCOPED_TRACE(c.caption);
    // Each case starts from a fresh building, because the Yes at the end of the previous one
    // changed it.
    building_clear(&Building());
    Put(4, {0, 0, 0});
    Put(4, {0, 0, 0});
    Put(4, {9, 0, 0});
    // Number 7 leaves a gap and the link 0-7 joins blocks 9 apart, so a relink has visible work: 7
    // becomes 2, the far link goes, and the two blocks in the same place are linked.
    find_block(&Building(), 2)->index = 7;
    Link(0, 7);
    MakeCurrent(Building().blocks);
    select_block(State(), Building().blocks);
    MarkShown();
    Answer(plat::IDNO);
    Command(c.id);
    EXPECT_TRUE(Shown(std::string("message_box: ") + c.caption + ": Are you sure?"));
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 7}));
    EXPECT_EQ(Links(Building().blocks).size(), 1u);
    Answer(plat::IDYES);
    Command(c.id);
    switch (c.id) {
      case CMD_RELINK_ALL:
        // Renumbered by place, linked where they touch.
        EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(Links(Building().blocks), (std::vector<std::pair<uint32_t, float>>{{1, 0.5f}}));
        break;
      case CMD_CLEAR_ALL_BLOCKS:
        EXPECT_EQ(Building().blocks, nullptr);
        EXPECT_EQ(State().selected_count, 0);
        EXPECT_EQ(State().current_block, State().working_block);
        break;
      default:
        for (const t_building_block* b = Building().blocks; b; b = b->next) EXPECT_TRUE(Links(b).empty());
        break;
    }
  }
}

TEST_F(BuildingCommandsTest, UpdateBoundsFollowsTheKeypadNudges) {
  t_building_block* block = Put(4, {0, 0, 0});
  MakeCurrent(block);
  update_bounds(&Building());
  const float high = Building().bounds_max.x;
  // A nudge moves the block by 0.01 in x but leaves the bounds stale until they are recomputed. N
  // brings in the first nudge, and the menu command after the second brings the total to 0.02.
  Key(BKEY_NUMPAD6);
  EXPECT_EQ(Building().bounds_max.x, high);
  Key('N');
  EXPECT_NEAR(Building().bounds_max.x, high + 0.01f, 1e-6);
  Key(BKEY_NUMPAD6);
  Command(CMD_UPDATE_BOUNDS);
  EXPECT_NEAR(Building().bounds_max.x, high + 0.02f, 1e-6);
}

TEST_F(BuildingCommandsTest, DialogCommandsLeaveTheBuildingAsItIsWhenClosed) {
  Row();
  MakeCurrent(find_block(&Building(), 1));
  const t_vec3 position = State().current_block->position;
  // The link dialog is opened here with no selection and again below with two linked blocks
  // selected. Closing the dialogs must leave the step at 1.5, the block in place and its links
  // untouched.
  for (uint32_t id : {CMD_MOVE_STEP, CMD_LINK_DIALOG}) Command(id);
  for (uint32_t key : {uint32_t{'K'}, uint32_t{'P'}}) Key(key);
  select_block(State(), find_block(&Building(), 1));
  select_block(State(), find_block(&Building(), 2));
  Command(CMD_LINK_DIALOG);
  EXPECT_EQ(State().move_step, 1.5f);
  EXPECT_EQ(State().current_block->position, position);
  EXPECT_EQ(Links(find_block(&Building(), 1)), (std::vector<std::pair<uint32_t, float>>{{0, 0.5f}, {2, 0.5f}}));
}

// Covers the destruction key and the commands that reorder or write the building; its tests place
// their own blocks, so the row helper is not needed.
class BuildingDestructionKeyTest : public BuildingInputTest {};

TEST_F(BuildingDestructionKeyTest, CBreaksTheMiddleWallAndSavingIsRefusedUntilALoad) {
  for (float x : {-2.0f, 0.0f, 2.0f}) Put(4, {x, 0, 0}, BLOCK_WALL1);
  Link(1, 0);
  Link(1, 2);
  const std::string folder = test_support::make_temp_dir("walls");
  const std::string path = folder + "/walls.bld";
  AnswerFile(true, path);
  Command(CMD_SAVE_BUILDING);
  // The load at the end reads this file, so the test stops here if the save wrote nothing.
  ASSERT_FALSE(test_support::read_file(path).empty());

  MakeCurrent(find_block(&Building(), 1));
  State().current_index = 1;
  select_block(State(), find_block(&Building(), 0));
  Key('C');
  EXPECT_TRUE(State().destroyed);
  // Unlike a delete, breaking a block does not renumber the rest: 1 is gone, 0 and 2 keep their
  // numbers, and the two fragments take 3 and 4. Selected block 0 survives, since the key acts on
  // the current block.
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 2, 3, 4}));
  struct t_fragment {
    uint32_t number, part, neighbour;
  };
  // Each fragment inherits one side of the broken wall: 3 is tied to wall 0 and 4 to wall 2, with
  // a link value of 1.0 where Link gives 0.5.
  for (const t_fragment& f : {t_fragment{3, 0, 0}, t_fragment{4, 2, 2}}) {
    const t_building_block* fragment = find_block(&Building(), f.number);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(block_part_number(fragment), int32_t(f.part));
    EXPECT_EQ(fragment->type, uint32_t(BLOCK_OTHER));
    EXPECT_EQ(Links(fragment), (std::vector<std::pair<uint32_t, float>>{{f.neighbour, 1.0f}}));
  }
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_EQ(State().selected_count, 0);

  MarkShown();
  Command(CMD_SAVE_BUILDING);
  Command(CMD_EXPORT_BUILDING);
  EXPECT_EQ(ShownStarting("message_box: Error: Unable to save building after manual destruction.\nPlease reload "
                          "building."),
            2u);
  // Save and export are both refused before a file is asked for, while the building check still
  // runs.
  EXPECT_EQ(ShownStarting("save_file"), 0u);
  Command(CMD_CHECK_BUILDING);
  EXPECT_TRUE(Shown("message_box: Check building: Checking is over"));

  // Loading the file saved before the break brings back the three walls and lifts the refusal.
  AnswerFile(false, path);
  Command(CMD_LOAD_BUILDING);
  EXPECT_FALSE(State().destroyed);
  EXPECT_EQ(Building().block_count, 3u);
}

TEST_F(BuildingDestructionKeyTest, SortAndSaveForgetTheSelection) {
  Put(4, {0, 0, 0})->texture = 3;
  Put(4, {2, 0, 0})->texture = 1;
  select_block(State(), Building().blocks);
  State().current_block = Building().blocks;
  // The sort orders blocks by texture, so the second block, with texture 1, moves to the front.
  // The selection and the current block are dropped along with the old order.
  Key('E');
  EXPECT_EQ(State().selected_count, 0);
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_EQ(Building().blocks->texture, 1u);

  select_block(State(), Building().blocks);
  const std::string folder = test_support::make_temp_dir("sorted");
  AnswerFile(true, folder + "/sorted.bld");
  Command(CMD_SAVE_BUILDING);
  EXPECT_EQ(State().selected_count, 0);
  // The save has just emptied the selection, so a block is selected again to show that the export
  // empties it as well.
  select_block(State(), Building().blocks);
  AnswerFile(true, folder + "/sorted.txt");
  Command(CMD_EXPORT_BUILDING);
  EXPECT_EQ(State().selected_count, 0);
}

}  // namespace
