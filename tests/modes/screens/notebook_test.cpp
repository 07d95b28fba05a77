// The notebook: its commands through hot keys, the briefing, statistics and rating views, the
// input it takes and drops, in a world of the real renderer, textures, effects and font and of
// fakes that record what the notebook asks of the career, the views' font, the input object and
// the game window.
#include <gtest/gtest.h>

#include <cstring>

#include "audio_fixture.h"
#include "fakes.h"
#include "i_career.h"
#include "i_program.h"
#include "i_text.h"
#include "i_window.h"
#include "input_recorder.h"
#include "net_fixture.h"
#include "quiet_audioman.h"
#include "saved_bytes.h"
#include "screens_fixture.h"
#include "t_input_event.h"
#include "t_menu_records.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// Differs from the page picture's colour, so one pixel tells whether the mission picture lies on
// top. The bitmap is uniform, which keeps the colour exact when it is stretched.
constexpr uint32_t MISSION_PICTURE_COLOR = 0xFF3060A0;

// Hands out whatever the test put into its public fields and logs select_level and set_current in
// call order. A test may change the fields between frames.
class t_notebook_career final : public i_career {
 public:
  explicit t_notebook_career(i_objman* man) : i_career(man, "i_career:career", OF_CACHED) {
    // Three missions make 2 the last index, which is where "next" has to stop unless a test sets
    // another count.
    record.word[CAREER_WORD_MISSIONS] = 3;
  }
  int32_t select_level(uint32_t, const std::string* level) override {
    calls.push_back("select " + (level ? *level : std::string("null")));
    return 0;
  }
  int32_t get_record(t_career_record* r) override {
    *r = record;
    return 0;
  }
  int32_t get_statistics(std::vector<t_career_stat>* list) override {
    *list = statistics;
    return 0;
  }
  // The text carries the index asked for, so the briefing drawn on the page reveals which mission
  // the notebook requested. The picture is the same for each index.
  int32_t get_mission(uint32_t index, std::string* text, std::string* pic) override {
    *text = "brief " + std::to_string(index);
    *pic = picture;
    return 0;
  }
  uint32_t get_open_mask(const std::string&) override { return ~0u; }
  int32_t remove_player(const std::string&) override { return 0; }
  int32_t set_current(uint32_t index) override {
    calls.push_back("current " + std::to_string(index));
    return 0;
  }
  int32_t get_rating(std::vector<t_career_rating>* list) override {
    *list = rating;
    return 0;
  }
  uint32_t get_done_mask(const std::string&) override { return 0; }

  // The record keeps the rank as the bits of a float in a 32-bit word. A plain assignment would
  // convert the value instead, turning 0.5 into 0.
  void SetRank(float rank) { std::memcpy(&record.word[CAREER_WORD_RANK], &rank, sizeof rank); }

  t_career_record record;
  std::vector<t_career_stat> statistics;
  std::vector<t_career_rating> rating;
  std::string picture = "mission";
  std::vector<std::string> calls;
};

// Texts are "T" and the number; translated names are "tr:" and the name.
class t_notebook_text final : public i_text {
 public:
  explicit t_notebook_text(i_objman* man) : i_text(man, "i_text:text", OF_CACHED) {}
  const std::string& get(uint32_t number) override { return m_out = "T" + std::to_string(number); }
  const std::string& translate(const std::string& name) override { return m_out = "tr:" + name; }
  void format_label(const std::string& name, const std::string&, std::string& out, uint32_t) override { out = name; }
  uint32_t count() override { return 0; }

 private:
  // One buffer serves get and translate. The reference either returns changes with the next call
  // to either, so a caller must use or copy the text before asking for another.
  std::string m_out;
};

