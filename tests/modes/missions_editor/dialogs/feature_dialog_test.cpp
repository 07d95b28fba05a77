// The road, ground-work and zone point dialogs: building the polylines point by point, and the
// values they store.
#include <gtest/gtest.h>

#include "../../map_dialog_fixture.h"
#include "missions_editor/dialogs/features/h_road_dialog.h"
#include "missions_editor/dialogs/features/h_trench_dialog.h"
#include "missions_editor/dialogs/features/h_zone_dialog.h"

namespace {

// Builds a road, trench or zone directly in the map, with its points in the order given, and
// returns it so that a test can make it current. The tests then run a dialog with steps that click
// and type, and read the result from State(). Which feature and point a dialog works on is decided
// by the current_ pointers there, so these are set before the dialog is constructed; with none set
// the dialog offers a new feature.
template <class P>
t_point_record<P>* AddFeature(t_counted_list<t_point_record<P>>& list,
                              std::initializer_list<std::pair<float, float>> at) {
  auto* f = new t_point_record<P>{};
  // tail points at the link to fill next, first the feature's own and then the last point's, so
  // the first point needs no special case and an empty list leaves first null.
  P** tail = &f->first;
  for (const auto& [x, z] : at) {
    auto* p = new P{};
    p->PosX = x;
    p->PosZ = z;
    *tail = p;
    tail = &p->next;
    // The count has to match the chain, because tests compare it after the dialog has added
    // points.
    ++f->count;
  }
  return append_record(list, f);
}

TEST_F(MapDialogTest, NewRoadStoresItsSlopeInRadians) {
  h_road_dialog dialog(3.0f, 4.0f);
  // Starts at the value the test does not expect, so a step that never runs makes the check fail;
  // other flags in these tests start the same way.
  bool ok_shown = true;
  Open(dialog, ROAD_DIALOG_TEMPLATE, {[&] {
         ok_shown = Shown(EDITOR_ID_OK);
         Click(FEATURE_ID_NEW);
       }});
  // With no road yet there is nothing for OK to store, so the button is hidden and the "new"
  // button makes the road.
  EXPECT_FALSE(ok_shown);
  ASSERT_EQ(State().whole_map.roads.count, 1u);
  const t_road_point_node* p = State().whole_map.roads.first->first;
  // 15 degrees in radians: 15 * pi / 180 = 0.2617994.
  EXPECT_FLOAT_EQ(p->Slope, 0.26179942f);
  EXPECT_FLOAT_EQ(p->PosX, 3.0f);
  EXPECT_EQ(State().current_road_point, p);
  EXPECT_EQ(State().selected_kind, SK_ROAD_POINT);
}

TEST_F(MapDialogTest, AppendingContinuesByTheGridThenAlongTheLastSegment) {
  State().view_settings.map_grid = 50.0f;
  State().current_road = AddFeature(State().whole_map.roads, {{100.0f, 200.0f}});
  State().current_road_point = State().current_road->first;
  // The first round has a single point and so no segment to follow: the grid of 50 is added to
  // both coordinates, 100, 200 becoming 150, 250. The second repeats the last segment, a step of
  // 50, 50, and reaches 200, 300.
  for (const auto& want : {std::pair{150.0f, 250.0f}, std::pair{200.0f, 300.0f}}) {
    // A fresh dialog for each round: the second one continues from the point that the first left
    // current in State().
    h_road_dialog dialog(0.0f, 0.0f);
    Open(dialog, ROAD_DIALOG_TEMPLATE, {[&] { Click(ROAD_ID_APPEND); }});
    ASSERT_NE(State().current_road_point, nullptr);
    EXPECT_FLOAT_EQ(State().current_road_point->PosX, want.first);
    EXPECT_FLOAT_EQ(State().current_road_point->PosZ, want.second);
  }
  EXPECT_EQ(State().current_road->count, 3u);
}

TEST_F(MapDialogTest, InsertingPutsAPointHalfwayToTheNext) {
  State().current_road = AddFeature(State().whole_map.roads, {{0.0f, 0.0f}, {10.0f, 20.0f}});
  // The first point is current, so the new one goes between it and its neighbour: halfway from 0,
  // 0 to 10, 20 is 5, 10.
  State().current_road_point = State().current_road->first;
  h_road_dialog dialog(0.0f, 0.0f);
  Open(dialog, ROAD_DIALOG_TEMPLATE, {[&] { Click(ROAD_ID_INSERT); }});
  ASSERT_EQ(State().current_road->count, 3u);
  const t_road_point_node* second = State().current_road->first->next;
  EXPECT_FLOAT_EQ(second->PosX, 5.0f);
  EXPECT_FLOAT_EQ(second->PosZ, 10.0f);
}

TEST_F(MapDialogTest, DeletingTheOnlyPointOfAZoneRemovesTheZone) {
  // A second zone that must survive: the count goes from 2 to 1, which shows that just the current
  // zone is removed along with its last point.
  AddFeature(State().whole_map.zones, {{1.0f, 1.0f}});
  State().current_zone = AddFeature(State().whole_map.zones, {{5.0f, 5.0f}});
  State().current_zone_point = State().current_zone->first;
  State().selected_kind = SK_ZONE_POINT;
  h_zone_dialog dialog(0.0f, 0.0f);
  Open(dialog, ZONE_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_DELETE); }});
  EXPECT_EQ(State().whole_map.zones.count, 1u);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

