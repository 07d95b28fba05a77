// The timer: a microsecond clock for measurements and the per-frame tick of its groups.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_timer.h"
#include "t_field_list.h"
#include "world_groups.h"

namespace {

using t_clock = std::chrono::steady_clock;

// Two clocks live here side by side: get_ticks reads real time since construction, while m_time
// grows only by what tick is given. Neither is scaled by m_speed, which reaches just the members
// of the groups.
class h_timer final : public i_timer {
 public:
  explicit h_timer(t_create_ctx* ctx)
      : i_timer(ctx->objman, "i_timer:" + ctx->instance, OF_CACHED), m_start(t_clock::now()) {
    // A loaded speed goes through set_speed, so a negative or NaN value in a record becomes 0.
    if (LoadFields(ctx)) set_speed(m_speed);
    // The physics scheduler is optional: without it the timer drives every group it is handed.
    t_link links[] = {Link(m_physprior_name, &m_physprior)};
    AddLinks(links, std::size(links));
  }

  uint64_t get_ticks() override { return Micro(t_clock::now() - m_start); }

  // A name already present is not stored twice but still returns 0; a repeat would list its
  // members twice for a tick.
  int32_t add_group(void*, const std::string* group) override {
    if (!group) return 1;
    if (std::find(m_groups.begin(), m_groups.end(), *group) == m_groups.end()) m_groups.push_back(*group);
    return 0;
  }

  void wait(uint64_t microseconds) override { std::this_thread::sleep_for(std::chrono::microseconds(microseconds)); }
  void mark(uint64_t* record) override {
    if (record) *record = get_ticks();
  }
  // Overwrites the start that mark stored with the difference, so measuring again needs a new
  // mark.
  void elapsed(uint64_t* record) override {
    if (!record) return;
    uint64_t now = get_ticks();
    *record = now >= *record ? now - *record : 0;
  }
  uint64_t get_frequency() override { return 1000000; }
  float get_speed() override { return m_speed; }
  // At speed 0 tick still reaches the members, with a dt of 0.
  float set_speed(float speed) override {
    float old = m_speed;
    m_speed = std::isfinite(speed) && speed > 0.0f ? speed : 0.0f;
    return old;
  }

  float set_frame_time(float seconds) override {
    const float old = m_frame_time;
    m_frame_time = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    return old;
  }

  int32_t tick(float seconds) override {
    // The fixed time replaces the argument before the check below, so it applies even when the
    // argument is invalid.
    if (m_frame_time > 0.0f) seconds = m_frame_time;
    if (!(seconds >= 0.0f) || !std::isfinite(seconds)) return 0;
    m_time += seconds;
    // A group the physics scheduler was handed too is ticked there, once per physics step.
    std::vector<std::string> groups;
    // The scheduler is asked on each tick, so a group it takes on later drops out here without
    // being removed from m_groups.
    for (const std::string& g : m_groups)
      if (!m_physprior || !m_physprior->has_group(g)) groups.push_back(g);
    // With 0.025 s at speed 2, members get 0.05 while m_time grows by 0.025.
    const float dt = seconds * m_speed;
    int32_t ticked = 0;
    m_members.ForEach(m_owner, groups, [&](const outside::t_member& m) {
      outside::SendTick(m.object, dt);
      ++ticked;
    });
    return ticked;
  }

  double get_time() override { return m_time; }

 private:
  static uint64_t Micro(t_clock::duration d) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  }

  // Groups and m_time are not fields: a timer made from a record starts at zero and needs its
  // groups added again.
  void DescribeFields(t_field_list& f) override { f.links({&m_physprior_name}).f32("speed", m_speed); }

  std::string m_physprior_name = "i_physprior:physprior";
  i_physprior* m_physprior = nullptr;
  std::vector<std::string> m_groups;
  outside::t_member_list m_members;
  t_clock::time_point m_start;
  float m_speed = 1.0f;
  float m_frame_time = 0.0f;  // a fixed frame time while positive (not saved)
  // A double, since a float near 1,000,000 has steps of 0.0625 and would lose an added 0.025.
  double m_time = 0.0;
};

h_object* CreateTimer(t_create_ctx* ctx) { return new h_timer(ctx); }

}  // namespace

REGISTER_CLASS("i_timer", CreateTimer);
