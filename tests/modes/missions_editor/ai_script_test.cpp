// The AI script of a mission: the file the editor writes, its own reader of it, and the routines
// that keep AI objects, orders and scripts consistent and show them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cp1251_text.h"
#include "dialog_fixture.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"
#include "temp_dir.h"
#include "ui_controls.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// Adds an order to the end of the map's list, which then holds the record until free_ai_orders or
// free_whole_map. Slots not given stay empty, since the record starts zeroed.
t_ai_order* Order(t_missions_editor_state& state, const char* label, uint32_t type, const char* trigger,
                  std::vector<const char*> slots = {}, float x = 0.0f, float z = 0.0f) {
  auto* o = new t_ai_order{};
  copy_field(o->Label, sizeof o->Label, label);
  o->Type = type;
  copy_field(o->Trigger, sizeof o->Trigger, trigger);
  // Order slots count from 1: the first text of the vector goes to Slot(1), the eleventh to
  // Slot(11).
  for (size_t i = 0; i < slots.size(); ++i) copy_field(o->Slot(static_cast<int32_t>(i + 1)), AI_ORDER_TEXT, slots[i]);
  o->PosX = x;
  o->PosZ = z;
  return append_record(state.whole_map.orders, o);
}

// Adds an AI object to the map's list without giving it a script slot; a test that needs one calls
// sync_ai_scripts or fills the slot by hand.
t_ai_object_node* AiObject(t_missions_editor_state& state, const char* name, const char* boss = "",
                           const char* link = "", const char* script = "") {
  auto* a = new t_ai_object_node{};
  copy_field(a->Name, sizeof a->Name, name);
  copy_field(a->Boss, sizeof a->Boss, boss);
  copy_field(a->LinkName, sizeof a->LinkName, link);
  copy_field(a->Script, sizeof a->Script, script);
  return append_record(state.whole_map.ai_objects, a);
}

// The labels in list order, which is also the order the parser adds them in, so a test can check
// both content and sequence.
std::vector<std::string> Labels(t_missions_editor_state& state) {
  std::vector<std::string> out;
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next) out.push_back(o->Label);
  return out;
}

// Reads the labels through the slot's order pointers, so the orders must still exist when it is
// called.
std::vector<std::string> ScriptLabels(t_missions_editor_state& state, uint32_t slot) {
  std::vector<std::string> out;
  for (uint32_t r = 0; r < state.ai_scripts.slot[slot].count; ++r)
    out.push_back(state.ai_scripts.slot[slot].order[r]->Label);
  return out;
}

// Keeps one editor state per test and clears it before and after. The dialog answers a test needs
// are queued first, and the editor's routine then takes them while it runs.
class AiScriptTest : public dialog_test::UiFixture {
 protected:
  // The map model and editing state the test works on.
  t_missions_editor_state& State() { return m_state; }
  t_missions_editor_state m_state;
  void SetUp() override {
    UiFixture::SetUp();
    Reset();
  }
  // The state is emptied while the user interface of the base fixture still stands, the reverse of
  // SetUp.
  void TearDown() override {
    Reset();
    UiFixture::TearDown();
  }
  // Frees the map's records first and then zeroes the script slots, whose order pointers would
  // otherwise refer to freed orders. Tests that run several cases call it between them.
  void Reset() {
    free_whole_map(State(), true);
    clear_selection(State());
    State().ai_scripts = t_ai_scripts{};
    State().ai_scripts_changed = 0;
    State().current_cache_name.clear();
    State().view_settings = t_view_settings{};
  }

