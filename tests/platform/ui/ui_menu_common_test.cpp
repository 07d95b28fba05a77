// Menus, message boxes, the common pickers and the user who gives up on a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_user.h"

using namespace plat;

namespace {

// Drives menus, message boxes, pickers and dialogs through a simulated user, with no real input. A
// menu command sent to a window comes back through app_proc into g_commands, while closing_dialog
// counts close requests in g_closes and obeys g_accept_close. Answers for boxes and pickers must
// be queued with push_ui_answer before the call that takes them. The globals outlive a single
// test, so the fixture resets them together with the window system before each one.
std::vector<uint32_t> g_commands;
int g_closes = 0;
bool g_accept_close = true;

t_lresult app_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  if (msg == WM_COMMAND) g_commands.push_back(lo_word(wp));
  return def_window_proc(w, msg, wp, lp);
}

t_lresult closing_dialog(t_window w, uint32_t msg, t_wparam, t_lparam) {
  if (msg == WM_CLOSE) {
    ++g_closes;
    // Destroying the window and posting the quit happen only here, so with the flag off a close is
    // counted and marked as handled, yet the dialog stays and its loop gets no quit from this
    // procedure.
    if (g_accept_close) {
      destroy_window(w);
      post_quit_message(0);
    }
    return 1;
  }
  return msg == WM_INITDIALOG ? 1 : 0;
}

class UiMenuCommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_ui();
    g_commands.clear();
    g_closes = 0;
    g_accept_close = true;
    register_class("menu_app", &app_proc);
  }
  void TearDown() override { reset_ui(); }
};

// A separator takes up a position like an item does, so "Quit" is at position 2 of "File", and the
// bar itself counts just its two popups.
constexpr const char* MENU = R"(menu
popup "File"
  item 10 "Open"
  separator
  item 11 "Quit" grayed
end
popup "View"
  item 20 "Grid" checked
end
)";