// The views' font: records each text with its place.
class t_notebook_view_font final : public i_fastfont {
 public:
  explicit t_notebook_view_font(i_objman* man) : i_fastfont(man, "i_fastfont:fastfont_c", OF_CACHED) {}
  int32_t set_color(uint32_t) override { return 0; }
  int32_t begin() override { return 0; }
  int32_t end() override { return 0; }
  int32_t draw_text(int32_t x, int32_t y, const std::string* text, const float*, int32_t, int32_t, int32_t) override {
    // Stored as "x,y:text", which lets one string comparison check place and content together, as
    // in "80,498:7".
    texts.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + *text);
    return 0;
  }
  int32_t measure(int32_t*, const std::string*, const float*, int32_t, int32_t) override { return 0; }
  int32_t draw_in_rect(const int32_t* r, const std::string* text, const float*, uint32_t format) override {
    // The four coordinates and the text are copied, so the record stays valid after the caller's
    // rectangle and string are gone.
    rects.push_back({r[0], r[1], r[2], r[3], format, *text});
    return 0;
  }
  struct t_rect_text {
    int32_t left, top, right, bottom;
    uint32_t format;
    std::string text;
  };
  // The lines drawn in the rectangle whose left and top are given.
  std::vector<std::string> Lines(int32_t left, int32_t top, uint32_t format) const {
    // Searches from the newest entry back, so if a rectangle was drawn more than once the latest
    // text is returned.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
      if (it->left != left || it->top != top || it->format != format) continue;
      std::vector<std::string> lines;
      size_t at = 0;
      // Splits at line feeds: n of them give n + 1 lines, and an empty text gives one empty line.
      // This keeps labels and values in step by line number even where a line is blank.
      for (;;) {
        const size_t end = it->text.find('\n', at);
        lines.push_back(it->text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return lines;
        at = end + 1;
      }
    }
    // No such rectangle was drawn. This differs from an empty text, and a caller must not take
    // front() of it.
    return {};
  }
  std::vector<std::string> texts;
  std::vector<t_rect_text> rects;
};

// Stands in for both the render and the physic program, which differ here in name alone; the
// notebook's stream refers to the two by those names.
class t_notebook_program final : public i_program {
 public:
  t_notebook_program(i_objman* man, const std::string& name) : i_program(man, name, OF_CACHED) {}
  int32_t get_group(std::string*) override { return 0; }
  int32_t set_group(const std::string*, int32_t) override { return 0; }
  int32_t back() override { return 0; }
  bool is_started() override { return true; }
  const std::string& get_group() override { return m_group; }

 private:
  std::string m_group;
};

// Hot keys: A next, B prev, C statistic, D rating, E start, F menu, G windows, H exit, and
// 0x2C (Print Screen) next as well. One picture covers the page.
std::string NotebookLayout() {
  // The key codes are written in hexadecimal, which the layout reader accepts; 0x41 to 0x48 are
  // the letters A to H.
  return LayoutFile(
      "i_notebook:notebook", {},
      {{"menu_notebook",
        {"0, none, page, 0xFFFFFFFF", "3, next, 0x41", "3, prev, 0x42", "3, statistic, 0x43", "3, rating, 0x44",
         "3, start, 0x45", "3, menu, 0x46", "3, windows, 0x47", "3, exit, 0x48", "3, next, 0x2C"}}});
}

class NotebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    // The pixel and text positions expected by the tests hold for this target size and have to be
    // worked out again if it changes.
    services = std::make_unique<t_screen_services>(800, 600);
    t_screen_services& s = *services;
    WritePicture(s.data + "/page.bmp", 2, 2, 0xFFF0E0C0);
    WritePicture(s.data + "/mission.bmp", 4, 4, MISSION_PICTURE_COLOR);
    test_support::write_file(s.data + "/notebook.pd", NotebookLayout());
    env.params.data_folder = s.data;
    env.params.music_volume = 0.75f;
    // The objects must be in the manager before a notebook is made, because its stream refers to
    // them by name and Make expects linking to succeed.
    for (h_object* o : std::initializer_list<h_object*>{s.renderer, s.texman, s.effman, s.font, &env, &audio, &input,
                                                        &window, &career, &text, &view_font, &render, &physic, &resman})
      man.Add(o);
  }
  void TearDown() override {
    // The notebook goes first, while the objects it uses and the interface state still exist.
    Drop();
    plat::reset_ui();
  }
  void Drop() {
    // Cleared directly and before the deletion, so the recorder is not left with a pointer to a
    // deleted notebook and no "return" call is logged.
    if (input.holder == object) input.holder = nullptr;
    if (object) object->Message(MSG_DELETE, nullptr);
    // The null makes a repeated Drop harmless. Tests that loop call it before their first Make,
    // and TearDown calls it once more.
    object = nullptr;
  }

  // The notebook's saved form: the names of the objects it refers to, five strings and the mode.
  // The order is part of the format. With mode 0 these are also the default values, which the edit
  // record test relies on.
  static std::string Stream(uint32_t mode) {
    return t_stream_builder({"i_renderman:renderman", "i_fastfont:fastfont", "i_texman:texman", "i_text:text",
                             "i_window:window", "i_effman:effman", "i_resman:resman", "i_audioman:audioman",
                             "i_keybinp:keybinp", "i_env:env", "i_program:render", "i_program:physic",
                             "i_cursor:cursor", "i_career:career", "i_fastfont:fastfont_c"})
        .String("ingamemenu")
        .String("notebook")
        .String("dx9_0")
        .String("cache\\menu.ca")
        .String("cache\\level01.ca")
        .Dword(mode)
        .Bytes();
  }
  // Brings a notebook to the point where it can draw: created, linked, then told that the device
  // is there. A failed assertion leaves only this helper, so the calling test would carry on.
  void Make(uint32_t mode = 0) {
    object = test_support::create_here(man, "i_notebook", "notebook", Stream(mode));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
    object->Message(MSG_DEVICE_RESET, nullptr);
  }
  // The default step of 0.025 makes 20 ticks add up to the half second for which input is dropped
  // after a capture.
  int32_t Tick(float dt = 0.025f) {
    t_msg_data tick = t_msg_data::Float(dt);
    return object->Message(MSG_TICK, &tick);
  }
  int32_t Frame() { return object->Message(MSG_FRAME, nullptr); }
  // The first frame hands the notebook the input; the delay is let pass.
  void Capture() {
    Frame();
    // One step of 0.5 uses up the whole delay. Without it the first Press of a test would be
    // dropped.
    Tick(0.5f);
  }
  void Press(uint32_t key) {
    // The key is only queued here; the tick that follows works through the queue and runs the
    // command.
    input.Key(object, key);
    Tick();
  }
  // The views drawn by a frame.
  void View() {
    // Both lists are emptied first, so they hold the output of exactly one frame and their sizes
    // can be compared.
    view_font.rects.clear();
    view_font.texts.clear();
    Frame();
  }

  t_log_objman man;
  std::unique_ptr<t_screen_services> services;
  // Declared before env, which takes its address. For the same reason man comes ahead of the
  // objects built on it.
  t_grid_store store;
  t_fake_env env{&man, &store};
  test_support::t_quiet_audioman audio{&man};
  t_input_recorder input{&man};
  t_fake_window window{&man};
  t_notebook_career career{&man};
  t_notebook_text text{&man};
  t_notebook_view_font view_font{&man};
  t_notebook_program render{&man, "i_program:render"}, physic{&man, "i_program:physic"};
  test_support::t_named resman{&man, "i_resman:resman"};
  // Not owned by a smart pointer: the notebook is deleted by the message that Drop sends.
  h_object* object = nullptr;
};

TEST_F(NotebookTest, FramesAndTicksAnswerOneUntilTheDeviceIsReadyAndTheInputHeld) {
  // Built without Make, which would send the device reset and hide the state this test begins
  // with.
  object = test_support::create_here(man, "i_notebook", "notebook", Stream(0));
  ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
  input.calls.clear();
  EXPECT_EQ(Frame(), 1);  // the first frame hands the notebook the input, no device yet
  EXPECT_EQ(input.calls, (std::vector<std::string>{"hand i_notebook:notebook", "cursor 0"}));
  EXPECT_EQ(Tick(), 1);
  object->Message(MSG_DEVICE_RESET, nullptr);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Tick(), 0);
  // Taking the input away is enough to make frames and ticks answer 1 again, although the device
  // is still there.
  input.return_input(1);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Tick(), 1);
  // The input is handed over by the first frame only.
  EXPECT_EQ(input.calls, (std::vector<std::string>{"hand i_notebook:notebook", "cursor 0", "return 1"}));
}

