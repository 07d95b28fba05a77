// The notes effect: the note picked once from the notes' text ids, the rectangle it is drawn in
// whatever the stream held, and frames before the device is ready or while the font is not.
#include <gtest/gtest.h>

#include <memory>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "fakes.h"
#include "h_objman.h"
#include "i_fastfont.h"
#include "i_random.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

// A font that records what it is asked to draw.
class t_notes_font final : public i_fastfont {
 public:
  explicit t_notes_font(i_objman* man) : i_fastfont(man, "i_fastfont:fastfont", 0) {}
  int32_t set_color(uint32_t c) override {
    color = c;
    return 0;
  }
  // Answers 0 when drawing may start and 1 when not. A test clears ready to check that the effect
  // then skips draw_in_rect yet still answers its frame with 0.
  int32_t begin() override { return ready ? 0 : 1; }
  int32_t end() override { return 0; }
  int32_t draw_text(int32_t, int32_t, const std::string*, const float*, int32_t, int32_t, int32_t) override {
    return 0;
  }
  int32_t measure(int32_t*, const std::string*, const float*, int32_t, int32_t) override { return 0; }
  // Copies four rectangle values, three scales and the text, so that a test can read them after
  // the frame has returned. The rectangle, scale and format are those of the last call, while
  // texts grows by one per call, which lets the tests count draws.
  int32_t draw_in_rect(const int32_t* r, const std::string* text, const float* s, uint32_t f) override {
    std::copy(r, r + 4, rect);
    std::copy(s, s + 3, scale);
    texts.push_back(*text);
    format = f;
    return 0;
  }
  bool ready = true;
  uint32_t color = 0;
  int32_t rect[4] = {};
  float scale[3] = {};
  uint32_t format = 99;
  std::vector<std::string> texts;
};

class NotesTest : public ::testing::Test {
 protected:
  // The data folder and its texts are in place before the environment and the text service are
  // made, and the link broadcast comes last, when the services above it exist. The three ids are
  // the two ends and one inner entry of a range of 148: 30000 + 0, 30000 + 5 and 30000 + 147.
  void SetUp() override {
    data = test_support::make_temp_dir("data");
    test_support::write_file(data + "/texts.txt", "30000\tFirst note\n30005\tNote five\n30147\tLast note\n");
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    env = new t_fake_env(man.get(), &store);
    env->params.data_folder = data;
    man->AddToGroup(env, nullptr);
    font = new t_notes_font(man.get());
    man->AddToGroup(font, nullptr);
    ASSERT_NE(CreateWith(*man, "i_renderman:renderman", RendererStream(1024, 768)), nullptr);
    random = dynamic_cast<i_random*>(CreateWith(*man, "i_random:random"));
    ASSERT_NE(random, nullptr);
    ASSERT_NE(CreateWith(*man, "i_text:text"), nullptr);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
  }
  // Drops the manager while store still exists. Left to the destructor, store would go first,
  // being declared after man, although the environment was given its address.
  void TearDown() override { man.reset(); }

  // Makes and links an effect but sends no device reset, so its frames draw nothing until the test
  // sends one. It uses EXPECT because gtest's ASSERT macros do not compile in a function that
  // returns a value, so the result may be null.
  h_object* Notes(const std::string& bytes = "", const std::string& instance = "notes") {
    h_object* o = test_support::create_here(*man, "i_noteseff", instance, bytes);
    EXPECT_NE(o, nullptr);
    if (o) {
      EXPECT_EQ(o->Message(MSG_LINK, nullptr), 0);
    }
    return o;
  }
  // The key joins the class name and the instance name, so the instance must match the one given
  // to Notes.
  void Script(float value, const std::string& instance = "notes") {
    random->script("i_noteseff:" + instance, &value, 1);
  }

  std::string data;
  std::unique_ptr<h_objman> man;
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_notes_font* font = nullptr;
  i_random* random = nullptr;
};

