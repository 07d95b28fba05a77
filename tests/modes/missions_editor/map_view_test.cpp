// The missions editor's map view: what a frame draws, the text overlay, the cursor's map position
// and the hover pick.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_renderman.h"
#include "i_sysfont.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"
#include "missions_editor_fixture.h"
#include "t_math.h"
#include "ui_window.h"

namespace {

class MapViewTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    man = std::make_unique<h_objman>("", bin);
    editor = MakeWorld(*man);
    ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
    renderer = Find<i_renderman>(*man, "i_renderman:renderman");
    font = Find<i_sysfont>(*man, "i_sysfont:sysfont");
    ASSERT_TRUE(renderer && font);
    plat::set_screen_size(1024, 768);
    editor->Message(MSG_DEVICE_RESET, nullptr);
    editor->Message(MSG_FRAME, nullptr);  // the start-up
    View().hover = t_hover_state{};
  }
  void TearDown() override {
    free_whole_map(State(), true);
    clear_selection(State());
    man.reset();
    MissionsEditorWorldTest::TearDown();
  }

  // The draw calls of one frame, by primitive type.
  struct t_draws {
    int lines = 0, strips = 0, all = 0;
  };
  t_draws Frame() {
    plat::t_device* device = renderer->add_group(nullptr, nullptr);
    device->clear_log();
    font->clear_drawn();
    editor->Message(MSG_FRAME, nullptr);
    t_draws d;
    for (const std::string& line : device->log()) {
      if (line.rfind("draw_primitive(", 0) != 0 || line.find("refused") != std::string::npos) continue;
      ++d.all;
      if (line.rfind("draw_primitive(2,", 0) == 0) ++d.lines;
      if (line.rfind("draw_primitive(5,", 0) == 0) ++d.strips;
    }
    return d;
  }

  // The texts of the last frame in the axis labels' colour, and the others.
  std::vector<t_font_text> Axis() const { return Texts(true); }
  std::vector<t_font_text> NotAxis() const { return Texts(false); }
  std::vector<t_font_text> Texts(bool axis) const {
    std::vector<t_font_text> out;
    for (const t_font_text& t : font->drawn())
      if ((t.color == 0xFFC0C0C0u) == axis) out.push_back(t);
    return out;
  }

  t_label_node* Label(const char* text, float x, float z, uint32_t color = 0xFF000000u) {
    auto* l = new t_label_node{};
    copy_field(l->Text, sizeof l->Text, text);
    l->PosX = x;
    l->PosZ = z;
    l->Color = color;
    return append_record(State().whole_map.labels, l);
  }

  std::unique_ptr<h_objman> man;
  h_object* editor = nullptr;
  h_missionseditor* Editor() const { return static_cast<h_missionseditor*>(editor); }
  t_map_view_state& View() const { return Editor()->MapView(); }
  i_renderman* renderer = nullptr;
  i_sysfont* font = nullptr;
};

TEST_F(MapViewTest, EmptyMapDrawsItsQuadTheGridAndTheCursor) {
  const t_draws d = Frame();
  EXPECT_EQ(d.all, 88);
  EXPECT_EQ(d.lines, 86);  // four borders and 41 lines each way, at -1024 ... 976
  EXPECT_EQ(d.strips, 2);  // the map quad and the cursor symbol
  State().view_settings.map_grid = 205.0f;
  EXPECT_EQ(Frame().lines, 24);
  State().view_settings.show_grid = 0;
  EXPECT_EQ(Frame().lines, 0);
  // No text when the font cannot draw now.
  font->set_begin_answer(1);
  Frame();
  EXPECT_TRUE(font->drawn().empty());
  // Nothing at all while the device is lost.
  editor->Message(MSG_DEVICE_LOST, nullptr);
  EXPECT_EQ(Frame().all, 0);
}