  // The orders and the commander of the writer's example.
  void Example() {
    // The x is chosen for its rounding: two decimals turn -12.345 into -12.35. Slots 1 to 3 are
    // height, radius and speed, as the caption test shows.
    Order(State(), "m1", OT_MOVEMOD, "dummy", {"0.0", "100.0", "speed1"}, -12.345f, 0.0f);
    // Slot 5 is the radius and slot 11 the height. The writer doesn't follow slot order: the
    // height goes between x and z, and the radius comes last.
    Order(State(), "t1", OT_ADDTRIGGER, "tr1",
          {"trigger_place", "ts_passive", "ts_active", "i_ze9:ze9", "50.0", "", "", "", "", "", "0.0"}, 100.0f, 200.0f);
    // A manual trigger has no place, so its line in the file ends after the two states.
    Order(State(), "t2", OT_ADDTRIGGER, "tr2", {"trigger_manual", "ts_passive", "ts_win"});
    Order(State(), "l1", OT_LABEL, "dummy");
    // The defaults follow the four orders above, which makes nine orders in the list.
    for (size_t d = 0; d < 5; ++d) {
      auto* o = new t_ai_order{};
      make_default_order(d, o);
      append_record(State().whole_map.orders, o);
    }
    AiObject(State(), "i_aicommander:c1");
    State().ai_scripts.count = 1;
    copy_field(State().ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c1");
    // "fw" is one of the defaults, so it can be found only after the loop. The script names it
    // before "m1", unlike the order list, so a test can tell the two sequences apart.
    State().ai_scripts.slot[0].order[0] = find_ai_order(State(), "fw");
    State().ai_scripts.slot[0].order[1] = find_ai_order(State(), "m1");
    State().ai_scripts.slot[0].count = 2;
  }

  // Queues a button for a message box. Answers are pushed before the call that asks, in the order
  // in which the questions come.
  void Answer(int32_t button) {
    plat::t_ui_answer a;
    a.button = button;
    plat::push_ui_answer(a);
  }
  // Queues what the save picker returns; with ok false it acts as cancelled.
  void AnswerSave(const std::string& path, bool ok = true) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::SAVE_FILE;
    a.ok = ok;
    a.path = path;
    plat::push_ui_answer(a);
  }
  // Looks for the text anywhere in a logged line, so part of a message or a title is enough.
  bool Shown(const std::string& what) {
    for (const std::string& line : plat::ui_shown_log())
      if (line.find(what) != std::string::npos) return true;
    return false;
  }
};

// The total size guards the bytes between the checked pieces; the pieces show which part went
// wrong.
TEST_F(AiScriptTest, FileIsWrittenByteForByte) {
  Example();
  const std::string bytes = format_ai_script(State());
  EXPECT_EQ(bytes.size(), 669u);
  // The 44 bytes are 22 for the include and its blank line, 9 for the comment and 13 for the
  // block's opening. The count holds because cp1251 takes one byte for a Cyrillic letter.
  EXPECT_EQ(bytes.substr(0, 44), "#include \"defs.pd\"\r\n\r\n" + Cp1251(u"//команды") + "\r\n{_orders;\r\n");
  // The searched texts begin with a line break, so a match has to start a line. Together they
  // cover orders with a place, without one, a label that repeats its own name, and defaults.
  for (const char* line :
       {"\r\n\tm1\t=\tot_movemod, dummy, -12.35, 0.0, 0.00, 100.0, speed1;",
        "\r\n\tt1\t=\tot_addtrigger, tr1, trigger_place, ts_passive, ts_active, i_ze9:ze9, 100.00, 0.0, 200.00, 50.0;",
        "\r\n\tt2\t=\tot_addtrigger, tr2, trigger_manual, ts_passive, ts_win;", "\r\n\tl1\t=\tot_label, dummy, l1;",
        "\r\n\tfw\t=\tot_setmod, dummy, mod_fire, modfire_fireatwill;", "\r\n\tgoto_0\t=\tot_goto, dummy, 0;",
        "\r\n\tdefeat\t=\tot_addtrigger, defeat, trigger_dead, ts_passive, ts_defeat, i_ze9:ze9;",
        "\r\n{i_aicommander:c1;\r\n\tfw;\r\n\tm1;\r\n}\r\n"})
    EXPECT_NE(bytes.find(line), std::string::npos) << line;
  // The 42 bytes run to the end of the file, so this also shows that nothing follows the closing
  // brace, not even a line break.
  EXPECT_EQ(bytes.substr(bytes.size() - 42), "\r\n\r\n" + Cp1251(u"//переменные") + "\r\n{_vars;\r\n#inc vars.pd\r\n}");

  // A commander whose script has no order writes no block.
  State().ai_scripts.slot[0].count = 0;
  EXPECT_EQ(format_ai_script(State()).find("{i_aicommander"), std::string::npos);
  free_ai_orders(State());
  State().ai_scripts.count = 0;
  // What remains is the fixed frame of the file. SavingIsGated expects the same 105 bytes for an
  // emptied map.
  EXPECT_EQ(format_ai_script(State()).size(), 105u);
}

