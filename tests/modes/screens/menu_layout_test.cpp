// The layout machinery of the in-game screens: the reader, the pictures and sprites it draws,
// the text button's rectangle and hit test, hot keys, clicks and the list box.
#include <gtest/gtest.h>

#include <cmath>

#include "i_aiobserver.h"
#include "net_fixture.h"
#include "screens_fixture.h"

namespace {

// Serves both as the screen object's name and as the block name given to LayoutFile. A block under
// another name yields no items, so the two uses must stay equal.
const char* const SCREEN = "i_endmenueff:endmenueff";
// A name's position here is its page number: items(1) and page = 1 mean menu_pause, items(3) is
// menu_win and page = 4 is menu_mo. Reordering the names would shift the numbers used in the
// tests.
const std::vector<std::string> PAGES = {"menu_wait", "menu_pause", "menu_defeat", "menu_win", "menu_mo"};

class MenuLayoutTest : public ::testing::Test {
 protected:
  // A layout of the screen over the file written into a fresh data folder.
  std::unique_ptr<t_menu_layout> Load(const std::string& file_text, int times = 1) {
    // A new folder for each call keeps one row's file apart from the next row's. With times above
    // 1 the same layout object reads the same file again.
    folder = test_support::make_temp_dir("data");
    test_support::write_file(folder + "/endmenu.pd", file_text);
    auto layout = std::make_unique<t_menu_layout>(&screen, "endmenu.pd", PAGES, true);
    for (int i = 0; i < times; ++i) layout->load(folder);
    return layout;
  }

  // Declared before screen, which takes its address, and therefore destroyed after it. The layouts
  // hold the address of screen but live in the test bodies, so they are gone before either.
  t_log_objman man;
  test_support::t_named screen{&man, SCREEN};
  std::string folder;
};

// The file gives angles in degrees: 90 is stored as 1.5707963 and 180 as 3.1415926.
TEST_F(MenuLayoutTest, SpriteAnglesAreStoredInRadiansAndALaterStatementReplacesAnEarlierOne) {
  auto layout = Load(LayoutFile(
      SCREEN,
      {"btn, 0, 0, 256, 64, 0xFF808080, 90", "other, 1, 2, 3, 4, 5, 6", "other, 10, 20, 30, 40, 0xFF00FF00, 180"}, {}));
  const auto& sprites = layout->sprites();
  // Three statements but two names: the second "other" takes the place of the first, so its left
  // is 10 and not 1.
  ASSERT_EQ(sprites.size(), 2u);
  const t_menu_sprite& btn = sprites.at("btn");
  EXPECT_NEAR(btn.angle, 1.5707963, 1e-6);
  EXPECT_EQ(btn.right, 256.0f);
  EXPECT_EQ(btn.bottom, 64.0f);
  EXPECT_EQ(btn.color, 0xFF808080u);
  const t_menu_sprite& other = sprites.at("other");
  EXPECT_EQ(other.left, 10.0f);
  EXPECT_EQ(other.color, 0xFF00FF00u);
  EXPECT_NEAR(other.angle, 3.1415926, 1e-6);
}

TEST_F(MenuLayoutTest, ItemStatementsAreReadByTheirType) {
  struct t_case {
    const char* statement;
    size_t items;   // on the page
    uint32_t type;  // of the item read
    uint32_t key;   // a hot key's code
  };
  // The first field picks the type. An empty or non-numeric one counts as a picture, while 7
  // produces no item at all. The key goes through base detection, so 010 is 8 and 0x41 is 65.
  const t_case cases[] = {
      {"7, none, x", 0, 0, 0},  // type 5 or above: skipped
      {", none, back, 0xFF000000", 1, MI_PICTURE, 0},
      {"x, none, back, 0xFF000000", 1, MI_PICTURE, 0},
      {"3, exit, 010", 1, MI_HOTKEY, 8},    // base 0: octal
      {"3, exit, 0x41", 1, MI_HOTKEY, 65},  // and hexadecimal
      {"3, exit", 1, MI_HOTKEY, 0},         // missing fields read as 0
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.statement);
    auto layout = Load(LayoutFile(SCREEN, {}, {{"menu_pause", {c.statement}}}));
    ASSERT_EQ(layout->items(1).size(), c.items);
    // A skipped statement leaves the page empty, so reading items(1)[0] below would run past its
    // end.
    if (!c.items) continue;
    EXPECT_EQ(layout->items(1)[0].type, c.type);
    EXPECT_EQ(layout->items(1)[0].key, c.key);
  }
}

