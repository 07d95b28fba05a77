// The buildings editor object: its saved stream, its property dialog, and how it runs among the
// outside stand-ins (links, the per-frame programs, the menu, ticks and the window's messages).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buildings_editor_fixture.h"
#include "dialog_fixture.h"
#include "h_except.h"
#include "h_objman.h"
#include "i_program.h"
#include "i_window.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "ui_menu.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

TEST(BuildingsEditorTest, SavedStreamHoldsTheLinksAndTheFiveParameters) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  h_object* fresh = MakeBuildingsEditor(man);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetName(), "i_buildingseditor:buildingseditor");
  int32_t result = -1;
  const std::string saved = SavedBytes(fresh, &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(saved.size(), 335u);
  EXPECT_EQ(saved, BuildingsEditorStream(BUILDINGS_EDITOR_LINKS, 5, "detail", "blocks", "blocks", 500));
  // The parameters take 4 + 10 + 10 + 10 + 4 = 38 bytes after the first 297, 335 in all. Numbers
  // are four bytes, low byte first (500 is 0x1F4, so f4 01 00 00); strings are a four-byte length
  // and their characters, with no closing zero. The explicit sizes are needed because the literals
  // hold zero bytes.
  EXPECT_EQ(saved.substr(297), std::string("\x05\0\0\0", 4) + std::string("\x06\0\0\0detail", 10) +
                                   std::string("\x06\0\0\0blocks", 10) + std::string("\x06\0\0\0blocks", 10) +
                                   std::string("\xf4\x01\0\0", 4));
  fresh->Message(MSG_DELETE, nullptr);

  // An editor loaded from the saved bytes must save the same bytes again, so reading and writing
  // have to change together.
  h_object* again = MakeBuildingsEditor(man, &saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SavedBytes(again), saved);
  again->Message(MSG_DELETE, nullptr);
}

TEST(BuildingsEditorTest, BlockMaterialsAboveFiveAreReadAsFour) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  // This is not a clamp to the largest value: 5 is kept, but 6 and above become 4. 0xFFFFFFFF
  // shows that the comparison must be unsigned; taken as a signed -1 it would pass as not above 5.
  const struct { uint32_t stored, kept; } cases[] = {{7, 4}, {5, 5}, {0, 0}, {6, 4}, {0xFFFFFFFFu, 4}};
  for (const auto& c : cases) {
    const std::string bytes = BuildingsEditorStream(BUILDINGS_EDITOR_LINKS, c.stored, "d", "t", "m", 9);
    auto* editor = dynamic_cast<h_buildingseditor*>(MakeBuildingsEditor(man, &bytes));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->BlockMaterials(), c.kept) << c.stored;
    EXPECT_EQ(SavedBytes(editor), BuildingsEditorStream(BUILDINGS_EDITOR_LINKS, c.kept, "d", "t", "m", 9));
    editor->Message(MSG_DELETE, nullptr);
  }
}

TEST(BuildingsEditorTest, DefaultsAndPriority) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  const std::string bytes = BuildingsEditorStream({"i_renderman:r2", "i_timer:t2"}, 2, "dd", "tt", "mm", 600);
  auto* editor = dynamic_cast<h_buildingseditor*>(MakeBuildingsEditor(man, &bytes));
  ASSERT_NE(editor, nullptr);
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(editor->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 600u);
  editor->View().fill_mode = 1;
  editor->View().scale = 3.0f;
  editor->State().rotation_mode = editor->State().moving_mode = true;
  EXPECT_EQ(editor->Message(MSG_DEFAULTS, nullptr), 0);
  // MSG_DEFAULTS resets the parameters, the view and the modes but not the links: the two names
  // read from the stream stay, and the rest are the usual ones.
  std::vector<std::string> links = BUILDINGS_EDITOR_LINKS;
  links[0] = "i_renderman:r2";
  links[1] = "i_timer:t2";
  EXPECT_EQ(SavedBytes(editor), BuildingsEditorStream(links, 5, "detail", "blocks", "blocks", 500));
  EXPECT_EQ(editor->View().fill_mode, 3);
  EXPECT_EQ(editor->View().scale, 1.0f);
  EXPECT_FALSE(editor->State().rotation_mode);
  EXPECT_FALSE(editor->State().moving_mode);
  priority = t_msg_data::One(0);
  editor->Message(MSG_GET_PRIORITY, &priority);
  EXPECT_EQ(priority.word[0], 500u);
  editor->Message(MSG_DELETE, nullptr);
}

