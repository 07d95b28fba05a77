// The script text dialog: an observer's script beside the two files it includes, the included
// files read-only, the script's own tab reloaded and saved elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/dialogs/units/h_script_text_dialog.h"

namespace {

// Checks the script text dialog from the outside. The fixture's helpers look windows up by title
// on each call and turn what they show into strings. A test first writes its script files, then
// queues user steps, and only then calls Open. The steps run while Open has the dialog up and
// record what they see in a vector, which is compared once Open has returned. Steps queued after
// Open would come too late to record anything.
class ScriptTextDialogTest : public AiDialogTest {
 protected:
  // The base set-up has to run first, since the paths below are built from the game folder. The
  // two texts differ so that a test can tell from the shown text which tab is selected.
  void SetUp() override {
    AiDialogTest::SetUp();
    test_support::write_file(game + "/data/scripts/vars.pd", "vars text");
    test_support::write_file(game + "/data/scripts/defs.pd", "defs text");
  }
  // Null when no such dialog is up; the last test relies on this to tell an open dialog from a
  // refused one.
  static plat::t_window TextDialog() { return Dialog("Script text"); }
  static plat::t_window Tabs() { return Item(TextDialog(), SCRIPT_TEXT_ID_TABS); }
  // Asks the tab control for its count and then for each label in turn, so the result keeps the
  // order on screen and is empty for a control without tabs.
  static std::vector<std::string> TabNames() {
    std::vector<std::string> out;
    const auto count = plat::send_message(Tabs(), plat::TCM_GETITEMCOUNT);
    for (plat::t_lresult i = 0; i < count; ++i) {
      // Declared inside the loop, so it starts zeroed for each tab: a request that writes nothing
      // gives an empty name, not the label of the tab before.
      char text[300] = {};
      plat::t_tc_item item;
      // The mask asks for the text alone; the control writes it into the caller's buffer, so
      // pointer and size must be set before the message goes.
      item.mask = plat::TCIF_TEXT;
      item.text = text;
      item.text_max = sizeof text;
      plat::send_message(Tabs(), plat::TCM_GETITEM, static_cast<plat::t_wparam>(i),
                         reinterpret_cast<plat::t_lparam>(&item));
      out.emplace_back(text);
    }
    return out;
  }
  // The shown text and the tab's state.
  static std::vector<std::string> TabState() {
    plat::t_window d = TextDialog();
    // Read from the edit control's style bit, not from its enabled state: a read-only text can
    // still be enabled.
    const bool read_only =
        (plat::get_window_long(Item(d, SCRIPT_TEXT_ID_TEXT), plat::GWL_STYLE) & plat::ES_READONLY) != 0;
    // The order of these five entries is what the expected rows in the tests spell out: text,
    // read-only or writable, state line, Reload, Save as.
    return {Text(d, SCRIPT_TEXT_ID_TEXT), read_only ? "read-only" : "writable", Text(d, SCRIPT_TEXT_ID_STATE),
            Enabled(d, SCRIPT_TEXT_ID_RELOAD) ? "reload" : "no reload",
            Enabled(d, SCRIPT_TEXT_ID_SAVE_AS) ? "save as" : "no save as"};
  }
};

// With no script to show there is no script tab, so the included files move up: vars.pd is tab 0
// and defs.pd tab 1.
TEST_F(ScriptTextDialogTest, MissingScriptOpensOnTheIncludedFilesReadOnly) {
  std::vector<std::vector<std::string>> seen;
  plat::set_user_steps({
      [&] {
        seen.push_back(TabNames());
        seen.push_back(TabState());
      },
      [] { plat::user_select_tab(Tabs(), 1); },
      [&] { seen.push_back(TabState()); },
  });
  // none.pd is not written by the test. The load error is shown, and the dialog still opens on the
  // included files.
  h_script_text_dialog::Open("data/scripts/none.pd", State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                      {"vars.pd", "defs.pd"},
                      {"vars text", "read-only", "read only", "no reload", "no save as"},
                      {"defs text", "read-only", "read only", "no reload", "no save as"}}));
  EXPECT_TRUE(Shown("Unable to load script file"));
  // The dialog count must be back at zero once Open has returned.
  EXPECT_EQ(State().dialog_open, 0);
}

