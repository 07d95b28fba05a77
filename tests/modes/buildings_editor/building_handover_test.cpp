// The three ways the buildings editor starts: free editing, the preview of a building the missions
// editor hands over, and the mesh viewer of one map object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "buildings_editor_fixture.h"
#include "gfx.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace {

// The frame's pixel at (x, y).
uint32_t FramePixel(plat::t_device* device, int32_t x, int32_t y) {
  const plat::t_image& target = device->target();
  // Row-major lookup with no bounds check, so x and y must lie inside the target. Both factors are
  // widened to size_t before they are multiplied.
  return target.pixels[static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(x)];
}

class BuildingsEditorHandOverTest : public BuildingsEditorWorldTest {
 protected:
  // Writes the blocks as a .bld file in a temporary folder and returns the path, which is the
  // value the tests hand over under "Building".
  std::string Building(const std::vector<buildings_test::t_bld_block>& blocks) {
    const std::string path = test_support::make_temp_dir("handed") + "/house.bld";
    test_support::write_file(path, buildings_test::BldBytes(blocks));
    return path;
  }
};

// Starts the editor twice, first with one block and then with a building that has none, and
// compares the same two pixels to show that the block is really drawn.
TEST_F(BuildingsEditorHandOverTest, AHandedOverBuildingIsShownNotEdited) {
  const std::string path = Building({{4, 0, 1, 0}});
  Hand("Building", path);
  // Declared outside the inner scope because the pixels of the first editor are compared with
  // those of the second.
  uint32_t with_block[2] = {};
  {
    h_objman man("", bin);
    h_buildingseditor* editor = StartEditor(man);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(State().preview_mode);
    EXPECT_FALSE(State().mesh_viewer_mode);
    EXPECT_EQ(plat::get_window_text(window->Handle()),
              "Buildings Editor - " + path + " [preview from Missions Editor]");
    plat::t_menu menu = plat::get_menu(window->Handle());
    ASSERT_NE(menu, nullptr);
    for (uint32_t id : {CMD_SAVE_BUILDING, CMD_EXPORT_BUILDING})
      EXPECT_TRUE(plat::get_menu_state(menu, id, 0) & plat::MF_GRAYED) << id;
    for (uint32_t id : {CMD_LOAD_BUILDING, CMD_IMPORT_BUILDING, CMD_CHECK_BUILDING})
      EXPECT_FALSE(plat::get_menu_state(menu, id, 0) & plat::MF_GRAYED) << id;
    ASSERT_EQ(State().edited_building.block_count, 1u);
    with_block[0] = FramePixel(Device(editor), 160, 115);
    with_block[1] = FramePixel(Device(editor), 0, 0);
    // The first editor must be closed before its object manager goes out of scope and the second
    // editor starts.
    Window(editor, plat::WM_CLOSE);
  }
  EXPECT_EQ(Stored("Building"), "");
  Hand("Building", Building({}));
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(State().edited_building.block_count, 0u);
  // The point over the block changes while the corner keeps its colour, so the difference comes
  // from the block and not from another background.
  EXPECT_NE(FramePixel(Device(editor), 160, 115), with_block[0]);
  EXPECT_EQ(FramePixel(Device(editor), 0, 0), with_block[1]);
  // Save does nothing in the preview.
  Window(editor, plat::WM_COMMAND, CMD_SAVE_BUILDING);
  EXPECT_EQ(ShownStarting("save_file"), 0u);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorHandOverTest, TheHandedOverRotationTurnsTheBuilding) {
  Hand("Building", Building({{6, 1, 0, 0}}));
  Hand("Rotation angle Y", "1.57");
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  const t_building_block* block = State().edited_building.blocks;
  ASSERT_NE(block, nullptr);
  // The angle is in radians: a turn about Y takes (1, 0, 0) to (cos 1.57, 0, -sin 1.57) =
  // (0.000796, 0, -0.9999997). As 1.57 is just short of a quarter turn, x is not quite 0.
  EXPECT_NEAR(block->position.x, 0.000796f, 1e-6f);
  EXPECT_NEAR(block->position.y, 0.0f, 1e-6f);
  EXPECT_NEAR(block->position.z, -0.9999997f, 1e-6f);
  // The block is turned itself as well as moved around the origin.
  EXPECT_FLOAT_EQ(block->yaw, 1.57f);
  EXPECT_FALSE(State().destroyed);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorHandOverTest, AHandedOverObjectIsShownInTheMeshViewer) {
  Hand("Object", "tank");
  Hand("Building", Building({{4, 0, 1, 0}}));  // the object comes first
  Hand("Rotation angle X", "30");
  Hand("Rotation angle Y", "-90");
  h_objman man("", bin);
  // Preset to a value other than the expected 0, so that the check below notices if StartEditor
  // leaves it alone.
  int32_t first = -1;
  h_buildingseditor* editor = StartEditor(man, &first);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(State().mesh_viewer_mode);
  EXPECT_TRUE(State().preview_mode);
  // The building handed over with the object has one block, so a count of 0 shows that its file
  // was not loaded.
  EXPECT_EQ(State().edited_building.block_count, 0u);
  EXPECT_EQ(plat::get_window_text(window->Handle()), "Mesh Viewer - stank.x [preview from Missions Editor]");
  EXPECT_EQ(plat::get_menu(window->Handle()), nullptr);
  t_matrix expected;
  // Angle X is given in degrees here: 30 * pi / 180 = 0.5235988, used as the pitch. The angle Y of
  // -90 ends up as a yaw of 0.
  matrix_rotation_yaw_pitch_roll(&expected, 0.0f, 0.5235988f, 0.0f);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(State().object_rotation.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-6f) << i;
  EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 0);
  // The mask drops the top byte, so only the 24 colour bits are compared.
  EXPECT_EQ((FramePixel(Device(editor), 0, 0) & 0x00FFFFFFu), 0x000040u);
  EXPECT_EQ(editor_test::t_counting_window::closes, 0);
  Window(editor, plat::WM_CLOSE);
  EXPECT_EQ(Stored("Object"), "");
}

TEST_F(BuildingsEditorHandOverTest, AnObjectWithoutTheMapObjectPictureCannotBeViewed) {
  // Must happen before StartEditor, since the picture is needed while the object is being set up.
  std::remove((textures + "/mapobjs_0.bmp").c_str());
  Hand("Object", "tank");
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(Shown("message_box: Error: Unable to view this object!"));
  // The failure still yields an editor: it reports the error and asks for one close, and the test
  // then sends the WM_CLOSE itself.
  EXPECT_EQ(editor_test::t_counting_window::closes, 1);
  EXPECT_FALSE(State().mesh_viewer_mode);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorHandOverTest, AnEmptyObjectStartsFreeEditing) {
  Hand("Object", "");
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(State().preview_mode);
  EXPECT_FALSE(State().mesh_viewer_mode);
  EXPECT_NE(plat::get_menu(window->Handle()), nullptr);
  Window(editor, plat::WM_CLOSE);
}

}  // namespace