// Each TEST_F body is a class derived from this one, so helpers inherited from the protected base
// can be called there by their plain names.
class BuildingsEditorDialogTest : public dialog_test::UiFixture, protected dialog_test::t_prop_dialog_user {};

TEST_F(BuildingsEditorDialogTest, MaterialsSetAboveFiveThroughTheDialogAreSavedAsFour) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  auto* editor = dynamic_cast<h_buildingseditor*>(MakeBuildingsEditor(man));
  ASSERT_NE(editor, nullptr);
  dialog_test::t_test_resman res;
  plat::t_window app = dialog_test::make_app_window();
  plat::set_active_window(app);
  std::vector<std::string> labels;
  EXPECT_EQ(TypeIntoSheet(editor, &res, app, 5, 0, "9", &labels), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"Block materials", "Detail texture file", "Buildings texture file",
                                              "Buildings mesh file", "Priority"}));
  // The sheet stores the 9 as typed. The limit is applied on saving, and SavedBytes changes the
  // editor itself, so this check has to come before it; afterwards the value is 4.
  EXPECT_EQ(editor->BlockMaterials(), 9u);
  EXPECT_EQ(SavedBytes(editor), BuildingsEditorStream(BUILDINGS_EDITOR_LINKS, 4, "detail", "blocks", "blocks", 500));
  EXPECT_EQ(editor->BlockMaterials(), 4u);
  editor->Message(MSG_DELETE, nullptr);
}

TEST_F(BuildingsEditorWorldTest, FirstTickStartsTheRenderProgramBeforeTheDeviceIsReady) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_TRUE(editor->LinksResolved());
  EXPECT_EQ(window->groups, (std::vector<std::string>{""}));
  auto* render = Get<i_program>(man, "i_program:render");
  auto* physic = Get<i_program>(man, "i_program:physic");
  ASSERT_TRUE(render && physic);
  t_msg_data tick = t_msg_data::Float(0.025f);
  // A tick answers 1 until MSG_DEVICE_RESET arrives, then 0, and 1 again after MSG_DEVICE_LOST.
  // Starting the render program does not wait for the device.
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(render->get_group(), "r_builded");
  EXPECT_EQ(render->GetActivation(), 1);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(render->GetActivation(), 1);  // started once
  // Ticks leave the physics program alone; WINDOW_MSG_READY starts it, as the next test shows.
  EXPECT_EQ(physic->GetActivation(), 0);

  // Set before the reset, which puts the cursor in the middle of the screen: 1024 / 2 = 512 and
  // 768 / 2 = 384.
  plat::set_screen_size(1024, 768);
  EXPECT_EQ(editor->Message(MSG_DEVICE_RESET, nullptr), 0);
  plat::t_point cursor;
  ASSERT_TRUE(plat::get_cursor_pos(cursor));
  EXPECT_EQ(cursor.x, 512);
  EXPECT_EQ(cursor.y, 384);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 0);
  EXPECT_EQ(editor->Message(MSG_DEVICE_LOST, nullptr), 0);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(editor_test::t_counting_window::closes, 0);
  // The device is still lost here, so a request to exit must work without one. Each tick asks the
  // window to close again, hence two closes for two ticks.
  State().exit_requested = true;
  editor->Message(MSG_TICK, &tick);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(editor_test::t_counting_window::closes, 2);  // the request stays
}

