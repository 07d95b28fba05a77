// The missions editor object: its saved stream, its property dialog, and how it runs among the
// outside stand-ins (links, groups, the per-frame programs, the menu, ticks and the window).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "building_model.h"
#include "dialog_fixture.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_program.h"
#include "i_window.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/sound_preview.h"
#include "missions_editor_fixture.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "settings.h"
#include "sound_library.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_missions_editor_commands.h"
#include "ui_menu.h"
#include "ui_user.h"
#include "ui_window.h"
#include "wav_file.h"

namespace {

// With no saved bytes MakeEditor passes no reader, so the editor starts from its defaults. Those
// must equal the fifteen EDITOR_LINKS, priority 555 and the strings "me" and "blocks", which pins
// both the default values and the byte layout.
TEST(MissionsEditorTest, SavedStreamAndDefaults) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  h_object* fresh = MakeEditor(man);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetName(), "i_missionseditor:missionseditor");
  int32_t result = -1;
  const std::string saved = SavedBytes(fresh, &result);
  EXPECT_EQ(result, 0);
  // The fifteen link names hold 235 characters, the two strings 8 and the priority 4, 247 in all.
  // The other 72 bytes are what the stream adds around them, so a longer default name or a new
  // saved field changes this total.
  EXPECT_EQ(saved.size(), 319u);
  EXPECT_EQ(saved, EditorStream(EDITOR_LINKS, 555, "me", "blocks"));
  // No group holds this editor, unlike the one MakeWorld adds to the world, so the test has to
  // delete it by message.
  fresh->Message(MSG_DELETE, nullptr);

  // Reading the bytes back and saving again must give the same bytes, so every saved field has to
  // be both read and written, in the same order.
  h_object* again = MakeEditor(man, &saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SavedBytes(again), saved);
  again->Message(MSG_DELETE, nullptr);

  // Three link names: the other twelve keep their defaults.
  const std::string three = EditorStream({"i_renderman:r2", "i_timer:t2", "i_sysfont:f2"}, 600, "tex", "mesh");
  h_object* partial = MakeEditor(man, &three);
  ASSERT_NE(partial, nullptr);
  std::vector<std::string> links = EDITOR_LINKS;
  links[0] = "i_renderman:r2";
  links[1] = "i_timer:t2";
  links[2] = "i_sysfont:f2";
  EXPECT_EQ(SavedBytes(partial), EditorStream(links, 600, "tex", "mesh"));
  // The 0 is only a starting value: the editor answers MSG_GET_PRIORITY by overwriting the first
  // word.
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(partial->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 600u);
  // MSG_DEFAULTS puts back the priority (600 to 555) and both strings, but leaves the links alone:
  // the three names read from the stream are still saved afterwards.
  EXPECT_EQ(partial->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(SavedBytes(partial), EditorStream(links, 555, "me", "blocks"));
  partial->Message(MSG_DELETE, nullptr);
}

// The dialog helper is a protected base so that the test bodies, which gtest derives from this
// class, can reach its members.
class MissionsEditorDialogTest : public dialog_test::UiFixture, protected dialog_test::t_prop_dialog_user {};

TEST_F(MissionsEditorDialogTest, PropertyDialogSetsThePriority) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  h_object* editor = MakeEditor(man);
  ASSERT_NE(editor, nullptr);
  dialog_test::t_test_resman res;
  plat::t_window app = dialog_test::make_app_window();
  plat::set_active_window(app);
  std::vector<std::string> labels;
  // The typed text has to travel from the dialog into the object: 600 replaces the default 555, as
  // MSG_GET_PRIORITY shows below. The labels gathered on the way pin the order of the properties.
  EXPECT_EQ(TypeIntoSheet(editor, &res, app, 3, 0, "600", &labels), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"Priority", "Missions Editor texture", "Buildings mesh file"}));
  t_msg_data priority = t_msg_data::One(0);
  editor->Message(MSG_GET_PRIORITY, &priority);
  EXPECT_EQ(priority.word[0], 600u);
  editor->Message(MSG_DELETE, nullptr);
}

