// The material object's property dialog, driven by a scripted user.
#include <gtest/gtest.h>

#include <cmath>

#include "mat_world.h"
#include "prop_dialog_user.h"
#include "prop_fixture.h"

namespace {

using namespace plat;

// Runs the material object's property dialog from start to finish: each test queues user steps,
// then opens the dialog through Edit, and the steps type into rows and press OK or Cancel. The
// outcome is read back from the object's saved parameters or its live table, not from the dialog.
// Steps must be queued before Edit, since they act on the dialog it opens.
class MaterialEditTest : public ::testing::Test, protected dialog_test::t_prop_dialog_user {
 protected:
  void SetUp() override {
    reset_ui();
    register_class("material_app", &AppProc);
    app = create_window("material_app", "App", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0);
    set_active_window(app);
  }
  void TearDown() override { reset_ui(); }

  int32_t Edit() { return SendEdit(w.mat, &res, app); }
  float Angle() {
    const std::string p = MatParams(w.mat);
    float a;
    // Word 20 of the 22 that follow the table (960 bytes) and the eight key colours (32 bytes),
    // hence 992; it is held in radians.
    std::memcpy(&a, p.data() + 992 + 20 * 4, 4);
    return a;
  }

  t_mat_world w;
  t_prop_resman res;
  t_window app = nullptr;
};

TEST_F(MaterialEditTest, ItemsInOrderWithTheAngleInDegrees) {
  set_user_steps({
      [] {
        ASSERT_TRUE(Dialog());
        // 22 parameter rows, 15 materials of 16 rows each and 8 key colours: 22 + 240 + 8 = 270.
        ASSERT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), 270);
        const std::pair<int32_t, const char*> labels[] = {
            {0, "Error color amount"},
            {3, "Initial generator's size power of 2"},
            {8, "Max burn's once"},
            {15, "Radiosity seed"},
            {20, "Radiosity angle"},
            {21, "Highlight color"},
            {23, "    Rotation resistance"},
            {30, "    Errosion max"},
            {36, "    Gradient max"},
            {37, "    Flags"},
            {262, "Color #1"},
            {269, "Color #8"},
        };
        for (const auto& [row, label] : labels) EXPECT_EQ(Cell(row, 1), label) << row;
        // The material records' first items: the number, right-aligned, and the choices.
        EXPECT_NE(Cell(22, 1).find("1. Material id"), std::string::npos);
        EXPECT_NE(Cell(22 + 14 * 16, 1).find("15. Material id"), std::string::npos);
        EXPECT_EQ(Cell(22), "grass");
        // Material rows start at 22 + 16 * id, so water, id 8, starts at row 150.
        EXPECT_EQ(Cell(22 + 8 * 16), "water");
        EXPECT_EQ(Cell(20), "90");
        EXPECT_EQ(Cell(8, 3), "10");
        EXPECT_EQ(Cell(8, 4), "100000");
        EXPECT_EQ(Cell(25, 3), "1e-05");
      },
      [] { TypeInto(20, "45"); },
      [] { TypeInto(8, "3"); },
      [] { TypeInto(23, "7"); },
      [] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_NEAR(Angle(), 0.78539819f, 1e-6f);
  EXPECT_FLOAT_EQ(w.mat->get_material(MAT_GRASS)->rotation_resistance, 2.0f);  // clamped
  const std::string p = MatParams(w.mat);
  uint32_t burns;
  std::memcpy(&burns, p.data() + 992 + 8 * 4, 4);
  // The typed 3 is raised to 10, the lower limit shown in column 3 of that row.
  EXPECT_EQ(burns, 10u);
}

TEST_F(MaterialEditTest, CancelKeepsTheAngle) {
  // An angle that degrees do not show exactly.
  const float odd = 1.2345678f;
  std::string bytes = SavedBytes(w.mat);
  // The angle is the last word but one, so it starts 8 bytes before the end.
  std::memcpy(&bytes[bytes.size() - 8], &odd, 4);
  // Edit and Angle go through w.mat, so both now work on the new object.
  w.mat = w.Mat("odd", &bytes);
  ASSERT_EQ(Angle(), odd);
  const std::string before = MatParams(w.mat);
  set_user_steps({
      [] { TypeInto(20, "10"); },
      [] { TypeInto(0, "0.25"); },
      [] { user_click(get_dlg_item(Dialog(), PROP_CANCEL_ID)); },
  });
  EXPECT_EQ(Edit(), 0);
  // Comparing the whole block also shows that the amount typed into row 0 was dropped.
  EXPECT_EQ(MatParams(w.mat), before);
  // OK without a change keeps it too.
  set_user_steps({[] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); }});
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(Angle(), odd);
}

}  // namespace
