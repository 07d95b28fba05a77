// Processes: the process command line, starting a program from an argument vector (never
// through a shell), waiting for it, and opening a report for the user.
#pragma once

#include <string>
#include <vector>

#include "handles.h"

namespace plat {

// The command line of this process as the system reads it: the program path and the arguments,
// joined by blanks.
std::string command_line();

// Starts a program. argv[0] is the program: a path when it holds a '/', else a name looked up
// in PATH; the other entries are its arguments, passed unchanged. folder is the new process's
// working folder (empty: the current one); a relative program path is taken from the caller's
// current folder. With a handle, the process stays a child of this one and the handle receives
// it, for wait_process; without, it is left to run on its own and nothing remains to wait for.
// false when the program could not be started (the handle is then 0).
bool start_process(const std::vector<std::string>& argv, const std::string& folder, t_process* handle);

// What a started program inherits beyond the standard streams: one open descriptor (kept open
// across the start, at the same number) and one environment variable "name=value" naming it.
struct t_inherit {
  int descriptor = -1;
  std::string variable;
  std::string value;
};
// start_process, handing the program what inherit names (null: nothing).
bool start_process(const std::vector<std::string>& argv, const std::string& folder, t_process* handle,
                   const t_inherit* inherit);

// The program path of this process's command line (its first argument), as command_line
// begins with it.
std::string command_line_program();

// Waits up to timeout_ms (negative: without limit) for a process started with a handle. true
// when it has ended: its exit status (128 + the signal number when a signal ended it) goes to
// *status when given, and the handle is spent.
bool wait_process(t_process handle, int timeout_ms, int* status = nullptr);

// Ends a process started with a handle at once (the handle stays valid for wait_process).
bool kill_process(t_process handle);

// The program a Windows-style program name stands for: '\' becomes '/', and a ".exe" ending is
// dropped when the file only exists without it ("bin\core.exe" is "bin/core").
std::string program_path(const std::string& file);

// Whether the path is a file this process may run.
bool is_executable(const std::string& path);

// Shows a report to the user: starts the viewer named by the setting REPORT_VIEWER_VALUE of the
// key REPORT_VIEWER_KEY with the report's path as its one argument; when none is set and a person
// is present at the desktop (ui_desktop.h), the desktop's opener (xdg-open); when neither starts,
// prints the report's full path on standard error. true when a viewer started.
bool open_report(const std::string& path);

inline constexpr const char* REPORT_VIEWER_KEY = "SOFTWARE\\Ferrum";
inline constexpr const char* REPORT_VIEWER_VALUE = "ReportViewer";

}  // namespace plat
