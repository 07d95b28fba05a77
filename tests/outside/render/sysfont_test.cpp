// The system font draws the editors' texts on the renderer's device: each byte's glyph in its
// 8 x 16 cell from the pixel asked, lines of 16 pixels, the colour last set blended by its alpha,
// code page 1251's Cyrillic letters with glyphs of their own, and the device's states as they were
// once it ends.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfx.h"
#include "i_renderman.h"
#include "i_sysfont.h"
#include "ui/font_glyphs.h"
#include "world_fixture.h"

namespace {

constexpr int32_t TEXT_WIDTH = 96, TEXT_HEIGHT = 48;

class SysfontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_adapter();
    man = std::make_unique<h_objman>("", MakeWorldBin());
    CreateServices(*man);
    ASSERT_NE(CreateWith(*man, "i_window:window", WindowStream(0.025f, 1, 0)), nullptr);
    renderer =
        dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(TEXT_WIDTH, TEXT_HEIGHT)));
    font = dynamic_cast<i_sysfont*>(CreateWith(*man, "i_sysfont:sysfont"));
    ASSERT_TRUE(renderer && font);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    device = renderer->add_group(nullptr, nullptr);
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    man.reset();
    plat::reset_adapter();
  }

  struct t_piece {
    std::string text;
    int32_t x, y;
  };
  // The target after the texts drawn on black between one begin and end.
  plat::t_image Drawn(const std::vector<t_piece>& pieces, uint32_t color = 0xFFFFFFFFu) {
    renderer->clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(font->begin(), 0);
    font->set_color(color);
    for (const t_piece& p : pieces) font->draw_text(p.text.c_str(), p.x, p.y);
    font->end();
    return device->target();
  }
  plat::t_image Drawn(const std::string& text, int32_t x, int32_t y, uint32_t color = 0xFFFFFFFFu) {
    return Drawn({{text, x, y}}, color);
  }

  std::unique_ptr<h_objman> man;
  i_renderman* renderer = nullptr;
  i_sysfont* font = nullptr;
  plat::t_device* device = nullptr;
};

TEST_F(SysfontTest, AGlyphIsDrawnInItsCellFromThePixelAskedInTheColourSet) {
  const plat::t_image image = Drawn("H", 10, 5, 0xFFFF2010u);
  const uint8_t* glyph = outside::FONT_GLYPHS['H' - outside::FONT_FIRST_CHAR];
  int lit = 0;
  for (int32_t y = 0; y < TEXT_HEIGHT; ++y)
    for (int32_t x = 0; x < TEXT_WIDTH; ++x) {
      const bool in_cell = x >= 10 && x < 18 && y >= 5 && y < 21;
      const bool on = in_cell && (glyph[y - 5] & (0x80u >> (x - 10)));
      ASSERT_EQ(image.at(x, y) & 0xFFFFFFu, on ? 0xFF2010u : 0u) << x << "," << y;
      lit += on;
    }
  EXPECT_GT(lit, 20);
}

