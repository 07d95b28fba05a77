// The main menu object: its saved record, its edit rows, the build label, text entry, key
// capture and the window's close; and its data sets: mission blocks, careers, users and the
// vehicles of a network game.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "dialog_fixture.h"
#include "menu_fixture.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"

namespace {

using namespace menu_test;

// The world is left unlinked here. Tests that make users or close a session call world.Link()
// themselves, and MenuDataTest does so in its SetUp.
class MenuObjectTest : public ::testing::Test {
 protected:
  t_game_folder folder;
  t_menu_world world;
  h_menumode* menu = world.menu;
};

std::string Saved(h_object* object) { return SavedBytes(object); }

TEST_F(MenuObjectTest, ASavedMenuLoadsItsGroupsCountAndPriorityAndTheMapCountsReadZero) {
  menu->texture_group = "menu2";
  menu->texture_count = 12;
  menu->map_group = "maps";
  menu->ext_map_group = "extmaps";
  menu->priority = 7;
  const std::string bytes = Saved(menu);
  // The saved stream begins with the object's link names, so the expected bytes must be built from
  // the same array.
  const std::vector<std::string> links(std::begin(menu->names), std::end(menu->names));
  t_stream_builder expected(links);
  // Each group name is followed by its count, and the priority comes last. The two map counts are
  // written as 0.
  expected.String("menu2").Dword(12).String("maps").Dword(0).String("extmaps").Dword(0).Dword(7);
  EXPECT_EQ(bytes, expected.Bytes());
  // The stream as another writer made it: both map counts 5.
  t_stream_builder odd(links);
  odd.String("menu2").Dword(12).String("maps").Dword(5).String("extmaps").Dword(5).Dword(7);
  int copies = 0;
  // One copy is loaded from the menu's own bytes and one from the stream with counts of 5. Both
  // must save to the same bytes, so the 5s are read past without shifting the priority behind
  // them, and are not kept.
  for (const std::string& source : {bytes, odd.Bytes()}) {
    // Both copies live in the same object world, so they get different names, copy0 and copy1.
    h_object* again = test_support::create_here(*world.man, "i_menumode", "copy" + std::to_string(copies++), source);
    auto* copy = dynamic_cast<h_menumode*>(again);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->texture_group, "menu2");
    EXPECT_EQ(copy->texture_count, 12u);
    EXPECT_EQ(copy->map_group, "maps");
    EXPECT_EQ(copy->ext_map_group, "extmaps");
    EXPECT_EQ(copy->priority, 7u);
    const std::string resaved = Saved(copy);
    EXPECT_EQ(resaved, bytes);
  }
}

TEST_F(MenuObjectTest, TheEditDialogHasSevenRows) {
  dialog_test::t_test_resman res;
  plat::t_window app = dialog_test::make_app_window();
  plat::set_active_window(app);
  std::vector<std::string> labels;
  // The steps are queued before SendEdit because they play the user while the dialog is open: the
  // first reads the labels, the second presses Cancel so that the call can return.
  plat::set_user_steps({
      [&] {
        // Eight rows are read for seven expected ones; the empty eighth label proves that no
        // further row follows.
        for (int32_t row = 0; row < 8; ++row) labels.push_back(dialog_test::t_prop_dialog_user::Cell(row, 1));
      },
      [] { plat::user_click(plat::get_dlg_item(dialog_test::t_prop_dialog_user::Dialog(), PROP_CANCEL_ID)); },
  });
  EXPECT_EQ(dialog_test::t_prop_dialog_user::SendEdit(menu, &res, app), 0);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Texture group name", "Texture cnt", "Map texture group name", "Map texture cnt",
                                      "Ext. map texture group name", "Ext. map texture cnt", "Priority", ""}));
  plat::reset_ui();
}

