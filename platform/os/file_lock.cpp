#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel.h"

namespace plat {

// Whether the descriptor's file is still the one the name stands for.
static bool still_named(int fd, const std::string& name) {
  struct stat held {
  }, named{};
  if (::fstat(fd, &held) != 0 || ::stat(name.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

t_file_lock::t_file_lock(const std::string& path) {
  if (path.empty()) return;
  m_lock_path = native_path(path) + ".lock";
  for (;;) {
    m_fd = ::open(m_lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    int locked;
    while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {}
    if (locked != 0) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    // The holder before removed the file it locked: this lock is on a file nobody else finds.
    if (still_named(m_fd, m_lock_path)) return;
    ::close(m_fd);
  }
}

t_file_lock::~t_file_lock() {
  if (m_fd < 0) return;
  // Removed while still held, so that nobody takes a lock on a name about to go.
  ::unlink(m_lock_path.c_str());
  ::close(m_fd);  // closing the descriptor releases the lock
}

}  // namespace plat
