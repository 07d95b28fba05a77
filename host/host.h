// The host program: splits its command line, waits for a previous host, runs the start object
// of an object manager and reports a fatal error in last_bug.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_except.h"

namespace host {

// The name of the lock that orders host processes.
inline constexpr const char* STARTUP_LOCK_NAME = "MAM2_RSAJ_HULA";
inline constexpr const char* DEFAULT_START_SPEC = "i_editmode:editmode";
inline constexpr const char* DEFAULT_BIN_FOLDER = "bin";
inline constexpr const char* FATAL_REPORT_FILE = "last_bug.txt";
// Milliseconds between two tries of the start-up lock.
inline constexpr int STARTUP_POLL_MS = 500;

struct t_command_line {
  std::string start_spec;
  std::string bin_folder;
};

// The start spec is the text before the first comma and the bin folder the text between the
// first and the second, each trimmed of blanks and tabs; an empty part with nothing after it
// takes its default. The rest is left to the modes.
t_command_line SplitCommandLine(const std::string& line);

// Whether the whole command line asks for the usage text: "--help", "-h" or "-?".
bool AsksForHelp(const std::string& line);

// The usage text: the command line's form, the start objects among the classes the modules of the
// bin folder offer (each with its command line and what it does) and where the README is.
std::string UsageText(const std::string& bin_folder, const std::vector<std::string>& classes);

// The advice text of a fatal error code (codes of 17 and above give the text of 16).
const std::string& FatalErrorText(uint32_t code);

// The bytes of last_bug.txt for an error code.
std::string FatalReport(int32_t code);

// Where a fatal error left the run: while the object manager created the start object, after
// it created nothing, or in the start object's run.
enum class t_fatal_stage { CREATING, MISSING, RUNNING };

// The cause of a fatal error in one line for standard error, beside the report's path: the
// error's code and text, the start spec and, when nothing was created, the bin folder searched
// (absolute) and whether any module library loaded from it. last_bug.txt keeps its fixed text;
// this line is for the user who ran the host.
std::string FatalCause(const errors::h_except& error, const t_command_line& parts, t_fatal_stage stage,
                       bool modules_loaded);

// Writes last_bug.txt, shows it to the user and ends the process with status 1.
[[noreturn]] void ReportFatalError(const errors::h_except& error);

}  // namespace host
