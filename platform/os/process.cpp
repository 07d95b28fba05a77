#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <thread>

extern char** environ;

#include "kernel.h"
#include "settings.h"
#include "ui_desktop.h"

namespace plat {

std::string command_line() {
  std::string raw;
  // The kernel never gives a process a command line longer than this.
  constexpr size_t MAX_COMMAND_LINE = 64u << 20;
  if (!read_file("/proc/self/cmdline", raw, MAX_COMMAND_LINE)) return {};
  if (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char& c : raw)
    if (c == '\0') c = ' ';
  return raw;
}

std::string command_line_program() {
  std::string raw;
  constexpr size_t MAX_COMMAND_LINE = 64u << 20;
  if (!read_file("/proc/self/cmdline", raw, MAX_COMMAND_LINE)) return {};
  return raw.substr(0, raw.find('\0'));
}

namespace {

// Writes the whole buffer to a descriptor; only async-signal-safe calls (used after fork).
void write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

// In a child after fork: changes folder and runs the program; reports errno through the pipe
// when that fails. Only async-signal-safe calls.
// With an environment, the program runs with it and the descriptor (when not -1) stays open.
[[noreturn]] void exec_child(const char* folder, const char* program, bool search, char* const* argv, int report,
                             char* const* env = nullptr, int keep = -1) {
  if ((folder && ::chdir(folder) != 0) || (keep >= 0 && ::fcntl(keep, F_SETFD, 0) != 0)) {
    int e = errno;
    write_all(report, &e, sizeof e);
    _exit(127);
  }
  if (env && search)
    ::execvpe(program, argv, env);
  else if (env)
    ::execve(program, argv, env);
  else if (search)
    ::execvp(program, argv);
  else
    ::execv(program, argv);
  int e = errno;
  write_all(report, &e, sizeof e);
  _exit(127);
}

}  // namespace

bool start_process(const std::vector<std::string>& argv, const std::string& folder, t_process* handle) {
  return start_process(argv, folder, handle, nullptr);
}

bool start_process(const std::vector<std::string>& argv, const std::string& folder, t_process* handle,
                   const t_inherit* inherit) {
  if (handle) *handle = 0;
  if (argv.empty() || argv[0].empty()) return false;
  std::string program = native_path(argv[0]);
  const bool search = program.find('/') == std::string::npos;
  // The working folder changes before the program is found: make a relative path absolute.
  if (!search && !folder.empty() && program[0] != '/') {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(program, ec);
    if (!ec) program = abs.string();
  }
  const std::string dir = native_path(folder);

  // Everything the child needs is built before fork.
  std::vector<std::string> args(argv);
  args[0] = native_path(argv[0]);
  std::vector<char*> cargv;
  for (std::string& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const char* cfolder = dir.empty() ? nullptr : dir.c_str();
  // The inherited environment: this process's, with the variable set.
  std::vector<std::string> env_texts;
  std::vector<char*> cenv;
  int keep = -1;
  if (inherit) {
    keep = inherit->descriptor;
    const std::string prefix = inherit->variable + "=";
    for (char** e = environ; e && *e; ++e)
      if (std::string_view(*e).substr(0, prefix.size()) != prefix) env_texts.emplace_back(*e);
    if (!inherit->variable.empty()) env_texts.push_back(prefix + inherit->value);
    for (std::string& e : env_texts) cenv.push_back(e.data());
    cenv.push_back(nullptr);
  }
  char* const* penv = inherit ? cenv.data() : nullptr;

  // A close-on-exec pipe tells whether the program was started: it closes without data when
  // exec succeeds, and carries errno when it fails.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;

  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    if (handle) exec_child(cfolder, program.c_str(), search, cargv.data(), report[1], penv, keep);
    // Left to run on its own: a grandchild runs the program, so no zombie remains here.
    pid_t grandchild = ::fork();
    if (grandchild == 0) exec_child(cfolder, program.c_str(), search, cargv.data(), report[1], penv, keep);
    if (grandchild < 0) {
      int e = errno;
      write_all(report[1], &e, sizeof e);
    }
    _exit(0);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  bool started = got == 0;
  if (!handle) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return started;
  }
  if (!started) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return false;
  }
  *handle = static_cast<t_process>(pid);
  return true;
}

bool wait_process(t_process handle, int timeout_ms, int* status) {
  if (handle <= 0) return false;
  const pid_t pid = static_cast<pid_t>(handle);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, timeout_ms < 0 ? 0 : WNOHANG);
    if (r == pid) {
      if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool kill_process(t_process handle) {
  if (handle <= 0) return false;
  return ::kill(static_cast<pid_t>(handle), SIGKILL) == 0;
}

std::string program_path(const std::string& file) {
  std::string path = native_path(file);
  if (path.size() > 4) {
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".exe" && !file_exists(path)) {
      std::string stem = path.substr(0, path.size() - 4);
      if (file_exists(stem)) return stem;
    }
  }
  return path;
}

bool is_executable(const std::string& path) {
  std::string p = native_path(path);
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool open_report(const std::string& path) {
  std::string viewer;
  if (settings_get_string(REPORT_VIEWER_KEY, REPORT_VIEWER_VALUE, viewer) && !viewer.empty() &&
      start_process({viewer, native_path(path)}, "", nullptr))
    return true;
  // Before a person on a desktop, with no viewer chosen, the desktop's own opener shows it.
  if (person_present() && viewer.empty() && start_process({"xdg-open", native_path(path)}, "", nullptr)) return true;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(native_path(path), ec);
  std::string shown = ec ? native_path(path) : full.string();
  std::fprintf(stderr, "%s\n", shown.c_str());
  std::fflush(stderr);
  return false;
}

}  // namespace plat