// A button's fields are type, command, text, hover colour, x, y, size, centred flag and normal
// colour. A list box has type, command, centre x and y, then half width and half height.
TEST_F(MenuLayoutTest, ButtonAndListFieldsLandInTheirPlaces) {
  auto layout = Load(LayoutFile(
      SCREEN, {},
      {{"menu_win", {"2, exit, Quit, 0xFFFF0000, 0.25, 0.5, 1.5, 1, 0xFF00FF00", "4, none, 0.5, 0.6, 0.25, 0.2"}}}));
  ASSERT_EQ(layout->items(3).size(), 2u);
  const t_menu_item& b = layout->items(3)[0];
  EXPECT_EQ(b.command, "exit");
  EXPECT_EQ(b.text, "Quit");
  EXPECT_EQ(b.color, 0xFFFF0000u);
  EXPECT_EQ(b.x, 0.25f);
  EXPECT_EQ(b.y, 0.5f);
  EXPECT_EQ(b.size, 1.5f);
  EXPECT_EQ(b.centred, 1u);
  EXPECT_EQ(b.normal_color, 0xFF00FF00u);
  const t_menu_item& l = layout->items(3)[1];
  EXPECT_EQ(l.list_x, 0.5f);
  EXPECT_EQ(l.list_y, 0.6f);
  EXPECT_EQ(l.list_half_width, 0.25f);
  EXPECT_EQ(l.list_half_height, 0.2f);
}

// Loading does not clear what an earlier load read. Two statements read twice make four items in
// file order, so index 2 is the hot key of the second pass.
TEST_F(MenuLayoutTest, LoadingTwiceAppendsEveryItemTwice) {
  auto layout = Load(LayoutFile(SCREEN, {}, {{"menu_wait", {"3, exit, 27", "0, none, back"}}}), 2);
  ASSERT_EQ(layout->items(0).size(), 4u);
  EXPECT_EQ(layout->items(0)[2].type, MI_HOTKEY);
}

TEST_F(MenuLayoutTest, AMissingFileOrBlockGivesNoItemsAndNoHotKeys) {
  // The empty string stands for the missing file: that layout loads from a folder with nothing in
  // it. The other text is a well-formed file whose block belongs to a different object name.
  for (const std::string& text :
       {std::string(), LayoutFile("i_endmenueff:other", {"a, 0, 0, 1, 1, 0, 0"}, {{"menu_wait", {"3, exit, 27"}}})}) {
    auto layout = text.empty() ? std::make_unique<t_menu_layout>(&screen, "endmenu.pd", PAGES, true) : Load(text);
    if (text.empty()) layout->load(test_support::make_temp_dir("empty"));
    EXPECT_TRUE(layout->sprites().empty());
    int ran = 0;
    layout->add_command("exit", [&](t_menu_item&) { ++ran; });
    layout->handle_input_event(t_input_event{27, 0, 1.0f, 0});
    EXPECT_EQ(ran, 0);
    for (size_t p = 0; p < PAGES.size(); ++p) EXPECT_TRUE(layout->items(p).empty());
  }
}

TEST_F(MenuLayoutTest, HotKeysRunOnThePressOnlyAndEveryMatchingOneRuns) {
  auto layout = Load(LayoutFile(SCREEN, {}, {{"menu_pause", {"3, first, 27", "3, second, 27", "3, other, 13"}}}));
  layout->page = 1;
  std::vector<std::string> ran;
  // The lambda copies c, since the loop variable changes with each pass, and refers to ran, which
  // outlives the calls.
  for (const char* c : {"first", "second", "other"})
    layout->add_command(c, [&ran, c](t_menu_item&) { ran.push_back(c); });
  layout->handle_input_event(t_input_event{27, IE_RELEASED, 0.0f, 0});
  EXPECT_TRUE(ran.empty());
  layout->handle_input_event(t_input_event{27, 0, 1.0f, 0});
  // Both items of code 27 run, in file order. The released record before it ran neither, so the
  // press alone triggers a hot key.
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  // A key record while the input delay lasts is dropped; the cursor still moves.
  layout->input_delay = 0.1f;
  // Code 13 is bound to "other" on this page, so an unchanged count proves that the delay dropped
  // the record and not that nothing matched it.
  layout->handle_input_event(t_input_event{13, 0, 1.0f, 0});
  layout->handle_input_event(t_input_event{IE_CODE_AXIS_X, IE_AXIS, 12.5f, 0});
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(layout->cursor_x, 12.5f);
}

