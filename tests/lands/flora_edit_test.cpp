// The property dialogs of the clip map and the flora manager, driven by a scripted user.
#include <gtest/gtest.h>

#include <sstream>

#include "land_fixture.h"
#include "prop_dialog_user.h"
#include "prop_fixture.h"
#include "saved_bytes.h"
#include "streams.h"

namespace {

using namespace plat;

// Runs the property dialogs of two world objects through scripted user steps and checks what each
// object then saves. A test queues its steps first, since they run while Edit is still in
// progress, and Edit returns once a step has pressed OK or Cancel. Results are read from the
// object's saved bytes: Params cuts off the link list, and the rest must equal bytes built by
// Words or Text.
class FloraEditTest : public ::testing::Test, protected dialog_test::t_prop_dialog_user {
 protected:
  void SetUp() override {
    reset_ui();
    register_class("flora_app", &AppProc);
    app = create_window("flora_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
    set_active_window(app);
    clip = world.Create("i_clipman", "clipman");
    flora = world.Create("i_floraman", "floraman");
  }
  void TearDown() override { reset_ui(); }

  int32_t Edit(h_object* o) { return SendEdit(o, &res, app); }
  // The parameters after the link list.
  static std::string Params(h_object* o, size_t links_bytes) { return SavedBytes(o).substr(links_bytes); }
  static std::string Words(uint32_t a, uint32_t b) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    WriteDword(s, a);
    WriteDword(s, b);
    return s.str();
  }
  static std::string Text(const std::string& t) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    WriteString(s, t);
    return s.str();
  }
  // Link count and the three default link names of the clip map.
  static constexpr size_t CLIP_LINKS = 4 + (4 + 17) + (4 + 23) + (4 + 19);

  t_land_world world;
  t_prop_resman res;
  t_window app = nullptr;
  h_object* clip = nullptr;
  h_object* flora = nullptr;
};

TEST_F(FloraEditTest, ClipMapRowsWithTheDividerLimitedTo1To32) {
  // The steps capture nothing, so they reach the dialog through static or free helpers, not
  // through the fixture's members.
  set_user_steps({
      [] {
        // A failed ASSERT leaves only this step; the later ones are separate functions.
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 2);
        EXPECT_EQ(Cell(0, 1), "Scale divider");
        EXPECT_EQ(Cell(1, 1), "Generator's priority");
        EXPECT_EQ(Cell(0), "1");
        EXPECT_EQ(Cell(1), "3500");
        EXPECT_EQ(Cell(0, 3), "1");
        EXPECT_EQ(Cell(0, 4), "32");
      },
      [] { TypeInto(0, "40"); },
      [] { TypeInto(1, "3700"); },
      [] {
        // The 40 typed two steps earlier already reads as the maximum, 32, before OK is pressed.
        EXPECT_EQ(Cell(0), "32");
        user_click(get_dlg_item(Dialog(), PROP_OK_ID));
      },
  });
  EXPECT_EQ(Edit(clip), 0);
  EXPECT_EQ(Dialog(), nullptr);
  // The links take 4 + 21 + 27 + 23 = 75 bytes; the divider and then the priority follow.
  EXPECT_EQ(Params(clip, CLIP_LINKS), Words(32, 3700));
}

TEST_F(FloraEditTest, FloraDirectoryChangesOnlyOnOk) {
  set_user_steps({
      [] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_EQ(Cell(0, 1), "Flora directory");
        EXPECT_EQ(Cell(0), "flora");
      },
      [] { TypeInto(0, "shrubs"); },
      [] { user_click(get_dlg_item(Dialog(), PROP_CANCEL_ID)); },
  });
  // Cancel returns 0 just as OK does, so only the saved bytes tell them apart.
  EXPECT_EQ(Edit(flora), 0);
  EXPECT_EQ(Params(flora, 4), Text("flora"));
  set_user_steps({
      [] { TypeInto(0, "shrubs"); },
      [] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  EXPECT_EQ(Edit(flora), 0);
  EXPECT_EQ(Params(flora, 4), Text("shrubs"));
}

}  // namespace
