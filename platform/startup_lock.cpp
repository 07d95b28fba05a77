#include "startup_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace plat {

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
  ::flock(m_fd, LOCK_UN);
  m_held = false;
}

}  // namespace plat
