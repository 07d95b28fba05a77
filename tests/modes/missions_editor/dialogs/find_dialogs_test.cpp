// The find dialogs: a name or label that matches nothing does nothing; a found AI object or order
// opens its own dialog; the find-order dialog describes the typed label on its timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "missions_editor/dialogs/orders/h_find_order_dialog.h"
#include "missions_editor/dialogs/orders/order_dialog_fields.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/dialogs/units/h_find_ai_object_dialog.h"

namespace {

using FindDialogsTest = AiDialogTest;

// The caption is refreshed by a timer and not by typing, so a step sets the label and moves the
// clock on by one period, and the step after it reads the caption.
TEST_F(FindDialogsTest, FindOrderDescribesTheTypedLabelOnItsTimer) {
  t_ai_order* m1 = AddOrder("m1", OT_MOVEMOD, AI_NO_TRIGGER, {"0.0", "100.0", "speed1"}, 3.0f, 4.0f);
  AddOrder("g1", OT_GOTO, AI_NO_TRIGGER, {"2"});
  // The dialog starts with the label of the current order, which is why the first text seen is
  // "m1" without any typing.
  State().current_order = m1;
  std::vector<std::string> seen;
  plat::set_user_steps({
      [&] {
        plat::t_window d = Dialog("Find AI order");
        seen.push_back(Text(d, FIND_ORDER_ID_LABEL));
        // The test drives the clock by hand, so it neither sleeps nor depends on the speed of the
        // machine.
        plat::advance_ui_clock(FIND_ORDER_PERIOD_MS);
      },
      [&] {
        seen.push_back(Text(Dialog("Find AI order"), FIND_ORDER_ID_CAPTION));
        SetText(Dialog("Find AI order"), FIND_ORDER_ID_LABEL, "g1");
        plat::advance_ui_clock(FIND_ORDER_PERIOD_MS);
      },
      [&] {
        seen.push_back(Text(Dialog("Find AI order"), FIND_ORDER_ID_CAPTION));
        SetText(Dialog("Find AI order"), FIND_ORDER_ID_LABEL, "none");
        plat::advance_ui_clock(FIND_ORDER_PERIOD_MS);
      },
      [&] { seen.push_back(Text(Dialog("Find AI order"), FIND_ORDER_ID_CAPTION)); },
  });
  h_find_order_dialog::Open();
  // The expected captions come from the same function that describes an order, so the test pins
  // which order is described and not the wording.
  const std::string m1_caption = order_caption_text(*m1);
  const std::string g1_caption = order_caption_text(*State().whole_map.orders.first->next);
  // The last entry is empty because "none" matches no order: the caption of g1 must be cleared,
  // not left standing.
  EXPECT_EQ(seen, (std::vector<std::string>{"m1", m1_caption, g1_caption, ""}));
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(FindDialogsTest, FoundOrderOpensItsDialogAtItsOwnPoint) {
  AddOrder("m1", OT_WAIT);
  // Its point is far from 0, 0 and has a negative part, so the order dialog can show these numbers
  // only by taking them from the found order.
  t_ai_order* m2 = AddOrder("m2", OT_MOVEMOD, AI_NO_TRIGGER, {"0.0", "100.0", "speed1"}, -7.25f, 8.5f);
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { SetText(Dialog("Find AI order"), FIND_ORDER_ID_LABEL, "m9"); },
      [] { Click(Dialog("Find AI order"), EDITOR_ID_OK); },
      [&] {
        // Nothing matched: the dialog stays and nothing is current.
        seen.push_back(Dialog("Find AI order") ? "find open" : "find closed");
        // A failed search must not pick some order anyway, so current_order is still null here.
        seen.push_back(State().current_order ? State().current_order->Label : "none");
        SetText(Dialog("Find AI order"), FIND_ORDER_ID_LABEL, "m2");
      },
      [] { Click(Dialog("Find AI order"), EDITOR_ID_OK); },
      [&] {
        // The OK of the step before has already replaced the find dialog with the order dialog, so
        // this step addresses the new window by its own title.
        plat::t_window order = Dialog("AI order");
        seen.push_back(order ? "order open" : "order closed");
        seen.push_back(Text(order, ORDER_ID_LABEL));
        seen.push_back(Text(order, ORDER_ID_X));
        seen.push_back(Text(order, ORDER_ID_Z));
        // The find dialog's closing must not leave dialog_open cleared while the order dialog is
        // up.
        seen.push_back(State().dialog_open ? "dialog_open" : "not open");
      },
  });
  // Returns only after the order dialog it led to has ended as well, which is why both windows are
  // gone in the checks below.
  h_find_order_dialog::Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"find open", "none", "order open", "m2", "-7.25", "8.50", "dialog_open"}));
  EXPECT_EQ(State().current_order, m2);
  EXPECT_EQ(Dialog("Find AI order"), nullptr);
  EXPECT_EQ(Dialog("AI order"), nullptr);
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(FindDialogsTest, FoundAiObjectOpensItsDialog) {
  AddAiObject("i_aicommander:c1");
  t_ai_object_node* e1 = AddAiObject("i_aiexecutor:e1", "i_aicommander:c1", "i_t34:t1");
  // The current object supplies the name first shown, "i_aiexecutor:e1", although the commander
  // was added before it.
  State().current_ai_object = e1;
  std::vector<std::string> seen;
  plat::set_user_steps({
      [&] {
        seen.push_back(Text(Dialog("Find AI object"), FIND_AI_OBJECT_ID_NAME));
        // One line for each AI object of the map, here 2; turned into text so that it fits in the
        // same list as the other findings.
        seen.push_back(std::to_string(Lines(Dialog("Find AI object"), FIND_AI_OBJECT_ID_NAME).size()));
        SetText(Dialog("Find AI object"), FIND_AI_OBJECT_ID_NAME, "i_aicommander:c9");
      },
      [] { Click(Dialog("Find AI object"), EDITOR_ID_OK); },
      [&] {
        seen.push_back(Dialog("AI object") ? "object open" : "object closed");
        // Typing here works only because the failed search left the find dialog open.
        SetText(Dialog("Find AI object"), FIND_AI_OBJECT_ID_NAME, "i_aicommander:c1");
      },
      [] { Click(Dialog("Find AI object"), EDITOR_ID_OK); },
      [&] {
        plat::t_window object = Dialog("AI object");
        seen.push_back(object ? "object open" : "object closed");
        seen.push_back(Text(object, AI_OBJECT_ID_NAME));
        // An object that already exists is shown with its name locked.
        seen.push_back(Enabled(object, AI_OBJECT_ID_NAME) ? "name enabled" : "name disabled");
      },
  });
  h_find_ai_object_dialog::Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"i_aiexecutor:e1", "2", "object closed", "object open", "i_aicommander:c1",
                                            "name disabled"}));
  // The search has moved the current object from e1 to the commander.
  EXPECT_STREQ(State().current_ai_object->Name, "i_aicommander:c1");
  EXPECT_EQ(Dialog("Find AI object"), nullptr);
  EXPECT_EQ(State().dialog_open, 0);
}

}  // namespace
