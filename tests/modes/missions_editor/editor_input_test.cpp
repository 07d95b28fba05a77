// The missions editor's keys, mouse and menu commands as the window hands them to the editor:
// panning and zoom, the grid and whole-map views, picking, dragging, the rubber band, paste,
// insert and delete, right clicks, leaving, the view switches and the mission commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../missions_editor_fixture.h"
#include "editors/editor_tools.h"
#include "log.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"
#include "prop_dialog_user.h"
#include "settings.h"
#include "t_map_records.h"
#include "temp_dir.h"
#include "ui_menu.h"
#include "ui_mouse.h"
#include "ui_user.h"

namespace {

// Sends the editor the messages its window would send and checks what they do to the shared editor
// state, the map view and the mission world. Keys and commands need just the message. A mouse drag
// takes more: a press, a held button, a moved cursor and a timer tick that reads them. Message
// boxes and file pickers take answers queued beforehand, and dialogs run queued steps, so both
// must be set up before the command that opens them. The state and the key flags outlive a test,
// and the fixture therefore resets them on both sides.
class EditorInputTest : public MissionsEditorWorldTest {
 protected:
  // The order matters: the folder and its "bin" link must exist before the working directory
  // changes to it, and the world is made after that. The shared state is cleared before the editor
  // is created, so that it does not start on another test's records.
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    // The mission world loads the modules of the game folder's "bin": the fixture's own copy.
    std::filesystem::create_directory_symlink(bin, game + "/bin");
    // Kept for TearDown, because the working directory belongs to the whole process.
    before = std::filesystem::current_path();
    std::filesystem::current_path(game);
    // The sink captures the fixture, so TearDown has to remove it before the fixture is gone.
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    // The editor pointer is still null here, so this call resets the shared state and keys and
    // skips the view.
    Reset();
    man = std::make_unique<h_objman>("", bin);
    editor = static_cast<h_missionseditor*>(MakeWorld(*man));
    Window(editor, WINDOW_MSG_READY);
    // A small menu with two checked items, enough to watch check marks flip. The shipped menu is
    // attached only in the tests that link the editor.
    menu = plat::load_menu_text("menu\npopup \"View\"\n  item " + std::to_string(CMD_SHOW_GRID) +
                                " \"Show grid\" checked\n  item " + std::to_string(CMD_SHOW_OBJECTS) +
                                " \"Show objects\" checked\nend\n");
    State().editor_menu = menu;
    plat::set_active_window(window->Handle());
  }
  // Undoes the set-up while the editor can still be used: Reset works through the editor pointer,
  // so it has to run before the object manager goes. The working directory is restored after that.
  void TearDown() override {
    editor_mouse_release();
    plat::reset_mouse();
    Reset();
    // Cleared before the menu is destroyed, so that the state does not keep a dead handle.
    State().editor_menu = nullptr;
    if (menu) plat::destroy_menu(menu);
    // Removed before the manager is destroyed; lines logged from then on no longer reach this
    // fixture's list.
    core::SetLogSink(nullptr);
    man.reset();
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }
  // Puts records, selection, settings, view and keys at one known start. The tests' numbers rest
  // on it, for example on the cursor being at (0, 0).
  void Reset() {
    free_whole_map(State(), true);
    clear_selection(State());
    State().view_settings = t_view_settings{};
    // Null in the first call from SetUp, before there is an editor.
    if (editor) {
      editor_input_reset(editor);
      t_map_view_state& view = editor->MapView();
      // The scale and grid of the local view, which the W key goes back to in the view test below.
      view.local_scale = 250.0f;
      view.local_grid = 25.0f;
      view.numbered_grid_step = 50.0f;
      view.cursor_x = view.cursor_z = 0.0f;
    }
    State().selected_kind = SK_NONE;
    State().dialog_open = 0;
    State().current_cache_name.clear();
    // The key flags are not part of the editor, so a Ctrl or Shift left down by a test would
    // change the next one.
    for (uint32_t key : {plat::VK_CONTROL, plat::VK_SHIFT}) plat::set_key_down(key, false);
  }

  t_map_view_state& View() { return editor->MapView(); }
  // Sends the key-down alone. Ctrl and Shift are read from the key state and need set_key_down
  // before this call.
  void Key(uint32_t vkey) { Window(editor, plat::WM_KEYDOWN, vkey); }
  void Command(uintptr_t id) { Window(editor, plat::WM_COMMAND, id); }
  // A timer tick with the editor's mouse read (the left button held when asked).
  void Tick() { Window(editor, plat::WM_TIMER, EDITOR_MOUSE_TIMER); }
  // Needed before a test drags with the mouse or draws the rubber band. ASSERT returns from this
  // helper only, so a failure here does not by itself end the calling test.
  void StartMouse() {
    ASSERT_EQ(editor_mouse_create(window->Handle()), 0);
    editor_mouse_acquire(1);
    editor->LoadStartupResources();
  }
  // Places the cursor in map coordinates directly, without a conversion from the window. It sends
  // the press but does not mark the button as held for the mouse that Tick reads; drags do that
  // with user_mouse_button.
  void PressAt(float x, float z) {
    View().cursor_x = x;
    View().cursor_z = z;
    Window(editor, plat::WM_LBUTTONDOWN);
  }
  // Returns the record in the map's own list. The pointer lasts until the map is freed or the
  // label deleted.
  t_label_node* Label(float x, float z) {
    auto* r = append_record(State().whole_map.labels, new t_label_node{});
    r->PosX = x;
    r->PosZ = z;
    return r;
  }
  // Makes the object in the mission world first and names the record from the string create_object
  // was given, so record and object agree. Tests that want a record without an object append one
  // by hand instead.
  t_technic_node* Technic(const char* name, float x, float z) {
    std::string made = name;
    EXPECT_TRUE(editor->create_object(made));
    auto* r = append_record(State().whole_map.technics, new t_technic_node{});
    copy_field(r->Name, sizeof r->Name, made);
    r->PosX = x;
    r->PosZ = z;
    return r;
  }
  // The link name ties the executor to its vehicle, which is how deleting the vehicle finds it. An
  // empty string leaves it without one.
  t_ai_object_node* Executor(const char* name, const char* vehicle) {
    std::string made = name;
    EXPECT_TRUE(editor->create_object(made));
    auto* r = append_record(State().whole_map.ai_objects, new t_ai_object_node{});
    copy_field(r->Name, sizeof r->Name, made);
    copy_field(r->LinkName, sizeof r->LinkName, vehicle);
    return r;
  }
  // Asks for both a result of 0 and a pointer, so a half-successful lookup does not count as
  // found.
  bool InWorld(const std::string& name) {
    h_object* found = nullptr;
    return editor->MissionWorld().FindObject(name, &found) == 0 && found;
  }
  // For lines of points such as roads and zones, which keep their own first pointer and count.
  template <class P>
  static P* AddPoint(t_point_record<P>& line, float x, float z) {
    auto* p = new P{};
    p->PosX = x;
    p->PosZ = z;
    // Walks the links themselves rather than the nodes, so an empty line needs no special case:
    // the first link is then the one to fill.
    P** at = &line.first;
    while (*at) at = &(*at)->next;
    *at = p;
    // The point is linked in by hand, so the count has to be raised by hand too.
    ++line.count;
    return p;
  }
  // Queues the button for one message box. Call it before the command that asks.
  static void Answer(int32_t button) {
    plat::push_ui_answer({plat::t_ui_answer::MESSAGE_BOX, false, button, 0, "", {}});
  }

