// A named lock between processes of one user, in place of a named semaphore: an exclusive lock
// on a file of that name in the user's runtime folder ($XDG_RUNTIME_DIR, else a folder of the
// user's own, "ferrum-<uid>" in the temporary folder, that nobody else may enter). The kernel
// frees it when its holder ends, however it ends, so a process that dies never blocks the next
// one. The lock is not inherited by programs the holder starts, unless the holder lends it: a
// lent lock is held by both processes together and is free again only when both have ended or
// the lender lets it go.
#pragma once

#include <functional>
#include <string>

namespace plat {

class t_startup_lock {
 public:
  explicit t_startup_lock(const std::string& name);
  ~t_startup_lock();  // releases the lock when held
  t_startup_lock(const t_startup_lock&) = delete;
  t_startup_lock& operator=(const t_startup_lock&) = delete;

  // Takes the lock when no other process holds it.
  bool try_acquire();
  // Takes the lock, trying again every step_ms while another process holds it; between two
  // tries give_up (when given) may end the wait, and the result is then false.
  bool acquire(int step_ms, const std::function<bool()>& give_up);
  void release();
  bool held() const { return m_held; }
  // Whether the lock file could be opened: when not, no lock can ever be taken (held is false).
  bool usable() const { return m_fd >= 0; }
  const std::string& path() const { return m_path; }

  // Lending. The host names the lock it holds with set_lendable; a program started with the lock
  // lent inherits its descriptor, and the variable LEND_VARIABLE tells it "<fd>:<device>:<inode>".
  // adopt_lent takes such a lock (and removes the variable) after checking that the descriptor
  // leads to this lock's own file; a borrower never unlocks it, it only lets its descriptor go.
  static constexpr const char* LEND_VARIABLE = "CORE_STARTUP_LOCK";
  static void set_lendable(t_startup_lock* lock);
  // The lock that may be lent now: a lock named by set_lendable that is held; else null.
  static t_startup_lock* lendable();
  // The descriptor a borrower inherits and the variable's value; -1 and empty when not held.
  int descriptor() const { return m_held ? m_fd : -1; }
  std::string lend_value() const;
  bool adopt_lent();
  bool borrowed() const { return m_borrowed; }

  // The folder of the lock files; empty when there is none that only this user can write (a
  // name in the temporary folder taken by someone else).
  static std::string folder();

 private:
  bool open_file();

  std::string m_path;
  int m_fd = -1;
  bool m_held = false;
  bool m_borrowed = false;  // taken over from the host that started this one
};

}  // namespace plat
