// The terminal's Esc reader, through a pseudo-terminal that is the reading process's controlling
// terminal and standard input: the terminal is raw while the reader lives and canonical again
// after it; an arrow key's escape sequence is no Esc, a lone Esc is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "keyboard.h"

namespace keyboard_test {

// Waits until the descriptor has something to read (at most the time); false otherwise.
bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

// What the reading process reports, a byte each: whether the reader is active, what esc_held
// said after the first input and after the second, and whether the terminal is canonical again
// once the reader is gone.
void ReadKeys(int terminal, int report) {
  ::setsid();
  if (::ioctl(terminal, TIOCSCTTY, 0) != 0 || ::dup2(terminal, STDIN_FILENO) < 0) ::_exit(2);
  char said[4] = {0, 0, 0, 0};
  {
    plat::t_key_reader reader;
    said[0] = reader.active() ? 1 : 0;
    if (::write(report, said, 1) != 1) ::_exit(2);
    for (int i = 1; i <= 2; ++i) {
      if (!Readable(STDIN_FILENO, 30000)) ::_exit(3);
      said[i] = reader.esc_held() ? 1 : 0;
      if (::write(report, said + i, 1) != 1) ::_exit(2);
    }
  }
  termios now{};
  said[3] = ::tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) && (now.c_lflag & ECHO) ? 1 : 0;
  ::_exit(::write(report, said + 3, 1) == 1 ? 0 : 2);
}

// The next byte the reading process reports, or -1 when none comes in time.
int Next(int report) {
  char c = 0;
  return Readable(report, 30000) && ::read(report, &c, 1) == 1 ? c : -1;
}

TEST(KeyReaderTest, EscFromTheTerminalAloneEndsTheWaitAndTheTerminalIsRestored) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(master);
    ::close(pipe_fds[0]);
    ReadKeys(terminal, pipe_fds[1]);
  }
  ::close(terminal);
  ::close(pipe_fds[1]);
  const int report = pipe_fds[0];
  EXPECT_EQ(Next(report), 1) << "the reader is not active on its terminal";
  // An arrow key (Up) sends its sequence: no Esc.
  ASSERT_EQ(::write(master, "\x1b[A", 3), 3);
  EXPECT_EQ(Next(report), 0) << "an arrow key read as Esc";
  // A letter and then Esc alone.
  ASSERT_EQ(::write(master, "x\x1b", 2), 2);
  EXPECT_EQ(Next(report), 1) << "Esc was not read";
  EXPECT_EQ(Next(report), 1) << "the terminal is not canonical with echo again";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(report);
  ::close(master);
}

TEST(KeyReaderTest, NoTerminalNoKeys) {
  // Standard input a pipe with an Esc in it: the reader reads nothing.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "\x1b", 1), 1);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(::dup2(fds[0], STDIN_FILENO), 0);
  {
    plat::t_key_reader reader;
    EXPECT_FALSE(reader.active());
    EXPECT_FALSE(reader.esc_held());
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace keyboard_test
