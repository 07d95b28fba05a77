#include "temp_dir.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {

static std::string g_root;

void set_run_root(const std::string& root) { g_root = root; }

// Without a root set by the test main (benchmarks), the first folder asked for makes one of a
// unique name under the temporary folder ($TMPDIR), removed when the process ends.
// The exit handler is registered once the name is made, so it runs before the name is
// destroyed (exit handlers and static destructors run in the reverse order of their making).
static std::string run_root() {
  if (!g_root.empty()) return g_root;
  static const std::string own = [] {
    std::string pattern = (fs::temp_directory_path() / "coreXXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    return pattern;
  }();
  static const bool removed_at_exit = !std::getenv("CORE_KEEP_TEST_DIRS") && std::atexit([] {
                                                                               std::error_code ec;
                                                                               fs::remove_all(own, ec);
                                                                             }) == 0;
  (void)removed_at_exit;
  return own;
}

std::string make_temp_dir(const std::string& hint) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::path(run_root()) / (hint + "_" + std::to_string(counter++));
  fs::create_directories(dir);
  return dir.string();
}

std::string make_runtime_dir() {
  const std::string dir = make_temp_dir("runtime");
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  return dir;
}

std::string make_relative_temp_dir(const std::string& hint) {
  return fs::relative(make_temp_dir(hint), fs::current_path()).string();
}

void copy_file(const std::string& from, const std::string& to) {
  fs::path target(to);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  fs::copy_file(from, target, fs::copy_options::overwrite_existing);
}

void copy_host(const std::string& to_folder, const std::string& name) {
  copy_file(CORE_BIN_DIR "/core", to_folder + "/" + name);
  fs::create_directories(to_folder + "/lib");
  fs::copy(CORE_BIN_DIR "/lib", to_folder + "/lib", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace test_support
