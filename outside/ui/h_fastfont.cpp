// The fast font, headless: the built-in 8 x 16 glyphs (ASCII and the Cyrillic letters of code
// page 1251) in one texture of the renderer's device (16 x 16 cells, one for each byte), drawn as screen-space quads,
// texture alpha times the colour, blended over the target. A glyph cell of scale (sx, sy) is 8 sx by 16 sy pixels;
// characters without a glyph take their cell and draw nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "font_glyphs.h"
#include "gfx.h"
#include "h_factory.h"
#include "i_fastfont.h"
#include "i_renderman.h"
#include "render/t_glyph_atlas.h"
#include "t_field_list.h"
#include "t_state_block.h"

namespace {

constexpr uint32_t ATLAS_COLUMNS = 16;

const uint8_t* ByteGlyph(uint32_t byte) { return outside::font_byte_glyph(static_cast<uint8_t>(byte)); }

// The lines of a text, split at '\n'.
std::vector<std::string> Lines(const std::string& text) {
  // Starting with one empty line means an empty text gives one line, and "a\n" gives two, the
  // second empty.
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Words wrapped to at most `columns` characters a line (a longer word is cut).
std::vector<std::string> Wrap(const std::string& text, size_t columns) {
  // Greedy filling: a word joins the current line if it fits with its space, otherwise the line is
  // closed. With 5 columns, "ab cde fghijkl" becomes "ab", "cde", "fghij", "kl".
  std::vector<std::string> out;
  // With zero columns the cutting loop below would erase nothing and never end.
  columns = std::max<size_t>(columns, 1);
  for (const std::string& line : Lines(text)) {
    std::string current;
    size_t at = 0;
    // The test is <= so that an empty line still makes one pass, with an empty word; at then
    // becomes size + 1 and stops the loop.
    while (at <= line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      std::string word = line.substr(at, end - at);
      at = end + 1;
      while (word.size() > columns) {
        if (!current.empty()) out.push_back(current), current.clear();
        out.push_back(word.substr(0, columns));
        word.erase(0, columns);
      }
      // An empty word from a doubled space inside a line still adds its space, while leading
      // spaces vanish because current is still empty.
      if (current.empty())
        current = word;
      else if (current.size() + 1 + word.size() <= columns)
        current += ' ' + word;
      else
        out.push_back(current), current = word;
    }
    // Pushed even when empty, so blank lines in the text keep their height.
    out.push_back(current);
  }
  return out;
}

class h_fastfont final : public i_fastfont {
 public:
  explicit h_fastfont(t_create_ctx* ctx) : i_fastfont(ctx->objman, "i_fastfont:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_renderman_name, &m_renderman)};
    AddLinks(links, std::size(links));
  }

  int32_t set_color(uint32_t color) override {
    m_color = color;
    return 0;
  }

  // Opens the drawing bracket: m_drawing is set only when both the device and the atlas texture
  // are available, and the draw methods return 1 without it. The states changed here stay saved in
  // m_states until end.
  int32_t begin() override {
    plat::t_device* d = Device();
    plat::t_texture* atlas = d ? m_atlas.texture(d) : nullptr;
    if (!atlas) return 1;
    m_drawing = d;
    outside::set_glyph_states(d, atlas, m_states);
    return 0;
  }

  int32_t end() override {
    if (!m_drawing) return 1;
    m_drawing->set_texture(0, nullptr);
    m_states.restore(m_drawing);
    // Cleared last, since the unbinding and the restore both need the device.
    m_drawing = nullptr;
    return 0;
  }

  int32_t draw_text(int32_t x, int32_t y, const std::string* text, const float* scale, int32_t, int32_t,
                    int32_t) override {
    if (!text || !m_drawing) return 1;
    const float sx = scale ? scale[0] : 1.0f, sy = scale ? scale[1] : 1.0f;
    float top = static_cast<float>(y);
    for (const std::string& line : Lines(*text)) {
      DrawLine(static_cast<float>(x), top, line, sx, sy, nullptr);
      top += FONT_CELL_HEIGHT * sy;
    }
    return 0;
  }

  // Needs no begin, as it touches no device. The width is that of the longest line, the height
  // that of a single line: "ab\ncde" at scale 1.5 gives 36 by 24. A null text has width 0.
  int32_t measure(int32_t* rect, const std::string* text, const float* scale, int32_t, int32_t) override {
    if (!rect) return 1;
    const float sx = scale ? scale[0] : 1.0f, sy = scale ? scale[1] : 1.0f;
    size_t longest = 0;
    if (text)
      for (const std::string& line : Lines(*text)) longest = std::max(longest, line.size());
    rect[0] = rect[1] = 0;
    rect[2] = static_cast<int32_t>(std::trunc(FONT_CELL_WIDTH * sx * static_cast<float>(longest)));
    rect[3] = static_cast<int32_t>(std::trunc(FONT_CELL_HEIGHT * sy));
    return 0;
  }

  int32_t draw_in_rect(const int32_t* rect, const std::string* text, const float* scale, uint32_t format) override {
    if (!rect || !text || !m_drawing) return 1;
    const float sx = scale ? scale[0] : 1.0f, sy = scale ? scale[1] : 1.0f;
    const float cell_w = FONT_CELL_WIDTH * sx, cell_h = FONT_CELL_HEIGHT * sy;
    // Written as negated comparisons so that NaN is refused too; cell_w is a divisor below.
    if (!(cell_w > 0.0f) || !(cell_h > 0.0f)) return 1;
    const float left = static_cast<float>(rect[0]), right = static_cast<float>(rect[2]);
    // The column count is cut down to whole cells: a width of 100 with 8-pixel cells gives 12. An
    // inverted rectangle is held at 0 before the cast to an unsigned type, and Wrap raises that to
    // 1.
    const std::vector<std::string> lines =
        format == FONT_WRAP ? Wrap(*text, static_cast<size_t>(std::max(0.0f, (right - left) / cell_w))) : Lines(*text);
    float top = static_cast<float>(rect[1]);
    for (const std::string& line : lines) {
      const float width = cell_w * static_cast<float>(line.size());
      float x = left;
      // Rounded down to a whole pixel: 24 pixels of text between 10 and 111 start at 48, not 48.5.
      // Text wider than the rectangle starts left of it, and DrawLine drops the characters that
      // stick out.
      if (format == FONT_CENTRE) x = std::floor(left + (right - left - width) / 2.0f);
      if (format == FONT_RIGHT) x = right - width;
      DrawLine(x, top, line, sx, sy, rect);
      top += cell_h;
    }
    return 0;
  }

 private:
  plat::t_device* Device() {
    if (!m_renderman || !m_renderman->is_device_ready()) return nullptr;
    return m_renderman->add_group(nullptr, nullptr);
  }

  // One line from (x, top); with a clip rectangle, characters crossing its edges are skipped.
  void DrawLine(float x, float top, const std::string& line, float sx, float sy, const int32_t* clip) {
    const float cw = FONT_CELL_WIDTH * sx, ch = FONT_CELL_HEIGHT * sy;
    // A line that does not fit vertically is dropped whole; one that just touches the edge is
    // kept.
    if (clip && (top < static_cast<float>(clip[1]) || top + ch > static_cast<float>(clip[3]))) return;
    std::vector<outside::t_glyph_vertex> v;
    // Six vertices a character, for two separate triangles.
    v.reserve(line.size() * 6);
    for (size_t i = 0; i < line.size(); ++i) {
      // Computed from the index, not from a running position, so skipped characters still take up
      // their cell.
      const float x0 = x + cw * static_cast<float>(i), x1 = x0 + cw;
      if (clip && (x0 < static_cast<float>(clip[0]) || x1 > static_cast<float>(clip[2]))) continue;
      // The cast keeps bytes above 127 from turning negative where char is signed. The colour is
      // written into the vertices, so set_color affects only text drawn after it, even between
      // begin and end.
      m_atlas.add_quad(static_cast<uint8_t>(line[i]), x0, top, cw, ch, m_color, v);
    }
    // Reached with no vertices when the line is empty or fully clipped; there is then nothing to
    // submit.
    if (v.empty()) return;
    m_drawing->set_fvf(outside::GLYPH_FVF);
    m_renderman->draw_primitive_up(plat::PT_TRIANGLE_LIST, static_cast<uint32_t>(v.size() / 3), v.data(),
                                   sizeof(outside::t_glyph_vertex), this);
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_renderman_name}); }

  std::string m_renderman_name = "i_renderman:renderman";
  i_renderman* m_renderman = nullptr;
  uint32_t m_color = 0xFFFFFFFF;
  // Covers all 256 byte values, so DrawLine can pass any character without a range check.
  outside::t_glyph_atlas m_atlas{0, ATLAS_COLUMNS* ATLAS_COLUMNS, ATLAS_COLUMNS, ByteGlyph};
  plat::t_device* m_drawing = nullptr;  // between begin and end
  outside::t_state_block m_states;
};

h_object* CreateFastfont(t_create_ctx* ctx) { return new h_fastfont(ctx); }

}  // namespace

REGISTER_CLASS("i_fastfont", CreateFastfont);