TEST_F(AiScriptTest, SavingAsksAndWritesWhereTheUserPicks) {
  Example();
  const std::string folder = test_support::make_temp_dir("scripts");
  // Saving must not leave the picked script path as the name of the mission's cache, so a name is
  // set here and checked again at the end.
  State().current_cache_name = "levels/m.ca";
  State().ai_scripts_changed = 1;
  // The question comes first and the picker second, so the answers are queued in that order.
  Answer(plat::IDYES);
  AnswerSave(folder + "/script.pd");
  save_ai_script(State());
  // Comparing with a fresh format shows that the save wrote the complete text and left the model
  // as it was.
  EXPECT_EQ(test_support::read_file(folder + "/script.pd"), format_ai_script(State()));
  EXPECT_EQ(State().ai_scripts_changed, 0);
  EXPECT_EQ(State().current_cache_name, "levels/m.ca");
  EXPECT_TRUE(Shown("AI Script"));
}

// Walks through the conditions in the order a save meets them: a change, something to save, the
// user's consent, a picked path and a successful write. The changed mark is cleared only in the
// last case.
TEST_F(AiScriptTest, SavingIsGated) {
  const std::string folder = test_support::make_temp_dir("gated");
  const std::string path = folder + "/s.pd";
  // Unchanged: nothing is asked.
  Example();
  // Example fills the model directly and leaves the changed mark at 0, so there is nothing to
  // save.
  save_ai_script(State());
  EXPECT_TRUE(plat::ui_shown_log().empty());
  // Changed, but no AI object: nothing is asked.
  free_ai_objects(State());
  State().ai_scripts_changed = 1;
  save_ai_script(State());
  EXPECT_TRUE(plat::ui_shown_log().empty());
  // "No": nothing is written, the state stays.
  AiObject(State(), "i_aicommander:c1", "", "", "levels/own.pd");
  // Just the question is answered; no picker answer is queued because "No" ends the save before
  // the picker.
  Answer(plat::IDNO);
  save_ai_script(State());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(State().ai_scripts_changed, 1);
  // A cancelled picker puts the cache name back; the proposal was the AI object's script.
  State().current_cache_name = "levels/m.ca";
  Answer(plat::IDYES);
  AnswerSave("", false);
  save_ai_script(State());
  EXPECT_EQ(State().current_cache_name, "levels/m.ca");
  // The file dialog keeps the name it was opened with, so the proposal can still be read after the
  // cancel.
  EXPECT_EQ(editor_file_dialog.file, "levels/own.pd");
  EXPECT_EQ(State().ai_scripts_changed, 1);
  // A folder that cannot be written: the reason under "Unable to save script file".
  Answer(plat::IDYES);
  // The folder "missing" is never made, so opening the file for writing fails.
  AnswerSave(folder + "/missing/s.pd");
  save_ai_script(State());
  EXPECT_TRUE(Shown("Unable to save script file"));
  EXPECT_EQ(State().ai_scripts_changed, 1);
  EXPECT_EQ(State().current_cache_name, "levels/m.ca");
  // An empty map after a removal: the question comes all the same.
  free_ai_orders(State());
  free_ai_objects(State());
  State().ai_scripts.count = 0;
  // The value matters: with 1 a map without AI objects asked nothing above, while 2, which
  // drop_ai_order also leaves, asks even then. Otherwise the removal of the last records could not
  // be saved.
  State().ai_scripts_changed = 2;
  Answer(plat::IDYES);
  AnswerSave(path);
  save_ai_script(State());
  EXPECT_EQ(test_support::read_file(path).size(), 105u);
  EXPECT_EQ(State().ai_scripts_changed, 0);
}

