// Console area of the platform layer: the text console a command-line tool writes its lines to
// and reads its closing key from. The process's standard output and standard input stand in for
// a console window of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// One end of the console (null: none).
struct t_console_stream;
using t_console_handle = t_console_stream*;

// Opens the console: true when the process has a standard output to write to.
bool open_console();
// Gives the console up again; the standard streams stay as they are.
void free_console();

// The console's input and output; null when the process lacks that standard stream.
t_console_handle console_input();
t_console_handle console_output();

// Writes the bytes whole; false when they could not be written.
bool console_write(t_console_handle handle, std::string_view text);

enum t_read_result : int32_t {
  READ_ENDED = 0,  // the input has ended (or cannot be read any more)
  READ_BYTE = 1,   // one byte was read
};
// Reads one byte, waiting until one arrives or the input ends.
t_read_result console_read_byte(t_console_handle handle, uint8_t* byte);

// Pauses the calling thread.
void sleep_ms(uint32_t ms);

}  // namespace plat
