// The seams the desktop presenter stands on: one change signal for every change to a record
// (including the changes that pass no message), the list of top-level windows, and a headless
// layer that behaves as before when no presenter runs.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui_controls.h"
#include "ui_desktop.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// Each test starts from a reset UI holding one dialog with three controls, and the listener adds
// every window it is told about to heard. The listener is set only after the dialog exists, so the
// changes of building it are not in the set.
class ChangeSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    plat::t_dialog_template tmpl;
    ASSERT_TRUE(plat::parse_dialog_template(R"(dialog 0 0 200 100 0x90C80000 "Signals"
control 1 "BUTTON" 0x00020009 8 8 80 20 "First"
control 2 "BUTTON" 0x00000009 8 32 80 20 "Second"
control 3 "EDIT" 0x00810080 8 56 80 20 ""
)",
                                            tmpl));
    dialog = plat::create_dialog_indirect(tmpl, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    // The callback holds this, so it must not outlive the fixture; TearDown takes it away before
    // it resets the UI, and nothing that reset does can reach heard through it.
    plat::set_change_listener([this](plat::t_window w) { heard.insert(w); });
  }
  void TearDown() override {
    plat::set_change_listener(nullptr);
    plat::reset_ui();
  }
  plat::t_window dialog = nullptr;
  // A set keeps neither order nor count: a window signalled twice is there once. Null can be a
  // member and stands for a menu edit that belongs to no window.
  std::set<plat::t_window> heard;
};

// The cases share one dialog and one menu and must run in their order: the second checks the radio
// button that the third unchecks, and item 41 is added before it is removed.
TEST_F(ChangeSignal, EveryKindOfChangeIsHeardForTheWindowItChanged) {
  plat::t_window first = plat::get_dlg_item(dialog, 1), second = plat::get_dlg_item(dialog, 2),
                 edit = plat::get_dlg_item(dialog, 3);
  plat::t_menu menu = plat::create_menu();
  plat::t_menu file = plat::create_popup_menu();
  plat::append_menu(menu, plat::MF_POPUP, reinterpret_cast<uintptr_t>(file), "File");
  plat::append_menu(file, plat::MF_STRING, 40, "Open");
  struct t_case {
    const char* what;
    std::function<void()> change;
    plat::t_window expected;  // null: a menu edit, heard without a window
  };
  const t_case cases[] = {
      {"text set by message", [&] { plat::set_window_text(edit, "typed"); }, edit},
      {"a radio button checked", [&] { plat::send_message(first, plat::BM_SETCHECK, plat::BST_CHECKED); }, first},
      // The click on the second radio button unchecks the first without a message to it.
      {"a radio sibling unchecked by a click", [&] { plat::user_click(second); }, first},
      {"the style set without a message",
       [&] { plat::set_window_long(edit, plat::GWL_STYLE, plat::get_window_long(edit, plat::GWL_STYLE) | 0x0800); },
       edit},
      {"a menu given to the window", [&] { plat::set_menu(dialog, menu); }, dialog},
      {"a menu item checked", [&] { plat::check_menu_item(menu, 40, plat::MF_CHECKED); }, nullptr},
      {"a menu item greyed", [&] { plat::enable_menu_item(menu, 40, plat::MF_GRAYED); }, nullptr},
      {"a menu item added", [&] { plat::append_menu(file, plat::MF_STRING, 41, "Save"); }, nullptr},
      {"a menu item removed", [&] { plat::delete_menu(menu, 41, plat::MF_BYCOMMAND); }, nullptr},
      {"a control hidden", [&] { plat::show_window(edit, plat::SW_HIDE); }, edit},
      {"a control disabled", [&] { plat::enable_window(second, false); }, second},
      {"a control moved", [&] { plat::move_window(edit, 4, 4, 40, 20); }, edit},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so a signal left from building the menus or from an earlier case
    // cannot satisfy this one. The check asks only that the expected window is among those heard;
    // others may be heard too.
    heard.clear();
    c.change();
    EXPECT_TRUE(heard.count(c.expected));
  }
  // The second case checked this button and no later case checks it again, so finding it unchecked
  // shows that the click on its sibling really changed it.
  ASSERT_EQ(plat::send_message(first, plat::BM_GETCHECK), plat::BST_UNCHECKED);
}

TEST_F(ChangeSignal, AWindowThatEndsIsHeardBeforeItGoes) {
  plat::t_window edit = plat::get_dlg_item(dialog, 3);
  // Only the dialog is destroyed by name; the edit goes with it as its child and must be signalled
  // as well. The set holds bare handles, so looking them up afterwards touches no ended window.
  plat::destroy_window(dialog);
  EXPECT_TRUE(heard.count(dialog));
  EXPECT_TRUE(heard.count(edit));
}

TEST(TopLevelWindows, AreListedInZOrderWithTheLastShownOnTop) {
  plat::reset_ui();
  plat::t_window a = plat::create_window("STATIC", "a", plat::WS_VISIBLE, 0, 0, 8, 8, nullptr, 0);
  plat::t_window b = plat::create_window("STATIC", "b", plat::WS_VISIBLE, 0, 0, 8, 8, nullptr, 0);
  plat::t_window child = plat::create_window("STATIC", "c", plat::WS_CHILD | plat::WS_VISIBLE, 0, 0, 4, 4, a, 0);
  ASSERT_NE(child, nullptr);
  // The list runs from the bottom to the top, so b, created last, stands at the end. The child of
  // a is left out although it is visible.
  EXPECT_EQ(plat::top_level_windows(), (std::vector<plat::t_window>{a, b}));
  // Showing a window that is already visible still raises it: a moves from the front of the list
  // to its end.
  plat::show_window(a, plat::SW_SHOWNORMAL);
  EXPECT_EQ(plat::top_level_windows(), (std::vector<plat::t_window>{b, a}));
  plat::reset_ui();
}

TEST(Headless, NoPersonIsPresentSoAWaitingDialogIsClosedByTheSimulatedUserAsBefore) {
  plat::reset_ui();
  EXPECT_FALSE(plat::desktop_running());
  EXPECT_FALSE(plat::person_present());
  plat::t_window box = plat::create_window(plat::UI_CLASS_DIALOG, "wait", plat::WS_VISIBLE, 0, 0, 8, 8, nullptr, 0);
  ASSERT_NE(box, nullptr);
  plat::t_message msg;
  // The test posts nothing itself, so the message that comes out is the close made up for the
  // waiting dialog.
  ASSERT_TRUE(plat::peek_message(msg, nullptr, plat::PM_REMOVE));
  EXPECT_EQ(msg.window, box);
  EXPECT_EQ(msg.message, plat::WM_CLOSE);
  // Boxes and pickers answer as a user who cancels.
  EXPECT_EQ(plat::message_box(nullptr, "Are you sure?", "Editor", plat::MB_YESNO), plat::IDNO);
  plat::t_open_file_name ofn;
  EXPECT_FALSE(plat::get_open_file_name(ofn));
  plat::reset_ui();
}

}  // namespace
