// An exclusive lock held across a read-modify-write of one file, between processes and threads:
// a flock on the file "<path>.lock" beside it. The file itself is replaced by a rename on every
// write, so a lock on it would follow the old file; the lock file is never renamed, and it is
// removed when the lock is let go, so that nothing is left beside the file between writes.
// A holder removes the lock file before it lets go: one who was waiting on the removed file and
// then gets it finds that the name now names another file (or none) and takes the lock again.
// Readers need no lock, since a reader sees the old file or the new one.
#pragma once

#include <string>

namespace plat {

class t_file_lock {
 public:
  // Waits until the lock is held. A lock file that cannot be made leaves the lock not held
  // (held() false): the caller decides whether to write without it.
  explicit t_file_lock(const std::string& path);
  ~t_file_lock();
  t_file_lock(const t_file_lock&) = delete;
  t_file_lock& operator=(const t_file_lock&) = delete;
  bool held() const { return m_fd >= 0; }

 private:
  std::string m_lock_path;
  int m_fd = -1;
};

}  // namespace plat
