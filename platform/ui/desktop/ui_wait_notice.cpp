#include "ui_wait_notice.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef CORE_HAVE_SDL
#include <SDL.h>
#endif

namespace plat {

namespace {

// The child's exit status when the person answered, and when the box could not be shown.
constexpr int ANSWERED = 0, NOT_SHOWN = 3;

}  // namespace

t_wait_notice::t_wait_notice(bool wanted, const std::string& title, const std::string& text,
                             const std::string& button) {
#ifdef CORE_HAVE_SDL
  if (!wanted) return;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    // The notice goes with the host, and holds none of its files (the start-up lock among them).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(NOT_SHOWN);
    // A group of its own, so that whatever the toolkit starts for the box ends with it.
    ::setpgid(0, 0);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, button.c_str()}};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = buttons;
    int answer = -1;
    ::_exit(SDL_ShowMessageBox(&box, &answer) == 0 ? ANSWERED : NOT_SHOWN);
  }
  ::setpgid(child, child);
  m_child = child;
  m_shown = true;
#else
  (void)wanted;
  (void)title;
  (void)text;
  (void)button;
#endif
}

t_wait_notice::~t_wait_notice() {
  if (m_child <= 0) return;
  int status = 0;
  if (::waitpid(m_child, &status, WNOHANG) == 0) {
    ::kill(-m_child, SIGTERM);
    ::kill(m_child, SIGTERM);
    ::waitpid(m_child, &status, 0);
  }
}

bool t_wait_notice::dismissed() {
  if (m_dismissed || m_child <= 0) return m_dismissed;
  int status = 0;
  const pid_t ended = ::waitpid(m_child, &status, WNOHANG);
  if (ended == m_child) {
    m_dismissed = WIFEXITED(status) && WEXITSTATUS(status) == ANSWERED;
    m_child = 0;
  } else if (ended < 0) {
    m_child = 0;
  }
  return m_dismissed;
}

}  // namespace plat
