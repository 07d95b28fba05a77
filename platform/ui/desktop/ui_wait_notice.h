// A notice on the desktop that the person can dismiss: while the host waits for another host's
// start-up lock, a small message window says so with a "Run now" button. Shown only where the
// caller says a window may open (screen_wanted: a display named, CORE_HEADLESS not 1) in a build
// with SDL2; anywhere else it is never shown and never dismissed.
//
// The message window lives in a child process of its own (the toolkit's modal box blocks the
// thread that shows it, and the host must go on polling its lock): the child ends when the person
// answers, and the notice ends it when the wait ends first.
#pragma once

#include <string>

namespace plat {

class t_wait_notice {
 public:
  // Shows the notice with that title, text and button when wanted.
  t_wait_notice(bool wanted, const std::string& title, const std::string& text, const std::string& button);
  ~t_wait_notice();
  t_wait_notice(const t_wait_notice&) = delete;
  t_wait_notice& operator=(const t_wait_notice&) = delete;

  // Whether the notice is on the desktop (or was, until the person answered it).
  bool shown() const { return m_shown; }
  // Whether the person answered it (the button, Enter, Esc or the window's close box).
  bool dismissed();

 private:
  int m_child = -1;
  bool m_shown = false;
  bool m_dismissed = false;
};

}  // namespace plat
