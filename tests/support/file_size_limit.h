// A limit on the size of the files the test process writes, while it lives: a write past it
// fails with EFBIG (SIGXFSZ is ignored meanwhile) as on a full disk, instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace test_support {

class t_file_size_limit {
 public:
  explicit t_file_size_limit(size_t bytes) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &m_old_action);
    getrlimit(RLIMIT_FSIZE, &m_old_limit);
    struct rlimit limit = m_old_limit;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~t_file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &m_old_limit);
    sigaction(SIGXFSZ, &m_old_action, nullptr);
  }
  t_file_size_limit(const t_file_size_limit&) = delete;
  t_file_size_limit& operator=(const t_file_size_limit&) = delete;

 private:
  struct sigaction m_old_action = {};
  struct rlimit m_old_limit = {};
};

}  // namespace test_support
