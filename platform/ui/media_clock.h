// The clock the process's sound follows: the steady clock, except while a game window runs its
// frames unpaced (headless, as fast as the machine goes), when it is that window's game time, so
// that what is mixed is the game as heard at its own pace. The change from one to the other
// keeps the clock's value: it never goes back and never jumps.
#pragma once

namespace plat {

// Seconds on the media clock.
double media_clock();

// An unpaced game window has run this many seconds of game time (called before its first frame
// with 0, then after each frame); the media clock follows these from now on.
void media_clock_game_time(double seconds);

// The unpaced window has stopped: the media clock follows the steady clock again, from where
// the game time left it.
void media_clock_steady();

}  // namespace plat
