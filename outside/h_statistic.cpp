// The statistics stand-in: a recorder. It counts the shots, hit reports, kill credits and kills
// that the units hand it and keeps nothing else.
#include "h_factory.h"
#include "i_statistic.h"

namespace {

class h_statistic final : public i_statistic {
 public:
  explicit h_statistic(t_create_ctx* ctx) : i_statistic(ctx->objman, "i_statistic:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add(const t_hit_report*) override {
    ++m_counts[STAT_REPORTS];
    return 0;
  }
  int32_t add_shot(h_unit*, const t_ammo_data*, const t_weapon_data*) override {
    ++m_counts[STAT_SHOTS];
    return 0;
  }
  int32_t add_killer(h_unit*, h_unit*, int32_t count) override {
    if (count > 0) m_counts[STAT_KILLERS] += static_cast<uint64_t>(count);
    return 0;
  }
  int32_t count_kill(h_unit*) override {
    ++m_counts[STAT_KILLS];
    return 0;
  }
  uint64_t recorded(int32_t which) override {
    return which >= 0 && which < 4 ? m_counts[static_cast<size_t>(which)] : 0;
  }

 private:
  uint64_t m_counts[4] = {0, 0, 0, 0};
};

h_object* Create(t_create_ctx* ctx) { return new h_statistic(ctx); }

}  // namespace

REGISTER_CLASS("i_statistic", Create);
