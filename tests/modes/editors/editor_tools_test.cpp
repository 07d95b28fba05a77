// The editors' tool routines: unit categories, the map view's segment matrix and projection, the
// reverb presets, folder listings measured through the mesh stand-in, and the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../outside/world_fixture.h"
#include "dialog_fixture.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "h_objman.h"
#include "i_meshman.h"
#include "temp_dir.h"
#include "ui_user.h"

namespace {

TEST(EditorToolsTest, UnitCategoryByInterfacePrefix) {
  // The whole name before the colon has to match, and the colon must be there: "i_mi8:m" is a
  // helicopter, while "i_mi8" and "i_brdmx:b" fall back to UC_TANK, as do empty and null names.
  const struct {
    const char* name;
    int32_t category;
  } cases[] = {
      {"i_2a45m:g", UC_GUN},  {"i_brdm:b", UC_CARRIER},   {"i_civil2:c", UC_INFANTRY},
      {"i_mi8", UC_TANK},     {"i_mi8:m", UC_HELICOPTER}, {"i_def:d", UC_TRUCK},
      {"i_ze9:ze9", UC_TANK}, {"i_b11:x", UC_GUN},        {"i_brdmx:b", UC_TANK},
      {"", UC_TANK},
  };
  for (const auto& c : cases) EXPECT_EQ(unit_category(c.name), c.category) << c.name;
  EXPECT_EQ(unit_category(nullptr), UC_TANK);
}

// Compares with a tolerance, since turning by sine and cosine leaves small rounding errors. The
// array reference lets callers pass a braced list of four rows.
void ExpectRows(const t_matrix& m, const float (&rows)[4][4], const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-5) << what << " row " << r << " col " << c;
}

TEST(EditorToolsTest, SegmentIsTurnedScaledAndPlacedAtItsStartPlusThePan) {
  plat::t_graphics* graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
  ASSERT_NE(graphics, nullptr);
  plat::t_present_params params;
  plat::t_device* device = nullptr;
  ASSERT_EQ(graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &params, &device), plat::GFX_OK);
  // A default matrix is the identity, so the expected rows show the segment's own transform alone.
  const t_matrix base;
  t_matrix drawn;
  // The first row is the segment's direction (dx, dy) and the second is (-dy, dx), both at full
  // length. Here dx = -4 and dy = 0, and the last row is the start plus the pan: 3 + 2 = 5 and 1 +
  // 3 = 4.
  editor_draw_segment(device, 3, 1, -1, 1, base, 2, 3);
  // The matrix is read back from the device, which shows that drawing leaves it set as the world
  // transform.
  device->get_transform(plat::TS_WORLD, &drawn.m[0][0]);
  ExpectRows(drawn, {{-4, 0, 0, 0}, {0, -4, 0, 0}, {0, 0, 1, 0}, {5, 4, 0, 1}}, "(3,1)-(-1,1)");
  ExpectRows(editor_segment_matrix(0, 0, 0, 5, base, 2, 3), {{0, 5, 0, 0}, {-5, 0, 0, 0}, {0, 0, 1, 0}, {2, 3, 0, 1}},
             "(0,0)-(0,5)");
  ExpectRows(editor_segment_matrix(0, 5, 0, 0, base, 0, 0), {{0, -5, 0, 0}, {5, 0, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}},
             "(0,5)-(0,0)");
  // A segment without length has no direction; it must collapse to zero rows at its start and not
  // give NAN from a division by zero.
  ExpectRows(editor_segment_matrix(7, 7, 7, 7, base, 0, 0), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {7, 7, 0, 1}},
             "zero length");
  device->release();
  graphics->release();
}