  std::unique_ptr<h_objman> man;
  // Not owned here; it must not be used once the manager has been reset.
  h_missionseditor* editor = nullptr;
  plat::t_menu menu = nullptr;
  std::string game;
  std::filesystem::path before;
  // Filled by the log sink; tests search it for the errors they expect.
  std::vector<std::string> log;
};

// First the step itself over several scales, then the four arrow keys at one scale.
TEST_F(EditorInputTest, KeyStepFollowsTheScaleAndCtrl) {
  struct t_case {
    float scale;
    bool ctrl;
    float step;
  };
  // The step grows in jumps, not evenly: 250 still gives 2, while 300 gives 10. The last two cases
  // hold Ctrl, and there scale 128 gives 10 where 100 without Ctrl gives 1.
  for (const t_case c : {t_case{100, false, 1}, t_case{250, false, 2}, t_case{300, false, 10}, t_case{600, false, 20},
                         t_case{1900, true, 200}, t_case{128, true, 10}}) {
    State().view_settings.map_scale = c.scale;
    plat::set_key_down(plat::VK_CONTROL, c.ctrl);
    EXPECT_FLOAT_EQ(editor_key_step(State().view_settings), c.step) << c.scale;
  }
  plat::set_key_down(plat::VK_CONTROL, false);
  // At 250 each press is worth 2. Left adds and right subtracts, so one left and two rights end at
  // 2 - 4 = -2.
  State().view_settings.map_scale = 250.0f;
  Key(plat::VK_LEFT);
  EXPECT_FLOAT_EQ(State().view_settings.pan_x, 2.0f);
  Key(plat::VK_RIGHT);
  Key(plat::VK_RIGHT);
  EXPECT_FLOAT_EQ(State().view_settings.pan_x, -2.0f);
  // Up subtracts from pan_z and down adds, so the pair ends at 0 again.
  Key(plat::VK_UP);
  EXPECT_FLOAT_EQ(State().view_settings.pan_z, -2.0f);
  Key(plat::VK_DOWN);
  EXPECT_FLOAT_EQ(State().view_settings.pan_z, 0.0f);
}

// VK_ADD lowers the scale and VK_SUBTRACT raises it, by 1 alone, 10 with Ctrl and 100 with Shift.
TEST_F(EditorInputTest, ZoomKeysAndWheel) {
  struct t_case {
    float scale;
    uint32_t modifier;  // 0 none
    uint32_t vkey;      // 0: the wheel
    uintptr_t wheel;
    float after;
  };
  // Two cases are refused and keep their scale: 5 cannot give up 100, and 2 does not go down to 1.
  // The wheel's turn is the signed high word: 0xFF88 is -120 and lowers 250 to 249, 0x0078 is 120
  // and raises it to 251.
  for (const t_case c : {t_case{250, plat::VK_CONTROL, plat::VK_ADD, 0, 240}, t_case{250, 0, plat::VK_ADD, 0, 249},
                         t_case{5, plat::VK_SHIFT, plat::VK_ADD, 0, 5}, t_case{2, 0, plat::VK_ADD, 0, 2},
                         t_case{250, plat::VK_SHIFT, plat::VK_SUBTRACT, 0, 350}, t_case{250, 0, 0, 0xFF880000u, 249},
                         t_case{250, 0, 0, 0x00780000u, 251}}) {
    // Set afresh for each case, so that no case depends on the one before.
    State().view_settings.map_scale = c.scale;
    // Held only around the one message; otherwise it would still count in the next case.
    if (c.modifier) plat::set_key_down(c.modifier, true);
    if (c.vkey)
      Key(c.vkey);
    else
      Window(editor, plat::WM_MOUSEWHEEL, c.wheel);
    if (c.modifier) plat::set_key_down(c.modifier, false);
    EXPECT_FLOAT_EQ(State().view_settings.map_scale, c.after) << c.scale << " " << c.vkey;
  }
}

TEST_F(EditorInputTest, WholeMapViewAndLetteredGrid) {
  // The first W depends on this: a grid of 50 is what counts as the whole-map view.
  ASSERT_FLOAT_EQ(State().view_settings.map_grid, 50.0f);
  State().view_settings.pan_x = 7.0f;
  Key('W');  // grid 50: back to the local view
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 25.0f);
  EXPECT_FLOAT_EQ(State().view_settings.map_scale, 250.0f);
  // Set while in the local view. The whole map is then shown with no pan, and the third W has to
  // bring this 7 back.
  State().view_settings.pan_x = 7.0f;
  Key('W');
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 50.0f);
  EXPECT_FLOAT_EQ(State().view_settings.map_scale, 1900.0f);
  EXPECT_FLOAT_EQ(State().view_settings.pan_x, 0.0f);
  EXPECT_FLOAT_EQ(State().view_settings.pan_z, 0.0f);
  Key('W');
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 25.0f);
  EXPECT_FLOAT_EQ(State().view_settings.map_scale, 250.0f);
  EXPECT_FLOAT_EQ(State().view_settings.pan_x, 7.0f);

  State().view_settings.map_grid = 50.0f;
  Key('I');
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 205.0f);
  // Both the step and the mode change; the mode is what makes the plus key below do nothing.
  EXPECT_EQ(State().view_settings.grid_mode, 1);
  Key(plat::VK_OEM_PLUS);  // no grid steps on the lettered grid
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 205.0f);
  Key('I');
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 50.0f);
  Key(plat::VK_OEM_PLUS);
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 51.0f);
  plat::set_key_down(plat::VK_CONTROL, true);
  // Ctrl makes the step 10: 51 - 10 = 41.
  Key(plat::VK_OEM_MINUS);
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 41.0f);
  // With Ctrl still held the amount is 10 as well, and taking it off would leave a grid of 0.
  State().view_settings.map_grid = 10.0f;
  Key(plat::VK_OEM_MINUS);  // not larger than the amount: kept
  EXPECT_FLOAT_EQ(State().view_settings.map_grid, 10.0f);
}

