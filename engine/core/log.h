// The diagnostics sink: where objects' log lines and the readers' reasons for refusing input go.
//
// Off by default: nothing is written and h_objman::Log keeps returning 1. The host turns it on
// from the environment variable CORE_LOG: a file name (lines are appended to it) or "-" for
// standard error. Each module library carries its own copy of the engine, so every copy takes
// the same setting from the environment the first time it logs; a sink set with SetLogSink wins
// over the environment in the copy that sets it (tests capture lines that way).
//
// A line is "<source>: <text>", written whole with one write, without further formatting.
//
//   core::LogLine("i_env:env", "grid cache: damaged record height");
//   if (core::LogEnabled()) core::LogLine(source, ExpensiveText());
#pragma once

#include <functional>
#include <string_view>

namespace core {

// Receives one line without its line end.
using t_log_sink = std::function<void(std::string_view line)>;

// Sends lines to the sink; an empty sink turns logging off. Settles the choice: the environment
// is no longer consulted by this copy of the engine.
void SetLogSink(t_log_sink sink);

// Sets the sink from CORE_LOG (unset or empty: off). The host calls it at start.
void SetLogFromEnvironment();

// True when lines go somewhere: callers may skip building a line nobody reads.
bool LogEnabled();

// Writes "<source>: <text>" when logging is on; an empty source writes the text alone.
void LogLine(std::string_view source, std::string_view text);

}  // namespace core
