// The vehicle and crew dialog: its direction picker, new units with their executors in the
// mission world, names no module offers, and the unit's own property dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "../../map_dialog_fixture.h"
#include "missions_editor/dialogs/units/h_technic_dialog.h"

namespace {

// Tests the vehicle dialog from its angle calculation up to its effect on the mission. The first
// test calls the direction function directly, without a window; the others open the dialog with
// queued steps and then compare the map's records with the objects in the mission world. A unit
// lives in both places under the same name, so creating, refusing and deleting are checked on the
// record and, where it matters, on the object too. The current technic decides whether the dialog
// edits a unit or makes a new one.
TEST(TechnicDirectionTest, AngleIsClockwiseFromStraightUp) {
  // The centre is (50, 50) and y grows downwards: (90, 90) lies right and below, 135 degrees
  // clockwise from up. Straight down is -180, not 180, and a cursor on the centre itself gives
  // -180 too.
  const struct {
    plat::t_point cursor;
    const char* degrees;
  } cases[] = {
      {{90, 90}, "135.00"}, {{10, 90}, "-135.00"}, {{50, 90}, "-180.00"}, {{90, 50}, "90.00"},
      {{90, 10}, "45.00"},  {{10, 50}, "-90.00"},  {{50, 10}, "0.00"},    {{50, 50}, "-180.00"},
  };
  for (const auto& c : cases) {
    char text[32];
    // Compared as text with two decimals, so the sign counts: "-180.00" is not "180.00", and a
    // negative zero would print as "-0.00".
    std::snprintf(text, sizeof text, "%.2f", h_technic_dialog::direction_angle(c.cursor, {50, 50}));
    EXPECT_STREQ(text, c.degrees) << c.cursor.x << "," << c.cursor.y;
  }
}

// The picture is 100 wide, so a click at (90, 90) is the first case of the table above, with the
// centre at 50.
TEST_F(MapDialogTest, PickButtonReadsTheCursorOverThePicture) {
  h_technic_dialog dialog(0.0f, 0.0f);
  std::string heading;
  int width = 0;
  Open(dialog, TECHNIC_DIALOG_TEMPLATE, {[&] {
         plat::user_click_at(Item(TECHNIC_ID_PICK), {90, 90});
         heading = Text(TECHNIC_ID_HEADING);
         width = dialog.Picture().width;
       }});
  EXPECT_EQ(heading, "135.00");
  EXPECT_EQ(width, 100);
}

// Three dialogs in a row on the same map: a new tank with crew, a second tank without, and the
// first tank opened again. Each builds on the records the earlier ones left.
TEST_F(MapDialogTest, NewUnitWithExecutorCreatesBothAndPlacesTheExecutor) {
  h_technic_dialog dialog(100.0f, 200.0f);
  std::string crew_default;
  Open(dialog, TECHNIC_DIALOG_TEMPLATE, {[&] {
         // Read before anything is typed, so this is the name the dialog offers by itself.
         crew_default = Text(TECHNIC_ID_CREW);
         Click(TECHNIC_ID_EXECUTOR);
         Type(TECHNIC_ID_CREW, "crew1");
         Click(EDITOR_ID_OK);
       }});
  EXPECT_EQ(crew_default, "artilleryman");
  h_object* tank = nullptr;
  h_object* crew = nullptr;
  // FindObject returns 0 when it finds the object. The typed "crew1" has become
  // "i_aiexecutor:crew1" in the world.
  EXPECT_EQ(editor->MissionWorld().FindObject("i_ze9:ze9", &tank), 0);
  EXPECT_EQ(editor->MissionWorld().FindObject("i_aiexecutor:crew1", &crew), 0);
  EXPECT_TRUE(tank && crew);
  ASSERT_EQ(State().whole_map.technics.count, 1u);
  const t_technic_node* t = State().whole_map.technics.first;
  EXPECT_STREQ(t->Name, "i_ze9:ze9");
  EXPECT_EQ(t->Type, 0);
  EXPECT_FLOAT_EQ(t->PosX, 100.0f);
  EXPECT_EQ(State().selected_kind, SK_TECHNIC);
  ASSERT_EQ(State().whole_map.ai_objects.count, 1u);
  const t_ai_object_node* a = State().whole_map.ai_objects.first;
  EXPECT_STREQ(a->Name, "i_aiexecutor:crew1");
  // The link name is what ties the executor to its vehicle.
  EXPECT_STREQ(a->LinkName, "i_ze9:ze9");
  EXPECT_FLOAT_EQ(a->Leadership, 0.5f);
  EXPECT_FLOAT_EQ(a->Experience, 0.5f);
  EXPECT_FLOAT_EQ(a->Morale, 0.5f);
  EXPECT_EQ(a->Side, 0);
  // The executor stands 5 to the side of the unit on both axes: 100 + 5 and 200 + 5.
  EXPECT_FLOAT_EQ(a->PosX, 105.0f);
  EXPECT_FLOAT_EQ(a->PosZ, 205.0f);
  EXPECT_EQ(State().current_ai_object, a);

  // A second tank of the same name gets a free one; an existing executor is not made again.
  State().current_technic = nullptr;
  // The current technic was cleared just before, so this dialog makes another unit instead of
  // editing the first.
  h_technic_dialog second(0.0f, 0.0f);
  Open(second, TECHNIC_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_OK); }});
  ASSERT_EQ(State().whole_map.technics.count, 2u);
  const std::string name = State().whole_map.technics.first->next->Name;
  // rfind at position 0 is a test for a prefix; what follows the underscore is left open.
  EXPECT_EQ(name.rfind("i_ze9:ze9_", 0), 0u) << name;

  // Back to the first tank, which already has its executor.
  State().current_technic = State().whole_map.technics.first;
  h_technic_dialog existing(0.0f, 0.0f);
  bool crew_enabled = true;
  std::string crew_shown;
  Open(existing, TECHNIC_DIALOG_TEMPLATE, {[&] {
         crew_enabled = Enabled(TECHNIC_ID_CREW);
         crew_shown = Text(TECHNIC_ID_CREW);
         // Sets the check mark directly, with no click, so that OK finds the box ticked although
         // the unit has an executor. The count below must stay 1.
         plat::send_message(Item(TECHNIC_ID_EXECUTOR), plat::BM_SETCHECK, 1, 0);
         Click(EDITOR_ID_OK);
       }});
  EXPECT_FALSE(crew_enabled);
  EXPECT_EQ(crew_shown, "i_aiexecutor:crew1");
  EXPECT_EQ(State().whole_map.ai_objects.count, 1u);
}

