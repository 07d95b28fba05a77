// bin/core: runs the world named by its command line, "start spec, bin folder, parameters".
#include <string>

#include "h_except.h"
#include "h_objman.h"
#include "host.h"
#include "keyboard.h"
#include "startup_lock.h"

namespace {

// Waits while a previous host holds the start-up lock, trying every 500 ms; holding Esc ends
// the wait, and the host then runs without the lock. The kernel frees the lock of a host that
// dies, so a failed or killed host never blocks the next one.
void WaitForPreviousInstance(plat::t_startup_lock& lock) {
  if (lock.try_acquire()) return;
  plat::t_key_reader keys;
  lock.acquire(host::STARTUP_POLL_MS, [&keys] { return keys.esc_held(); });
}

void Run(const std::string& line) {
  const host::t_command_line parts = host::SplitCommandLine(line);
  h_objman objman(parts.start_spec, parts.bin_folder);
  objman.Message(MSG_RUN, nullptr);
  // Leaving this scope, normally or through an exception, deletes every object and then
  // unloads the modules.
}

}  // namespace

int main(int argc, char** argv) {
  plat::t_startup_lock lock(host::STARTUP_LOCK_NAME);
  WaitForPreviousInstance(lock);

  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  try {
    Run(line);
  } catch (const errors::h_except& e) {
    host::ReportFatalError(e);
  } catch (...) {
    host::ReportFatalError(errors::h_except("critical failure", errors::ERR_UNKNOWN));
  }
  lock.release();
  return 0;
}
