// A vehicle's property dialog (MSG_EDIT) on the test chassis, driven by a scripted user, and the
// reset of its parameters (MSG_DEFAULTS).
#include <gtest/gtest.h>

#include <memory>

#include "dialog_fixture.h"
#include "h_dialog.h"
#include "h_prop_dialog.h"
#include "prop_dialog_user.h"
#include "test_vehicle.h"

namespace {

using namespace plat;
using physic_fakes::t_test_vehicle;

// Rows: the chassis's one item, the 16 base items, one sight of each kind, then per weapon
// station its name and five ammunition counts.
constexpr int32_t ROW_VERTICAL = 3;
constexpr int32_t ROW_HORIZONTAL = 4;
// The chassis item is row 0 and the base items are rows 1 to 16, so the sights start at 17, in the
// order driver, gunner, commander, AA.
constexpr int32_t ROW_FIRST_SIGHT = 17;
// Four sights fill rows 17 to 20. Each station takes six rows, so station s, counted from 0,
// starts at 21 + 6 x s, and eight of them end at row 68. A change in the number of items moves
// these constants.
constexpr int32_t ROW_FIRST_STATION = 21;

// The tests queue the user's steps with set_user_steps and then call Edit(), which shows the
// dialog that the steps act on. Every script ends by pressing OK or Cancel, which closes the
// dialog so that Edit() can return.
class VehicleEditTest : public dialog_test::UiFixture, protected dialog_test::t_prop_dialog_user {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app = dialog_test::make_app_window();
    set_active_window(app);
    // The vehicle has no object manager; the dialog needs only the vehicle, the resources and the
    // window.
    t_create_ctx ctx("v", nullptr, nullptr, nullptr);
    v = std::make_unique<t_test_vehicle>(&ctx);
  }

  int32_t Edit() { return SendEdit(v.get(), &res, app); }
  // Clicking the value cell, column 2, puts a combo box in focus, which is why the choice goes to
  // get_focus(). In the switches used here index 1 stands for true.
  static void Pick(int32_t row, int32_t index) {
    user_click_list_cell(List(), row, 2);
    user_pick_combo(get_focus(), index);
  }
  static void Press(uint32_t id) { user_click(get_dlg_item(Dialog(), id)); }

  t_window app = nullptr;
  std::unique_ptr<t_test_vehicle> v;
};

TEST_F(VehicleEditTest, ItemsComeInTheirOrderWithTheirLabels) {
  // One stabilizer is on and the other off, so swapped rows would show in the cells read below.
  v->m_gun_stabilizer[0] = 1;
  const int32_t builds = v->running_gear_builds;
  std::vector<std::string> labels = {"Hull mass",
                                     "Alive",
                                     "AI",
                                     "Vertical stabilizer",
                                     "Horizontal stabilizer",
                                     "Gunner sight vertical stabilizer",
                                     "Gunner sight horizontal stabilizer",
                                     "Commander sight vertical stabilizer",
                                     "Commander sight horizontal stabilizer",
                                     "Mesh name",
                                     "Armor piercing armor max",
                                     "Cumulative armor max",
                                     "Explosive armor max",
                                     "Inner armor",
                                     "Fire activity modulation",
                                     "Fire activity decay",
                                     "Fire-fighting equipment",
                                     " 1. Driver sight 1",
                                     " 2. Gunner sight 1",
                                     " 3. Commander sight 1",
                                     " 4. AA sight 1"};
  // The station numbers start again at 1 and do not go on from the sights.
  for (int s = 1; s <= 8; ++s) {
    labels.push_back(" " + std::to_string(s) + ". Weapon name");
    for (const char* ammo : {"Armor piercing (AP)", "High explosive (HE)", "Hollow charge (HC))",
                             "Control missile (CM)", "Smoke shell (SMOKE)"})
      labels.push_back(std::string(8, ' ') + ammo);
  }
  // 21 rows before the stations plus 8 x 6 station rows make 69.
  ASSERT_EQ(labels.size(), 69u);
  set_user_steps({
      [&] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 69);
        for (int32_t row = 0; row < 69; ++row) EXPECT_EQ(Cell(row, 1), labels[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(Cell(1), "true");  // "Alive"
        EXPECT_EQ(Cell(ROW_VERTICAL), "true");
        // Cell without a column reads the value; column 1 is the label, and columns 3 and 4 are
        // the lower and upper bound of the range.
        EXPECT_EQ(Cell(ROW_HORIZONTAL), "false");
        EXPECT_EQ(Cell(9), "testveh");
        EXPECT_EQ(Cell(ROW_FIRST_SIGHT + 1), "tkn3");
        EXPECT_EQ(Cell(ROW_FIRST_STATION + 1, 4), "10000");  // the ammunition's range
        EXPECT_EQ(Cell(ROW_FIRST_STATION + 1, 3), "0");
        EXPECT_EQ(Cell(10, 3), "");  // the base items have no range
        Press(PROP_OK_ID);
      },
  });
  EXPECT_EQ(Edit(), 0);
  // The edit rebuilds the running gear once, whatever the dialog changed.
  EXPECT_EQ(v->running_gear_builds, builds + 1);
  // The list stays after the dialog, and a second edit starts from an empty one.
  ASSERT_EQ(v->parameter_items().size(), 69u);
  for (size_t i = 0; i < 69; ++i) EXPECT_EQ(v->parameter_items()[i].label, labels[i]) << i;
  set_user_steps({[] { Press(PROP_CANCEL_ID); }});
  EXPECT_EQ(Edit(), 0);
  // Were the items appended to the old list, this would be 138.
  EXPECT_EQ(v->parameter_items().size(), 69u);
}

