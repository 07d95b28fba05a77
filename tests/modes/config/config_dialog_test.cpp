// The configurator dialog driven by a scripted user: the rows and choices of the Video group on
// the headless adapter, the Effects rows' special values, the Sound rows' percent editing, the
// unbounded sixth group, Cancel and OK, and Autodetect; and the list functions of the rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../outside/world_fixture.h"
#include "config/h_autodetect.h"
#include "config/h_config_dialog.h"
#include "config_fixture.h"
#include "h_dialog.h"
#include "h_objman.h"
#include "i_timer.h"
#include "machine.h"
#include "ui_user.h"
#include "world_objects.h"

namespace {

using namespace plat;

// Scripted steps run while the configurator handles MSG_RUN, so checks on cells and configuration
// sit in lambdas between the user's inputs. Input queued in one step, such as typing or picking,
// is checked in the next. The helpers look the dialog up afresh by class and title, so they work
// only while it is open. Other tests skip the dialog and call the row functions or the
// configurator directly.
class ConfigDialogTest : public ConfigFilesTest {
 protected:
  void SetUp() override {
    ConfigFilesTest::SetUp();
    reset_ui();
    // A second manager loads the module that makes the resource manager; the object is then added
    // to the fixture's own manager, where the configurator under test works.
    outside = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    h_object* res = CreateWith(*outside, "i_resman:resman");
    ASSERT_NE(res, nullptr);
    man.Add(res);
  }
  void TearDown() override {
    reset_ui();
    ConfigFilesTest::TearDown();
  }
  static t_window Dialog() { return find_window(UI_CLASS_DIALOG, "Configuration"); }
  static t_window Rows() { return get_dlg_item(Dialog(), CONFIG_ROWS_ID); }
  // Column 2 holds the value and column 1 the row's title.
  static std::string Cell(int32_t row, int32_t column = 2) { return h_dialog::GetListViewText(Rows(), row, column); }
  static int32_t RowCount() { return static_cast<int32_t>(send_message(Rows(), LVM_GETITEMCOUNT, 0, 0)); }
  static void SelectGroup(int32_t index) {
    t_window groups = get_dlg_item(Dialog(), CONFIG_GROUPS_ID);
    send_message(groups, LB_SETCURSEL, static_cast<t_wparam>(index), 0);
    // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand, with the
    // notification code in the high word. Both messages are sent synchronously, so the rows can be
    // checked as soon as this returns.
    send_message(Dialog(), WM_COMMAND, CONFIG_GROUPS_ID | (LBN_SELCHANGE << 16), reinterpret_cast<t_lparam>(groups));
  }
  // The click opens an editor on the cell, the text goes to it and Return commits it.
  static void Type(int32_t row, const std::string& text) {
    user_click_list_cell(Rows(), row, 2);
    user_type(text);
    user_key(VK_RETURN);
  }
  static void Pick(int32_t row, int32_t index) {
    user_click_list_cell(Rows(), row, 2);
    // The click gives the focus to the opened combo box, so this fits only rows with a list of
    // choices.
    user_pick_combo(get_focus(), index);
  }
  static void Click(uint32_t id) { user_click(get_dlg_item(Dialog(), id)); }
  // Runs the configurator over the steps; the dialog closes once they are used up.
  void Run(std::vector<t_user_step> steps) {
    set_user_steps(std::move(steps));
    EXPECT_EQ(cfg->Message(MSG_RUN, nullptr), 0);
    // A leftover step would mean that the dialog closed early and that step's expectations never
    // ran.
    EXPECT_EQ(pending_user_steps(), 0u);
  }

