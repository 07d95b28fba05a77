// The terrain object's property dialog, driven by a scripted user.
#include <gtest/gtest.h>

#include <sstream>

#include "h_dialog.h"
#include "h_prop_dialog.h"
#include "i_resman.h"
#include "land_fixture.h"
#include "prop_dialog_user.h"
#include "prop_fixture.h"
#include "saved_bytes.h"
#include "streams.h"
#include "ui_user.h"

namespace {

using namespace plat;

// Each test queues its user steps before it calls Edit, because the dialog opens, runs the steps
// and closes inside that one call. The outcome is then judged by the bytes the terrain object
// saves, compared with a record that Params builds by hand.
class TerrainEditTest : public ::testing::Test, protected dialog_test::t_prop_dialog_user {
 protected:
  void SetUp() override {
    reset_ui();
    register_class("terrain_app", &AppProc);
    app = create_window("terrain_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
    set_active_window(app);
    land = world.Land();
  }
  void TearDown() override { reset_ui(); }

  int32_t Edit() { return SendEdit(land, &res, app); }
  std::string Saved() {
    const std::string saved = SavedBytes(land);
    // Seven 4-byte values take 28 of the 32 bytes and leave 4 for the name, so a test that stores
    // a longer name must cut a longer tail.
    return saved.substr(saved.size() - 32);  // the parameters after the link names
  }
  // The name stands last here so that it can have a default, but it is written third: the writes
  // must follow the object's own save order, since the records are compared byte for byte.
  static std::string Params(uint32_t detail, uint32_t dig, uint32_t smooth, uint32_t prio, uint32_t prio_n,
                            uint32_t seed, float noise, const std::string& name = "") {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    WriteDword(s, detail);
    WriteDword(s, dig);
    WriteString(s, name);
    WriteDword(s, smooth);
    WriteDword(s, prio);
    WriteDword(s, prio_n);
    WriteDword(s, seed);
    WriteFloat(s, noise);
    return s.str();  // 32 bytes with an empty name
  }

  t_land_world world;
  t_prop_resman res;
  t_window app = nullptr;
  h_landman* land = nullptr;
};

TEST_F(TerrainEditTest, EightItemsInOrderAndOkStoresClampedValues) {
  set_user_steps({
      [] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 8);
        const char* labels[] = {"Variance detail",
                                "Dig variance detail",
                                "Height map name",
                                "Pow 2 smooth size",
                                "Generator's priority",
                                "Generator's priority for normals",
                                "Seed",
                                "Noise height"};
        const char* values[] = {"4", "2", "", "2", "1000", "7600", "0", "0.15"};
        for (int32_t row = 0; row < 8; ++row) {
          EXPECT_EQ(Cell(row, 1), labels[row]) << row;
          EXPECT_EQ(Cell(row), values[row]) << row;
        }
        // Column 4 holds the upper limit of a row. The steps that follow run into it: 500 typed
        // into row 0 ends as 128, and 25 in row 7 as 10.
        EXPECT_EQ(Cell(0, 4), "128");
        EXPECT_EQ(Cell(3, 4), "8");
        EXPECT_EQ(Cell(4, 3), "");  // no range
        EXPECT_EQ(Cell(7, 4), "10");
      },
      [] { TypeInto(0, "500"); },
      [] { TypeInto(1, "0"); },
      [] { TypeInto(3, "3"); },
      [] { TypeInto(6, "0xbeef"); },
      [] { TypeInto(7, "25"); },
      [] {
        // Clamping happens when a cell is entered, not on OK: the list already shows 1 for the
        // typed 0.
        EXPECT_EQ(Cell(0), "128");
        EXPECT_EQ(Cell(1), "1");
        EXPECT_EQ(Cell(6), "0xbeef");
        EXPECT_EQ(Cell(7), "10");
        user_click(get_dlg_item(Dialog(), PROP_OK_ID));
      },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(Dialog(), nullptr);
  // The hexadecimal text arrives as a number, and the two priorities that nobody touched keep 1000
  // and 7600.
  EXPECT_EQ(Saved(), Params(128, 1, 3, 1000, 7600, 0xbeef, 10.0f));
}

TEST_F(TerrainEditTest, CancelChangesNothing) {
  set_user_steps({
      [] { TypeInto(0, "9"); },
      [] { TypeInto(7, "1.5"); },
      [] { user_click(get_dlg_item(Dialog(), PROP_CANCEL_ID)); },
  });
  EXPECT_EQ(Edit(), 0);
  // Both typed values lie within their limits, 9 under 128 and 1.5 under 10, so only Cancel can
  // have kept them out.
  EXPECT_EQ(Saved(), Params(4, 2, 2, 1000, 7600, 0, 0.15f));
  // A record without the provider and window opens nothing.
  t_msg_data one = t_msg_data::One(0);
  EXPECT_EQ(land->Message(MSG_EDIT, &one), 0);
  EXPECT_EQ(land->Message(MSG_EDIT, nullptr), 0);
}

}  // namespace
