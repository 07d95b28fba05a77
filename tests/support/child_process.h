// Child processes for tests that run real programs (the host): started in a folder with their
// standard streams redirected to files, waited for with a time limit.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Starts argv[0] with the arguments in the folder; standard input is read from in_file, standard
// output goes to out_file and standard error to err_file (the same file may serve both).
pid_t start_process(const std::vector<std::string>& argv, const std::string& folder, const std::string& in_file,
                    const std::string& out_file, const std::string& err_file);

// The exit status of a process (128 + signal when a signal ended it), or -1 when it has not
// ended within the time (it is then killed).
int wait_process(pid_t pid, int timeout_ms);

// A writer in another process against the lock of a file (plat::t_file_lock): forks a child that
// runs `writer` once the lock is held here (taken after the fork, so the child does not share
// it), 300 ms later runs `meanwhile` while still holding it, releases it and waits for the child. True when the
// lock was held and the child's `writer` returned true.
bool write_against_held_lock(const std::string& path, const std::function<bool()>& writer,
                             const std::function<void()>& meanwhile);

}  // namespace test_support
