// The buildings editor's file commands with a scripted user at the pickers and boxes: load,
// check, save, export and import, and what each leaves of the building, selection and title.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "building_model.h"
#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "buildings_editor_fixture.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

class BuildingFileCommandsTest : public BuildingsEditorWorldTest {
 protected:
  void SetUp() override {
    BuildingsEditorWorldTest::SetUp();
    folder = test_support::make_temp_dir("files");
    house = folder + "/house.bld";
    // Blocks of textures 0 and 0 at x 2 and 4: the saved building is re-centred on x.
    test_support::write_file(house, buildings_test::BldBytes({{4, 2, 0, 0}, {6, 4, 0, 1}}));
  }

  h_buildingseditor* Start(h_objman& man) {
    h_buildingseditor* editor = StartEditor(man);
    MarkShown();
    return editor;
  }
  void Command(h_object* editor, uint32_t id) { Window(editor, plat::WM_COMMAND, id); }
  std::string Title() { return plat::get_window_text(window->Handle()); }

  std::string folder;
  std::string house;
};

TEST_F(BuildingFileCommandsTest, LoadSetsTheTitleAndChecksWithoutTheClosingBox) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  select_block(State(), State().working_block);
  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  EXPECT_TRUE(Shown("open_file: building.bld"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Loading building...");
  EXPECT_EQ(Title(), "Buildings Editor - " + house);
  EXPECT_EQ(State().edited_building.block_count, 2u);
  EXPECT_EQ(State().selected_count, 0);
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_EQ(ShownStarting("message_box"), 0u);

  Command(editor, CMD_CHECK_BUILDING);
  EXPECT_TRUE(Shown("message_box: Check building: Checking is over"));
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingFileCommandsTest, ACancelledLoadChangesNothingAndAnUnreadablePathOnlyTheTitle) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  ASSERT_EQ(State().edited_building.block_count, 2u);
  const t_building_block* first = State().edited_building.blocks;
  select_block(State(), State().edited_building.blocks);
  AnswerFile(false, "");
  Command(editor, CMD_LOAD_BUILDING);
  EXPECT_EQ(State().edited_building.blocks, first);
  EXPECT_EQ(State().selected_count, 1);
  EXPECT_EQ(Title(), "Buildings Editor - " + house);

  const std::string missing = folder + "/missing.bld";
  AnswerFile(false, missing);
  Command(editor, CMD_LOAD_BUILDING);
  EXPECT_EQ(State().edited_building.blocks, first);
  EXPECT_EQ(State().selected_count, 1);
  EXPECT_EQ(Title(), "Buildings Editor - " + missing);
  EXPECT_EQ(ShownStarting("message_box"), 0u);

  // A refused file leaves the building too, with the load's fault box.
  const std::string refused = folder + "/refused.bld";
  std::string bytes = buildings_test::BldBytes({{4, 0, 0, 0}});
  bytes[4] = 9;  // nine blocks in the bytes of one
  test_support::write_file(refused, bytes);
  AnswerFile(false, refused);
  Command(editor, CMD_LOAD_BUILDING);
  EXPECT_EQ(State().edited_building.blocks, first);
  EXPECT_EQ(State().edited_building.block_count, 2u);
  EXPECT_TRUE(Shown("message_box: Loading.: An error occured while loading building."));
  EXPECT_EQ(Title(), "Buildings Editor - " + refused);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingFileCommandsTest, SaveOffersTheBldNameAndWritesTheRecentredBuilding) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  // Nothing to save yet.
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_EQ(ShownStarting("save_file"), 0u);

  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  State().file_name = "building.bld";
  State().current_block = State().edited_building.blocks;
  const std::string saved = folder + "/saved.bld";
  AnswerFile(true, saved);
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_TRUE(Shown("save_file: building.bld"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Saving building...");
  EXPECT_TRUE(Shown("message_box: Save: The building was saved."));
  EXPECT_FALSE(Shown("message_box: Check building: Checking is over"));
  EXPECT_EQ(State().current_block, State().working_block);
  const std::string expected = building_bytes(&State().edited_building);
  EXPECT_EQ(test_support::read_file(saved), expected);
  // Re-centred on x: the blocks at x 2 and 4 are saved around x 0.
  t_building back;
  ASSERT_TRUE(building_load(saved, &back));
  ASSERT_NE(back.blocks, nullptr);
  EXPECT_LT(back.blocks->position.x, 2.0f);
  building_clear(&back);

  // A cancelled dialog writes nothing.
  std::remove(saved.c_str());
  AnswerFile(true, "");
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_FALSE(std::filesystem::exists(saved));

  // After the destruction test save and export are refused; the check still runs.
  State().destroyed = true;
  MarkShown();
  Command(editor, CMD_SAVE_BUILDING);
  Command(editor, CMD_EXPORT_BUILDING);
  EXPECT_EQ(ShownStarting("message_box: Error: Unable to save building after manual destruction."), 2u);
  EXPECT_EQ(ShownStarting("save_file"), 0u);
  Command(editor, CMD_CHECK_BUILDING);
  EXPECT_TRUE(Shown("message_box: Check building: Checking is over"));
  Window(editor, plat::WM_CLOSE);
}

// A .bld whose second block names a part the blocks mesh lacks loads its first block only, says
// so, and is saved (or exported) under another name only: writing over it would lose two blocks.
TEST_F(BuildingFileCommandsTest, ABuildingCutShortIsSaidSoAndSavedUnderAnotherNameOnly) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  const std::string cut = folder + "/cut.bld";
  const std::string bytes = buildings_test::BldBytes({{4, 2, 0, 0}, {40, 3, 0, 0}, {6, 4, 0, 0}});
  test_support::write_file(cut, bytes);
  AnswerFile(false, cut);
  Command(editor, CMD_LOAD_BUILDING);
  EXPECT_EQ(State().edited_building.block_count, 1u);
  EXPECT_TRUE(Shown("message_box: Loading.: " + cut +
                    " was not read whole: a block names a part the blocks mesh lacks, and the blocks from it on are "
                    "left out.\nSave the building under another name."));

  const std::string refused =
      "message_box: Error: " + cut + " was not read whole: save the building under another name.";
  MarkShown();
  AnswerFile(true, cut);
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_TRUE(Shown("save_file: "));
  EXPECT_TRUE(Shown(refused));
  AnswerFile(true, cut);
  Command(editor, CMD_EXPORT_BUILDING);
  EXPECT_EQ(ShownStarting(refused), 2u);
  EXPECT_FALSE(Shown("message_box: Save: The building was saved."));
  EXPECT_EQ(test_support::read_file(cut), bytes);

  const std::string other = folder + "/other.bld";
  AnswerFile(true, other);
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_TRUE(Shown("message_box: Save: The building was saved."));
  EXPECT_TRUE(std::filesystem::exists(other));

  // A whole load lifts the guard.
  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  MarkShown();
  AnswerFile(true, cut);
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_TRUE(Shown("save_file: " + folder + "/house.bld"));
  EXPECT_TRUE(Shown("message_box: Save: The building was saved."));
  Window(editor, plat::WM_CLOSE);
}