TEST_F(MapViewTest, StatusTextLabelsAndTheHoverCaption) {
  plat::set_cursor_pos(512, 384);
  Frame();
  ASSERT_FALSE(font->drawn().empty());
  EXPECT_EQ(font->drawn()[0].text,
            "'H' - help\nmap scale:250.0\ngrid step:50.0(meters)\ncoordinates x:0.00,z:0.00 [F:6]\n");
  EXPECT_EQ(font->drawn()[0].x, 50);
  EXPECT_EQ(font->drawn()[0].y, 30);
  EXPECT_EQ(font->drawn()[0].color, 0xCCCCCCCCu);
  plat::set_cursor_pos(768, 192);
  Frame();
  EXPECT_NE(font->drawn()[0].text.find("coordinates x:96.15,z:71.84 [F:5]"), std::string::npos);

  Label("north gate", 100.0f, 50.0f, 0xFF00FF00u);
  View().cursor_x = 100.0f;
  View().cursor_z = 50.0f;
  map_hover_pick(Editor(), false);
  EXPECT_EQ(State().selected_kind, SK_LABEL);
  EXPECT_EQ(View().hover.caption, "Label (100.00,50.00)");
  Frame();
  const std::vector<t_font_text> drawn = NotAxis();
  ASSERT_EQ(drawn.size(), 4u);
  const t_font_text& label = drawn[1];
  EXPECT_EQ(label.text, "north gate");
  EXPECT_EQ(label.x, 486);
  EXPECT_EQ(label.y, 156);
  EXPECT_EQ(label.color, 0xFF00FF00u);
  EXPECT_EQ(drawn[2].text, "Label (100.00,50.00)");
  EXPECT_EQ(drawn[2].x, 507);
  EXPECT_EQ(drawn[2].y, 164);
  EXPECT_EQ(drawn[2].color, 0xFFFF0000u);
  EXPECT_EQ(drawn[3].x, 506);
  EXPECT_EQ(drawn[3].y, 163);
  EXPECT_EQ(drawn[3].color, 0xFFFFFF00u);
}

// The whole map in view (scale 1900): the squares' row numbers and letters, or the grid's numbers
// every 100 m (the step doubled above scale 695) along both edges and 1024 at the right end and top.
TEST_F(MapViewTest, AxisLabelsNameTheSquaresOrTheGridsNumbers) {
  State().view_settings.map_scale = 1900.0f;
  matrix_translation(&View().matrices.view, 0.0f, 0.0f, State().view_settings.map_scale);
  State().view_settings.grid_mode = 1;
  Frame();
  std::vector<std::string> texts;
  for (const t_font_text& t : Axis()) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1",
                                             "A",  "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
  // Row numbers stand in one column left of the map, letters in one row above it.
  const std::vector<t_font_text> squares = Axis();
  EXPECT_EQ(squares[0].x, squares[9].x);
  EXPECT_GT(squares[0].y, squares[9].y);  // "10" names the southern squares: the screen's lower rows
  EXPECT_EQ(squares[10].y, squares[19].y);
  EXPECT_LT(squares[10].x, squares[19].x);

  State().view_settings.grid_mode = 0;
  Frame();
  const std::vector<t_font_text> numbers = Axis();
  ASSERT_EQ(numbers.size(), 2u * 21u + 2u);
  EXPECT_EQ(numbers[0].text, "-1024");
  EXPECT_EQ(numbers[1].text, "-1024");
  EXPECT_EQ(numbers[40].text, "976");
  EXPECT_EQ(numbers[42].text, "1024");
  EXPECT_EQ(numbers[43].text, "1024");
  // Nothing is labelled with a grid step that would never end the row.
  State().view_settings.map_grid = -5.0f;
  Frame();
  EXPECT_TRUE(Axis().empty());
  State().view_settings.map_grid = 50.0f;
}

TEST_F(MapViewTest, HoverPickTakesTheFirstListAndAnInclusiveBox) {
  auto* building = append_record(State().whole_map.buildings, new t_building_node{});
  building->PosX = 1.0f;
  Label("gate", 0.0f, 0.0f);
  View().cursor_x = 0.5f;
  View().cursor_z = 0.0f;
  map_hover_pick(Editor(), false);
  EXPECT_EQ(State().selected_kind, SK_LABEL);
  // The pick box is map scale x 0.01 = 2.5 m either way, both bounds inclusive.
  free_labels(State());
  Label("far", 10.0f, 0.0f);
  for (const auto& [x, kind] : {std::pair{7.5f, int32_t{SK_LABEL}}, {7.49f, int32_t{SK_NONE}}}) {
    View().cursor_x = x;
    map_hover_pick(Editor(), false);
    EXPECT_EQ(State().selected_kind, kind) << x;
  }
  EXPECT_EQ(View().hover.previous_kind, SK_LABEL);
  // The building alone: its file name from the catalogue (none here) and its place.
  View().cursor_x = 1.0f;
  map_hover_pick(Editor(), false);
  EXPECT_EQ(State().selected_kind, SK_BUILDING);
  EXPECT_EQ(State().current_building, building);
  EXPECT_EQ(View().hover.caption, " (1.00,0.00)");
}

