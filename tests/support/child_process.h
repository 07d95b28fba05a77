// Child processes for tests that run real programs (the host): started in a folder with their
// standard streams redirected to files, waited for with a time limit.
#pragma once

#include <sys/types.h>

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

}  // namespace test_support
