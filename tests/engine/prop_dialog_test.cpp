// The property dialog opened by MSG_EDIT and driven by a scripted user: cells activated, text
// typed, Enter and Esc, focus moved away, drop-down lists, choosers with and without Shift, then
// OK or Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "h_prop_dialog.h"
#include "prop_dialog_user.h"

using namespace plat;
using namespace dialog_test;

namespace {

// Rows of the test object's grid.
enum : int32_t {
  ROW_INT,
  ROW_FLOAT,
  ROW_BOOL,
  ROW_STRING,
  ROW_ENUM,
  ROW_HEX,
  ROW_BOOL32,
  ROW_COLOR,
  ROW_FOLDER,
  ROW_FILE_OPEN,
  ROW_FILE_SAVE,
  ROW_PLAIN_INT,
  ROW_COUNT
};

struct t_members {
  int32_t count = 1;
  float speed = 2.5f;
  uint8_t flag = 2;
  std::string name = "tank";
  int32_t mode = 5;  // "wait" with bounds 0 and 5
  uint32_t mask = 255;
  int32_t enabled = 0;
  uint32_t color = 0x80123456;
  std::string folder = "/old/folder/";
  std::string input = "in.ca";
  std::string output = "out.ca";
  int32_t plain = 10;
};

// An object with one parameter of every item type.
class t_edited : public h_object {
 public:
  t_edited() : h_object(nullptr, "i_edited:e", OF_CACHED) {
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&t_edited::OnEdit), 0},
        {MSG_PROPS_OK, Handler(&t_edited::OnPropsOk), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_INT, &m.count, "Count", PF_RANGE, 1, 2},
        {PT_FLOAT, &m.speed, "Speed", PF_RANGE, 10000, 0},
        {PT_BOOL, &m.flag, "Flag"},
        {PT_STRING, &m.name, "Name"},
        {PT_ENUM, &m.mode, "Mode, wait, statistic, encyc", 0, 0, 5},
        {PT_HEX, &m.mask, "Mask"},
        {PT_BOOL32, &m.enabled, "Enabled"},
        {PT_COLOR, &m.color, "Colour"},
        {PT_FOLDER, &m.folder, "Folder"},
        {PT_FILE_OPEN, &m.input, "Input"},
        {PT_FILE_SAVE, &m.output, "Output"},
        {PT_INT, &m.plain, "Plain"},
    };
    static_assert(std::size(items) == ROW_COUNT);
    return EditProperties(this, msg, items, std::size(items));
  }

  int32_t OnPropsOk(t_msg* msg) {
    ++props_ok;
    members_at_ok = m;
    t_msg_data* data = AsData(msg, 1);
    if (data && msg->owner == nullptr) items_at_ok = *data->Ptr<std::vector<t_prop_item>>(0);
    return 0;
  }

  t_members m;
  int props_ok = 0;
  t_members members_at_ok;
  std::vector<t_prop_item> items_at_ok;
};