// The label is the first line with its line end (a CR LF end read as one line end), at most 255
// characters; the font draws a line end as the start of an empty line, so it shows nothing.
TEST_F(MenuObjectTest, BuildLabelTakesItsPlaceAndColourFromTheSecondLine) {
  // The second line holds x, y, red, green and blue: "10 20 255 0 0" gives place 10, 20 and colour
  // 0xFFFF0000, with full alpha added. With fewer than three colour numbers the place still counts
  // and the highlight colour is used. A first line of 300 characters fills the limit before its
  // end, so the numbers after it are not reached; 254 characters and a line end make exactly 255,
  // and they are.
  struct t_case {
    std::string file;
    std::string label;
    float x, y;
    uint32_t color;
  } cases[] = {
      {"Build 12\n10 20 255 0 0\n", "Build 12\n", 10, 20, 0xFFFF0000u},
      {"Build 13\r\n5 6 1 2\n", "Build 13\n", 5, 6, menu->highlight_color},
      {"Build 14", "Build 14", 0, 0, menu->highlight_color},
      {"A\rB\n1 2 3 4 5", "A\rB\n", 1, 2, 0xFF030405u},
      {std::string(300, 'x') + "\n7 8 0 0 255\n", std::string(255, 'x'), 0, 0, menu->highlight_color},
      {std::string(254, 'y') + "\r\n7 8 0 0 255\n", std::string(254, 'y') + "\n", 7, 8, 0xFF0000FFu},
  };
  // One menu reads all the files in turn, so "Build 14", which has no second line, also shows that
  // the place 5, 6 of the case before it is reset to 0, 0.
  for (const t_case& c : cases) {
    test_support::write_file("label.txt", c.file);
    menu->read_build_label("label.txt");
    EXPECT_EQ(menu->build_label, c.label);
    EXPECT_EQ(menu->label_x, c.x);
    EXPECT_EQ(menu->label_y, c.y);
    EXPECT_EQ(menu->label_color, c.color);
  }
}

TEST_F(MenuObjectTest, TypedNamesKeep33CharactersPortsFiveAndControlKeysNothing) {
  menu->name_entry = 1;
  // The remainder keeps the codes within A to Z over 40 keys; past the 33rd the name stays as it
  // is.
  for (int i = 0; i < 40; ++i) world.Key('A' + i % 26);
  EXPECT_EQ(menu->typed_name.size(), 33u);
  world.Key(9);  // Tab
  EXPECT_EQ(menu->typed_name.size(), 33u);
  world.Key(8);  // Backspace
  EXPECT_EQ(menu->typed_name.size(), 32u);
  // The two flags decide where a typed key goes, so the name entry is switched off before the port
  // entry is switched on.
  menu->name_entry = 0;
  menu->port_entry = 1;
  // Nine digits are typed and the first five stay: characters past the limit are dropped and do
  // not push out earlier ones.
  for (int i = 0; i < 9; ++i) world.Key('1' + i);
  EXPECT_EQ(menu->port_text, "12345");
}

// The name's characters are the window system's typed text (WM_CHAR in code page 1251), so a
// name typed in a Russian layout is kept as its 1251 bytes; a key down alone types nothing.
TEST_F(MenuObjectTest, TypedTextInAnyLayoutMakesTheName) {
  world.Link();
  menu->name_entry = 1;
  menu->typed_name.clear();
  // Sent straight to the menu as a bare key down, with no character message after it.
  t_msg_window key_alone(nullptr, plat::WM_KEYDOWN, 'F', 0);
  menu->Message(MSG_WINDOW, &key_alone);
  EXPECT_EQ(menu->typed_name, "");
  const std::string alisa = "\xC0\xEB\xE8\xF1\xE0";  // "Алиса"
  // These bytes are above 127, and char may be signed: without the cast 0xC0 could arrive as a
  // negative number instead of 192.
  for (char c : alisa) world.Char(static_cast<uint8_t>(c));
  world.Char(9);  // a control character adds nothing
  EXPECT_EQ(menu->typed_name, alisa);
  world.Key(13);
  // Checked before the lookup below, because indexing the user map with a missing name would add
  // an empty entry for it.
  ASSERT_TRUE(menu->is_user_listed(alisa));
  t_menu_user back;
  ASSERT_TRUE(menu->load_menu_user(menu->users[alisa].file, &back));
  EXPECT_EQ(back.name, alisa);
}

TEST_F(MenuObjectTest, EnterOnAnEmptyNameMakesCapNemoReplacingTheListedOne) {
  world.Link();
  // With no profiles in the folder this makes the user "Template", which is why the list holds two
  // users at the end and not one.
  menu->select_default_user();
  ASSERT_TRUE(menu->is_user_listed("Template"));
  menu->create_user("Cap Nemo");
  const std::string first_file = menu->users["Cap Nemo"].file;
  menu->name_entry = 1;
  menu->typed_name.clear();
  world.Key(13);
  EXPECT_EQ(menu->name_entry, 0u);
  ASSERT_TRUE(menu->is_user_listed("Cap Nemo"));
  // A new file name shows that the listed user was replaced by a fresh one and not simply selected
  // again, while the count of 2 shows that no second entry was left.
  EXPECT_NE(menu->users["Cap Nemo"].file, first_file);
  EXPECT_EQ(menu->current_user_name, "Cap Nemo");
  EXPECT_EQ(menu->users.size(), 2u);
}

