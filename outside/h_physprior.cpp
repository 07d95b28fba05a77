// The physics scheduler: a fixed-step clock that ticks the members of its groups every step.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "t_field_list.h"
#include "world_groups.h"

namespace {

constexpr float kDefaultStep = 0.025f;
// A frame may cover at most this many steps; a longer stall drops the rest rather than
// spiralling into ever longer frames.
constexpr int32_t kMaxStepsPerAdvance = 64;

class h_physprior final : public i_physprior {
 public:
  explicit h_physprior(t_create_ctx* ctx) : i_physprior(ctx->objman, "i_physprior:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add_group(const std::string* group) override {
    if (!group) return 1;
    if (!has_group(*group)) m_groups.push_back(*group);
    return 0;
  }

  bool has_group(const std::string& group) override {
    return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
  }

  int32_t advance(float seconds) override {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return 0;
    m_pending += seconds;
    int32_t steps = 0;
    // A small tolerance: a frame of exactly one step runs that step despite rounding.
    const double due = static_cast<double>(m_step) * (1.0 - 1e-6);
    while (m_pending >= due) {
      if (steps == kMaxStepsPerAdvance) {
        m_pending = 0.0;
        break;
      }
      m_pending -= m_step;
      if (m_pending < 0.0) m_pending = 0.0;
      Step();
      ++steps;
    }
    return steps;
  }

  float get_step() override { return m_step; }

 private:
  void Step() {
    std::vector<outside::t_member> members = outside::GroupMembers(m_owner, m_groups);
    // Ask each member its priority; higher first, the manager's order among equals.
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      t_msg_data ask = t_msg_data::One(0);
      int32_t priority = 0;
      if (members[i].object->Message(MSG_GET_PRIORITY, &ask) == 0) priority = static_cast<int32_t>(ask.word[0]);
      order.emplace_back(priority, i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [priority, i] : order) {
      if (!outside::StillThere(m_owner, members[i])) continue;
      outside::SendTick(members[i].object, m_step);
    }
  }

  // A step that is not a positive finite number takes the default.
  void DescribeFields(t_field_list& f) override {
    f.f32("step", m_step).range(std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), kDefaultStep);
  }

  std::vector<std::string> m_groups;
  float m_step = kDefaultStep;
  double m_pending = 0.0;
};

h_object* Create(t_create_ctx* ctx) { return new h_physprior(ctx); }

}  // namespace

REGISTER_CLASS("i_physprior", Create);
