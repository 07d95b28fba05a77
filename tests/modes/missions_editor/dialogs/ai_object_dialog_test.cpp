// The AI object dialog run as its openers run it: new observers, commanders and executors made in
// the mission world, an observer's script loaded, a commander's order list opened, and deletion.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "log.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"

namespace {

// Runs the dialog through scripted user steps. A test fills the state, queues its steps and calls
// Open, which returns when the dialog has closed; what the steps saw is then compared. The helpers
// look up records and script slots by name.
class AiObjectDialogTest : public AiDialogTest {
 protected:
  void SetUp() override {
    AiDialogTest::SetUp();
    // The sink captures this fixture, so TearDown has to remove it before the fixture is gone. The
    // line is a view and is copied into a string of its own.
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    core::SetLogSink(nullptr);
    AiDialogTest::TearDown();
  }
  // Finds the open dialog by its title and gives null when there is none, which the tests use to
  // see whether it has closed.
  static plat::t_window Object() { return Dialog("AI object"); }
  // Searches the map's records, not the world. InWorld answers for the world, and the two can
  // differ.
  t_ai_object_node* Record(const std::string& name) {
    for (t_ai_object_node* a = State().whole_map.ai_objects.first; a; a = a->next)
      if (name == a->Name) return a;
    return nullptr;
  }
  // Looks at the counted slots alone, so a name left behind the count would not be found.
  bool HasScript(const std::string& name) {
    for (uint32_t s = 0; s < State().ai_scripts.count; ++s)
      if (name == State().ai_scripts.slot[s].Name) return true;
    return false;
  }
  // A script file of two orders and a commander's block, as the editor writes it.
  std::string ScriptText() {
    // Uses the test's own state as a workspace and empties the orders and scripts afterwards. A
    // test therefore calls this before it adds orders of its own.
    AddOrder("n1", OT_MOVEMOD, AI_NO_TRIGGER, {"0.0", "50.0", "speed1"}, 10.0f, 20.0f);
    AddOrder("n2", OT_WAIT);
    State().ai_scripts.count = 1;
    copy_field(State().ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c1");
    State().ai_scripts.slot[0].order[0] = State().whole_map.orders.first;
    State().ai_scripts.slot[0].count = 1;
    // The text is made while the slot's order pointer is still valid. The orders are freed after
    // that, and the slot is zeroed so that it doesn't keep the pointer.
    const std::string text = format_ai_script(State());
    free_ai_orders(State());
    State().ai_scripts = t_ai_scripts{};
    return text;
  }
  std::vector<std::string> log;
};

TEST_F(AiObjectDialogTest, NewObjectStartsAsACommander) {
  AddTechnic("i_t34:t1");
  AddAiObject("i_aicommander:c1");
  std::vector<std::string> seen;
  // The steps are queued before Open because they run while the dialog waits for the user. When
  // they run out the dialog ends without OK.
  plat::set_user_steps({[&] {
    plat::t_window d = Object();
    for (uint32_t id : {AI_OBJECT_ID_NAME, AI_OBJECT_ID_TYPE, AI_OBJECT_ID_SIDE, AI_OBJECT_ID_EXPERIENCE,
                        AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_MORALE, AI_OBJECT_ID_TECHNIC, AI_OBJECT_ID_BOSS})
      seen.push_back(Text(d, id));
    for (uint32_t id :
         {AI_OBJECT_ID_LOAD_SCRIPT, AI_OBJECT_ID_EDIT_SCRIPT, AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_TECHNIC})
      seen.push_back(Enabled(d, id) ? "enabled" : "disabled");
    for (uint32_t id : std::initializer_list<uint32_t>{EDITOR_ID_DELETE, AI_OBJECT_ID_UNUSED, AI_OBJECT_ID_AI_SCRIPT,
                                                       AI_OBJECT_ID_NOTE})
      seen.push_back(Visible(d, id) ? "shown" : "hidden");
    // Two lines: an empty one for no boss, and the one commander in the map.
    seen.push_back(std::to_string(Lines(d, AI_OBJECT_ID_BOSS).size()));
  }});
  // Switched off first, so that the 1 checked below can come only from opening the dialog.
  State().view_settings.show_ai = 0;
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(State().view_settings.show_ai, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"i_aicommander:aicommander", "aicommander", "neutral", "0.5", "0.5", "0.5",
                                            "i_t34:t1", "", "disabled", "disabled", "disabled", "disabled", "hidden",
                                            "hidden", "hidden", "hidden", "2"}));
  EXPECT_EQ(State().whole_map.ai_objects.count, 1u);  // closed without OK
}

