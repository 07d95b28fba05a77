// The system font "i_sysfont:sysfont": the editors' screen text. Texts are code page 1251 bytes,
// drawn from their pixel (x, y) on, a line of 16 pixels for each '\n', a cell of 8 pixels for
// each byte, with the fast font's glyphs (ui/font_glyphs.h) in the colour last set (its alpha blends the
// text over the picture); bytes without a glyph take their cell and draw nothing. The glyphs
// live in one texture of the renderer's device (16 x 16 cells, one for each byte value, made on
// first use: t_glyph_atlas.h). Drawing needs the world's renderer "i_renderman:renderman" with a
// ready device; without one, begin still answers 0 and the texts are only kept.
//
// The font keeps what it was asked to draw (text, place and colour) for tests; begin answers 0
// unless a test has set another answer.
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_fastfont.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_sysfont.h"
#include "t_glyph_atlas.h"
#include "ui/font_glyphs.h"
#include "ui/t_state_block.h"

namespace {

// Texts kept at most: a long run keeps the newest ones.
constexpr size_t MAX_KEPT = 4096;

constexpr uint32_t ATLAS_CELLS = 16;  // cells a side: 256, one for each byte

const uint8_t* ByteGlyph(uint32_t byte) { return outside::font_byte_glyph(static_cast<uint8_t>(byte)); }

class h_sysfont final : public i_sysfont {
 public:
  explicit h_sysfont(t_create_ctx* ctx) : i_sysfont(ctx->objman, "i_sysfont:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  ~h_sysfont() override {
    if (m_drawing) m_states.restore(m_drawing);
  }

  void set_color(uint32_t color) override { m_color = color; }

  int32_t begin() override {
    if (m_begin_answer != 0) return m_begin_answer;
    if (m_drawing) return 0;  // already between begin and end
    i_renderman* renderer = Renderer();
    plat::t_device* d = renderer && renderer->is_device_ready() ? renderer->add_group(nullptr, nullptr) : nullptr;
    plat::t_texture* atlas = d ? m_atlas.texture(d) : nullptr;
    if (!atlas) return 0;
    m_renderer = renderer;
    m_drawing = d;
    // The editors leave depth writes, the alpha test or wireframe on after their own drawing: text
    // wants none of them.
    m_states.render(d, plat::RS_Z_WRITE, 0);
    m_states.render(d, plat::RS_ALPHA_TEST, 0);
    m_states.render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
    outside::set_glyph_states(d, atlas, m_states);
    return 0;
  }

  int32_t draw_text(const char* text, int32_t x, int32_t y) override {
    if (!text) return 1;
    if (m_drawn.size() >= MAX_KEPT) m_drawn.erase(m_drawn.begin(), m_drawn.begin() + MAX_KEPT / 2);
    m_drawn.push_back(t_font_text{text, x, y, m_color});
    if (m_drawing) Draw(text, x, y);
    return 0;
  }

  int32_t end() override {
    if (!m_drawing) return 0;
    m_drawing->set_texture(0, nullptr);
    m_states.restore(m_drawing);
    m_drawing = nullptr;
    return 0;
  }

  const std::vector<t_font_text>& drawn() override { return m_drawn; }
  void clear_drawn() override { m_drawn.clear(); }
  void set_begin_answer(int32_t answer) override { m_begin_answer = answer; }

 private:
  i_renderman* Renderer() {
    h_object* o = nullptr;
    if (!m_owner || m_owner->FindObject("i_renderman:renderman", &o) != 0 || !o) return nullptr;
    return dynamic_cast<i_renderman*>(o);
  }

  // The text's glyphs as one list of triangles.
  void Draw(const char* text, int32_t x, int32_t y) {
    m_vertices.clear();
    float left = static_cast<float>(x), top = static_cast<float>(y);
    for (const char* c = text; *c; ++c) {
      const auto byte = static_cast<uint8_t>(*c);
      if (byte == '\n') {
        left = static_cast<float>(x);
        top += FONT_CELL_HEIGHT;
        continue;
      }
      m_atlas.add_quad(byte, left, top, FONT_CELL_WIDTH, FONT_CELL_HEIGHT, m_color, m_vertices);
      left += FONT_CELL_WIDTH;
    }
    if (m_vertices.empty()) return;
    m_drawing->set_fvf(outside::GLYPH_FVF);
    m_renderer->draw_primitive_up(plat::PT_TRIANGLE_LIST, static_cast<uint32_t>(m_vertices.size() / 3),
                                  m_vertices.data(), sizeof(outside::t_glyph_vertex), this);
  }

  uint32_t m_color = 0xFFFFFFFFu;
  int32_t m_begin_answer = 0;
  std::vector<t_font_text> m_drawn;
  i_renderman* m_renderer = nullptr;  // between begin and end
  plat::t_device* m_drawing = nullptr;
  outside::t_glyph_atlas m_atlas{0, ATLAS_CELLS* ATLAS_CELLS, ATLAS_CELLS, ByteGlyph};
  outside::t_state_block m_states;
  std::vector<outside::t_glyph_vertex> m_vertices;  // kept from text to text
};

h_object* Create(t_create_ctx* ctx) { return new h_sysfont(ctx); }

}  // namespace

REGISTER_CLASS("i_sysfont", Create);
