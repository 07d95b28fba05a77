// The buildings editor's mouse: picking blocks under the cursor and the selection a click makes,
// the input timer's camera moves, view turns and drags, and the wheel's zoom.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "building_input_fixture.h"
#include "building_model.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "editors/editor_tools.h"
#include "ui_mouse.h"

namespace {

// The cursor at (512, 416) of the 1024 x 768 client: x' = 0 and y' = -0.0481125.
constexpr int32_t PICK_CURSOR_X = 512, PICK_CURSOR_Y = 416;

class BuildingMouseTest : public BuildingInputTest {
 protected:
  void SetUp() override {
    BuildingInputTest::SetUp();
    // The working block away from the ray.
    State().working_block->position = t_vec3(30, 0, 0);
  }
  float Distance(const t_building_block* block) {
    plat::set_cursor_pos(PICK_CURSOR_X, PICK_CURSOR_Y);
    plat::set_capture(window->Handle());
    const float distance = block_ray_distance(editor, block);
    plat::release_capture();
    return distance;
  }
  void Click() { ClickAt(PICK_CURSOR_X, PICK_CURSOR_Y); }
  void ShiftClick() {
    plat::set_key_down(plat::VK_SHIFT, true);
    Click();
    plat::set_key_down(plat::VK_SHIFT, false);
  }
  // The mouse of the editor reads while its window is active.
  void ActivateMouse() {
    plat::set_active_window(window->Handle());
    Window(editor, plat::WM_ACTIVATE, 1);
  }
  void Wheel(int16_t delta) {
    Window(editor, plat::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
  }
};

TEST_F(BuildingMouseTest, TheRayMeetsBlocksAtTheirNearFaceAndTheNearerIsPicked) {
  t_building_block* far = Put(4, {0, 0, 5});
  t_building_block* near = Put(4, {0, 0, 0});
  EXPECT_NEAR(Distance(near), 19.9f, 1e-3);
  EXPECT_NEAR(Distance(far), 24.9f, 1e-3);
  // The ray's heights at the faces lie within the blocks' 0..2.
  EXPECT_NEAR(2.0f - 0.0481125f * 19.9f, 1.043f, 1e-3);
  EXPECT_NEAR(2.0f - 0.0481125f * 24.9f, 0.802f, 1e-3);

  Click();
  EXPECT_EQ(State().current_block, near);
  EXPECT_EQ(State().current_index, 1);
  EXPECT_EQ(State().status_word, "(from building)");
  EXPECT_FALSE(State().dragging);  // released after the click

  // Lifted above the ray, the near block lets the far one be hit.
  near->position.y = 3;
  Click();
  EXPECT_EQ(State().current_block, far);
  EXPECT_EQ(State().current_index, 0);
}

TEST_F(BuildingMouseTest, OfTwoBlocksAtTheSamePlaceTheEarlierInTheListWins) {
  t_building_block* first = Put(4, {0, 0, 0});
  Put(4, {0, 0, 0});
  State().current_index = 5;
  Click();
  EXPECT_EQ(State().current_block, first);
  EXPECT_EQ(State().current_index, 0);
}

TEST_F(BuildingMouseTest, AClickOnNothingChangesNeitherTheCurrentBlockNorItsIndex) {
  t_building_block* block = Put(4, {10, 0, 0});
  MakeCurrent(block);
  State().current_index = 3;
  State().status_word = "(working)";
  Click();
  EXPECT_EQ(State().current_block, block);
  EXPECT_EQ(State().current_index, 3);
  EXPECT_EQ(State().status_word, "(working)");
}

TEST_F(BuildingMouseTest, ShiftClicksSelectAndAClickOnTheWorkingBlockClearsTheSelection) {
  t_building_block* a = Put(4, {0, 0, 0});
  t_building_block* b = Put(4, {10, 0, 0});
  Click();
  ASSERT_EQ(State().current_block, a);
  EXPECT_EQ(State().selected_count, 0);
  a->position.x = 10;
  b->position.x = 0;
  ShiftClick();
  EXPECT_EQ(State().current_block, b);
  EXPECT_EQ(Selection(), (std::vector<t_building_block*>{a, b}));

  // Shift on empty space keeps the current block, already selected.
  b->position.x = 10;
  ShiftClick();
  EXPECT_EQ(Selection(), (std::vector<t_building_block*>{a, b}));

  // A plain click clears it.
  Click();
  EXPECT_EQ(State().selected_count, 0);

  // The working block is met first, and clears the selection even with Shift held.
  select_block(State(), a);
  select_block(State(), b);
  a->position.x = 0;
  State().working_block->position = t_vec3(0.9f, 0, -5);  // its part spans x -1 .. -0.8
  ShiftClick();
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_EQ(State().status_word, "(working)");
  EXPECT_EQ(State().selected_count, 0);
}

TEST_F(BuildingMouseTest, WithoutTheCaptureNothingIsHit) {
  t_building_block* block = Put(4, {0, 0, 0});
  plat::set_cursor_pos(PICK_CURSOR_X, PICK_CURSOR_Y);
  plat::release_capture();
  EXPECT_EQ(block_ray_distance(editor, block), -1.0f);
  // A press takes the capture; while dragging another press picks nothing.
  plat::set_cursor_pos(PICK_CURSOR_X, PICK_CURSOR_Y);
  Window(editor, plat::WM_LBUTTONDOWN);
  EXPECT_EQ(plat::get_capture(), window->Handle());
  EXPECT_EQ(State().current_block, block);
  EXPECT_TRUE(State().dragging);
  MakeCurrent(State().working_block);
  Window(editor, plat::WM_LBUTTONDOWN);
  EXPECT_EQ(State().current_block, State().working_block);
  Window(editor, plat::WM_LBUTTONUP);
  EXPECT_EQ(plat::get_capture(), nullptr);
  EXPECT_FALSE(State().dragging);
}

TEST_F(BuildingMouseTest, TheTimerMovesTheCameraWithTheRightButtonAndTurnsTheViewInRotationMode) {
  ActivateMouse();
  plat::user_mouse_button(1, true);
  plat::user_mouse_move(20, -10);
  Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER);
  plat::user_mouse_button(1, false);
  EXPECT_EQ(CameraPosition(), t_vec3(-1.0f, 1.5f, -20.0f));
  EXPECT_EQ(editor->View().view_angles, t_vec3());