// The map and text switches start on and the help starts off, so one press of each key gives 0, 0
// and 1.
TEST_F(EditorInputTest, ToggleKeysAndAddModeKeys) {
  Key('E');
  Key('T');
  Key('H');
  EXPECT_EQ(View().show_map, 0);
  EXPECT_EQ(View().show_text, 0);
  EXPECT_EQ(View().show_help, 1);
  Key('E');
  Key('T');
  Key('H');
  struct t_case {
    uint32_t vkey;
    t_add_mode mode;
  };
  // F7 is not in the table: it opens a dialog instead of setting an add mode, and is tested
  // further down.
  for (const t_case c :
       {t_case{plat::VK_F1, ADD_ROAD_POINT}, t_case{plat::VK_F2, ADD_TRENCH_POINT}, t_case{plat::VK_F3, ADD_BUILDING},
        t_case{plat::VK_F4, ADD_TECHNIC}, t_case{plat::VK_F5, ADD_LABEL}, t_case{plat::VK_F6, ADD_MAP_OBJECT},
        t_case{plat::VK_F8, ADD_ZONE_POINT}, t_case{plat::VK_F9, ADD_SOUND}, t_case{plat::VK_F11, ADD_ORDER}}) {
    Key(c.vkey);
    EXPECT_EQ(editor->AddMode(), c.mode) << c.vkey;
  }
  Key('G');
  EXPECT_EQ(State().view_settings.show_grid, 0);
  Key('G');
  EXPECT_EQ(State().view_settings.show_grid, 1);
}

// The same drag is made with two grids: 2 snaps the label, 3 lets it follow the cursor.
TEST_F(EditorInputTest, SteppedMoveSnapsToSmallGridsButThree) {
  StartMouse();
  State().view_settings.stepped_move = 1;
  for (const float grid : {2.0f, 3.0f}) {
    // Removes the label of the round before, so that the press can pick only the new one.
    free_whole_map(State(), false);
    t_label_node* label = Label(10.0f, 10.0f);
    State().view_settings.map_grid = grid;
    // Pressed before the cursor moves, because the press is what picks the label to drag.
    PressAt(10.0f, 10.0f);
    ASSERT_EQ(State().selected_kind, SK_LABEL);
    // Moves the cursor by a window position, three quarters across and one quarter down a 1024 by
    // 768 window. This gives uneven map coordinates that snapping has to change.
    map_cursor_from_client(editor, 768, 192, 1024, 768);
    EXPECT_NEAR(View().cursor_x, 96.15f, 0.01f);
    EXPECT_NEAR(View().cursor_z, 71.84f, 0.01f);
    // The tick reads the held state of the mouse, which the press message does not set.
    plat::user_mouse_button(0, true);
    Tick();
    plat::user_mouse_button(0, false);
    Window(editor, plat::WM_LBUTTONUP);
    if (grid == 2.0f) {
      // Snapping goes down to a multiple of the grid: 96.15 becomes 96 and 71.84 becomes 70,
      // although 72 is nearer.
      EXPECT_FLOAT_EQ(label->PosX, 96.0f);
      EXPECT_FLOAT_EQ(label->PosZ, 70.0f);
    } else {
      // With a grid of 3 the label ends exactly on the cursor.
      EXPECT_FLOAT_EQ(label->PosX, View().cursor_x);
      EXPECT_FLOAT_EQ(label->PosZ, View().cursor_z);
    }
  }
}

// The corners lose their fractions: (0.7, 0.2) becomes (0, 0) and 10.9 becomes 10. The label at 10
// is in, and the one at 10.5 is out although the cursor went past it.
TEST_F(EditorInputTest, RubberBandSelectsWhatLiesInsideItsIntegerCorners) {
  StartMouse();
  Label(10.0f, 10.0f);
  Label(10.5f, 5.0f);
  auto* m = append_record(State().whole_map.mapobjects, new t_mapobject_node{});
  m->PosX = m->PosZ = 5.0f;
  PressAt(0.7f, 0.2f);
  // The press must hit nothing; a press on a record would select and drag it instead of starting a
  // band.
  EXPECT_EQ(State().selected_kind, SK_NONE);
  View().cursor_x = View().cursor_z = 10.9f;
  Tick();
  ASSERT_EQ(State().selection.labels.count, 1u);
  EXPECT_FLOAT_EQ(State().selection.labels.first->PosX, 10.0f);
  EXPECT_EQ(State().selection.mapobjects.count, 1u);
  EXPECT_EQ(editor->Input().group_selection, 1);
  // The reference point is the mean of what is selected: the label at 10 and the map object at 5
  // give 7.5.
  EXPECT_FLOAT_EQ(editor->Input().reference_x, 7.5f);

  // The next tick builds the selection anew, so records of a kind that is now hidden drop out of
  // it.
  State().view_settings.show_objects = 0;
  Tick();
  EXPECT_EQ(State().selection.labels.count, 1u);
  EXPECT_EQ(State().selection.mapobjects.count, 0u);
  Window(editor, plat::WM_LBUTTONUP);
  // After the release the button counts as up and nothing is under the cursor, so a later tick
  // does not carry on with the band.
  EXPECT_EQ(editor->Input().button_up, 1);
  EXPECT_TRUE(View().hover.nothing);

  // Space pastes the selection at the cursor: the copy is moved by (cursor - the mean).
  View().cursor_x = 110.0f;
  // Only the label at (10, 10) is still selected, so the mean is now 10, and the copy lands at 10
  // + (110 - 10) = 110. The old mean of 7.5 would have put it at 112.5.
  View().cursor_z = 10.0f;
  Key(plat::VK_SPACE);
  // The two labels from the start and the pasted one.
  ASSERT_EQ(State().whole_map.labels.count, 3u);
  EXPECT_FLOAT_EQ(State().whole_map.labels.first->next->next->PosX, 110.0f);
  // Pasting uses the selection up; a second Space would have nothing to paste.
  EXPECT_EQ(State().selection.labels.count, 0u);
}

// Two kinds of drag: a zone point with Shift, which takes the whole zone along, and the start
// handle of a map object, which the end handle mirrors.
TEST_F(EditorInputTest, DragsMoveZonesWithShiftAndKeepHandlesCentred) {
  StartMouse();
  auto* zone = append_record(State().whole_map.zones, new t_zone{});
  AddPoint(*zone, 0.0f, 0.0f);
  AddPoint(*zone, 20.0f, 0.0f);
  PressAt(20.0f, 0.0f);
  ASSERT_EQ(State().selected_kind, SK_ZONE_POINT);
  // Goes down after the press, so it is the tick that has to notice it.
  plat::set_key_down(plat::VK_SHIFT, true);
  plat::user_mouse_button(0, true);
  // The grabbed point goes from (20, 0) to (25, 5). The same (5, 5) is added to the other point,
  // which ends at (5, 5).
  View().cursor_x = 25.0f;
  View().cursor_z = 5.0f;
  Tick();
  EXPECT_FLOAT_EQ(zone->first->PosX, 5.0f);
  EXPECT_FLOAT_EQ(zone->first->PosZ, 5.0f);
  EXPECT_FLOAT_EQ(zone->first->next->PosX, 25.0f);
  // Shift and the button have to be up again before the second drag, or that one would start with
  // both held.
  plat::set_key_down(plat::VK_SHIFT, false);
  plat::user_mouse_button(0, false);
  Window(editor, plat::WM_LBUTTONUP);

  auto* m = append_record(State().whole_map.mapobjects, new t_mapobject_node{});
  m->PosX = 100.0f;
  m->PosZ = 100.0f;
  m->Flag = 1;  // placed by its points
  // The handles are stored relative to the object: with the object at 100, the start handle lies
  // at 105 on the map, which is where the press goes.
  m->StartPointX = 5.0f;
  m->EndPointX = -5.0f;
  PressAt(105.0f, 100.0f);
  ASSERT_EQ(State().selected_kind, SK_MAP_OBJECT_START);
  plat::user_mouse_button(0, true);
  View().cursor_x = 103.0f;
  View().cursor_z = 104.0f;
  Tick();
  // The cursor (103, 104) minus the object's position (100, 100) gives (3, 4) for the start; the
  // end is its negative, so the object stays centred between them.
  EXPECT_FLOAT_EQ(m->StartPointX, 3.0f);
  EXPECT_FLOAT_EQ(m->StartPointZ, 4.0f);
  EXPECT_FLOAT_EQ(m->EndPointX, -3.0f);
  EXPECT_FLOAT_EQ(m->EndPointZ, -4.0f);
}

