// The script-block editor driven by a scripted user: the editor object in a world over bin/
// (the resource object of outside.so), its library file below the test's folder.
#include <algorithm>
#include <memory>

#include "cp1251_text.h"
#include "editor_fixture.h"
#include "h_except.h"
#include "h_objman.h"
#include "script_editor/h_block_dialog.h"
#include "script_editor/h_fill_dialog.h"
#include "script_editor/h_script.h"
#include "world_objects.h"

using namespace plat;

namespace {

// The path is relative and so depends on the folder current when it is used. It names the same
// place as script_library_path(), which the editor reads when no other path is given.
const std::string LIBRARY = "data/scripts/scrblock.sb";

// A test writes its files, then hands Run a list of steps that act as the user. When a step ends
// by opening the block or fill dialog, the next step works inside that dialog, and the one after
// it is back in the editor's window.
class ScriptEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The base fixture goes first because the paths from here on are relative to its folder, and
    // bin must be filled before the world is made over it.
    MakeBin({"outside.so"});
    world = std::make_unique<h_objman>("", "bin");
    // The cast is not checked at run time, so the class named here must be the one that h_script
    // implements. The assertion catches a null; a fatal failure in SetUp keeps the test body from
    // running.
    editor = static_cast<h_script*>(test_support::create_here(*world, "i_script", "script"));
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the world goes while the base fixture's
    // surroundings still stand. The editor pointer is not cleared and must not be used after this.
    world.reset();
    EditorTest::TearDown();
  }

  h_script_dialog& Dlg() { return editor->Dialog(); }
  // This is null once the editor's window has closed, so a test that wants to know whether the
  // window stayed open must ask within a step.
  t_window Window() { return Dlg().GetWindow(); }
  t_window Item(uint32_t id) { return get_dlg_item(Window(), id); }
  t_window Tree() { return Item(SCRIPT_ID_TREE); }
  // The command is sent and not posted, so its handler has run when this returns and a step can
  // check the result on its next line.
  void Cmd(uint32_t id) { send_message(Window(), WM_COMMAND, make_wparam(id, 0), 0); }
  // The block and fill dialogs are found by window class and title, so both helpers give null
  // while no such dialog is open.
  static t_window BlockDialog() { return find_window(UI_CLASS_DIALOG, "Block"); }
  static t_window FillDialog() { return find_window(UI_CLASS_DIALOG, "Fill"); }
  static t_window Grid() { return get_dlg_item(FillDialog(), FILL_ID_GRID); }
  // This clicks the control itself, where Cmd sends the command to the window, so it serves both
  // the push buttons and the kind options of the block dialog.
  static void BlockCmd(uint32_t id) { send_message(get_dlg_item(BlockDialog(), id), BM_CLICK, 0, 0); }

  // Selects a block of the list by its name (-1: no selection).
  void PickBlock(const std::string& name) {
    t_window list = Item(SCRIPT_ID_BLOCKS);
    // Starting at -1 searches the list from its first row. A name that is not found gives -1 as
    // well, so a misspelt block clears the selection just as an empty name does, and AddItem would
    // then add a nameless item.
    t_lresult row = name.empty() ? -1
                                 : send_message(list, LB_FINDSTRINGEXACT, static_cast<t_wparam>(-1),
                                                reinterpret_cast<t_lparam>(name.c_str()));
    send_message(list, LB_SETCURSEL, static_cast<t_wparam>(row), 0);
  }
  // The top-level nodes of the tree.
  std::vector<t_tree_item> Nodes() {
    std::vector<t_tree_item> out;
    // The walk starts at the root's first node and follows siblings only, so children are not
    // counted in the indexes that SelectNode takes.
    auto n = reinterpret_cast<t_tree_item>(send_message(Tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (n) {
      out.push_back(n);
      n = reinterpret_cast<t_tree_item>(
          send_message(Tree(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<t_lparam>(n)));
    }
    return out;
  }
  std::string NodeText(t_tree_item node) {
    char buffer[256] = {};
    t_tv_item item;
    item.mask = TVIF_TEXT;
    item.item = node;
    item.text = buffer;
    // The size includes the closing zero, so a text longer than 255 characters would be cut.
    item.text_max = sizeof buffer;
    send_message(Tree(), TVM_GETITEM, 0, reinterpret_cast<t_lparam>(&item));
    return buffer;
  }
  // The nodes are read afresh for each call, as an index shifts when an item before it is deleted.
  // at() throws on an index that does not exist.
  void SelectNode(size_t index) { user_select_tree_item(Tree(), Nodes().at(index)); }
  // Adds an item named after the block (or after none).
  void AddItem(const std::string& block) {
    PickBlock(block);
    Cmd(SCRIPT_ID_ADD_ITEM);
  }
  // Runs the editor with the steps; the window is closed afterwards.
  void Run(std::vector<t_user_step> steps) {
    // The steps must be in place before MSG_RUN, which returns when the editor has ended. That is
    // why steps may capture a test's local variables by reference.
    set_user_steps(std::move(steps));
    EXPECT_EQ(editor->Message(MSG_RUN, nullptr), 0);
  }
  static void Library(const std::string& bytes) { test_support::write_file(LIBRARY, bytes); }
  // Names and bodies are copied out as plain pairs for comparison. The dialog object keeps its
  // items after the window closes, so this may be called after Run.
  std::vector<std::pair<std::string, std::string>> Items() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const t_script_item& i : Dlg().Items()) out.emplace_back(i.name, i.body);
    return out;
  }
  using t_pairs = std::vector<std::pair<std::string, std::string>>;

  std::unique_ptr<h_objman> world;
  h_script* editor = nullptr;
};

}  // namespace