TEST_F(NotebookTest, CommandsPageSwitchViewsAndEndTheWorld) {
  struct t_case {
    const char* what;
    uint32_t mode;
    uint32_t start_index;
    std::vector<uint32_t> keys;
    uint32_t index;  // the index the last command stored, or shown on the page numbers
    std::vector<std::string> log;
    std::vector<std::string> executed;
    size_t closes;
  };
  const std::string level = "bin\\core.exe|0|i_startmode:startmode, bin,-p:cache\\level01.ca";
  const std::string menu = "bin\\core.exe|0|i_startmode:startmode, bin,-p:cache\\menu.ca";
  // In the first row the index goes 0, 1, 2 and then stays at 2. From the statistics or the rating
  // the first "next" or "prev" only leads back to the briefing, so the index keeps its starting
  // value.
  const t_case cases[] = {
      {"next stops at the last", 0, 0, {0x41, 0x41, 0x41, 0x41}, 2, {"ui_next()"}, {}, 0},
      {"prev stops at the first", 0, 2, {0x42, 0x42, 0x42}, 0, {"ui_prev()"}, {}, 0},
      {"next in the statistics only returns", 0, 0, {0x43, 0x41}, 0, {"ui_stat()", "ui_next()"}, {}, 0},
      {"prev in the rating only returns", 0, 1, {0x44, 0x42}, 1, {"ui_rating()", "ui_prev()"}, {}, 0},
      {"start without a level only logs", 0, 1, {0x45}, 1, {"ui_start()"}, {}, 0},
      {"start with a level", 1, 1, {0x41, 0x45}, 2, {"ui_next()", "ui_start()"}, {level}, 1},
      {"menu", 0, 1, {0x46}, 1, {"ui_menu()", "ui_windows()"}, {menu}, 1},
      {"windows", 0, 2, {0x47}, 2, {"ui_windows()"}, {}, 1},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a new notebook, and the recorders outlive the old one, so their lists are
    // cleared along with it.
    Drop();
    man.log.clear();
    man.executed.clear();
    window.posted.clear();
    career.calls.clear();
    // Set before Make, so that the new notebook starts from this index.
    career.record.word[CAREER_WORD_CURRENT] = c.start_index;
    Make(c.mode);
    Capture();
    for (uint32_t key : c.keys) Press(key);
    std::vector<std::string> commands;
    // Keeps the "ui_" lines, each once and in order of first appearance. Four presses of "next"
    // therefore compare as a single "ui_next()".
    for (const std::string& l : man.log)
      if (l.rfind("ui_", 0) == 0 && std::find(commands.begin(), commands.end(), l) == commands.end())
        commands.push_back(l);
    EXPECT_EQ(commands, c.log);
    EXPECT_EQ(man.executed, c.executed);
    EXPECT_EQ(window.posted.size(), c.closes);
    View();
    // Each mission takes two pages, the left one being 2 x index + 1: index 0 shows 1 and index 2
    // shows 5.
    if (c.closes == 0) {
      // The page numbers of the briefing show the index.
      EXPECT_EQ(view_font.texts.front(), "80,498:" + std::to_string(2 * c.index + 1));
    } else {
      // Each command that ends the world stores the index first; "menu" again in "windows".
      EXPECT_EQ(career.calls.back(), "current " + std::to_string(c.index));
    }
  }
  // "start" with a level made the level's mission current on gaining the input.
  EXPECT_EQ(career.calls.front(), "select null");
}

TEST_F(NotebookTest, MenuStoresTheIndexStartsTheMenuThenClosesAsWindowsDoes) {
  Make();
  Capture();
  // Drops the calls made while gaining the input, so that only those of the command are compared.
  career.calls.clear();
  Press(0x46);
  // The index is stored twice because "menu" stores it and then runs "windows", which stores it
  // again.
  EXPECT_EQ(career.calls, (std::vector<std::string>{"current 0", "current 0"}));
  const auto at = std::find(man.log.begin(), man.log.end(), "ui_menu()");
  ASSERT_NE(at, man.log.end());
  // Makes sure that a line follows before it is read; "ui_menu()" as the last entry would leave at
  // + 1 at the end of the log.
  ASSERT_NE(at + 1, man.log.end());
  EXPECT_EQ(*(at + 1), "ui_windows()");
  EXPECT_EQ(window.posted, std::vector<uint32_t>{WINDOW_MSG_CLOSE});
}

