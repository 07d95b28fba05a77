/*
 * Offers module loading, wildcard file search, file attributes and whole-file reading and writing
 * over POSIX calls. Paths given by callers pass through native_path first, so backslashes work as
 * separators. Failures come back as a null handle, false, FA_INVALID or an empty list. The
 * functions share no state; a handle from load_module goes to module_symbol and, last, to
 * unload_module, while find_files filters directory entries through wildcard_match.
 */
#include "kernel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace plat {

t_module_handle load_module(const std::string& path, std::string* error) {
  std::string p = native_path(path);
  // dlopen searches the library directories for a name without a slash; the prefix makes "mod.so"
  // mean the one in the current directory.
  if (p.find('/') == std::string::npos) p = "./" + p;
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

// tolower is undefined for negative values other than EOF, so a char above 127 has to become
// unsigned first.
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
      // On a mismatch the last star takes in one more character and matching resumes after it:
      // "*ab" against "aab" fails at the second character, then restarts from mark 1 and succeeds.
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
    // stat follows links, so a link to a folder counts as a folder; d_type is the fallback when
    // stat fails, as on a dangling link.
    if (stat((base + entry.name).c_str(), &st) == 0)
      entry.is_folder = S_ISDIR(st.st_mode);
    else
      entry.is_folder = (e->d_type == DT_DIR);
    out.push_back(std::move(entry));
  }
  closedir(d);
  std::sort(out.begin(), out.end(),
            [](const t_find_entry& a, const t_find_entry& b) { return a.name < b.name; });
  return out;
}

uint32_t get_file_attributes(const std::string& path) {
  struct stat st;
  if (stat(native_path(path).c_str(), &st) != 0) return FA_INVALID;
  if (S_ISDIR(st.st_mode)) return FA_DIRECTORY;
  // Read-only means that no write bit is set for owner, group or others: 0444 qualifies, 0464 does
  // not.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FA_READONLY;
  return FA_NORMAL;
}

bool set_file_attributes(const std::string& path, uint32_t attributes) {
  std::string p = native_path(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return false;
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

}  // namespace plat

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat {

bool write_file_replacing(const std::string& path, const void* data, size_t size) {
  std::string target = native_path(path);
  struct stat st;
  bool existed = stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  mode_t mode = existed ? (st.st_mode & 07777) : 0644;
  // The temporary file sits beside the target, so the rename stays in one folder and swaps the
  // content in one step; until then the old file is untouched.
  std::string temp = target + ".tmpXXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp creates the file with mode 0600, so the wanted mode is set before the rename.
  if (ok && fchmod(fd, mode) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool read_file(const std::string& path, std::string& out) {
  FILE* f = std::fopen(native_path(path).c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart. After an error, out
  // holds the part read so far.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace plat
