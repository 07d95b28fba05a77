// The network screens at 800 x 600: the network page's rows, the failure boxes, the host's
// set-up with and without a chosen file, the lobby's option A, the game screen, the join list,
// the wait for the host, and every way back closing the session.
#include <gtest/gtest.h>

#include <filesystem>

#include "i_renderman.h"
#include "menu_fixture.h"
#include "t_menu_records.h"
#include "ui_user.h"

namespace {

using namespace menu_test;

// Texts of known widths (8 pixels a character): "T" and the number.
std::string NetScreenTexts() {
  std::string t;
  // Each text is "T" and its own number, so a box expected below shows which text was used:
  // "T7605: T7606" is text 7605 as the title and 7606 as the message.
  for (int n : {5009, 5010, 5022, 5023, 5028, 5036, 5038, 5039, 5040, 5041, 7602, 7603, 7604, 7605, 7606, 7607})
    t += std::to_string(n) + "\tT" + std::to_string(n) + "\n";
  t += "5019\tDriver\n5020\tGunner\n5021\tCommander\n6110\t-free-\n";
  return t;
}

class MenuNetScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    std::filesystem::create_directories("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", "bin/outside.so");
    world.Link();
    world.Frame();  // the first frame sets the menu up
    // Two blocks are the starting state of the tests here; a test that needs the career's block 2
    // writes three itself.
    WriteMissions(2);
  }
  void TearDown() override { plat::reset_ui(); }
  void WriteMissions(int blocks) { WriteMissionBlocks(menu, blocks); }
  // The hover number under the pixel after a frame, without a click.
  uint32_t HoverAt(int32_t x, int32_t y) {
    menu->mouse_x = x;
    menu->mouse_y = y;
    // Cleared first, so that a pixel with nothing under it reads 0 and not the number left by an
    // earlier call.
    menu->hover = 0;
    world.Frame();
    return menu->hover;
  }
  std::vector<std::string> Boxes() const { return plat::ui_shown_log(); }
  // The count is the running total of closes since the world was built, so a caller passes 1, 2, 3
  // and so on, and a session closed twice fails the check as well.
  void ExpectBackOnTheNetworkPage(int closed) {
    EXPECT_EQ(menu->screen, MENU_NETWORK);
    EXPECT_EQ(world.session->closed, closed);
  }
  // Members are built in this order and destroyed in reverse: the folder must exist before the
  // world is made in it and must outlast it, and the menu pointer is read from a finished world.
  t_game_folder folder;
  t_menu_world world{NetScreenTexts()};
  h_menumode* menu = world.menu;
  const int32_t ROW0 = 205, ROW2 = 280;  // column rows 0 and 2
  // At the height of a button pair, LEFT is the button that goes on (connect, host, start) and
  // RIGHT is the way back. The game screen's pair sits 7 pixels higher, hence GAME_PAIR.
  const int32_t LEFT = 500, RIGHT = 700, PAIR = 552, GAME_PAIR = 545;
};

TEST_F(MenuNetScreensTest, TheNetworkPageRows) {
  menu->screen = MENU_NETWORK;
  // Row 0 depends on the number of blocks: 10012 with two, 10011 once a third block brings a
  // career.
  EXPECT_EQ(HoverAt(600, ROW0), 10012u);
  EXPECT_EQ(HoverAt(600, ROW2), 10010u);
  WriteMissions(3);
  EXPECT_EQ(HoverAt(600, ROW0), 10011u);
  // 5038 with three blocks: the career's first open mission, hosted co-operatively.
  world.ClickAt(600, ROW0);
  EXPECT_EQ(menu->screen, MENU_HOST);
  EXPECT_EQ(menu->game_kind, NET_GAME_COOP);
  EXPECT_EQ(menu->current_block, &menu->blocks[2]);
  // A host name left from an earlier session must not survive the network page; one frame there
  // clears it.
  menu->session_host = "old";
  menu->screen = MENU_NETWORK;
  world.Frame();
  EXPECT_EQ(menu->session_host, "");
}