TEST_F(NotebookTest, StatisticAndRatingToggleTheirViews) {
  Make();
  Capture();
  Press(0x44);  // rating
  // Pressed while the rating is shown, this switches straight to the statistics and does not
  // return to the briefing first.
  Press(0x43);  // statistic from the rating: statistics
  View();
  EXPECT_FALSE(view_font.Lines(424, 120, FONT_LEFT).empty());  // the statistics' left labels
  Press(0x43);                                                 // again: the briefing
  View();
  // Exactly two separately placed texts, one number for each page, identify the briefing.
  EXPECT_EQ(view_font.texts.size(), 2u);  // the page numbers
  Press(0x44);
  View();
  EXPECT_EQ(view_font.Lines(80, 120, FONT_LEFT).front(), "\t\tT41012");
  Press(0x44);
  View();
  EXPECT_EQ(view_font.texts.size(), 2u);
}

TEST_F(NotebookTest, ExitReturnsTheInput) {
  Make();
  Capture();
  // Forgets the hand-over made by Capture, so the list must hold the return alone.
  input.calls.clear();
  Press(0x48);
  EXPECT_TRUE(man.Has("ui_exit()"));
  EXPECT_EQ(input.calls, std::vector<std::string>{"return 1"});
}

TEST_F(NotebookTest, TheBriefingPictureFillsItsRectangleExactly) {
  Make();
  Capture();
  // The renderer's frame message goes ahead of the notebook's, which then draws its page.
  services->renderer->Message(MSG_FRAME, nullptr);
  Frame();
  // Columns 434..683, rows 154..340 at 800 x 600.
  for (int y = 150; y < 346; ++y)
    for (int x = 430; x < 688; ++x) {
      const bool inside = x >= 434 && x <= 683 && y >= 154 && y <= 340;
      ASSERT_EQ(services->Pixel(x, y) == MISSION_PICTURE_COLOR, inside) << x << ", " << y;
    }
}

TEST_F(NotebookTest, APictureNamedDummyOrEmptyIsNotDrawn) {
  for (const char* name : {"dummy", ""}) {
    SCOPED_TRACE(name);
    Drop();
    // Set before Make, so the notebook never meets the usual "mission" name in this pass.
    career.picture = name;
    Make();
    Capture();
    services->renderer->Message(MSG_FRAME, nullptr);
    Frame();
    // The point (500, 250) lies well inside the mission picture's rectangle, where its colour
    // would show if it were drawn.
    EXPECT_NE(services->Pixel(500, 250), MISSION_PICTURE_COLOR);
  }
}

TEST_F(NotebookTest, PageNumbersAndBriefingTextFollowTheIndex) {
  career.record.word[CAREER_WORD_CURRENT] = 3;
  // The default of three missions would put index 3 out of range. With five it is valid and gives
  // the pages 2 x 3 + 1 = 7 and 8.
  career.record.word[CAREER_WORD_MISSIONS] = 5;
  Make();
  Capture();
  View();
  EXPECT_EQ(view_font.texts, (std::vector<std::string>{"80,498:7", "696,498:8"}));
  EXPECT_EQ(view_font.Lines(80, 120, FONT_LEFT), std::vector<std::string>{"brief 3"});
}