// Linking resolves the targets and joins the groups, but the render program waits for the first
// tick. The tick's answer follows the device: 1 until MSG_DEVICE_RESET, 0 after it, and 1 again
// after MSG_DEVICE_LOST.
TEST_F(MissionsEditorWorldTest, LinksJoinsGroupsAndStartsTheRenderProgramOnce) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_TRUE(editor->LinksResolved());
  // The counting window records each group name passed to it, so this shows one call with an empty
  // name. The listing below finds the editor as the only member of that group.
  EXPECT_EQ(window->groups, (std::vector<std::string>{""}));
  t_strings members;
  man.ListObjects(members, "");
  EXPECT_EQ(members, (t_strings{"i_missionseditor:missionseditor"}));
  EXPECT_EQ(Get<h_object>(man, "i_effprior:effprior")->GetActivation(), 1);

  auto* render = Get<i_program>(man, "i_program:render");
  auto* physic = Get<i_program>(man, "i_program:physic");
  ASSERT_TRUE(render && physic);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);  // the device is not ready yet
  // The first tick gives the render program its group and activates it even though the device is
  // not ready. The second tick must leave the activation at 1.
  EXPECT_EQ(render->get_group(), "r_missioned");
  EXPECT_EQ(render->GetActivation(), 1);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(render->GetActivation(), 1);
  // Ticks do not start the physics program; that waits for WINDOW_MSG_READY, which this test never
  // sends.
  EXPECT_EQ(physic->GetActivation(), 0);

  // The screen size is set before the reset because the reset moves the cursor to the middle of
  // the screen: 1024 / 2 = 512 and 768 / 2 = 384.
  plat::set_screen_size(1024, 768);
  EXPECT_EQ(editor->Message(MSG_DEVICE_RESET, nullptr), 0);
  plat::t_point cursor;
  ASSERT_TRUE(plat::get_cursor_pos(cursor));
  EXPECT_EQ(cursor.x, 512);
  EXPECT_EQ(cursor.y, 384);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 0);
  EXPECT_EQ(editor->Message(MSG_DEVICE_LOST, nullptr), 0);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(t_counting_window::closes, 0);
}

// The two programs and the tree generator may be absent: the link still succeeds, the tick gives
// its usual answer and the window still gets its menu. The environment object may not, and its
// absence makes the link throw.
TEST_F(MissionsEditorWorldTest, WithoutTheOptionalTargetsNothingIsStarted) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man, {"i_program:render", "i_program:physic", "i_treegen:treegen"});
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  EXPECT_NE(plat::get_menu(window->Handle()), nullptr);
  // A critical target missing fails the link.
  h_objman other("", bin);
  // MakeWorld also points the fixture's window at the new world's, so a Window() call for the
  // first editor must come before this line.
  h_object* unlinked = MakeWorld(other, {"i_env:env"});
  // The exception's code is checked as well as its type, and ADD_FAILURE catches the case where
  // the link returns normally.
  try {
    unlinked->Message(MSG_LINK, nullptr);
    ADD_FAILURE() << "the link did not fail";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
  }
}

// WINDOW_MSG_READY does the window-dependent part of the set-up: it attaches the menu, records the
// menu and window handles in the editor's state, and gives the physics program its group and
// activates it.
TEST_F(MissionsEditorWorldTest, WindowSetUpAttachesTheMenuAndStartsThePhysicsProgram) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  plat::t_menu menu = plat::get_menu(window->Handle());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(State().editor_menu, menu);
  EXPECT_EQ(State().editor_window, window->Handle());
  // These commands are looked up by id, not by position, so the menu can be rearranged freely as
  // long as each id keeps a non-empty text.
  for (uint32_t id : {CMD_ADD_LABEL, CMD_SAVE_CACHE, CMD_SHOW_GRID, CMD_SHIFT_COORDS, CMD_ORDER_LISTS})
    EXPECT_FALSE(plat::get_menu_string(menu, id, 0).empty()) << id;
  auto* physic = Get<i_program>(man, "i_program:physic");
  EXPECT_EQ(physic->get_group(), "p_missioned");
  EXPECT_EQ(physic->GetActivation(), 1);
  // Every window message answers 0, handled or not.
  for (uint32_t message : {uint32_t{plat::WM_ACTIVATE}, uint32_t{plat::WM_KEYDOWN}, uint32_t{plat::WM_COMMAND},
                           uint32_t{plat::WM_TIMER}, 0x7777u})
    EXPECT_EQ(Window(editor, message, 1), 0) << message;
  // This test sends no WM_CLOSE, so it clears by hand the two handles that WINDOW_MSG_READY
  // recorded.
  State().editor_window = nullptr;
  State().editor_menu = nullptr;
}