TEST_F(NotesTest, TheNoteIsPickedOnceOnTheFirstReadyFrameAndDrawnInItsRectangle) {
  h_object* notes = Notes();
  // 5.7 loses its fraction and becomes 5, so the id is 30005; rounding would give 30006, which has
  // no text here.
  Script(5.7f);
  EXPECT_EQ(notes->Message(MSG_FRAME, nullptr), 1);  // the device is not ready yet: nothing picked
  EXPECT_TRUE(font->texts.empty());
  notes->Message(MSG_DEVICE_RESET, nullptr);
  EXPECT_EQ(notes->Message(MSG_FRAME, nullptr), 0);
  // Were the note picked again, this value would lead to id 30147 and the second text would be
  // "Last note".
  Script(147.0f);
  EXPECT_EQ(notes->Message(MSG_FRAME, nullptr), 0);
  EXPECT_EQ(font->texts, (std::vector<std::string>{"Note five", "Note five"}));
  // On the 1024 x 768 target, 614 and 307 are 0.6 x 1024 = 614.4 and 0.4 x 768 = 307.2 with the
  // fractions dropped.
  EXPECT_EQ(std::vector<int32_t>(font->rect, font->rect + 4), (std::vector<int32_t>{10, 23, 614, 307}));
  EXPECT_EQ(std::vector<float>(font->scale, font->scale + 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(font->format, uint32_t(FONT_WRAP));
  EXPECT_EQ(font->color, env->get_color(2));  // the environment's colour replaces the parameter

  // While the font is not ready nothing is drawn; the note stays.
  font->ready = false;
  EXPECT_EQ(notes->Message(MSG_FRAME, nullptr), 0);
  EXPECT_EQ(font->texts.size(), 2u);
  notes->Message(MSG_DEVICE_LOST, nullptr);
  EXPECT_EQ(notes->Message(MSG_FRAME, nullptr), 1);
}

TEST_F(NotesTest, TextIdsSpanTheNotesCountFromTheFirstNote) {
  for (const auto& [drawn, text] :
       {std::pair<float, const char*>{0.0f, "First note"}, std::pair<float, const char*>{147.99f, "Last note"}}) {
    // One text is added per pass, so the instances are notes_0 and notes_1, each with its own
    // scripted value.
    const std::string instance = "notes_" + std::to_string(font->texts.size());
    h_object* notes = Notes("", instance);
    Script(drawn, instance);
    notes->Message(MSG_DEVICE_RESET, nullptr);
    notes->Message(MSG_FRAME, nullptr);
    EXPECT_EQ(font->texts.back(), text) << drawn;
  }
  // Without a scripted value the service draws within [0, 148).
  h_object* notes = Notes("", "unscripted");
  notes->Message(MSG_DEVICE_RESET, nullptr);
  font->texts.clear();
  notes->Message(MSG_FRAME, nullptr);
  // The count alone is checked: an unscripted pick can be any of 148 ids, and the file gives text
  // to three of them.
  ASSERT_EQ(font->texts.size(), 1u);
}

TEST_F(NotesTest, AStreamsValuesAreReadButAMadeNoteKeepsItsOwn) {
  const std::string bytes =
      t_stream_builder({"i_renderman:renderman", "i_fastfont:fastfont", "i_text:text", "i_env:env", "i_random:random"})
          .Float(0.2f)
          .Float(0.2f)
          .Float(0.39f)
          .Float(0.1f)
          .Float(0.5f)
          .Dword(0xff103004)
          .Dword(3)
          .Bytes();
  h_object* notes = Notes(bytes);
  Script(5.0f);
  notes->Message(MSG_DEVICE_RESET, nullptr);
  notes->Message(MSG_FRAME, nullptr);
  // The stream's fractions do not show here: 0.2 of 1024 would put an edge at 204.
  EXPECT_EQ(std::vector<int32_t>(font->rect, font->rect + 4), (std::vector<int32_t>{10, 23, 614, 307}));
  EXPECT_EQ(font->scale[0], 1.0f);
  EXPECT_EQ(font->texts.back(), "Note five");  // 148 notes, not the stream's 3
}

}  // namespace
