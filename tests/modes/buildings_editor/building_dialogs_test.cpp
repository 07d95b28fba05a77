// The buildings editor's four dialogs run over the editor's window, with a scripted user at their
// controls and message boxes: the move step, the link between two selected blocks, the current
// block's position and the type choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "building_model.h"
#include "buildings_editor/block_position_dialog.h"
#include "buildings_editor/block_type_dialog.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "buildings_editor/link_dialog.h"
#include "buildings_editor/move_step_dialog.h"
#include "buildings_editor_fixture.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// The fixture starts a buildings editor in a fresh test world and lets a scripted user work its
// dialogs. A test sets the caption with Expect(), queues callbacks with Steps() and then calls a
// run_..._dialog function, which returns only once the dialog is closed. The callbacks therefore
// run inside that call, and they find the controls through the caption. When the steps run out
// without a closing click, the dialog ends as by its close box. What the dialog stored is then
// read from State() and the blocks' link lists.
class BuildingDialogsTest : public BuildingsEditorWorldTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the window and the bin used below are inherited from it.
    // A failed ASSERT here skips the test body, but TearDown still runs.
    BuildingsEditorWorldTest::SetUp();
    man = std::make_unique<h_objman>("", bin);
    editor = StartEditor(*man);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(State().working_block, nullptr);
    owner = window->Handle();
    // Marks the log of shown boxes, so that Shown() in a test looks only at what comes after the
    // start-up.
    MarkShown();
  }
  void TearDown() override {
    // The editor is closed while its manager still exists. It is null when SetUp failed, and then
    // there is no window procedure to call.
    if (editor) Window(editor, plat::WM_CLOSE);
    man.reset();
    BuildingsEditorWorldTest::TearDown();
  }

  // A copy of the working block appended to the building, numbered by its list position.
  t_building_block* AddBlock(float x) {
    // The copy goes to the end of the list, so the first added block gets index 0, the second 1,
    // and so on. Links name their neighbour by this number, so the tests can write LinkTo(a, 1)
    // for the second block.
    t_building_block* block = add_block_copy(&State().edited_building, State().working_block, false, false);
    block->position = {x, 0.0f, 0.0f};
    block->index = block_position(&State().edited_building, block);
    return block;
  }
  // Returns the first link with that neighbour number, or null. A further link to the same
  // neighbour stays hidden here, so tests that care about duplicates check a count as well.
  static const t_block_link* LinkTo(const t_building_block* block, uint32_t number) {
    for (const t_block_link* l = block->links; l; l = l->next)
      if (l->neighbour == number) return l;
    return nullptr;
  }
  // Walks the list instead of reading neighbour_count, so the result does not depend on the stored
  // count being up to date.
  static size_t LinkCount(const t_building_block* block) {
    size_t n = 0;
    for (const t_block_link* l = block->links; l; l = l->next) ++n;
    return n;
  }

  // The open dialog of that caption, and its controls, for the steps of the scripted user.
  void Expect(const std::string& caption) { this->caption = caption; }
  // Looked up anew on each call, so it gives null once the dialog is gone. The tests use that
  // after a run to check that it closed.
  plat::t_window Dialog() const { return plat::find_window("", caption); }
  plat::t_window Item(uint32_t id) const { return plat::get_dlg_item(Dialog(), id); }
  std::string Text(uint32_t id) const { return plat::get_window_text(Item(id)); }
  void Type(uint32_t id, const std::string& text) const { plat::set_window_text(Item(id), text); }
  void Click(uint32_t id) const { plat::user_click(Item(id)); }
  bool Enabled(uint32_t id) const { return plat::is_window_enabled(Item(id)); }
  // The states come back in the order of the ids, so one comparison covers a whole row of buttons.
  std::vector<bool> Enabled(const std::vector<uint32_t>& ids) const {
    std::vector<bool> states;
    for (uint32_t id : ids) states.push_back(Enabled(id));
    return states;
  }
  // Queues the reply to a message box. It must be queued before the click that raises the box,
  // which is why tests call it in an earlier step than the click.
  static void Answer(int32_t button) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::MESSAGE_BOX;
    a.button = button;
    plat::push_ui_answer(a);
  }
  // Must be called before the dialog runs. The callbacks may capture a test's locals by reference,
  // because the run ends before those locals go out of scope.
  static void Steps(std::vector<plat::t_user_step> steps) { plat::set_user_steps(std::move(steps)); }

  std::unique_ptr<h_objman> man;
  // Not owned here: closing the window in TearDown ends the editor.
  h_buildingseditor* editor = nullptr;
  plat::t_window owner = nullptr;
  std::string caption;
};

