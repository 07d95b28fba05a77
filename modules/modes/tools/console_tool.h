// What the console tools share: the console each opens for its lines, the line output and the
// prompt that ends a run with a key wait.
#pragma once

#include <cstdint>
#include <string>

#include "console.h"

// The console state a tool object keeps.
struct t_tool_console {
  int32_t opened = 0;                       // non-zero once this object opened the console
  plat::t_console_handle input = nullptr;   // null until opened
  plat::t_console_handle output = nullptr;  // null until opened
};

// The prompt that ends a tool's run.
inline constexpr const char* TOOL_END_PROMPT = "Work terminated.\nPress any key to exit.";

// Opens the console once: a second call reuses what the first opened.
void open_tool_console(t_tool_console& console);
// Writes the text and a line break; dropped when no output is open.
void write_tool_line(const t_tool_console& console, const std::string& text);
// Waits for a key: reads bytes until a non-zero one arrives or the input ends (so a run
// without input never waits forever); a zero byte is followed by a 10 ms pause.
void wait_tool_key(const t_tool_console& console);
// Ends the run of a tool that opened its console: the prompt and the key wait when both
// handles are open, then the console is given up.
void close_tool_console(t_tool_console& console);