  std::unique_ptr<h_objman> outside;
  std::unique_ptr<h_cfgmode> cfg;
};

TEST(ConfigRowLists, ChoiceFunctions) {
  // The repeated "1" at positions 1 and 3 shows that a search returns the first match.
  const std::list<std::string> list = {"0", "1", "2", "1"};
  EXPECT_EQ(choice_text(list, 2), "2");
  // An index equal to the list's size gives an empty text instead of reading past the end.
  EXPECT_EQ(choice_text(list, 4), "");
  EXPECT_EQ(choice_text_of_number(list, 1), "1");
  EXPECT_EQ(choice_text_of_number(list, 7), "");
  EXPECT_EQ(choice_index(list, "1"), 1u);
  // A text that is not in the list gives the list's size, here 4.
  EXPECT_EQ(choice_index(list, "x"), 4u);
  EXPECT_EQ(text_to_int("123abc"), 123);
  // Numbers too large for 32 bits stop at the maximum and do not wrap.
  EXPECT_EQ(text_to_int("99999999999999"), INT32_MAX);
  EXPECT_EQ(text_to_int(""), 0);
  EXPECT_EQ(config_label(0), "Video");
  // Labels lie in blocks of 44 per group with the group's title first, so row 20 of group 1 is at
  // 44 + 21.
  EXPECT_EQ(config_label(44 + 21), "Enable thermal sights");
  // The sixth block has no title, which is why its entry in the group list is blank.
  EXPECT_EQ(config_label(5 * 44), "");
}

TEST_F(ConfigDialogTest, VideoRowsShowTheHeadlessAdapterAndTheDefaults) {
  cfg = Make<h_cfgmode>("cfgmode");
  Run({[&] {
         // A failed assertion leaves only this lambda; the later steps still run, so the dialog
         // can still be cancelled.
         ASSERT_TRUE(Dialog());
         EXPECT_EQ(RowCount(), 10);
         const char* expected[] = {
             "Headless raster device", "1024x768", "Default", "R5G6B5", "D24S8", "Software", "None", "2", "Yes", "Yes"};
         for (int r = 0; r < 10; ++r) EXPECT_EQ(Cell(r), expected[r]) << r;
         EXPECT_EQ(Cell(1, 1), "Resolution");
         EXPECT_EQ(cfg->row_choices[1].size(), 5u);
         EXPECT_EQ(cfg->row_choices[2], (std::list<std::string>{"Default", "60"}));
         EXPECT_EQ(cfg->row_choices[3], (std::list<std::string>{"X8R8G8B8", "R5G6B5"}));
         EXPECT_EQ(cfg->row_choices[4], (std::list<std::string>{"D24S8", "D24X8", "D16"}));
         EXPECT_EQ(cfg->row_choices[6], (std::list<std::string>{"None", "Nonemaskable"}));
         // Row 10 is past the group: nothing opens.
         user_click_list_cell(Rows(), 10, 2);
         EXPECT_FALSE(cfg->dialog().editing());
       },
       [&] {
         // The blank sixth entry shows the Video rows.
         SelectGroup(1);
         // Showing 27 rows first proves that the 10 seen after the blank entry were put back and
         // not simply left standing.
         EXPECT_EQ(RowCount(), 27);
         SelectGroup(5);
         EXPECT_EQ(cfg->current_group(), 0u);
         EXPECT_EQ(RowCount(), 10);
       },
       [&] { Click(CONFIG_CANCEL_ID); }});
}

TEST_F(ConfigDialogTest, EffectsRowsKeepThermalSightsAndDropUnofferedSizes) {
  cfg = Make<h_cfgmode>("cfgmode");
  t_cfg_effects effects;
  cfg->get_effects(&effects);
  // Set before the dialog opens, so that it meets a stored value its list lacks.
  effects.rt_size = 300;
  cfg->set_effects(&effects);
  // Counted after the set-up above, so only writes made through the dialog could change it.
  const uint32_t writes = cfg->writes();
  const std::string file = File("config.pd");
  Run({[&] {
         SelectGroup(1);
         EXPECT_EQ(Cell(20), "Yes");  // Enable thermal sights: 0xFFFF
         EXPECT_EQ(Cell(19), "4");    // Particle volume
         EXPECT_EQ(Cell(23), "");     // a texture size of 300 is not offered
         Pick(0, 1);                  // Vehicles leave tracks: Yes
       },
       [&] {
         EXPECT_EQ(cfg->config().effects.tracks, 1u);
         // Committing another row must keep 0xFFFF, although the cell shows it as a plain "Yes";
         // turning it into 1 would lose the stored value.
         EXPECT_EQ(cfg->config().effects.post_process, 0xFFFFu);
         // A commit takes in the other rows too: the unoffered 300 was shown as an empty text, and
         // that comes back as 0.
         EXPECT_EQ(cfg->config().effects.rt_size, 0u);
         EXPECT_EQ(cfg->config().effects.parts_vol, 4u);
         Pick(20, 0);  // No
       },
       [&] {
         EXPECT_EQ(cfg->config().effects.post_process, 0u);
         EXPECT_EQ(Cell(20), "No");
         Click(CONFIG_CANCEL_ID);
       }});
  // Cancel after commits leaves the file as it was.
  EXPECT_EQ(cfg->writes(), writes);
  EXPECT_EQ(File("config.pd"), file);
}

TEST_F(ConfigDialogTest, VolumesAreWholePercentsAndOkWritesTheFile) {
  cfg = Make<h_cfgmode>("cfgmode");
  const uint32_t writes = cfg->writes();
  Run({[&] {
         SelectGroup(3);
         EXPECT_EQ(RowCount(), 7);
         EXPECT_EQ(Cell(0), "100");
         // 150 percent is held to 1.0 and shown again as 100; the -5 typed later is held to 0.
         Type(0, "150");
       },
       [&] {
         EXPECT_FLOAT_EQ(cfg->config().sound.music_vol, 1.0f);
         EXPECT_EQ(Cell(0), "100");
         Type(1, "-5");
       },
       [&] {
         EXPECT_FLOAT_EQ(cfg->config().sound.sfx_vol, 0.0f);
         Type(2, "50");
       },
       [&] {
         EXPECT_FLOAT_EQ(cfg->config().sound.speech_vol, 0.5f);
         SelectGroup(4);
         EXPECT_EQ(RowCount(), 43);
         EXPECT_EQ(Cell(39), "1");  // compressed network packets
         SelectGroup(5);            // back to Video: the sixth group cannot be chosen by its title
         EXPECT_EQ(cfg->current_group(), 0u);
         Click(CONFIG_OK_ID);
       }});
  // The three edits changed only the record in memory; OK accounts for the single write.
  EXPECT_EQ(cfg->writes(), writes + 1);
  // A second configurator has only the file to learn from, so its values prove what was stored.
  auto reread = Make<h_cfgmode>("again");
  EXPECT_FLOAT_EQ(reread->config().sound.speech_vol, 0.5f);
  EXPECT_FLOAT_EQ(reread->config().sound.sfx_vol, 0.0f);
}

TEST_F(ConfigDialogTest, ThePortGroupParsesLikeTheMenu) {
  cfg = Make<h_cfgmode>("cfgmode");
  // Set directly because choosing entry 5 in the list leads back to group 0.
  cfg->set_current_group(5);
  // 70000 is above the highest port, 65535, and must give 0, not the wrapped value 4464.
  cfg->row_texts[0] = "70000";
  cfg->texts_to_config();
  EXPECT_EQ(cfg->config().port, 0u);
  cfg->row_texts[0] = "8080";
  cfg->texts_to_config();
  EXPECT_EQ(cfg->config().port, 8080u);
  // Going back from the number to the text closes the round trip.
  cfg->config_to_texts();
  EXPECT_EQ(cfg->row_texts[0], "8080");
  EXPECT_EQ(cfg->group_row_count(), CONFIG_ROW_COUNT);
}

TEST_F(ConfigDialogTest, AutodetectWritesTheReportAndRereadsTheFile) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The report is written to the current directory, so the test moves into its own folder to find
  // it there.
  std::filesystem::current_path(folder);
  t_second_timer timer(&man);
  man.Add(&timer);
  t_create_ctx ctx("autodetect", &man, nullptr, nullptr);
  h_autodetect autodetect(&ctx);
  // The timer has to be in the manager before the report object links, since the clock measurement
  // waits on it.
  autodetect.Message(MSG_LINK, nullptr);
  man.Add(&autodetect);
  cfg = Make<h_cfgmode>("cfgmode");
  // The file holds 0.25; the record is changed without writing it.
  t_cfg_sound sound;
  cfg->get_sound(&sound);
  sound.music_vol = 0.25f;
  cfg->set_sound(&sound);
  Run({[&] {
         SelectGroup(3);
         Type(0, "80");
       },
       [&] {
         // At this point memory holds 0.8 and the file 0.25, so the next step can tell which one
         // survives.
         EXPECT_FLOAT_EQ(cfg->config().sound.music_vol, 0.8f);
         Click(CONFIG_AUTODETECT_ID);
       },
       [&] {
         // Autodetect rereads the file, so the uncommitted 0.8 is dropped.
         EXPECT_FLOAT_EQ(cfg->config().sound.music_vol, 0.25f);
         Click(CONFIG_CANCEL_ID);
       }});
  EXPECT_TRUE(std::filesystem::exists(folder + "/autodetect.txt"));
  std::filesystem::current_path(before);
}

}  // namespace
