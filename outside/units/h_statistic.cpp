// The statistics stand-in: a recorder. It counts the shots, hit reports, kill credits and kills
// that the units hand it, keeps the hit reports and logs one line per report. Per unit it keeps
// its shots, its hits on others, the units it destroyed and who destroyed it, and hands them
// with the hits the unit took to the statistics screen (get). Units are held with their names:
// one that has left the world is handed out as null.
#include <cstdio>
#include <map>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_objman.h"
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
    m_names.push_back({Name(report->shooter), Name(report->target)});
    if (report->shooter && report->target && report->shooter != report->target) ++Tally(report->shooter).hits;
    if (core::LogEnabled()) {
      char line[160];
      std::snprintf(line, sizeof line, "hit report: kind %u flags 0x%02X energy %.4f damage %.4f modules %zu",
                    report->kind, report->flags, static_cast<double>(report->energy),
                    static_cast<double>(report->damage), report->modules.size());
      core::LogLine(GetName(), std::string(line) + " shooter " + (report->shooter ? report->shooter->GetName() : "-") +
                                   " target " + (report->target ? report->target->GetName() : "-"));
    }
    return 0;
  }
  const std::vector<t_hit_report>* reports() override { return &m_reports; }
  int32_t add_shot(h_unit* shooter, const t_ammo_data*, const t_weapon_data*) override {
    ++m_counts[STAT_SHOTS];
    if (shooter) ++Tally(shooter).shots;
    return 0;
  }
  int32_t add_killer(h_unit* killer, h_unit* victim, int32_t count) override {
    if (count > 0) m_counts[STAT_KILLERS] += static_cast<uint64_t>(count);
    if (count > 0 && killer && victim) {
      Tally(killer).destroyed.push_back({victim, victim->GetName()});
      t_tally& v = Tally(victim);
      v.destroyed_by = {killer, killer->GetName()};
      v.was_destroyed = true;
    }
    return 0;
  }
  int32_t count_kill(h_unit*) override {
    ++m_counts[STAT_KILLS];
    return 0;
  }
  uint64_t recorded(int32_t which) override {
    return which >= 0 && which < 4 ? m_counts[static_cast<size_t>(which)] : 0;
  }

  int32_t get(h_unit* unit, t_hits_info* out) override {
    if (!unit || !out) return 1;
    *out = t_hits_info{};
    auto it = m_tallies.find(unit->GetName());
    if (it != m_tallies.end() && it->second.unit == unit) {
      const t_tally& t = it->second;
      out->w1 = t.shots;
      out->w5 = t.hits;
      for (const t_ref& d : t.destroyed) out->destroyed.push_back(Live(d));
      if (t.was_destroyed) {
        out->flags |= HITS_INFO_DESTROYED;
        out->destroyer = Live(t.destroyed_by);
      }
    }
    for (size_t i = 0; i < m_reports.size(); ++i) {
      const t_hit_report& r = m_reports[i];
      if (r.target != unit || m_names[i].second != unit->GetName()) continue;
      t_hit_entry e;
      e.attacker = Live({r.shooter, m_names[i].first});
      e.point = r.point;
      e.instance = r.instance;
      e.node = r.node;
      e.direction = r.direction;
      e.strength = e.value = r.damage;
      e.kind = r.kind;
      e.flags = r.flags & HIT_REPORT_KILLED;
      e.time = r.time;
      out->hits.push_back(e);
    }
    return 0;
  }

 private:
  struct t_ref {
    h_unit* unit = nullptr;
    std::string name;
  };
  struct t_tally {
    h_unit* unit = nullptr;
    uint32_t shots = 0, hits = 0;
    std::vector<t_ref> destroyed;
    t_ref destroyed_by;
    bool was_destroyed = false;
  };

  static std::string Name(h_unit* u) { return u ? u->GetName() : std::string(); }

  // The unit's tally; a new unit of a name that was seen before starts afresh.
  t_tally& Tally(h_unit* unit) {
    t_tally& t = m_tallies[unit->GetName()];
    if (t.unit != unit) t = t_tally{unit, 0, 0, {}, {}, false};
    return t;
  }

  // The unit, or null when it has left the world.
  h_unit* Live(const t_ref& ref) {
    if (!ref.unit || !m_owner) return nullptr;
    h_object* found = nullptr;
    return m_owner->FindObject(ref.name, &found) == 0 && found == ref.unit ? ref.unit : nullptr;
  }

  uint64_t m_counts[4] = {0, 0, 0, 0};
  std::vector<t_hit_report> m_reports;
  std::vector<std::pair<std::string, std::string>> m_names;  // shooter and target of each report
  std::map<std::string, t_tally> m_tallies;                  // by the unit's full name
};

h_object* Create(t_create_ctx* ctx) { return new h_statistic(ctx); }

}  // namespace

REGISTER_CLASS("i_statistic", Create);