// Where the new point goes depends on the neighbours of the selected one, so three cases are
// tried: a single point, one with a successor, and the last of several.
TEST_F(EditorInputTest, InsertAddsAPointAfterTheSelectedOne) {
  auto* road = append_record(State().whole_map.roads, new t_road{});
  AddPoint(*road, 100.0f, 200.0f);
  PressAt(100.0f, 200.0f);
  ASSERT_EQ(State().selected_kind, SK_ROAD_POINT);
  Key(plat::VK_INSERT);
  ASSERT_EQ(road->count, 2u);
  // A single point gives no direction to follow, so the new one is placed 50 further on both axes.
  EXPECT_FLOAT_EQ(road->first->next->PosX, 150.0f);
  EXPECT_FLOAT_EQ(road->first->next->PosZ, 250.0f);
  // The insert counts the button as released, so that a tick after it does not drag.
  EXPECT_EQ(editor->Input().button_up, 1);

  // Between two points: the midpoint; after the last of several: the last step again.
  State().current_road = road;
  // The selection is put back by hand, so that the insert starts from a known point. The new one
  // goes halfway between 100 and 150.
  State().current_road_point = road->first;
  State().selected_kind = SK_ROAD_POINT;
  Key(plat::VK_INSERT);
  EXPECT_FLOAT_EQ(road->first->next->PosX, 125.0f);
  // The road is now 100, 125, 150. The last step was 25, so the next point comes at 150 + 25 =
  // 175.
  State().current_road_point = road->first->next->next;
  State().selected_kind = SK_ROAD_POINT;
  Key(plat::VK_INSERT);
  ASSERT_EQ(road->count, 4u);
  EXPECT_FLOAT_EQ(road->first->next->next->next->PosX, 175.0f);
}

// A technic exists as a record and as an object of the world, so paste must make both and delete
// must remove both.
TEST_F(EditorInputTest, PasteAndDeleteOfTechnicsGoThroughTheMissionWorld) {
  t_technic_node* tank = Technic("i_text:tank", 50.0f, 50.0f);
  Executor("i_aiexecutor:crew", "i_text:tank");
  // The copy's name is built from this counter: "tank" and 3 give "tank_3".
  editor->SetNameCounter(3);
  // The selection gets a record of its own, as its lists hold copies. The tank is the last
  // technic, so the copied next pointer is null.
  append_record(State().selection.technics, new t_technic_node(*tank));
  // No rubber band has worked out the mean, so it is set by hand: the copy goes to 50 + (60 - 50)
  // = 60.
  editor->Input().reference_x = editor->Input().reference_z = 50.0f;
  View().cursor_x = 60.0f;
  View().cursor_z = 50.0f;
  Key(plat::VK_SPACE);
  ASSERT_EQ(State().whole_map.technics.count, 2u);
  EXPECT_STREQ(State().whole_map.technics.first->next->Name, "i_text:tank_3");
  EXPECT_FLOAT_EQ(State().whole_map.technics.first->next->PosX, 60.0f);
  EXPECT_TRUE(InWorld("i_text:tank_3"));

  // Delete of the selected tank: its object and its executor go.
  PressAt(50.0f, 50.0f);
  ASSERT_EQ(State().selected_kind, SK_TECHNIC);
  // The press picked the tank; the release ends the drag before the key is sent.
  Window(editor, plat::WM_LBUTTONUP);
  Key(plat::VK_DELETE);
  // The pasted copy remains. The executor goes with the tank it is linked to, from the world and
  // from the list of AI objects.
  EXPECT_EQ(State().whole_map.technics.count, 1u);
  EXPECT_FALSE(InWorld("i_text:tank"));
  EXPECT_FALSE(InWorld("i_aiexecutor:crew"));
  EXPECT_EQ(State().whole_map.ai_objects.count, 0u);

  // A technic whose object is gone stays, and the log says so.
  t_technic_node* orphan = State().whole_map.technics.first;
  // Only the record is renamed, so the world has no object to delete under this name.
  copy_field(orphan->Name, sizeof orphan->Name, "i_text:gone");
  State().current_technic = orphan;
  State().selected_kind = SK_TECHNIC;
  Key(plat::VK_DELETE);
  // The world's refusal keeps the record, so that map and world are not changed by halves.
  EXPECT_EQ(State().whole_map.technics.count, 1u);
  bool logged = false;
  for (const std::string& line : log) logged |= line.find("Error! Unable to delete object") != std::string::npos;
  EXPECT_TRUE(logged);
}

