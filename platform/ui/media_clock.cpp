#include "media_clock.h"

#include <chrono>
#include <mutex>

namespace plat {

namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One clock for the process: the sound library's module and the window reach it through this
// shared library.
struct t_media_clock {
  std::mutex lock;
  bool game = false;
  double offset = 0.0;       // steady: the clock is the steady clock plus this
  double game_origin = 0.0;  // game: the clock is this plus the game time since game_start
  double game_start = 0.0;
  double game_now = 0.0;

  double Value() const { return game ? game_origin + (game_now - game_start) : SteadySeconds() + offset; }
};

t_media_clock& Clock() {
  static t_media_clock clock;
  return clock;
}

}  // namespace

double media_clock() {
  t_media_clock& c = Clock();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.Value();
}

void media_clock_game_time(double seconds) {
  t_media_clock& c = Clock();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.game) {
    c.game_origin = c.Value();
    c.game_start = c.game_now = seconds;
    c.game = true;
  } else if (seconds < c.game_now) {
    // Game time that goes back (a window run again from 0) starts a new stretch where the clock
    // stands.
    c.game_origin = c.Value();
    c.game_start = seconds;
  }
  c.game_now = seconds;
}

void media_clock_steady() {
  t_media_clock& c = Clock();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.game) return;
  const double value = c.Value();
  c.game = false;
  c.offset = value - SteadySeconds();
}

}  // namespace plat