TEST_F(ScriptEditorTest, ItemsAreAddedDeletedSavedAndOpenedAgain) {
  Library("#BLOCK A\r\nX;\r\n#BLOCK B\r\nY;\r\n");
  // The start value differs from the expected empty text, so the check cannot pass unless the node
  // was really read.
  std::string nameless_text = "?";
  Run({[&] {
    AddItem("A");
    AddItem("");
    nameless_text = NodeText(Nodes().at(1));
    AddItem("B");
    AddItem("A");
    // The second item goes; the others keep their slots.
    SelectNode(1);
    Cmd(SCRIPT_ID_DELETE_ITEM);
    SelectNode(1);
    Cmd(SCRIPT_ID_DELETE_ITEM);
    // The answer waits for the next file dialog and must be given before the command that opens
    // it. The first argument is true for a save dialog and false for an open dialog.
    AnswerFile(true, "s.pd");
    Cmd(SCRIPT_ID_SAVE);
    // A cancelled open keeps the tree.
    AnswerFile(false, "");
    Cmd(SCRIPT_ID_OPEN);
    EXPECT_EQ(Nodes().size(), 2u);
    AnswerFile(false, "s.pd");
    Cmd(SCRIPT_ID_OPEN);
  }});
  EXPECT_EQ(nameless_text, "");
  // An item added from a block has an empty body until it is filled: X; of block A is not copied.
  // The two lines that hold just a tab frame the body and stand there even when it is empty.
  EXPECT_EQ(Read("s.pd"), "#include \"defs.pd\"\r\n//A\r\n{\r\n\t\r\n\t\r\n}\r\n\r\n//A\r\n{\r\n\t\r\n\t\r\n}\r\n\r\n");
  // Opening replaces the script, so there are two items and not four, and the framing lines do not
  // come back as part of a body.
  EXPECT_EQ(Items(), (t_pairs{{"A", ""}, {"A", ""}}));
}

