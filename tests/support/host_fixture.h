// Helpers of the host tests: real bin/core processes in a temporary game folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_dir.h"

inline const std::string HOST = CORE_BIN_DIR "/core";

// Starts bin/core with the given arguments in a folder; standard input is /dev/null, standard
// output and error go to the file err.
inline pid_t StartHost(const std::vector<std::string>& args, const std::string& folder, const std::string& err) {
  std::vector<std::string> all{HOST};
  all.insert(all.end(), args.begin(), args.end());
  return test_support::start_process(all, folder, "/dev/null", err, err);
}

// The exit status of a host, or -1 when it has not ended within the time (it is then killed).
// The default is generous: a sanitized host that traces the demo's radiosity on a loaded
// machine can take minutes, and only a hung host ever reaches it.
inline int WaitHost(pid_t pid, int timeout_ms = 600000) { return test_support::wait_process(pid, timeout_ms); }

// Whether the host is still running. An ended host is left unreaped (WNOWAIT), so that a later
// WaitHost still reads its exit status.
inline bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits until the condition holds, looking again every `poll_ms`; false after the time.
inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms, int poll_ms = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
  return true;
}

// Waits until a file holds the given text; false after the time. The default is generous for the
// same reason as WaitHost's: a sanitized host on a loaded machine can take minutes to write what
// a quiet one writes at once, and only a host that never writes it waits it out.
inline bool WaitForText(const std::string& file, const std::string& text, int timeout_ms = 300000) {
  return WaitUntil([&] { return test_support::read_file(file).find(text) != std::string::npos; }, timeout_ms);
}

// A game folder with a bin folder of the start mode's module and the test module, and the
// user's runtime and configuration folders pointed at temporary ones, so that neither the
// start-up lock nor the settings leave the test's folder.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = test_support::make_temp_dir("game");
    bin = game + "/bin";
    test_support::copy_file(CORE_BIN_DIR "/modes.so", bin + "/modes.so");
    test_support::copy_file(CORE_TEST_BIN_DIR "/testmod.so", bin + "/testmod.so");
    setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
    config = test_support::make_temp_dir("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }

  // Runs a host to its end in the game folder (or another); its output goes to err.
  int Run(const std::vector<std::string>& args, const std::string& folder = "") {
    return WaitHost(StartHost(args, folder.empty() ? game : folder, Err()));
  }
  std::string Err() const { return game + "/err.txt"; }
  std::string Read(const std::string& name) const { return test_support::read_file(game + "/" + name); }

  std::string game, bin, config;
};
