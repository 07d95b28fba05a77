// The AI order dialog run as its openers run it: OK, store and new, go, delete, the choices that
// enable controls, and the colour chooser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "missions_editor/dialogs/orders/h_ai_order_dialog.h"
#include "missions_editor/dialogs/orders/order_dialog_fields.h"

namespace {

// Open runs the dialog through to its end, so a test queues its user actions with
// plat::set_user_steps first and checks State() once Open has returned. What can be seen only
// while the window is up is captured in locals by the steps and compared afterwards. A test that
// needs an existing order makes it with AddOrder and sets current_order before opening; without
// that the dialog starts on a new order.
class AiOrderDialogTest : public AiDialogTest {
 protected:
  // Looks the window up by its title at the time of the call, so steps ask for it afresh; after
  // closing, the answer is null.
  static plat::t_window Order() { return Dialog("AI order"); }
};

TEST_F(AiOrderDialogTest, OkStoresTheNewOrderAndCloses) {
  bool open_in_step = false;
  plat::set_user_steps({
      [&] {
        // Sampled inside a step because dialog_open is 1 only while the dialog is up and is back
        // at 0 when Open returns.
        open_in_step = State().dialog_open == 1;
        SetText(Order(), ORDER_ID_LABEL, "m1");
      },
      [] { Click(Order(), EDITOR_ID_OK); },
  });
  h_ai_order_dialog::Open(12.5f, -3.0f);
  EXPECT_TRUE(open_in_step);
  EXPECT_EQ(State().dialog_open, 0);
  // Holds more than on or off: one stored order leaves 1 here, while the delete test below expects
  // 2.
  EXPECT_EQ(State().ai_scripts_changed, 1);
  EXPECT_EQ(Order(), nullptr);
  ASSERT_EQ(State().whole_map.orders.count, 1u);
  const t_ai_order* order = State().whole_map.orders.first;
  EXPECT_STREQ(order->Label, "m1");
  // The point handed to Open becomes the position of the new order, its second number going to
  // PosZ.
  EXPECT_FLOAT_EQ(order->PosX, 12.5f);
  EXPECT_FLOAT_EQ(order->PosZ, -3.0f);
  EXPECT_EQ(State().current_order, order);
  EXPECT_EQ(State().selected_kind, SK_ORDER);
}

TEST_F(AiOrderDialogTest, ClosingWithoutOkStoresNothing) {
  // No step clicks OK, so the dialog ends when the steps run out and the typed label is dropped.
  plat::set_user_steps({[] { SetText(Order(), ORDER_ID_LABEL, "m1"); }});
  h_ai_order_dialog::Open(1.0f, 2.0f);
  EXPECT_EQ(State().whole_map.orders.count, 0u);
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(AiOrderDialogTest, StoreAndNewStaysOpenOnANewOrderAtTheStoredPoint) {
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] {
        SetText(Order(), ORDER_ID_LABEL, "a");
        SetText(Order(), ORDER_ID_X, "5");
        SetText(Order(), ORDER_ID_Z, "6");
        Click(Order(), ORDER_ID_STORE_NEW);
      },
      [&] {
        // A failed ASSERT in a lambda leaves just this step, not the test; seen then stays empty
        // and the comparison after Open fails too.
        ASSERT_NE(Order(), nullptr);
        for (uint32_t id : {ORDER_ID_LABEL, ORDER_ID_X, ORDER_ID_Z, ORDER_ID_COUNT}) seen.push_back(Text(Order(), id));
        seen.push_back(Visible(Order(), ORDER_ID_DELETE) ? "delete shown" : "delete hidden");
        // With no current order the next OK adds a second record instead of overwriting "a".
        seen.push_back(State().current_order ? "current" : "none");
        SetText(Order(), ORDER_ID_LABEL, "b");
        Click(Order(), EDITOR_ID_OK);
      },
  });
  h_ai_order_dialog::Open(0.0f, 0.0f);
  // The label is back at its default and not "a", while the point is kept from the stored order
  // and shown with two decimals ("5" becomes "5.00"). The count of 1 covers the stored order
  // alone, not the one being edited.
  EXPECT_EQ(seen, (std::vector<std::string>{"command", "5.00", "6.00", "objects: 1", "delete hidden", "none"}));
  ASSERT_EQ(State().whole_map.orders.count, 2u);
  const t_ai_order* second = State().whole_map.orders.first->next;
  EXPECT_STREQ(second->Label, "b");
  // Open was given 0, 0; the 5 and 6 come from the fields that the store left filled.
  EXPECT_FLOAT_EQ(second->PosX, 5.0f);
  EXPECT_FLOAT_EQ(second->PosZ, 6.0f);
}