TEST_F(BuildingsEditorWorldTest, WindowSetUpAttachesMenu148AndStartsThePhysicsProgram) {
  h_objman man("", bin);
  auto* editor = dynamic_cast<h_buildingseditor*>(MakeWorld(man));
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  plat::t_menu menu = plat::get_menu(window->Handle());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(editor->Menu(), menu);
  for (uint32_t id : {134u, 152u, 153u, 154u, 155u, 156u, 157u, 158u, 159u, 160u, 161u,
                      171u, 173u, 190u, 191u, 193u, 195u, 198u, 282u, 284u, 285u, 40001u})
    EXPECT_FALSE(plat::get_menu_string(menu, id, 0).empty()) << id;
  auto* physic = Get<i_program>(man, "i_program:physic");
  EXPECT_EQ(physic->get_group(), "p_builded");
  EXPECT_EQ(physic->GetActivation(), 1);
  // Every window message answers 0, handled or not.
  for (uint32_t message :
       {uint32_t{plat::WM_ACTIVATE}, uint32_t{plat::WM_KEYDOWN}, uint32_t{plat::WM_COMMAND}, uint32_t{plat::WM_TIMER},
        uint32_t{plat::WM_LBUTTONDOWN}, uint32_t{plat::WM_LBUTTONUP}, uint32_t{plat::WM_MOUSEWHEEL}, 0x7777u})
    EXPECT_EQ(Window(editor, message, 1), 0) << message;
}

// Each editor object holds its own editing state: a second editor starts from the start values,
// and deleting it frees its own blocks and leaves the first editor's building and templates alone.
TEST_F(BuildingsEditorWorldTest, EachEditorKeepsItsOwnStateAndDeletingAnotherLeavesItAlone) {
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  t_buildings_editor_state& state = editor->State();
  ASSERT_EQ(state.template_count, 8);
  state.move_step = 0.5f;
  state.show_grid = false;
  // The fixture has a single window pointer, and making the second world changes it. It is put
  // back after the block, since the close at the end is meant for the first editor's window.
  editor_test::t_counting_window* first_window = window;
  {
    // `other` ends with this block and takes the second editor with it; the checks after the block
    // look for what that deletion might have damaged.
    h_objman other("", bin);
    auto* second = dynamic_cast<h_buildingseditor*>(MakeWorld(other));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(&second->State(), &state);
    EXPECT_EQ(second->State().move_step, 1.5f);
    EXPECT_TRUE(second->State().show_grid);
    EXPECT_EQ(second->State().template_count, 0);
    // If the two editors shared their state, this request would show in the first one and make its
    // tick below close a window.
    second->State().exit_requested = true;
  }
  window = first_window;
  EXPECT_EQ(state.template_count, 8);
  ASSERT_EQ(state.block_templates.size(), 8u);
  EXPECT_EQ(state.working_block, state.block_templates.front());
  EXPECT_EQ(state.move_step, 0.5f);
  EXPECT_FALSE(state.show_grid);
  EXPECT_FALSE(state.exit_requested);
  // The count is static and shared by the windows, so the tick is measured against its present
  // value rather than against 0.
  const int32_t closes = editor_test::t_counting_window::closes;
  t_msg_data tick = t_msg_data::Float(0.025f);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(editor_test::t_counting_window::closes, closes);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorWorldTest, WithoutTheProgramsNothingIsStartedAndACriticalTargetIsNeeded) {
  h_objman man("", bin);
  // The names given are left out of the world. Both programs are optional: linking succeeds
  // without them, the tick still answers 1 and the menu is still attached.
  h_object* editor = MakeWorld(man, {"i_program:render", "i_program:physic"});
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  EXPECT_NE(plat::get_menu(window->Handle()), nullptr);
  for (const char* critical : {"i_camera:camera", "i_env:env"}) {
    // A new manager for each name, with just that one object left out, so that the failure can be
    // put down to it.
    h_objman other("", bin);
    h_object* unlinked = MakeWorld(other, {critical});
    // ADD_FAILURE is reached only when linking returns normally. The code is checked as well, so
    // that an h_except raised for another reason does not pass for a failed link.
    try {
      unlinked->Message(MSG_LINK, nullptr);
      ADD_FAILURE() << "the link did not fail without " << critical;
    } catch (const errors::h_except& e) {
      EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
    }
  }
}

}  // namespace