TEST_F(AiScriptTest, WhatIsWrittenReadsBack) {
  Example();
  const std::string bytes = format_ai_script(State());
  // The records are copied by value because the originals are freed before the reading. The
  // copies' next pointers are stale after that and are not followed.
  std::vector<t_ai_order> before;
  for (const t_ai_order* o = State().whole_map.orders.first; o; o = o->next) before.push_back(*o);
  free_ai_orders(State());
  // The parser adds to the orders it finds, so the list has to be empty for the counts to agree.
  State().ai_scripts = t_ai_scripts{};
  ASSERT_TRUE(parse_ai_script_text(State(), bytes));
  // Stops the test on a different count, since the loop below indexes the saved copies by
  // position. The file holds all five defaults, so none is added a second time.
  ASSERT_EQ(State().whole_map.orders.count, before.size());
  size_t i = 0;
  for (const t_ai_order* o = State().whole_map.orders.first; o; o = o->next, ++i) {
    EXPECT_STREQ(o->Label, before[i].Label);
    EXPECT_EQ(o->Type, before[i].Type);
    EXPECT_STREQ(o->Trigger, before[i].Trigger);
    for (int32_t n = 1; n <= 19; ++n) EXPECT_STREQ(o->Slot(n), before[i].Slot(n)) << o->Label << " slot " << n;
    EXPECT_STREQ(o->Text, before[i].Text);
  }
  // The file carries two decimals, so the position comes back as -12.35 and not as the -12.345 it
  // was made with.
  EXPECT_FLOAT_EQ(State().whole_map.orders.first->PosX, -12.35f);
  EXPECT_FLOAT_EQ(find_ai_order(State(), "t1")->PosZ, 200.0f);
  ASSERT_EQ(State().ai_scripts.count, 1u);
  EXPECT_STREQ(State().ai_scripts.slot[0].Name, "i_aicommander:c1");
  EXPECT_EQ(ScriptLabels(State(), 0), (std::vector<std::string>{"fw", "m1"}));
  // The expected text cuts out the six characters of "-12.35" and puts them back, so it equals the
  // first text: a rounded value doesn't change when it is written again.
  EXPECT_EQ(format_ai_script(State()),
            bytes.substr(0, bytes.find("-12.35")) + "-12.35" + bytes.substr(bytes.find("-12.35") + 6));
}

// Runs several texts through one state without clearing it fully, because some cases depend on
// what the one before left behind.
TEST_F(AiScriptTest, ParserCases) {
  const std::vector<std::string> defaults = {"fw", "ta", "br", "goto_0", "defeat"};
  // An empty order block and no AI block: the defaults and no script.
  AiObject(State(), "i_aicommander:c1");
  // A stale count, to show that reading an order block resets the scripts even if no AI block
  // follows.
  State().ai_scripts.count = 3;
  ASSERT_TRUE(parse_ai_script_text(State(), "{_orders;\r\n\r\n}\r\n"));
  EXPECT_EQ(Labels(State()), defaults);
  EXPECT_EQ(State().ai_scripts.count, 0u);
  // Without "_orders;": the defaults are there already, the scripts stay as they were.
  State().ai_scripts.count = 2;
  ASSERT_TRUE(parse_ai_script_text(State(), "{_vars;}"));
  EXPECT_EQ(Labels(State()), defaults);
  EXPECT_EQ(State().ai_scripts.count, 2u);
  free_ai_orders(State());

  // A long label is cut; "fw" in the file: the other four follow its orders; an upper-case
  // order word is passed over; a comment is skipped.
  const std::string text = "{_orders;\r\n// orders\r\n\t" + std::string(40, 'L') +
                           "\t=\tot_wait, dummy;\r\n\tfw\t=\tot_setmod, dummy, mod_fire, modfire_nofire;\r\n"
                           "\tx\t=\tOT_GOTO, dummy, 1;\r\n\ttx\t=\tot_text, dummy, a,b, 0xff000000, ;\r\n}\r\n"
                           "{i_aicommander:c1;\r\n\tfw;\r\n\tnone;\r\n\ttx;\r\n}\r\n";
  ASSERT_TRUE(parse_ai_script_text(State(), text));
  // The 40 letters are cut to 31. The file's own "fw" keeps its place, "x" is absent, and the four
  // other defaults come after the last order read.
  EXPECT_EQ(Labels(State()),
            (std::vector<std::string>{std::string(31, 'L'), "fw", "tx", "ta", "br", "goto_0", "defeat"}));
  // The file's value stands; the default "fw" would have had modfire_fireatwill.
  EXPECT_STREQ(find_ai_order(State(), "fw")->Slot(2), "modfire_nofire");
  const t_ai_order* tx = find_ai_order(State(), "tx");
  // A comma divides fields even without a space after it, so "a,b" is two fields. They go to the
  // text, slot 2 and slot 1 in that sequence.
  EXPECT_STREQ(tx->Text, "a");
  EXPECT_STREQ(tx->Slot(2), "b");
  EXPECT_STREQ(tx->Slot(1), "0xff000000");
  // The current order is the last one read from the file, not the last default added after it.
  EXPECT_EQ(State().current_order, tx);
  ASSERT_EQ(State().ai_scripts.count, 1u);
  // The unknown label "none" is left out and the references close up, so "tx" takes the second
  // place.
  EXPECT_EQ(ScriptLabels(State(), 0), (std::vector<std::string>{"fw", "tx"}));
  // The same text again: its orders twice, the script refers to the first copies, no default.
  ASSERT_TRUE(parse_ai_script_text(State(), text));
  // Seven orders from the first reading and three from the second. The defaults are already in the
  // list, so they add nothing.
  EXPECT_EQ(State().whole_map.orders.count, 10u);
  // The list begins with the long label and "fw" comes next; its later copy stands further down.
  // The lookup therefore stops at the first match.
  EXPECT_EQ(State().ai_scripts.slot[0].order[0], State().whole_map.orders.first->next);
}

