// The progress of a long step (a generation pass of many seconds): every few seconds one line
// "<what>: <n>% done, about <s> s left" goes to standard error (as a notice) and to the owner's
// log, the time left estimated from the time taken so far. Short steps say nothing: the first
// line comes only once the interval has passed.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class t_progress {
 public:
  using t_clock = std::chrono::steady_clock;
  static constexpr double DEFAULT_INTERVAL = 3.0;  // seconds between lines

  // `log` receives every line (may be empty); interval in seconds.
  t_progress(std::string what, std::function<void(const std::string&)> log, double interval = DEFAULT_INTERVAL);
  // The share done, 0 to 1: says a line when the interval has passed since the last one.
  void update(double done);
  // The line for a share done after the given seconds.
  static std::string line(const std::string& what, double done, double elapsed);
  size_t lines() const { return m_lines; }

 private:
  std::string m_what;
  std::function<void(const std::string&)> m_log;
  std::chrono::duration<double> m_interval;
  t_clock::time_point m_start = t_clock::now(), m_last = m_start;
  size_t m_lines = 0;
};