// Save and export offer their picker only for a building that may be written: not for an empty
// building, not after the destruction test (refused with its box), not in the preview.
TEST_F(BuildingFileCommandsTest, SaveAndExportOfferThePickerOnlyWhereTheBuildingMayBeWritten) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  struct t_case {
    const char* name;
    bool loaded, destroyed, preview;
    size_t pickers, refusals;
  };
  const t_case cases[] = {
      {"an empty building", false, false, false, 0, 0},
      {"a loaded building", true, false, false, 2, 0},
      {"after the destruction test", true, true, false, 0, 2},
      {"in the preview", true, false, true, 0, 0},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.loaded && !State().edited_building.blocks) {
      AnswerFile(false, house);
      Command(editor, CMD_LOAD_BUILDING);
      ASSERT_EQ(State().edited_building.block_count, 2u);
    }
    State().destroyed = c.destroyed;
    State().preview_mode = c.preview;
    // A picker that is offered is cancelled.
    for (size_t i = 0; i < c.pickers; ++i) AnswerFile(true, "");
    MarkShown();
    Command(editor, CMD_SAVE_BUILDING);
    Command(editor, CMD_EXPORT_BUILDING);
    EXPECT_EQ(ShownStarting("save_file"), c.pickers);
    EXPECT_EQ(ShownStarting("message_box: Error: Unable to save building after manual destruction."), c.refusals);
    State().destroyed = false;
    State().preview_mode = false;
  }
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingFileCommandsTest, ExportOffersTheTxtNameAndImportLeadsTheNextSave) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  State().file_name = "building.bld";
  const std::string text = folder + "/house.txt";
  AnswerFile(true, text);
  Command(editor, CMD_EXPORT_BUILDING);
  EXPECT_TRUE(Shown("save_file: building.txt"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Exporting building...");
  EXPECT_EQ(test_support::read_file(text), building_text(&State().edited_building));

  // Import into an editor with another building: the text's blocks replace it.
  AnswerFile(false, folder + "/missing.txt");
  Command(editor, CMD_IMPORT_BUILDING);
  EXPECT_EQ(State().edited_building.block_count, 2u);
  EXPECT_TRUE(Shown("open_file: building.txt"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Importing building...");
  State().destroyed = true;
  select_block(State(), State().edited_building.blocks);
  AnswerFile(false, text);
  Command(editor, CMD_IMPORT_BUILDING);
  EXPECT_EQ(State().edited_building.block_count, 2u);
  EXPECT_EQ(State().selected_count, 0);
  EXPECT_FALSE(State().destroyed);
  EXPECT_EQ(State().file_name, text);
  EXPECT_FALSE(Shown("message_box: Check building: Checking is over"));
  AnswerFile(true, "");
  Command(editor, CMD_SAVE_BUILDING);
  EXPECT_TRUE(Shown("save_file: " + folder + "/house.bld"));

  // A file that is no building text leaves the building empty.
  const std::string other = folder + "/notes.txt";
  test_support::write_file(other, "Shopping list\n");
  AnswerFile(false, other);
  Command(editor, CMD_IMPORT_BUILDING);
  EXPECT_TRUE(Shown("message_box: Import Error: Wrong file type"));
  EXPECT_EQ(State().edited_building.blocks, nullptr);
  EXPECT_EQ(State().edited_building.block_count, 0u);
  Window(editor, plat::WM_CLOSE);
}

// The editor's check asks the user about what the building model reports, with the texts and
// buttons of the check's messages: a duplicate link is deleted on OK, Yes skips the rest of the
// messages of a kind (the second invalid link is truncated without one), and the command closes
// with its own box.
TEST_F(BuildingFileCommandsTest, TheCheckCommandAsksTheUserAboutEachProblemOfTheBuilding) {
  h_objman man("", bin);
  h_buildingseditor* editor = Start(man);
  ASSERT_NE(editor, nullptr);
  AnswerFile(false, house);
  Command(editor, CMD_LOAD_BUILDING);
  t_building& building = State().edited_building;
  ASSERT_EQ(building.block_count, 2u);
  t_building_block* first = building.blocks;
  t_building_block* second = first->next;
  first->links = new t_block_link{0.5f, 1, new t_block_link{0.5f, 1, new t_block_link{0.5f, 9, nullptr}}};
  first->neighbour_count = 3;
  second->links = new t_block_link{0.5f, 0, new t_block_link{0.5f, 7, nullptr}};
  second->neighbour_count = 2;
  // Delete the duplicate, skip the invalid links, do not skip the missing ones, close.
  for (int32_t button : {plat::IDOK, plat::IDYES, plat::IDNO, plat::IDOK}) {
    plat::t_ui_answer answer;
    answer.button = button;
    plat::push_ui_answer(answer);
  }
  MarkShown();
  Command(editor, CMD_CHECK_BUILDING);
  const std::vector<std::string>& log = plat::ui_shown_log();
  ASSERT_EQ(log.size(), shown_mark + 4);
  EXPECT_EQ(log[shown_mark],
            "message_box: Duplication found: Block=0\niNeighbour=1\nfInflexibility=0.50\n\nDelete this neighbour?");
  EXPECT_EQ(log[shown_mark + 1],
            "message_box: Error: Block=0\niNeighbour=9\n\nThe number of neighbour is invalid.\nThis builing has only 2 "
            "blocks\nBlock links'll be truncated.\n\nSkip this message?");
  EXPECT_EQ(log[shown_mark + 2],
            "message_box: Block links error: Block=1\niNeighbour=0\n\nBlock 0 has no neighbour with number 1.\nSkip "
            "this message?");
  EXPECT_EQ(log[shown_mark + 3], "message_box: Check building: Checking is over");
  EXPECT_EQ(first->links, nullptr);
  EXPECT_EQ(second->links, nullptr);
  EXPECT_EQ(second->neighbour_count, 0u);
  Window(editor, plat::WM_CLOSE);
}

}  // namespace
