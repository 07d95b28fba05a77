// The system font stand-in: it draws nothing and keeps what it was asked to draw (text, place
// and colour) for tests. begin answers 0 unless a test has set another answer.
#include <vector>

#include "h_factory.h"
#include "i_sysfont.h"

namespace {

// Texts kept at most: a long run keeps the newest ones.
constexpr size_t MAX_KEPT = 4096;

class h_sysfont final : public i_sysfont {
 public:
  explicit h_sysfont(t_create_ctx* ctx) : i_sysfont(ctx->objman, "i_sysfont:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  void set_color(uint32_t color) override { m_color = color; }
  int32_t begin() override { return m_begin_answer; }

  int32_t draw_text(const char* text, int32_t x, int32_t y) override {
    if (!text) return 1;
    if (m_drawn.size() >= MAX_KEPT) m_drawn.erase(m_drawn.begin(), m_drawn.begin() + MAX_KEPT / 2);
    m_drawn.push_back(t_font_text{text, x, y, m_color});
    return 0;
  }

  int32_t end() override { return 0; }
  const std::vector<t_font_text>& drawn() override { return m_drawn; }
  void clear_drawn() override { m_drawn.clear(); }
  void set_begin_answer(int32_t answer) override { m_begin_answer = answer; }

 private:
  uint32_t m_color = 0xFFFFFFFFu;
  int32_t m_begin_answer = 0;
  std::vector<t_font_text> m_drawn;
};

h_object* Create(t_create_ctx* ctx) { return new h_sysfont(ctx); }

}  // namespace

REGISTER_CLASS("i_sysfont", Create);