TEST_F(ScriptEditorTest, AScriptThatCannotBeReadLeavesTheScript) {
  // A folder at the path exists but cannot be read as a script, which is a different failure from
  // the missing file tried after it.
  std::filesystem::create_directories("folder.pd");
  Run({[&] {
    AddItem("");
    Cmd(SCRIPT_ID_CLEAR);
    EXPECT_TRUE(Nodes().empty());
    EXPECT_TRUE(Dlg().Items().empty());
    test_support::write_file("one.pd", "//K\r\n{\r\n\tK;\r\n}\r\n");
    AnswerFile(false, "one.pd");
    Cmd(SCRIPT_ID_OPEN);
    for (const char* bad : {"folder.pd", "missing.pd"}) {
      AnswerFile(false, bad);
      Cmd(SCRIPT_ID_OPEN);
    }
  }});
  // K comes from the one good file; neither failed open emptied or changed the script. The tab
  // before the statement is not part of the body.
  EXPECT_EQ(Items(), (t_pairs{{"K", "K;"}}));
}

TEST_F(ScriptEditorTest, SaveAndCloseWithTheFileDialogCancelledWritesNothing) {
  Run({[&] {
    AddItem("");
    AnswerFile(true, "");
    Cmd(SCRIPT_ID_SAVE_CLOSE);
  }});
  EXPECT_EQ(Window(), nullptr);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  // These two entries are there before the editor runs, so any further name would be a file
  // written despite the cancelled dialog.
  EXPECT_EQ(files, (std::vector<std::string>{"bin", "build.txt"}));
}

// A script that cannot be written (here a folder stands at the chosen path) is reported, and
// save-and-close keeps the editor open with the script, which a second save then writes.
TEST_F(ScriptEditorTest, AFailedSaveIsReportedAndSaveAndCloseKeepsTheScript) {
  std::filesystem::create_directories("taken.pd");
  bool open_after = false;
  size_t items_after = 0;
  Run({[&] {
    AddItem("");
    AnswerFile(true, "taken.pd");
    Cmd(SCRIPT_ID_SAVE);
    AnswerFile(true, "taken.pd");
    Cmd(SCRIPT_ID_SAVE_CLOSE);
    // Window and items are looked at inside the step, because Run ends with the window closed
    // whatever the failed save did.
    open_after = Window() != nullptr;
    items_after = Items().size();
    AnswerFile(true, "written.pd");
    Cmd(SCRIPT_ID_SAVE_CLOSE);
  }});
  EXPECT_TRUE(open_after);
  EXPECT_EQ(items_after, 1u);
  const auto& shown = ui_shown_log();
  // Both commands met the folder at the path, so the message is expected once for the plain save
  // and once for save-and-close.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "message_box: Error: Unable to save the script."), 2);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file("written.pd"));
}

TEST_F(ScriptEditorTest, EditBlockShowsItsStatementsOnLinesAndSaveMovesItLast) {
  Library("#BLOCK A\r\nX;Y;Z\r\n#BLOCK B\r\nQ;\r\n");
  std::string shown;
  Run({[&] {
         PickBlock("A");
         Cmd(SCRIPT_ID_EDIT_BLOCK);
       },
       [&] {
         // The dialog shows the header line and breaks the stored body after each ';'. The last
         // statement has none and is shown as it is.
         shown = get_window_text(get_dlg_item(BlockDialog(), BLOCK_ID_TEXT));
         BlockCmd(BLOCK_ID_SAVE);
       },
       [&] {
         // The library is read again: A now comes last.
         std::vector<std::string> names;
         for (const auto& b : Dlg().Library().blocks) names.push_back(b.name);
         EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
         PickBlock("B");
         // Deleting B rewrites the whole library from its blocks. This joins the lines of A into
         // one again and drops the blank line that the store put before it.
         Cmd(SCRIPT_ID_DELETE_BLOCK);
       }});
  EXPECT_EQ(shown, "#BLOCK A\nX;\nY;\nZ");
  EXPECT_EQ(Read(LIBRARY), "#BLOCK A\r\nX;Y;Z\r\n");
  // The lock the saves held is gone with them: the library's folder holds the library alone.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("data/scripts"))
    files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"scrblock.sb"});
}

