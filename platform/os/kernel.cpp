#include "kernel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace plat {

t_module_handle load_module(const std::string& path, std::string* error) {
  std::string p = native_path(path);
  if (p.find('/') == std::string::npos) p = "./" + p;
  // Opening a pipe or a device would wait or read without end: only plain files are modules.
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a module library file";
    return nullptr;
  }
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && error) {
    const char* e = dlerror();
    *error = e ? e : "cannot load module";
  }
  return h;
}

void* module_symbol(t_module_handle module, const char* name) {
  if (!module) return nullptr;
  return dlsym(module, name);
}

void unload_module(t_module_handle module) {
  if (module) dlclose(module);
}

std::string native_path(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

static inline unsigned char fold(char c) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Iterative matcher with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      break;
    }
  }
  if (n == name.size()) {
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
    // "name" against "*.*": a trailing ".*" matches a name that has no extension at all.
    if (pattern.substr(p) == ".*" && name.find('.') == std::string_view::npos) return true;
  }
  return false;
}

std::vector<t_find_entry> find_files(const std::string& folder, std::string_view pattern) {
  std::vector<t_find_entry> out;
  std::string dir = folder.empty() ? std::string(".") : native_path(folder);
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (!wildcard_match(pattern, name)) continue;
    t_find_entry entry;
    entry.name = std::string(name);
    struct stat st;
    if (stat((base + entry.name).c_str(), &st) == 0) {
      entry.is_folder = S_ISDIR(st.st_mode);
      entry.is_regular = S_ISREG(st.st_mode);
      entry.device = static_cast<uint64_t>(st.st_dev);
      entry.inode = static_cast<uint64_t>(st.st_ino);
    } else {
      // A dangling link: listed, but neither a folder nor a file that can be read.
      entry.is_folder = false;
    }
    out.push_back(std::move(entry));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const t_find_entry& a, const t_find_entry& b) { return a.name < b.name; });
  return out;
}

uint32_t get_file_attributes(const std::string& path) {
  struct stat st;
  if (stat(native_path(path).c_str(), &st) != 0) return FA_INVALID;
  if (S_ISDIR(st.st_mode)) return FA_DIRECTORY;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FA_READONLY;
  return FA_NORMAL;
}

bool set_file_attributes(const std::string& path, uint32_t attributes) {
  std::string p = native_path(path);
  struct stat st;
  // A link's target is not the named file: its permissions are left alone.
  if (lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & FA_READONLY)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return chmod(p.c_str(), mode) == 0;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(native_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(const std::string& path) {
  struct stat st;
  return stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_identity(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat st;
  if (stat(path.empty() ? "." : native_path(path).c_str(), &st) != 0) return false;
  device = static_cast<uint64_t>(st.st_dev);
  inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool same_file(const std::string& a, const std::string& b) {
  uint64_t device_a = 0, inode_a = 0, device_b = 0, inode_b = 0;
  return !a.empty() && !b.empty() && file_identity(a, device_a, inode_a) && file_identity(b, device_b, inode_b) &&
         device_a == device_b && inode_a == inode_b;
}

}  // namespace plat

namespace plat {

namespace {

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a file name ends as create_temp_beside names its files: ".tmp" and six letters or digits.
bool is_temp_name(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 11 || std::strncmp(name + n - 10, ".tmp", 4) != 0) return false;
  return std::all_of(name + n - 6, name + n, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files a killed writer left in the folder, once per folder and run. A
// writer holds a lock on its temporary file for as long as it writes it, and the kernel drops
// the lock when the writer dies: a temporary file whose lock can be taken has no writer.
void remove_stale_temps(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> cleaned;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!cleaned.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const uid_t me = ::getuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temp_name(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

int create_temp_beside(const std::string& path, std::string& temp) {
  const std::string target = native_path(path);
  remove_stale_temps(folder_of(target));
  std::string name = target + ".tmpXXXXXX";
  // mkstemp creates the file exclusively (O_EXCL): a link planted at the name is never followed.
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // Held until the descriptor is closed: the file is in use, not left behind.
  ::flock(fd, LOCK_EX | LOCK_NB);
  temp = name;
  return fd;
}

bool commit_temp(int fd, const std::string& temp, const std::string& path) {
  if (::fsync(fd) != 0) return false;
  const std::string target = native_path(path);
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  // The rename lives in the folder: flushing it makes the new name durable.
  int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool rename_to_new_name(const std::string& from, const std::string& to) {
  const std::string source = native_path(from), target = native_path(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second name (refused where one is already),
  // then the first removed.
  if (::link(source.c_str(), target.c_str()) != 0) return false;
  if (::unlink(source.c_str()) != 0) {
    const int reason = errno;
    ::unlink(target.c_str());
    errno = reason;
    return false;
  }
  return true;
}

std::string resolve_links(const std::string& path) {
  const std::string p = native_path(path);
  char* real = ::realpath(p.c_str(), nullptr);
  if (!real) return p;
  std::string out = real;
  std::free(real);
  return out;
}

bool write_file_replacing(const std::string& path, const void* data, size_t size, t_replace_mode mode_rule) {
  bool given = false;
  return write_file_replacing(
      path,
      [&](const void*& piece, size_t& piece_size) {
        piece = data;
        piece_size = given ? 0 : size;
        given = true;
        return true;
      },
      mode_rule);
}

bool write_file_replacing(const std::string& path, const t_piece_source& next_piece, t_replace_mode mode_rule) {
  std::string target = native_path(path);
  struct stat st;
  bool existed = stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  mode_t mode = existed ? (st.st_mode & 07777) : 0644;
  if (mode_rule == t_replace_mode::WRITABLE) mode |= S_IWUSR;
  std::string temp;
  int fd = create_temp_beside(target, temp);
  if (fd < 0) return false;
  bool ok = true;
  for (;;) {
    const void* piece = nullptr;
    size_t size = 0;
    if (!next_piece(piece, size) || !write_all(fd, piece, size)) {
      ok = false;
      break;
    }
    if (size == 0) break;
  }
  ok = ok && fchmod(fd, mode) == 0 && commit_temp(fd, temp, target);
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool read_file(const std::string& path, std::string& out, size_t max_size) {
  out.clear();
  // Opened without waiting, so a pipe at the path cannot hold the caller; refused below.
  int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_size;
  if (ok) {
    out.reserve(static_cast<size_t>(st.st_size));
    // Files whose size is not known in advance (those of /proc) or that grow are read in pieces
    // up to the cap.
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      if (n == 0) break;
      if (out.size() + static_cast<size_t>(n) > max_size) {
        ok = false;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

bool read_file_head(const std::string& path, std::string& out, size_t max_size) {
  out.clear();
  const int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    out.resize(std::min<uint64_t>(max_size, static_cast<uint64_t>(st.st_size)));
    size_t used = 0;
    while (used < out.size()) {
      const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      used += static_cast<size_t>(n);
    }
    out.resize(used);
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

std::string read_problem(const std::string& path) {
  const int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? std::string() : "not a regular file";
}

}  // namespace plat