TEST_F(MenuLayoutTest, TheClickFlagFollowsTheButtonUnlessAHotKeyTakesIt) {
  // The hot key on menu_wait names the command "none", for which no handler is added. Matching the
  // code is enough to take the press away from the click flag.
  auto layout = Load(LayoutFile(SCREEN, {}, {{"menu_wait", {"3, none, 1"}}, {"menu_pause", {}}}));
  layout->page = 1;
  layout->handle_input_event(t_input_event{IE_CODE_BUTTON_LEFT, 0, 1.0f, 0});
  EXPECT_EQ(layout->click, 1);
  layout->handle_input_event(t_input_event{IE_CODE_BUTTON_LEFT, IE_RELEASED, 0.0f, 0});
  EXPECT_EQ(layout->click, 0);
  layout->page = 0;  // a hot key of code 1 takes the press
  layout->handle_input_event(t_input_event{IE_CODE_BUTTON_LEFT, 0, 1.0f, 0});
  EXPECT_EQ(layout->click, 0);
}

TEST_F(MenuLayoutTest, InputRecordsOfAnotherSizeOrWithoutAPointerAreIgnoredAndALargeCountIsCut) {
  auto layout = Load(LayoutFile(SCREEN, {}, {}));
  std::vector<t_input_event> events(5000, t_input_event{IE_CODE_AXIS_X, IE_AXIS, 1.0f, 0});
  t_msg_input_data wrong_size(events.data(), 3);
  // The record states a size per event that differs from the layout's own, so stepping through the
  // array with it would read wrong fields. The whole record is refused, not just part of it.
  wrong_size.event_size = 12;
  layout->queue_input(&wrong_size);
  t_msg_input_data null_events(nullptr, 3);
  layout->queue_input(&null_events);
  // A plain message carries no event array at all, so queue_input has to recognise that before it
  // looks for a pointer or a count.
  t_msg bare;
  layout->queue_input(&bare);
  EXPECT_EQ(layout->queued(), 0u);
  t_msg_input_data many(events.data(), 5000);
  layout->queue_input(&many);
  // Of the 5000 events offered, INPUT_EVENTS_MAX are kept; an oversized record is shortened, not
  // refused. Processing then empties the queue.
  EXPECT_EQ(layout->queued(), INPUT_EVENTS_MAX);
  layout->process_input();
  EXPECT_EQ(layout->queued(), 0u);
}

// ---- drawing through the outside stand-ins ----

class MenuDrawingTest : public MenuLayoutTest {
 protected:
  // A layout drawn on a target of the size, over the file written into the services' folder.
  std::unique_ptr<t_menu_layout> Drawn(t_screen_services& s, const std::string& file_text) {
    // The layout text goes into the services' folder, where the tests put their bitmaps
    // beforehand, because load_atlas runs inside this helper. The button and list tests write no
    // atlas, and their text is still drawn.
    test_support::write_file(s.data + "/endmenu.pd", file_text);
    auto layout = std::make_unique<t_menu_layout>(&screen, "endmenu.pd", PAGES, true);
    layout->set_services(s.Services());
    layout->set_menu_texture("ingamemenu");
    layout->load(s.data);
    layout->create_geometry(s.Device());
    layout->lookup_effect("endmenu", "dx9_0");
    layout->load_atlas();
    return layout;
  }
};

