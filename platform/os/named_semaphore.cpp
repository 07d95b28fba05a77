#include "named_semaphore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "startup_lock.h"

namespace plat {

namespace {

// The count: one byte at the start of the file, '1' or anything else for 0.
constexpr char SIGNALLED_MARK = '1';
constexpr char CLEAR = '0';
constexpr int POLL_MS = 5;

int lock_file(int fd, int operation) {
  int r;
  do {
    r = ::flock(fd, operation | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r;
}

// A regular file of this user's, not a link (O_NOFOLLOW refuses one at the last step).
bool own_regular_file(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

bool write_count(int fd, char value) { return ::pwrite(fd, &value, 1, 0) == 1; }

bool read_count(int fd, char& value) { return ::pread(fd, &value, 1, 0) == 1; }

}  // namespace

std::string t_named_semaphore::path_of(const std::string& name) {
  const std::string folder = t_startup_lock::folder();
  if (folder.empty()) return {};
  std::string file = "sem-";
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' ||
        u == '-') {
      file += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      file += hex;
    }
  }
  return folder + "/" + file;
}

t_named_semaphore::t_create t_named_semaphore::create(const std::string& name) {
  close();
  const std::string path = path_of(name);
  if (path.empty()) return t_create::FAILED;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return t_create::FAILED;
  if (!own_regular_file(fd)) {
    ::close(fd);
    return t_create::FAILED;
  }
  if (lock_file(fd, LOCK_EX) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? t_create::EXISTS : t_create::FAILED;
  }
  // A file left by a holder that died starts again at 0.
  if (!write_count(fd, CLEAR)) {
    ::close(fd);
    return t_create::FAILED;
  }
  m_fd = fd;
  return t_create::CREATED;
}

bool t_named_semaphore::open(const std::string& name) {
  close();
  const std::string path = path_of(name);
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A file whose creator has gone stands for no semaphore: a shared lock is then free to take.
  if (!own_regular_file(fd) || lock_file(fd, LOCK_SH) == 0 || errno != EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool t_named_semaphore::release() {
  char value = CLEAR;
  if (m_fd < 0 || !read_count(m_fd, value) || value == SIGNALLED_MARK) return false;
  return write_count(m_fd, SIGNALLED_MARK);
}

t_named_semaphore::t_wait t_named_semaphore::wait(int timeout_ms) {
  if (m_fd < 0) return t_wait::FAILED;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    char value = CLEAR;
    if (!read_count(m_fd, value)) return t_wait::FAILED;
    if (value == SIGNALLED_MARK) return write_count(m_fd, CLEAR) ? t_wait::SIGNALLED : t_wait::FAILED;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return t_wait::TIMED_OUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
  }
}

void t_named_semaphore::close() {
  if (m_fd < 0) return;
  ::close(m_fd);  // the creator's lock goes with its descriptor
  m_fd = -1;
}

}  // namespace plat