// One press of Delete handles two selections at once: the group, held as copies, and the single
// road point that is current.
TEST_F(EditorInputTest, DeleteRemovesSelectedCopiesAndTheirRecords) {
  Label(1.0f, 1.0f);
  Label(2.0f, 2.0f);
  auto* road = append_record(State().whole_map.roads, new t_road{});
  t_road_point_node* only = AddPoint(*road, 30.0f, 30.0f);
  // The first label's next pointer leads to the second label, and the copy takes it along. Without
  // the null the selection's list would run on into the map's own records.
  append_record(State().selection.labels, new t_label_node(*State().whole_map.labels.first))->next = nullptr;
  State().current_road = road;
  State().current_road_point = only;
  State().selected_kind = SK_ROAD_POINT;
  Key(plat::VK_DELETE);
  // The selection holds only a copy, yet the label it was made from has to leave the map; the
  // other one stays.
  EXPECT_EQ(State().whole_map.labels.count, 1u);
  EXPECT_FLOAT_EQ(State().whole_map.labels.first->PosX, 2.0f);
  EXPECT_EQ(State().whole_map.roads.count, 0u);  // its last point gone
  EXPECT_EQ(State().selection.labels.count, 0u);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

// The picker's result is 0 when nothing was hit. Label and building share a place here, so it is
// the order of picking that decides.
TEST_F(EditorInputTest, RightClickPicksInItsOrder) {
  Label(10.0f, 10.0f);
  auto* b = append_record(State().whole_map.buildings, new t_building_node{});
  b->PosX = b->PosZ = 10.0f;
  View().cursor_x = View().cursor_z = 11.0f;
  EXPECT_EQ(editor_right_click_pick(editor), 211u);
  EXPECT_EQ(State().selected_kind, SK_LABEL);
  // The selected position is that of the record, 10, not that of the cursor, 11.
  EXPECT_FLOAT_EQ(State().selected_x, 10.0f);

  free_whole_map(State(), false);
  auto* order = new t_ai_order{};
  // An order of this type has no place on the map, so a click on its coordinates finds nothing.
  order->Type = OT_WAIT;
  order->PosX = order->PosZ = 11.0f;
  append_record(State().whole_map.orders, order);
  editor->SetAddMode(ADD_TECHNIC);
  EXPECT_EQ(editor_right_click_pick(editor), 0u);
  // The right click drops the add mode even though nothing was picked.
  EXPECT_EQ(editor->AddMode(), ADD_NONE);
  // The same record in the same place: the type alone makes it pickable.
  order->Type = OT_MOVEMOD;
  EXPECT_EQ(editor_right_click_pick(editor), 294u);
  EXPECT_EQ(State().current_order, order);
  // The pick box is the scale's hundredth on either side, bounds included.
  View().cursor_x = 11.0f + 2.5f;
  // At a scale of 250 the box reaches 2.5 to each side, so an offset of 2.5 still hits and 2.6 no
  // longer does.
  EXPECT_EQ(editor_right_click_pick(editor), 294u);
  View().cursor_x = 11.0f + 2.6f;
  EXPECT_EQ(editor_right_click_pick(editor), 0u);
}

// The window's close box puts the close to the editor first: it asks as Esc does, No keeps the
// window open, and an exit already confirmed (Esc and Yes) is not asked about again.
TEST_F(EditorInputTest, TheCloseBoxAsksAsEscDoes) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  // Remembers how many boxes were shown earlier, so that the last check counts only those of this
  // test.
  const size_t shown_before = plat::ui_shown_log().size();
  Answer(plat::IDNO);
  // The return value tells the window what to do: WINDOW_KEEP_OPEN holds it, 0 lets it close.
  EXPECT_EQ(Window(editor, WINDOW_MSG_QUERY_CLOSE), WINDOW_KEEP_OPEN);
  EXPECT_FALSE(editor->ExitRequested());
  Answer(plat::IDYES);
  EXPECT_EQ(Window(editor, WINDOW_MSG_QUERY_CLOSE), 0);
  EXPECT_TRUE(editor->ExitRequested());
  // No answer is queued for this third request, since it must not ask. The list below holds two
  // questions, for three requests.
  EXPECT_EQ(Window(editor, WINDOW_MSG_QUERY_CLOSE), 0);
  const auto& shown = plat::ui_shown_log();
  EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end()),
            std::vector<std::string>(2, "message_box: Exit: Are you sure?"));
}

// Yes only notes the wish to leave. The window is closed by the next tick, not from within the key
// press.
TEST_F(EditorInputTest, EscapeAndYesCloseTheWindowOnTheNextTick) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  Answer(plat::IDNO);
  Key(plat::VK_ESCAPE);
  EXPECT_FALSE(editor->ExitRequested());
  Answer(plat::IDYES);
  Key(plat::VK_ESCAPE);
  EXPECT_TRUE(editor->ExitRequested());
  // Still zero between the key and the tick; this is what shows that the close is put off.
  EXPECT_EQ(t_counting_window::closes, 0);
  editor->Message(MSG_TICK, nullptr);
  EXPECT_EQ(t_counting_window::closes, 1);
}

// A switch is a value in the settings and a check mark on the menu, and both must change together.
TEST_F(EditorInputTest, ViewSwitchesFlipWithTheirCheckMarksAndWholeIdsOnly) {
  Command(CMD_SHOW_GRID);
  EXPECT_EQ(State().view_settings.show_grid, 0);
  EXPECT_EQ(plat::get_menu_state(menu, CMD_SHOW_GRID, plat::MF_BYCOMMAND) & plat::MF_CHECKED, 0u);
  Command(CMD_SHOW_GRID);
  EXPECT_EQ(State().view_settings.show_grid, 1);
  EXPECT_NE(plat::get_menu_state(menu, CMD_SHOW_GRID, plat::MF_BYCOMMAND) & plat::MF_CHECKED, 0u);
  // A notification code in the high word: no command.
  Command(0x00010000u | CMD_SHOW_GRID);
  // The id is compared with the whole parameter. With a notification code in the upper half it is
  // another number, so neither the setting nor its mark may change.
  EXPECT_EQ(State().view_settings.show_grid, 1);
  EXPECT_NE(plat::get_menu_state(menu, CMD_SHOW_GRID, plat::MF_BYCOMMAND) & plat::MF_CHECKED, 0u);

  struct t_case {
    uint32_t id;
    // A pointer to the member, so that one loop can check switches that lie in different fields.
    int32_t t_view_settings::*member;
  };
  for (const t_case c :
       {t_case{CMD_SHOW_ZONES, &t_view_settings::show_zones}, t_case{CMD_STEPPED_MOVE, &t_view_settings::stepped_move},
        t_case{CMD_SHOW_POINTS, &t_view_settings::show_points}, t_case{CMD_SHOW_COORDS, &t_view_settings::show_coords},
        t_case{CMD_SHOW_AI, &t_view_settings::show_ai}, t_case{CMD_SHOW_ROADS, &t_view_settings::show_roads},
        t_case{CMD_SHOW_OBJECTS, &t_view_settings::show_objects},
        t_case{CMD_SHIFT_COORDS, &t_view_settings::shift_coords},
        t_case{CMD_SHOW_PLANT_ZONES, &t_view_settings::show_plant_zones},
        t_case{CMD_SHOW_BUILDINGS, &t_view_settings::show_buildings},
        t_case{CMD_SHOW_TRENCHES, &t_view_settings::show_trenches}}) {
    // Compared with the old value flipped, so the case does not depend on whether a switch starts
    // on or off.
    const int32_t old = State().view_settings.*c.member;
    Command(c.id);
    EXPECT_EQ(State().view_settings.*c.member, old ^ 1) << c.id;
  }
  // Add modes.
  for (const auto& [id, mode] : std::vector<std::pair<uint32_t, t_add_mode>>{{CMD_ADD_LABEL, ADD_LABEL},
                                                                             {CMD_ADD_BUILDING, ADD_BUILDING},
                                                                             {CMD_ADD_TECHNIC, ADD_TECHNIC},
                                                                             {CMD_ADD_MAP_OBJECT, ADD_MAP_OBJECT},
                                                                             {CMD_ADD_ROAD_POINT, ADD_ROAD_POINT},
                                                                             {CMD_ADD_TRENCH_POINT, ADD_TRENCH_POINT},
                                                                             {CMD_ADD_ZONE_POINT, ADD_ZONE_POINT},
                                                                             {CMD_ADD_SOUND, ADD_SOUND},
                                                                             {CMD_ADD_ORDER, ADD_ORDER}}) {
    Command(id);
    EXPECT_EQ(editor->AddMode(), mode) << id;
  }
  // Ids without an action and the dialogs' commands without their records.
  for (uintptr_t id : {uintptr_t{CMD_ADD_LABEL + 1}, uintptr_t{CMD_FIND_AI_OBJECT}, uintptr_t{CMD_FIND_ORDER},
                       uintptr_t{CMD_ORDER_LISTS}, uintptr_t{LAST_MISSIONS_EDITOR_COMMAND + 1}, uintptr_t{0}})
    Command(id);
  // None of these ids may bring up a box, and the find commands stay quiet when there is no record
  // to open.
  EXPECT_TRUE(plat::ui_shown_log().empty());
}