TEST_F(VehicleEditTest, AKindWithoutSightsTakesNoNumber) {
  // Kind 1 is the gunner's. Its row disappears, the numbers of the later sights close up, and the
  // stations begin one row earlier, at row 20.
  v->m_sights_of[1].clear();
  set_user_steps({[] {
    EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 68);
    EXPECT_EQ(Cell(ROW_FIRST_SIGHT, 1), " 1. Driver sight 1");
    EXPECT_EQ(Cell(ROW_FIRST_SIGHT + 1, 1), " 2. Commander sight 1");
    EXPECT_EQ(Cell(ROW_FIRST_SIGHT + 2, 1), " 3. AA sight 1");
    EXPECT_EQ(Cell(ROW_FIRST_SIGHT + 3, 1), " 1. Weapon name");
    Press(PROP_CANCEL_ID);
  }});
  EXPECT_EQ(Edit(), 0);
}

TEST_F(VehicleEditTest, OkStoresClampedCountsAndOneByteSwitches) {
  v->m_gun_stabilizer[1] = 0x100;  // the item edits the low byte only
  set_user_steps({
      [] { TypeInto(ROW_FIRST_STATION + 1, "20000"); },
      [] { TypeInto(ROW_FIRST_STATION + 2, "-5"); },
      [] { TypeInto(ROW_FIRST_STATION, "PKT"); },
      [] { Pick(ROW_HORIZONTAL, 1); },
      [] { Pick(ROW_VERTICAL, 1); },
      [] {
        // The limits 0 and 10000 are applied when the text is entered, so the cells show the
        // clamped values before OK is pressed.
        EXPECT_EQ(Cell(ROW_FIRST_STATION + 1), "10000");
        EXPECT_EQ(Cell(ROW_FIRST_STATION + 2), "0");
        Press(PROP_OK_ID);
      },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(v->m_stations[0].slots[0].count, 10000);
  EXPECT_EQ(v->m_stations[0].slots[1].count, 0);
  EXPECT_EQ(v->m_stations[0].weapon_name, "PKT");
  // Choosing true writes 1 to the low byte and leaves the 0x100 above it, giving 0x101. An item
  // that wrote the whole word would leave 1.
  EXPECT_EQ(v->m_gun_stabilizer[1], 0x101u);
  EXPECT_EQ(v->m_gun_stabilizer[0], 1u);
}

TEST_F(VehicleEditTest, CancelChangesNothingButTheRunningGearIsRebuilt) {
  // Row 10 edits this value; 0.3 differs from the 0.5 typed below, so a stored edit would show
  // after Cancel.
  v->m_armour_max[0] = 0.3f;
  const int32_t builds = v->running_gear_builds;
  set_user_steps({
      [] { TypeInto(10, "0.5"); },
      [] { TypeInto(ROW_FIRST_STATION + 1, "7"); },
      [] { Press(PROP_CANCEL_ID); },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(v->m_armour_max[0], 0.3f);
  // The typed 7 was held by the dialog alone and is dropped with it.
  EXPECT_EQ(v->m_stations[0].slots[0].count, 0);
  EXPECT_EQ(v->running_gear_builds, builds + 1);
  // A record without a provider and a window opens no dialog; the running gear still follows.
  t_msg_data one = t_msg_data::One(0);
  EXPECT_EQ(v->Message(MSG_EDIT, &one), 0);
  EXPECT_EQ(v->Message(MSG_EDIT, nullptr), 0);
  // One rebuild comes from the cancelled dialog and one from each of the two messages, the null
  // one included.
  EXPECT_EQ(v->running_gear_builds, builds + 3);
}

TEST(VehicleDefaultsTest, DefaultsRunTheSetupOnce) {
  t_create_ctx ctx("v", nullptr, nullptr, nullptr);
  t_test_vehicle v(&ctx);
  // The constructor has already run the setup once, so the count after the message is 2, not 1.
  EXPECT_EQ(v.setups, 1);
  // A value unlike the default is put in, to show that the message restores the hull mass to 30000
  // and does not merely count a call.
  v.hull_mass = 5.0f;
  EXPECT_EQ(v.Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(v.setups, 2);
  EXPECT_EQ(v.hull_mass, 30000.0f);
}

}  // namespace
