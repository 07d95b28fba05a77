// Temporary folders for tests: every test writes only below one.
#pragma once

#include <string>

namespace test_support {

// The run's temporary root (the test main sets it; without it, the system's temporary folder).
void set_run_root(const std::string& root);

// A fresh empty folder below the run's temporary root; removed with the root at exit.
std::string make_temp_dir(const std::string& hint = "t");

// A fresh empty folder for the user's runtime files ($XDG_RUNTIME_DIR) below the run's temporary
// root, closed to other users (mode 0700) as the desktop's libraries require of that folder: they
// refuse one others may read and fall back to a folder shared by every process of the user.
std::string make_runtime_dir();

// A fresh empty folder as make_temp_dir makes it, named relative to the current folder (the game
// folder of a world run in the test), for fields that must stay inside the game folder.
std::string make_relative_temp_dir(const std::string& hint = "t");

// Copies a file (a module library, a fixture) to a target path, creating its folder.
void copy_file(const std::string& from, const std::string& to);

// Copies the host of the build's bin folder into a folder, with the shared libraries of the bin
// folder's lib/ it finds through its run path, as a copied bin folder holds them.
void copy_host(const std::string& to_folder, const std::string& name = "core");

// Writes bytes to a file, creating its folder.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

}  // namespace test_support