// The name entry takes no character that its profile could not keep (';', braces, '%', and the
// '/' or '*' that would begin a comment after a '/'): the user made on Enter reads back from its
// profile under the name as it was typed.
TEST_F(MenuObjectTest, TypedNamesTakeOnlyWhatTheProfileKeeps) {
  world.Link();
  menu->select_default_user();
  menu->name_entry = 1;
  menu->typed_name.clear();
  // A key is given by its virtual key code and the state of Shift, since the character depends on
  // both: '5' with Shift is '%'.
  struct t_key {
    uint32_t vkey;
    bool shift;
  };
  // In order the keys mean A ; B % { } - ! / / * C / D : " =. The first '/' stays, the second '/'
  // and the '*' are dropped because they would follow a '/', and the '/' after C stays, which
  // leaves AB-!/C/D:"=.
  const t_key keys[] = {
      {'A', true},   {0xBA, false}, {'B', true},   {'5', true},   {0xDB, true},  {0xDD, true},
      {0xBD, false}, {'1', true},   {0xBF, false}, {0xBF, false}, {'8', true},   {'C', true},
      {0xBF, false}, {'D', true},   {0xBA, true},  {0xDE, true},  {0xBB, false},
  };
  for (const t_key& k : keys) {
    plat::set_key_down(plat::VK_SHIFT, k.shift);
    world.Key(k.vkey);
  }
  // Shift is released again, so that the Enter below and later input do not see it held down.
  plat::set_key_down(plat::VK_SHIFT, false);
  const std::string typed = "AB-!/C/D:\"=";
  EXPECT_EQ(menu->typed_name, typed);
  world.Key(13);
  ASSERT_TRUE(menu->is_user_listed(typed));
  t_menu_user back;
  ASSERT_TRUE(menu->load_menu_user(menu->users[typed].file, &back));
  EXPECT_EQ(back.name, typed);
}

TEST_F(MenuObjectTest, KeyCaptureBindsTheModifierWithTheKeyOrAlone) {
  menu->capture = 1;
  // Key 17 is Ctrl. Pressed during a capture it does not finish it but waits for what follows: the
  // A completes the pair of 65 with modifier 17.
  world.Key(17);
  world.Key('A');
  menu->capture = 1;
  world.Key(17);
  // Ctrl is let go with no other key pressed, so it is bound by itself, as key 17 with modifier 0.
  t_msg_window up(nullptr, plat::WM_KEYUP, 17, 0);
  menu->Message(MSG_WINDOW, &up);
  EXPECT_EQ(menu->captured, (std::vector<std::pair<uint32_t, uint32_t>>{{65, 17}, {17, 0}}));
  EXPECT_EQ(menu->capture, 0u);
}

TEST_F(MenuObjectTest, CloseEndsAnOpenSessionOnly) {
  world.Link();
  t_msg_window close(nullptr, plat::WM_CLOSE, 0, 0);
  menu->Message(MSG_WINDOW, &close);
  EXPECT_EQ(world.session->closed, 0);
  // With offline at 0 the session counts as open; the first close message, sent before this, had
  // to leave the session service alone.
  world.session->offline = 0;
  menu->Message(MSG_WINDOW, &close);
  EXPECT_EQ(world.session->closed, 1);
}

// ---- data sets ----

class MenuDataTest : public MenuObjectTest {
 protected:
  void SetUp() override { world.Link(); }
  void WriteMissions(const std::string& text) { test_support::write_file("data/miss_desc.pd", text); }
  // Builds one block of the description file. The description's fields are separated by commas,
  // the title first and the text fourth; a mission line gives title number, level file, picture
  // and brief text number, and ends with a semicolon.
  static std::string Block(int n, const std::string& missions, const std::string& description = "") {
    return "{block_" + std::to_string(n) + ";\n{description;\n" + description + ";\n}\n{missions;\n" + missions +
           "}\n}\n";
  }
};