TEST_F(MenuDrawingTest, ASpriteCoversItsTexelsScaledToTheTargetTexelTimesColour) {
  // The atlas is 1024 texels across, so on a 256 wide target 64 texels become 64 x 256 / 1024 = 16
  // pixels. Downwards 64 x 192 / 768 is 16 too. Centred on (128, 96), that covers columns 120 to
  // 135 and rows 88 to 103.
  t_screen_services s(256, 192);
  // The atlas: 1024 texels wide, its first 64 x 64 of one colour.
  plat::t_image atlas(1024, 64);
  // The rest of the atlas is white, so sampling past the sprite's 64 texels would show as a wrong
  // colour at its edge.
  atlas.pixels.assign(atlas.pixels.size(), 0xFFFFFFFF);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) atlas.pixels[y * 1024 + x] = 0xFF4080C0;
  ASSERT_TRUE(plat::write_bmp_file(s.data + "/ingamemenu.bmp", atlas));
  auto layout =
      Drawn(s, LayoutFile(SCREEN, {"s, 0, 0, 64, 64, 0xFF808080, 0"}, {{"menu_wait", {"1, none, s, 0.5, 0.5, 1"}}}));
  layout->draw_page();
  const uint32_t inside = Modulate(0xFF4080C0, 0xFF808080);
  // The scan goes two pixels beyond the sprite on each side, so a sprite one pixel too large or
  // shifted by one fails as well.
  for (int y = 86; y < 106; ++y)
    for (int x = 118; x < 138; ++x) {
      const bool in = x >= 120 && x <= 135 && y >= 88 && y <= 103;
      ASSERT_EQ(s.Pixel(x, y), in ? inside : 0xFF000000u) << x << ", " << y;
    }
}

TEST_F(MenuDrawingTest, ATranslucentSpriteIsBlendedOnceOverEveryPixel) {
  // The demo's pause panel: its two triangles share the diagonal; no pixel on it is blended twice.
  t_screen_services s(320, 240);
  WritePicture(s.data + "/ingamemenu.bmp", 1024, 64, 0xFFFFFFFF);
  // Size 9 turns the 20 x 20 pixel sprite into 180 x 180 around (160, 120): columns 70 to 249,
  // rows 30 to 209. The scan below stays one pixel inside that.
  auto layout = Drawn(
      s, LayoutFile(SCREEN, {"panel, 0, 0, 64, 64, 0xB0101820, 0"}, {{"menu_wait", {"1, none, panel, 0.5, 0.5, 9"}}}));
  layout->draw_page();
  const uint32_t first = s.Pixel(80, 40);
  // Without this check a panel that was never drawn would pass, since an untouched black area is
  // uniform too.
  EXPECT_NE(first, 0xFF000000u);
  for (int y = 31; y < 209; ++y)
    for (int x = 71; x < 249; ++x) ASSERT_EQ(s.Pixel(x, y), first) << x << ", " << y;
}

TEST_F(MenuDrawingTest, APictureFillsTheTargetWithTextureTimesColour) {
  t_screen_services s(64, 48);
  // White texels leave the statement's colour unchanged by the multiplication, so the target must
  // hold exactly 0xFF3366CC, although the picture is only 4 x 4.
  WritePicture(s.data + "/white.bmp", 4, 4, 0xFFFFFFFF);
  auto layout = Drawn(s, LayoutFile(SCREEN, {}, {{"menu_wait", {"0, none, white, 0xFF3366CC"}}}));
  layout->draw_page();
  for (uint32_t p : s.Device()->target().pixels) ASSERT_EQ(p, 0xFF3366CCu);
}

TEST_F(MenuDrawingTest, AButtonMeasuresItsTextAndIsUnderTheCursorInsideItsRectangleOnly) {
  t_screen_services s(1024, 768);
  int32_t rect[4];
  const std::string quit = "Quit";
  // The vertical scale is 4/3, which gives a measured height of 21. Brought back to the 768 line
  // target this is 21 x 0.75 = 15.75 pixels.
  const float scale[3] = {1.0f, 1024.0f / 768.0f, 1.0f};
  s.font->measure(rect, &quit, scale, 0, 0);
  EXPECT_EQ(rect[2] - rect[0], 32);
  EXPECT_EQ(rect[3] - rect[1], 21);
  // The rectangle: 32 x 15.75 at (256, 384); strict on the left and top edges.
  struct t_case {
    float x, y;
  };
  // The right edge, 288, still counts, and 399 lies above the bottom at 399.75. Then come the left
  // edge itself, one pixel too far right, just below the bottom, and one pixel inside the top left
  // corner.
  const t_case cases[] = {{288, 399}, {256, 390}, {289, 390}, {270, 400}, {257, 385}};
  const bool expected[] = {true, false, false, false, true};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto layout =
        Drawn(s, LayoutFile(SCREEN, {}, {{"menu_wait", {"2, go, Quit, 0xFFFF0000, 0.25, 0.5, 1, 0, 0xFF00FF00"}}}));
    int ran = 0;
    layout->add_command("go", [&](t_menu_item&) { ++ran; });
    layout->cursor_x = cases[i].x;
    layout->cursor_y = cases[i].y;
    // The target is shared by the cases, so text left by the previous one would otherwise be found
    // in the colour scan.
    s.Device()->clear(0, nullptr, plat::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    layout->draw_page();
    // Its colour: the hover colour only under the cursor.
    bool red = false, green = false;
    for (int y = 384; y < 400; ++y)
      for (int x = 256; x < 288; ++x) {
        red |= s.Pixel(x, y) == 0xFFFF0000u;
        green |= s.Pixel(x, y) == 0xFF00FF00u;
      }
    EXPECT_EQ(red, expected[i]);
    EXPECT_EQ(green, !expected[i]);
    // A click acts only under the cursor.
    layout->click = 1;
    // Buttons are tested while the page is drawn, so the click takes effect on this second draw.
    // The first draw had no click and must not have run the command.
    layout->draw_page();
    EXPECT_EQ(ran, expected[i] ? 1 : 0);
  }
}

