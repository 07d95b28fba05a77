/*
 * Forks child processes and turns the way they end into plain results. The pid from start_process
 * goes to wait_process, which polls and reaps it; reaping uses up the status, so a pid is waited
 * for once. write_against_held_lock reaps its own child, which a pipe holds back until the parent
 * has tried for the lock.
 */
#include "child_process.h"

#include "file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace test_support {

pid_t start_process(const std::vector<std::string>& args, const std::string& folder, const std::string& in_file,
                    const std::string& out_file, const std::string& err_file) {
  // argv points into these copies, so they must stay unchanged until execv. args needs at least
  // the program's path.
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Opened before chdir, so relative stream names start from the caller's folder, but a relative
    // argv[0] from the new one.
    int in = open(in_file.c_str(), O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // One shared descriptor keeps one file offset; two separate opens would overwrite each other's
    // output.
    int err = err_file == out_file ? out : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int wait_process(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st = 0;
    const pid_t got = waitpid(pid, &st, WNOHANG);
    // A child ended by SIGKILL (9) gives 137.
    if (got == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    // No such child (already reaped): its status is lost, and waiting longer cannot bring it back.
    if (got < 0 && errno == ECHILD) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool write_against_held_lock(const std::string& path, const std::function<bool()>& writer,
                             const std::function<void()>& meanwhile) {
  int go[2];
  if (::pipe(go) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    char c = 0;
    ::close(go[1]);
    const bool started = ::read(go[0], &c, 1) == 1;
    _exit(started && writer() ? 0 : 1);
  }
  ::close(go[0]);
  bool held = false;
  {
    plat::t_file_lock lock(path);
    held = lock.held();
    const bool told = ::write(go[1], "g", 1) == 1;
    // Time for a writer that took no lock to have read and written already.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (held && told) meanwhile();
  }
  ::close(go[1]);
  // The lock's scope has ended by now; waiting inside it could hang on a writer blocked on that
  // lock.
  int status = 0;
  return ::waitpid(child, &status, 0) == child && held && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