TEST_F(AiOrderDialogTest, GoShowsAnotherOrderByItsLabel) {
  t_ai_order* a = AddOrder("a", OT_GOTO, AI_NO_TRIGGER, {"3"});
  t_ai_order* b = AddOrder("b", OT_MOVEMOD, AI_NO_TRIGGER, {"1.5", "20.0", "speed2"}, 30.0f, 40.0f);
  // Makes the dialog open on a, so the first label captured tells whether a failed search moved
  // it.
  State().current_order = a;
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { SetText(Order(), ORDER_ID_PICK, "nothing"); },
      [] { Click(Order(), ORDER_ID_GO); },
      [&] { seen.push_back(Text(Order(), ORDER_ID_LABEL)); },
      [] { SetText(Order(), ORDER_ID_PICK, "b"); },
      [] { Click(Order(), ORDER_ID_GO); },
      [&] {
        for (uint32_t id : {ORDER_ID_LABEL, ORDER_ID_X, ORDER_ID_SPEED, ORDER_ID_TYPE})
          seen.push_back(Text(Order(), id));
      },
  });
  h_ai_order_dialog::Open(0.0f, 0.0f);
  // The first "a" follows the search for "nothing", which leaves the shown order alone. The rest
  // is b: its PosX of 30 as "30.00" and its third value, "speed2", in the speed field.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "30.00", "speed2", "ot_movemod"}));
  EXPECT_EQ(State().current_order, b);
}