TEST_F(MapViewTest, TechnicSymbolTakesTheColumnOfItsCategory) {
  auto* t = append_record(State().whole_map.technics, new t_technic_node{});
  copy_field(t->Name, sizeof t->Name, "i_brdm:b");
  t->Type = 1;
  t->PosX = 300.0f;
  Frame();
  plat::t_device* device = renderer->add_group(nullptr, nullptr);
  t_matrix cell;
  ASSERT_EQ(device->get_transform(plat::TS_TEXTURE0, &cell.m[0][0]), plat::GFX_OK);
  EXPECT_FLOAT_EQ(cell._31, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(cell._32, 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(cell._11, 1.0f / 8.0f);
}

// A point's side offset is half its width turned by the segment's direction as a yaw: across the
// road, whichever way the road runs.
TEST(MapEdgeOffsetTest, HalfTheWidthTurnedByTheSegmentsDirection) {
  struct t_case {
    const char* what;
    float px, pz, qx, qz, width;
    float angle;
    t_vec3 offset;
  };
  const t_case cases[] = {
      {"along +z", 0, 0, 0, 10, 4, 0.0f, {2, 0, 0}},
      {"along -z", 0, 10, 0, 0, 4, 0.0f, {2, 0, 0}},
      {"along +x (same z)", 0, 0, 10, 0, 4, 1.5707964f, {0, 0, -2}},
      {"along -x (same z)", 10, 0, 0, 0, 4, -1.5707964f, {0, 0, 2}},
      {"diagonal", 0, 0, 10, 10, 4, 0.7853982f, {1.4142135f, 0, -1.4142135f}},
      {"no width", 5, 5, 6, 9, 0, std::atan(0.25f), {0, 0, 0}},
  };
  for (const t_case& c : cases) {
    const float angle = map_edge_angle(c.px, c.pz, c.qx, c.qz);
    EXPECT_NEAR(angle, c.angle, 1e-6f) << c.what;
    const t_vec3 o = map_edge_offset(angle, c.width);
    EXPECT_NEAR(o.x, c.offset.x, 1e-5f) << c.what;
    EXPECT_NEAR(o.y, c.offset.y, 1e-5f) << c.what;
    EXPECT_NEAR(o.z, c.offset.z, 1e-5f) << c.what;
    // The offset is square to the road.
    EXPECT_NEAR(o.x * (c.qx - c.px) + o.z * (c.qz - c.pz), 0.0f, 1e-4f) << c.what;
  }
}

TEST_F(MapViewTest, RoadEdgesRunThroughThePointsShiftedByTheirOffsets) {
  auto road = [this](std::initializer_list<t_vec3> points) {  // x, z and width
    auto* r = append_record(State().whole_map.roads, new t_road{});
    t_road_point_node** at = &r->first;
    for (const t_vec3& p : points) {
      auto* node = new t_road_point_node{};
      node->PosX = p.x;
      node->PosZ = p.y;
      node->Width = p.z;
      *at = node;
      at = &node->next;
      ++r->count;
    }
  };
  State().view_settings.show_grid = 0;
  State().view_settings.show_points = 0;
  State().dialog_open = 1;  // no cursor symbol: the last world matrix is the last edge's
  road({{0, 0, 4}, {10, 0, 8}});
  road({{50, 50, 6}});  // one point: nothing
  const t_draws d = Frame();
  State().dialog_open = 0;
  EXPECT_EQ(d.lines, 2);
  // Along +x the offsets point to -z: the second edge is the one shifted by plus them.
  plat::t_device* device = renderer->add_group(nullptr, nullptr);
  t_matrix world;
  ASSERT_EQ(device->get_transform(plat::TS_WORLD, &world.m[0][0]), plat::GFX_OK);
  const t_matrix expected = editor_segment_matrix(0.0f, -2.0f, 10.0f, -4.0f, View().matrices.world,
                                                  State().view_settings.pan_x, State().view_settings.pan_z);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-4f) << i;
  State().view_settings.show_roads = 0;
  EXPECT_EQ(Frame().lines, 0);
  State().view_settings.show_roads = 1;
}

}  // namespace
