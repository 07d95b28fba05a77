// The built-in controls, driven as a user drives them, and dialogs made from templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui_user.h"

using namespace plat;

namespace {

// What the fields hold depends on the message. WM_COMMAND gives the control's id and code with
// item 0; WM_NOTIFY gives the row in item, or -1 when the code carries none; WM_HSCROLL gives id
// 0, the low word in code and the high word in item.
struct t_note {
  uint32_t message;
  uint32_t id;
  uint32_t code;
  intptr_t item;
};
// Global because the dialog procedure is a plain function with no fixture to write to. SetUp
// empties it, and a test that must see only its latest step empties it again.
std::vector<t_note> g_notes;
t_lparam g_init_param = 0;

// A dialog procedure that records the commands and notifications its controls send.
t_lresult recording_dialog(t_window, uint32_t msg, t_wparam wp, t_lparam lp) {
  // The creation parameter arrives in lp and is kept for the first test. Returning 1 leaves the
  // first focus to the dialog manager, as in Win32.
  if (msg == WM_INITDIALOG) {
    g_init_param = lp;
    return 1;
  }
  if (msg == WM_COMMAND) g_notes.push_back({msg, lo_word(wp), hi_word(wp), 0});
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const t_nmhdr*>(lp);
    // The item is read through the larger struct only for the two codes tested below; for other
    // codes the pointer is used as a plain header and the item stays -1.
    intptr_t item = -1;
    if (hdr->code == LVN_ITEMACTIVATE || hdr->code == NM_CLICK)
      item = reinterpret_cast<const t_nm_item_activate*>(lp)->item;
    g_notes.push_back({msg, static_cast<uint32_t>(hdr->id_from), hdr->code, item});
  }
  if (msg == WM_HSCROLL) g_notes.push_back({msg, 0, lo_word(wp), hi_word(wp)});
  return 0;
}

// Looks through everything recorded since the last clear, in any order and without comparing the
// message, so a true answer may come from an earlier step unless the test emptied g_notes first.
bool noted(uint32_t id, uint32_t code) {
  for (const t_note& n : g_notes)
    if (n.id == id && n.code == code) return true;
  return false;
}

// Each control line gives id, class, style, x, y, width, height and text, with the position
// counted from the dialog's corner. Tests rely on the ids 100 to 114 and on some sizes: the list
// box's height of 80, for example, decides how far its page keys move.
constexpr const char* TEMPLATE = R"(# every control kind
dialog 10 20 400 300 0x90C80000 "All controls"
control 100 "BUTTON" 0x00010000 0 0 50 20 "Push"
control 101 "BUTTON" 0x00010003 0 30 50 20 "Check"
control 102 "BUTTON" 0x00020009 0 60 50 20 "Radio A"
control 103 "BUTTON" 0x00000009 0 90 50 20 "Radio B"
control 104 "EDIT" 0x00010080 60 0 100 20 "initial"
control 105 "EDIT" 0x00011004 60 30 100 60 ""
control 106 "LISTBOX" 0x00000001 60 100 100 80 ""
control 107 "COMBOBOX" 0x00000003 170 0 100 20 ""
control 108 "COMBOBOX" 0x00000002 170 30 100 20 ""
control 109 "SysListView32" 0x00000001 170 60 200 100 ""
control 110 "SysTreeView32" 0 0 200 100 80 ""
control 111 "SysTabControl32" 0 110 200 100 20 ""
control 112 "msctls_trackbar32" 0 110 230 100 20 ""
control 113 "RichEdit20A" 0 220 200 100 60 ""
control 114 "STATIC" 0 220 270 100 20 "Label \"quoted\""
)";

// Every test gets its own dialog, so texts, selections and rows never carry over from one test to
// the next. The notes are emptied before the dialog is created, so whatever its creation sends is
// still in the list when the test body starts.
class UiControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_ui();
    g_notes.clear();
    t_dialog_template tmpl;
    std::string error;
    ASSERT_TRUE(parse_dialog_template(TEMPLATE, tmpl, &error)) << error;
    // The 77 has no meaning of its own; it is a value to recognise when it comes back through
    // WM_INITDIALOG.
    dlg = create_dialog_indirect(tmpl, nullptr, &recording_dialog, 77);
    ASSERT_TRUE(dlg);
  }
  void TearDown() override { reset_ui(); }
  t_window item(uint32_t id) { return get_dlg_item(dlg, id); }
  t_window dlg = nullptr;
};

