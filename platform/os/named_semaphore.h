// A named semaphore between the processes of one user, with a count of 0 or 1: one process
// creates it and waits on it, another opens it by name and releases it once. It lives as a file
// in the start-up lock's per-user folder (the name escaped into a file name); the creator holds a
// lock on that file for as long as it keeps the semaphore, which the kernel frees when the
// creator ends, however it ends: a holder that dies never blocks the next one.
#pragma once

#include <string>

namespace plat {

class t_named_semaphore {
 public:
  enum class t_create { CREATED, EXISTS, FAILED };
  enum class t_wait { SIGNALLED, TIMED_OUT, FAILED };

  t_named_semaphore() = default;
  ~t_named_semaphore() { close(); }
  t_named_semaphore(const t_named_semaphore&) = delete;
  t_named_semaphore& operator=(const t_named_semaphore&) = delete;

  // Creates the semaphore with count 0 and holds it. EXISTS (nothing kept) when a live process
  // already holds that name; FAILED when no file can be made for it.
  t_create create(const std::string& name);
  // Opens a semaphore that a live process holds; false when there is none of that name.
  bool open(const std::string& name);
  // Raises the count to 1; false when it is already 1 or nothing is open.
  bool release();
  // Waits up to timeout_ms (negative: without limit) until the count is 1 and takes it.
  t_wait wait(int timeout_ms);
  void close();
  bool is_open() const { return m_fd >= 0; }

  // The file that stands for a name: its bytes outside [A-Za-z0-9_.-] written as "%XX"; empty
  // when the user has no folder of their own for it.
  static std::string path_of(const std::string& name);

 private:
  int m_fd = -1;
};

}  // namespace plat
