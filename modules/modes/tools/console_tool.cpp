/*
 * Keeps a tool's console state in the caller's struct: opening fills the handles, writing and
 * waiting use them, closing clears them.
 */
#include "console_tool.h"

void open_tool_console(t_tool_console& console) {
  if (console.opened) return;
  // A failed open leaves 0 here, so the next call tries again.
  console.opened = plat::open_console() ? 1 : 0;
  if (console.opened) {
    console.input = plat::console_input();
    console.output = plat::console_output();
  }
}

void write_tool_line(const t_tool_console& console, const std::string& text) {
  if (!console.output) return;
  plat::console_write(console.output, text);
  plat::console_write(console.output, "\n");
}

void wait_tool_key(const t_tool_console& console) {
  for (;;) {
    uint8_t key = 0;
    if (plat::console_read_byte(console.input, &key) == plat::READ_ENDED) return;
    if (key != 0) return;
    plat::sleep_ms(10);
  }
}

void close_tool_console(t_tool_console& console) {
  if (console.input && console.output) {
    write_tool_line(console, TOOL_END_PROMPT);
    wait_tool_key(console);
  }
  if (console.opened) plat::free_console();
  // Cleared so that a second close does nothing and a later open starts afresh.
  console = t_tool_console{};
}