TEST_F(MapDialogTest, ZoneColoursAreReadDecimalOrHexadecimal) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {{"255", 255u}, {"0xff00ff00", 0xFF00FF00u}, {"", 0u}, {"x", 0u}, {"0x", 0u}, {"99999999999", 0u}};
  // Text without a 0x prefix is read as decimal. Empty text, a non-number, a bare "0x" and a
  // number too large for 32 bits all give 0 rather than a partial or wrapped value.
  for (const auto& c : cases) EXPECT_EQ(h_zone_dialog::parse_color(c.text), c.value) << c.text;

  State().current_zone = AddFeature(State().whole_map.zones, {{0.0f, 0.0f}});
  State().current_zone_point = State().current_zone->first;
  // Set beforehand so that the last check can tell whether OK leaves the flag alone.
  State().current_zone_point->bPlaneZone = 1;
  h_zone_dialog dialog(0.0f, 0.0f);
  bool height_enabled = true;
  Open(dialog, ZONE_DIALOG_TEMPLATE, {[&] {
         height_enabled = Enabled(ZONE_ID_HEIGHT);
         // The colour switch is turned on before the two fields are filled; it is what ends up as
         // Colors = 1 in the point.
         Click(ZONE_ID_COLORS_ON);
         Type(ZONE_ID_UPPER, "255");
         Type(ZONE_ID_LOWER, "0xff00ff00");
         Click(EDITOR_ID_OK);
       }});
  EXPECT_FALSE(height_enabled);
  const t_zone_point_node* p = State().current_zone->first;
  EXPECT_EQ(p->ColorUpper, 255u);
  EXPECT_EQ(p->ColorLower, 0xFF00FF00u);
  EXPECT_EQ(p->Colors, 1);
  // Stored without the height switch: no height options, the plane flag as it was.
  EXPECT_EQ(p->HeightOptions, 0);
  EXPECT_EQ(p->bPlaneZone, 1);
}

TEST_F(MapDialogTest, ZoneColourButtonShowsTheChosenColour) {
  State().current_zone = AddFeature(State().whole_map.zones, {{0.0f, 0.0f}});
  State().current_zone_point = State().current_zone->first;
  State().current_zone_point->Colors = 1;
  h_zone_dialog dialog(0.0f, 0.0f);
  std::string upper;
  Open(dialog, ZONE_DIALOG_TEMPLATE, {[&] {
         // The answer is set before the click, because the click is what opens the chooser.
         // 0x0000FF is pure red there, with red in the low byte, and the field shows it opaque
         // with red leading: 0xffff0000.
         AnswerColor(0x0000FF);
         Click(ZONE_ID_UPPER_PICK);
         upper = Text(ZONE_ID_UPPER);
       }});
  EXPECT_EQ(upper, "0xffff0000");
  // The point was given Colors = 1 and no other option, so the colour group is the one reported as
  // on.
  EXPECT_EQ(dialog.Groups(), ZONE_GROUP_COLORS);
}

