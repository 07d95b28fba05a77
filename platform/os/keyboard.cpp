#include "keyboard.h"

#include <poll.h>
#include <unistd.h>

namespace plat {

t_key_reader::t_key_reader() {
  if (!::isatty(STDIN_FILENO)) return;
  // A background job that touched the terminal would be stopped.
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  if (::tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
  termios raw = m_saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  m_active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

t_key_reader::~t_key_reader() {
  if (m_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
}

bool t_key_reader::esc_held() {
  if (!m_active) return false;
  bool esc = false;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    unsigned char buf[64];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != 0x1B) continue;
      // ESC followed by '[' or 'O' in the same read starts the sequence of another key.
      bool sequence = i + 1 < n && (buf[i + 1] == '[' || buf[i + 1] == 'O');
      if (!sequence) esc = true;
    }
  }
  return esc;
}

}  // namespace plat