TEST_F(ScriptEditorTest, InsertAppendsThePlaceholderOfTheChosenKind) {
  struct t_case {
    uint32_t option;
    const char* min;
    const char* max;
    const char* label;
    const char* appended;
  } cases[] = {
      {BLOCK_ID_NUMBER_KIND, "-5", "5", "x", "%n(-5-5)[x]"},
      {BLOCK_ID_TEXT_KIND, "", "", "t", "%s[t]"},
      {BLOCK_ID_MODIFICATOR_KIND, "", "", "m", "%e4[m]"},
      {BLOCK_ID_TRIGGER_KIND, "", "", "g", "%e6[g]"},
  };
  // The folder is made but not the library file, so the save at the end has to create that file.
  std::filesystem::create_directories("data/scripts");
  std::vector<std::string> texts;
  std::vector<bool> range_enabled;
  // The steps are kept in a variable because the second one is long; the first ends by opening the
  // dialog that the second works in.
  std::vector<t_user_step> steps{[&] { Cmd(SCRIPT_ID_NEW_BLOCK); }};
  steps.push_back([&] {
    t_window d = BlockDialog();
    for (const t_case& c : cases) {
      BlockCmd(c.option);
      range_enabled.push_back(is_window_enabled(get_dlg_item(d, BLOCK_ID_MINIMUM)));
      // The text is set anew in each round, so the placeholder found behind "S =" is from this
      // round's insert alone.
      set_window_text(get_dlg_item(d, BLOCK_ID_TEXT), "#BLOCK N\nS =");
      set_window_text(get_dlg_item(d, BLOCK_ID_MINIMUM), c.min);
      set_window_text(get_dlg_item(d, BLOCK_ID_MAXIMUM), c.max);
      set_window_text(get_dlg_item(d, BLOCK_ID_LABEL), c.label);
      BlockCmd(BLOCK_ID_INSERT);
      texts.push_back(get_window_text(get_dlg_item(d, BLOCK_ID_TEXT)));
    }
    // The inserted text has no closing ';', so a complete statement is put in its place before
    // saving.
    set_window_text(get_dlg_item(d, BLOCK_ID_TEXT), "#BLOCK N\nS =%s[t];");
    BlockCmd(BLOCK_ID_SAVE);
  });
  Run(steps);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(texts[i], std::string("#BLOCK N\nS =") + cases[i].appended);
    // The minimum box is enabled for the number kind and disabled for the others, which have no
    // range.
    EXPECT_EQ(range_enabled[i], cases[i].option == BLOCK_ID_NUMBER_KIND) << i;
  }
  // A new block goes to a missing library file, which is made.
  EXPECT_EQ(Read(LIBRARY), "\r\n#BLOCK N\nS =%s[t];\r\n");
}

TEST_F(ScriptEditorTest, MakeBlockTurnsAnItemIntoATemplate) {
  Library("#BLOCK A\r\nX;\r\n");
  test_support::write_file("s.pd", "//Mine\r\n{\r\n\tOT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;\r\n\tOT_STOP;\r\n}\r\n");
  std::string shown;
  // Each flag starts as the opposite of what is expected, so a step that never ran shows up as a
  // failure.
  bool enabled_on_block = true, enabled_on_other = false, enabled_after = true;
  Run({[&] {
         AddItem("A");
         SelectNode(0);
         // The button is off for an item whose name is already a block in the library, here A, and
         // on for Mine, which names none.
         enabled_on_block = is_window_enabled(Item(SCRIPT_ID_MAKE_BLOCK));
         AnswerFile(false, "s.pd");
         Cmd(SCRIPT_ID_OPEN);
         SelectNode(0);
         enabled_on_other = is_window_enabled(Item(SCRIPT_ID_MAKE_BLOCK));
         Cmd(SCRIPT_ID_MAKE_BLOCK);
       },
       [&] {
         shown = get_window_text(get_dlg_item(BlockDialog(), BLOCK_ID_TEXT));
         send_message(get_dlg_item(BlockDialog(), BLOCK_ID_CANCEL), BM_CLICK, 0, 0);
       },
       [&] {
         // The button is off once the dialog has closed, even though it was cancelled and no block
         // was stored.
         enabled_after = is_window_enabled(Item(SCRIPT_ID_MAKE_BLOCK));
         // Not saved: the library read again has no such block.
         EXPECT_EQ(Dlg().Library().blocks.size(), 1u);
       }});
  EXPECT_FALSE(enabled_on_block);
  EXPECT_TRUE(enabled_on_other);
  EXPECT_FALSE(enabled_after);
  // This is the block template of the item's body, with a header made from the item's name and a
  // line for each statement. Fields are numbered through the body, so the second placeholder ends
  // in 2.
  EXPECT_EQ(shown, "#BLOCK Mine\nOT_SETMOD =%e4[modificators_1],%e5[modificators_params_2];\nOT_STOP;");
}