TEST_F(MenuNetScreensTest, FailuresShowTheirBoxAndCloseTheSession) {
  menu->screen = MENU_NETWORK;
  // A result other than 0 makes the session service fail. The page closes the session even though
  // none was joined, so the count already stands at 1.
  world.session->enum_result = 1;
  world.ClickAt(600, ROW2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"message_box: Create Client: Can't create client"});
  ExpectBackOnTheNetworkPage(1);
  world.session->enum_result = 0;
  world.ClickAt(600, ROW2);
  EXPECT_EQ(menu->screen, MENU_JOIN);

  world.session->hosts = {"PC1_host"};
  world.session->connect_result = 1;
  world.ClickAt(LEFT, PAIR);
  EXPECT_EQ(Boxes().back(), "message_box: Create Client: Can't connect");
  ExpectBackOnTheNetworkPage(2);

  // Hosting block 1's first mission: the session, then its level.
  menu->screen = MENU_HOST;
  menu->game_kind = NET_GAME_FREE;
  world.Frame();
  menu->current_mission = &menu->blocks[1].missions[0];
  // The two failures come in order. With result 1 no session is made and the box shows 7606; with
  // 0 the session is made, but this test wrote no cache/level01.ca, so loading the level fails
  // with 7604 and the file's name.
  world.session->host_result = 1;
  world.ClickAt(LEFT, PAIR);
  EXPECT_EQ(Boxes().back(), "message_box: T7605: T7606");
  ExpectBackOnTheNetworkPage(3);
  world.session->host_result = 0;
  menu->screen = MENU_HOST;
  world.ClickAt(LEFT, PAIR);
  EXPECT_EQ(Boxes().back(), "message_box: T7605: T7604level01.ca");
  ExpectBackOnTheNetworkPage(4);

  // A player whose net cache cannot be loaded.
  menu->screen = MENU_JOIN_WAIT;
  // This is the state a player is in once the host's session info has come in. No cache/net.ca
  // exists here, so the load fails, and the flag must still be used up.
  menu->mission_record.level = "net.ca";
  menu->session_info = 1;
  world.Frame();
  EXPECT_EQ(Boxes().back(), "message_box: T7607: T7604net.ca");
  EXPECT_EQ(menu->session_info, 0u);
  ExpectBackOnTheNetworkPage(5);
  // Five failures, five boxes: none was shown a second time by a later frame.
  EXPECT_EQ(Boxes().size(), 5u);
}

TEST_F(MenuNetScreensTest, TheHostsSetUpWithTheFileDialog) {
  WriteTestLevel("cache/level01.ca");
  WriteTestLevel("cache/mine.ca");
  menu->screen = MENU_HOST;
  menu->game_kind = NET_GAME_FREE;
  // Cancelled: nothing is created.
  world.ClickAt(600, 505);
  // The click just marks the dialog as pending and the next frame opens it. No answer is queued,
  // so it counts as cancelled; the one logged box is the dialog itself.
  EXPECT_EQ(menu->file_dialog_pending, 1u);
  world.Frame();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(world.session->calls.empty());
  EXPECT_EQ(menu->screen, MENU_HOST);

  // A chosen file in a free game hosts that file.
  plat::t_ui_answer answer;
  answer.kind = plat::t_ui_answer::OPEN_FILE;
  answer.ok = true;
  answer.path = "/some/folder/mine.ca";
  plat::push_ui_answer(answer);
  // Set beforehand to show that hosting a chosen file replaces the level, picture and title of the
  // record but leaves this field as it was.
  menu->mission_record.done = 1;
  world.ClickAt(600, 505);
  world.Frame();
  ASSERT_EQ(world.session->calls.size(), 1u);
  EXPECT_EQ(world.session->calls[0].rfind("make_host ", 0), 0u);
  EXPECT_EQ(menu->screen, MENU_LOBBY);
  // The folder of the chosen path is dropped: "/some/folder/mine.ca" becomes "mine.ca".
  EXPECT_EQ(menu->mission_record.level, "mine.ca");
  EXPECT_EQ(menu->mission_record.brief_picture, "levels\\level01\\brief.bmp");
  EXPECT_EQ(menu->mission_record.title, 0);
  EXPECT_EQ(menu->mission_record.done, 1u);
  // "make_host " is 10 characters long, so the rest of the call is the session's name, and the
  // host is called by that name with "_host" after it.
  EXPECT_EQ(menu->session_host, world.session->calls[0].substr(10) + "_host");

  // In a co-operative game a chosen file hosts the current mission.
  WriteMissions(3);
  menu->screen = MENU_HOST;
  menu->game_kind = NET_GAME_COOP;
  menu->current_block = &menu->blocks[2];
  menu->current_mission = &menu->blocks[2].missions[0];
  // The same answer, mine.ca, is queued again, yet the record below names level01.ca: the current
  // mission decides here, not the chosen file.
  plat::push_ui_answer(answer);
  world.ClickAt(600, 505);
  world.Frame();
  EXPECT_EQ(world.session->calls.size(), 2u);
  EXPECT_EQ(menu->screen, MENU_LOBBY);
  EXPECT_EQ(menu->mission_record.level, "level01.ca");
  EXPECT_EQ(menu->mission_record.brief_picture, "none.bmp");
}

TEST_F(MenuNetScreensTest, OptionATurnsOptionBOffAndTheHostStarts) {
  WriteTestLevel("cache/level01.ca");
  menu->mission_record.level = "level01.ca";
  menu->game_kind = NET_GAME_FREE;
  menu->screen = MENU_LOBBY;
  // Both options start switched on, and option_b is already set, so the click has to clear the
  // switch as well as the value.
  menu->host_options[0].state = 1;
  menu->host_options[1].state = 1;
  menu->option_b = 1;
  world.session->own = "host";
  world.session->players = {"host"};
  world.ClickAt(LEFT, PAIR);
  EXPECT_EQ(menu->screen, MENU_NET_GAME);
  EXPECT_EQ(menu->option_a, 1u);
  EXPECT_EQ(menu->option_b, 0u);
  EXPECT_EQ(menu->host_options[1].state, 0u);
  ASSERT_EQ(world.session->sent.size(), 2u);
  world.ClickAt(LEFT, GAME_PAIR);
  // The lobby click sent two packets; the start adds the third, with its own flags 13.
  ASSERT_EQ(world.session->sent.size(), 3u);
  EXPECT_EQ(world.session->sent[2].flags, 13u);
  // A separate object world loads the cache from disk, so the flags checked are those the players
  // would receive and not the ones in the host's memory.
  h_objman net("", "bin");
  ASSERT_EQ(net.LoadCache("cache\\net.ca", nullptr, false, nullptr), 0);
  t_msg_env env;
  Find<h_object>(net, "i_env:env")->Message(MSG_GET_EDIT, &env);
  EXPECT_EQ(env.net_flags, 0x10000u | 0x2u);
}

