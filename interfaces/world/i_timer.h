// The timer "i_timer:timer": a real-time clock for measurements, and the per-frame MSG_TICK of
// the groups it was handed.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_timer : public h_object {
 public:
  using h_object::h_object;

  // Microseconds of the real-time clock since the timer was created.
  virtual uint64_t get_ticks() = 0;

  // Hands over the name of a group (possibly empty) whose members receive MSG_TICK with the
  // frame time every frame; the caller joins that group itself. The first argument is not used.
  // A group that the physics scheduler drives as well is left to it, so that its members are
  // ticked once per step and not twice. 1 for a null name.
  virtual int32_t add_group(void* unused, const std::string* group) = 0;

  // Waits the given number of microseconds.
  virtual void wait(uint64_t microseconds) = 0;
  // Marks a start in the caller's record.
  virtual void mark(uint64_t* record) = 0;
  // Turns a record filled by mark into the microseconds elapsed since the mark.
  virtual void elapsed(uint64_t* record) = 0;
  // Timer units per second (1,000,000: units are microseconds).
  virtual uint64_t get_frequency() = 0;
  // The factor applied to the frame time handed to the groups.
  virtual float get_speed() = 0;
  // Sets that factor (negative values count as 0); returns the previous one.
  virtual float set_speed(float speed) = 0;

  // A fixed frame time (a recording advances one step a frame): while positive, every frame
  // hands the groups exactly that many seconds whatever the window's step; 0 returns to the
  // window's step. Returns the previous frame time.
  virtual float set_frame_time(float seconds) = 0;

  // Sends one frame's MSG_TICK (the elapsed seconds, or the fixed frame time, times the speed)
  // to the members of the timer's own groups, each object once. Returns the number of objects
  // ticked.
  virtual int32_t tick(float seconds) = 0;
  // Simulated seconds handed out by tick so far (before the speed factor).
  virtual double get_time() = 0;
};
