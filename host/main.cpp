// bin/core: runs the world named by its command line, "start spec, bin folder, parameters".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "h_except.h"
#include "h_objman.h"
#include "host.h"
#include "keyboard.h"
#include "log.h"
#include "notice.h"
#include "run_summary.h"
#include "startup_lock.h"
#include "ui_desktop.h"
#include "ui_screen.h"
#include "ui_wait_notice.h"
#include "utils.h"

namespace {

// Waits while a previous host holds the start-up lock, trying every 500 ms; holding Esc (in the
// terminal) or answering the notice on the desktop ends the wait, and the host then runs without the lock. The kernel
// frees the lock of a host that dies, so a failed or killed host never blocks the next one. A host that runs without
// the lock, or waits for it, says so on standard error.
void WaitForPreviousInstance(plat::t_startup_lock& lock) {
  if (lock.try_acquire()) return;
  if (!lock.usable()) {
    std::fprintf(stderr, "core: no start-up lock can be taken%s%s; running without it\n",
                 lock.path().empty() ? " (no folder of this user's own for it)" : " at ", lock.path().c_str());
    return;
  }
  std::fprintf(stderr, "core: waiting for the host that holds the start-up lock %s (hold Esc to run now)\n",
               lock.path().c_str());
  plat::t_key_reader keys;
  // On a desktop the person may not see the terminal: a notice there ends the wait too.
  plat::t_wait_notice notice(plat::screen_wanted(), "Ferrum", "Waiting for the host that holds the start-up lock",
                             "Run now");
  if (!lock.acquire(host::STARTUP_POLL_MS, [&keys, &notice] { return keys.esc_held() || notice.dismissed(); }))
    std::fprintf(stderr, "core: running without the start-up lock\n");
}

// Builds the world of the command line and runs it. A failure that leaves the run is taken here
// while the modules are still loaded (the exception may be an object of a module's code); the
// object manager, every object and then the modules are gone before the caller reports it. The
// cause of a failure, in one line for the user, goes to cause; result receives the run's result.
bool Run(const std::string& line, errors::h_except& failure, std::string& cause, int32_t& result) {
  const host::t_command_line parts = host::SplitCommandLine(line);
  std::optional<h_objman> objman;
  bool ok = true;
  // Where the run stands when a failure leaves it.
  auto stage = [&] {
    if (!objman) return host::t_fatal_stage::CREATING;
    h_object* start = nullptr;
    if (parts.start_spec.empty() || objman->FindObject(parts.start_spec, &start) != 0 || !start)
      return host::t_fatal_stage::MISSING;
    return host::t_fatal_stage::RUNNING;
  };
  auto modules_loaded = [&] {
    if (!objman) return true;
    t_strings classes;
    objman->ListClasses(classes);
    return !classes.empty();
  };
  try {
    objman.emplace(parts.start_spec, parts.bin_folder);
    result = objman->Message(MSG_RUN, nullptr);
  } catch (const errors::h_except& e) {
    failure = errors::h_except(e.GetText(), e.GetCode());
    ok = false;
  } catch (...) {
    failure = errors::h_except("critical failure", errors::ERR_UNKNOWN);
    ok = false;
  }
  if (!ok) cause = host::FatalCause(failure, parts, stage(), modules_loaded());
  objman.reset();
  return ok;
}

// The usage text with the start objects the modules of the bin folder offer (the modules are
// loaded for it and unloaded again).
std::string Usage(const std::string& bin_folder) {
  t_strings classes;
  {
    h_objman man("", bin_folder);
    man.ListClasses(classes);
  }
  return host::UsageText(bin_folder, classes);
}

}  // namespace

int main(int argc, char** argv) {
  // Diagnostics go where CORE_LOG says (a file, or "-" for standard error); nowhere without it.
  core::SetLogFromEnvironment();
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  if (host::AsksForHelp(line)) {
    std::fputs(Usage(host::DEFAULT_BIN_FOLDER).c_str(), stdout);
    return 0;
  }
  plat::t_startup_lock lock(host::STARTUP_LOCK_NAME);
  // A host started on a lent lock (a level generated for the host that started it) runs at once.
  if (!lock.adopt_lent()) WaitForPreviousInstance(lock);
  plat::t_startup_lock::set_lendable(&lock);
  // On a desktop every window and dialog is shown there and waits for the person. Asked for
  // pictures of the windows (CORE_WINDOW_PICTURES names a folder) without a desktop, they are
  // drawn on the toolkit's offscreen platform and everything else stays headless.
  const char* pictures = std::getenv("CORE_WINDOW_PICTURES");
  const bool want_pictures = pictures && *pictures && plat::desktop_built();
  if (plat::desktop_wanted() || want_pictures) {
    const bool person = plat::desktop_wanted();
    if (!person) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string error;
    if (!plat::start_desktop(person, error))
      core::Notice("desktop: the windows stay headless (" + error + ")");
    else if (want_pictures)
      plat::set_desktop_pictures(pictures);
  }

  // What the run did, for the line that ends it: its files in the game folder, its times.
  const host::t_file_times files_before = host::ListFileTimes(".");
  const auto wall_start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();

  errors::h_except failure;
  std::string cause;
  int32_t result = 0;
  if (Run(line, failure, cause, result)) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    core::Notice(host::RunSummary(host::SplitCommandLine(line).start_spec, wall, cpu, result != 0,
                                  host::FilesWritten(files_before, host::ListFileTimes("."))));
  } else {
    // A bare host whose default start object is not offered: how it is used, before the report.
    if (Trimmed(line, " \t").empty()) std::fputs(Usage(host::DEFAULT_BIN_FOLDER).c_str(), stderr);
    // The cause for the user; the report's path follows on the next line.
    core::Notice(cause);
    host::ReportFatalError(failure);
  }
  plat::stop_desktop();
  lock.release();
  // A start object whose run returned a failure (the archive manager when a key failed) ends
  // the host with status 2; 1 is the fatal report's.
  return result == 0 ? 0 : 2;
}
