// Where the game window's frames spend their wall time: the world's ticks, the drawing, the
// presenting of the picture, the mixing of sound (the platform layer counts these two where they
// happen, plat::t_frame_cost) and the wait for the clock; once a period of game time, a line for
// the run's log that reads where a slow frame's time went.
#pragma once

#include <cstdint>
#include <string>

namespace outside {

class t_frame_budget {
 public:
  // A log line every `period` seconds of game time.
  explicit t_frame_budget(double period) : m_period(period), m_next(period) {}

  // A frame: the wall seconds of its world ticks and of its drawing (sound and presenting taken
  // out of them by what the platform layer counted meanwhile), and how long it then waited for
  // the clock (a paced window; negative: it came that late).
  void ticks(double seconds);
  void drawing(double seconds);
  void waited(double seconds);
  // The frame ends at the game time; true when a line is due (line() gives it).
  bool end_frame(double game_time);
  const std::string& line() const { return m_line; }

 private:
  struct t_sums {
    uint64_t frames = 0;
    double ticks = 0, drawing = 0, presenting = 0, sound = 0, waiting = 0, late = 0, slowest = 0;
    uint64_t late_frames = 0;
  };

  double m_period;
  double m_next;         // the game time of the next line
  double m_frame = 0.0;  // the frame's work so far
  t_sums m_sums;
  std::string m_line;
};

}  // namespace outside