TEST_F(MenuDataTest, MissingBlockOneIsKeptEmptyAndTheFirstMissingCareerEndsTheList) {
  // Blocks 0, 2 and 4 are written. The missing block 1 is kept as an empty entry named "block_1",
  // so the careers still start at index 2; the missing block 3 ends the list, and block 4 is not
  // loaded.
  WriteMissions(Block(0, "100, level01.ca, brief.bmp, 200;\n", "Singles, a, b, text") +
                Block(2, "2.5, a.ca, a.bmp, -2.5;\n1, b.ca, b.bmp, 1;\n", "Career, s1, s2, the career") +
                Block(4, "1, c.ca, c.bmp, 1;\n"));
  menu->load_mission_blocks();
  ASSERT_EQ(menu->blocks.size(), 3u);
  EXPECT_EQ(menu->blocks[0].title, "Singles");
  EXPECT_EQ(menu->blocks[1].title, "block_1");
  EXPECT_TRUE(menu->blocks[1].missions.empty());
  EXPECT_EQ(menu->blocks[2].title, "Career");
  EXPECT_EQ(menu->blocks[2].description, "the career");
  ASSERT_EQ(menu->blocks[2].missions.size(), 2u);
  const t_mission_entry& m = menu->blocks[2].missions[0];
  // Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3, where cutting off the
  // fraction would give 2 and -2.
  EXPECT_EQ(m.title, 3);
  EXPECT_EQ(m.brief_text, -3);
  EXPECT_EQ(m.level, "a.ca");
  EXPECT_EQ(m.brief_picture, "a.bmp");
  EXPECT_EQ(menu->blocks[2].missions[1].index, 1u);
}

// The description file is read once for all its blocks: the file system's notices count its
// opens while the menu loads 40 blocks, each with its title and its mission.
TEST_F(MenuDataTest, TheDescriptionFileIsOpenedOnceForAllItsBlocks) {
  constexpr int BLOCKS = 40;
  std::string text;
  for (int n = 0; n < BLOCKS; ++n) {
    const std::string k = std::to_string(n);
    text += Block(n, "1, level" + k + ".ca, b.bmp, 1;\n", "Block " + k + ", s, t, text " + k);
  }
  WriteMissions(text);
  // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting for
  // another notice.
  const int notices = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(notices, 0);
  // Closes are watched too: identical notices in a row would be merged into one.
  ASSERT_GE(inotify_add_watch(notices, "data/miss_desc.pd", IN_OPEN | IN_CLOSE), 0);
  menu->load_mission_blocks();
  size_t opens = 0;
  // The buffer is read through inotify_event pointers and so needs that type's alignment.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(notices, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      opens += (e->mask & IN_OPEN) != 0;
      // Notices vary in length: a fixed head and then e->len bytes of name, so the step must add
      // both.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  close(notices);
  EXPECT_EQ(opens, 1u);
  ASSERT_EQ(menu->blocks.size(), size_t(BLOCKS));
  for (int n = 0; n < BLOCKS; ++n) {
    const t_mission_block& b = menu->blocks[static_cast<size_t>(n)];
    EXPECT_EQ(b.title, "Block " + std::to_string(n));
    EXPECT_EQ(b.description, "text " + std::to_string(n));
    ASSERT_EQ(b.missions.size(), 1u);
    EXPECT_EQ(b.missions[0].level, "level" + std::to_string(n) + ".ca");
  }
}

TEST_F(MenuDataTest, ACareerAllDoneSelectsItsLastMissionAndMission33SharesTheFirstBit) {
  std::string missions;
  for (int i = 0; i < 33; ++i) missions += "1, m" + std::to_string(i) + ".ca, x.bmp, 1;\n";
  WriteMissions(Block(0, "1, a.ca, a.bmp, 1;\n") + Block(1, "1, a.ca, a.bmp, 1;\n") + Block(2, missions));
  menu->load_mission_blocks();
  ASSERT_EQ(menu->blocks[2].missions.size(), 33u);
  // The open missions are kept as bits, and this sets bit 0. Missions 0 and 32 both map to that
  // bit, as 32 wraps round to 0 in 32 bits, so their open states must agree.
  menu->users["Ann"].open_missions = 1;
  menu->users["Ann"].file = "nowhere.pd";
  menu->select_user("Ann");
  // Without a career service every career mission counts as done.
  menu->current_block = &menu->blocks[2];
  menu->select_first_open_mission(&menu->blocks[2].missions);
  // With nothing left to do, the choice falls on the last of the 33 missions, index 32, and does
  // not stay empty.
  EXPECT_EQ(menu->current_mission, &menu->blocks[2].missions[32]);
  EXPECT_EQ(menu->blocks[2].missions[0].open, menu->blocks[2].missions[32].open);
  // One mission is marked as not done in the middle of the list; the search must now stop there
  // and not run on to the end.
  menu->blocks[2].missions[5].done = 0;
  menu->select_first_open_mission(&menu->blocks[2].missions);
  EXPECT_EQ(menu->current_mission, &menu->blocks[2].missions[5]);
}