TEST_F(MapDialogTest, ZoneColourButtonsKeepACustomColourSetEach) {
  State().current_zone = AddFeature(State().whole_map.zones, {{0.0f, 0.0f}});
  State().current_zone_point = State().current_zone->first;
  State().current_zone_point->Colors = 1;
  h_zone_dialog dialog(0.0f, 0.0f);
  Open(dialog, ZONE_DIALOG_TEMPLATE, {[&] {
         // The same slot, 3, is set through both buttons with different values, so a set shared
         // between them would show up as one value overwriting the other.
         AnswerCustomColor(3, 0x111111);
         Click(ZONE_ID_UPPER_PICK);
         AnswerCustomColor(3, 0x222222);
         Click(ZONE_ID_LOWER_PICK);
       }});
  const t_dialog_memory& memory = editor->DialogMemory();
  EXPECT_EQ(memory.zone_upper_colors[3], 0x111111u);
  EXPECT_EQ(memory.zone_lower_colors[3], 0x222222u);
  // The label dialog has a set of its own, which the zone buttons must not touch.
  EXPECT_EQ(memory.label_colors[3], 0u);
}

TEST_F(MapDialogTest, NewGroundWorkShowsItsDefaultsUntilTankTrench) {
  h_trench_dialog dialog(0.0f, 0.0f);
  std::string depth, width;
  // Slope and orientation both start disabled for a new ground work; the slope is read again in a
  // step after the tank trench has been picked.
  bool slope_before = true, orientation_before = true, slope_after = false;
  Open(dialog, TRENCH_DIALOG_TEMPLATE,
       {[&] {
          depth = Text(TRENCH_ID_DEPTH);
          width = Text(TRENCH_ID_WIDTH);
          slope_before = Enabled(TRENCH_ID_SLOPE);
          orientation_before = Enabled(TRENCH_ID_ORIENTATION);
        },
        [&] { Pick(TRENCH_ID_KIND, TRENCH_KIND_TANK_TRENCH); }, [&] { slope_after = Enabled(TRENCH_ID_SLOPE); }});
  EXPECT_EQ(depth, "-1.0");
  EXPECT_EQ(width, "5.0");
  EXPECT_FALSE(slope_before);
  EXPECT_FALSE(orientation_before);
  EXPECT_TRUE(slope_after);
}

TEST_F(MapDialogTest, CopyToEveryPointChangesKindsAndWidthsNotPositions) {
  State().current_trench = AddFeature(State().whole_map.trenches, {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 5.0f}});
  // The middle point is current, so copying has to reach the point before it as well as the one
  // after it.
  State().current_trench_point = State().current_trench->first->next;
  h_trench_dialog dialog(0.0f, 0.0f);
  bool still_open = false;
  Open(dialog, TRENCH_DIALOG_TEMPLATE,
       {[&] { Pick(TRENCH_ID_KIND, 3); },
        [&] {
          Type(TRENCH_ID_WIDTH, "7.5");
          // The copy takes the values from the controls as they stand, with no OK needed first,
          // and leaves the dialog open.
          Click(FEATURE_ID_COPY);
        },
        StillOpen(still_open)});
  EXPECT_TRUE(still_open);
  const float xs[] = {0.0f, 10.0f, 20.0f};
  int i = 0;
  for (const t_trench_point_node* p = State().current_trench->first; p; p = p->next, ++i) {
    EXPECT_EQ(p->Type, 3);
    EXPECT_FLOAT_EQ(p->Width, 7.5f);
    // Positions belong to the single point: copying the middle one's x would put 10 in all three.
    EXPECT_FLOAT_EQ(p->PosX, xs[i]);
  }
  // Walking over the points to copy must not move the current one.
  EXPECT_EQ(State().current_trench_point, State().current_trench->first->next);
}

}  // namespace