// The exit request is a lasting flag, not a single event. The counting window swallows WM_CLOSE
// and stays open, so three ticks after the request give three closes. The device is never reset
// here, so closing does not depend on it.
TEST_F(MissionsEditorWorldTest, AfterAnExitRequestEveryTickClosesTheWindow) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  t_msg_data tick = t_msg_data::Float(0.025f);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(t_counting_window::closes, 0);
  static_cast<h_missionseditor*>(editor)->RequestExit();
  editor->Message(MSG_TICK, &tick);
  editor->Message(MSG_TICK, &tick);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(t_counting_window::closes, 3);
}

TEST_F(MissionsEditorWorldTest, ActivationLeavesNothingPressedAddedOrPicked) {
  h_objman man("", bin);
  auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  // A press, a rubber band's group selection, an add mode and a hovered record left over from
  // before the window lost the focus.
  editor->Input().button_up = 0;
  editor->Input().group_selection = 1;
  editor->SetAddMode(ADD_LABEL);
  State().selected_kind = SK_LABEL;
  EXPECT_EQ(Window(editor, plat::WM_ACTIVATE, 1), 0);
  EXPECT_EQ(editor->Input().button_up, 1);
  EXPECT_EQ(editor->Input().group_selection, 0);
  EXPECT_EQ(editor->AddMode(), ADD_NONE);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

// Closing must empty the whole map and the selection alike, and must also clear the pointer to the
// current label, which would otherwise point at a freed record.
TEST_F(MissionsEditorWorldTest, ClosingFreesBothSets) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  append_record(State().whole_map.labels, new t_label_node{});
  State().current_label = append_record(State().whole_map.labels, new t_label_node{});
  append_record(State().selection.technics, new t_technic_node{});
  append_record(State().whole_map.orders, new t_ai_order{});
  // Window() hands the message straight to the editor and does not go through the game window's
  // procedure, so the count of closes is not touched.
  EXPECT_EQ(Window(editor, plat::WM_CLOSE), 0);
  EXPECT_EQ(State().whole_map.labels.count, 0u);
  EXPECT_EQ(State().whole_map.orders.count, 0u);
  EXPECT_EQ(State().selection.technics.count, 0u);
  EXPECT_EQ(State().current_label, nullptr);
}

// Start-up runs on the first frame after the device is ready, not at link time. A frame before
// that answers 1 too, but leaves start-up pending.
TEST_F(MissionsEditorWorldTest, FirstReadyFrameStartsUpWithTheDefaults) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  auto* me = dynamic_cast<h_missionseditor*>(editor);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  // The grid is turned off so that the 1 found after start-up proves the default was really
  // applied, not just left in place.
  State().view_settings.show_grid = 0;
  EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 1);
  EXPECT_TRUE(me->StartupPending());  // the device is not ready yet
  editor->Message(MSG_DEVICE_RESET, nullptr);
  EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 1);
  EXPECT_FALSE(me->StartupPending());
  EXPECT_EQ(State().view_settings.show_grid, 1);
  EXPECT_EQ(State().view_settings.map_scale, 250.0f);
  EXPECT_EQ(State().view_settings.map_grid, 50.0f);
  EXPECT_EQ(State().view_settings.pan_x, 0.0f);
  EXPECT_EQ(State().view_settings.grid_mode, 0);
  EXPECT_EQ(me->MapView().image, nullptr);
  EXPECT_NE(me->BuildingsMesh(), 0);
  EXPECT_EQ(window->title, "Missions Editor");
  // The view matrix carries the map scale as its z translation, so the default scale of 250 shows
  // up here unchanged.
  EXPECT_FLOAT_EQ(me->MapView().matrices.view._43, 250.0f);
  // The string starts as "x" so that the empty value read back must come from the store.
  std::string value = "x";
  EXPECT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Building", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Object", value));
  EXPECT_EQ(value, "");
  // Start-up creates the mouse object and WM_CLOSE releases it, leaving the global pointer null.
  EXPECT_NE(editor_mouse, nullptr);
  Window(editor, plat::WM_CLOSE);
  EXPECT_EQ(editor_mouse, nullptr);
}

