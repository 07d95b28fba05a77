// The dialog framework: routing and results of the dialog procedure, the modal loop, the
// utility operations and the pickers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "h_modal_dialog.h"
#include "window_utils.h"

using namespace plat;
using namespace dialog_test;

namespace {

// Drives a dialog through window messages, scripted user steps and queued picker answers, then
// compares results, window state and an ordered call log. The handlers are static functions, so
// they report through the shared g_calls list, which the fixture empties before each test. A
// dialog gets its handler table first and its window second, through Create or the blocking Run;
// messages to that window then reach the handlers by command id, notification id or message
// number. The utility tests start from a dialog that already has its window and read the controls
// back by message or by the dialog's own getters.
std::vector<std::string> g_calls;

// idles counts OnIdle calls during Run, and accept_close decides what the Close handler answers.
// The handlers return odd values such as 55 and 9 so that a handler result leaking into the
// message result would show up in the comparisons.
struct t_routed : h_modal_dialog {
  int idles = 0;
  bool accept_close = true;
  void OnIdle() override { ++idles; }

  static int32_t Command(h_dialog*, t_window, t_wparam wp, t_lparam) {
    g_calls.push_back("command " + std::to_string(lo_word(wp)));
    return 55;
  }
  static int32_t CommandMessage(h_dialog*, t_window, t_wparam, t_lparam) {
    g_calls.push_back("message WM_COMMAND");
    return 7;
  }
  static int32_t Notify(h_dialog*, t_window, t_wparam code, t_lparam lp) {
    // The notification code arrives in an unsigned message parameter. Casting it to int32_t turns
    // NM_CLICK back into -2, which is how it appears in the expected log.
    g_calls.push_back("notify " + std::to_string(static_cast<int32_t>(code)) + " " +
                      std::to_string(reinterpret_cast<const t_nmhdr*>(lp)->id_from));
    return 9;
  }
  static int32_t Close(h_dialog* d, t_window, t_wparam, t_lparam) {
    g_calls.push_back("close");
    // The downcast holds because this handler is registered on t_routed objects alone. A result of
    // 1 lets the dialog close and 0 keeps it open.
    return static_cast<t_routed*>(d)->accept_close ? 1 : 0;
  }
};

class DialogTest : public UiFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first. The log is a namespace-scope variable that outlives a test, so
    // entries from an earlier test would otherwise break the exact comparisons.
    UiFixture::SetUp();
    g_calls.clear();
  }
};

