// The order list dialog: a commander's script rows added, removed and moved, and the description
// of the chosen order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"

namespace {

// The fixture gives two commanders scripts that refer to the same three orders; o3 is in both.
// Steps are queued first, and then Open runs the dialog with them, so what the controls show has
// to be captured inside a step and compared after Open returns.
class OrderListDialogTest : public AiDialogTest {
 protected:
  void SetUp() override {
    AiDialogTest::SetUp();
    o1 = AddOrder("o1", OT_WAIT);
    o2 = AddOrder("o2", OT_GOTO, AI_NO_TRIGGER, {"4"}, 1.0f, 2.0f);
    o3 = AddOrder("o3", OT_STOP);
    // Each count must match the entries filled in, since only the first "count" places are read.
    // The scripts hold pointers to the map's orders, not copies.
    State().ai_scripts.count = 2;
    copy_field(State().ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c1");
    copy_field(State().ai_scripts.slot[1].Name, AI_ORDER_TEXT, "i_aicommander:c2");
    State().ai_scripts.slot[0].order[0] = o1;
    State().ai_scripts.slot[0].order[1] = o2;
    State().ai_scripts.slot[0].order[2] = o3;
    State().ai_scripts.slot[0].count = 3;
    State().ai_scripts.slot[1].order[0] = o3;
    State().ai_scripts.slot[1].count = 1;
  }
  static plat::t_window List() { return Dialog("Order lists"); }
  // Copies the pointers in use, so tests compare which orders are referred to and in what
  // sequence, not just their labels.
  std::vector<t_ai_order*> References(uint32_t slot) {
    const t_ai_script& s = State().ai_scripts.slot[slot];
    return std::vector<t_ai_order*>(s.order, s.order + s.count);
  }
  t_ai_order* o1 = nullptr;
  t_ai_order* o2 = nullptr;
  t_ai_order* o3 = nullptr;
};

TEST_F(OrderListDialogTest, OpensOnItsScriptWithEveryOrderBeside) {
  std::vector<std::vector<std::string>> seen;
  // The list's controls are read while the dialog is still open.
  plat::set_user_steps({[&] {
    seen.push_back(Lines(List(), ORDER_LIST_ID_SCRIPT));
    seen.push_back({Text(List(), ORDER_LIST_ID_SCRIPT)});
    seen.push_back(Lines(List(), ORDER_LIST_ID_ROWS));
    seen.push_back(Lines(List(), ORDER_LIST_ID_ORDERS));
    seen.push_back({std::to_string(Selection(List(), ORDER_LIST_ID_ROWS)),
                    std::to_string(Selection(List(), ORDER_LIST_ID_ORDERS)), Text(List(), 1186)});
  }});
  // The first argument picks the script by index: 1 opens on c2, whose only row is o3. Rows are
  // numbered from 0 with three digits.
  h_order_list_dialog::Open(1, State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"i_aicommander:c1", "i_aicommander:c2"},
                                                         {"i_aicommander:c2"},
                                                         {"000: o3"},
                                                         {"o1", "o2", "o3"},
                                                         {"0", "0", "commands: 1"}}));
  // No row was edited, so opening the dialog is enough to set this flag.
  EXPECT_EQ(State().ai_scripts_changed, 1);
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(OrderListDialogTest, AddAppendsTheChosenOrder) {
  std::vector<std::string> rows;
  plat::set_user_steps({
      [] { Pick(List(), ORDER_LIST_ID_ORDERS, 1); },
      [] { Click(List(), ORDER_LIST_ID_ADD); },
      [&] { rows = Lines(List(), ORDER_LIST_ID_ROWS); },
  });
  h_order_list_dialog::Open(0, State().editor_window);
  EXPECT_EQ(rows, (std::vector<std::string>{"000: o1", "001: o2", "002: o3", "003: o2"}));
  EXPECT_EQ(References(0), (std::vector<t_ai_order*>{o1, o2, o3, o2}));
}

TEST_F(OrderListDialogTest, RemoveDeletesTheChosenRowAndRenumbers) {
  std::vector<std::string> rows;
  std::string counter;
  // Starts at -1 so that the check for row 0 fails if the last step never runs.
  int32_t selected = -1;
  plat::set_user_steps({
      [] { Pick(List(), ORDER_LIST_ID_ROWS, 0); },
      [] { Click(List(), ORDER_LIST_ID_REMOVE); },
      [&] {
        rows = Lines(List(), ORDER_LIST_ID_ROWS);
        counter = Text(List(), 1186);
        selected = Selection(List(), ORDER_LIST_ID_ROWS);
      },
  });
  h_order_list_dialog::Open(0, State().editor_window);
  EXPECT_EQ(rows, (std::vector<std::string>{"000: o2", "001: o3"}));
  EXPECT_EQ(counter, "commands: 2");
  // The row that moves up into the removed place is chosen, here o2.
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(References(0), (std::vector<t_ai_order*>{o2, o3}));
}

TEST_F(OrderListDialogTest, MovesStayInsideTheScript) {
  std::vector<std::vector<t_ai_order*>> after;
  std::vector<int32_t> selected;
  // Records the script and the chosen row together, because a move has to change both in step.
  auto note = [&] {
    after.push_back(References(0));
    selected.push_back(Selection(List(), ORDER_LIST_ID_ROWS));
  };
  // Up on row 0 and Down on row 2 are at the edges and change nothing. Down on row 0 then swaps o1
  // with o2 and the choice follows o1 to row 1, so the final Up, made without a new pick, puts it
  // back.
  plat::set_user_steps({
      [] { Click(List(), ORDER_LIST_ID_UP); },  // row 0 is chosen on opening
      note,
      [] { Pick(List(), ORDER_LIST_ID_ROWS, 2); },
      [] { Click(List(), ORDER_LIST_ID_DOWN); },
      note,
      [] { Pick(List(), ORDER_LIST_ID_ROWS, 0); },
      [] { Click(List(), ORDER_LIST_ID_DOWN); },
      note,
      [] { Click(List(), ORDER_LIST_ID_UP); },
      note,
  });
  h_order_list_dialog::Open(0, State().editor_window);
  EXPECT_EQ(after, (std::vector<std::vector<t_ai_order*>>{{o1, o2, o3}, {o1, o2, o3}, {o2, o1, o3}, {o1, o2, o3}}));
  EXPECT_EQ(selected, (std::vector<int32_t>{0, 2, 1, 0}));
}

TEST_F(OrderListDialogTest, ChosenRowsAndOrdersAreDescribed) {
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { Pick(List(), ORDER_LIST_ID_ROWS, 1); },
      [&] { seen.push_back(Text(List(), ORDER_LIST_ID_CAPTION)); },
      [] { Pick(List(), ORDER_LIST_ID_ORDERS, 2); },
      [&] { seen.push_back(Text(List(), ORDER_LIST_ID_CAPTION)); },
      [] { Pick(List(), ORDER_LIST_ID_SCRIPT, 1); },
      [&] { seen.push_back(Lines(List(), ORDER_LIST_ID_ROWS).front()); },
  });
  h_order_list_dialog::Open(0, State().editor_window);
  // The expected texts come from order_caption_text, so this checks which order is described, not
  // the wording.
  EXPECT_EQ(seen, (std::vector<std::string>{order_caption_text(*o2), order_caption_text(*o3), "000: o3"}));
}

}  // namespace
