// Keys read from the terminal, in place of the keyboard's asynchronous key state. Only when
// standard input is a terminal of which this process is in the foreground: the terminal is put
// in non-canonical mode without echo while the reader lives, and restored afterwards. Anywhere
// else (a pipe, a file, no terminal, a background job) no key is ever held.
#pragma once

#include <termios.h>

namespace plat {

// Windows virtual-key code of Esc, as stored in files and payloads.
inline constexpr int VK_KEY_ESCAPE = 0x1B;

class t_key_reader {
 public:
  t_key_reader();
  ~t_key_reader();
  t_key_reader(const t_key_reader&) = delete;
  t_key_reader& operator=(const t_key_reader&) = delete;

  // Whether keys can be read at all.
  bool active() const { return m_active; }
  // Whether Esc was pressed since the last call. Pending keys are consumed; an escape sequence
  // (an arrow or function key) is not Esc.
  bool esc_held();

 private:
  bool m_active = false;
  termios m_saved{};
};

}  // namespace plat