TEST_F(UiMenuCommonTest, MenusLoadCheckEnableInsertDeleteAndSendCommands) {
  std::string error;
  t_menu menu = load_menu_text(MENU, &error);
  ASSERT_TRUE(menu) << error;
  EXPECT_EQ(get_menu_item_count(menu), 2);
  t_menu file = get_sub_menu(menu, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(get_menu_item_count(file), 3);
  // Lookup by command searches the sub-menus too: 10 belongs to "File" but is asked for through
  // the bar.
  EXPECT_EQ(get_menu_string(menu, 10, MF_BYCOMMAND), "Open");
  EXPECT_EQ(get_menu_state(menu, 20, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // The result is the state before the change, hence MF_CHECKED from a call that unchecks;
  // enable_menu_item below answers in the same way.
  EXPECT_EQ(check_menu_item(menu, 20, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(get_menu_state(menu, 20, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(check_menu_item(menu, 99, MF_CHECKED), MENU_NOT_FOUND);

  t_window w = create_window("menu_app", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
  ASSERT_TRUE(set_menu(w, menu));
  EXPECT_FALSE(user_menu_command(w, 11));  // grayed
  EXPECT_EQ(enable_menu_item(menu, 11, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_TRUE(user_menu_command(w, 11));
  EXPECT_TRUE(user_menu_command(w, 10));
  // The refused attempt on the grayed item left no trace: the single 11 comes from the second try,
  // after enabling.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{11, 10}));

  EXPECT_TRUE(insert_menu(file, 0, MF_BYPOSITION, 9, "New"));
  EXPECT_TRUE(insert_menu(menu, 11, MF_BYCOMMAND, 12, "Save"));  // before "Quit", in its sub-menu
  // "File" now reads New, Open, separator, Save, Quit, which puts identifier 12 at position 3.
  EXPECT_EQ(get_menu_item_id(file, 0), 9u);
  EXPECT_EQ(get_menu_item_id(file, 3), 12u);
  EXPECT_TRUE(delete_menu(menu, 1, MF_BYPOSITION));  // "View" with its sub-menu
  EXPECT_EQ(get_menu_item_count(menu), 1);
  EXPECT_EQ(get_menu_state(menu, 20, MF_BYCOMMAND), MENU_NOT_FOUND);
  destroy_window(w);  // takes its menu along
  EXPECT_EQ(get_menu_item_count(menu), -1);

  // Two malformed texts: an identifier that is not a number, and an item without the opening
  // "menu" line.
  EXPECT_EQ(load_menu_text("menu\nitem x \"a\"", &error), nullptr);
  EXPECT_EQ(load_menu_text("item 1 \"a\"", &error), nullptr);
  t_resource_module m;
  m.entries.push_back({RT_MENU, 3, MENU});
  EXPECT_NE(load_menu(&m, 3), nullptr);
  EXPECT_EQ(load_menu(&m, 4), nullptr);
}

TEST_F(UiMenuCommonTest, MessageBoxesAnswerAsAUserWhoCancelsUnlessScripted) {
  // Without a script, each box gives the most negative answer its buttons offer: OK when it stands
  // alone, No when there is no Cancel, otherwise Cancel.
  EXPECT_EQ(message_box(nullptr, "Saved", "Editor", MB_OK), IDOK);
  EXPECT_EQ(message_box(nullptr, "Sure?", "Editor", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(message_box(nullptr, "Save?", "Editor", MB_YESNOCANCEL), IDCANCEL);
  t_ui_answer yes;
  yes.button = IDYES;
  push_ui_answer(yes);
  t_ui_answer retry;
  retry.button = IDRETRY;  // not a button of the next box: that box cancels
  push_ui_answer(retry);
  EXPECT_EQ(message_box(nullptr, "Sure?", "Editor", MB_YESNO), IDYES);
  EXPECT_EQ(message_box(nullptr, "Sure?", "Editor", MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(ui_shown_log().size(), 5u);
  EXPECT_EQ(ui_shown_log()[0], "message_box: Editor: Saved");
}

// A process that shows boxes without end keeps a bounded log: its newest lines, in order.
TEST_F(UiMenuCommonTest, TheShownLogKeepsTheNewestLinesOfAnEndlessRun) {
  const size_t boxes = 10 * SHOWN_LOG_KEPT + 7;
  for (size_t i = 0; i < boxes; ++i) message_box(nullptr, std::to_string(i), "Run", MB_OK);
  const auto& shown = ui_shown_log();
  // The size may float between one and two times the limit, so old lines need not be dropped at
  // every new box.
  ASSERT_GE(shown.size(), SHOWN_LOG_KEPT);
  ASSERT_LT(shown.size(), 2 * SHOWN_LOG_KEPT);
  // The numbering must run without a gap up to the last box. Were the limit 100, there would be
  // 1007 boxes, and a log of 107 lines would have to start at "900".
  for (size_t i = 0; i < shown.size(); ++i)
    ASSERT_EQ(shown[i], "message_box: Run: " + std::to_string(boxes - shown.size() + i));
}

TEST_F(UiMenuCommonTest, PickersTakeTheirOwnAnswersAndRespectTheirBuffers) {
  t_open_file_name ofn;
  ofn.file = "start";
  EXPECT_FALSE(get_open_file_name(ofn));  // no answer: cancel
  EXPECT_EQ(ofn.file, "start");

  t_ui_answer folder;
  folder.kind = t_ui_answer::FOLDER;
  folder.ok = true;
  folder.path = "/data/maps/";
  t_ui_answer save;
  save.kind = t_ui_answer::SAVE_FILE;
  save.ok = true;
  save.path = std::string(20, 'x');
  push_ui_answer(save);
  push_ui_answer(folder);  // taken by the folder browser although queued later
  t_browse_info bi;
  // Filled with 300 characters beforehand, so the check below shows that the whole name is
  // replaced by the last part of the path.
  bi.display_name = std::string(300, 'd');
  std::string path;
  ASSERT_TRUE(browse_for_folder(bi, path));
  EXPECT_EQ(path, "/data/maps");
  EXPECT_EQ(bi.display_name, "maps");
  ofn.file_max = 20;  // 19 characters and a terminator: the answer does not fit
  EXPECT_FALSE(get_save_file_name(ofn));

  t_ui_answer color;
  color.kind = t_ui_answer::COLOR;
  color.ok = false;
  // Each pair is a slot and its colour. Slot 16 is one past the end of the array below, whose last
  // index is 15, so the picker must not store it.
  color.custom = {{3, 0x123456}, {16, 1}};
  push_ui_answer(color);
  uint32_t custom[16] = {};
  t_choose_color cc;
  cc.color = 0xFF;
  cc.custom_colors = custom;
  EXPECT_FALSE(choose_color(cc));
  EXPECT_EQ(custom[3], 0x123456u);  // kept although cancelled
  EXPECT_EQ(cc.color, 0xFFu);
}

TEST_F(UiMenuCommonTest, AUserWithoutStepsClosesTheDialogAndARefusingDialogIsLeftAtLast) {
  t_dialog_template t;
  ASSERT_TRUE(parse_dialog_template("dialog 0 0 100 100 0x90C80000 \"d\"", t));
  t_window d = create_dialog_indirect(t, nullptr, &closing_dialog, 0);
  ASSERT_TRUE(d);
  auto loop = [] {
    // The bound turns a loop that would never see WM_QUIT into a failed assertion instead of a
    // hang.
    for (int guard = 0; guard < 1000000; ++guard) {
      t_message m;
      if (!peek_message(m)) continue;
      translate_message(m);
      dispatch_message(m);
      if (m.message == WM_QUIT) return true;
    }
    return false;
  };
  ASSERT_TRUE(loop());
  EXPECT_EQ(g_closes, 1);
  EXPECT_FALSE(is_window(d));

  g_accept_close = false;
  d = create_dialog_indirect(t, nullptr, &closing_dialog, 0);
  // The procedure posts no quit this time, so the WM_QUIT that ends the loop comes from the
  // simulated user, after a single refused close.
  ASSERT_TRUE(loop());
  EXPECT_EQ(g_closes, 2);
  EXPECT_TRUE(is_window(d));
  destroy_window(d);

  // A modeless dialog beside its enabled owner is not the user's to close.
  t_window owner = create_window("menu_app", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
  d = create_dialog_indirect(t, owner, &closing_dialog, 0);
  t_message m;
  // An empty queue is when the user would act, so ten idle peeks without a message show that the
  // dialog is left alone.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(peek_message(m));
  EXPECT_EQ(g_closes, 2);
  enable_window(owner, false);  // as a modal loop does
  EXPECT_TRUE(peek_message(m));
  EXPECT_EQ(m.message, WM_CLOSE);
}

}  // namespace
