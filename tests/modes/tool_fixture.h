// Helpers of the console tool tests: real bin/core processes in a temporary game folder, with
// their standard input given and their standard output captured.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "h_archive.h"
#include "temp_dir.h"

// The result of one host run.
struct t_tool_run {
  int status = -1;      // exit status; -1 when it had to be killed
  std::string out;      // standard output
  std::string err;      // standard error, without the summary line the host ends a run with
  std::string summary;  // that line: what the run did and took
};

// A game folder with a bin folder holding the modes module; the user's runtime and configuration
// folders are temporary ones, so the start-up lock and the settings stay inside the test.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = test_support::make_temp_dir("game");
    test_support::copy_file(CORE_BIN_DIR "/modes.so", game + "/bin/modes.so");
    setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  }

  // Runs "<host> <args...>" in the game folder with the given standard input.
  t_tool_run RunHost(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& host = CORE_BIN_DIR "/core", int timeout_ms = 120000) {
    const std::string in_file = game + "/stdin.txt", out_file = game + "/stdout.txt", err_file = game + "/stderr.txt";
    test_support::write_file(in_file, input);
    std::vector<std::string> all{host};
    all.insert(all.end(), args.begin(), args.end());
    t_tool_run run;
    run.status =
        test_support::wait_process(test_support::start_process(all, game, in_file, out_file, err_file), timeout_ms);
    run.out = test_support::read_file(out_file);
    run.err = test_support::read_file(err_file);
    const size_t last = run.err.rfind("core: ", run.err.size() < 2 ? 0 : run.err.size() - 2);
    if (last != std::string::npos && run.err.find(" ended after ", last) != std::string::npos) {
      run.summary = run.err.substr(last);
      run.err.resize(last);
    }
    return run;
  }

  // Runs the archive manager with the options text after "bin, ".
  t_tool_run RunTool(const std::string& options, const std::string& input = "") {
    return RunHost({"i_arcman:arcman, bin, " + options}, input);
  }

  std::string Path(const std::string& name) const { return game + "/" + name; }

  std::string game;
};

// The three lines every argument text begins with.
inline std::string Head(const std::string& keys, const std::string& archive, const std::string& params) {
  return "Modes:\t\t" + keys + "\nArchive:\t" + archive + "\nParams:\t\t" + params + "\n";
}

inline const std::string END_PROMPT = "Work terminated.\nPress any key to exit.\n";

// Saves one record into a pack with h_archive (creating the pack when it is missing).
inline int32_t SaveRecord(const std::string& pack, const std::string& text, const std::string& bytes, int32_t width,
                          int32_t height, int32_t element_size, uint32_t flags = 0) {
  h_archive a;
  a.Open(pack);
  t_archive_entry e(text, width, height, element_size, const_cast<char*>(bytes.data()), flags);
  return a.SaveData(e);
}
