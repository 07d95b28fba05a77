/*
 * Carries out file steps with POSIX calls on native paths and reports each result as a bool. The
 * folder steps and the link test share one trimming of trailing separators, so they judge the
 * entry itself. Removing what is already gone succeeds, which lets a list run twice.
 */
#include "patch_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "kernel.h"

namespace {

// Closes a descriptor when it goes out of scope.
struct t_fd {
  int fd = -1;
  ~t_fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as failure; otherwise the loop would never end.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The native path without trailing separators: "dir/" would lead through a link named dir.
std::string folder_path(const std::string& path) {
  // "dir//" becomes "dir", while "/" alone is kept.
  std::string p = plat::native_path(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

bool patch_copy_file(const std::string& source, const std::string& destination, t_copy_stats* stats) {
  const std::string from = plat::native_path(source), to = plat::native_path(destination);
  // Non-blocking, so that opening a pipe does not wait for a writer; it is refused right after.
  t_fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (in.fd < 0) return false;
  struct stat st;
  // The open descriptor is examined, not the path, so the file checked is the one read.
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ::fcntl(in.fd, F_SETFL, 0);
  std::string temp;
  t_fd out{plat::create_temp_beside(to, temp)};
  if (out.fd < 0) return false;
  // Set on the descriptor because fchmod, unlike a mode given at creation, ignores the umask.
  bool ok = ::fchmod(out.fd, st.st_mode & 07777) == 0;
  // A 300-byte file gets a 300-byte buffer, a 10 MiB file one of 4 MiB; an empty file still gets
  // one byte, so read can report the end.
  std::vector<char> buffer(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(st.st_size), PATCH_COPY_CHUNK)));
  while (ok) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (stats) {
      ++stats->chunks;
      stats->largest = std::max(stats->largest, static_cast<size_t>(n));
    }
    ok = write_all(out.fd, buffer.data(), static_cast<size_t>(n));
  }
  if (ok) ok = plat::commit_temp(out.fd, temp, to);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool patch_remove_file(const std::string& path) {
  return ::unlink(plat::native_path(path).c_str()) == 0 || errno == ENOENT;
}

bool patch_create_folder(const std::string& path) {
  const std::string p = folder_path(path);
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  // errno is tested first, before the calls after it can overwrite it.
  return errno == EEXIST && !patch_is_link(p) && plat::folder_exists(p);
}

bool patch_remove_folder(const std::string& path) {
  const std::string p = folder_path(path);
  if (patch_is_link(p)) return false;
  return ::rmdir(p.c_str()) == 0 || errno == ENOENT;
}

bool patch_is_link(const std::string& path) {
  struct stat st;
  return ::lstat(folder_path(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