// Every command of the editor is on the menu the window shows a person (the shipped menu of the
// resource object, as the window set-up attached it), enabled, exactly once, and no item runs
// anything else; where a key runs the command too, the item names that key, and the key does
// what the item does.
TEST_F(EditorInputTest, EveryCommandIsOnTheShippedMenuAndItsKeyDoesTheSame) {
  using t_switch = int32_t t_view_settings::*;
  // One row per command, with the key and the effect that the loop further down compares. A row
  // with a key but neither a mode nor a switch is the one that opens a dialog.
  struct t_row {
    uint32_t id;
    uint32_t vkey;    // 0: no key
    const char* key;  // the key as the item names it
    t_add_mode mode;  // the add mode the command sets, or ADD_NONE
    t_switch view;    // the view switch the command flips, or null
  };
  const t_row rows[] = {
      {CMD_ADD_LABEL, plat::VK_F5, "F5", ADD_LABEL, nullptr},
      {CMD_DELETE_LABELS, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_BUILDING, plat::VK_F3, "F3", ADD_BUILDING, nullptr},
      {CMD_DELETE_BUILDINGS, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_TECHNIC, plat::VK_F4, "F4", ADD_TECHNIC, nullptr},
      {CMD_DELETE_TECHNICS, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_MAP_OBJECT, plat::VK_F6, "F6", ADD_MAP_OBJECT, nullptr},
      {CMD_DELETE_MAP_OBJECTS, 0, "", ADD_NONE, nullptr},
      {CMD_LOAD_MAP_IMAGE, 0, "", ADD_NONE, nullptr},
      {CMD_LOAD_CACHE, 0, "", ADD_NONE, nullptr},
      {CMD_SAVE_CACHE, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_ZONES, 'N', "N", ADD_NONE, &t_view_settings::show_zones},
      {CMD_ADD_ROAD_POINT, plat::VK_F1, "F1", ADD_ROAD_POINT, nullptr},
      {CMD_STEPPED_MOVE, 'S', "S", ADD_NONE, &t_view_settings::stepped_move},
      {CMD_DELETE_ROADS, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_POINTS, 'X', "X", ADD_NONE, &t_view_settings::show_points},
      {CMD_MERGE_CACHE, 0, "", ADD_NONE, nullptr},
      {CMD_NEW_MISSION, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_COORDS, 0, "", ADD_NONE, &t_view_settings::show_coords},
      {CMD_SHOW_GRID, 'G', "G", ADD_NONE, &t_view_settings::show_grid},
      {CMD_ADD_TRENCH_POINT, plat::VK_F2, "F2", ADD_TRENCH_POINT, nullptr},
      {CMD_DELETE_TRENCHES, 0, "", ADD_NONE, nullptr},
      {CMD_NEW_AI_OBJECT, plat::VK_F7, "F7", ADD_NONE, nullptr},
      {CMD_DELETE_AI_OBJECTS, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_AI, 'A', "A", ADD_NONE, &t_view_settings::show_ai},
      {CMD_IMPORT_REPLACING, 0, "", ADD_NONE, nullptr},
      {CMD_EXPORT_MAP, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_ROADS, 'R', "R", ADD_NONE, &t_view_settings::show_roads},
      {CMD_RUN_LEVEL, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_OBJECTS, 'O', "O", ADD_NONE, &t_view_settings::show_objects},
      {CMD_EXPORT_SELECTION, 0, "", ADD_NONE, nullptr},
      {CMD_IMPORT_ADDING, 0, "", ADD_NONE, nullptr},
      {CMD_SHIFT_COORDS, 0, "", ADD_NONE, &t_view_settings::shift_coords},
      {CMD_DELETE_ZONES, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_ZONE_POINT, plat::VK_F8, "F8", ADD_ZONE_POINT, nullptr},
      {CMD_SHOW_PLANT_ZONES, 'Z', "Z", ADD_NONE, &t_view_settings::show_plant_zones},
      {CMD_SHOW_BUILDINGS, 'B', "B", ADD_NONE, &t_view_settings::show_buildings},
      {CMD_FIND_AI_OBJECT, 0, "", ADD_NONE, nullptr},
      {CMD_SHOW_TRENCHES, 'J', "J", ADD_NONE, &t_view_settings::show_trenches},
      {CMD_EDIT_ENVIRONMENT, 0, "", ADD_NONE, nullptr},
      {CMD_EDIT_LANDGEN, 0, "", ADD_NONE, nullptr},
      {CMD_EDIT_ERROSGEN, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_SOUND, plat::VK_F9, "F9", ADD_SOUND, nullptr},
      {CMD_DELETE_SOUNDS, 0, "", ADD_NONE, nullptr},
      {CMD_SAVE_AI_SCRIPTS, 0, "", ADD_NONE, nullptr},
      {CMD_ADD_ORDER, plat::VK_F11, "F11", ADD_ORDER, nullptr},
      {CMD_DELETE_ORDERS, 0, "", ADD_NONE, nullptr},
      {CMD_FIND_ORDER, 0, "", ADD_NONE, nullptr},
      {CMD_ORDER_LISTS, 0, "", ADD_NONE, nullptr},
  };
  // Fixes the size of the table: a command taken out of both the table and the menu would
  // otherwise go unnoticed.
  ASSERT_EQ(std::size(rows), 49u);

  // The items of the shipped menu, by id, with how often each comes: the linked editor's window
  // set-up attaches the resource object's menu.
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  // SetUp already sent this message, but before the editor was linked. It has to be sent again for
  // the resource object's menu to be attached.
  Window(editor, WINDOW_MSG_READY);
  const plat::t_menu shipped = plat::get_menu(window->Handle());
  ASSERT_NE(shipped, nullptr) << "the window set-up attached no menu";
  std::map<uint32_t, int> items;
  for (int32_t p = 0; p < plat::get_menu_item_count(shipped); ++p) {
    const plat::t_menu popup = plat::get_sub_menu(shipped, p);
    // A top-level entry without a popup gives a null handle and is skipped.
    for (int32_t i = 0; popup && i < plat::get_menu_item_count(popup); ++i) {
      const uint32_t id = plat::get_menu_item_id(popup, i);
      // Leaves out separators, which have id 0, and entries that open a further popup, which have
      // no id.
      if (id != 0 && id != plat::MENU_NOT_FOUND) ++items[id];
    }
  }
  std::map<uint32_t, int> wanted;
  // Comparing the two maps catches all three faults at once: a command not on the menu, an item
  // that is no command, and a count other than 1.
  for (const t_row& r : rows) wanted[r.id] = 1;
  EXPECT_EQ(items, wanted) << "the menu's items are not the editor's commands, each once";

  for (const t_row& r : rows) {
    SCOPED_TRACE(r.id);
    const std::string text = plat::get_menu_string(shipped, r.id, plat::MF_BYCOMMAND);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(plat::get_menu_state(shipped, r.id, plat::MF_BYCOMMAND) & (plat::MF_GRAYED | plat::MF_DISABLED), 0u);
    if (!r.vkey) continue;
    // The brackets belong to the search: a bare "F1" would also be found in "F11".
    EXPECT_NE(text.find(std::string("(") + r.key + ")"), std::string::npos) << text;
    // The item and its key, each from the same start: the same add mode or the same switch flipped.
    if (r.mode != ADD_NONE) {
      editor->SetAddMode(ADD_NONE);
      Command(r.id);
      EXPECT_EQ(editor->AddMode(), r.mode);
      // Set back between the two, or the mode left by the menu item would make the key look right.
      editor->SetAddMode(ADD_NONE);
      Key(r.vkey);
      EXPECT_EQ(editor->AddMode(), r.mode);
    } else if (r.view) {
      // The item flips the switch and the key flips it again, so after both it has its old value.
      const int32_t old = State().view_settings.*r.view;
      Command(r.id);
      EXPECT_EQ(State().view_settings.*r.view, old ^ 1);
      Key(r.vkey);
      EXPECT_EQ(State().view_settings.*r.view, old);
    } else {
      // F7: the new AI object's dialog, as the item opens it.
      ASSERT_EQ(r.id, uint32_t{CMD_NEW_AI_OBJECT});
      int opened = 0;
      // The step runs only when a dialog comes up, so the counter shows that one was opened. Each
      // opening needs a step of its own.
      plat::set_user_steps({[&] { ++opened; }});
      Command(r.id);
      EXPECT_EQ(opened, 1);
      plat::set_user_steps({[&] { ++opened; }});
      Key(r.vkey);
      EXPECT_EQ(opened, 2);
    }
  }
}