TEST_F(NotebookTest, StatisticsShowTheCareerTable) {
  struct t_case {
    uint32_t hits, near_hits, kills;
    std::vector<uint32_t> counts;
    float rank;
    std::string percent, ratio, rank_text;
  };
  // The first row fits 3 kills out of 12 near_hits, 25%, and 12 divided by the counts' sum 2 + 3,
  // 2.4. The other rows have a zero divisor in one of the two and expect plain zeros. The rank is
  // rounded down: -0.5 gives T20527, where cutting off the fraction would give T20528.
  const t_case cases[] = {
      {10, 12, 3, {2, 3}, 0.5f, "25%", "2.4", "T20528"},
      {0, 4, 0, {}, 1.0f, "0%", "0.0", "T20529"},
      {0, 0, 0, {1}, -0.5f, "0%", "0.0", "T20527"},
  };
  Make();
  Capture();
  // Pressed once for all rows. The view stays open while the career changes beneath it, so the
  // figures have to be fetched again when a frame is drawn.
  Press(0x43);
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.percent + " " + c.ratio);
    career.record.word[23] = c.hits;
    career.record.word[24] = c.near_hits;
    career.record.word[25] = c.kills;
    career.SetRank(c.rank);
    career.statistics.clear();
    // The kinds alternate, so the first count is of kind 0 and the second of kind 1.
    for (size_t i = 0; i < c.counts.size(); ++i)
      career.statistics.push_back({static_cast<uint32_t>(i % 2), c.counts[i], "unit" + std::to_string(i)});
    View();
    const std::vector<std::string> labels = view_font.Lines(80, 120, FONT_LEFT);
    const std::vector<std::string> values = view_font.Lines(240, 120, FONT_RIGHT);
    // Labels and values are two separate texts that match by line number alone, so both need the
    // same 23 lines.
    ASSERT_EQ(labels.size(), 23u);
    ASSERT_EQ(values.size(), 23u);
    EXPECT_EQ(labels[7], "T41010");
    EXPECT_EQ(values[7], c.rank_text);
    EXPECT_EQ(labels[21], "T20512");
    EXPECT_EQ(values[21], c.percent);
    EXPECT_EQ(values[22], c.ratio);
    EXPECT_EQ(values[8], std::to_string(c.hits));
  }
  // The list: kind 1 to the right columns, names translated with ":temp".
  EXPECT_EQ(view_font.Lines(424, 120, FONT_LEFT), (std::vector<std::string>{"T20511", "T20532", "tr:unit0:temp"}));
}

TEST_F(NotebookTest, RatingShowsTheSixteenHighestWithShortenedNames) {
  for (int i = 0; i < 20; ++i) career.rating.push_back({"player" + std::to_string(i), i * 10});
  // A name of 40 characters: 14 to be kept, 11 to be cut out and 15 to be kept. With the three
  // dots 32 remain.
  career.rating[5].name = std::string(14, 'a') + std::string(11, 'b') + std::string(15, 'c');
  career.rating[5].score = 1000;
  Make();
  Capture();
  Press(0x44);
  View();
  const std::vector<std::string> labels = view_font.Lines(80, 120, FONT_LEFT);
  const std::vector<std::string> values = view_font.Lines(240, 120, FONT_RIGHT);
  // One heading and sixteen players; the four lowest of the twenty are left out.
  ASSERT_EQ(labels.size(), 17u);
  EXPECT_EQ(labels[1], " 1. " + std::string(14, 'a') + "..." + std::string(15, 'c'));
  EXPECT_EQ(values[1], "1000");
  EXPECT_EQ(labels[2], " 2. player19");
  // player5 leads with 1000, then player19 down to player6 fill places 2 to 15, so place 16 falls
  // to player4.
  EXPECT_EQ(labels[16], "16. player4");
}

TEST_F(NotebookTest, EqualScoresKeepTheCareersOrder) {
  career.rating = {{"first", 5}, {"second", 5}, {"third", 5}};
  Make();
  Capture();
  Press(0x44);
  View();
  const std::vector<std::string> labels = view_font.Lines(80, 120, FONT_LEFT);
  ASSERT_EQ(labels.size(), 4u);
  // From the highest down: the last of equal scores in the career's order comes first.
  EXPECT_EQ(labels[1], " 1. third");
  // Sorting in descending order while keeping equal scores in place would put "first" on top and
  // break this order.
  EXPECT_EQ(labels[3], " 3. first");
}