// The settings are stored before the world is made because start-up reads them once, on the first
// ready frame. Some values are deliberately unusable, to pin what takes their place.
TEST_F(MissionsEditorWorldTest, StoredSettingsAreReadAndClosingWritesThemAll) {
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"Map scale", "0.00"},
                                                                                    {"Map grid", "-5"},
                                                                                    {"Show grid", "0"},
                                                                                    {"Show ai", "10"},
                                                                                    {"Pos X", "3.5"},
                                                                                    {"Map grid mode", "1"},
                                                                                    {"Stepped move", "1"}})
    ASSERT_TRUE(plat::settings_set_string(MISSIONS_EDITOR_KEY, name, value));
  plat::settings_set_string(BUILDINGS_EDITOR_KEY, "Building", "house.bld");
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  editor->Message(MSG_DEVICE_RESET, nullptr);
  editor->Message(MSG_FRAME, nullptr);
  // A stored scale of zero is not used as it stands: the map scale becomes 1900, not the 250 used
  // when nothing is stored, while the local view keeps its own scale of 250.
  EXPECT_EQ(State().view_settings.map_scale, 1900.0f);
  EXPECT_EQ(static_cast<h_missionseditor*>(editor)->MapView().local_scale, 250.0f);
  EXPECT_EQ(State().view_settings.map_grid, 50.0f);  // a step that is no positive number counts as none
  EXPECT_EQ(State().view_settings.show_grid, 0);
  EXPECT_EQ(State().view_settings.show_ai, 1);  // "10" is too long
  EXPECT_EQ(State().view_settings.pan_x, 3.5f);
  EXPECT_EQ(State().view_settings.grid_mode, 1);
  EXPECT_EQ(State().view_settings.stepped_move, 1);
  std::string value;
  ASSERT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Building", value));
  // Start-up empties this value even though "house.bld" was stored in it above.
  EXPECT_EQ(value, "");

  // The float nearest 12.345 lies slightly above it, so the two decimals written on closing are
  // 12.35. The changed values must come from the live state, not from what was read at start-up.
  State().view_settings.pan_x = 12.345f;
  State().view_settings.map_scale = 300.0f;
  Window(editor, plat::WM_CLOSE);
  // Settings that were never stored are written as well, with their defaults. "Show ai" and "Map
  // grid" are written as the values that replaced the bad ones, 1 and 50.00.
  const std::pair<const char*, const char*> written[] = {
      {"Show ai", "1"},           {"Show buildings", "1"},   {"Show grid", "0"},    {"Show zones", "1"},
      {"Show trenches", "1"},     {"Show plant zones", "1"}, {"Show roads", "1"},   {"Show objects", "1"},
      {"Show points", "1"},       {"Show coords", "1"},      {"Stepped move", "1"}, {"Map grid mode", "1"},
      {"Shift coordinates", "0"}, {"Map scale", "300.00"},   {"Map grid", "50.00"}, {"Pos X", "12.35"},
      {"Pos Y", "0.00"}};
  for (const auto& [name, expected] : written) {
    ASSERT_TRUE(plat::settings_get_string(MISSIONS_EDITOR_KEY, name, value)) << name;
    EXPECT_EQ(value, expected) << name;
  }
}