// Deleting everything of a kind first asks. For technics and AI objects it then goes through the
// list in order and stops at the first that the world cannot delete.
TEST_F(EditorInputTest, DeleteAllAsksAndStopsAtAMissingTechnic) {
  Label(1.0f, 1.0f);
  Answer(plat::IDNO);
  Command(CMD_DELETE_LABELS);
  EXPECT_EQ(State().whole_map.labels.count, 1u);
  Answer(plat::IDYES);
  Command(CMD_DELETE_LABELS);
  EXPECT_EQ(State().whole_map.labels.count, 0u);

  Technic("i_text:one", 0, 0);
  Executor("i_aiexecutor:one_crew", "i_text:one");
  // A record without an object, placed between two complete technics, to show where the loop
  // stops.
  auto* missing = append_record(State().whole_map.technics, new t_technic_node{});
  copy_field(missing->Name, sizeof missing->Name, "i_text:missing");
  Technic("i_text:three", 0, 0);
  Answer(plat::IDYES);
  Command(CMD_DELETE_TECHNICS);
  // "one" and its crew are gone, "missing" stopped the loop, and "three" was not reached: two
  // records are left, and the object of the last one is still in the world.
  ASSERT_EQ(State().whole_map.technics.count, 2u);
  EXPECT_STREQ(State().whole_map.technics.first->Name, "i_text:missing");
  EXPECT_FALSE(InWorld("i_text:one"));
  EXPECT_FALSE(InWorld("i_aiexecutor:one_crew"));
  EXPECT_TRUE(InWorld("i_text:three"));

  // AI objects: the first the world keeps stops the loop; the count stays the records left.
  Executor("i_aiexecutor:a", "");
  // Again a record that the world does not know, this time behind an executor that it does.
  auto* kept = append_record(State().whole_map.ai_objects, new t_ai_object_node{});
  copy_field(kept->Name, sizeof kept->Name, "i_aiexecutor:nowhere");
  Answer(plat::IDYES);
  Command(CMD_DELETE_AI_OBJECTS);
  EXPECT_EQ(State().whole_map.ai_objects.count, 1u);
  // The current AI object is cleared even though the loop stopped early, so that it cannot point
  // at a deleted record.
  EXPECT_EQ(State().current_ai_object, nullptr);
  bool logged = false;
  for (const std::string& line : log) logged |= line.find("Unable to delete AI-object") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A new mission empties the map and takes its objects out of the world. The selection, the file
// name and the window title are left as they were.
TEST_F(EditorInputTest, NewMissionKeepsTheSelectionAndTheTitle) {
  Technic("i_text:tank", 0, 0);
  Label(1.0f, 1.0f);
  // A separate record in the selection's own list, so freeing the map does not touch it.
  append_record(State().selection.labels, new t_label_node{});
  State().current_cache_name = "cache/old.ca";
  plat::set_window_text(window->Handle(), "Missions Editor - cache/old.ca");
  Command(CMD_NEW_MISSION);
  EXPECT_EQ(State().whole_map.labels.count, 0u);
  EXPECT_EQ(State().whole_map.technics.count, 0u);
  EXPECT_FALSE(InWorld("i_text:tank"));
  EXPECT_EQ(State().selection.labels.count, 1u);
  EXPECT_EQ(State().current_cache_name, "cache/old.ca");
  EXPECT_EQ(plat::get_window_text(window->Handle()), "Missions Editor - cache/old.ca");
}

// A shell script takes the host's place and writes its first argument to a file, so the test can
// read what the editor would have started.
TEST_F(EditorInputTest, RunLevelStartsTheHostOnTheSavedCache) {
  const std::string out = game + "/args.txt";
  test_support::write_file(game + "/bin/core", "#!/bin/sh\nprintf '%s' \"$1\" > '" + out + "'\n");
  // The file is written without the right to run, which it needs to be started as a program.
  std::filesystem::permissions(game + "/bin/core", std::filesystem::perms::owner_all);
  Command(CMD_RUN_LEVEL);  // no cache name: nothing asked
  EXPECT_TRUE(plat::ui_shown_log().empty());
  State().current_cache_name = "mission";
  Answer(plat::IDYES);
  Command(CMD_RUN_LEVEL);  // asked, then nothing: no separator
  // One box in all: the call without a file name did not ask, the one with "mission" did, but it
  // started nothing.
  EXPECT_EQ(plat::ui_shown_log().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out));
  State().current_cache_name = "cache/mission.ca";
  Answer(plat::IDYES);
  Command(CMD_RUN_LEVEL);
  // The host is a process of its own, so the test waits for its file, for at most 200 * 25 ms = 5
  // seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The shell creates the file before printf fills it, so the file can be there and still be
  // empty; this gives the write time to finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // All of it arrives as one argument, and the slash of the cache path has become a backslash.
  EXPECT_EQ(args, "i_startmode:startmode, bin,-p:cache\\mission.ca");
}

