// The buildings editor's start-up and frame among the outside stand-ins: the block templates, the
// grid, the palettes, the text overlay, a blocks mesh without blocks, and the settings written
// when the window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "buildings_editor/building_view.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "buildings_editor_fixture.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_camera.h"
#include "i_meshman.h"
#include "i_sysfont.h"

namespace {

// Only entries equal to the whole of `line` count. The log grows until clear_log, so a caller that
// wants one frame's count clears it first.
size_t CountDeviceLines(plat::t_device* device, const std::string& line) {
  const auto& log = device->log();
  return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

// The overlay's exact text on the first frame: a changed start value, label or number of decimals
// must be changed here too. "[0 of 7]" is the current template's index and the last index, 7 for
// the eight templates.
const char* const BUILDINGS_FIRST_TEXT =
    "Buildings Editor\nH - help\n\nfill mode:SOLID\ncamera x:0.0000, y:2.0000, z:-20.0000\nangles x:0.0000, "
    "y:0.0000, z:0.0000\n\ncurrent block: 'block00' (working) [0 of 7]\nblock links: 0\nblock type: "
    "ceiling\nblock angles x:0.0000, y:0.0000, z:0.0000\nblock position x:1.0000, y:2.0000, z:0.1000\nCurrent "
    "texture: 0, mini: 0\nblocks in building: 0\nselected blocks:0\nscale:1.0000\nmove step:1.5000\n\ngrid "
    "step:1.0000";

TEST_F(BuildingsEditorWorldTest, StartUpMakesATemplatePerBlockPartAndTheFirstFrameShowsThem) {
  h_objman man("", bin);
  int32_t first = -1;
  h_buildingseditor* editor = StartEditor(man, &first);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(editor->StartPending());
  ASSERT_EQ(State().template_count, 8);
  ASSERT_EQ(State().block_templates.size(), 8u);
  const t_building_block* block04 = State().block_templates[4];
  EXPECT_FLOAT_EQ(block04->position.x, 1.0f);
  EXPECT_FLOAT_EQ(block04->position.y, 2.0f);
  EXPECT_FLOAT_EQ(block04->position.z, 0.1f);
  EXPECT_FLOAT_EQ(block04->tu, 0.625f);
  // The pointers are compared, not the contents: the working block is the first template itself,
  // so a change made through working_block also changes block_templates[0].
  EXPECT_EQ(State().working_block, State().block_templates[0]);
  EXPECT_EQ(State().current_block, State().working_block);
  EXPECT_EQ(State().edited_building.texture_count, 1u);
  EXPECT_NE(editor_mouse, nullptr);
  for (int32_t i = 0; i < 5; ++i) EXPECT_NE(editor->View().block_textures[i], 0) << i;
  EXPECT_NE(editor->View().effect, 0u);
  EXPECT_NE(editor->View().technique, 0u);

  auto* font = Get<i_sysfont>(man, "i_sysfont:sysfont");
  ASSERT_NE(font, nullptr);
  // The text over its outline: four black copies a pixel off diagonally, then the text itself.
  ASSERT_EQ(font->drawn().size(), 5u);
  // A set, because the order of the four copies does not matter; two copies at one offset would
  // leave fewer than four entries and fail the comparison.
  std::set<std::pair<int32_t, int32_t>> offsets;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(font->drawn()[i].text, BUILDINGS_FIRST_TEXT);
    EXPECT_EQ(font->drawn()[i].color, 0xFF000000u);
    offsets.emplace(font->drawn()[i].x - 10, font->drawn()[i].y - 10);
  }
  EXPECT_EQ(offsets, (std::set<std::pair<int32_t, int32_t>>{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}));
  EXPECT_EQ(font->drawn()[4].text, BUILDINGS_FIRST_TEXT);
  EXPECT_EQ(font->drawn()[4].x, 10);
  EXPECT_EQ(font->drawn()[4].y, 10);
  EXPECT_EQ(font->drawn()[4].color, 0xCCCCCCCCu);
  // The working block (solid, its edges, and brightened as the current block), then the twelve
  // (here eight) templates of the strip.
  EXPECT_EQ(Get<i_meshman>(man, "i_meshman:meshman")->draw_count(), 3u + 8u);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorWorldTest, GridLinesFollowTheGridStep) {
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  plat::t_device* device = Device(editor);
  ASSERT_NE(device, nullptr);
  // Both counts fit 2 * (30 / step + 1): 2 * 31 = 62 for a step of 1 and 2 * 61 = 122 for a step
  // of 0.5. A change to the grid's extent changes both numbers.
  const struct {
    float step;
    size_t lines;
  } cases[] = {{1.0f, 62}, {0.5f, 122}};
  for (const auto& c : cases) {
    State().grid_step = c.step;
    // Without this the counts would run on from the frames before: the 0.5 case would find at
    // least 62 + 122.
    device->clear_log();
    EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 1);
    EXPECT_EQ(CountDeviceLines(device, "draw_primitive(2, 2, 1)"), c.lines) << c.step;
    EXPECT_EQ(CountDeviceLines(device, "draw_primitive(2, 4, 1)"), c.lines) << c.step;
    EXPECT_EQ(CountDeviceLines(device, "draw_primitive(2, 0, 1)"), 1u) << c.step;
  }
  Window(editor, plat::WM_CLOSE);
}