TEST_F(AiObjectDialogTest, NewCommanderUnderATakenNameGetsAFreeOne) {
  // The name is taken in the world alone, with no record in the map, so the clash has to be found
  // in the world.
  CreateInWorld("i_aicommander:aicommander");
  // The counter supplies the ending of the free name: 3 gives "_3".
  editor->SetNameCounter(3);
  plat::set_user_steps({
      [] { Pick(Object(), AI_OBJECT_ID_SIDE, 2); },
      [] { Click(Object(), EDITOR_ID_OK); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  t_ai_object_node* made = Record("i_aicommander:aicommander_3");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(InWorld("i_aicommander:aicommander_3"), nullptr);
  EXPECT_EQ(made->Side, 2);
  EXPECT_FLOAT_EQ(made->Experience, 0.5f);
  EXPECT_STREQ(made->LinkName, "");
  // Making a commander also gives it a script slot, without a separate call by the test.
  EXPECT_TRUE(HasScript("i_aicommander:aicommander_3"));
  EXPECT_EQ(State().current_ai_object, made);
  EXPECT_EQ(State().selected_kind, SK_AI_OBJECT);
  EXPECT_EQ(State().dialog_open, 0);
}

// Choosing the type changes the name and the controls, and OK then creates, links and places the
// executor in one go.
TEST_F(AiObjectDialogTest, NewExecutorTakesItsVehicleAndIsPlacedBesideIt) {
  AddTechnic("i_t34:t1", 100.0f, 200.0f);
  AddTechnic("i_ze9:z1", -50.0f, 10.0f);
  AddAiObject("i_aicommander:c1");
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { Pick(Object(), AI_OBJECT_ID_TYPE, AI_TYPE_EXECUTOR); },
      [&] {
        seen.push_back(Text(Object(), AI_OBJECT_ID_NAME));
        for (uint32_t id : {AI_OBJECT_ID_TECHNIC, AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_SIDE, AI_OBJECT_ID_LOAD_SCRIPT})
          seen.push_back(Enabled(Object(), id) ? "enabled" : "disabled");
      },
      [] { Pick(Object(), AI_OBJECT_ID_TECHNIC, 1); },
      [] { Pick(Object(), AI_OBJECT_ID_BOSS, 1); },
      [] { Click(Object(), EDITOR_ID_OK); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"i_aiexecutor:aiexecutor", "enabled", "enabled", "disabled", "disabled"}));
  t_ai_object_node* executor = Record("i_aiexecutor:aiexecutor");
  ASSERT_NE(executor, nullptr);
  EXPECT_STREQ(executor->LinkName, "i_ze9:z1");
  EXPECT_STREQ(executor->Boss, "i_aicommander:c1");
  // Beside its vehicle by the map's scale over its grid (5 with the defaults), not at (0, 0).
  EXPECT_FLOAT_EQ(executor->PosX, -45.0f);
  // The vehicle stands at (-50, 10), and 5 on both axes gives (-45, 15).
  EXPECT_FLOAT_EQ(executor->PosZ, 15.0f);
  // The selection follows the placement, so it has the final position and not the one before it.
  EXPECT_FLOAT_EQ(State().selected_x, -45.0f);
  // Its commander was placed first, beside where its member stood before it was placed.
  EXPECT_FLOAT_EQ(Record("i_aicommander:c1")->PosX, 5.0f);
  // Every commander has a script slot; the executor has none.
  EXPECT_TRUE(HasScript("i_aicommander:c1"));
  EXPECT_EQ(State().ai_scripts.count, 1u);
}

// Goes to the observer and back, because each change of type has to set the name and the controls
// anew.
TEST_F(AiObjectDialogTest, ChoosingAnObserverOffersItsScript) {
  AddTechnic("i_t34:t1");
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { SetText(Object(), AI_OBJECT_ID_SCRIPT, "left over"); },
      [] { Pick(Object(), AI_OBJECT_ID_TYPE, AI_TYPE_OBSERVER); },
      [&] {
        seen.push_back(Text(Object(), AI_OBJECT_ID_NAME));
        seen.push_back(Text(Object(), AI_OBJECT_ID_SCRIPT));
        // The two script buttons are enabled for an observer; side, experience and boss are
        // disabled.
        for (uint32_t id : {AI_OBJECT_ID_LOAD_SCRIPT, AI_OBJECT_ID_EDIT_SCRIPT, AI_OBJECT_ID_SIDE,
                            AI_OBJECT_ID_EXPERIENCE, AI_OBJECT_ID_BOSS})
          seen.push_back(Enabled(Object(), id) ? "enabled" : "disabled");
      },
      [] { Pick(Object(), AI_OBJECT_ID_TYPE, AI_TYPE_COMMANDER); },
      [&] {
        // Going back to the commander brings its name back and disables loading again.
        seen.push_back(Text(Object(), AI_OBJECT_ID_NAME));
        seen.push_back(Enabled(Object(), AI_OBJECT_ID_LOAD_SCRIPT) ? "enabled" : "disabled");
      },
  });
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"i_aiobserver:aiobserver", "", "enabled", "enabled", "disabled", "disabled",
                                            "disabled", "i_aicommander:aicommander", "disabled"}));
}