TEST_F(UiControlsTest, DialogFromTemplateHasItsControlsInitParameterAndFocus) {
  EXPECT_EQ(g_init_param, 77);
  EXPECT_EQ(get_window_text(dlg), "All controls");
  EXPECT_EQ(get_children(dlg).size(), 15u);
  EXPECT_EQ(get_window_text(item(114)), "Label \"quoted\"");
  EXPECT_EQ(get_focus(), item(100));  // the first tab stop
  EXPECT_TRUE(is_window_visible(item(110)));
  t_rect r;
  get_window_rect(item(104), r);
  // The rectangle is in screen coordinates: the dialog's 10 plus the control's 60 gives 70, and 20
  // plus 0 gives the top of 20.
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 20);
  // WM_CLOSE does not destroy a dialog by itself.
  send_message(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(is_window(dlg));
}

TEST(UiTemplateTest, MalformedTemplatesAreRefusedWithALine) {
  // Each text breaks one rule: nothing at all, a control before its dialog, an open quote, a
  // caption without quotes, a negative width, an id above 16 bits, a missing text, a letter inside
  // a hex number, an unknown keyword, a second dialog, and a number too large to hold.
  const char* bad[] = {
      "",
      "control 1 \"BUTTON\" 0 0 0 1 1 \"x\"",
      "dialog 0 0 10 10 0 \"unterminated",
      "dialog 0 0 10 10 0 caption",
      "dialog 0 0 -10 10 0 \"c\"",
      "dialog 0 0 10 10 0 \"c\"\ncontrol 70000 \"BUTTON\" 0 0 0 1 1 \"x\"",
      "dialog 0 0 10 10 0 \"c\"\ncontrol 1 \"BUTTON\" 0 0 0 1 1",
      "dialog 0 0 10 10 0 \"c\"\ncontrol 1 \"BUTTON\" 0x1z 0 0 1 1 \"x\"",
      "dialog 0 0 10 10 0 \"c\"\nwidget 1",
      "dialog 0 0 10 10 0 \"c\"\ndialog 0 0 10 10 0 \"c\"",
      "dialog 0 0 99999999999999999999 10 0 \"c\"",
  };
  for (const char* text : bad) {
    t_dialog_template t;
    // New for each text, so a message left from the one before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(parse_dialog_template(text, t, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // A template of an unknown control class creates no dialog.
  t_dialog_template t;
  // The parser takes any class name; only creation looks the class up, and one unknown control
  // makes the whole dialog fail.
  ASSERT_TRUE(parse_dialog_template("dialog 0 0 10 10 0 \"c\"\ncontrol 1 \"NOPE\" 0 0 0 1 1 \"\"", t));
  EXPECT_EQ(create_dialog_indirect(t, nullptr, &recording_dialog, 0), nullptr);
  // Resource modules find by type and id.
  t_resource_module m;
  // An entry is found only when both type and id match: the same id 5 asked for as a menu gives
  // null.
  m.entries.push_back({RT_DIALOG, 5, "dialog 0 0 10 10 0 \"c\""});
  EXPECT_NE(m.find(RT_DIALOG, 5), nullptr);
  EXPECT_EQ(m.find(RT_MENU, 5), nullptr);
  EXPECT_NE(create_dialog_param(&m, 5, nullptr, &recording_dialog, 0), nullptr);
  // An id the module lacks and a null module both end in a null dialog.
  EXPECT_EQ(create_dialog_param(&m, 6, nullptr, &recording_dialog, 0), nullptr);
  EXPECT_EQ(create_dialog_param(nullptr, 5, nullptr, &recording_dialog, 0), nullptr);
  // This test has no fixture, so it removes the dialog it created itself.
  reset_ui();
}

// The keys of a list box with the focus move its selection and tell the dialog, as a click does:
// a row with the arrows, a page of its rows shown (80 pixels: five, four to a page) with Page Up
// and Page Down, to the ends with Home and End; none goes past an end.
TEST_F(UiControlsTest, AListBoxsSelectionFollowsTheArrowPageHomeAndEndKeys) {
  t_window list = item(106);
  for (int i = 0; i < 12; ++i) send_message(list, LB_ADDSTRING, 0, reinterpret_cast<t_lparam>("row"));
  // user_key has no window argument; the key goes to whichever control has the focus.
  set_focus(list);
  struct t_case {
    uint32_t vkey;
    intptr_t row;
  };
  // The rows follow from each other, starting with nothing selected: Down gives row 0, End gives
  // 11, Page Up gives 11 - 4 = 7. At the end, Page Down goes 0, 4, 8 and then stops at 11 instead
  // of 12.
  const t_case cases[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 11}, {VK_DOWN, 11}, {VK_PRIOR, 7}, {VK_UP, 6},
                          {VK_HOME, 0}, {VK_UP, 0},   {VK_NEXT, 4}, {VK_NEXT, 8},  {VK_NEXT, 11}};
  for (const t_case& c : cases) {
    g_notes.clear();
    // The row before the key decides whether a notification is due: Down on row 11 or Up on row 0
    // changes nothing and must stay silent.
    const t_lresult before = send_message(list, LB_GETCURSEL, 0, 0);
    user_key(c.vkey);
    EXPECT_EQ(send_message(list, LB_GETCURSEL, 0, 0), c.row) << "key " << c.vkey;
    EXPECT_EQ(noted(106, LBN_SELCHANGE), before != c.row) << "key " << c.vkey;
  }
}