TEST_F(MenuNetScreensTest, APlayersGameScreenHasNoStartButton) {
  menu->screen = MENU_NET_GAME;
  EXPECT_EQ(HoverAt(LEFT, GAME_PAIR), 10005u);
  world.session->client = 1;
  EXPECT_EQ(HoverAt(LEFT, GAME_PAIR), 0u);
  EXPECT_EQ(HoverAt(RIGHT, GAME_PAIR), 10004u);
}

TEST_F(MenuNetScreensTest, BackFromTheLobbyTheGameScreenOrTheJoinListClosesTheSession) {
  const struct {
    uint32_t screen;
    int32_t y;
  } cases[] = {{MENU_LOBBY, PAIR}, {MENU_NET_GAME, GAME_PAIR}, {MENU_JOIN, PAIR}, {MENU_HOST, PAIR}};
  int closed = 0;
  for (const auto& c : cases) {
    menu->screen = c.screen;
    world.ClickAt(RIGHT, c.y);
    SCOPED_TRACE(c.screen);
    // The counter grows by one a case, from 1 to 4, because all the cases share one session.
    ExpectBackOnTheNetworkPage(++closed);
  }
}

TEST_F(MenuNetScreensTest, TheJoinListMarksTheChosenHost) {
  menu->screen = MENU_JOIN;
  // Given out of order on purpose: the list is sorted by name, and its first host is chosen
  // without a click.
  world.session->hosts = {"zed", "amy"};
  world.Frame();
  EXPECT_EQ(menu->session_host, "amy");
  ASSERT_EQ(menu->lists[6].items.size(), 2u);
  EXPECT_EQ(menu->lists[6].items[0].text, "amy");
  // Kind 1 marks the chosen host and 3 another one; after the click and a further frame the mark
  // has moved to row 1.
  EXPECT_EQ(menu->lists[6].items[0].kind, 1u);
  EXPECT_EQ(menu->lists[6].items[1].kind, 3u);
  // The second row (y = (278 + 30) x 0.5) picks the other host; joining names it.
  world.ClickAt(475, 158);
  EXPECT_EQ(menu->session_host, "zed");
  world.Frame();
  EXPECT_EQ(menu->lists[6].items[1].kind, 1u);
  world.ClickAt(LEFT, PAIR);
  EXPECT_EQ(menu->screen, MENU_JOIN_WAIT);
  EXPECT_EQ(world.session->calls.back().rfind("connect zed ", 0), 0u);
}

TEST_F(MenuNetScreensTest, APlayerWaitsForTheSessionInfoThenBuildsTheVehicleList) {
  menu->screen = MENU_JOIN_WAIT;
  for (int i = 0; i < 2; ++i) {
    // The text is reset before both frames, which shows that the waiting screen sets it again on a
    // later frame and not just on entry.
    world.renderer->show_loading_text(0);
    world.Frame();
    EXPECT_EQ(world.renderer->get_loading_text(), 6802);
  }
  WriteTestLevel("cache/net.ca");
  menu->mission_record.level = "net.ca";
  menu->session_info = 1;
  // Three stale entries, so that an empty list afterwards proves it was rebuilt from the level.
  menu->techn.resize(3);
  world.Frame();
  EXPECT_EQ(menu->screen, MENU_NET_GAME);
  EXPECT_EQ(menu->session_info, 0u);
  EXPECT_TRUE(menu->techn.empty());  // the level has no vehicles
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MenuNetScreensTest, ClickingASeatSendsTheCrewRoleUnlessOptionAIsOn) {
  menu->screen = MENU_NET_GAME;
  menu->techn.resize(1);
  menu->techn[0].instance = "tank";
  // Row 2 of the crew list (y = (233 + 60) x 0.5): the vehicle's gunner line.
  world.ClickAt(470, 148);
  ASSERT_EQ(world.session->sent.size(), 1u);
  EXPECT_EQ(world.session->sent[0].flags, 12u);
  // The role is the little-endian number at bytes 136 to 139, after the 8 bytes of numbers and the
  // 128 of the vehicle's name; the gunner is 2.
  EXPECT_EQ(world.session->sent[0].data.substr(136, 4), std::string("\2\0\0\0", 4));
  menu->option_a = 1;
  world.ClickAt(470, 148);
  EXPECT_EQ(world.session->sent.size(), 1u);
}

}  // namespace