TEST(BuildingPaletteTest, TheStripsEndAtTheCurrentTemplateAndCell) {
  // Only template_count is set for the cases and block_templates stays empty, so the layout must
  // take the number of places from the count and must not read a template that the vector does not
  // hold.
  t_buildings_editor_state state;
  // The first template shown is max(0, current - 11) and the number shown is min(count, 12): with
  // 20 templates and 15 current, the strip runs from 4 to 15. The first cell is max(0, current -
  // 7), so cell 63 gives 56 to 63.
  const struct {
    int32_t templates, current_template, current_cell;
    int32_t first_template, shown, first_cell;
  } cases[] = {
      {20, 15, 10, 4, 12, 3}, {20, 11, 7, 0, 12, 0}, {20, 12, 8, 1, 12, 1}, {8, 7, 63, 0, 8, 56}, {0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    state.template_count = c.templates;
    state.current_template = c.current_template;
    state.current_cell = c.current_cell;
    const t_palette_layout layout = building_palette_layout(state);
    ASSERT_EQ(layout.templates.size(), static_cast<size_t>(c.shown)) << c.current_template;
    for (int32_t k = 0; k < c.shown; ++k) {
      EXPECT_EQ(layout.templates[static_cast<size_t>(k)].index, c.first_template + k);
      EXPECT_FLOAT_EQ(layout.templates[static_cast<size_t>(k)].at, -29.0f + 5.5f * static_cast<float>(k));
    }
    ASSERT_EQ(layout.cells.size(), 8u);
    for (int32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(layout.cells[static_cast<size_t>(k)].index, c.first_cell + k);
      EXPECT_FLOAT_EQ(layout.cells[static_cast<size_t>(k)].at, 18.0f - 5.8f * static_cast<float>(k));
    }
  }
}

// The strip's templates are icons: a house-sized block shrinks to its place in the strip (its
// larger side PALETTE_TEMPLATE_SIZE), a small one keeps its size, so that none covers the view.
TEST(BuildingPaletteTest, ATemplateLargerThanItsPlaceInTheStripIsShrunkToFitIt) {
  // The expected scale is min(1, PALETTE_TEMPLATE_SIZE / max(width, height)). The first block is
  // 30 wide and 12 high, so 30 divides; the second is 12 wide and 24 high, so 24 does. The last is
  // 4 by 4 and keeps its size, which holds only while PALETTE_TEMPLATE_SIZE is at least 4.
  const struct {
    t_vec3 lo, hi;
    float scale;
  } cases[] = {
      {{-15, 0, -10}, {15, 12, 10}, PALETTE_TEMPLATE_SIZE / 30.0f},  // wider than high
      {{-6, 0, -6}, {6, 24, 6}, PALETTE_TEMPLATE_SIZE / 24.0f},      // higher than wide
      {{-1, 0, -20}, {1, 2, 20}, 1.0f},                              // deep only: depth is not seen
      {{-2, 0, -2}, {2, 4, 2}, 1.0f},                                // small: its own size
  };
  // Sized once, before any address is taken: the state keeps pointers into this vector, and
  // growing it later could move the blocks and leave those pointers dangling.
  std::vector<t_building_block> blocks(std::size(cases));
  t_buildings_editor_state state;
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].part_min = cases[i].lo;
    blocks[i].part_max = cases[i].hi;
    state.block_templates.push_back(&blocks[i]);
  }
  state.template_count = static_cast<int32_t>(blocks.size());
  const t_palette_layout layout = building_palette_layout(state);
  ASSERT_EQ(layout.templates.size(), blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_FLOAT_EQ(layout.templates[i].scale, cases[i].scale) << i;
    const float across = (cases[i].hi.x - cases[i].lo.x) * layout.templates[i].scale;
    EXPECT_LE(across, PALETTE_TEMPLATE_SIZE + 1e-4f) << i;
  }
  state.block_templates.clear();  // the blocks are the test's, not the state's to free
}