// The .bld bytes of blocks (part, yaw, position) of texture 0 without links.
struct t_startup_block {
  uint32_t part;
  // The yaw is in radians: the quarter turn used below is 1.5707964.
  float yaw, x, y, z;
};
// Writes a leading 1 and the number of blocks, then 52 bytes for each block: the part, eight
// floats and four zero words.
std::string StartupBuilding(const std::vector<t_startup_block>& blocks) {
  t_bin_writer out;
  out.write_u32(1);
  out.write_u32(static_cast<uint32_t>(blocks.size()));
  for (const t_startup_block& b : blocks) {
    out.write_u32(b.part);
    // The yaw is the third of the eight floats and the position the last three; the rest stay
    // zero.
    for (float f : {0.0f, 0.0f, b.yaw, 0.0f, 0.0f, b.x, b.y, b.z}) out.write_float(f);
    for (uint32_t w : {0u, 0u, 0u, 0u}) out.write_u32(w);
  }
  return std::string(out.view());
}

TEST_F(MissionsEditorWorldTest, StartUpListsAndMeasuresTheDataFolders) {
  const std::string folder = test_support::make_temp_dir("game");
  // The numbers after the first 0 are the box's corners, (-3, 0, -1) and (5, 4, 2). They give the
  // half sizes checked below: (3 + 5) / 2 = 4 wide and (1 + 2) / 2 = 1.5 deep.
  test_support::write_file(folder + "/house.mdl", "body - 0 -3 0 -1 5 4 2 0 0 0 0 0 0\n");
  // The buildings mesh "blocks": one part, a box 2 wide and 1 deep.
  test_support::write_file(folder + "/blocks.mdl", "block00 - 0 -1 0 -0.5 1 2 0.5 0 0 0 0 0 0\n");
  test_support::write_file(folder + "/data/meshes/mapobjs/sbarn.x", "");
  test_support::write_file(folder + "/data/meshes/mapobjs/shouse.x", "");
  test_support::write_file(folder + "/data/sounds/wind.wav", "");
  // A block at the origin and one turned a quarter about y at (3, 0, 1): x -1 .. 3.5, z -0.5 .. 2.
  test_support::write_file(folder + "/data/buildings/hall.bld",
                           StartupBuilding({{0, 0.0f, 0, 0, 0}, {0, 1.5707964f, 3, 0, 1}}));
  // Not centred: the sums of the absolute bounds, x -4 .. -2 (3), z 0.5 .. 1.5 (1).
  test_support::write_file(folder + "/data/buildings/shed.bld", StartupBuilding({{0, 0.0f, -3, 0, 1}}));
  // A building of no blocks keeps no footprint.
  test_support::write_file(folder + "/data/buildings/tower.bld", "");
  // The editor finds its data by relative paths, so the test moves into the folder. The old path
  // is stored before the constructor's body runs, and the destructor restores it even when an
  // ASSERT leaves the test early.
  struct t_in_folder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit t_in_folder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~t_in_folder() { std::filesystem::current_path(before); }
  } in_folder(folder);
  {
    h_objman man("", bin);
    h_object* editor = MakeWorld(man);
    ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
    editor->Message(MSG_DEVICE_RESET, nullptr);
    editor->Message(MSG_FRAME, nullptr);
    ASSERT_NE(State().mapobject_catalogue, nullptr);
    ASSERT_NE(State().mapobject_catalogue->next, nullptr);
    EXPECT_STREQ(State().mapobject_catalogue->next->name, "shouse.x");
    EXPECT_FLOAT_EQ(State().mapobject_catalogue->next->half_width, 4.0f);
    EXPECT_FLOAT_EQ(State().mapobject_catalogue->next->half_depth, 1.5f);
    // There is no barn.mdl beside house.mdl, so sbarn.x is still listed but keeps a zero size.
    EXPECT_EQ(State().mapobject_catalogue->half_width, 0.0f);
    ASSERT_NE(State().sound_catalogue, nullptr);
    EXPECT_STREQ(State().sound_catalogue->name, "wind.wav");
    struct t_measured {
      const char* name;
      float half_width, half_depth;
    };
    // Half of the summed absolute bounds: hall.bld gives (1 + 3.5) / 2 = 2.25 and (0.5 + 2) / 2 =
    // 1.25, shed.bld (4 + 2) / 2 = 3 and (0.5 + 1.5) / 2 = 1.
    const t_measured measured[] = {{"hall.bld", 2.25f, 1.25f}, {"shed.bld", 3.0f, 1.0f}, {"tower.bld", 0.0f, 0.0f}};
    const t_folder_entry* entry = State().building_catalogue;
    for (const t_measured& m : measured) {
      ASSERT_NE(entry, nullptr) << m.name;
      EXPECT_STREQ(entry->name, m.name);
      EXPECT_NEAR(entry->half_width, m.half_width, 1e-5f) << m.name;
      EXPECT_NEAR(entry->half_depth, m.half_depth, 1e-5f) << m.name;
      entry = entry->next;
    }
    // The list must end after the three files, so nothing else was listed as a building.
    EXPECT_EQ(entry, nullptr);
    // Only the measurements stay: the block model is free again.
    EXPECT_TRUE(buildings_loaded().empty());
    EXPECT_EQ(buildings_part_count(), 0u);
    Window(editor, plat::WM_CLOSE);
    EXPECT_EQ(State().mapobject_catalogue, nullptr);
  }
}

}  // namespace

