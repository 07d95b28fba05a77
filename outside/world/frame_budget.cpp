/*
 * Adds up where each frame's wall time goes and, once a period of game time, turns the sums into
 * one line of averages. ticks() and drawing() feed both the sums and the frame's work, waited()
 * only the sums; end_frame() closes the frame, so it comes after them.
 */
#include "frame_budget.h"

#include <algorithm>
#include <cstdio>

#include "frame_costs.h"

namespace outside {

void t_frame_budget::ticks(double seconds) {
  const double sound = plat::take_frame_cost(plat::t_frame_cost::SOUND);
  m_sums.sound += sound;
  // Of 5 ms measured with 2 ms of sound, 3 ms count as ticks; m_frame below still takes all 5.
  m_sums.ticks += std::max(0.0, seconds - sound);
  m_frame += seconds;
}

void t_frame_budget::drawing(double seconds) {
  const double sound = plat::take_frame_cost(plat::t_frame_cost::SOUND);
  const double presenting = plat::take_frame_cost(plat::t_frame_cost::PRESENT);
  m_sums.sound += sound;
  m_sums.presenting += presenting;
  m_sums.drawing += std::max(0.0, seconds - sound - presenting);
  m_frame += seconds;
}

void t_frame_budget::waited(double seconds) {
  if (seconds >= 0.0) {
    m_sums.waiting += seconds;
  } else {
    m_sums.late += -seconds;
    ++m_sums.late_frames;
  }
}

bool t_frame_budget::end_frame(double game_time) {
  ++m_sums.frames;
  m_sums.slowest = std::max(m_sums.slowest, m_frame);
  m_frame = 0.0;
  // The small margin absorbs rounding in the game time.
  if (game_time + 1e-9 < m_next) return false;
  // Per frame, in milliseconds: what the frames did, and the slowest frame's work.
  const double n = static_cast<double>(m_sums.frames);
  char text[400];
  std::snprintf(text, sizeof text,
                "window: frames to t=%.1f s: %llu frames, each in ms: world ticks %.2f, drawing %.2f, presenting %.2f, "
                "sound %.2f, waiting %.2f; slowest frame %.2f ms; %llu frames late by %.2f ms each",
                game_time, static_cast<unsigned long long>(m_sums.frames), m_sums.ticks * 1e3 / n,
                m_sums.drawing * 1e3 / n, m_sums.presenting * 1e3 / n, m_sums.sound * 1e3 / n, m_sums.waiting * 1e3 / n,
                m_sums.slowest * 1e3, static_cast<unsigned long long>(m_sums.late_frames),
                m_sums.late_frames ? m_sums.late * 1e3 / static_cast<double>(m_sums.late_frames) : 0.0);
  m_line = text;
  // The next line averages only later frames. A jump from 5 to 17 with period 5 moves m_next to
  // 20, giving one line, not three.
  m_sums = t_sums{};
  while (m_next <= game_time + 1e-9) m_next += m_period;
  return true;
}

}  // namespace outside
