#include "log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace core {

namespace {

struct t_log_state {
  std::mutex lock;
  bool settled = false;  // the environment was read, or a sink was set
  t_log_sink sink;
};

t_log_state& State() {
  static t_log_state state;
  return state;
}

// Writes one line and its end in a single call, unbuffered, so lines of several writers (the
// engine copies of the host and of each module) never mix.
void WriteLine(std::FILE* out, std::string_view line) {
  std::string whole(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), out);
  std::fflush(out);
}

// The sink that CORE_LOG names, or an empty one.
t_log_sink SinkFromEnvironment() {
  const char* target = std::getenv("CORE_LOG");
  if (!target || !*target) return {};
  if (std::string_view(target) == "-") return [](std::string_view line) { WriteLine(stderr, line); };
  std::FILE* file = std::fopen(target, "a");
  if (!file) return {};
  std::setvbuf(file, nullptr, _IONBF, 0);
  // The file stays open for the life of the process, as standard error does.
  return [file](std::string_view line) { WriteLine(file, line); };
}

void SettleLocked(t_log_state& s) {
  if (s.settled) return;
  s.sink = SinkFromEnvironment();
  s.settled = true;
}

}  // namespace

void SetLogSink(t_log_sink sink) {
  t_log_state& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.sink = std::move(sink);
  s.settled = true;
}

void SetLogFromEnvironment() { SetLogSink(SinkFromEnvironment()); }

bool LogEnabled() {
  t_log_state& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  SettleLocked(s);
  return static_cast<bool>(s.sink);
}

void LogLine(std::string_view source, std::string_view text) {
  t_log_state& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  SettleLocked(s);
  if (!s.sink) return;
  if (source.empty()) {
    s.sink(text);
    return;
  }
  std::string line;
  line.reserve(source.size() + 2 + text.size());
  line.append(source).append(": ").append(text);
  s.sink(line);
}

}  // namespace core