namespace {

// create_object takes the name by reference and changes it to the one really used. A taken name
// gets an underscore and the counter's value, and the counter then moves on; setting it to 7 makes
// the results predictable.
TEST(MissionsEditorNamesTest, CreatedObjectsGetFreeNamesThatFitTheirRecords) {
  // The editor's mission world loads the modules of "bin" in the folder it is made in.
  const std::string folder = test_support::make_temp_dir("game");
  test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", folder + "/bin/outside.so");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  h_objman man("", test_support::make_temp_dir("emptybin"));
  auto* editor = dynamic_cast<h_missionseditor*>(MakeEditor(man));
  // Only the making of the editor needs the other folder, so the path is restored at once, before
  // an ASSERT can leave the test.
  std::filesystem::current_path(before);
  ASSERT_NE(editor, nullptr);
  h_objman& world = editor->MissionWorld();

  std::string name = "i_text:x";
  ASSERT_TRUE(editor->create_object(name));
  EXPECT_EQ(name, "i_text:x");
  editor->SetNameCounter(7);
  name = "i_text:x";
  ASSERT_TRUE(editor->create_object(name));
  EXPECT_EQ(name, "i_text:x_7");
  EXPECT_EQ(editor->TextBuffer(), "i_text:x_7");
  EXPECT_EQ(editor->NameCounter(), 8u);
  editor->SetNameCounter(7);
  name = "i_text:x";
  ASSERT_TRUE(editor->create_object(name));
  // Both "i_text:x" and "i_text:x_7" are taken by now. The next number is added to the name
  // already derived, not to the first one, hence "_7_8".
  EXPECT_EQ(name, "i_text:x_7_8");
  h_object* found = nullptr;
  EXPECT_EQ(world.FindObject("i_text:x_7_8", &found), 0);

  // A name longer than a record holds is cut first; a derived one keeps its number whole.
  const std::string long_name = "i_text:" + std::string(30, 'n');
  name = long_name;
  ASSERT_TRUE(editor->create_object(name));
  // The name is 7 + 30 = 37 characters long, and 31 of them are kept.
  EXPECT_EQ(name, long_name.substr(0, 31));
  editor->SetNameCounter(7);
  name = long_name;
  ASSERT_TRUE(editor->create_object(name));
  // The cut name is taken, so two more characters go to make room for "_7": 29 + 2 = 31 again.
  EXPECT_EQ(name, long_name.substr(0, 29) + "_7");
  // A class the world does not know is not created.
  name = "i_nothing:y";
  EXPECT_FALSE(editor->create_object(name));
  // Nor is a name that lists groups after the object's (names come from files and dialogs): no
  // object made, no number taken, no group named.
  const uint32_t counter = editor->NameCounter();
  // The three forms are a free name with a group, a taken name with a group after a blank, and a
  // comma with nothing after it.
  for (const char* spec : {"i_text:y,g", "i_text:x_7, g", "i_text:z,"}) {
    name = spec;
    EXPECT_FALSE(editor->create_object(name)) << spec;
  }
  EXPECT_EQ(editor->NameCounter(), counter);
  for (const char* spec : {"i_text:y", "i_text:z"}) EXPECT_NE(world.FindObject(spec, &found), 0) << spec;
  t_strings groups;
  world.ListGroups(groups);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "g"), 0);
  editor->Message(MSG_DELETE, nullptr);
}