TEST_F(AiObjectDialogTest, ExistingObjectShowsItsRecordAndKeepsItsName) {
  AddTechnic("i_t34:t1");
  t_ai_object_node* c1 = AddAiObject("i_aicommander:c1");
  // These values differ from the ones a new object starts with (neutral and 0.5), so the fields
  // can't pass by showing defaults.
  c1->Side = 1;
  c1->Experience = 0.25f;
  c1->Morale = 0.75f;
  AddOrder("o1", OT_WAIT);
  // The current AI object decides what Open shows: with one set, the dialog edits that record
  // instead of preparing a new object.
  State().current_ai_object = c1;
  std::vector<std::string> seen;
  plat::set_user_steps({
      [&] {
        plat::t_window d = Object();
        for (uint32_t id :
             {AI_OBJECT_ID_NAME, AI_OBJECT_ID_TYPE, AI_OBJECT_ID_SIDE, AI_OBJECT_ID_EXPERIENCE, AI_OBJECT_ID_MORALE})
          seen.push_back(Text(d, id));
        // Name and type are locked for an existing object, while the side of a commander can still
        // be changed.
        for (uint32_t id : {AI_OBJECT_ID_NAME, AI_OBJECT_ID_TYPE, AI_OBJECT_ID_LEADERSHIP, AI_OBJECT_ID_TECHNIC,
                            AI_OBJECT_ID_SIDE, AI_OBJECT_ID_LOAD_SCRIPT})
          seen.push_back(Enabled(d, id) ? "enabled" : "disabled");
        for (uint32_t id : std::initializer_list<uint32_t>{EDITOR_ID_DELETE, AI_OBJECT_ID_AI_SCRIPT, AI_OBJECT_ID_NOTE})
          seen.push_back(Visible(d, id) ? "shown" : "hidden");
        SetText(d, AI_OBJECT_ID_MORALE, "0.9");
      },
      [] { Click(Object(), EDITOR_ID_OK); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"i_aicommander:c1", "aicommander", "allied", "0.25", "0.75", "disabled",
                                            "disabled", "disabled", "disabled", "enabled", "disabled", "shown", "shown",
                                            "shown"}));
  // OK writes to the same record: the count stays at 1, and c1 still points to it with the new
  // morale.
  EXPECT_EQ(State().whole_map.ai_objects.count, 1u);
  EXPECT_FLOAT_EQ(c1->Morale, 0.9f);
  EXPECT_STREQ(c1->Name, "i_aicommander:c1");
}

