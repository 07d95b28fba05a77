#include "startup_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace plat {

namespace {
t_startup_lock* g_lendable = nullptr;
}  // namespace

void t_startup_lock::set_lendable(t_startup_lock* lock) { g_lendable = lock; }

t_startup_lock* t_startup_lock::lendable() { return g_lendable && g_lendable->held() ? g_lendable : nullptr; }

std::string t_startup_lock::lend_value() const {
  struct stat st;
  if (!m_held || ::fstat(m_fd, &st) != 0) return {};
  return std::to_string(m_fd) + ":" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

bool t_startup_lock::adopt_lent() {
  const char* value = std::getenv(LEND_VARIABLE);
  if (!value) return false;
  const std::string text = value;
  // The variable speaks for this process alone: programs this one starts never see it.
  ::unsetenv(LEND_VARIABLE);
  if (m_held || m_path.empty()) return false;
  int fd = -1;
  unsigned long long device = 0, inode = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%d:%llu:%llu%c", &fd, &device, &inode, &end) != 3 || fd < 0) return false;
  // The descriptor must lead to this lock's own file; anything else is not taken (nor closed:
  // it is not ours).
  struct stat got, own;
  if (::fstat(fd, &got) != 0 || !S_ISREG(got.st_mode) || got.st_dev != device || got.st_ino != inode) return false;
  if (::lstat(m_path.c_str(), &own) != 0 || own.st_dev != got.st_dev || own.st_ino != got.st_ino) return false;
  // On the lender's own open file the lock is granted at once; when the lender has let it go,
  // this takes it anew or fails like any other try.
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return false;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
  m_held = true;
  m_borrowed = true;
  return true;
}

std::string t_startup_lock::folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  // The shared temporary folder is everyone's: the lock lives in a folder of this user's own
  // there, made for it and closed to others, so another user's file can neither block nor
  // break it.
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  const std::string own = (ec ? std::string("/tmp") : temp.string()) + "/ferrum-" + std::to_string(::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return {};
  return own;
}

t_startup_lock::t_startup_lock(const std::string& name) {
  const std::string dir = folder();
  if (!dir.empty()) m_path = dir + "/" + name;
}

t_startup_lock::~t_startup_lock() {
  if (g_lendable == this) g_lendable = nullptr;
  release();
  if (m_fd >= 0) ::close(m_fd);
}

bool t_startup_lock::open_file() {
  if (m_fd >= 0) return true;
  if (m_path.empty()) return false;
  // Close-on-exec: a program started by the holder must not keep the lock alive. No symbolic
  // link is followed, and only the user may read the file.
  m_fd = ::open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return m_fd >= 0;
}

bool t_startup_lock::try_acquire() {
  if (m_held) return true;
  if (!open_file()) return false;
  int r;
  do {
    r = ::flock(m_fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  m_held = r == 0;
  return m_held;
}

bool t_startup_lock::acquire(int step_ms, const std::function<bool()>& give_up) {
  for (;;) {
    if (try_acquire()) return true;
    if (m_fd < 0) return false;  // no lock file can be made: nothing to wait for
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    if (give_up && give_up()) return false;
  }
}

void t_startup_lock::release() {
  if (!m_held) return;
  // A borrowed lock is the lender's too: unlocking it would free it under the lender's feet.
  if (!m_borrowed) ::flock(m_fd, LOCK_UN);
  m_held = false;
}

}  // namespace plat