TEST_F(DialogTest, CommandsNotificationsAndMessagesRouteByTheirMapsAndResultRules) {
  t_routed d;
  const t_dialog_handler table[] = {
      {ID_CLOSE, DH_COMMAND, &t_routed::Command},
      {ID_VIEW, DH_NOTIFY, &t_routed::Notify},
  };
  d.AddHandlers(table, 2);
  ASSERT_TRUE(d.Create(TEST_TEMPLATE, &res, nullptr));
  EXPECT_EQ(res.last_type, RT_DIALOG);
  t_window w = d.GetWindow();
  ASSERT_TRUE(w);
  // A command with or without a handler answers 1; the handler's own result is not used.
  EXPECT_EQ(send_message(w, WM_COMMAND, make_wparam(ID_CLOSE, BN_CLICKED), 0), 1);
  EXPECT_EQ(send_message(w, WM_COMMAND, make_wparam(99, 0), 0), 1);
  // The header names the sending control, its id and the code. Routing goes by the id, and the
  // handler receives the code in its first parameter.
  t_nmhdr hdr{get_dlg_item(w, ID_VIEW), ID_VIEW, NM_CLICK};
  EXPECT_EQ(send_message(w, WM_NOTIFY, ID_VIEW, reinterpret_cast<t_lparam>(&hdr)), 1);
  // Any other message without a handler answers 0.
  EXPECT_EQ(send_message(w, WM_USER + 5, 0, 0), 0);
  // Command 99 and the WM_USER message leave no entry, so the log holds just the two handled
  // messages.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"command 14", "notify -2 12"}));

  // A message handler for WM_COMMAND runs after the command handler and gives the result.
  g_calls.clear();
  const t_dialog_handler more[] = {{WM_COMMAND, DH_MESSAGE, &t_routed::CommandMessage}};
  d.AddHandlers(more, 1);
  // The 7 comes from CommandMessage; without a message handler the same command answered 1 above.
  EXPECT_EQ(send_message(w, WM_COMMAND, make_wparam(ID_CLOSE, BN_CLICKED), 0), 7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"command 14", "message WM_COMMAND"}));

  // A window that no dialog holds yields 0, also one made with the procedure but no object.
  EXPECT_EQ(h_dialog::DialogProc(reinterpret_cast<t_window>(&g_calls), WM_COMMAND, 0, 0), 0);
  t_instance module = nullptr;
  // The lookup fills in module, which the direct window creation below needs. The final 0 of that
  // call means no dialog object is passed to the procedure.
  res.find_resource(TEST_TEMPLATE, RT_DIALOG, &module);
  t_window unbound = create_dialog_param(module, TEST_TEMPLATE, nullptr, &h_dialog::DialogProc, 0);
  ASSERT_TRUE(unbound);
  EXPECT_EQ(send_message(unbound, WM_COMMAND, make_wparam(ID_CLOSE, 0), 0), 0);
  // Creating again drops the first window from the dialog: it no longer answers.
  ASSERT_TRUE(d.Create(TEST_TEMPLATE, &res, nullptr));
  EXPECT_NE(d.GetWindow(), w);
  // The dialog still has both WM_COMMAND handlers, so 0 instead of 7 shows that the old window no
  // longer leads to it.
  EXPECT_EQ(send_message(w, WM_COMMAND, make_wparam(ID_CLOSE, 0), 0), 0);
}

TEST_F(DialogTest, ADestroyedDialogObjectIsForgottenByItsWindow) {
  // The handle is declared outside the block so that it outlives the dialog object. A message sent
  // afterwards must not reach the dead object's handlers.
  t_window w;
  {
    t_routed d;
    const t_dialog_handler table[] = {{ID_CLOSE, DH_COMMAND, &t_routed::Command}};
    d.AddHandlers(table, 1);
    ASSERT_TRUE(d.Create(TEST_TEMPLATE, &res, nullptr));
    w = d.GetWindow();
  }
  EXPECT_EQ(send_message(w, WM_COMMAND, make_wparam(ID_CLOSE, 0), 0), 0);
  EXPECT_TRUE(g_calls.empty());
}

// Run blocks until the dialog ends, so everything that happens while it is open is queued
// beforehand as user steps. The first step tries a close that is refused, the second sends a
// command that must be ignored and then a close that is accepted.
TEST_F(DialogTest, RunDisablesCentresAndEndsOnlyOnAnAcceptedClose) {
  t_window app = make_app_window(100, 100, 600, 400);
  t_routed d;
  d.accept_close = false;
  const t_dialog_handler table[] = {
      {WM_CLOSE, DH_MESSAGE, &t_routed::Close},
      {ID_CLOSE, DH_COMMAND, &h_dialog::OnCloseButton},
  };
  d.AddHandlers(table, 2);
  // Kept outside the lambdas because the dialog's own window is null once Run returns, and the
  // handle is still needed to check that the window is gone.
  t_window seen = nullptr;
  set_user_steps({
      [&] {
        seen = d.GetWindow();
        EXPECT_FALSE(is_window_enabled(app));
        EXPECT_NE(get_menu(seen), nullptr);
        t_rect r;
        get_window_rect(seen, r);
        // With a 300 by 200 dialog over a 600 by 400 parent at (100, 100), the corner lands at 100
        // + 150 = 250 and 100 + 100 = 200.
        EXPECT_EQ(r.left, 100 + (600 - 300) / 2);
        EXPECT_EQ(r.top, 100 + (400 - 200) / 2);
        user_click(get_dlg_item(seen, ID_CLOSE));  // refused
      },
      [&] {
        EXPECT_TRUE(is_window(seen));
        // The change takes effect at the next close request, because the handler reads the flag
        // when it is called.
        d.accept_close = true;
        // A command that is not a click does not close.
        send_message(seen, WM_COMMAND, make_wparam(ID_CLOSE, 5),
                     reinterpret_cast<t_lparam>(get_dlg_item(seen, ID_CLOSE)));
        EXPECT_TRUE(is_window(seen));
        user_click(get_dlg_item(seen, ID_CLOSE));
      },
  });
  EXPECT_EQ(d.Run(TEST_TEMPLATE, &res, app, TEST_MENU), 0);
  // Two entries for three attempts: the refused click and the accepted click. The command with
  // code 5 never got as far as the close handler.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"close", "close"}));
  EXPECT_FALSE(is_window(seen));
  EXPECT_EQ(d.GetWindow(), nullptr);
  EXPECT_TRUE(is_window_enabled(app));
  EXPECT_EQ(get_active_window(), app);
  EXPECT_GT(d.idles, 0);

  // A template the provider does not have: 1, and the parent is left alone.
  t_routed missing;
  // Failure is told apart from a normal end by the result, 1 against 0. A null resource provider
  // is treated the same way as an unknown template id.
  EXPECT_EQ(missing.Run(777, &res, app, 0), 1);
  EXPECT_TRUE(is_window_enabled(app));
  EXPECT_EQ(missing.Run(TEST_TEMPLATE, nullptr, app, 0), 1);
}

