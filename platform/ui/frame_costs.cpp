#include "frame_costs.h"

#include <atomic>
#include <chrono>
#include <cstddef>

namespace plat {

namespace {

// Sums in nanoseconds: a sound mixed on another thread adds to them while the window takes.
std::atomic<int64_t> g_costs[static_cast<size_t>(t_frame_cost::COUNT)];

}  // namespace

void add_frame_cost(t_frame_cost kind, double seconds) {
  const auto k = static_cast<size_t>(kind);
  if (k >= static_cast<size_t>(t_frame_cost::COUNT) || !(seconds > 0.0)) return;
  g_costs[k].fetch_add(static_cast<int64_t>(seconds * 1e9), std::memory_order_relaxed);
}

double take_frame_cost(t_frame_cost kind) {
  const auto k = static_cast<size_t>(kind);
  if (k >= static_cast<size_t>(t_frame_cost::COUNT)) return 0.0;
  return static_cast<double>(g_costs[k].exchange(0, std::memory_order_relaxed)) * 1e-9;
}

double frame_cost_clock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace plat
