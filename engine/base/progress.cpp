/*
 * Turns a share of work done into occasional text lines. update() can be called as often as the
 * work likes: it reads the steady clock, returns early inside the interval, and otherwise passes
 * the text built by line() to the notice and the log.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "notice.h"

t_progress::t_progress(std::string what, std::function<void(const std::string&)> log, double interval)
    : m_what(std::move(what)), m_log(std::move(log)), m_interval(interval) {}

void t_progress::update(double done) {
  const t_clock::time_point now = t_clock::now();
  if (now - m_last < m_interval) return;
  m_last = now;
  const std::string text = line(m_what, done, std::chrono::duration<double>(now - m_start).count());
  core::Notice(text);
  if (m_log) m_log(text);
  ++m_lines;
}

std::string t_progress::line(const std::string& what, double done, double elapsed) {
  // The finite check comes first because std::clamp lets a NaN through.
  done = std::clamp(std::isfinite(done) ? done : 0.0, 0.0, 1.0);
  char text[96];
  // A quarter done after 10 s gives 10 * 0.75 / 0.25 = 30 s left; a zero share would divide by
  // zero.
  if (done > 0.0)
    std::snprintf(text, sizeof text, ": %d%% done, about %.0f s left", static_cast<int>(done * 100.0),
                  elapsed * (1.0 - done) / done);
  else
    std::snprintf(text, sizeof text, ": 0%% done after %.0f s", elapsed);
  return what + text;
}