TEST_F(EditorInputTest, MapImageLoadsABitmapAndRefusesATruncatedOne) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  editor->Message(MSG_DEVICE_RESET, nullptr);
  // A 3 x 2 24-bit bitmap: rows of 9 bytes padded to 12.
  std::string bmp = "BM";
  // Appends a number with its lowest byte first, as the bitmap format wants it: 78 in four bytes
  // becomes 4E 00 00 00.
  auto word = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The size of the file: 54 bytes of headers and 2 rows of 12 bytes make 78.
  word(54 + 24, 4);
  word(0, 4);
  // The pixels begin right behind the headers, 14 + 40 = 54 bytes in.
  word(54, 4);
  word(40, 4);
  word(3, 4);
  word(2, 4);
  word(1, 2);
  word(24, 2);
  word(0, 4);
  word(24, 4);
  // The four remaining header fields, left at zero, bring the headers up to their 54 bytes.
  bmp += std::string(16, '\0');
  bmp += std::string(24, '\x40');
  test_support::write_file(game + "/map.bmp", bmp);
  // 60 bytes hold the complete headers but only 6 of the 24 pixel bytes, so the file still looks
  // like a bitmap until its pixels are read.
  test_support::write_file(game + "/bad.bmp", bmp.substr(0, 60));

  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, plat::IDOK, 0, game + "/map.bmp", {}});
  Command(CMD_LOAD_MAP_IMAGE);
  EXPECT_NE(View().image, nullptr);
  EXPECT_EQ(plat::ui_last_picker_title(), "Load map image...");
  std::string stored;
  // A picked image is remembered in the settings by its full path.
  EXPECT_TRUE(plat::settings_get_string(MISSIONS_EDITOR_KEY, "Last map image", stored));
  EXPECT_EQ(stored, game + "/map.bmp");

  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, plat::IDOK, 0, game + "/bad.bmp", {}});
  Command(CMD_LOAD_MAP_IMAGE);
  // The first image was loaded until now. A failed load does not keep it, so the view is left
  // without one.
  EXPECT_EQ(View().image, nullptr);
  bool shown = false;
  for (const std::string& line : plat::ui_shown_log())
    shown |= line == "message_box: Error loading map image: Unable to load selected image.";
  EXPECT_TRUE(shown);
  release_map_image(editor);
}

}  // namespace

namespace {

TEST_F(EditorInputTest, WorldObjectEditorsOpenTheObjectsOwnDialogs) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  Command(CMD_EDIT_ENVIRONMENT);  // no environment in the mission world: nothing
  EXPECT_EQ(plat::pending_user_steps(), 0u);
  std::string name = "i_env:env";
  ASSERT_TRUE(editor->create_object(name));
  std::string first_row;
  // The first step reads while the dialog is up, and the second closes it with OK. The steps are
  // queued before the command, which runs them.
  plat::set_user_steps({
      [&] { first_row = dialog_test::t_prop_dialog_user::Cell(0, 1); },
      [] { plat::user_click(plat::get_dlg_item(dialog_test::t_prop_dialog_user::Dialog(), PROP_OK_ID)); },
  });
  Command(CMD_EDIT_ENVIRONMENT);
  EXPECT_EQ(first_row, "sun x");

  // The height-map generator's dialog: a seed typed there is the one its edit record gives;
  // the erosion generator's opens on its first parameter.
  for (const char* spec : {"i_landgen:landgen", "i_errosgen:errosgen"}) {
    // Both generators must be in the world before their commands are sent, as the environment had
    // to be.
    std::string made = spec;
    ASSERT_TRUE(editor->create_object(made)) << spec;
  }
  std::string seed_row;
  // The new seed is typed before OK is clicked, so that OK has it to hand over.
  plat::set_user_steps({
      [&] { seed_row = dialog_test::t_prop_dialog_user::Cell(0, 1); },
      [] { dialog_test::t_prop_dialog_user::TypeInto(0, "1234"); },
      [] { plat::user_click(plat::get_dlg_item(dialog_test::t_prop_dialog_user::Dialog(), PROP_OK_ID)); },
  });
  Command(CMD_EDIT_LANDGEN);
  EXPECT_EQ(seed_row, "seed");
  h_object* landgen = nullptr;
  ASSERT_EQ(editor->MissionWorld().FindObject("i_landgen:landgen", &landgen), 0);
  t_msg_landgen_edit land;
  // Asks the generator itself rather than the dialog, which shows that the typed seed reached the
  // object.
  ASSERT_EQ(landgen->Message(MSG_GET_EDIT, &land), 0);
  EXPECT_EQ(land.seed, 1234);
  // The variable is used again; it still holds "sun x", so "pass" can come only from this dialog.
  plat::set_user_steps({
      [&] { first_row = dialog_test::t_prop_dialog_user::Cell(0, 1); },
      [] { plat::user_click(plat::get_dlg_item(dialog_test::t_prop_dialog_user::Dialog(), PROP_OK_ID)); },
  });
  Command(CMD_EDIT_ERROSGEN);
  EXPECT_EQ(first_row, "pass");
}

}  // namespace

namespace {

// The counter goes up only when a dialog opens and runs its step, which makes both opening and not
// opening visible.
TEST_F(EditorInputTest, AiCommandsAndPicksOpenTheAiDialogs) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  int opened = 0;
  plat::set_user_steps({[&] { ++opened; }});
  Key(plat::VK_F7);  // a new AI object
  EXPECT_EQ(opened, 1);

  // A right click on an order without a map point opens nothing; on one with a point, its dialog.
  auto* order = new t_ai_order{};
  // The new order's position is zero and so is the cursor, so the place matches and the type alone
  // decides.
  order->Type = OT_WAIT;
  append_record(State().whole_map.orders, order);
  plat::set_user_steps({[&] { ++opened; }});
  Window(editor, plat::WM_RBUTTONDOWN);
  EXPECT_EQ(opened, 1);
  // The step is still waiting, which proves that no dialog ran it. The next right click uses it
  // up.
  EXPECT_EQ(plat::pending_user_steps(), 1u);
  order->Type = OT_MOVEMOD;
  Window(editor, plat::WM_RBUTTONDOWN);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(State().current_order, order);
}

}  // namespace

namespace {

TEST_F(EditorInputTest, PressesOpenTheRecordDialogs) {
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  int opened = 0;
  // An add mode's press opens the new record's dialog and leaves nothing pressed.
  plat::set_user_steps({[&] { ++opened; }});
  Key(plat::VK_F5);
  // F5 chose the add mode, so this press makes a new label instead of picking a record.
  PressAt(10.0f, 10.0f);
  EXPECT_EQ(opened, 1);
  // The dialog came up in the middle of a press, so the button must count as released afterwards,
  // or the next tick would start to drag.
  EXPECT_EQ(editor->Input().button_up, 1);
  // A right press on a label over a building opens the label's dialog.
  free_whole_map(State(), false);
  t_label_node* label = Label(10.0f, 10.0f);
  auto* b = append_record(State().whole_map.buildings, new t_building_node{});
  b->PosX = b->PosZ = 10.0f;
  plat::set_user_steps({[&] { ++opened; }});
  // The cursor is still at (10, 10) from the press above, right on both records.
  Window(editor, plat::WM_RBUTTONDOWN);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(State().current_label, label);
  EXPECT_EQ(State().selected_kind, SK_LABEL);
}

}  // namespace
