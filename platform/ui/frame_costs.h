// Where the time of the game window's frames goes that the window cannot see from outside: the
// platform layer counts the wall time of presenting frames and of mixing sound as it spends it,
// and the window takes the sums once a period for its log.
#pragma once

#include <cstdint>

namespace plat {

enum class t_frame_cost : uint32_t { PRESENT, SOUND, COUNT };

// Adds seconds of wall time to the kind's sum.
void add_frame_cost(t_frame_cost kind, double seconds);

// The kind's sum since the last take, which starts a new one.
double take_frame_cost(t_frame_cost kind);

// Wall-clock seconds of the steady clock, for measuring a cost.
double frame_cost_clock();

}  // namespace plat