  Key(plat::VK_TAB);
  plat::user_mouse_move(20, -10);
  Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER);
  EXPECT_EQ(CameraPosition(), t_vec3(-1.0f, 1.5f, -20.0f));
  EXPECT_FLOAT_EQ(editor->View().view_angles.y, 0.2f);
  EXPECT_FLOAT_EQ(editor->View().view_angles.x, -0.1f);
}

TEST_F(BuildingMouseTest, TheTimerDragsTheTargetsOnlyInMovingMode) {
  ActivateMouse();
  t_building_block* block = Put(4, {0, 0, 0});
  State().snap_moves = 0;
  plat::set_cursor_pos(PICK_CURSOR_X, PICK_CURSOR_Y);
  Window(editor, plat::WM_LBUTTONDOWN);
  ASSERT_TRUE(State().dragging);
  plat::user_mouse_move(35, 0);
  Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER);
  EXPECT_EQ(block->position.x, 0.0f);
  Key('M');
  plat::user_mouse_move(35, -70);
  Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER);
  EXPECT_FLOAT_EQ(block->position.x, 1.0f);
  EXPECT_FLOAT_EQ(block->position.z, 2.0f);
  Window(editor, plat::WM_LBUTTONUP);
  plat::user_mouse_move(35, 0);
  Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER);
  EXPECT_FLOAT_EQ(block->position.x, 1.0f);
}

TEST_F(BuildingMouseTest, TheWheelZoomsByTenthsDownToATenth) {
  float& scale = editor->View().scale;
  Wheel(120);
  EXPECT_FLOAT_EQ(scale, 1.1f);
  scale = 1.0f;
  for (int i = 0; i < 9; ++i) Wheel(-120);
  EXPECT_NEAR(scale, 0.0999999f, 1e-7);
  const float least = scale;
  for (int i = 0; i < 3; ++i) Wheel(-120);
  EXPECT_EQ(scale, least);
}

}  // namespace
