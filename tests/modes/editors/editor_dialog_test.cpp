// The editors' dialog frame: its number reading, its control operations over a real dialog
// window, and a modal run closed by OK through the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "editors/h_editor_dialog.h"
#include "i_resman.h"
#include "ui_controls.h"
#include "ui_user.h"
#include "ui_window.h"

using namespace plat;

namespace {

// This id is registered by t_frame_resman and asked for by Create and Run, so all of them must use
// this one constant.
constexpr uint32_t TEMPLATE = 950;
// These must equal the control ids in the dialog text below, because the tests reach the controls
// by number.
enum : uint32_t { ID_TEXT = 1059, ID_CHOICE = 1070, ID_CHECK = 1106 };

constexpr const char* FRAME_DIALOG = R"(dialog 0 0 300 200 0x90C80000 "Frame"
control 1059 "EDIT" 0x00810080 8 8 120 20 ""
control 1070 "COMBOBOX" 0x00210003 8 36 120 200 ""
control 1106 "BUTTON" 0x00010003 8 64 120 20 "Switch"
control 1112 "EDIT" 0x00810080 8 92 60 20 ""
control 1111 "EDIT" 0x00810080 76 92 60 20 ""
control 1061 "BUTTON" 0x00010000 140 170 70 20 "Delete"
control 1 "BUTTON" 0x00010001 220 170 70 20 "OK"
)";

// Serves the one dialog text from a module it owns. find_resource hands out a pointer to that
// member, so this object has to outlive every use of the pointer.
class t_frame_resman : public i_resman {
 public:
  t_frame_resman() : i_resman(nullptr, "i_resman:frame", OF_CACHED) {
    m_module.name = "frame";
    m_module.entries.push_back({RT_DIALOG, TEMPLATE, FRAME_DIALOG});
  }
  // Returns 0 when found and 1 when not. The module pointer is written in both cases without a
  // null check, so callers must pass a real one.
  int32_t find_resource(uint32_t id, uint32_t type, t_instance* module) override {
    const bool found = m_module.find(type, id) != nullptr;
    *module = found ? &m_module : nullptr;
    return found ? 0 : 1;
  }

 private:
  t_resource_module m_module;
};

// A dialog as the editors write them: one table for the class, OK reads the position and closes.
class t_position_dialog : public h_editor_dialog {
 public:
  // Table is static, so it can be called here before the base and the members of this object
  // exist.
  t_position_dialog() : h_editor_dialog(Table(), ROWS) {}
  float x = 0.0f;
  float z = 0.0f;
  int closes = 0;

 private:
  // Must equal the number of rows in the table: a larger value would leave zeroed rows at the end,
  // a smaller one does not compile.
  static constexpr size_t ROWS = 3;
  // The table is built on the first call and shared by all objects of the class. Its handlers are
  // therefore static functions that get their object as the h_dialog argument and cast it down.
  static const t_dialog_handler* Table() {
    static const t_dialog_handler table[ROWS] = {
        {WM_INITDIALOG, DH_MESSAGE, &t_position_dialog::OnInit},
        {WM_CLOSE, DH_MESSAGE, &t_position_dialog::OnClose},
        {EDITOR_ID_OK, DH_COMMAND, &t_position_dialog::OnOk},
    };
    return table;
  }
  static int32_t OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
    auto* self = static_cast<t_position_dialog*>(d);
    self->ShowPosition(12.345f, -7.0f);
    self->ShowItem(EDITOR_ID_DELETE, false);
    return 1;
  }
  static int32_t OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
    ++static_cast<t_position_dialog*>(d)->closes;
    return 1;
  }
  // Notifications of the button other than a click are turned away with 0. The fields are read
  // before Close, while their controls still exist.
  static int32_t OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* self = static_cast<t_position_dialog*>(d);
    self->ReadPosition(self->x, self->z);
    self->Close();
    return 1;
  }
};