class PropDialogTest : public UiFixture, protected t_prop_dialog_user {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app = make_app_window();
    other = make_app_window(700, 0, 100, 100);  // another program's window
    set_active_window(app);
  }
  // Sends MSG_EDIT as the editors do: {resource provider, parent window}.
  int32_t Edit() { return SendEdit(&object, &res, app); }
  static void Activate(int32_t row) { user_click_list_cell(List(), row, 2); }
  // Opens the text box on a row, types the text and ends with the key (0: no key); the fixture's
  // own, in place of the one that always ends with Return.
  static void TypeInto(int32_t row, const std::string& text, uint32_t key) {
    Activate(row);
    ASSERT_EQ(get_class_name(get_focus()), UI_CLASS_EDIT);
    user_type(text);
    if (key) user_key(key);
  }
  static void Pick(int32_t row, int32_t index) {
    Activate(row);
    t_window combo = get_focus();
    ASSERT_EQ(get_class_name(combo), UI_CLASS_COMBOBOX);
    EXPECT_EQ(send_message(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    user_pick_combo(combo, index);
  }
  static t_ui_answer Answer(t_ui_answer::t_kind kind, const std::string& path, uint32_t color = 0) {
    t_ui_answer a;
    a.kind = kind;
    a.ok = true;
    a.path = path;
    a.color = color;
    return a;
  }

  t_window app = nullptr;
  t_window other = nullptr;
  t_edited object;
};

TEST_F(PropDialogTest, TheGridShowsEveryItemAndTheParentIsDisabledWhileItRuns) {
  set_user_steps({[&] {
    ASSERT_TRUE(Dialog());
    EXPECT_FALSE(is_window_enabled(app));
    EXPECT_EQ(send_message(List(), LVM_GETITEMCOUNT, 0, 0), ROW_COUNT);
    const char* values[] = {"1",     "2.5",        "true",         "tank",  "wait",   "0xff",
                            "false", "0x80123456", "/old/folder/", "in.ca", "out.ca", "10"};
    for (int32_t row = 0; row < ROW_COUNT; ++row) EXPECT_EQ(Cell(row), values[row]) << row;
    EXPECT_EQ(Cell(0, 0), "   1");
    EXPECT_EQ(Cell(11, 0), "  12");
    EXPECT_EQ(Cell(ROW_ENUM, 1), "Mode");
    EXPECT_EQ(Cell(ROW_INT, 3), "1");
    EXPECT_EQ(Cell(ROW_INT, 4), "2");
    EXPECT_EQ(Cell(ROW_FLOAT, 4), "10000");
    EXPECT_EQ(Cell(ROW_BOOL, 3), "");
    t_lv_column col;
    col.mask = LVCF_WIDTH;
    EXPECT_EQ(send_message(List(), LVM_GETCOLUMNWIDTH, 1, 0), static_cast<int32_t>(464 * 0.37f));
    EXPECT_NE(send_message(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_ONECLICKACTIVATE, 0);
    ASSERT_NE(send_message(List(), WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(font_desc(reinterpret_cast<t_font>(send_message(List(), WM_GETFONT, 0, 0)))->face, "Arial");
  }});
  // No more steps: the user closes the dialog, which stores nothing.
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(object.props_ok, 0);
  EXPECT_EQ(object.m.flag, 2);
  EXPECT_TRUE(is_window_enabled(app));
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(find_window(UI_CLASS_EDIT, ""), nullptr);  // the editors went with it
  EXPECT_EQ(find_window(UI_CLASS_COMBOBOX, ""), nullptr);
}

TEST_F(PropDialogTest, AScriptedUserEditsEveryTypeAndOkStoresAfterTellingTheOwner) {
  set_user_steps({
      // Text box, Enter: the range clamps.
      [] { TypeInto(ROW_INT, "5", VK_RETURN); },
      [] {
        EXPECT_EQ(Cell(ROW_INT), "2");
        EXPECT_EQ(get_focus(), List());
        EXPECT_FALSE(is_window_visible(find_window(UI_CLASS_EDIT, "")));
      },
      // Activating another row commits the open edit.
      [] { TypeInto(ROW_FLOAT, "-3", 0); },
      [] { TypeInto(ROW_STRING, "T-34 tank", 0); },
      [] { EXPECT_EQ(Cell(ROW_FLOAT), "0"); },
      // Moving the focus away commits too.
      [&] { user_click(other); },
      [] { EXPECT_EQ(Cell(ROW_STRING), "T-34 tank"); },
      // Esc abandons; a later focus change commits nothing.
      [] { TypeInto(ROW_PLAIN_INT, "77", VK_ESCAPE); },
      [&] {
        EXPECT_EQ(Cell(ROW_PLAIN_INT), "10");
        EXPECT_EQ(get_focus(), List());
        user_click(other);
      },
      [] { EXPECT_EQ(Cell(ROW_PLAIN_INT), "10"); },
      // Drop-down lists.
      [] { Pick(ROW_BOOL, 1); },
      [] { Pick(ROW_ENUM, 1); },
      [] { Pick(ROW_BOOL32, 1); },
      [] {
        EXPECT_EQ(Cell(ROW_BOOL), "true");
        EXPECT_EQ(Cell(ROW_ENUM), "statistic");
        EXPECT_EQ(Cell(ROW_BOOL32), "true");
      },
      [] { TypeInto(ROW_HEX, "0x1F", VK_RETURN); },
      // The choosers with Shift held.
      [] {
        push_ui_answer(Answer(t_ui_answer::COLOR, "", 0x0000FF));
        push_ui_answer(Answer(t_ui_answer::FOLDER, "/maps/desert"));
        push_ui_answer(Answer(t_ui_answer::OPEN_FILE, "/maps/desert/level.ca"));
        set_key_down(VK_SHIFT, true);
        Activate(ROW_COLOR);
        Activate(ROW_FOLDER);
        Activate(ROW_FILE_OPEN);
        Activate(ROW_FILE_SAVE);  // no answer: cancelled, the text stays
        set_key_down(VK_SHIFT, false);
      },
      [] {
        EXPECT_EQ(Cell(ROW_COLOR), "0x80ff0000");
        EXPECT_EQ(Cell(ROW_FOLDER), "/maps/desert/");
        EXPECT_EQ(Cell(ROW_FILE_OPEN), "/maps/desert/level.ca");
        EXPECT_EQ(Cell(ROW_FILE_SAVE), "out.ca");
      },
      // Without Shift a path is typed; OK is clicked with the edit still open.
      [] { TypeInto(ROW_FILE_SAVE, "typed.ca", 0); },
      [] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(pending_user_steps(), 0u);
  ASSERT_EQ(object.props_ok, 1);
  // The owner heard of OK while its members held the old values, with the edited items.
  EXPECT_EQ(object.members_at_ok.count, 1);
  EXPECT_EQ(object.members_at_ok.name, "tank");
  ASSERT_EQ(object.items_at_ok.size(), static_cast<size_t>(ROW_COUNT));
  EXPECT_EQ(object.items_at_ok[ROW_INT].value, 2u);
  EXPECT_EQ(object.items_at_ok[ROW_FILE_SAVE].text, "typed.ca");

  const t_members& m = object.m;
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.speed, 0.0f);
  EXPECT_EQ(m.flag, 1);
  EXPECT_EQ(m.name, "T-34 tank");
  EXPECT_EQ(m.mode, 6);
  EXPECT_EQ(m.mask, 0x1Fu);
  EXPECT_EQ(m.enabled, 1);
  EXPECT_EQ(m.color, 0x80FF0000u);
  EXPECT_EQ(m.folder, "/maps/desert/");
  EXPECT_EQ(m.input, "/maps/desert/level.ca");
  EXPECT_EQ(m.output, "typed.ca");
  EXPECT_EQ(m.plain, 10);
  EXPECT_TRUE(is_window_enabled(app));
  EXPECT_EQ(get_active_window(), app);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(PropDialogTest, CancelAndTheCloseBoxStoreNothing) {
  set_user_steps({
      [] { TypeInto(ROW_INT, "2", VK_RETURN); },
      [] { Pick(ROW_BOOL, 0); },
      [] { TypeInto(ROW_STRING, "changed", 0); },
      [] { user_click(get_dlg_item(Dialog(), PROP_CANCEL_ID)); },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(object.props_ok, 0);
  EXPECT_EQ(object.m.count, 1);
  EXPECT_EQ(object.m.flag, 2);
  EXPECT_EQ(object.m.name, "tank");

  // The window's close box while a cell is being edited.
  set_user_steps({
      [] { TypeInto(ROW_STRING, "changed", 0); },
      [] { post_message(Dialog(), WM_CLOSE, 0, 0); },
  });
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(object.m.name, "tank");
  EXPECT_EQ(get_focus(), nullptr);
}

TEST_F(PropDialogTest, EditNeedsTheTwoWordRecordAndATemplate) {
  t_msg_data one = t_msg_data::One(0);
  EXPECT_EQ(object.Message(MSG_EDIT, &one), 1);
  EXPECT_EQ(object.Message(MSG_EDIT, nullptr), 1);
  // Without a provider no dialog can be made: nothing changes and nothing waits.
  t_msg_data none(0, reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(object.Message(MSG_EDIT, &none), 0);
  EXPECT_TRUE(is_window_enabled(app));
  EXPECT_EQ(object.m.flag, 2);
}

}  // namespace
