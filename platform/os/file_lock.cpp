#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kernel.h"

namespace plat {

t_file_lock::t_file_lock(const std::string& path) {
  if (path.empty()) return;
  m_fd = ::open((native_path(path) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0) return;
  while (::flock(m_fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(m_fd);
    m_fd = -1;
    return;
  }
}

t_file_lock::~t_file_lock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the descriptor releases the lock
}

}  // namespace plat
