// Scratch folders of a benchmark program: every file a benchmark writes lies below one, and the
// program removes them when it ends, so a run leaves nothing behind.
//
// A folder is made with a unique name (mkdtemp) under a base folder: $TMPDIR (or /tmp) unless
// the benchmark asks for another (a tmpfs such as /dev/shm). The run's own folder, Scratch(),
// is also the current folder (object managers write build.txt there) and the root below which
// test_support::make_temp_dir makes its folders. Each folder is removed by the destructor of the
// object that owns its name, so the removal never reads a name that is already gone: a function
// static that asks for a folder while it is built is destroyed before the folder is.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace bench {

class t_scratch_dir {
 public:
  // A fresh folder "<hint>XXXXXX" under base (the system's temporary folder when empty). The
  // program ends with a message when it cannot be made: nothing could be measured.
  explicit t_scratch_dir(const std::string& hint, const std::string& base = {}) {
    const std::filesystem::path parent =
        base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
    std::string pattern = (parent / (hint + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::exit(2);
    }
    m_path = pattern;
  }
  ~t_scratch_dir() {
    std::error_code ec;
    // Leave the folder first when it is the current one.
    if (std::filesystem::current_path(ec).string().rfind(m_path, 0) == 0)
      std::filesystem::current_path(
          m_home.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(m_home), ec);
    std::filesystem::remove_all(m_path, ec);
  }
  t_scratch_dir(const t_scratch_dir&) = delete;
  t_scratch_dir& operator=(const t_scratch_dir&) = delete;

  const std::string& path() const { return m_path; }
  // Makes the folder the current one; its destructor goes back to the folder current before.
  void enter() {
    std::error_code ec;
    m_home = std::filesystem::current_path(ec).string();
    std::filesystem::current_path(m_path);
  }

 private:
  std::string m_path;
  std::string m_home;
};

// The run's scratch folder, made on first use: the current folder and make_temp_dir's root.
// Its name starts with the program's.
inline const std::string& Scratch() {
  struct t_run {
    t_scratch_dir dir{std::string(program_invocation_short_name) + "_"};
    t_run() {
      dir.enter();
      test_support::set_run_root(dir.path());
    }
  };
  static t_run run;
  return run.dir.path();
}

// A fresh empty folder below the run's scratch folder.
inline std::string ScratchFolder(const std::string& hint) {
  Scratch();
  return test_support::make_temp_dir(hint);
}

}  // namespace bench