// The script has tab 0 here, so defs.pd is tab 2. The edit is made in the text control, must
// survive the trip to tab 2 and back, and is then written to the path answered for Save as.
TEST_F(ScriptTextDialogTest, EditedScriptIsKeptAcrossTabsAndSavedAs) {
  test_support::write_file(game + "/data/scripts/m.pd", "script text");
  // Set so that the last check can show that saving a script leaves the mission's own file name
  // alone.
  State().current_cache_name = "mission.ca";
  // Queued before Open, because the file question comes up in the last step, while Open is still
  // running.
  AnswerSave(game + "/data/scripts/copy.pd");
  std::vector<std::vector<std::string>> seen;
  plat::set_user_steps({
      [&] {
        seen.push_back(TabNames());
        seen.push_back(TabState());
        // Typed after the state was recorded, so the second expected row still holds the text from
        // disk.
        SetText(TextDialog(), SCRIPT_TEXT_ID_TEXT, "edited");
      },
      [] { plat::user_select_tab(Tabs(), 2); },
      [&] { seen.push_back(TabState()); },
      [] { plat::user_select_tab(Tabs(), 0); },
      [&] { seen.push_back(TabState()); },
      [] { Click(TextDialog(), SCRIPT_TEXT_ID_SAVE_AS); },
  });
  h_script_text_dialog::Open("data/scripts/m.pd", State().editor_window);
  // The script's tab carries the path as it was passed in, the included files their bare names.
  // The fourth row is the return to tab 0, with the edited text.
  EXPECT_EQ(seen,
            (std::vector<std::vector<std::string>>{{"data/scripts/m.pd", "vars.pd", "defs.pd"},
                                                   {"script text", "writable", "", "reload", "save as"},
                                                   {"defs text", "read-only", "read only", "no reload", "no save as"},
                                                   {"edited", "writable", "", "reload", "save as"}}));
  EXPECT_EQ(test_support::read_file(game + "/data/scripts/copy.pd"), "edited");
  // Save as writes the copy alone; the file the script came from keeps its old text.
  EXPECT_EQ(test_support::read_file(game + "/data/scripts/m.pd"), "script text");
  EXPECT_EQ(State().current_cache_name, "mission.ca");
}

// The file changes in the first step, when the dialog has already opened on "first". So "second"
// can come only from the Reload click.
TEST_F(ScriptTextDialogTest, ReloadReadsTheScriptAgain) {
  test_support::write_file(game + "/data/scripts/m.pd", "first");
  std::string shown;
  plat::set_user_steps({
      [&] { test_support::write_file(game + "/data/scripts/m.pd", "second"); },
      [] { Click(TextDialog(), SCRIPT_TEXT_ID_RELOAD); },
      [&] { shown = Text(TextDialog(), SCRIPT_TEXT_ID_TEXT); },
  });
  h_script_text_dialog::Open("data/scripts/m.pd", State().editor_window);
  EXPECT_EQ(shown, "second");
}

TEST_F(ScriptTextDialogTest, ObserverOpensItsScriptTextFromItsDialog) {
  test_support::write_file(game + "/data/scripts/m.pd", "script text");
  t_ai_object_node* observer = AddAiObject("i_aiobserver:o1");
  copy_field(observer->Script, sizeof observer->Script, "data/scripts/m.pd");
  // Makes the observer the record that the AI object dialog opens on.
  State().current_ai_object = observer;
  std::vector<std::string> seen;
  plat::set_user_steps({
      [] { Click(Dialog("AI object"), AI_OBJECT_ID_EDIT_SCRIPT); },
      [&] {
        seen.push_back(TextDialog() ? Text(TextDialog(), SCRIPT_TEXT_ID_TEXT) : "no text dialog");
        // Closes the text dialog, so that the next step can check that the AI object dialog
        // beneath it is still there.
        plat::send_message(TextDialog(), plat::WM_CLOSE);
      },
      [&] {
        seen.push_back(Dialog("AI object") ? "object open" : "object closed");
        // Changes the dialog's field, not the observer's record, before the second click. Here a
        // missing script must bring up no text dialog, unlike a direct call of Open in the first
        // test.
        SetText(Dialog("AI object"), AI_OBJECT_ID_SCRIPT, "data/scripts/none.pd");
      },
      [] { Click(Dialog("AI object"), AI_OBJECT_ID_EDIT_SCRIPT); },
      [&] { seen.push_back(TextDialog() ? "text dialog" : "no text dialog"); },
  });
  h_ai_object_dialog::Open(State().editor_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"script text", "object open", "no text dialog"}));
}

}  // namespace
