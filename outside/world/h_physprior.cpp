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

constexpr float DEFAULT_STEP = 0.025f;
// A frame may cover at most this many steps; a longer stall drops the rest rather than
// spiralling into ever longer frames.
constexpr int32_t MAX_STEPS_PER_ADVANCE = 64;
// The shortest step: a tiny or denormal one from a cache would make every frame run the whole
// cap of steps, each of them a whole physics pass.
constexpr float MIN_STEP = 0.001f;
// The most one call of catch_up adds: more than the steps of one advance would be dropped anyway.
constexpr float MAX_CATCH_UP = 10.0f;

class h_physprior final : public i_physprior {
 public:
  explicit h_physprior(t_create_ctx* ctx) : i_physprior(ctx->objman, "i_physprior:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    m_step = std::max(m_step, MIN_STEP);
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
    if (!(seconds > 0.0f) || !std::isfinite(seconds) || m_held) return 0;
    m_pending += seconds;
    int32_t steps = 0;
    // A small tolerance: a frame of exactly one step runs that step despite rounding.
    const double due = static_cast<double>(m_step) * (1.0 - 1e-6);
    while (m_pending >= due) {
      if (steps == MAX_STEPS_PER_ADVANCE) {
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

  void hold() override {
    m_held = true;
    m_pending = 0.0;
  }
  void release() override { m_held = false; }
  bool is_held() override { return m_held; }

  void catch_up(float seconds) override {
    if (m_held || !(seconds > 0.0f) || !std::isfinite(seconds)) return;
    m_pending += static_cast<double>(std::min(seconds, MAX_CATCH_UP));
  }

 private:
  // Members by priority, higher first, the manager's order among equals; the priorities are
  // asked when the members change. Each member's successor is asked for its state just before
  // the member ticks (PrefetchTick), so that it arrives while the member runs.
  void Step() {
    m_members.ForEachAhead(
        m_owner, m_groups, [&](const outside::t_member& m) { outside::SendTick(m.object, m_step); },
        [](const outside::t_member& next) { next.object->PrefetchTick(); });
  }

  // A step that is not a positive finite number takes the default; one below MIN_STEP takes
  // MIN_STEP (the constructor floors it).
  void DescribeFields(t_field_list& f) override {
    f.f32("step", m_step)
        .range(std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), DEFAULT_STEP);
  }

  std::vector<std::string> m_groups;
  outside::t_member_list m_members{true};
  float m_step = DEFAULT_STEP;
  double m_pending = 0.0;
  bool m_held = false;
};

h_object* CreatePhysprior(t_create_ctx* ctx) { return new h_physprior(ctx); }

}  // namespace

REGISTER_CLASS("i_physprior", CreatePhysprior);