// Half the size difference is added to the parent's corner, with integer division: -50 + 61 / 2 =
// -20 and 10 + 31 / 2 = 25. Without a parent the screen takes its place, giving (1000 - 40) / 2 =
// 480 and (800 - 20) / 2 = 390.
TEST_F(DialogTest, CenterWindowUsesTheParentOrTheScreen) {
  set_screen_size(1000, 800);
  t_window parent = make_app_window(-50, 10, 101, 51);
  t_window w = make_app_window(0, 0, 40, 20);
  CenterWindow(parent, w);
  t_rect r;
  get_window_rect(w, r);
  EXPECT_EQ(r.left, -50 + (101 - 40) / 2);
  EXPECT_EQ(r.top, 10 + (51 - 20) / 2);
  EXPECT_EQ(r.width(), 40);
  CenterWindow(nullptr, w);
  get_window_rect(w, r);
  EXPECT_EQ(r.left, 480);
  EXPECT_EQ(r.top, 390);
}

class DialogUtilityTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests below can
    // rely on the window being there.
    ASSERT_TRUE(d.Create(TEST_TEMPLATE, &res, nullptr));
  }
  t_routed d;
};

TEST_F(DialogUtilityTest, ListAndComboBoxesFillSelectAndRead) {
  EXPECT_EQ(d.GetListSelText(ID_LIST), "");
  d.FillListBox(ID_LIST, {"a", "b", "c"}, 2);
  EXPECT_EQ(d.GetListSelText(ID_LIST), "c");
  // Filling replaces the old content, so the count is 2 and not 5. An index of -1 leaves nothing
  // selected, which reads back as an empty string.
  d.FillListBox(ID_LIST, {"x", "y"}, -1);
  EXPECT_EQ(send_message(d.GetItem(ID_LIST), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(d.GetListSelText(ID_LIST), "");
  // With duplicates the last match wins: "b" stands at 1 and 3, and 3 is selected. A null or
  // unknown text falls back to the first entry.
  struct {
    const char* select;
    int expected;
  } cases[] = {{"b", 3}, {nullptr, 0}, {"zz", 0}, {"c", 2}};
  for (auto c : cases) {
    d.FillListBoxSel(ID_LIST, {"a", "b", "c", "b"}, c.select);
    EXPECT_EQ(send_message(d.GetItem(ID_LIST), LB_GETCURSEL, 0, 0), c.expected) << (c.select ? c.select : "null");
  }
  // Combo boxes follow the same rule: "one" is at 0 and 2, so 2 is selected, and an unknown text
  // selects entry 0.
  d.FillComboBoxById(ID_COMBO, {"one", "two", "one"}, "one");
  EXPECT_EQ(send_message(d.GetItem(ID_COMBO), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(d.GetComboSelText(ID_COMBO), "one");
  d.FillComboBoxById(ID_COMBO, {"one", "two"}, "none");
  EXPECT_EQ(d.GetComboSelText(ID_COMBO), "one");
  send_message(d.GetItem(ID_COMBO), CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(d.GetComboSelText(ID_COMBO), "");
}

TEST_F(DialogUtilityTest, ListViewColumnsAndCellsFillAndReadBack) {
  const char* titles[] = {"Name", "Value", "Note"};
  // Column widths are shares of the client width: 203 * 0.5 = 101.5 gives 101, 203 * 0.25 = 50.75
  // gives 50, and 203 * 0.1 = 20.3 gives 20.
  const float fractions[] = {0.5f, 0.25f, 0.1f};
  d.InsertColumns(ID_VIEW, titles, 3, fractions);
  t_window view = d.GetItem(ID_VIEW);
  // Client width 203: fractions truncated toward zero.
  EXPECT_EQ(send_message(view, LVM_GETCOLUMNWIDTH, 0, 0), 101);
  EXPECT_EQ(send_message(view, LVM_GETCOLUMNWIDTH, 1, 0), 50);
  EXPECT_EQ(send_message(view, LVM_GETCOLUMNWIDTH, 2, 0), 20);
  std::string longer(1000, 'q');
  d.FillListColumn(ID_VIEW, 0, {"r0", "r1", "r2"});
  // Column 0 made three rows and this fills two of them. Reading the column still returns one
  // entry per row, the last one empty.
  d.FillListColumn(ID_VIEW, 1, {"v0", longer});
  t_strings names, values;
  d.ReadListColumn(ID_VIEW, 0, names);
  d.ReadListColumn(ID_VIEW, 1, values);
  EXPECT_EQ(names, (t_strings{"r0", "r1", "r2"}));
  EXPECT_EQ(values, (t_strings{"v0", longer, ""}));
  EXPECT_EQ(h_dialog::GetListViewText(view, 1, 1).size(), 1000u);
  t_lv_item p;
  p.mask = LVIF_PARAM;
  p.item = 2;
  send_message(view, LVM_GETITEM, 0, reinterpret_cast<t_lparam>(&p));
  // The parameter stored with a row is its index at filling.
  EXPECT_EQ(p.param, 2);

  t_routed other;
  ASSERT_TRUE(other.Create(TEST_TEMPLATE, &res, nullptr));
  // Null fractions share the width equally: 203 / 2 gives 101.
  other.InsertColumns(ID_VIEW, titles, 2, nullptr);
  EXPECT_EQ(send_message(other.GetItem(ID_VIEW), LVM_GETCOLUMNWIDTH, 1, 0), 101);
}

TEST_F(DialogUtilityTest, EditLinesAndEnabling) {
  set_window_text(d.GetItem(ID_EDIT), "first line\r\nsecond");
  EXPECT_EQ(d.ReadEditLineById(ID_EDIT, 0), "first line");
  EXPECT_EQ(h_dialog::ReadEditLine(d.GetItem(ID_EDIT), 1), "second");
  EXPECT_EQ(d.ReadEditLineById(ID_EDIT, 2), "");
  set_window_text(d.GetItem(ID_EDIT), "");
  EXPECT_EQ(d.ReadEditLineById(ID_EDIT, 0), "");
  const uint32_t ids[] = {ID_LIST, ID_CLOSE};
  d.EnableItems(ids, 2, false);
  EXPECT_FALSE(is_window_enabled(d.GetItem(ID_LIST)));
  EXPECT_FALSE(is_window_enabled(d.GetItem(ID_CLOSE)));
  EXPECT_TRUE(is_window_enabled(d.GetItem(ID_OTHER)));
  d.EnableItems(ids, 2, true);
  EXPECT_TRUE(is_window_enabled(d.GetItem(ID_LIST)));
}

TEST_F(DialogUtilityTest, MakeFilterSplitsTrimsAndEndsWithTwoNuls) {
  auto block = h_dialog::MakeFilter("All files *.*, *.*");
  // The explicit length keeps the embedded NULs: 13 + 1 for the title, 3 + 1 for the pattern and
  // the two closing NULs make 20.
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string("All files *.*\0*.*\0\0\0", 20));
  block = h_dialog::MakeFilter(" Cache files *.ca ,\t*.ca, All files *.*, *.*");
  EXPECT_EQ(std::string(block.begin(), block.end()),
            std::string("Cache files *.ca\0*.ca\0All files *.*\0*.*\0\0\0", 42));
}

TEST_F(DialogUtilityTest, PickColorKeepsAlphaAndTheCustomColours) {
  // Cancel returns the input unchanged.
  EXPECT_EQ(d.PickColor(0x80FF0000), 0x80FF0000u);
  t_ui_answer a;
  a.kind = t_ui_answer::COLOR;
  a.ok = true;
  // The chooser keeps blue in the high byte and red in the low one, while PickColor takes alpha,
  // red, green, blue. The answer therefore becomes 4488CC, with the alpha 80 of the input put back
  // in front.
  a.color = 0x00CC8844;  // blue CC, green 88, red 44
  a.custom = {{5, 0x00112233}};
  push_ui_answer(a);
  EXPECT_EQ(d.PickColor(0x80FF0000), 0x804488CCu);
  // What the chooser showed: the start colour, which is also custom colour 0.
  EXPECT_EQ(ui_shown_log().back().substr(0, 30), "choose_color: 0000ff custom: 0");
  // The custom colours the user changed are there the next time.
  EXPECT_EQ(d.PickColor(0x01020304), 0x01020304u);
  // Custom colour 0 is overwritten with the new start colour, 01020304 shown as 040302, while slot
  // 5 keeps the value from the earlier answer.
  EXPECT_EQ(ui_shown_log().back(),
            "choose_color: 040302 custom: 040302 000000 000000 000000 000000 112233 000000 000000 000000 000000 "
            "000000 000000 000000 000000 000000 000000");
}

TEST_F(DialogUtilityTest, PickersReplaceThePathOnlyOnOkAndRestoreTheCurrentFolder) {
  auto cwd = std::filesystem::current_path();
  std::string path = "old";
  // No answer is queued yet, which counts as a cancel.
  EXPECT_FALSE(h_dialog::PickFolder(path));
  EXPECT_EQ(path, "old");
  t_ui_answer f;
  f.kind = t_ui_answer::FOLDER;
  f.ok = true;
  f.path = "/data/levels";
  push_ui_answer(f);
  EXPECT_TRUE(h_dialog::PickFolder(path));
  // The chosen folder comes back with a slash added at the end.
  EXPECT_EQ(path, "/data/levels/");

  t_ui_answer o;
  o.kind = t_ui_answer::OPEN_FILE;
  o.ok = true;
  o.path = "/data/a.ca";
  push_ui_answer(o);
  path = "x";
  EXPECT_FALSE(h_dialog::PickSaveFile(path, "Cache files *.ca, *.ca"));  // the answer is not for saving
  // The refused save left the queued answer in place, so the open picker can still take it.
  EXPECT_TRUE(h_dialog::PickOpenFile(path, "Cache files *.ca, *.ca"));
  EXPECT_EQ(path, "/data/a.ca");
  o.kind = t_ui_answer::SAVE_FILE;
  o.path = std::string(2048, 's');  // does not fit the 2048-character buffer with its terminator
  push_ui_answer(o);
  EXPECT_FALSE(h_dialog::PickSaveFile(path, "All files *.*, *.*"));
  EXPECT_EQ(path, "/data/a.ca");
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  // The save picker was shown the caller's current path as its starting value, and that path also
  // survives the failed call.
  EXPECT_EQ(ui_shown_log().back(), "save_file: /data/a.ca");
}

}  // namespace