TEST_F(AiObjectDialogTest, RefusedCreationKeepsTheDialogOpenAndAddsNothing) {
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { SetText(Object(), AI_OBJECT_ID_NAME, "i_nothing:n1"); },
      [] { Click(Object(), EDITOR_ID_OK); },
      [&] { seen.push_back(Object() ? "open" : "closed"); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"open"}));
  EXPECT_TRUE(Shown("Error: i_nothing:n1\n\nUnable to add this object."));
  EXPECT_EQ(State().whole_map.ai_objects.count, 0u);
}

TEST_F(AiObjectDialogTest, LoadScriptReplacesTheOrdersFromAPathInTheDataFolder) {
  // Has to come first, since ScriptText frees all orders, and "old" below must still be there when
  // the dialog loads the file.
  test_support::write_file(game + "/data/scripts/m.pd", ScriptText());
  AddAiObject("i_aicommander:c1");
  AddAiObject("i_aicommander:c2");
  AddOrder("old", OT_WAIT);
  // Points at an order that the loading frees, so the loading has to set it to one of the new
  // orders.
  State().current_order = State().whole_map.orders.first;
  // A slot for c2 beforehand, to show that the old slots are not kept in place: afterwards c1 from
  // the file is first and c2 second.
  State().ai_scripts.count = 1;
  copy_field(State().ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c2");
  State().current_cache_name = "mission.ca";
  // The two answers are taken in this order, one for each click on the load button; the first path
  // lies outside "data".
  AnswerOpen("other/m.pd");
  AnswerOpen(game + "/data/scripts/m.pd");
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { Pick(Object(), AI_OBJECT_ID_TYPE, AI_TYPE_OBSERVER); },
      [] { Click(Object(), AI_OBJECT_ID_LOAD_SCRIPT); },
      [&] {
        // Outside "data": nothing changes.
        seen.push_back(Text(Object(), AI_OBJECT_ID_SCRIPT));
        seen.push_back(std::to_string(State().whole_map.orders.count));
      },
      [] { Click(Object(), AI_OBJECT_ID_LOAD_SCRIPT); },
      [&] { seen.push_back(Text(Object(), AI_OBJECT_ID_SCRIPT)); },
      [] { Click(Object(), EDITOR_ID_OK); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  // After the refused path the script field is empty and the one old order is still there. The
  // accepted path is kept from "data" on, without the folder in front of it.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "1", "data/scripts/m.pd"}));
  EXPECT_EQ(find_ai_order(State(), "old"), nullptr);
  EXPECT_NE(find_ai_order(State(), "n1"), nullptr);
  EXPECT_NE(find_ai_order(State(), "fw"), nullptr);                // the default orders a read adds
  EXPECT_EQ(State().current_order, find_ai_order(State(), "n2"));  // the reader's last order
  // The file's block first, then every other commander.
  ASSERT_EQ(State().ai_scripts.count, 2u);
  EXPECT_STREQ(State().ai_scripts.slot[0].Name, "i_aicommander:c1");
  EXPECT_EQ(State().ai_scripts.slot[0].count, 1u);
  // The slot points to the order now in the list, not to the one ScriptText made and freed.
  EXPECT_EQ(State().ai_scripts.slot[0].order[0], find_ai_order(State(), "n1"));
  EXPECT_STREQ(State().ai_scripts.slot[1].Name, "i_aicommander:c2");
  // Picking a script must not change the name of the mission's cache.
  EXPECT_EQ(State().current_cache_name, "mission.ca");
  t_ai_object_node* observer = Record("i_aiobserver:aiobserver");
  ASSERT_NE(observer, nullptr);
  EXPECT_STREQ(observer->Script, "data/scripts/m.pd");
}

TEST_F(AiObjectDialogTest, AiScriptButtonOpensTheCommandersOrderListThenCloses) {
  // Added first on purpose, so that c1 gets the second slot; a list that opened at the first slot
  // would show c2.
  AddAiObject("i_aicommander:c2");
  State().current_ai_object = AddAiObject("i_aicommander:c1");
  AddOrder("o1", OT_WAIT);
  sync_ai_scripts(State());  // c1 has the second slot
  std::vector<std::string> seen;
  // Four steps, of which three are to run. The last one would run only if the AI object dialog
  // went back to waiting.
  plat::set_user_steps({
      [] { Click(Object(), AI_OBJECT_ID_AI_SCRIPT); },
      [&] {
        seen.push_back(Dialog("Order lists") ? "list open" : "list closed");
        seen.push_back(Text(Dialog("Order lists"), ORDER_LIST_ID_SCRIPT));
      },
      [] { Click(Dialog("Order lists"), EDITOR_ID_OK); },
      [&] { seen.push_back("the AI object dialog waited"); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  // The AI object dialog closed itself when the list returned, without waiting for the user.
  EXPECT_EQ(plat::pending_user_steps(), 1u);
  // The text of the last step is not in the list, which agrees with the one step still pending.
  EXPECT_EQ(seen, (std::vector<std::string>{"list open", "i_aicommander:c1"}));
  EXPECT_EQ(Object(), nullptr);
  EXPECT_EQ(State().dialog_open, 0);
}

TEST_F(AiObjectDialogTest, DeleteRemovesTheObjectTheRecordAndItsScript) {
  // The object is made in the world as well as in the map; the deletion depends on the world
  // holding it, as the next test shows.
  CreateInWorld("i_aicommander:c1");
  t_ai_object_node* c1 = AddAiObject("i_aicommander:c1");
  AddAiObject("i_aicommander:c2");
  // Gives both commanders a slot, c1 the first, so the deletion has to move c2 down to slot 0.
  sync_ai_scripts(State());
  State().current_ai_object = c1;
  State().selected_kind = SK_AI_OBJECT;
  plat::set_user_steps({[] { Click(Object(), EDITOR_ID_DELETE); }});
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(InWorld("i_aicommander:c1"), nullptr);
  EXPECT_EQ(Record("i_aicommander:c1"), nullptr);
  // The current object was the deleted record, so its pointer has to be cleared along with it.
  EXPECT_EQ(State().current_ai_object, nullptr);
  ASSERT_EQ(State().ai_scripts.count, 1u);
  EXPECT_STREQ(State().ai_scripts.slot[0].Name, "i_aicommander:c2");
  EXPECT_EQ(State().selected_kind, SK_NONE);
  EXPECT_EQ(State().dialog_open, 0);
}

// The counterpart of the test before, without CreateInWorld: the removal from the world fails, so
// the record and the selection stay as they were.
TEST_F(AiObjectDialogTest, DeleteOfAnObjectTheWorldDoesNotHoldKeepsTheRecord) {
  t_ai_object_node* c1 = AddAiObject("i_aicommander:c1");
  State().current_ai_object = c1;
  State().selected_kind = SK_AI_OBJECT;
  plat::set_user_steps({[] { Click(Object(), EDITOR_ID_DELETE); }});
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(Record("i_aicommander:c1"), c1);
  EXPECT_EQ(State().selected_kind, SK_AI_OBJECT);
  // The dialog closes all the same, although nothing was deleted.
  EXPECT_EQ(Object(), nullptr);
}

}  // namespace
