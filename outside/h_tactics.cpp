// The tactics service stand-in: it logs the trigger-zone reports it receives and hands out a
// colour grid of one colour, both from its parameters.
//
// Creation stream (after the link names): grid size (u32, 1..1024, default 1), grid colour (u32).
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_tactics.h"
#include "streams.h"

namespace {

constexpr uint32_t kMaxGrid = 1024;

class h_tactics final : public i_tactics {
 public:
  explicit h_tactics(t_create_ctx* ctx) : i_tactics(ctx->objman, "i_tactics:" + ctx->instance, OF_CACHED) {
    if (ctx->stream) {
      uint32_t budget = ctx->data_size;
      ReadLinkNames(*ctx->stream, nullptr, 0, &budget);
      uint32_t size = m_size, colour = m_colour;
      if (ReadDword(*ctx->stream, &size, &budget) && size >= 1 && size <= kMaxGrid) m_size = size;
      if (ReadDword(*ctx->stream, &colour, &budget)) m_colour = colour;
    }
    static const t_handler_entry table[] = {{MSG_SAVE, Handler(&h_tactics::OnSave), 0}};
    AddHandlers(table, std::size(table));
  }

  int32_t trigger(const t_node_box* box, uint32_t vehicles_only, uint32_t word_a, uint32_t word_b) override {
    if (!box) return 0;
    Log("tactics: trigger at (" + std::to_string(box->position.x) + ", " + std::to_string(box->position.z) +
        ") kind " + std::to_string(vehicles_only) + " words " + std::to_string(word_a) + " " + std::to_string(word_b));
    return 0;
  }

  const uint32_t* get_color_grid(int32_t* size) override {
    m_grid.assign(static_cast<size_t>(m_size) * m_size, m_colour);
    if (size) *size = static_cast<int32_t>(m_size);
    return m_grid.data();
  }

 private:
  int32_t OnSave(t_msg* msg) {
    t_bin_stream* stream = SaveStream(msg);
    if (!stream) return 1;
    WriteDword(*stream, m_size);
    WriteDword(*stream, m_colour);
    return 0;
  }

  uint32_t m_size = 1;
  uint32_t m_colour = 0xff808080;
  std::vector<uint32_t> m_grid;
};

h_object* Create(t_create_ctx* ctx) { return new h_tactics(ctx); }

}  // namespace

REGISTER_CLASS("i_tactics", Create);