TEST(EditorToolsTest, ProjectedPointsArePixelsInsideTheClipCube) {
  t_matrix view, projection;
  matrix_translation(&view, 0, 0, 250);
  matrix_perspective_fov_lh(&projection, 1.0471976f, 1.3333334f, 1, 10000);
  t_vec3 out;
  // The 60 degree view scales y by 1.732 and x by 1.299. At distance 250, x = 100 becomes 0.5196,
  // then 1.5196 * 320 = 486.28, cut to 486; y = 50 becomes 0.3464, then 0.6536 * 240 = 156.86, cut
  // to 156.
  ASSERT_TRUE(editor_project_point(view, projection, 100, 50, 640, 480, &out));
  EXPECT_EQ(out.x, 486.0f);
  EXPECT_EQ(out.y, 156.0f);
  ASSERT_TRUE(editor_project_point(view, projection, 0, 0, 640, 480, &out));
  EXPECT_EQ(out.x, 320.0f);
  EXPECT_EQ(out.y, 240.0f);
  EXPECT_FALSE(editor_project_point(view, projection, 250, 0, 640, 480, &out));
  // For a rejected point the result holds the clip space value (250 * 1.299 / 250), not pixels, so
  // callers must check the return value before using it.
  EXPECT_NEAR(out.x, 1.2990381f, 1e-6);
  // A point exactly on the clip border is inside; one just beyond, or not a number, is not.
  t_matrix identity;
  EXPECT_TRUE(editor_project_point(identity, identity, 1.0f, -1.0f, 640, 480, &out));
  // The right and bottom borders give the full width and height, one past the last pixel index.
  EXPECT_EQ(out.x, 640.0f);
  EXPECT_EQ(out.y, 480.0f);
  EXPECT_FALSE(editor_project_point(identity, identity, 1.0001f, 0.0f, 640, 480, &out));
  EXPECT_FALSE(editor_project_point(identity, identity, NAN, 0.0f, 640, 480, &out));
}

TEST(EditorToolsTest, ReverbPresetOfTheEnvironmentChoice) {
  t_eax_preset p;
  // Choice 0 and numbers outside the list share one fallback preset. The routine fills the
  // caller's record and returns the same pointer.
  for (int32_t plain : {0, 12, -1}) {
    ASSERT_EQ(sound_environment_preset(&p, plain), &p);
    EXPECT_EQ(p.environment, 19u) << plain;
    EXPECT_FLOAT_EQ(p.volume, 0.097f);
    EXPECT_FLOAT_EQ(p.decay, 2.767f);
    EXPECT_FLOAT_EQ(p.damping, 0.224f);
  }
  sound_environment_preset(&p, 9);
  EXPECT_EQ(p.environment, 22u);
  EXPECT_FLOAT_EQ(p.volume, 1.0f);
  EXPECT_FLOAT_EQ(p.decay, 1.499f);
  EXPECT_FLOAT_EQ(p.damping, 0.0f);
  // The choice is a position in the list and not the environment number itself: 1 gives 8 and 9
  // gives 22.
  sound_environment_preset(&p, 1);
  EXPECT_EQ(p.environment, 8u);
}

TEST(EditorToolsTest, FolderListKeepsNameOrderAndLowersAnUpperCaseLastLetter) {
  const std::string folder = test_support::make_temp_dir("sounds");
  test_support::write_file(folder + "/A.WAV", "");
  test_support::write_file(folder + "/b.wav", "");
  test_support::write_file(folder + "/c.txt", "");
  t_folder_entry* list = folder_file_list("*.wav", folder, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->index, 0u);
  // The pattern matches without regard to case, but the stored name differs from the one on disk,
  // which matters where file names are case sensitive.
  EXPECT_STREQ(list->name, "A.WAv");
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->index, 1u);
  EXPECT_STREQ(list->next->name, "b.wav");
  EXPECT_EQ(list->next->next, nullptr);
  free_folder_list(list);
  // No match gives a null list, so callers must test for it before reading the first entry.
  EXPECT_EQ(folder_file_list("*.bld", folder, nullptr), nullptr);

  // With its extension the name has 40 characters. Only 31 are kept, followed by the terminator,
  // so the extension is lost.
  const std::string long_name(36, 'n');
  test_support::write_file(folder + "/" + long_name + ".bld", "");
  list = folder_file_list("*.bld", folder, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::strlen(list->name), 31u);
  EXPECT_EQ(std::string(list->name), long_name.substr(0, 31));
  free_folder_list(list);
}

TEST(EditorToolsTest, MeshEntriesAreMeasuredByTheirModelBox) {
  const std::string bin = test_support::make_temp_dir("bin");
  // The object manager below is given this folder for its modules, so the library must be in place
  // before the mesh manager is created.
  test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
  const std::string models = test_support::make_temp_dir("models");
  // The box runs from -3 to 5 in x and from -1 to 2 in z. The expected sizes are half of each
  // span, 8 / 2 = 4 and 3 / 2 = 1.5, not the distance from the origin.
  test_support::write_file(models + "/house.mdl", "body - 0 -3 0 -1 5 4 2 0 0 0 0 0 0\n");
  const std::string meshes = test_support::make_temp_dir("mapobjs");
  // The mesh files can stay empty because the sizes come from the model text: shouse.x is measured
  // by house.mdl, without the leading letter.
  test_support::write_file(meshes + "/shouse.x", "");
  test_support::write_file(meshes + "/stent.x", "");
  h_objman man("", bin);
  auto* mesh_man = dynamic_cast<i_meshman*>(CreateWith(man, "i_meshman:meshman", t_stream_builder().String(models)));
  ASSERT_NE(mesh_man, nullptr);
  t_folder_entry* list = folder_file_list("*.x", meshes, mesh_man);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->name, "shouse.x");
  EXPECT_FLOAT_EQ(list->half_width, 4.0f);
  EXPECT_FLOAT_EQ(list->half_depth, 1.5f);
  ASSERT_NE(list->next, nullptr);
  EXPECT_STREQ(list->next->name, "stent.x");  // no tent.mdl: a mesh without parts
  EXPECT_EQ(list->next->half_width, 0.0f);
  EXPECT_EQ(list->next->half_depth, 0.0f);
  free_folder_list(list);
}

