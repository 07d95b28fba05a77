#include "notice.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace core {

namespace {

std::atomic<bool>& Enabled() {
  static std::atomic<bool> on{[] {
    const char* setting = std::getenv("CORE_NOTICES");
    return !(setting && std::string_view(setting) == "0");
  }()};
  return on;
}

}  // namespace

void Notice(std::string_view text) {
  if (!Enabled().load(std::memory_order_relaxed)) return;
  // One unbuffered write, so lines of the host and of the modules never mix.
  std::string line = "core: ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void SetNotices(bool on) {
  Enabled().store(on, std::memory_order_relaxed);
  setenv("CORE_NOTICES", on ? "1" : "0", 1);
}

}  // namespace core