// ---- move step ----------------------------------------------------------------------------

TEST_F(BuildingDialogsTest, MoveStepPresetIsStoredOnlyByOk) {
  Expect("Move step");
  std::string shown, after_preset;
  bool owner_disabled = false;
  Steps({[&] {
           shown = Text(MOVE_STEP_ID_STEP);
           // Read while the dialog is open: the dialog is modal, so its owner is disabled now and
           // must be enabled again after the run.
           owner_disabled = !plat::is_window_enabled(owner);
           Click(MOVE_STEP_ID_0_05);
           after_preset = Text(MOVE_STEP_ID_STEP);
         },
         [&] { Click(EDITOR_ID_OK); }});
  run_move_step_dialog(editor, owner);
  // The dialog opens with the current step in two decimals, while a preset button writes its own
  // text.
  EXPECT_EQ(shown, "1.50");
  EXPECT_TRUE(owner_disabled);
  EXPECT_EQ(after_preset, "0.05");
  EXPECT_FLOAT_EQ(State().move_step, 0.05f);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_TRUE(plat::is_window_enabled(owner));

  // The preset alone, then the close box: the step stays.
  State().move_step = 1.5f;
  // No step presses OK, so the 0.05 in the field must not reach the state.
  Steps({[&] { Click(MOVE_STEP_ID_0_05); }});
  run_move_step_dialog(editor, owner);
  EXPECT_FLOAT_EQ(State().move_step, 1.5f);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(BuildingDialogsTest, MoveStepPresetsFillTheField) {
  // The texts are compared as strings, because the presets do not use the two decimals of the
  // opening text: 1.5 stays "1.5", and 0.025 keeps its third decimal.
  struct {
    uint32_t id;
    const char* text;
  } const cases[] = {{MOVE_STEP_ID_1_5, "1.5"},
                     {MOVE_STEP_ID_1_0, "1.0"},
                     {MOVE_STEP_ID_0_5, "0.5"},
                     {MOVE_STEP_ID_0_05, "0.05"},
                     {MOVE_STEP_ID_0_025, "0.025"}};
  Expect("Move step");
  std::vector<std::string> texts;
  // All five buttons are clicked within one step, so the dialog stays open and each text replaces
  // the one before.
  Steps({[&] {
    for (const auto& c : cases) {
      Click(c.id);
      texts.push_back(Text(MOVE_STEP_ID_STEP));
    }
  }});
  run_move_step_dialog(editor, owner);
  // Also fails when the step never ran, and keeps the loop below within the cases.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].text) << i;
}

TEST_F(BuildingDialogsTest, MoveStepTakesTheLeadingNumberAndRefusesStepsThatCannotDivide) {
  // An accepted text gives its leading number: "2.25 units" gives 2.25 and ".75" gives 0.75. Zero,
  // negative, non-finite or too large values and texts without a number leave the step at 1.5.
  // "0x10" is not taken as sixteen either.
  struct {
    const char* typed;
    float step;
  } const cases[] = {
      {"2.25 units", 2.25f}, {" 0.3", 0.3f}, {"0", 1.5f},   {"-1", 1.5f},  {"abc", 1.5f},
      {"1e300", 1.5f},       {"0x10", 1.5f}, {"inf", 1.5f}, {"nan", 1.5f}, {".75", 0.75f},
  };
  Expect("Move step");
  for (const auto& c : cases) {
    // Set back each round, so that a refused text shows as 1.5 and not as the step accepted in the
    // round before.
    State().move_step = 1.5f;
    Steps({[&] { Type(MOVE_STEP_ID_STEP, c.typed); }, [&] { Click(EDITOR_ID_OK); }});
    run_move_step_dialog(editor, owner);
    EXPECT_FLOAT_EQ(State().move_step, c.step) << c.typed;
  }
}

// ---- link ---------------------------------------------------------------------------------

TEST_F(BuildingDialogsTest, LinkShowsBothLinksAndOkStoresThemClamped) {
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  // The first value is for the link from b back to a and the second for the link from a to b, so
  // 0.3, 0.7 appear in the dialog as "0.7" and "0.3".
  link_blocks(&State().edited_building, a, a->index, b, b->index, 0.3f, 0.7f);  // a->b 0.7, b->a 0.3
  // The order of selection matters: the first field shows the link of the block selected first.
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  Steps({[&] {
           for (uint32_t id : {LINK_ID_FIRST_VALUE, LINK_ID_SECOND_VALUE, LINK_ID_PAIR, LINK_ID_FIRST_FROM,
                               LINK_ID_FIRST_TO, LINK_ID_SECOND_FROM, LINK_ID_SECOND_TO})
             texts.push_back(Text(id));
           enabled = Enabled({EDITOR_ID_OK, LINK_ID_UNLINK, LINK_ID_FIRST_1_0, LINK_ID_FIRST_0_5, LINK_ID_FIRST_0_1,
                              LINK_ID_LINK, LINK_ID_BOTH_0_5});
           // Both values lie outside 0 to 1, so OK must store them as 1 and 0.
           Type(LINK_ID_FIRST_VALUE, "1.5");
           Type(LINK_ID_SECOND_VALUE, "-2");
         },
         [&] { Click(EDITOR_ID_OK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.7", "0.3", "0 with 1", "0", "1", "1", "0"}));
  // Only the sixth state, the Link button, is false: the two blocks are linked already.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, true, false, true}));
  ASSERT_NE(LinkTo(a, 1), nullptr);
  ASSERT_NE(LinkTo(b, 0), nullptr);
  EXPECT_FLOAT_EQ(LinkTo(a, 1)->inflexibility, 1.0f);
  EXPECT_FLOAT_EQ(LinkTo(b, 0)->inflexibility, 0.0f);
  EXPECT_EQ(Dialog(), nullptr);

  // Selected the other way round, the fields swap: the first selected block's link comes first.
  clear_block_selection(State());
  // The clamped 1 and 0 are shown again with one decimal, now with b's link first.
  select_block(State(), b);
  select_block(State(), a);
  texts.clear();
  Steps({[&] { texts = {Text(LINK_ID_FIRST_VALUE), Text(LINK_ID_SECOND_VALUE), Text(LINK_ID_PAIR)}; }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.0", "1.0", "1 with 0"}));
}

TEST_F(BuildingDialogsTest, LinkOkStoresNothingWithoutBothLinksOrWithAnAbsentField) {
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  // Only a has a link to b, so the second field has no value to show.
  append_block_link(a, b->index, 0.7f);  // one way only
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  std::string second;
  bool ok_enabled = false;
  Steps({[&] {
           second = Text(LINK_ID_SECOND_VALUE);
           ok_enabled = Enabled(EDITOR_ID_OK);
           Type(LINK_ID_FIRST_VALUE, "0.2");
           Type(LINK_ID_SECOND_VALUE, "0.4");
         },
         [&] { Click(EDITOR_ID_OK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(second, LINK_ABSENT);
  // One link is enough to enable OK, but pressing it stores nothing unless both links exist: a
  // keeps 0.7 although 0.2 was typed.
  EXPECT_TRUE(ok_enabled);
  EXPECT_FLOAT_EQ(LinkTo(a, 1)->inflexibility, 0.7f);
  EXPECT_EQ(LinkCount(b), 0u);

  // Both links, but a field left "absent": nothing is stored.
  append_block_link(b, a->index, 0.3f);
  // The first field still holds its valid 0.7, so b's link is the telling one: if "absent" were
  // read as zero, its 0.3 would be lost.
  Steps({[&] { Type(LINK_ID_SECOND_VALUE, LINK_ABSENT); }, [&] { Click(EDITOR_ID_OK); }});
  run_link_dialog(editor, owner);
  EXPECT_FLOAT_EQ(LinkTo(a, 1)->inflexibility, 0.7f);
  EXPECT_FLOAT_EQ(LinkTo(b, 0)->inflexibility, 0.3f);
}

TEST_F(BuildingDialogsTest, LinkOnUnlinkedBlocksTakesTheFieldsAsTyped) {
  // This block takes index 0, so a and b get 1 and 2 and the pair reads "1 with 2".
  AddBlock(-2.0f);
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  Steps({[&] {
           texts = {Text(LINK_ID_FIRST_VALUE), Text(LINK_ID_SECOND_VALUE), Text(LINK_ID_PAIR)};
           // Without a link, OK, Unlink and the presets of the first group are disabled. Link and
           // the presets for both fields stay enabled.
           enabled = Enabled({EDITOR_ID_OK, LINK_ID_UNLINK, LINK_ID_FIRST_1_0, LINK_ID_FIRST_0_5, LINK_ID_FIRST_0_1,
                              LINK_ID_LINK, LINK_ID_BOTH_1_0, LINK_ID_BOTH_0_5, LINK_ID_BOTH_0_1});
           Type(LINK_ID_FIRST_VALUE, "0.5");
           Type(LINK_ID_SECOND_VALUE, "0.1");
           Answer(plat::IDYES);
         },
         [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(texts, (std::vector<std::string>{"absent", "absent", "1 with 2"}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, true, true, true, true}));
  EXPECT_TRUE(Shown("message_box: Linking blocks: Are you sure?"));
  ASSERT_NE(LinkTo(b, 1), nullptr);
  ASSERT_NE(LinkTo(a, 2), nullptr);
  // Link hands the fields over crosswise to OK: the first field, 0.5, becomes the link of the
  // second selected block to the first, and 0.1 the link of the first to the second.
  EXPECT_FLOAT_EQ(LinkTo(b, 1)->inflexibility, 0.5f);
  EXPECT_FLOAT_EQ(LinkTo(a, 2)->inflexibility, 0.1f);
  EXPECT_EQ(a->neighbour_count, 1u);
  EXPECT_EQ(b->neighbour_count, 1u);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(BuildingDialogsTest, LinkAnsweredNoOrAlreadyLinkedBackAddsNothing) {
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  // The box is answered No, so neither block may get a link.
  Steps({[&] { Answer(plat::IDNO); }, [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(LinkCount(a) + LinkCount(b), 0u);
  EXPECT_EQ(Dialog(), nullptr);

  // The second block already links back: the link button adds nothing to either block.
  append_block_link(b, a->index, 0.3f);
  Steps({[&] {
           Type(LINK_ID_FIRST_VALUE, "2.5");
           Answer(plat::IDYES);
         },
         [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  // Even after Yes, a gets no link, and b keeps its single one instead of a second link to the
  // same neighbour.
  EXPECT_EQ(LinkCount(a), 0u);
  EXPECT_EQ(LinkCount(b), 1u);
}

TEST_F(BuildingDialogsTest, LinkNumbersTheBlocksByIndexAndTakesTheFieldsUnclamped) {
  std::vector<t_building_block*> blocks;
  // Sixteen blocks give an index of two digits, and 12 is selected before 3 to show that the pair
  // follows the selection and not the numbers.
  for (int i = 0; i < 16; ++i) blocks.push_back(AddBlock(static_cast<float>(i)));
  select_block(State(), blocks[12]);
  select_block(State(), blocks[3]);
  Expect("Link inflexibility");
  std::string pair;
  Steps({[&] {
           pair = Text(LINK_ID_PAIR);
           Type(LINK_ID_FIRST_VALUE, "1.5");
           Type(LINK_ID_SECOND_VALUE, "-2");
           Answer(plat::IDYES);
         },
         [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(pair, "12 with 3");
  // The same texts that OK clamps to 1 and 0 are stored by Link as 1.5 and -2. The first field
  // again goes to the second selected block.
  EXPECT_FLOAT_EQ(LinkTo(blocks[3], 12)->inflexibility, 1.5f);
  EXPECT_FLOAT_EQ(LinkTo(blocks[12], 3)->inflexibility, -2.0f);
}

TEST_F(BuildingDialogsTest, UnlinkRemovesEveryLinkBetweenTheTwo) {
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  t_building_block* c = AddBlock(4.0f);
  link_blocks(&State().edited_building, a, 0, b, 1, 0.5f, 0.5f);
  append_block_link(a, 1, 0.9f);  // a second link of a to b
  // With this link a has three: two to b and one to c. The one from a to c gets 0.6 and the one
  // back gets 0.4.
  link_blocks(&State().edited_building, a, 0, c, 2, 0.4f, 0.6f);
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  Steps({[&] { Click(LINK_ID_UNLINK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(LinkTo(a, 1), nullptr);
  EXPECT_EQ(LinkTo(b, 0), nullptr);
  // The stored count must drop from three to one, so both links to b are taken out and the one to
  // c remains.
  EXPECT_EQ(a->neighbour_count, 1u);
  EXPECT_EQ(b->neighbour_count, 0u);
  ASSERT_NE(LinkTo(a, 2), nullptr);
  EXPECT_FLOAT_EQ(LinkTo(a, 2)->inflexibility, 0.6f);
  EXPECT_EQ(c->neighbour_count, 1u);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(BuildingDialogsTest, LinkPresetsFillTheFieldsAndFocusTheFirst) {
  t_building_block* a = AddBlock(0.0f);
  t_building_block* b = AddBlock(2.0f);
  // The blocks are linked first because the presets of the first group are disabled for unlinked
  // blocks.
  link_blocks(&State().edited_building, a, 0, b, 1, 0.5f, 0.5f);
  select_block(State(), a);
  select_block(State(), b);
  Expect("Link inflexibility");
  // A preset of the first group gives the first field its value and sets the second to 0.1,
  // whatever stood there.
  struct {
    uint32_t id;
    const char* first;
    const char* second;
  } const cases[] = {
      {LINK_ID_BOTH_1_0, "1.0", "1.0"},  {LINK_ID_BOTH_0_5, "0.5", "0.5"},  {LINK_ID_BOTH_0_1, "0.1", "0.1"},
      {LINK_ID_FIRST_1_0, "1.0", "0.1"}, {LINK_ID_FIRST_0_5, "0.5", "0.1"}, {LINK_ID_FIRST_0_1, "0.1", "0.1"},
  };
  std::vector<std::string> seen;
  std::vector<bool> focused;
  Steps({[&] {
    for (const auto& c : cases) {
      // The focus is moved away before each click, so that finding it on the first field proves
      // this preset put it there, not the one before.
      plat::set_focus(Item(EDITOR_ID_OK));
      Click(c.id);
      seen.push_back(Text(LINK_ID_FIRST_VALUE) + "/" + Text(LINK_ID_SECOND_VALUE));
      focused.push_back(plat::get_focus() == Item(LINK_ID_FIRST_VALUE));
    }
  }});
  run_link_dialog(editor, owner);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], std::string(cases[i].first) + "/" + cases[i].second) << i;
    EXPECT_TRUE(focused[i]) << i;
  }
  // Closed without OK: the links keep their values.
  EXPECT_FLOAT_EQ(LinkTo(a, 1)->inflexibility, 0.5f);
}

TEST_F(BuildingDialogsTest, LinkWithABlockOutsideTheBuildingShowsAbsent) {
  t_building_block* a = AddBlock(0.0f);
  // The index is set apart from the list position, which is 0, so the numbers in the new links
  // show which of the two was used.
  a->index = 7;
  State().working_block->index = 3;
  select_block(State(), State().working_block);  // a template: not in the building
  select_block(State(), a);
  Expect("Link inflexibility");
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  Steps({[&] {
           texts = {Text(LINK_ID_FIRST_VALUE), Text(LINK_ID_SECOND_VALUE), Text(LINK_ID_PAIR)};
           enabled = Enabled({EDITOR_ID_OK, LINK_ID_UNLINK, LINK_ID_FIRST_1_0, LINK_ID_LINK, LINK_ID_BOTH_1_0});
           Type(LINK_ID_FIRST_VALUE, "0.5");
           Type(LINK_ID_SECOND_VALUE, "0.25");
           Answer(plat::IDYES);
         },
         [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  // With one block outside the building no pair is named and both links show as absent, yet Link
  // and the presets for both fields stay usable.
  EXPECT_EQ(texts, (std::vector<std::string>{"absent", "absent", ""}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, true}));
  // Link still numbers the blocks by their index.
  ASSERT_NE(LinkTo(a, 3), nullptr);
  EXPECT_FLOAT_EQ(LinkTo(a, 3)->inflexibility, 0.5f);
  ASSERT_NE(LinkTo(State().working_block, 7), nullptr);
  EXPECT_FLOAT_EQ(LinkTo(State().working_block, 7)->inflexibility, 0.25f);
  // The working block is not part of the edited building, so the test takes off its links and
  // number itself before the editor closes.
  clear_block_links(State().working_block);
  State().working_block->index = 0;
}

TEST_F(BuildingDialogsTest, LinkWithoutTwoSelectedBlocksChangesNothing) {
  t_building_block* a = AddBlock(0.0f);
  // With a single selected block there is no second end for a link: the field shows "absent", and
  // Link adds nothing even with Yes queued.
  select_block(State(), a);
  Expect("Link inflexibility");
  std::string first;
  Steps({[&] {
           first = Text(LINK_ID_FIRST_VALUE);
           Answer(plat::IDYES);
         },
         [&] { Click(LINK_ID_LINK); }});
  run_link_dialog(editor, owner);
  EXPECT_EQ(first, LINK_ABSENT);
  EXPECT_EQ(LinkCount(a), 0u);
}

// ---- block position -----------------------------------------------------------------------

TEST_F(BuildingDialogsTest, PositionShowsFourDecimalsAndReadsEightCharacters) {
  t_building_block* block = AddBlock(1.0f);
  block->position = {1.25f, 2.0f, -0.5f};
  // The position was written directly, so the bounds are brought up to date before the dialog
  // runs.
  update_bounds(&State().edited_building);
  // The dialog edits the current block, whatever is selected.
  State().current_block = block;
  Expect("Block position");
  std::vector<std::string> shown;
  Steps({[&] {
           shown = {Text(BLOCK_POSITION_ID_X), Text(BLOCK_POSITION_ID_Y), Text(BLOCK_POSITION_ID_Z)};
           // Only eight characters are read from a field: "-123.45678" is cut to "-123.456" and
           // "12345678.9" to "12345678".
           Type(BLOCK_POSITION_ID_X, "-123.45678");
           Type(BLOCK_POSITION_ID_Y, "12345678.9");
           Type(BLOCK_POSITION_ID_Z, "0.5");
         },
         [&] { Click(EDITOR_ID_OK); }});
  run_block_position_dialog(editor, owner);
  EXPECT_EQ(shown, (std::vector<std::string>{"1.2500", "2.0000", "-0.5000"}));
  EXPECT_FLOAT_EQ(block->position.x, -123.456f);
  EXPECT_FLOAT_EQ(block->position.y, 12345678.0f);
  EXPECT_FLOAT_EQ(block->position.z, 0.5f);
  // The bounds follow the block.
  EXPECT_FLOAT_EQ(State().edited_building.bounds_min.x, -123.456f + block->part_min.x);
  EXPECT_EQ(Dialog(), nullptr);

  // The close box keeps the position.
  Steps({[&] { Type(BLOCK_POSITION_ID_X, "7"); }});
  run_block_position_dialog(editor, owner);
  EXPECT_FLOAT_EQ(block->position.x, -123.456f);
}

TEST_F(BuildingDialogsTest, PositionOfTheWorkingBlock) {
  State().working_block->position = {1.0f, 2.0f, 0.1f};
  Expect("Block position");
  // A new editor has the working block as its current block. Only y is typed, but OK must leave x
  // and z as they were, 0.1 included, after their trip through the fields' text.
  Steps({[&] { Type(BLOCK_POSITION_ID_Y, "3"); }, [&] { Click(EDITOR_ID_OK); }});
  run_block_position_dialog(editor, owner);
  EXPECT_FLOAT_EQ(State().working_block->position.x, 1.0f);
  EXPECT_FLOAT_EQ(State().working_block->position.y, 3.0f);
  EXPECT_FLOAT_EQ(State().working_block->position.z, 0.1f);
}

// ---- block type ---------------------------------------------------------------------------

TEST_F(BuildingDialogsTest, TypeClosedWithTheCloseBoxGivesTheCurrentBlocksType) {
  for (float x : {0.0f, 2.0f, 4.0f}) select_block(State(), AddBlock(x));
  // Gives the first selected block another type than the current one, so the result shows that the
  // dialog starts from the current block and not from the selection.
  State().block_selection[0]->type = BLOCK_BASE;
  State().current_block = State().block_selection[1];
  State().current_block->type = BLOCK_WALL2;
  Expect("Block type");
  std::vector<std::string> entries;
  int32_t selected = -1;
  // The entries are read with combo box messages while the dialog is open, as the list is gone
  // after the run. The longest expected entry has seven characters, so 32 bytes hold each with its
  // end.
  Steps({[&] {
    const plat::t_window list = Item(BLOCK_TYPE_ID_LIST);
    const auto count = plat::send_message(list, plat::CB_GETCOUNT, 0, 0);
    for (plat::t_wparam i = 0; i < static_cast<plat::t_wparam>(count); ++i) {
      char text[32] = {};
      plat::send_message(list, plat::CB_GETLBTEXT, i, reinterpret_cast<plat::t_lparam>(text));
      entries.emplace_back(text);
    }
    selected = static_cast<int32_t>(plat::send_message(list, plat::CB_GETCURSEL, 0, 0));
  }});
  // The close box also gives a result: the type the dialog opened with.
  EXPECT_EQ(run_block_type_dialog(editor, owner), static_cast<int32_t>(BLOCK_WALL2));
  EXPECT_EQ(entries,
            (std::vector<std::string>{"ceiling", "overlap", "base", "wall1", "wall2", "wall3", "wall4", "other"}));
  // The position in the list is the type's value, so the names must keep this order.
  EXPECT_EQ(selected, static_cast<int32_t>(BLOCK_WALL2));
  // The result is kept in the state too, not only returned.
  EXPECT_EQ(State().type_choice, static_cast<int32_t>(BLOCK_WALL2));
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(BuildingDialogsTest, TypeOkTakesTheChosenEntryOrOther) {
  // Starts from a type other than entry 0, so that the ceiling can come only from the pick.
  State().working_block->type = BLOCK_BASE;
  Expect("Block type");
  Steps({[&] { plat::user_pick_combo(Item(BLOCK_TYPE_ID_LIST), 0); }, [&] { Click(EDITOR_ID_OK); }});
  EXPECT_EQ(run_block_type_dialog(editor, owner), static_cast<int32_t>(BLOCK_CEILING));

  // No entry chosen, then OK: "other".
  Steps({[&] { plat::send_message(Item(BLOCK_TYPE_ID_LIST), plat::CB_SETCURSEL, static_cast<plat::t_wparam>(-1), 0); },
         [&] { Click(EDITOR_ID_OK); }});
  EXPECT_EQ(run_block_type_dialog(editor, owner), static_cast<int32_t>(BLOCK_OTHER));

  // A type beyond the list selects no entry; the close box keeps it.
  State().working_block->type = 9;
  // Starts at 0, so that -1 can come only from the list itself.
  int32_t selected = 0;
  Steps({[&] {
    selected = static_cast<int32_t>(plat::send_message(Item(BLOCK_TYPE_ID_LIST), plat::CB_GETCURSEL, 0, 0));
  }});
  // The list has eight entries, 0 to 7. Type 9 matches none of them and is still returned
  // unchanged.
  EXPECT_EQ(run_block_type_dialog(editor, owner), 9);
  EXPECT_EQ(selected, -1);
  State().working_block->type = BLOCK_WALL1;
  // OK without a pick returns the entry selected on opening, and the empty selection of the run
  // before does not carry over.
  Steps({[&] { Click(EDITOR_ID_OK); }});
  EXPECT_EQ(run_block_type_dialog(editor, owner), static_cast<int32_t>(BLOCK_WALL1));
}

}  // namespace