TEST_F(AiOrderDialogTest, DeleteDropsTheOrderFromEveryScript) {
  t_ai_order* a = AddOrder("a", OT_WAIT);
  t_ai_order* b = AddOrder("b", OT_WAIT);
  State().ai_scripts.count = 2;
  copy_field(State().ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c1");
  copy_field(State().ai_scripts.slot[1].Name, AI_ORDER_TEXT, "i_aicommander:c2");
  // b stands before a so that its removal has to close the gap: order[0], order[1] = b, a with a
  // count of 2 must become a alone with a count of 1. The second script holds b alone and must end
  // with a count of 0.
  State().ai_scripts.slot[0].order[0] = b;
  State().ai_scripts.slot[0].order[1] = a;
  State().ai_scripts.slot[0].count = 2;
  State().ai_scripts.slot[1].order[0] = b;
  State().ai_scripts.slot[1].count = 1;
  State().current_order = b;
  State().selected_kind = SK_ORDER;
  plat::set_user_steps({[] { Click(Order(), EDITOR_ID_DELETE); }});
  h_ai_order_dialog::Open(0.0f, 0.0f);
  EXPECT_EQ(State().whole_map.orders.count, 1u);
  EXPECT_EQ(State().whole_map.orders.first, a);
  EXPECT_EQ(State().ai_scripts.slot[0].count, 1u);
  EXPECT_EQ(State().ai_scripts.slot[0].order[0], a);
  EXPECT_EQ(State().ai_scripts.slot[1].count, 0u);
  EXPECT_EQ(State().current_order, a);  // what the removal answers
  // The selection is cleared although current_order now points at a, so the two have to be checked
  // separately.
  EXPECT_EQ(State().selected_kind, SK_NONE);
  EXPECT_EQ(State().ai_scripts_changed, 2);
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(AiOrderDialogTest, ChoicesEnableTheirControls) {
  // Filled in the order of the steps, since a control's state is meaningful only right after the
  // choice that sets it.
  std::vector<bool> seen;
  plat::set_user_steps({
      [] { Pick(Order(), ORDER_ID_TYPE, static_cast<int32_t>(OT_GOTO)); },
      [&] {
        seen.push_back(Enabled(Order(), ORDER_ID_LINE));
        seen.push_back(Enabled(Order(), ORDER_ID_SPEED));
      },
      [] { Pick(Order(), ORDER_ID_TYPE, static_cast<int32_t>(OT_ADDTRIGGER)); },
      [] { Pick(Order(), ORDER_ID_TRIGGER_TYPE, static_cast<int32_t>(TRIGGER_SCORE)); },
      [&] {
        seen.push_back(Enabled(Order(), ORDER_ID_TRIGGER1));
        seen.push_back(Enabled(Order(), ORDER_ID_LINE));
        seen.push_back(Text(Order(), ORDER_ID_TRIGGER) == "active");
      },
      [] { Pick(Order(), ORDER_ID_TYPE, static_cast<int32_t>(OT_SETMOD)); },
      [] { Pick(Order(), ORDER_ID_MODIFIER, 1); },
      [&] {
        // Modifier 1 must fill the value list with its three lines and show "modfire_nofire"
        // without a further pick.
        seen.push_back(Lines(Order(), ORDER_ID_MOD_VALUE).size() == 3 &&
                       Text(Order(), ORDER_ID_MOD_VALUE) == "modfire_nofire");
      },
  });
  h_ai_order_dialog::Open(0.0f, 0.0f);
  // In step order: for OT_GOTO the line is enabled and the speed is not; for OT_ADDTRIGGER with
  // TRIGGER_SCORE the first trigger field is enabled, the line is not and the trigger reads
  // "active"; the last is the modifier check.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true, true}));
}

TEST_F(AiOrderDialogTest, ColourChooserWritesAnOpaqueNumber) {
  plat::t_ui_answer chosen;
  chosen.kind = plat::t_ui_answer::COLOR;
  chosen.ok = true;
  chosen.color = 0x00332211;  // red 0x11, green 0x22, blue 0x33
  // Answers are queued before the dialog opens and used up in order: the first click on the colour
  // button gets the chosen colour, the second gets the cancelled answer.
  plat::push_ui_answer(chosen);
  plat::t_ui_answer cancelled;
  cancelled.kind = plat::t_ui_answer::COLOR;
  plat::push_ui_answer(cancelled);
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { Pick(Order(), ORDER_ID_TYPE, static_cast<int32_t>(OT_TEXT)); },
      [] { Click(Order(), ORDER_ID_COLOR); },
      [&] { seen.push_back(Text(Order(), ORDER_ID_COLOR)); },
      [] { Click(Order(), ORDER_ID_COLOR); },
      [&] { seen.push_back(Text(Order(), ORDER_ID_COLOR)); },
      [] { Click(Order(), EDITOR_ID_OK); },
  });
  h_ai_order_dialog::Open(0.0f, 0.0f);
  // The chooser's 0x00332211 has red in its low byte; the text puts an opaque ff first and then
  // red, green and blue, giving 0xff112233. The cancelled second round must leave that text as it
  // was.
  EXPECT_EQ(seen, (std::vector<std::string>{"0xff112233", "0xff112233"}));
  ASSERT_EQ(State().whole_map.orders.count, 1u);
  // The order keeps the colour as the text shown on the button, not as a number.
  EXPECT_STREQ(State().whole_map.orders.first->Slot(2), "0xff112233");
}

}  // namespace
