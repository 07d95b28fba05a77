// The buildings editor's keyboard: making a building from templates with keys, the snapped and
// free moves, the angle, texture, grid and view keys, and the keys that do nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "building_input_fixture.h"
#include "building_model.h"
#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"

namespace {

// Each test gets a freshly started editor from the fixture, sends its keys as WM_KEYDOWN messages
// and reads or presets State() directly.
class BuildingKeysTest : public BuildingInputTest {};

// Builds a row of three blocks with keys alone, then checks the saved file twice: by reading it
// with building_load, and by loading it into the editor and saving it again.
TEST_F(BuildingKeysTest, TemplatesAndSpaceMakeABuildingThatSavesAndReloadsTheSame) {
  // The template is given angles other than 0 so that the zero checks below prove that choosing a
  // template resets them.
  State().block_templates[4]->yaw = 1.0f;
  State().block_templates[4]->roll = 0.5f;
  Keys(BKEY_CLOSE_BRACKET, 4);
  ASSERT_EQ(State().current_template, 4);
  t_building_block* working = State().working_block;
  // The working block is the template object itself and not a copy, so moving it with the keys
  // changes the entry in block_templates.
  EXPECT_EQ(working, State().block_templates[4]);
  EXPECT_EQ(State().current_block, working);
  EXPECT_EQ(working->position, t_vec3(1.0f, 2.0f, 0.1f));
  EXPECT_EQ(working->yaw, 0.0f);
  EXPECT_EQ(working->pitch, 0.0f);
  EXPECT_EQ(working->roll, 0.0f);

  // Space adds a copy of the working block and leaves the working block current, so each Right
  // moves the working block on and not the one just placed. With the step of 1.5 the copies lie at
  // x = 1, 2.5 and 4.
  for (uint32_t key : {plat::VK_SPACE, plat::VK_RIGHT, plat::VK_SPACE, plat::VK_RIGHT, plat::VK_SPACE}) Key(key);
  ASSERT_EQ(Numbers(), (std::vector<uint32_t>{0, 1, 2}));
  float x = 1.0f;
  for (const t_building_block* b = Building().blocks; b; b = b->next, x += 1.5f) {
    EXPECT_FLOAT_EQ(b->position.x, x);
    EXPECT_EQ(block_part_number(b), 4);
  }
  EXPECT_EQ(State().current_block, working);

  const std::string folder = test_support::make_temp_dir("made");
  const std::string first = folder + "/first.bld", second = folder + "/second.bld";
  // The answer is queued before the command, because the file picker opens while the command runs.
  AnswerFile(true, first);
  Command(CMD_SAVE_BUILDING);
  const std::string bytes = test_support::read_file(first);
  EXPECT_EQ(bytes.size(), 164u);
  t_building back;
  ASSERT_TRUE(building_load(first, &back));
  // The positions come back shifted by -2.5 in x and -0.1 in z, which puts the middle of the row
  // at the origin: 1, 2.5, 4 become -1.5, 0, 1.5. The height of 2 is kept.
  x = -1.5f;
  for (const t_building_block* b = back.blocks; b; b = b->next, x += 1.5f) {
    EXPECT_FLOAT_EQ(b->position.x, x);
    EXPECT_FLOAT_EQ(b->position.y, 2.0f);
    EXPECT_NEAR(b->position.z, 0.0f, 1e-6);
  }
  // This building is a local one outside the editor's state, so the test has to clear it itself.
  building_clear(&back);

  AnswerFile(false, first);
  Command(CMD_LOAD_BUILDING);
  AnswerFile(true, second);
  Command(CMD_SAVE_BUILDING);
  // Equal bytes show that a load followed by a save changes nothing, the shift to the origin
  // included.
  EXPECT_EQ(test_support::read_file(second), bytes);
  MarkShown();
  Command(CMD_CHECK_BUILDING);
  // A single message box means that the check reported nothing before its closing message.
  EXPECT_EQ(ShownStarting("message_box"), 1u);
  EXPECT_TRUE(Shown("message_box: Check building: Checking is over"));
}

TEST_F(BuildingKeysTest, TemplateKeysStopAtBothEnds) {
  Key(BKEY_OPEN_BRACKET);
  EXPECT_EQ(State().current_template, 0);
  EXPECT_EQ(State().working_block, State().block_templates[0]);
  // Ten presses are more than the eight templates, so the choice must stay at 7 and neither wrap
  // round nor run past the array.
  Keys(BKEY_CLOSE_BRACKET, 10);
  EXPECT_EQ(State().current_template, 7);
  EXPECT_EQ(State().working_block, State().block_templates[7]);
}

struct t_move_case {
  const char* name;
  t_vec3 start;
  bool free_right_first;  // a free Right move before the case's own key
  bool snap;
  uint32_t key;
  t_vec3 expected;
};

TEST_F(BuildingKeysTest, MovesSnapToTheStepOrGoFreelyByTwentyThirtyFifths) {
  const float free = 20.0f / 35.0f;
  // In the rows with a first free move, the start lies 20/35 short of the named position, which
  // that move then reaches. From 4.6 a snapped Right ends at 6.0, a multiple of the step 1.5,
  // where the bare step would give 6.1; from -4.6 it ends at -3.0. Without a free move before it,
  // a snapped move only adds the step, so 4.0 becomes 5.5. A free Page Up leaves the height alone.
  const t_move_case cases[] = {
      {"snapped Right", {4.0f, 0, 0}, false, true, plat::VK_RIGHT, {5.5f, 0, 0}},
      {"snapped Right after a free move to 4.6", {4.6f - free, 0, 0}, true, true, plat::VK_RIGHT, {6.0f, 0, 0}},
      {"snapped Right after a free move to -4.6", {-4.6f - free, 0, 0}, true, true, plat::VK_RIGHT, {-3.0f, 0, 0}},
      {"snapped Left", {0, 0, 0}, false, true, plat::VK_LEFT, {-1.5f, 0, 0}},
      {"snapped Up", {0, 0, 1}, false, true, plat::VK_UP, {0, 0, 2.5f}},
      {"snapped Down", {0, 0, 1}, false, true, plat::VK_DOWN, {0, 0, -0.5f}},
      {"snapped Page Up", {0, 1, 0}, false, true, plat::VK_PRIOR, {0, 2.5f, 0}},
      {"snapped Page Down", {0, 1, 0}, false, true, plat::VK_NEXT, {0, -0.5f, 0}},
      {"free Left", {0, 0, 0}, false, false, plat::VK_LEFT, {-0.5714286f, 0, 0}},
      {"free Up", {0, 0, 0}, false, false, plat::VK_UP, {0, 0, 0.5714286f}},
      {"free Page Up", {0, 1, 0}, false, false, plat::VK_PRIOR, {0, 1, 0}},
      {"keypad 4", {0, 0, 0}, false, true, BKEY_NUMPAD4, {-0.01f, 0, 0}},
      {"keypad 6", {0, 0, 0}, false, true, BKEY_NUMPAD6, {0.01f, 0, 0}},
      {"keypad 2", {0, 0, 0}, false, true, BKEY_NUMPAD2, {0, 0, -0.01f}},
      {"keypad 8", {0, 0, 0}, false, true, BKEY_NUMPAD8, {0, 0, 0.01f}},
      {"End", {0, -3, 0}, false, true, plat::VK_END, {0, 2, 0}},
  };
  for (const t_move_case& c : cases) {
    SCOPED_TRACE(c.name);
    building_clear(&Building());
    // Free moves leave a pending snap behind. Without this reset, one from an earlier row could
    // round the move of this row.
    State().needs_snapping = false;
    t_building_block* block = Put(4, c.start);
    MakeCurrent(block);
    if (c.free_right_first) {
      State().snap_moves = 0;
      Key(plat::VK_RIGHT);
    }
    State().snap_moves = c.snap ? SNAP_MOVES_ON : 0;
    // Brings the bounds up to date for the new block, so that the copies taken next are a valid
    // reference for the keypad row.
    update_bounds(&Building());
    const t_vec3 low = Building().bounds_min, high = Building().bounds_max;
    Key(c.key);
    EXPECT_NEAR(block->position.x, c.expected.x, 1e-5);
    EXPECT_NEAR(block->position.y, c.expected.y, 1e-5);
    EXPECT_NEAR(block->position.z, c.expected.z, 1e-5);
    if (c.key == BKEY_NUMPAD4) {
      // The keypad leaves the bounds to the next command that updates them.
      EXPECT_EQ(Building().bounds_min, low);
      EXPECT_EQ(Building().bounds_max, high);
    }
  }
}

TEST_F(BuildingKeysTest, OnlyTheFirstBlockMovedAfterFreeMovesIsSnapped) {
  t_building_block* a = Put(4, {0, 0, 0});
  t_building_block* b = Put(4, {0, 0, 0});
  MakeCurrent(a);
  State().snap_moves = 0;
  Key(plat::VK_RIGHT);
  State().snap_moves = SNAP_MOVES_ON;
  // The order of selection matters here: a goes in first and b last.
  select_block(State(), a);
  select_block(State(), b);
  // The last selected block is moved first: b is snapped from 0 and a keeps its free offset.
  Key(plat::VK_RIGHT);
  EXPECT_FLOAT_EQ(b->position.x, 1.5f);
  // The pending snap is used up on b, so a only gets the bare step: 0.571 + 1.5 = 2.071, which is
  // not a multiple of 1.5.
  EXPECT_FLOAT_EQ(a->position.x, 20.0f / 35.0f + 1.5f);
}

TEST_F(BuildingKeysTest, AngleKeysTurnTheTargetsWithoutSnappingOrWrapping) {
  t_building_block* block = Put(4, {0, 0, 0});
  MakeCurrent(block);
  // Each press turns by 5 degrees, so 18 presses make a quarter turn.
  Keys(BKEY_PERIOD, 18);
  EXPECT_FLOAT_EQ(block->yaw, 1.5707963f);
  Keys(BKEY_PERIOD, 54);
  // 72 presses in all make a full turn of about 6.283. A yaw that wrapped would be back near 0.
  EXPECT_GT(block->yaw, 6.2f);

  struct t_set {
    uint32_t key;
    float yaw;
  };
  for (const t_set& s : {t_set{'0', 0.0f}, t_set{'1', 1.5707964f}, t_set{'2', 4.712389f}, t_set{'3', 0.7853982f},
                         t_set{'4', -0.7853982f}, t_set{'9', 3.1415927f}}) {
    // The digits set the yaw outright, whatever it was before, so the order of the rows does not
    // matter and the comparison can be exact.
    Key(s.key);
    EXPECT_EQ(block->yaw, s.yaw) << char(s.key);
  }

  struct t_turn {
    uint32_t key;
    // A pointer to the member lets one loop check yaw, pitch and roll alike.
    float t_building_block::*angle;
    float by;
  };
  const float step = 0.087266475f;
  for (const t_turn& t :
       {t_turn{BKEY_COMMA, &t_building_block::yaw, -step}, t_turn{BKEY_PERIOD, &t_building_block::yaw, step},
        t_turn{BKEY_SLASH, &t_building_block::pitch, -step}, t_turn{BKEY_QUOTE, &t_building_block::pitch, step},
        t_turn{BKEY_SEMICOLON, &t_building_block::roll, -step}, t_turn{'L', &t_building_block::roll, step}}) {
    // Read anew for each key, because the turns add up on the same block.
    const float before = block->*t.angle;
    Key(t.key);
    EXPECT_FLOAT_EQ(block->*t.angle, before + t.by) << t.key;
  }
}

TEST_F(BuildingKeysTest, AngleKeysTurnEverySelectedBlockAndUpdateTheBounds) {
  t_building_block* a = Put(4, {0, 0, 0});
  t_building_block* b = Put(4, {5, 0, 0});
  MakeCurrent(a);
  select_block(State(), a);
  select_block(State(), b);
  update_bounds(&Building());
  Key('1');
  EXPECT_EQ(a->yaw, 1.5707964f);
  EXPECT_EQ(b->yaw, 1.5707964f);
  // Turned a quarter, the blocks are 0.2 wide along x.
  EXPECT_NEAR(Building().bounds_max.x - Building().bounds_min.x, 5.2f, 1e-4);
}

TEST_F(BuildingKeysTest, FillModeCyclesThroughItsFourValues) {
  EXPECT_EQ(editor->View().fill_mode, 3);
  // The mode starts at its highest value, 3, so the first press already tests the wrap to 0.
  for (int32_t expected : {0, 1, 2, 3}) {
    Key('F');
    EXPECT_EQ(editor->View().fill_mode, expected);
  }
}

struct t_texture_key {
  const char* name;
  uint32_t held;  // 0, VK_SHIFT or VK_CONTROL
  uint32_t key;
  int32_t texture, cell;  // before
  int32_t expected_texture, expected_cell;
  uint32_t expected_mirror;  // of the current block, from 0
};

TEST_F(BuildingKeysTest, InsertAndDeleteStepTheTextureCellTextureAndMirroringWithinTheirRanges) {
  // Rows at a limit are paired with rows inside the range. Cells run from 0 to 63 and textures
  // from 0 to 4, and at a limit the value stays put and does not wrap.
  const t_texture_key cases[] = {
      {"Insert at cell 0", 0, plat::VK_INSERT, 0, 0, 0, 0, 0},
      {"Insert", 0, plat::VK_INSERT, 0, 9, 0, 8, 0},
      {"Delete at cell 63", 0, plat::VK_DELETE, 0, 63, 0, 63, 0},
      {"Delete", 0, plat::VK_DELETE, 0, 9, 0, 10, 0},
      {"Shift+Delete at texture 4", plat::VK_SHIFT, plat::VK_DELETE, 4, 5, 4, 5, 0},
      {"Shift+Delete", plat::VK_SHIFT, plat::VK_DELETE, 2, 5, 3, 5, 0},
      {"Shift+Insert at texture 0", plat::VK_SHIFT, plat::VK_INSERT, 0, 5, 0, 5, 0},
      {"Shift+Insert", plat::VK_SHIFT, plat::VK_INSERT, 3, 5, 2, 5, 0},
      {"Ctrl+Insert", plat::VK_CONTROL, plat::VK_INSERT, 1, 5, 1, 5, BLOCK_MIRROR_U},
      {"Ctrl+Delete", plat::VK_CONTROL, plat::VK_DELETE, 1, 5, 1, 5, BLOCK_MIRROR_V},
  };
  t_building_block* block = Put(4, {0, 0, 0});
  for (const t_texture_key& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCurrent(block);
    block->mirror_flags = 0;
    State().current_texture = c.texture;
    State().current_cell = c.cell;
    // KeyWith only marks the key as held and sends no WM_KEYDOWN for it. Ctrl's own action, which
    // applies the texture cell and clears the mirroring, therefore does not run in these rows.
    if (c.held)
      KeyWith(c.held, c.key);
    else
      Key(c.key);
    EXPECT_EQ(State().current_texture, c.expected_texture);
    EXPECT_EQ(State().current_cell, c.expected_cell);
    EXPECT_EQ(block->mirror_flags, c.expected_mirror);
  }
}

TEST_F(BuildingKeysTest, CtrlAppliesTheTextureCellToTheTargets) {
  t_building_block* a = Put(4, {0, 0, 0});
  t_building_block* b = Put(4, {2, 0, 0});
  // Both flags are set beforehand so that the zero expected below shows that applying a cell
  // clears the mirroring.
  a->mirror_flags = b->mirror_flags = BLOCK_MIRROR_U | BLOCK_MIRROR_V;
  select_block(State(), a);
  select_block(State(), b);
  State().current_texture = 2;
  State().current_cell = 9;
  Key(plat::VK_CONTROL);
  for (const t_building_block* block : {a, b}) {
    EXPECT_EQ(block->texture, 2u);
    // The cells form an 8 x 8 grid, so cell 9 is column 9 % 8 = 1 and row 9 / 8 = 1. Each
    // coordinate is 1/8 plus an inset of 0.002, which gives 0.127.
    EXPECT_FLOAT_EQ(block->tu, 1.0f / 8.0f + 0.002f);
    EXPECT_FLOAT_EQ(block->tv, 1.0f / 8.0f + 0.002f);
    EXPECT_NEAR(block->tu, 0.127f, 1e-6);
    EXPECT_EQ(block->mirror_flags, 0u);
  }
}

TEST_F(BuildingKeysTest, GridStepGrowsByHalvesAndShrinksDownToAHalf) {
  Key(BKEY_EQUALS);
  EXPECT_EQ(State().grid_step, 1.5f);
  // From 1.5 the presses give 1.0 and 0.5; the third stays at 0.5 and does not reach a step of 0.
  for (float expected : {1.0f, 0.5f, 0.5f}) {
    Key(BKEY_MINUS);
    EXPECT_EQ(State().grid_step, expected);
  }
}

TEST_F(BuildingKeysTest, ViewKeysResetTurnAndMoveTheView) {
  t_building_view_state& view = editor->View();
  view.scale = 2.5f;
  view.view_angles = t_vec3(0.3f, 0.2f, 0.1f);
  const t_vec3 away(4, 5, 6);
  editor->Camera()->set_position(&away);
  Key('I');
  EXPECT_EQ(CameraPosition(), t_vec3(0, 2, -20));
  EXPECT_EQ(view.scale, 1.0f);
  EXPECT_EQ(view.view_angles, t_vec3());

  Key(plat::VK_ADD);
  EXPECT_EQ(CameraPosition(), t_vec3(0, 2, -19.5f));
  Key(plat::VK_SUBTRACT);
  // Two presses, so that the camera passes its starting point: -19.5 becomes -20 and then -20.5.
  Key(plat::VK_SUBTRACT);
  EXPECT_EQ(CameraPosition(), t_vec3(0, 2, -20.5f));

  Key(BKEY_NUMPAD3);
  EXPECT_FLOAT_EQ(view.view_angles.z, 0.087266475f);
  Key(BKEY_NUMPAD1);
  // Likewise two steps of 5 degrees back from +5, which ends at -5.
  Key(BKEY_NUMPAD1);
  EXPECT_FLOAT_EQ(view.view_angles.z, -0.087266475f);

  struct t_preset {
    uint32_t key;
    t_vec3 angles;
  };
  // The z angle left over from the keypad keys must go to 0 with F1, so a preset replaces all
  // three angles. F3, whose angles are all 0, comes last so that it has the pitch of F6 to undo.
  for (const t_preset& p : {t_preset{plat::VK_F1, {0, -1.5707964f, 0}}, t_preset{plat::VK_F2, {0, 1.5707964f, 0}},
                            t_preset{plat::VK_F4, {0, 3.1415927f, 0}}, t_preset{plat::VK_F5, {-1.5707964f, 0, 0}},
                            t_preset{plat::VK_F6, {1.5707964f, 0, 0}}, t_preset{plat::VK_F3, {0, 0, 0}}}) {
    Key(p.key);
    EXPECT_EQ(view.view_angles, p.angles) << p.key;
  }
}

TEST_F(BuildingKeysTest, SwitchKeysToggleTheirFlags) {
  struct t_switch {
    uint32_t key;
    bool* flag;
  };
  for (const t_switch& s : {t_switch{plat::VK_TAB, &State().rotation_mode}, t_switch{'A', &State().show_axes},
                            t_switch{'B', &State().show_bounding_boxes}, t_switch{'D', &State().show_detail},
                            t_switch{'G', &State().show_grid}, t_switch{'H', &State().show_help},
                            t_switch{'M', &State().moving_mode}, t_switch{'O', &State().show_local_axes},
                            t_switch{'T', &State().show_text}, t_switch{'V', &State().show_links}}) {
    // Reading the flag first keeps the test independent of the defaults, and the second press must
    // bring that value back.
    const bool before = *s.flag;
    Key(s.key);
    EXPECT_NE(*s.flag, before) << char(s.key);
    Key(s.key);
    EXPECT_EQ(*s.flag, before) << char(s.key);
  }
}

// What the keys that do nothing could change.
struct t_key_snapshot {
  // Filled by position in the snapshot lambda below, so the order there has to be kept when a
  // switch is added.
  bool flags[10];
  int32_t fill_mode, texture, cell, selected;
  float scale, grid, yaw;
  t_vec3 angles, position;
  // The defaulted comparison covers every field and compares the floats exactly, so even a tiny
  // change shows.
  bool operator==(const t_key_snapshot&) const = default;
};

TEST_F(BuildingKeysTest, FiveZAndXDoNothingAndBDoesNothingInTheMeshViewer) {
  t_building_block* block = Put(4, {1, 0, 0});
  MakeCurrent(block);
  // Captures by reference and reads the live state on each call. The block is the current one, so
  // an unwanted turn or move would show in its yaw and position.
  auto snapshot = [&] {
    const t_building_view_state& v = editor->View();
    return t_key_snapshot{{State().show_axes, State().show_local_axes, State().show_grid, State().show_detail,
                           State().show_text, State().show_help, State().show_links, State().show_bounding_boxes,
                           State().rotation_mode, State().moving_mode},
                          v.fill_mode,
                          State().current_texture,
                          State().current_cell,
                          State().selected_count,
                          v.scale,
                          State().grid_step,
                          block->yaw,
                          v.view_angles,
                          block->position};
  };
  const t_key_snapshot before = snapshot();
  // The digits 5 to 8 lie between 4 and 9, which do set the yaw.
  for (uint32_t key : {uint32_t{'5'}, uint32_t{'6'}, uint32_t{'7'}, uint32_t{'8'}, uint32_t{'Z'}, uint32_t{'X'}}) {
    Key(key);
    EXPECT_TRUE(snapshot() == before) << char(key);
  }
  // Checked separately because the snapshot does not hold the number of blocks.
  EXPECT_EQ(Building().block_count, 1u);
  // In the mesh viewer B must leave show_bounding_boxes alone, although it toggles that flag in
  // the other modes tested here.
  State().mesh_viewer_mode = true;
  Key('B');
  EXPECT_TRUE(snapshot() == before);
  State().mesh_viewer_mode = false;
  EXPECT_EQ(ShownStarting("message_box"), 0u);
}

TEST_F(BuildingKeysTest, EscapeAsksAndOnlyYesRequestsTheExit) {
  Answer(plat::IDNO);
  Key(plat::VK_ESCAPE);
  EXPECT_TRUE(Shown("message_box: Exit: Are you sure?"));
  EXPECT_FALSE(State().exit_requested);
  Answer(plat::IDYES);
  Key(plat::VK_ESCAPE);
  EXPECT_TRUE(State().exit_requested);
  // Put back so that the fixture's teardown does not close the editor with an exit request
  // pending.
  State().exit_requested = false;
}

TEST_F(BuildingKeysTest, TypeKeyClosedGivesTheCurrentBlocksTypeToEverySelectedBlock) {
  t_building_block* a = Put(4, {0, 0, 0}, BLOCK_BASE);
  t_building_block* b = Put(4, {2, 0, 0}, BLOCK_CEILING);
  t_building_block* c = Put(4, {4, 0, 0}, BLOCK_WALL2);
  select_block(State(), a);
  select_block(State(), b);
  select_block(State(), c);
  // The type is taken from the current block, and the three blocks start with different types, so
  // equal types afterwards can only come from the key.
  State().current_block = c;
  Key('Y');
  for (const t_building_block* block : {a, b, c}) EXPECT_EQ(block->type, uint32_t(BLOCK_WALL2));

  // Not in the preview.
  State().preview_mode = true;
  // The current block gets a type that differs from a's. Had the key still worked, a would have
  // turned from BLOCK_CEILING to BLOCK_BASE, as all three blocks are still selected.
  c->type = BLOCK_BASE;
  a->type = BLOCK_CEILING;
  Key('Y');
  EXPECT_EQ(a->type, uint32_t(BLOCK_CEILING));
  State().preview_mode = false;
}

}  // namespace