TEST_F(UiControlsTest, ButtonsClickCheckAndGroupRadios) {
  user_click(item(100));
  EXPECT_TRUE(noted(100, BN_CLICKED));
  EXPECT_EQ(get_focus(), item(100));
  user_click(item(101));
  EXPECT_EQ(send_message(item(101), BM_GETCHECK, 0, 0), BST_CHECKED);
  // BM_CLICK turns the box over just as the mouse click did, so the second press clears it.
  send_message(item(101), BM_CLICK, 0, 0);
  EXPECT_EQ(send_message(item(101), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  user_click(item(102));
  // Both radio buttons are in one group, so clicking B takes the check from A with no separate
  // step.
  user_click(item(103));
  EXPECT_EQ(send_message(item(102), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(send_message(item(103), BM_GETCHECK, 0, 0), BST_CHECKED);
  // A disabled control hears no clicks.
  g_notes.clear();
  // The notes were emptied just before, so an empty list afterwards means the click produced no
  // notification of any kind.
  enable_window(item(100), false);
  user_click(item(100));
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(UiControlsTest, EditTypingSelectionLinesAndLimits) {
  t_window e = item(104);
  EXPECT_EQ(get_window_text(e), "initial");
  user_click(e);
  // The range 0 to -1 selects the whole text, so the first typed letter replaces "initial". Then
  // "ab" loses its b to Backspace and "cd" follows, which gives "acd".
  send_message(e, EM_SETSEL, 0, -1);
  user_type("ab");
  user_key(VK_BACK);
  user_type("cd");
  EXPECT_EQ(get_window_text(e), "acd");
  EXPECT_TRUE(noted(104, EN_CHANGE));
  user_key(VK_RETURN);  // a single-line edit takes no line break
  EXPECT_EQ(get_window_text(e), "acd");
  // Three characters are already there, so a limit of 4 lets x in and refuses y and z; the refusal
  // is what sends EN_MAXTEXT.
  send_message(e, EM_LIMITTEXT, 4, 0);
  user_type("xyz");
  EXPECT_EQ(get_window_text(e), "acdx");
  EXPECT_TRUE(noted(104, EN_MAXTEXT));

  t_window m = item(105);
  set_focus(m);
  user_type("one");
  user_key(VK_RETURN);
  user_type("second");
  EXPECT_EQ(get_window_text(m), "one\r\nsecond");
  EXPECT_EQ(send_message(m, EM_GETLINECOUNT, 0, 0), 2);
  // A line break counts as two characters, so the second line starts at 3 + 2 = 5.
  auto start = send_message(m, EM_LINEINDEX, 1, 0);
  EXPECT_EQ(start, 5);
  // EM_LINELENGTH takes a character index, not a line number: index 5 lies in "second" and gives
  // 6, index 0 lies in "one" and gives 3.
  EXPECT_EQ(send_message(m, EM_LINELENGTH, static_cast<t_wparam>(start), 0), 6);
  EXPECT_EQ(send_message(m, EM_LINELENGTH, 0, 0), 3);
  char buf[16] = {};
  // EM_GETLINE reads the room it has from the first 16 bits of the same buffer that receives the
  // text, so the size must be written there before the call. With room for 4, "second" is cut to
  // "seco".
  uint16_t room = 4;
  std::memcpy(buf, &room, sizeof room);
  EXPECT_EQ(send_message(m, EM_GETLINE, 1, reinterpret_cast<t_lparam>(buf)), 4);
  // Built with an explicit length, because the Win32 message promises no terminator after the
  // copied text.
  EXPECT_EQ(std::string(buf, 4), "seco");
  // There are two lines, so asking for index 5 copies nothing and answers 0.
  EXPECT_EQ(send_message(m, EM_GETLINE, 5, reinterpret_cast<t_lparam>(buf)), 0);
  // The rich edit keeps plain text in lines.
  set_window_text(item(113), "a\r\nb\r\nc");
  EXPECT_EQ(send_message(item(113), EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(UiControlsTest, ListBoxFillsFindsAndNotifiesClicks) {
  t_window lb = item(106);
  for (const char* s : {"alpha", "beta", "Alpine"}) send_message(lb, LB_ADDSTRING, 0, reinterpret_cast<t_lparam>(s));
  EXPECT_EQ(send_message(lb, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(send_message(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  // A start of -1 searches from the first entry. Case is ignored and a prefix is enough, so "AL"
  // finds "alpha".
  EXPECT_EQ(send_message(lb, LB_FINDSTRING, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>("AL")), 0);
  // The search begins after the given index: from 0 it passes over "alpha" and finds "Alpine" at
  // 2.
  EXPECT_EQ(send_message(lb, LB_FINDSTRING, 0, reinterpret_cast<t_lparam>("al")), 2);
  EXPECT_EQ(send_message(lb, LB_FINDSTRINGEXACT, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>("BETA")), 1);
  // The exact search also ignores case but needs the whole text, so "bet" does not find "beta".
  EXPECT_EQ(send_message(lb, LB_FINDSTRINGEXACT, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>("bet")), LB_ERR);
  user_click_at(lb, t_point{5, 16 + 3});  // the second row
  EXPECT_EQ(send_message(lb, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(noted(106, LBN_SELCHANGE));
  // Removing row 0 moves "beta" from 1 to 0, and the selected index must move with it.
  send_message(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(send_message(lb, LB_GETCURSEL, 0, 0), 0);  // the selection follows its entry
  // Two entries are left, so index 9 is refused.
  EXPECT_EQ(send_message(lb, LB_SETCURSEL, 9, 0), LB_ERR);
}

TEST_F(UiControlsTest, ComboBoxesPickSearchByPrefixAndKeepEditText) {
  t_window c = item(107);
  for (const char* s : {"false", "true", "tricky"}) send_message(c, CB_ADDSTRING, 0, reinterpret_cast<t_lparam>(s));
  // The prefix matches both "true" and "tricky"; the first in list order is selected and its text
  // becomes the window text.
  EXPECT_EQ(send_message(c, CB_SELECTSTRING, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>("TR")), 1);
  EXPECT_EQ(get_window_text(c), "true");
  // Typing a letter moves to the next entry starting with it.
  set_focus(c);
  // The search for a typed letter starts after the current entry, so from "true" at 1 the letter t
  // goes on to "tricky" at 2 instead of staying.
  user_type("t");
  EXPECT_EQ(send_message(c, CB_GETCURSEL, 0, 0), 2);
  // A pick is the whole gesture of opening the list, choosing and closing it, which is why the
  // list must be closed afterwards and three different notifications are expected.
  user_pick_combo(c, 0);
  EXPECT_EQ(send_message(c, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(send_message(c, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_TRUE(noted(107, CBN_DROPDOWN));
  EXPECT_TRUE(noted(107, CBN_SELCHANGE));
  EXPECT_TRUE(noted(107, CBN_SELENDOK));
  // A drop-down list only takes texts of its entries.
  EXPECT_EQ(send_message(c, WM_SETTEXT, 0, reinterpret_cast<t_lparam>("nope")), CB_ERR);

  // This combo box has an edit line, so unlike the one above it accepts text that matches no
  // entry, and then has no current entry.
  t_window e = item(108);
  send_message(e, CB_ADDSTRING, 0, reinterpret_cast<t_lparam>("choice"));
  set_focus(e);
  user_type("free text");
  EXPECT_EQ(get_window_text(e), "free text");
  EXPECT_TRUE(noted(108, CBN_EDITCHANGE));
  EXPECT_EQ(send_message(e, CB_GETCURSEL, 0, 0), CB_ERR);
  // Selecting an entry by message replaces the typed text in the line.
  send_message(e, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(get_window_text(e), "choice");
}

// An edit of an editable combo box's line (as the desktop presenter hands a person's edits) takes
// the path of typed keys: Backspace to where the texts part, then the rest, each key telling the
// dialog CBN_EDITCHANGE as a person's typing does.
TEST_F(UiControlsTest, AComboBoxLineEditedByAPersonChangesByTypedKeys) {
  t_window e = item(108);
  struct t_case {
    const char* was;
    const char* now;
    size_t changes;  // CBN_EDITCHANGE: one per key
  };
  // The counts are Backspaces plus typed letters. From "tan" to "top" only the t is shared: two
  // Backspaces and two letters make 4. From "tanks" to "tan" two Backspaces are enough, and equal
  // texts need no key.
  const t_case cases[] = {
      {"", "tank", 4},   {"tank", "tanks", 1}, {"tanks", "tan", 2},
      {"tan", "top", 4}, {"top", "", 3},       {"same", "same", 0},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::string(c.was) + " -> " + c.now);
    set_window_text(e, c.was);
    // Emptied after the starting text is set, so only the keys of the retyping are counted.
    g_notes.clear();
    user_retype_combo(e, c.now);
    EXPECT_EQ(get_window_text(e), c.now);
    size_t changes = 0;
    for (const t_note& n : g_notes) changes += n.id == 108 && n.code == CBN_EDITCHANGE ? 1 : 0;
    EXPECT_EQ(changes, c.changes);
    // The focus is on the combo box even in the last case, where no key is typed.
    EXPECT_EQ(get_focus(), e);
  }
}

TEST_F(UiControlsTest, ListViewColumnsRowsRectanglesAndActivation) {
  t_window lv = item(109);
  const char* titles[] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    t_lv_column col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.text = const_cast<char*>(titles[i]);
    // The widths are 60 and 80; the rectangle checked further down is worked out from them.
    col.cx = 60 + 20 * i;
    EXPECT_EQ(send_message(lv, LVM_INSERTCOLUMN, static_cast<t_wparam>(i), reinterpret_cast<t_lparam>(&col)), i);
  }
  for (int r = 0; r < 3; ++r) {
    std::string text = "row" + std::to_string(r);
    t_lv_item it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.item = r;
    // The string ends with this pass of the loop, so the control has to keep a copy of the text;
    // reading row 2 back after the loop depends on it.
    it.text = text.data();
    it.param = 100 + r;
    send_message(lv, LVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&it));
    std::string sub = "sub" + std::to_string(r);
    t_lv_item s;
    s.sub_item = 1;
    s.text = sub.data();
    // The row travels in the message's first parameter; the struct carries only the column and the
    // text.
    send_message(lv, LVM_SETITEMTEXT, static_cast<t_wparam>(r), reinterpret_cast<t_lparam>(&s));
  }
  EXPECT_EQ(send_message(lv, LVM_GETITEMCOUNT, 0, 0), 3);
  char buf[8];
  t_lv_item get;
  get.sub_item = 1;
  get.text = buf;
  get.text_max = 4;  // clipped to 3 characters and a terminator
  EXPECT_EQ(send_message(lv, LVM_GETITEMTEXT, 2, reinterpret_cast<t_lparam>(&get)), 3);
  EXPECT_STREQ(buf, "sub");
  t_lv_item p;
  p.mask = LVIF_PARAM;
  p.item = 1;
  send_message(lv, LVM_GETITEM, 0, reinterpret_cast<t_lparam>(&p));
  // Row 1 was inserted with 100 + 1, so the parameter shows that the right row was read.
  EXPECT_EQ(p.param, 101);
  t_rect r;
  // The rectangle is input as well as output: top names the column and left the part wanted, and
  // the call overwrites both with coordinates. It must be filled in again before each query.
  r.top = 1;
  r.left = LVIR_LABEL;
  ASSERT_TRUE(send_message(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<t_lparam>(&r)));
  // Column 1 starts where column 0 ends, at 60, and ends at 60 + 80 = 140.
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.right, 140);
  EXPECT_GT(r.bottom, r.top);

  // Without one-click activation a click selects; a double click activates.
  user_click_list_cell(lv, 1, 1);
  EXPECT_TRUE(noted(109, NM_CLICK));
  EXPECT_FALSE(noted(109, LVN_ITEMACTIVATE));
  EXPECT_EQ(send_message(lv, LVM_GETNEXTITEM, static_cast<t_wparam>(-1), LVNI_SELECTED), 1);
  // r still holds the rectangle of row 1, column 1, so one pixel inside its corner is certain to
  // hit that cell.
  user_double_click_at(lv, t_point{r.left + 1, r.top + 1});
  EXPECT_TRUE(noted(109, LVN_ITEMACTIVATE));
  g_notes.clear();
  // The first parameter is a mask of the styles to change; 0 means that the whole style value is
  // replaced.
  send_message(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES);
  EXPECT_EQ(send_message(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES);
  user_click_list_cell(lv, 2, 0);
  // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
  ASSERT_FALSE(g_notes.empty());
  // With one-click activation the same single click also changes the selection, and the activation
  // must be the last thing the dialog hears.
  EXPECT_EQ(g_notes.back().code, LVN_ITEMACTIVATE);
  EXPECT_EQ(g_notes.back().item, 2);
  EXPECT_TRUE(noted(109, LVN_ITEMCHANGED));
  // Rows past the end are no cells.
  r.top = 1;
  EXPECT_EQ(send_message(lv, LVM_GETSUBITEMRECT, 3, reinterpret_cast<t_lparam>(&r)), 0);
}

TEST_F(UiControlsTest, TreeTabAndTrackBar) {
  t_window tv = item(110);
  t_tv_insert ins;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.text = const_cast<char*>("root");
  ins.item.param = 1;
  auto root = reinterpret_cast<t_tree_item>(send_message(tv, TVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&ins)));
  ASSERT_TRUE(root);
  // The same struct is used again: the mask set for the root still applies, and only parent, text
  // and param change.
  ins.parent = root;
  ins.item.text = const_cast<char*>("leaf");
  ins.item.param = 2;
  auto leaf = reinterpret_cast<t_tree_item>(send_message(tv, TVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&ins)));
  // For TVGN_CHILD and TVGN_PARENT the item to start from is passed along; TVGN_CARET below needs
  // none, so it gets 0.
  EXPECT_EQ(send_message(tv, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<t_lparam>(root)),
            reinterpret_cast<t_lresult>(leaf));
  EXPECT_EQ(send_message(tv, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<t_lparam>(leaf)),
            reinterpret_cast<t_lresult>(root));
  user_select_tree_item(tv, leaf);
  EXPECT_TRUE(noted(110, TVN_SELCHANGED));
  EXPECT_EQ(send_message(tv, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<t_lresult>(leaf));
  // Deleting the root takes the leaf with it. The leaf was the selected item, so the count drops
  // to 0 and the caret becomes null too.
  EXPECT_EQ(send_message(tv, TVM_DELETEITEM, 0, reinterpret_cast<t_lparam>(root)), 1);
  EXPECT_EQ(send_message(tv, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(send_message(tv, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  // The handle outlived its item on purpose: the tree must recognise it as gone and answer 0
  // without following it.
  t_tv_item stale;
  stale.mask = TVIF_PARAM;
  stale.item = leaf;  // deleted with its parent
  EXPECT_EQ(send_message(tv, TVM_GETITEM, 0, reinterpret_cast<t_lparam>(&stale)), 0);

  t_window tab = item(111);
  for (const char* s : {"One", "Two"}) {
    t_tc_item t;
    t.mask = TCIF_TEXT;
    t.text = const_cast<char*>(s);
    // Index 9 lies past the end, so each tab is appended and "Two" lands at 1. The first tab
    // inserted becomes the current one without being selected.
    send_message(tab, TCM_INSERTITEM, 9, reinterpret_cast<t_lparam>(&t));
  }
  EXPECT_EQ(send_message(tab, TCM_GETCURSEL, 0, 0), 0);
  user_select_tab(tab, 1);
  EXPECT_EQ(send_message(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(noted(111, TCN_SELCHANGE));

  t_window tb = item(112);
  send_message(tb, TBM_SETRANGE, 1, make_lparam(0, 50));
  // 80 is above the range of 0 to 50, so the position stops at 50.
  user_move_trackbar(tb, 80);
  EXPECT_EQ(send_message(tb, TBM_GETPOS, 0, 0), 50);
  ASSERT_FALSE(g_notes.empty());
  // The track bar reports by WM_HSCROLL, whose low word was recorded as the code; the end of the
  // drag must come last.
  EXPECT_EQ(g_notes.back().code, TB_ENDTRACK);
}

// With check boxes, a click on a row's box turns its check over (the state image, told to the
// parent) and leaves the selection alone; a click on the row's label selects it; Space turns over
// the selected row's box.
TEST_F(UiControlsTest, ListViewCheckBoxesToggleOnTheirClickAndSpaceWithoutSelecting) {
  t_window lv = item(109);
  t_lv_column col;
  col.mask = LVCF_WIDTH;
  col.cx = 100;
  // The rows need a column with some width, or there would be no label area to click.
  send_message(lv, LVM_INSERTCOLUMN, 0, reinterpret_cast<t_lparam>(&col));
  for (int i = 0; i < 2; ++i) {
    t_lv_item it;
    it.item = i;
    it.mask = LVIF_STATE;
    it.state = LVIS_UNCHECKED;
    it.state_mask = LVIS_STATEIMAGEMASK;
    send_message(lv, LVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&it));
  }
  send_message(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The mask 0xF000 keeps only the state image bits, so a row that is also selected still compares
  // equal to LVIS_UNCHECKED or LVIS_CHECKED.
  auto check = [&](int row) { return send_message(lv, LVM_GETITEMSTATE, static_cast<t_wparam>(row), 0xF000); };
  auto selected = [&] { return send_message(lv, LVM_GETNEXTITEM, static_cast<t_wparam>(-1), LVNI_SELECTED); };

  user_click_list_check(lv, 1);
  EXPECT_EQ(check(1), LVIS_CHECKED);
  EXPECT_EQ(check(0), LVIS_UNCHECKED);
  EXPECT_EQ(selected(), -1) << "the click on the box selected its row";
  EXPECT_TRUE(noted(109, LVN_ITEMCHANGED));
  EXPECT_TRUE(noted(109, NM_CLICK));
  // A second click on the same box turns it back, so the click toggles and does not just set the
  // check.
  user_click_list_check(lv, 1);
  EXPECT_EQ(check(1), LVIS_UNCHECKED);

  // The label lies past the box: a click there selects, the check stays.
  t_rect label;
  label.top = 0;
  label.left = LVIR_LABEL;
  ASSERT_TRUE(send_message(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<t_lparam>(&label)));
  // The box takes at least 16 pixels at the left of the row, so the label's rectangle must start
  // after it.
  EXPECT_GE(label.left, 16);
  user_click_list_cell(lv, 0, 0);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(check(0), LVIS_UNCHECKED);
  // The test never sets the focus itself: the earlier clicks gave it to the list, which is why
  // Space arrives there. It acts on the selected row 0 and leaves the selection as it was.
  user_key(VK_SPACE);
  EXPECT_EQ(check(0), LVIS_CHECKED);
  EXPECT_EQ(selected(), 0);
}

// What a dialog records of the dialog manager's keys: its commands (id, code, control) and
// WM_CLOSE.
struct t_dialog_call {
  uint32_t message, id, code;
  t_lparam control;
  // Lets whole vectors be compared at once, so a missing, extra or misplaced call fails as well as
  // a wrong one.
  bool operator==(const t_dialog_call&) const = default;
};
std::vector<t_dialog_call> g_calls;
t_lresult calls_dialog(t_window, uint32_t msg, t_wparam wp, t_lparam lp) {
  // For WM_CLOSE the words of wp mean nothing here, so id and code are recorded as 0. For
  // WM_COMMAND lp is the handle of the control that sent it.
  if (msg == WM_COMMAND || msg == WM_CLOSE)
    g_calls.push_back({msg, msg == WM_COMMAND ? lo_word(wp) : 0u, msg == WM_COMMAND ? hi_word(wp) : 0u, lp});
  return msg == WM_INITDIALOG ? 1 : 0;
}

// Esc and Enter that no control took, as the dialog manager has them: Esc the IDCANCEL control or,
// without one, the close button; Enter the focused push button, else the default one, else IDOK.
TEST(UiDialogKeysTest, EscAndEnterPressTheCancelAndTheDefaultButtons) {
  struct t_case {
    const char* what;
    const char* controls;  // the template's controls
    uint32_t focus;        // the control given the focus; 0: none
    uint32_t vkey;
    bool taken;
    std::vector<t_dialog_call> calls;  // control 1 stands for the button's handle
  };
  const char* ok_cancel =
      "control 1 \"BUTTON\" 0x00010000 0 0 50 20 \"OK\"\n"
      "control 2 \"BUTTON\" 0x00010000 60 0 50 20 \"Cancel\"\n";
  // These buttons have ids of their own, so there is neither an IDOK nor an IDCANCEL control to
  // fall back on, and the edit is there to hold the focus without being a button.
  const char* own_ids =
      "control 1044 \"BUTTON\" 0x00010001 0 0 50 20 \"OK\"\n"
      "control 1045 \"BUTTON\" 0x00010000 60 0 50 20 \"Cancel\"\n"
      "control 1046 \"EDIT\" 0x00010080 0 30 50 20 \"\"\n";
  const char* disabled_default = "control 7 \"BUTTON\" 0x08010001 0 0 50 20 \"Go\"\n";
  // The key counts as taken even when nothing is pressed, as with the disabled default button;
  // only a key the dialog manager does not handle gives false.
  const t_case cases[] = {
      {"Esc presses IDCANCEL", ok_cancel, 0, VK_ESCAPE, true, {{WM_COMMAND, 2, BN_CLICKED, 1}}},
      {"Esc without IDCANCEL closes", own_ids, 0, VK_ESCAPE, true, {{WM_CLOSE, 0, 0, 0}}},
      {"Enter presses the default button", own_ids, 1046, VK_RETURN, true, {{WM_COMMAND, 1044, BN_CLICKED, 1}}},
      {"Enter presses the focused push button", own_ids, 1045, VK_RETURN, true, {{WM_COMMAND, 1045, BN_CLICKED, 1}}},
      {"Enter presses IDOK without a default", ok_cancel, 0, VK_RETURN, true, {{WM_COMMAND, 1, BN_CLICKED, 1}}},
      {"Enter sends IDOK alone without buttons", "", 0, VK_RETURN, true, {{WM_COMMAND, 1, BN_CLICKED, 0}}},
      {"a disabled default is not pressed", disabled_default, 0, VK_RETURN, true, {}},
      {"other keys are the controls'", ok_cancel, 0, VK_SPACE, false, {}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_ui();
    g_calls.clear();
    t_dialog_template t;
    ASSERT_TRUE(parse_dialog_template(std::string("dialog 0 0 200 100 0x90C80000 \"d\"\n") + c.controls, t));
    t_window d = create_dialog_indirect(t, nullptr, &calls_dialog, 0);
    ASSERT_TRUE(d);
    // Creation may already have put the focus on the first tab stop. Passing null removes it, or
    // Enter would press the focused OK button and the case without a default would prove nothing.
    set_focus(c.focus ? get_dlg_item(d, c.focus) : nullptr);
    // Emptied a second time, so that only what dialog_key sends is compared and nothing from
    // creation or the focus change.
    g_calls.clear();
    EXPECT_EQ(dialog_key(d, c.vkey), c.taken);
    std::vector<t_dialog_call> expected = c.calls;
    // The handle is not known when the table is written. A nonzero control is replaced with the
    // real handle of the button with that id; 0 stays 0 for WM_CLOSE and for the dialog without
    // buttons.
    for (t_dialog_call& e : expected)
      if (e.control) e.control = reinterpret_cast<t_lparam>(get_dlg_item(d, e.id));
    EXPECT_EQ(g_calls, expected);
  }
  // A program's main window (a dialog with a menu bar) takes neither key.
  reset_ui();
  t_dialog_template t;
  ASSERT_TRUE(parse_dialog_template(std::string("dialog 0 0 200 100 0x90C80000 \"d\"\n") + ok_cancel, t));
  t_window main = create_dialog_indirect(t, nullptr, &calls_dialog, 0);
  // The menu bar is the only difference from the dialogs above. With the same OK and Cancel
  // buttons, both keys are now left alone, so Esc cannot close the main window.
  set_menu(main, load_menu_text("menu\npopup \"File\"\nitem 40 \"Exit\"\nend\n"));
  g_calls.clear();
  EXPECT_FALSE(dialog_key(main, VK_ESCAPE));
  EXPECT_FALSE(dialog_key(main, VK_RETURN));
  EXPECT_TRUE(g_calls.empty());
  reset_ui();
}

// A parent that destroys itself when told of a change: the control stops at once.
t_lresult destroying_dialog(t_window w, uint32_t msg, t_wparam, t_lparam lp) {
  // The dialog and its list are destroyed while the list is still inside its own notification, so
  // control returns to code whose window no longer exists.
  if (msg == WM_NOTIFY && reinterpret_cast<const t_nmhdr*>(lp)->code == LVN_ITEMCHANGED) destroy_window(w);
  return msg == WM_INITDIALOG ? 1 : 0;
}

TEST(UiControlsReentryTest, AControlWhoseParentDestroysItOnANotificationStops) {
  reset_ui();
  t_dialog_template t;
  ASSERT_TRUE(
      parse_dialog_template("dialog 0 0 200 200 0x90C80000 \"d\"\ncontrol 1 \"SysListView32\" 1 0 0 200 200 \"\"", t));
  t_window d = create_dialog_indirect(t, nullptr, &destroying_dialog, 0);
  ASSERT_TRUE(d);
  t_window lv = get_dlg_item(d, 1);
  t_lv_column col;
  col.mask = LVCF_WIDTH;
  col.cx = 100;
  send_message(lv, LVM_INSERTCOLUMN, 0, reinterpret_cast<t_lparam>(&col));
  for (int i = 0; i < 3; ++i) {
    t_lv_item it;
    it.item = i;
    it.mask = LVIF_STATE;
    // Every row starts selected, so the click on row 1 has more than one row to change. The first
    // notification already ends the window, and the remaining changes must not be carried out on
    // it.
    it.state = it.state_mask = LVIS_SELECTED;
    send_message(lv, LVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&it));
  }
  user_click_list_cell(lv, 1, 0);
  // Reaching this line at all is half of the test; the other half is that both windows are gone.
  EXPECT_FALSE(is_window(d));
  EXPECT_FALSE(is_window(lv));
  reset_ui();
}

}  // namespace
