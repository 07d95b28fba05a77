// The tactics service stand-in: it logs the trigger-zone reports it receives and hands out a
// colour grid of one colour, both from its parameters.
//
// Saved fields (after the link names): grid size (u32, 1..1024, default 1), grid colour (u32).
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_tactics.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t MAX_GRID = 1024;

class h_tactics final : public i_tactics {
 public:
  explicit h_tactics(t_create_ctx* ctx) : i_tactics(ctx->objman, "i_tactics:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t trigger(const t_node_box* box, uint32_t vehicles_only, uint32_t word_a, uint32_t word_b) override {
    if (!box) return 0;
    Log("tactics: trigger at (" + std::to_string(box->position.x) + ", " + std::to_string(box->position.z) + ") kind " +
        std::to_string(vehicles_only) + " words " + std::to_string(word_a) + " " + std::to_string(word_b));
    return 0;
  }

  int32_t report_pit(const t_vec3* from, const t_vec3* to, uint32_t word, uint32_t) override {
    if (!from || !to) return 0;
    m_pits.push_back({*from, *to, word});
    Log("tactics: pit at (" + std::to_string(from->x) + ", " + std::to_string(from->z) + ")");
    return 0;
  }

  std::vector<t_pit_report> pits() override { return m_pits; }

  const uint32_t* get_color_grid(int32_t* size) override {
    m_grid.assign(static_cast<size_t>(m_size) * m_size, m_colour);
    if (size) *size = static_cast<int32_t>(m_size);
    return m_grid.data();
  }

 private:
  void DescribeFields(t_field_list& f) override {
    f.u32("grid size", m_size).range(1, MAX_GRID, 1).u32("grid colour", m_colour);
  }

  uint32_t m_size = 1;
  uint32_t m_colour = 0xff808080;
  std::vector<uint32_t> m_grid;
  std::vector<t_pit_report> m_pits;
};

h_object* Create(t_create_ctx* ctx) { return new h_tactics(ctx); }

}  // namespace

REGISTER_CLASS("i_tactics", Create);