TEST_F(ScriptEditorTest, FillingPicksWordsFromTheirDescriptions) {
  // The item finds this template by its own name, M, so the grid gets a row for each of the two
  // placeholders.
  Library("#BLOCK M\r\nOT_SETMOD =%e4[modificators_1],%e5[modificators_params_2];\r\n");
  std::vector<std::string> labels, values;
  Run({[&] {
         AddItem("M");
         SelectNode(0);
         Cmd(SCRIPT_ID_FILL);
       },
       [&] {
         for (int32_t r = 0; r < 2; ++r) {
           labels.push_back(h_dialog::GetListViewText(Grid(), r, 0));
           values.push_back(h_dialog::GetListViewText(Grid(), r, 1));
         }
         // The click on column 1 puts a combo box into the cell and gives it the focus, so
         // get_focus() must be asked after the click. Choices count from 0: 1 picks MOD_FIRE here,
         // and 3 picks MODFIRE_NOFIRE in the next row.
         user_click_list_cell(Grid(), 0, 1);
         user_pick_combo(get_focus(), 1);
         user_click_list_cell(Grid(), 1, 1);
         user_pick_combo(get_focus(), 3);
         send_message(get_dlg_item(FillDialog(), FILL_ID_OK), BM_CLICK, 0, 0);
       }});
  EXPECT_EQ(labels, (std::vector<std::string>{"modificators_1", "modificators_params_2"}));
  // An unfilled word cell starts with the first description of its list. The C after the colon is
  // the Latin letter, as in the vocabulary; the Cyrillic letter that looks the same would not
  // compare equal.
  EXPECT_EQ(values, (std::vector<std::string>{Cp1251(u"Модификатор перемещения"),
                                              Cp1251(u"Модификатор перемещения:Cкрытное перемещение")}));
  // The grid shows descriptions, but the body gets the script words that belong to them.
  EXPECT_EQ(Items(), (t_pairs{{"M", "OT_SETMOD =MOD_FIRE,MODFIRE_NOFIRE;"}}));
}