// A refused name must leave the dialog open for another try, with the name in the error box and no
// record added.
TEST_F(MapDialogTest, NameNoModuleOffersIsRefusedAndNothingIsAppended) {
  h_technic_dialog dialog(0.0f, 0.0f);
  bool still_open = false;
  Open(dialog, TECHNIC_DIALOG_TEMPLATE,
       {[&] {
          Type(TECHNIC_ID_NAME, "i_nosuch:x");
          Click(EDITOR_ID_OK);
        },
        StillOpen(still_open)});
  EXPECT_TRUE(still_open);
  EXPECT_TRUE(ShownBox("message_box: Error: i_nosuch:x\n\nUnable to add this object."));
  EXPECT_EQ(State().whole_map.technics.count, 0u);
}

TEST_F(MapDialogTest, PropertiesButtonOpensTheUnitsOwnDialog) {
  // A variable and not a literal, because create_object gets the string and the record is then
  // named from it.
  std::string name = "i_ze9:ze9";
  ASSERT_TRUE(editor->create_object(name));
  auto* t = new t_technic_node{};
  copy_field(t->Name, sizeof t->Name, name);
  // The record is appended by hand and made current, so the dialog opens on a unit that exists in
  // both the world and the map.
  State().current_technic = append_record(State().whole_map.technics, t);
  h_technic_dialog dialog(0.0f, 0.0f);
  bool properties_open = false;
  // The second step runs while the property dialog is up, and finds it by its title.
  Open(dialog, TECHNIC_DIALOG_TEMPLATE,
       {[&] { Click(TECHNIC_ID_PROPERTIES); },
        [&] { properties_open = plat::find_window(plat::UI_CLASS_DIALOG, "Properties") != nullptr; }});
  EXPECT_TRUE(properties_open);
  EXPECT_EQ(State().whole_map.technics.count, 1u);
}

TEST_F(MapDialogTest, DeleteRemovesTheUnitFromTheWorldAndTheMap) {
  std::string name = "i_ze9:ze9";
  ASSERT_TRUE(editor->create_object(name));
  auto* t = new t_technic_node{};
  copy_field(t->Name, sizeof t->Name, name);
  State().current_technic = append_record(State().whole_map.technics, t);
  // Set so that the last check means something: the delete itself has to bring the selection back
  // to SK_NONE.
  State().selected_kind = SK_TECHNIC;
  h_technic_dialog dialog(0.0f, 0.0f);
  Open(dialog, TECHNIC_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_DELETE); }});
  h_object* unit = nullptr;
  // Any result but 0 means that the world no longer knows the name.
  EXPECT_NE(editor->MissionWorld().FindObject(name, &unit), 0);
  EXPECT_EQ(State().whole_map.technics.count, 0u);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

}  // namespace