// The start-up loads the sound library from the bin folder's lib/ for the sound dialog's preview,
// initialised at 22050 Hz and told the sounds folder; a folder it refuses keeps the root. Without
// the library, or with one that cannot be initialised (its sink cannot be made), the editor runs
// without preview. The editor's destruction lets the root go.
TEST_F(MissionsEditorWorldTest, StartUpLoadsTheSoundPreviewLibrary) {
  struct t_case {
    bool library;
    bool sounds_folder;
    bool sink = true;  // false: a sink in a missing folder fails the library's init
  };
  const std::string folder = test_support::make_temp_dir("game");
  struct t_in_folder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit t_in_folder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~t_in_folder() { std::filesystem::current_path(before); }
  } in_folder(folder);
  // The order matters: wind.wav stays in the folder once written, so the one case without a sounds
  // folder has to come first.
  for (const t_case& c : {t_case{true, false}, t_case{false, true}, t_case{true, true, false}, t_case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "library " << c.library << ", sounds folder " << c.sounds_folder << ", sink "
                                    << c.sink);
    const std::string sink = folder + (c.sink ? "/mix.wav" : "/none/mix.wav");
    ASSERT_TRUE(plat::settings_set_string(plat::SOUND_SETTINGS_KEY, plat::SOUND_SINK_VALUE, sink));
    // The library comes and goes: the second case runs without it.
    std::filesystem::remove(bin + "/lib/Dorarid.so");
    if (c.library) test_support::copy_file(std::string(CORE_BIN_DIR) + "/lib/Dorarid.so", bin + "/lib/Dorarid.so");
    if (c.sounds_folder)
      test_support::write_file(folder + "/data/sounds/wind.wav", plat::make_tone_wav(440, 0.5, 22050, 16));
    {
      // The inner scope ends the world, and the editor with it, before the check after it that the
      // preview root is gone.
      h_objman man("", bin);
      h_object* editor = MakeWorld(man);
      ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
      editor->Message(MSG_DEVICE_RESET, nullptr);
      editor->Message(MSG_FRAME, nullptr);
      EXPECT_EQ(window->title, "Missions Editor");
      plat::t_sound_root* preview = static_cast<h_missionseditor*>(editor)->SoundPreview().root();
      EXPECT_EQ(sound_preview_root(), preview);  // what the dialogs play through
      // A missing library and one that fails to initialise must look the same from outside: a null
      // root, with start-up otherwise complete and the title set.
      if (!c.library || !c.sink) {
        EXPECT_EQ(preview, nullptr);
      } else {
        ASSERT_NE(preview, nullptr);
        plat::t_sound_status status;
        status.size = sizeof status;
        ASSERT_EQ(preview->query_status(&status), 1);
        EXPECT_NE(status.mix_rate, 0u);  // initialised
        // The sounds are found in "data/sounds/" only when the library took the folder.
        EXPECT_EQ(preview->load_sound("wind.wav", 1), c.sounds_folder ? 1 : 0);
      }
      Window(editor, plat::WM_CLOSE);
    }
    EXPECT_EQ(sound_preview_root(), nullptr);
  }
}

}  // namespace