TEST_F(NotebookTest, KeysAndPressesAreDroppedForHalfASecondAfterTheCapture) {
  for (int before : {19, 20}) {
    SCOPED_TRACE(before);
    Drop();
    man.log.clear();
    Make();
    Frame();
    // Runs one tick fewer than the count, because the tick after the key is the last one. With 20
    // the key arrives at 0.475 s and is handled at 0.5 s, so the delay is judged when the key is
    // handled, not when it arrives. With 19 that moment is 0.475 s and the key is dropped.
    for (int i = 1; i < before; ++i) Tick();
    input.Key(object, 0x41);
    Tick();
    EXPECT_EQ(man.Has("ui_next()"), before == 20);
  }
}

TEST_F(NotebookTest, PrintKeysEmptyTheClipboardAndStillRunTheirHotKey) {
  Make();
  Capture();
  for (uint32_t key : {0x12u, 0x2Au, 0x2Cu}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(plat::open_clipboard(nullptr));
    // Some text has to be there first, or an empty clipboard afterwards would prove nothing.
    plat::set_clipboard_text("secret");
    plat::close_clipboard();
    // Cleared for each key, so that a line logged for an earlier key cannot satisfy the checks of
    // this one.
    man.log.clear();
    Press(key);
    std::string left;
    ASSERT_TRUE(plat::open_clipboard(nullptr));
    plat::get_clipboard_text(left);
    plat::close_clipboard();
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(man.Has("print screen"));
    // Of the three keys only 0x2C has a hot key in the layout, so emptying the clipboard neither
    // depends on a hot key nor prevents it from running.
    EXPECT_EQ(man.Has("ui_next()"), key == 0x2C);
  }
}

TEST_F(NotebookTest, LosingTheInputReleasesThePicturesAndTheFirstFrameBackDrawsThemAgain) {
  Make();
  Capture();
  services->renderer->Message(MSG_FRAME, nullptr);
  Frame();
  // The point (10, 10) is outside the mission picture, so it shows the page picture, whose white
  // tint leaves its colour unchanged.
  const uint32_t page = services->Pixel(10, 10);
  EXPECT_EQ(page, 0xFFF0E0C0);
  input.return_input(1);
  EXPECT_TRUE(man.Has("lost input"));
  input.hand_input(object);
  services->renderer->Message(MSG_FRAME, nullptr);
  // No tick is needed in between: the delay after gaining the input holds back keys, not drawing.
  Frame();
  EXPECT_EQ(services->Pixel(10, 10), page);
  EXPECT_EQ(services->Pixel(500, 250), MISSION_PICTURE_COLOR);
}

TEST_F(NotebookTest, EditRecordCarriesTheSixParametersAndRefusesAnotherSize) {
  Make();
  t_msg_notebook r;
  ASSERT_EQ(object->Message(MSG_GET_EDIT, &r), 0);
  EXPECT_EQ(r.notebook_texture, "ingamemenu");
  EXPECT_EQ(r.level_cache, "cache\\level01.ca");
  // Changes one number and two strings, then looks for one of them in the saved bytes to see that
  // the edit reached the stored parameters.
  r.notebook_mode = 1;
  r.level_cache = "cache\\level02.ca";
  r.menu_cache = "cache\\other.ca";
  ASSERT_EQ(object->Message(MSG_SET_EDIT, &r), 0);
  const std::string saved = SavedBytes(object);
  EXPECT_NE(saved.find("cache\\level02.ca"), std::string::npos);
  t_msg_notebook wrong;
  // The size is how the notebook recognises its record. Four bytes less and both setting and
  // reading answer 1, and the saved bytes stay as they were.
  wrong.size = sizeof(t_msg_notebook) - 4;
  wrong.menu_cache = "changed";
  EXPECT_EQ(object->Message(MSG_SET_EDIT, &wrong), 1);
  EXPECT_EQ(object->Message(MSG_GET_EDIT, &wrong), 1);
  EXPECT_EQ(SavedBytes(object), saved);
  object->Message(MSG_DEFAULTS, nullptr);
  // The defaults undo the three edits made above, and the comparison also covers the list of
  // object names in front of the parameters.
  EXPECT_EQ(SavedBytes(object), Stream(0));
}

}  // namespace