TEST_F(ScriptEditorTest, FillingChecksNumbersAgainstTheirRanges) {
  Library("#BLOCK N\r\nX =%n(0-10)[a],%n(-4000-4000)[b];\r\n");
  std::vector<std::string> labels, after;
  Run({[&] {
         AddItem("N");
         SelectNode(0);
         Cmd(SCRIPT_ID_FILL);
       },
       [&] {
         labels = {h_dialog::GetListViewText(Grid(), 0, 0), h_dialog::GetListViewText(Grid(), 1, 0)};
         // Types into a cell and ends with the given key, then notes what the grid holds. The
         // click must come first, since it creates the edit box that get_focus() returns.
         auto type = [&](int32_t row, const char* text, uint32_t key) {
           user_click_list_cell(Grid(), row, 1);
           set_window_text(get_focus(), text);
           user_key(key);
           after.push_back(h_dialog::GetListViewText(Grid(), row, 1));
         };
         // The maximum itself is within the range, so 10 is taken and 11 is the first whole number
         // refused.
         type(0, "10", VK_RETURN);
         type(0, "11", VK_RETURN);   // out of range: refused with a message
         type(0, "abc", VK_RETURN);  // no number: 0, within range
         type(1, "5", VK_ESCAPE);    // dropped
         // Typed without Enter: not taken by OK.
         user_click_list_cell(Grid(), 1, 1);
         set_window_text(get_focus(), "7");
         send_message(get_dlg_item(FillDialog(), FILL_ID_OK), BM_CLICK, 0, 0);
       }});
  EXPECT_EQ(labels, (std::vector<std::string>{"a(0..10)", "b(-4000..4000)"}));
  // The refused 11 leaves the 10 from before. "abc" converts to 0, which lies within 0 to 10, so
  // the cell takes the text itself and not the 0. After Esc the second row still shows its
  // starting word.
  EXPECT_EQ(after, (std::vector<std::string>{"10", "10", "abc", Cp1251(u"ЧИСЛО")}));
  const auto& shown = ui_shown_log();
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       "message_box: Range Checking: " + Cp1251(u"Значение выходит за допустимый диапазон!")),
            1);
  // OK builds the body from the cells as they stand: the 7 in the open edit box is lost, and a
  // number never filled in leaves its starting word in the script.
  EXPECT_EQ(Items(), (t_pairs{{"N", "X =abc," + Cp1251(u"ЧИСЛО") + ";"}}));
}

TEST_F(ScriptEditorTest, FillingAnItemNamedAfterNoBlockAndCancelling) {
  // No block is called Q, so the rows come from the item's own body through the generic template,
  // which labels each field as a parameter.
  test_support::write_file("q.pd", "//Q\r\n{\r\n\tQ =1, z;\r\n}\r\n");
  std::vector<std::string> values;
  Run({[&] {
         AnswerFile(false, "q.pd");
         Cmd(SCRIPT_ID_OPEN);
         SelectNode(0);
         Cmd(SCRIPT_ID_FILL);
       },
       [&] {
         values = {h_dialog::GetListViewText(Grid(), 0, 0), h_dialog::GetListViewText(Grid(), 0, 1),
                   h_dialog::GetListViewText(Grid(), 1, 0), h_dialog::GetListViewText(Grid(), 1, 1)};
         user_click_list_cell(Grid(), 0, 1);
         set_window_text(get_focus(), "changed");
         // Enter takes the change into the grid, so the Cancel that follows has to drop a value
         // already accepted there.
         user_key(VK_RETURN);
         send_message(get_dlg_item(FillDialog(), FILL_ID_CANCEL), BM_CLICK, 0, 0);
       }});
  // The values start as the fields of the present body, and the blank before z is kept.
  EXPECT_EQ(values, (std::vector<std::string>{Cp1251(u"Параметр_1"), "1", Cp1251(u"Параметр_2"), " z"}));
  EXPECT_EQ(Items(), (t_pairs{{"Q", "Q =1, z;"}}));
}

TEST_F(ScriptEditorTest, PreviewWritesTheScriptAndExitDeletesIt) {
  std::string preview;
  // The report viewer writes to the error stream, so the capture has to span the whole run.
  testing::internal::CaptureStderr();
  Run({[&] {
    test_support::write_file("q.pd", "//Q\r\n{\r\n\tQ;\r\n}\r\n");
    AnswerFile(false, "q.pd");
    Cmd(SCRIPT_ID_OPEN);
    Cmd(SCRIPT_ID_PREVIEW);
    // The preview has to be read before Exit, which deletes the file.
    preview = Read(SCRIPT_PREVIEW_FILE);
    Cmd(SCRIPT_ID_EXIT);
  }});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(preview, "#include \"defs.pd\"\r\n//Q\r\n{\r\n\t\r\n\tQ;\r\n\t\r\n}\r\n\r\n");
  EXPECT_NE(err.find("script.tmp"), std::string::npos);  // shown by the report viewer
  EXPECT_FALSE(Exists(SCRIPT_PREVIEW_FILE));
}