TEST(MenuVehicles, SidesSortByColourThenByUnitLabel) {
  std::vector<t_techn_entry> list;
  const uint32_t sides[] = {0, 1, 2, 5, 1};
  const char* labels[] = {"a", "z", "b", "c", "k"};
  for (int i = 0; i < 5; ++i) {
    t_techn_entry e;
    // Side numbers above 3 share the last colour, so side 5 is given entry 3 of the table.
    e.color = TECHN_SIDE_COLORS[std::min<uint32_t>(sides[i], 3)];
    e.unit_label = labels[i];
    list.push_back(e);
  }
  // The colours sort as plain numbers, the lowest first, which puts the sides in the order 1, 5,
  // 2, 0. The two vehicles of side 1 have equal colours, so their labels decide: "k" before "z".
  sort_techn_list(list);
  std::vector<uint32_t> colors;
  std::vector<std::string> order;
  for (const t_techn_entry& e : list) {
    colors.push_back(e.color);
    order.push_back(e.unit_label);
  }
  EXPECT_EQ(colors, (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF00FF}));
  EXPECT_EQ(order, (std::vector<std::string>{"k", "z", "c", "b", "a"}));
}

TEST_F(MenuDataTest, CrewSeatsAreFoundCommanderFirst) {
  menu->techn.resize(2);
  menu->techn[0].full_name = "i_t55:a";
  // Bob is the driver of the first vehicle and the commander of the second. The first vehicle is
  // returned, so the order of the list counts before the rank of the seat.
  menu->techn[0].driver = "Bob";
  menu->techn[1].full_name = "i_t55:b";
  menu->techn[1].commander = "Bob";
  menu->techn[1].gunner = "Ann";
  std::string vehicle, seat;
  menu->find_crew_seat("Bob", &vehicle, &seat);
  EXPECT_EQ(vehicle + " " + seat, "i_t55:a driver");
  menu->find_crew_seat("Ann", &vehicle, &seat);
  EXPECT_EQ(vehicle + " " + seat, "i_t55:b gunner");
  // The strings still hold Ann's seat from the call before; a name without a seat must leave both
  // empty.
  menu->find_crew_seat("Eve", &vehicle, &seat);
  EXPECT_EQ(vehicle + seat, "");
}

TEST_F(MenuDataTest, TypeLabelsAreUpperCasedAndRightAligned) {
  t_techn_entry e;
  menu->fill_techn_entry("i_t55", "tank1", &e);
  EXPECT_EQ(e.full_name, "i_t55:tank1");
  EXPECT_EQ(e.type_label, "T55");
  // The "i_" in front is cut off and the rest put in capitals. A type name of one letter gets a
  // space before it, so "i_x" becomes " X".
  menu->fill_techn_entry("i_x", "tank2", &e);
  EXPECT_EQ(e.type_label, " X");
}

TEST_F(MenuDataTest, DeletingTheOnlyUserMakesOneFromTheTemplateAndSelectsIt) {
  menu->select_default_user();
  ASSERT_EQ(menu->users.size(), 1u);
  // Copied before the deletion, because the entry it comes from is removed with the user.
  const std::string file = menu->users.begin()->second.file;
  menu->delete_user("Template");
  ASSERT_EQ(menu->users.size(), 1u);
  EXPECT_EQ(menu->current_user_name, "Template");
  EXPECT_NE(menu->users["Template"].file, file);
  EXPECT_FALSE(plat::file_exists(file));
  // The new user's profile is a byte for byte copy of the template file.
  EXPECT_EQ(test_support::read_file("data/user_.pd"), test_support::read_file(menu->users["Template"].file));
}

TEST_F(MenuDataTest, NewProfileNamesSkipNumbersWhoseFileExists) {
  // Numbers 1 and 3 are taken by files on disk and number 2 by a listed user whose file does not
  // exist, so the first free one is 4. The second call gives 5 although no user4.pd was written in
  // between: a name once handed out is not given again.
  test_support::write_file("users/user1.pd", "x");
  test_support::write_file("users/user3.pd", "x");
  menu->users["Ann"].file = "users\\user2.pd";
  EXPECT_EQ(menu->make_user_file_name(), "users\\user4.pd");
  EXPECT_EQ(menu->make_user_file_name(), "users\\user5.pd");
}

TEST_F(MenuDataTest, ProfilesFoundAreListedByTheirPlayerNames) {
  // The file order and the name order are opposite here: user1.pd holds Zed, yet Amy from user2.pd
  // is listed first and selected. No "Template" user is added when profiles are found.
  test_support::write_file("users/user1.pd", ProfileText("Zed"));
  test_support::write_file("users/user2.pd", ProfileText("Amy"));
  menu->select_default_user();
  std::vector<std::string> names;
  for (const auto& [name, user] : menu->users) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Amy", "Zed"}));
  EXPECT_EQ(menu->current_user_name, "Amy");
}

}  // namespace
