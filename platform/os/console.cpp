/*
 * Reads and writes the console through descriptors 0 and 1. A handle points to one of two static
 * streams, or is null if its descriptor was closed when asked for; reading and writing treat null
 * as failure.
 */
#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace plat {

struct t_console_stream {
  int fd;
};

namespace {

t_console_stream g_input{0};
t_console_stream g_output{1};

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

bool open_console() { return descriptor_open(1); }

void free_console() {}

t_console_handle console_input() { return descriptor_open(0) ? &g_input : nullptr; }

t_console_handle console_output() { return descriptor_open(1) ? &g_output : nullptr; }

bool console_write(t_console_handle handle, std::string_view text) {
  if (!handle) return false;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(handle->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the text; the next round continues after it.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

t_read_result console_read_byte(t_console_handle handle, uint8_t* byte) {
  if (!handle) return READ_ENDED;
  for (;;) {
    ssize_t n = ::read(handle->fd, byte, 1);
    if (n == 1) return READ_BYTE;
    if (n < 0 && errno == EINTR) continue;
    // End of input and read errors look the same to the caller.
    return READ_ENDED;
  }
}

void sleep_ms(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted sleep leaves the remaining time in `ts`.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

}  // namespace plat
