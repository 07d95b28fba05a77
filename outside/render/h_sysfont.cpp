// The system font "i_sysfont:sysfont": the editors' screen text. Texts are code page 1251 bytes,
// drawn from their pixel (x, y) on, a line of 16 pixels for each '\n', a cell of 8 pixels for
// each byte, with the glyphs of cp1251_glyphs.h in the colour last set (its alpha blends the
// text over the picture); bytes without a glyph take their cell and draw nothing. The glyphs
// live in one texture of the renderer's device (16 x 16 cells, one for each byte value), made on
// first use. Drawing needs the world's renderer "i_renderman:renderman" with a ready device;
// without one, begin still answers 0 and the texts are only kept.
//
// The font keeps what it was asked to draw (text, place and colour) for tests; begin answers 0
// unless a test has set another answer.
#include <vector>

#include "cp1251_glyphs.h"
#include "gfx.h"
#include "h_factory.h"
#include "i_fastfont.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_sysfont.h"
#include "ui/t_state_block.h"

namespace {

// Texts kept at most: a long run keeps the newest ones.
constexpr size_t MAX_KEPT = 4096;

constexpr uint32_t ATLAS_CELLS = 16;  // cells a side: 256, one for each byte
constexpr uint32_t ATLAS_WIDTH = ATLAS_CELLS * FONT_CELL_WIDTH;
constexpr uint32_t ATLAS_HEIGHT = ATLAS_CELLS * FONT_CELL_HEIGHT;

struct t_glyph_vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t GLYPH_FVF = plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1;

class h_sysfont final : public i_sysfont {
 public:
  explicit h_sysfont(t_create_ctx* ctx) : i_sysfont(ctx->objman, "i_sysfont:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  ~h_sysfont() override {
    if (m_drawing) m_states.restore(m_drawing);
    if (m_atlas) m_atlas->release();
    if (m_atlas_device) m_atlas_device->release();
  }

  void set_color(uint32_t color) override { m_color = color; }

  int32_t begin() override {
    if (m_begin_answer != 0) return m_begin_answer;
    if (m_drawing) return 0;  // already between begin and end
    i_renderman* renderer = Renderer();
    plat::t_device* d = renderer && renderer->is_device_ready() ? renderer->add_group(nullptr, nullptr) : nullptr;
    if (!d || !Atlas(d)) return 0;
    m_renderer = renderer;
    m_drawing = d;
    // Screen-space text over whatever the frame holds: no depth, no alpha test, solid, the glyph's
    // coverage times the colour blended by its alpha.
    m_states.render(d, plat::RS_Z_ENABLE, 0);
    m_states.render(d, plat::RS_Z_WRITE, 0);
    m_states.render(d, plat::RS_ALPHA_TEST, 0);
    m_states.render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
    m_states.render(d, plat::RS_LIGHTING, 0);
    m_states.blend(d);
    m_states.stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG2, plat::TA_DIFFUSE);
    m_states.stage(d, 0, plat::TSS_ALPHA_OP, plat::TOP_MODULATE);
    m_states.stage(d, 0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
    m_states.stage(d, 0, plat::TSS_ALPHA_ARG2, plat::TA_DIFFUSE);
    m_states.stage(d, 0, plat::TSS_TEXCOORD_INDEX, 0);
    m_states.stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
    m_states.stage(d, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    m_states.stage(d, 1, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
    d->set_texture(0, m_atlas);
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

  // The glyph texture on this device, made on first use (managed: it outlives a lost device).
  bool Atlas(plat::t_device* d) {
    if (m_atlas && m_atlas_device == d) return true;
    if (m_atlas) m_atlas->release(), m_atlas = nullptr;
    if (m_atlas_device) m_atlas_device->release(), m_atlas_device = nullptr;
    plat::t_texture* t = nullptr;
    if (d->create_texture(ATLAS_WIDTH, ATLAS_HEIGHT, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &t) != plat::GFX_OK)
      return false;
    plat::t_locked_rect locked;
    if (t->lock_rect(0, &locked, nullptr, 0) != plat::GFX_OK) {
      t->release();
      return false;
    }
    for (uint32_t y = 0; y < ATLAS_HEIGHT; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
      for (uint32_t x = 0; x < ATLAS_WIDTH; ++x) {
        const uint32_t byte = (y / FONT_CELL_HEIGHT) * ATLAS_CELLS + x / FONT_CELL_WIDTH;
        const uint8_t* glyph = outside::cp1251_glyph(static_cast<uint8_t>(byte));
        const bool on = glyph && (glyph[y % FONT_CELL_HEIGHT] & (0x80u >> (x % FONT_CELL_WIDTH)));
        row[x] = on ? 0xFFFFFFFFu : 0x00FFFFFFu;
      }
    }
    t->unlock_rect(0);
    m_atlas = t;
    m_atlas_device = d;
    d->add_ref();
    return true;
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
      const float x0 = left, x1 = left + FONT_CELL_WIDTH, y1 = top + FONT_CELL_HEIGHT;
      left = x1;
      if (!outside::cp1251_glyph(byte)) continue;
      const float u0 = static_cast<float>((byte % ATLAS_CELLS) * FONT_CELL_WIDTH) / ATLAS_WIDTH;
      const float v0 = static_cast<float>((byte / ATLAS_CELLS) * FONT_CELL_HEIGHT) / ATLAS_HEIGHT;
      const float u1 = u0 + static_cast<float>(FONT_CELL_WIDTH) / ATLAS_WIDTH;
      const float v1 = v0 + static_cast<float>(FONT_CELL_HEIGHT) / ATLAS_HEIGHT;
      const t_glyph_vertex a{x0, top, 0, 1, m_color, u0, v0}, b{x1, top, 0, 1, m_color, u1, v0};
      const t_glyph_vertex c2{x0, y1, 0, 1, m_color, u0, v1}, d{x1, y1, 0, 1, m_color, u1, v1};
      m_vertices.insert(m_vertices.end(), {a, b, c2, b, d, c2});
    }
    if (m_vertices.empty()) return;
    m_drawing->set_fvf(GLYPH_FVF);
    m_renderer->draw_primitive_up(plat::PT_TRIANGLE_LIST, static_cast<uint32_t>(m_vertices.size() / 3),
                                  m_vertices.data(), sizeof(t_glyph_vertex), this);
  }

  uint32_t m_color = 0xFFFFFFFFu;
  int32_t m_begin_answer = 0;
  std::vector<t_font_text> m_drawn;
  i_renderman* m_renderer = nullptr;  // between begin and end
  plat::t_device* m_drawing = nullptr;
  plat::t_texture* m_atlas = nullptr;
  plat::t_device* m_atlas_device = nullptr;  // the device the atlas belongs to (a reference kept)
  outside::t_state_block m_states;
  std::vector<t_glyph_vertex> m_vertices;  // kept from text to text
};

h_object* Create(t_create_ctx* ctx) { return new h_sysfont(ctx); }

}  // namespace

REGISTER_CLASS("i_sysfont", Create);
