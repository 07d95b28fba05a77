// The statistics stand-in: a recorder. It counts the shots, hit reports, kill credits and kills
// that the units hand it, keeps the hit reports and logs one line per report.
#include <cstdio>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_statistic.h"
#include "log.h"

namespace {

class h_statistic final : public i_statistic {
 public:
  explicit h_statistic(t_create_ctx* ctx) : i_statistic(ctx->objman, "i_statistic:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add(const t_hit_report* report) override {
    ++m_counts[STAT_REPORTS];
    if (!report) return 0;
    m_reports.push_back(*report);
    if (core::LogEnabled()) {
      char line[160];
      std::snprintf(line, sizeof line, "hit report: kind %u flags 0x%02X energy %.4f damage %.4f modules %zu",
                    report->kind, report->flags, static_cast<double>(report->energy),
                    static_cast<double>(report->damage), report->modules.size());
      core::LogLine(GetName(), std::string(line) + " target " + (report->target ? report->target->GetName() : "-"));
    }
    return 0;
  }
  const std::vector<t_hit_report>* reports() override { return &m_reports; }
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
  std::vector<t_hit_report> m_reports;
};

h_object* Create(t_create_ctx* ctx) { return new h_statistic(ctx); }

}  // namespace

REGISTER_CLASS("i_statistic", Create);