TEST_F(BuildingsEditorWorldTest, OverlayShowsTheCurrentBlockAndTheModes) {
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  // Types 0 to 7 have names; 9 lies outside them and must leave the name empty but keep the line.
  // The overlay shows the current block, which after the start is the working block.
  State().working_block->type = 9;
  std::string text = building_view_text(editor);
  EXPECT_NE(text.find("\nblock type: \nblock angles"), std::string::npos) << text;
  const struct {
    uint32_t type;
    const char* name;
  } types[] = {{0, "ceiling"},      {1, "overlap"},      {2, "base"},         {3, "wall, type 1"},
               {4, "wall, type 2"}, {5, "wall, type 3"}, {6, "wall, type 4"}, {7, "other"}};
  for (const auto& t : types) {
    State().working_block->type = t.type;
    // The search runs on into the next label, so a name with anything extra after it does not
    // match.
    EXPECT_NE(building_view_text(editor).find(std::string("\nblock type: ") + t.name + "\nblock angles"),
              std::string::npos)
        << t.type;
  }
  const struct {
    int32_t fill_mode;
    const char* name;
  } fills[] = {{0, "MIXED"}, {1, "POINT"}, {2, "WIREFRAME"}, {3, "SOLID"}};
  for (const auto& f : fills) {
    editor->View().fill_mode = f.fill_mode;
    EXPECT_NE(building_view_text(editor).find(std::string("fill mode:") + f.name + "\n"), std::string::npos);
  }
  State().snap_moves = 0;
  State().rotation_mode = State().moving_mode = true;
  State().show_help = true;
  text = building_view_text(editor);
  EXPECT_EQ(text.find("move step"), std::string::npos);
  // 24 is the length of both endings with their line breaks, 13 characters for rotating and 11 for
  // moving. With both modes on, rotating comes first.
  EXPECT_EQ(text.substr(text.size() - 24), "\n\nrotating...\n\nmoving...");
  EXPECT_EQ(text.find("H - help"), std::string::npos);
  // rfind from position 0 can match only at the very start, so this is a starts-with test: the
  // help takes the place of the "H - help" hint right after the title.
  EXPECT_EQ(text.rfind("Buildings Editor\nF - fill mode, A - axises on/off", 0), 0u);
  // A font that cannot draw now leaves the text out.
  auto* font = Get<i_sysfont>(man, "i_sysfont:sysfont");
  font->clear_drawn();
  font->set_begin_answer(1);
  EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 1);
  EXPECT_TRUE(font->drawn().empty());
  State().rotation_mode = State().moving_mode = false;
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorWorldTest, AMeshWithoutBlocksClosesTheWindow) {
  test_support::write_file(meshes + "/blocks.mdl", buildings_test::PartsModel({{"tower", {0, 0, 0}, {1, 1, 1}}}));
  h_objman man("", bin);
  int32_t first = -1;
  h_buildingseditor* editor = StartEditor(man, &first);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(Shown("message_box: Error: Information about blocks is absent in the X file.\nPress OK to quit."));
  EXPECT_EQ(editor_test::t_counting_window::closes, 1);
  EXPECT_EQ(State().template_count, 0);
  EXPECT_FALSE(editor->StartPending());
  EXPECT_EQ(editor->Message(MSG_FRAME, nullptr), 1);
  // Still 1 after another frame: the failed start is over and not pending, so it is not tried
  // again and the window is not asked to close twice.
  EXPECT_EQ(editor_test::t_counting_window::closes, 1);
  Window(editor, plat::WM_CLOSE);
}

TEST_F(BuildingsEditorWorldTest, ClosingWritesTheSettingsAndEmptiesTheHandOver) {
  // These two must come back exactly as handed over, "5" and not "5.00", while the scale and the
  // camera values are written with two decimals.
  Hand("Rotation angle X", "5");
  Hand("Rotation angle Y", "1.57");
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor_mouse, nullptr);
  EXPECT_EQ(Window(editor, plat::WM_CLOSE), 0);
  EXPECT_EQ(editor_mouse, nullptr);
  EXPECT_EQ(State().edited_building.blocks, nullptr);
  // "Building" and "Object" must be present and empty, which is not the same as absent: for a name
  // that is not stored, such as angle Z below, Stored gives "<missing>".
  const std::pair<const char*, const char*> written[] = {{"Building", ""},
                                                         {"Object", ""},
                                                         {"Show bounding boxes", "1"},
                                                         {"Scale", "1.00"},
                                                         {"Camera angle X", "0.00"},
                                                         {"Camera angle Y", "0.00"},
                                                         {"Camera angle Z", "0.00"},
                                                         {"Camera pos X", "0.00"},
                                                         {"Camera pos Y", "2.00"},
                                                         {"Rotation angle X", "5"},
                                                         {"Rotation angle Y", "1.57"}};
  for (const auto& [name, value] : written) EXPECT_EQ(Stored(name), value) << name;
  EXPECT_EQ(Stored("Rotation angle Z"), "<missing>");
}