// The AI blocks of a script: each block of a commander the map holds takes the next slot when it
// refers to at least one order; a block without references, or of an unknown commander, takes none.
TEST_F(AiScriptTest, AiBlocksTakeTheNextSlotOnlyWithReferences) {
  // One case: the text of the AI blocks and the slots expected from it, in slot order.
  struct t_case {
    const char* name;
    std::string blocks;
    std::vector<std::pair<std::string, std::vector<std::string>>> slots;  // commander, labels
  };
  const std::string orders = "{_orders;\r\n\ta\t=\tot_wait, dummy;\r\n\tb\t=\tot_wait, dummy;\r\n}\r\n";
  // Builds a block in the form the writer gives it; with no labels it yields a block that is
  // opened and closed at once.
  const auto block = [](const char* commander, std::vector<const char*> labels) {
    std::string text = std::string("{") + commander + ";\r\n";
    for (const char* label : labels) text += std::string("\t") + label + ";\r\n";
    return text + "}\r\n";
  };
  // The commander of a skipped block leaves no gap: in the second case c2 lands in slot 0 although
  // its block is the second. The repeated "a" shows that an order may be referenced twice by one
  // script.
  const t_case cases[] = {
      {"one block", block("i_aicommander:c1", {"a", "b"}), {{"i_aicommander:c1", {"a", "b"}}}},
      {"an empty block before a full one",
       block("i_aicommander:c1", {}) + block("i_aicommander:c2", {"b"}),
       {{"i_aicommander:c2", {"b"}}}},
      {"a block of unknown labels only",
       block("i_aicommander:c1", {"x", "y"}) + block("i_aicommander:c2", {"a"}),
       {{"i_aicommander:c2", {"a"}}}},
      {"an empty block after a full one",
       block("i_aicommander:c1", {"a"}) + block("i_aicommander:c2", {}),
       {{"i_aicommander:c1", {"a"}}}},
      {"a block of a commander the map lacks",
       block("i_aicommander:c9", {"a"}) + block("i_aicommander:c2", {"a", "a"}),
       {{"i_aicommander:c2", {"a", "a"}}}},
      {"two full blocks",
       block("i_aicommander:c2", {"b"}) + block("i_aicommander:c1", {"a"}),
       {{"i_aicommander:c2", {"b"}}, {"i_aicommander:c1", {"a"}}}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the orders of the former case would stay in the list, and the parser would add
    // to them.
    Reset();
    AiObject(State(), "i_aicommander:c1");
    AiObject(State(), "i_aicommander:c2");
    ASSERT_TRUE(parse_ai_script_text(State(), orders + c.blocks));
    // Has to hold before the loop, which reads as many slots as the case expects.
    ASSERT_EQ(State().ai_scripts.count, c.slots.size());
    for (uint32_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(std::string(State().ai_scripts.slot[i].Name), c.slots[i].first) << i;
      EXPECT_EQ(ScriptLabels(State(), i), c.slots[i].second) << i;
    }
  }
}

// Separates files that can't be read, which leave the orders untouched, from texts that break off,
// which keep what was read up to that point.
TEST_F(AiScriptTest, ParserFailures) {
  const std::string folder = test_support::make_temp_dir("parse");
  test_support::write_file(folder + "/empty.pd", "");
  EXPECT_FALSE(parse_ai_script(State(), folder + "/empty.pd"));
  EXPECT_TRUE(Shown("Unable to parse script file."));
  EXPECT_EQ(State().whole_map.orders.count, 0u);
  EXPECT_FALSE(parse_ai_script(State(), folder + "/none.pd"));
  EXPECT_TRUE(Shown("Unable to parse script file"));
  // A folder given as the file fails like a file that isn't there.
  EXPECT_FALSE(parse_ai_script(State(), folder));
  EXPECT_EQ(State().whole_map.orders.count, 0u);

  // The text ends inside an order: the partial order stays, no script, no default.
  AiObject(State(), "i_aicommander:c1");
  State().ai_scripts.count = 1;
  // The text stops right after the field "7", without ';' or '}'. The stale script count of 1 has
  // to fall to 0 although no AI block was reached.
  EXPECT_FALSE(parse_ai_script_text(State(), "{_orders;\r\n\ta\t=\tot_wait, dummy;\r\n\tb\t=\tot_goto, dummy, 7"));
  EXPECT_TRUE(Shown("Script file parsing error!"));
  EXPECT_EQ(Labels(State()), (std::vector<std::string>{"a", "b"}));
  EXPECT_STREQ(find_ai_order(State(), "b")->Slot(1), "7");
  EXPECT_EQ(State().ai_scripts.count, 0u);
  // An order block without its '}': the reader stops after the last order.
  free_ai_orders(State());
  // The order itself is complete here; what fails is the end of the block. The list holds "a"
  // alone, so a failed reading adds no defaults.
  EXPECT_FALSE(parse_ai_script_text(State(), "{_orders;\r\n\ta\t=\tot_wait, dummy;\r\n"));
  EXPECT_EQ(Labels(State()), (std::vector<std::string>{"a"}));
}

// Overfills each limit in one text, so the reader has to drop the surplus and still find the right
// place for what follows.
TEST_F(AiScriptTest, ParserLimits) {
  // 30 AI blocks of existing commanders take 24 slots; 60 labels give 50 references; a 2000-byte
  // token fills 31 characters.
  std::string text = "{_orders;\r\n";
  for (int i = 0; i < 60; ++i) text += "\to" + std::to_string(i) + "\t=\tot_wait, dummy;\r\n";
  text += "\tlong\t=\tot_goto, dummy, " + std::string(2000, 'g') + ";\r\n";
  text += "\tfields\t=\tot_goto, dummy";
  // Thirty fields for an order that keeps one value: "f0" goes to slot 1 and the reading goes on
  // with the next statement.
  for (int i = 0; i < 30; ++i) text += ", f" + std::to_string(i);
  text += ";\r\n}\r\n";
  for (int c = 0; c < 30; ++c) {
    const std::string name = "i_aicommander:c" + std::to_string(c);
    // The commander has to be in the map, or its block would be skipped for that reason and the
    // slot limit would not be tested.
    AiObject(State(), name.c_str());
    text += "{" + name + ";\r\n";
    for (int i = 0; i < 60; ++i) text += "\to" + std::to_string(i) + ";\r\n";
    text += "}\r\n";
  }
  ASSERT_TRUE(parse_ai_script_text(State(), text));
  EXPECT_EQ(State().ai_scripts.count, 24u);
  EXPECT_STREQ(State().ai_scripts.slot[23].Name, "i_aicommander:c23");
  EXPECT_EQ(State().ai_scripts.slot[0].count, 50u);
  // The first 50 labels are kept, so the last reference is "o49"; "o50" to "o59" are dropped.
  EXPECT_STREQ(State().ai_scripts.slot[0].order[49]->Label, "o49");
  EXPECT_EQ(std::string(find_ai_order(State(), "long")->Slot(1)), std::string(31, 'g'));
  EXPECT_STREQ(find_ai_order(State(), "fields")->Slot(1), "f0");
  // Six commanders are still without a slot, but all 24 are taken. Slot 24 exists in the array and
  // must stay empty.
  sync_ai_scripts(State());
  EXPECT_EQ(State().ai_scripts.count, 24u);
  EXPECT_STREQ(State().ai_scripts.slot[24].Name, "");
}

// Commanders and observers are placed by the mean position of their members, and executors by
// their vehicle. The members' old positions count, so they are set again before each call.
TEST_F(AiScriptTest, PlacementBesideMembersAndVehicles) {
  // Scale over grid is 250 / 50 = 5, the distance kept on both axes between an object and what it
  // is placed beside.
  State().view_settings.map_scale = 250.0f;
  State().view_settings.map_grid = 50.0f;
  t_ai_object_node* commander = AiObject(State(), "i_aicommander:c");
  t_ai_object_node* observer = AiObject(State(), "i_aiobserver:o");
  t_ai_object_node* lonely = AiObject(State(), "i_aicommander:lonely");
  t_ai_object_node* executor = AiObject(State(), "i_aiexecutor:e", "", "i_ze9:gone");
  t_ai_object_node* a = AiObject(State(), "i_aiexecutor:a", "i_aicommander:c", "i_ze9:a");
  t_ai_object_node* b = AiObject(State(), "i_aiexecutor:b", "i_aicommander:c", "i_ze9:b");
  // The members' positions as they stand: set them as a previous placement left them.
  a->PosX = 100.0f;
  b->PosX = 200.0f;
  b->PosZ = 100.0f;
  auto* tank = append_record(State().whole_map.technics, new t_technic_node{});
  copy_field(tank->Name, sizeof tank->Name, "i_ze9:a");
  tank->PosX = 95.0f;
  tank->PosZ = -5.0f;
  place_ai_objects(State());
  // The members' mean is (100 + 200) / 2 = 150 in x and (0 + 100) / 2 = 50 in z; adding 5 gives
  // 155 and 55.
  EXPECT_FLOAT_EQ(commander->PosX, 155.0f);
  EXPECT_FLOAT_EQ(commander->PosZ, 55.0f);
  EXPECT_EQ(lonely->PosX, 0.0f);
  // Its vehicle is not in the map, so it stays where it was.
  EXPECT_EQ(executor->PosX, 0.0f);
  EXPECT_EQ(executor->PosZ, 0.0f);
  // Beside its tank: 95 + 5 = 100, and -5 + 5 = 0 for z.
  EXPECT_FLOAT_EQ(a->PosX, 100.0f);
  EXPECT_FLOAT_EQ(a->PosZ, 0.0f);
  EXPECT_EQ(observer->PosX, 0.0f);  // no members
  copy_field(a->Boss, sizeof a->Boss, "i_aiobserver:o");
  copy_field(b->Boss, sizeof b->Boss, "i_aiobserver:o");
  a->PosX = 100.0f;
  a->PosZ = 0.0f;
  b->PosX = 200.0f;
  b->PosZ = 100.0f;
  place_ai_objects(State());
  // An observer takes its z from the members' mean, 50 + 5, but its x from the edge on the side of
  // that mean.
  EXPECT_FLOAT_EQ(observer->PosX, 1044.0f);
  EXPECT_FLOAT_EQ(observer->PosZ, 55.0f);
  // The members' mean x is -0.5: the observer stands beyond the other edge.
  a->PosX = -1.0f;
  b->PosX = 0.0f;
  // The observer has to be placed before its members: executor "a" moves to x 100 in the same
  // call, and a mean taken after that, (100 + 0) / 2 = 50, would choose the positive edge.
  place_ai_objects(State());
  EXPECT_FLOAT_EQ(observer->PosX, -1044.0f);
}

TEST_F(AiScriptTest, SynchronisationRowsAndReferences) {
  // One commander more than there are slots.
  for (int c = 0; c < 25; ++c) AiObject(State(), ("i_aicommander:c" + std::to_string(c)).c_str());
  AiObject(State(), "i_aiobserver:o");
  sync_ai_scripts(State());
  EXPECT_EQ(State().ai_scripts.count, 24u);
  EXPECT_STREQ(State().ai_scripts.slot[24].Name, "");
  // A second run finds the commanders by name and adds none again.
  sync_ai_scripts(State());
  EXPECT_EQ(State().ai_scripts.count, 24u);

  // Rows of the order list dialog.
  plat::t_window dialog = dialog_test::make_app_window();
  // The routines find these controls by their ids in the dialog, so a bare window with a list and
  // a counter is enough.
  plat::create_window("LISTBOX", "", plat::WS_CHILD | plat::WS_VISIBLE, 0, 0, 100, 100, dialog, AI_SCRIPT_ROWS_ID);
  plat::create_window("STATIC", "", plat::WS_CHILD | plat::WS_VISIBLE, 0, 0, 100, 20, dialog, AI_SCRIPT_COUNTER_ID);
  t_ai_order* a = Order(State(), "a", OT_WAIT, "dummy");
  t_ai_order* b = Order(State(), "b", OT_WAIT, "dummy");
  t_ai_order* c = Order(State(), "c", OT_WAIT, "dummy");
  t_ai_script& s = State().ai_scripts.slot[1];
  s.order[0] = a;
  s.order[1] = b;
  s.order[2] = c;
  s.count = 3;
  show_ai_script(State(), dialog, 1);
  plat::t_window rows = plat::get_dlg_item(dialog, AI_SCRIPT_ROWS_ID);
  EXPECT_EQ(plat::send_message(rows, plat::LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(plat::get_window_text(plat::get_dlg_item(dialog, AI_SCRIPT_COUNTER_ID)), "commands: 3");
  // Moves the first row to the end as a drag would: "000: a" goes, and "a" comes back without its
  // number.
  plat::send_message(rows, plat::LB_DELETESTRING, 0, 0);
  plat::send_message(rows, plat::LB_ADDSTRING, 0, reinterpret_cast<plat::t_lparam>("a"));  // no ':'
  // Goes from the rows back to the script: takes the label from each row, finds its order, and
  // then numbers the rows anew. A row without ':' counts as a label as a whole.
  rebuild_ai_script(State(), dialog, 1);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < 3; ++i) {
    // LB_GETTEXT takes no buffer size, so the buffer must be large enough for the longest row;
    // these have six characters.
    char buffer[64] = {};
    plat::send_message(rows, plat::LB_GETTEXT, static_cast<plat::t_wparam>(i),
                       reinterpret_cast<plat::t_lparam>(buffer));
    texts.push_back(buffer);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"000: b", "001: c", "002: a"}));
  EXPECT_EQ(ScriptLabels(State(), 1), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(plat::get_window_text(plat::get_dlg_item(dialog, AI_SCRIPT_COUNTER_ID)), "commands: 3");

  // An order referenced twice loses both references.
  s.order[3] = b;
  s.count = 4;
  // The script is b, c, a, b at this point. The result is the order that stood in front of the
  // dropped one in the map's list, here "a".
  EXPECT_EQ(drop_ai_order(State(), b), a);
  EXPECT_EQ(ScriptLabels(State(), 1), (std::vector<std::string>{"c", "a"}));
  // A removal marks the scripts with 2, the value that makes saving ask even when the map is left
  // without AI objects.
  EXPECT_EQ(State().ai_scripts_changed, 2);

  // Dropping the second of three scripts moves the third down.
  State().ai_scripts = t_ai_scripts{};
  free_ai_objects(State());
  t_ai_object_node* c1 = AiObject(State(), "i_aicommander:c1");
  t_ai_object_node* c2 = AiObject(State(), "i_aicommander:c2");
  AiObject(State(), "i_aicommander:c3");
  sync_ai_scripts(State());
  // The slots follow the map's list, so index 2 belongs to c3. Its one reference shows later that
  // the content moves down along with the name.
  State().ai_scripts.slot[2].order[0] = a;
  State().ai_scripts.slot[2].count = 1;
  EXPECT_EQ(drop_ai_object(State(), c2, true), c1);
  EXPECT_EQ(State().ai_scripts.count, 2u);
  EXPECT_STREQ(State().ai_scripts.slot[1].Name, "i_aicommander:c3");
  EXPECT_EQ(State().ai_scripts.slot[1].count, 1u);
  // The slot that became free at the end is cleared, so no second copy of c3 remains.
  EXPECT_STREQ(State().ai_scripts.slot[2].Name, "");
}

TEST_F(AiScriptTest, OrderCaptions) {
  Order(State(), "m1", OT_MOVEMOD, "dummy", {"0.0", "100.0", "speed1"}, 10.0f, 20.0f);
  Order(State(), "t1", OT_ADDTRIGGER, "tr1",
        {"trigger_place", "ts_passive", "ts_active", "i_ze9:ze9", "50.0", "", "", "", "", "", "0.0"});
  plat::t_window dialog = dialog_test::make_app_window();
  // The control starts with a text, so the empty caption at the end shows that an unknown label
  // clears it.
  plat::create_window("STATIC", "old", plat::WS_CHILD | plat::WS_VISIBLE, 0, 0, 100, 20, dialog, AI_ORDER_CAPTION_ID);
  plat::t_window caption = plat::get_dlg_item(dialog, AI_ORDER_CAPTION_ID);
  order_caption(State(), dialog, AI_ORDER_CAPTION_ID, "m1");
  EXPECT_EQ(plat::get_window_text(caption),
            "pos/off x:10.00,z:20.00\ncommand:ot_movemod\ntrigger:dummy\nheight:0.0\nradius:100.0\nspeed:speed1");
  order_caption(State(), dialog, AI_ORDER_CAPTION_ID, "t1");
  // The caption has its own sequence: the radius of slot 5 comes before the vehicle of slot 4, and
  // the empty slots give no line.
  EXPECT_EQ(plat::get_window_text(caption),
            "pos/off x:0.00,z:0.00\ncommand:ot_addtrigger\ntrigger:tr1\ntrigger type:trigger_place\n"
            "begin state:ts_passive\nend state:ts_active\nradius:50.0\ntechnics:i_ze9:ze9\nheight:0.0");
  order_caption(State(), dialog, AI_ORDER_CAPTION_ID, "nothing");
  EXPECT_EQ(plat::get_window_text(caption), "");
}

}  // namespace