TEST(EditorDialogFrameTest, LeadingNumberReadsTheDecimalNumberAtTheStart) {
  // Reading stops at the first character that cannot continue a decimal number: "7,5" gives 7 and
  // "1.5.3" gives 1.5. Hexadecimal, "inf" and "nan", which strtod would accept, must give 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5}, {"  -3.25 m", -3.25}, {"+4", 4.0},    {"0x10", 0.0}, {"abc", 0.0}, {"", 0.0},
      {".5", 0.5},    {"1e2", 100.0},       {"7,5", 7.0},   {"inf", 0.0},  {"-", 0.0},   {"--5", 0.0},
      {"15.0", 15.0}, {"-1.0", -1.0},       {"1.5.3", 1.5}, {"nan", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(h_editor_dialog::LeadingNumber(c.text), c.value) << c.text;
}

class EditorDialogTest : public dialog_test::UiFixture {
 protected:
  // A fixture member, so it outlives the dialogs that the test bodies create on the stack.
  t_frame_resman frame_res;
};

TEST_F(EditorDialogTest, ControlOperationsWriteAndReadTheControls) {
  t_position_dialog d;
  ASSERT_TRUE(d.Create(TEMPLATE, &frame_res, nullptr));
  // OnInit has already run inside Create. The float 12.345f lies slightly above 12.345, so two
  // decimals give 12.35.
  EXPECT_EQ(d.GetText(EDITOR_ID_POS_X), "12.35");
  EXPECT_EQ(d.GetText(EDITOR_ID_POS_Z), "-7.00");
  EXPECT_FALSE(d.IsItemShown(EDITOR_ID_DELETE));
  d.ShowItem(EDITOR_ID_DELETE, true);
  EXPECT_TRUE(d.IsItemShown(EDITOR_ID_DELETE));

  d.SetNumber(ID_TEXT, 0.007, "%.5f");
  EXPECT_EQ(d.GetText(ID_TEXT), "0.00700");
  EXPECT_FLOAT_EQ(d.ReadNumber(ID_TEXT), 0.007f);
  d.SetText(ID_TEXT, "-45 degrees");
  EXPECT_FLOAT_EQ(d.ReadNumber(ID_TEXT), -45.0f);
  EXPECT_EQ(d.ReadWhole(ID_TEXT), -45);
  d.SetText(ID_TEXT, "1e30");
  EXPECT_EQ(d.ReadWhole(ID_TEXT), 0);  // out of range of a whole number

  d.FillCombo(ID_CHOICE, {"none", "cave", "arena"}, 1);
  EXPECT_EQ(d.ComboCount(ID_CHOICE), 3);
  EXPECT_EQ(d.ComboChoice(ID_CHOICE), 1);
  d.SelectCombo(ID_CHOICE, 2);
  EXPECT_EQ(d.ComboChoice(ID_CHOICE), 2);
  // Filling again replaces the old entries, so the count falls from 3 to 1, and -1 leaves nothing
  // selected.
  d.FillCombo(ID_CHOICE, {"a"}, -1);
  EXPECT_EQ(d.ComboCount(ID_CHOICE), 1);
  EXPECT_EQ(d.ComboChoice(ID_CHOICE), -1);

  EXPECT_FALSE(d.IsChecked(ID_CHECK));
  d.SetChecked(ID_CHECK, true);
  EXPECT_TRUE(d.IsChecked(ID_CHECK));
  // The dialog's table has no row for this control; its automatic check box style alone makes the
  // click toggle it.
  user_click(d.GetItem(ID_CHECK));
  EXPECT_FALSE(d.IsChecked(ID_CHECK));

  EXPECT_TRUE(d.IsItemEnabled(ID_TEXT));
  d.EnableItem(ID_TEXT, false);
  EXPECT_FALSE(d.IsItemEnabled(ID_TEXT));

  // The chooser answers a Win32 colour (red low); the frame gives it opaque as 0xFFRRGGBB.
  uint32_t custom[16] = {};
  t_ui_answer pick;
  pick.kind = t_ui_answer::COLOR;
  pick.ok = true;
  // Blue 0x56, green 0x34 and red 0x12 swap ends and gain full alpha, which gives 0xFF123456.
  pick.color = 0x563412;
  push_ui_answer(pick);
  uint32_t chosen = 0;
  EXPECT_TRUE(d.PickOpaqueColor(0x00ABCDEF, custom, chosen));
  EXPECT_EQ(chosen, 0xFF123456u);
  EXPECT_EQ(custom[0], 0xEFCDABu);  // the start colour, as a Win32 colour
  // The answer still carries a colour, but a cancelled choice must leave the earlier value in
  // place.
  pick.ok = false;
  push_ui_answer(pick);
  EXPECT_FALSE(d.PickOpaqueColor(0xFF000000u, custom, chosen));
  EXPECT_EQ(chosen, 0xFF123456u);
}

TEST_F(EditorDialogTest, OkInAModalRunStoresAndClosesThroughTheFrame) {
  const t_window app = dialog_test::make_app_window();
  t_position_dialog first;
  // Run does not return until the dialog closes, so the user's actions are queued beforehand. The
  // first step replaces the position that OnInit wrote, the second clicks OK.
  set_user_steps({
      [&] {
        set_window_text(first.GetItem(EDITOR_ID_POS_X), "100.5");
        set_window_text(first.GetItem(EDITOR_ID_POS_Z), "-20");
      },
      [&] { user_click(first.GetItem(EDITOR_ID_OK)); },
  });
  EXPECT_EQ(first.Run(TEMPLATE, &frame_res, app, 0), 0);
  EXPECT_FLOAT_EQ(first.x, 100.5f);
  EXPECT_FLOAT_EQ(first.z, -20.0f);
  EXPECT_EQ(first.closes, 1);
  EXPECT_EQ(first.GetWindow(), nullptr);
  EXPECT_TRUE(is_window_enabled(app));
  // Closing without OK stores nothing; the class's table serves the second object as well.
  t_position_dialog second;
  // No steps are queued for this run, yet WM_CLOSE still arrives once. OnOk never runs, so x stays
  // 0 although the field showed 12.35.
  EXPECT_EQ(second.Run(TEMPLATE, &frame_res, app, 0), 0);
  EXPECT_EQ(second.closes, 1);
  EXPECT_FLOAT_EQ(second.x, 0.0f);
  // Close without a window does nothing.
  second.Close();
}

}  // namespace