TEST_F(BuildingsEditorWorldTest, StoredViewValuesAreReadBackAndLongOnesAreNot) {
  Hand("Scale", "2.5");
  Hand("Camera angle Y", "0.25");
  Hand("Camera pos X", "3");
  Hand("Camera pos Y", "4.5");
  Hand("Show bounding boxes", "0");
  Hand("Camera angle X", "1" + std::string(300, '0'));  // longer than the read buffer: kept at its start
  h_objman man("", bin);
  h_buildingseditor* editor = StartEditor(man);
  ASSERT_NE(editor, nullptr);
  EXPECT_FLOAT_EQ(editor->View().scale, 2.5f);
  EXPECT_FLOAT_EQ(editor->View().view_angles.y, 0.25f);
  EXPECT_FLOAT_EQ(editor->View().view_angles.x, 0.0f);
  EXPECT_FALSE(State().show_bounding_boxes);
  t_vec3 camera;
  editor->Camera()->get_position(&camera, 0);
  EXPECT_FLOAT_EQ(camera.x, 3.0f);
  EXPECT_FLOAT_EQ(camera.y, 4.5f);
  EXPECT_FLOAT_EQ(camera.z, -20.0f);
  // "Show bounding boxes" is read only as one character.
  Window(editor, plat::WM_CLOSE);
  // Handed over after the close, because closing writes this setting itself and would replace the
  // two characters.
  Hand("Show bounding boxes", "00");
  State().show_bounding_boxes = true;
  h_objman again("", bin);
  ASSERT_NE(StartEditor(again), nullptr);
  EXPECT_TRUE(State().show_bounding_boxes);
  Window(editor, plat::WM_CLOSE);
}

}  // namespace

// A building handed over for preview is framed whole: the scale shrinks until every corner of its
// bounds lies within the picture's middle eight tenths, and a building that fits keeps the scale.
TEST(BuildingFramingTest, TheScaleShrinksUntilTheWholeBuildingShows) {
  struct t_case {
    const char* what;
    t_vec3 lo, hi;
    float scale;
    bool shrinks;
  };
  // At scale 1 the wide building's near corner is 30 to the side at depth 20 - 10 = 10, where the
  // limit is about 6.2. The third has corners at depth 20 - 40 = -20, behind the camera. The last
  // still fits at 3, so the result is judged against the scale given, not against 1.
  const t_case cases[] = {
      {"small", t_vec3(-1, 0, -1), t_vec3(1, 2, 1), 1.0f, false},
      {"wide", t_vec3(-30, 0, -10), t_vec3(30, 12, 10), 1.0f, true},
      {"past the camera", t_vec3(-5, 0, -40), t_vec3(5, 6, 5), 1.0f, true},
      {"small at a larger scale", t_vec3(-1, 0, -1), t_vec3(1, 2, 1), 3.0f, false},
  };
  t_matrix camera_view;  // the camera at (0, 2, -20), looking along +z
  matrix_translation(&camera_view, 0.0f, -2.0f, 20.0f);
  t_matrix world;
  matrix_identity(&world);
  // The cases share this block. It makes `blocks` non-null; the bounds are set by hand, not worked
  // out from it.
  t_building_block block;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_building building;
    building.blocks = &block;
    building.bounds_min = c.lo;
    building.bounds_max = c.hi;
    const float s = building_view_fitting_scale(building, world, camera_view, c.scale);
    EXPECT_EQ(s < c.scale, c.shrinks);
    // Half of a 60 degree vertical field, pi / 6, and a 4:3 picture: tan_y is about 0.577 and
    // tan_x about 0.770. The fitting has to keep to the same field of view for the limits below to
    // hold.
    const float tan_y = std::tan(3.14159265f / 6.0f), tan_x = tan_y * 4.0f / 3.0f;
    for (int k = 0; k < 8; ++k) {
      // The three bits of k choose low or high for x, y and z, so 0 to 7 covers the eight corners;
      // 5 gives high x, low y, high z.
      const t_vec3 p((k & 1) ? c.hi.x : c.lo.x, (k & 2) ? c.hi.y : c.lo.y, (k & 4) ? c.hi.z : c.lo.z);
      const t_vec3 v(p.x * s, p.y * s - 2.0f, p.z * s + 20.0f);
      // Behind the camera the side limits turn negative and say nothing of what is seen, so the
      // depth is checked by itself. For the third building 20 - 40 * s > 1 needs s below 0.475.
      EXPECT_GT(v.z, 1.0f) << k;
      // For the wide building 30 * s <= 0.8 * (20 - 10 * s) * 0.770 allows s up to about 0.34.
      EXPECT_LE(std::fabs(v.x), 0.8f * v.z * tan_x + 1e-4f) << k;
      EXPECT_LE(std::fabs(v.y), 0.8f * v.z * tan_y + 1e-4f) << k;
    }
  }
  t_building empty;
  EXPECT_EQ(building_view_fitting_scale(empty, world, camera_view, 2.0f), 2.0f);
}