class EditorMouseTest : public dialog_test::UiFixture {
 protected:
  // The mouse and its input object are globals that outlive a test. They are released before the
  // mouse layer and the fixture beneath them are reset, also when a test stopped early.
  void TearDown() override {
    editor_mouse_release();
    plat::reset_mouse();
    UiFixture::TearDown();
  }
};

TEST_F(EditorMouseTest, ReadingsFollowTheUserAndATimerReadsThem) {
  plat::t_window window = dialog_test::make_app_window();
  plat::set_active_window(window);
  editor_tools_init();
  EXPECT_EQ(editor_file_dialog.flags, plat::OFN_EXPLORER | plat::OFN_OVERWRITEPROMPT);
  ASSERT_EQ(editor_mouse_create(window), 0);
  // The timer: WM_TIMER with id 0 every 100 ms (the timers' clock also runs with the real one).
  plat::t_message msg;
  // Empties the queue so that messages from creating the window are not taken for timer ticks.
  while (plat::peek_message(msg, nullptr, plat::PM_REMOVE)) {}
  for (int tick = 0; tick < 2; ++tick) {
    plat::advance_ui_clock(100);
    ASSERT_TRUE(plat::peek_message(msg, nullptr, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_TIMER);
    EXPECT_EQ(msg.wparam, EDITOR_MOUSE_TIMER);
    // One step of 100 ms must give one tick only; a different message is allowed here.
    EXPECT_FALSE(plat::peek_message(msg, nullptr, plat::PM_REMOVE) && msg.message == plat::WM_TIMER);
  }

  editor_mouse_acquire(1);
  plat::user_mouse_move(5, -3);
  ASSERT_EQ(editor_mouse_read(), 1);
  EXPECT_EQ(editor_mouse_state.x, 5);
  EXPECT_EQ(editor_mouse_state.y, -3);

  // The window loses activation: the reading fails, the state is zeroed and the read ends
  // although the device cannot be acquired while the window is inactive.
  plat::user_mouse_move(2, 2);
  plat::t_window other = dialog_test::make_app_window(700, 100, 100, 100);
  plat::set_active_window(other);
  // A planted value, so that the zeros below prove the failed read cleared the state.
  editor_mouse_state.x = 77;
  EXPECT_EQ(editor_mouse_read(), 0);
  EXPECT_EQ(editor_mouse_state.x, 0);
  EXPECT_EQ(editor_mouse_state.y, 0);
  // Active again: the editor acquires it on activation and reads once more.
  plat::set_active_window(window);
  editor_mouse_acquire(1);
  plat::user_mouse_move(-1, 4);
  ASSERT_EQ(editor_mouse_read(), 1);
  // Only the new movement counts; the (2, 2) made before the window lost activation is not added.
  EXPECT_EQ(editor_mouse_state.x, -1);
  EXPECT_EQ(editor_mouse_state.y, 4);

  editor_mouse_release();
  // A second release must do nothing, as TearDown calls it once more after this.
  editor_mouse_release();
  EXPECT_EQ(editor_mouse, nullptr);
  EXPECT_EQ(editor_dinput, nullptr);
}

TEST_F(EditorMouseTest, WithoutADeviceNothingIsRead) {
  plat::t_window window = dialog_test::make_app_window();
  editor_tools_init();
  plat::mouse_fail_creates(1);
  EXPECT_EQ(editor_mouse_create(window), 1);
  // With no device the read leaves the state alone, unlike a read that fails on an existing
  // device, which zeroes it.
  editor_mouse_state.x = 9;
  EXPECT_EQ(editor_mouse_read(), 0);
  EXPECT_EQ(editor_mouse_state.x, 9);
  editor_mouse_acquire(1);  // nothing to acquire
  editor_mouse_release();
}

}  // namespace