// Esc (and the close box, which sends the same WM_CLOSE) ends the editor at once only while the
// script is as it was last opened or saved; a changed script is offered for saving first, and
// Cancel, or a save whose file dialog is cancelled, keeps the editor open with the script. Exit
// closes as it is asked to.
TEST_F(ScriptEditorTest, EscOffersToSaveAChangedScriptAndExitDoesNot) {
  struct t_case {
    const char* what;
    bool change;
    bool exit_button;
    std::vector<t_ui_answer> answers;
    bool asked;
    bool open_after;
    bool written;
  };
  // These two helpers build answers for the message box and for the save dialog; an empty path
  // means that the user cancelled the file dialog.
  const auto box = [](int32_t button) {
    t_ui_answer a;
    a.kind = t_ui_answer::MESSAGE_BOX;
    a.button = button;
    return a;
  };
  const auto save_as = [](const char* path) {
    t_ui_answer a;
    a.kind = t_ui_answer::SAVE_FILE;
    a.ok = *path != 0;
    a.path = path;
    return a;
  };
  const t_case cases[] = {
      {"unchanged", false, false, {}, false, false, false},
      {"changed, no", true, false, {box(IDNO)}, true, false, false},
      {"changed, cancel", true, false, {box(IDCANCEL)}, true, true, false},
      {"changed, yes, file dialog cancelled", true, false, {box(IDYES), save_as("")}, true, true, false},
      {"changed, yes", true, false, {box(IDYES), save_as("esc.pd")}, true, false, true},
      {"changed, exit button", true, true, {}, false, false, false},
  };
  Library("#BLOCK A\r\nX;\r\n");
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so a file saved by one case must not count as written by the
    // next.
    std::filesystem::remove("esc.pd");
    // The log keeps growing over the cases; its size before the run marks where this case's
    // messages begin.
    const size_t shown_before = ui_shown_log().size();
    bool open_after = false;
    Run({[&] {
      if (c.change) AddItem("A");
      // Answers are queued in the order in which the editor asks: first the message box, then the
      // file dialog that a Yes opens.
      for (const t_ui_answer& a : c.answers) push_ui_answer(a);
      if (c.exit_button) {
        Cmd(SCRIPT_ID_EXIT);
      } else {
        // Esc as the desktop hands a person's key to a dialog.
        EXPECT_TRUE(dialog_key(Window(), VK_ESCAPE));
      }
      open_after = Window() != nullptr;
      // A dialog left open is closed unchanged for the next case.
      if (open_after) {
        // The script is still changed here, so WM_CLOSE asks again, and No lets the window close
        // without saving.
        push_ui_answer(box(IDNO));
        send_message(Window(), WM_CLOSE, 0, 0);
      }
    }});
    const auto& shown = ui_shown_log();
    // The question from closing a window left open is found here as well. It does not spoil the
    // result, since the cases that expect an open window also expect to be asked.
    const bool asked = std::find(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end(),
                                 "message_box: Exit: Do you want to save the script?") != shown.end();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(open_after, c.open_after);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(std::filesystem::is_regular_file("esc.pd"), c.written);
  }
}

TEST_F(ScriptEditorTest, RunWithoutALinkMakesTheResourceObjectOrFails) {
  // No step is needed: the run starts and ends by itself, and the lookup that follows shows that
  // it made the resource object.
  Run({});
  h_object* resman = nullptr;
  EXPECT_EQ(world->FindObject("i_resman:resman", &resman), 0);

  // A world that offers no resource object: the link error.
  EditorTest::TearDown();
  EditorTest::SetUp();
  world = std::make_unique<h_objman>("", "bin");
  // The old pointer belongs to the world just replaced, so the editor must be made again in the
  // new one.
  editor = static_cast<h_script*>(test_support::create_here(*world, "i_script", "script"));
  try {
    editor->Message(MSG_RUN, nullptr);
    // This is reached only if the run did not throw, and it makes a silent success fail the test.
    ADD_FAILURE() << "ran without its resources";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
  }
}