// Where each text puts its glyphs, as the same glyphs drawn elsewhere show.
TEST_F(SysfontTest, LinesCellsAndCodePageLettersPlaceTheGlyphsAsTheSameTextsElsewhere) {
  struct t_case {
    const char* what;
    std::string text;
    int32_t x, y;
    std::vector<t_piece> same;
  };
  const t_case cases[] = {
      {"a new line starts 16 pixels down at the text's x", "ab\ncd", 4, 2, {{"ab", 4, 2}, {"cd", 4, 18}}},
      {"an empty line", "\n\ncd", 4, 2, {{"cd", 4, 34}}},
      {"a byte without a glyph keeps its cell",
       "\x01"
       "b",
       4,
       2,
       {{"b", 12, 2}}},
      {"the code page's unassigned byte too",
       "\x98"
       "b",
       4,
       2,
       {{"b", 12, 2}}},
      {"the code page's A is the Latin A", "\xC0", 4, 2, {{"A", 4, 2}}},
      {"the code page's o is the Latin o", "\xEE", 4, 2, {{"o", 4, 2}}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    const plat::t_image expected = Drawn(c.same);
    const plat::t_image image = Drawn(c.text, c.x, c.y);
    EXPECT_EQ(image.pixels, expected.pixels);
  }
  const plat::t_image blank = Drawn("", 0, 0);
  EXPECT_EQ(Drawn("tank", 4, 2, 0x00FFFFFFu).pixels, blank.pixels);  // transparent colour
  EXPECT_NE(Drawn("tank", 4, 2).pixels, blank.pixels);
}

// The editors' Cyrillic texts: every letter of the code page (А to я, Ё, ё) draws a glyph, and
// no two letters of one case look alike.
TEST_F(SysfontTest, EveryCyrillicLetterOfTheCodePageHasAGlyphOfItsOwn) {
  const plat::t_image blank = Drawn("", 0, 0);
  for (const auto& [first, last] : {std::pair{0xC0, 0xDF}, std::pair{0xE0, 0xFF}}) {
    std::set<std::vector<uint32_t>> seen;
    for (int byte = first; byte <= last; ++byte) {
      SCOPED_TRACE(byte);
      const plat::t_image image = Drawn(std::string(1, static_cast<char>(byte)), 0, 0);
      EXPECT_NE(image.pixels, blank.pixels);
      EXPECT_TRUE(seen.insert(image.pixels).second);
    }
  }
  EXPECT_NE(Drawn("\xA8", 0, 0).pixels, Drawn("\xC5", 0, 0).pixels);  // Ё is not Е
  EXPECT_NE(Drawn("\xB8", 0, 0).pixels, Drawn("\xE5", 0, 0).pixels);  // ё is not е
}

TEST_F(SysfontTest, TheColoursAlphaBlendsTheTextOverThePicture) {
  renderer->clear(plat::CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
  ASSERT_EQ(font->begin(), 0);
  font->set_color(0x80FFFFFFu);
  font->draw_text("|", 0, 0);  // a full column of the bar's pixels
  font->end();
  const plat::t_image& image = device->target();
  std::set<uint32_t> colours(image.pixels.begin(), image.pixels.end());
  // The background, and the half-way mix of it with white.
  ASSERT_EQ(colours.size(), 2u);
  colours.erase(0xFF204060u);
  const uint32_t mix = *colours.begin();
  for (int shift : {0, 8, 16}) {
    const uint32_t back = (0x204060u >> shift) & 0xFF, got = (mix >> shift) & 0xFF;
    EXPECT_NEAR(static_cast<double>(got), back + (255 - back) * 128.0 / 255.0, 2.0) << shift;
  }
}

TEST_F(SysfontTest, EndPutsBackTheDeviceStatesTheTextChanged) {
  device->set_render_state(plat::RS_Z_ENABLE, 1);
  device->set_render_state(plat::RS_ALPHA_BLEND, 0);
  device->set_render_state(plat::RS_ALPHA_TEST, 1);
  device->set_render_state(plat::RS_FILL_MODE, plat::FILL_WIREFRAME);
  device->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  Drawn("map scale:250.0", 0, 0);
  for (const auto& [state, value] :
       {std::pair{plat::RS_Z_ENABLE, 1u}, std::pair{plat::RS_ALPHA_BLEND, 0u}, std::pair{plat::RS_ALPHA_TEST, 1u},
        std::pair{plat::RS_FILL_MODE, uint32_t{plat::FILL_WIREFRAME}}}) {
    uint32_t now = 0;
    ASSERT_EQ(device->get_render_state(state, &now), plat::GFX_OK);
    EXPECT_EQ(now, value) << state;
  }
  uint32_t op = 0;
  ASSERT_EQ(device->get_texture_stage_state(0, plat::TSS_COLOR_OP, &op), plat::GFX_OK);
  EXPECT_EQ(op, plat::TOP_SELECT_ARG1);
}

// The font keeps every text for the tests; it draws only while its begin answers 0 and the
// device is there.
TEST_F(SysfontTest, ALostDeviceOrARefusedBeginDrawsNothingButTheTextsAreKept) {
  const plat::t_image blank = Drawn("", 0, 0);
  font->clear_drawn();
  font->set_begin_answer(1);
  renderer->clear(plat::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  EXPECT_EQ(font->begin(), 1);
  font->set_begin_answer(0);
  renderer->lose_device();
  EXPECT_EQ(font->begin(), 0);
  font->draw_text("lost", 0, 0);
  font->end();
  EXPECT_EQ(device->target().pixels, blank.pixels);
  ASSERT_EQ(font->drawn().size(), 1u);
  EXPECT_EQ(font->drawn()[0].text, "lost");
  ASSERT_EQ(renderer->reset_device(), 0);
  EXPECT_NE(Drawn("back", 0, 0).pixels, blank.pixels);
}

}  // namespace
