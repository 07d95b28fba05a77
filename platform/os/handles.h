// Opaque handles that cross the platform layer's areas.
#pragma once

#include <cstdint>

namespace plat {

// A window of the user-interface area (null: no window).
struct t_window_rec;
using t_window = t_window_rec*;

// A started process (0: none).
using t_process = intptr_t;

}  // namespace plat