TEST_F(MenuDrawingTest, OneClickRunsOnlyTheFirstButtonUnderTheCursorAndNoneWithoutTheFont) {
  t_screen_services s(1024, 768);
  // Both buttons have the same rectangle, so the cursor is over the two of them at once; the first
  // one uses up the click.
  const std::string file = LayoutFile(SCREEN, {},
                                      {{"menu_wait",
                                        {"2, first, Quit, 0xFFFF0000, 0.25, 0.5, 1, 0, 0xFF00FF00",
                                         "2, second, Quit, 0xFFFF0000, 0.25, 0.5, 1, 0, 0xFF00FF00"}}});
  for (bool with_font : {true, false}) {
    SCOPED_TRACE(with_font);
    auto layout = Drawn(s, file);
    // A button gets its rectangle from measuring its text. With no font there is nothing to hit,
    // and the draw must still get through.
    if (!with_font) {
      t_menu_services services = s.Services();
      services.font = nullptr;
      layout->set_services(services);
    }
    std::vector<std::string> ran;
    layout->add_command("first", [&](t_menu_item&) { ran.push_back("first"); });
    layout->add_command("second", [&](t_menu_item&) { ran.push_back("second"); });
    layout->cursor_x = 270;
    layout->cursor_y = 390;
    layout->handle_input_event(t_input_event{IE_CODE_BUTTON_LEFT, 0, 1.0f, 0});
    layout->draw_page();
    EXPECT_EQ(ran, with_font ? std::vector<std::string>{"first"} : std::vector<std::string>{});
  }
}

TEST_F(MenuDrawingTest, ListBoxLinesAreNumberedRightAlignedAndDoneLinesTakeTheDoneColour) {
  t_screen_services s(1024, 768);
  // Centre 0.5 and half size 0.25 put the left at 0.25 x 1024 = 256 and the top at 0.25 x 768 =
  // 192.
  auto layout = Drawn(s, LayoutFile(SCREEN, {}, {{"menu_mo", {"4, none, 0.5, 0.5, 0.25, 0.25"}}}));
  layout->page = 4;
  std::vector<t_observer_line> lines(10);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = {"task " + std::to_string(i), "", 0xFF0000FF, i == 9};
  // The source answers two questions: with a null line it returns the number of lines, otherwise
  // it fills in the line at index and returns 0.
  layout->list_source = [&](uint32_t index, t_observer_line* line) -> uint32_t {
    if (!line) return static_cast<uint32_t>(lines.size());
    *line = lines[index];
    return 0;
  };
  layout->draw_page();
  // The box's left is 256, its top 192; line i is 2 x 16 i pixels lower: line 10 at (256, 480).
  // "  10. task 9" leaves the first two cells empty, then "10" in the done colour.
  auto any = [&](int x0, int x1, int y0, int y1, uint32_t color) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (s.Pixel(x, y) == color) return true;
    return false;
  };
  EXPECT_FALSE(any(256, 272, 480, 496, MENU_LIST_DONE_COLOR));
  EXPECT_TRUE(any(272, 288, 480, 496, MENU_LIST_DONE_COLOR));
  EXPECT_TRUE(any(256, 600, 448, 464, 0xFF0000FFu));   // line 9, in its own colour
  EXPECT_FALSE(any(256, 600, 464, 480, 0xFF0000FFu));  // nothing between the lines
}

}  // namespace
