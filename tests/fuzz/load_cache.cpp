// Program caches are untrusted (other players send them): loading any bytes must end in a result
// code, never a crash, a hang or an out-of-bounds read. The world is made of the test classes,
// some reading their data within a budget and some without, and of the real classes of the lands,
// outside and modes modules, whose creation streams are read here too.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "h_except.h"
#include "h_objman.h"
#include "notice.h"
#include "scratch.h"

namespace {

h_objman& Manager() {
  static h_objman* man = [] {
    // The manager writes build.txt into the current folder: keep that in the scratch folder,
    // with a bin folder of the test modules and the real lands, outside and modes modules.
    // The refused classes and caches are expected here: no notice for each.
    core::SetNotices(false);
    const std::string dir = ScratchFolder("fuzzcache");
    const std::filesystem::path bin = std::filesystem::path(dir) / "bin";
    std::error_code ec;
    std::filesystem::create_directories(bin, ec);
    for (const auto& e : std::filesystem::directory_iterator(CORE_TEST_BIN_DIR, ec))
      if (e.path().extension() == ".so") std::filesystem::copy_file(e.path(), bin / e.path().filename(), ec);
    for (const char* module : {"lands.so", "outside.so", "modes.so"})
      std::filesystem::copy_file(std::filesystem::path(CORE_BIN_DIR) / module, bin / module, ec);
    // A module the manager refuses is closed again; its coverage counters must stay mapped for the
    // fuzzer, so every module is opened once here, never to be unloaded.
    for (const auto& e : std::filesystem::directory_iterator(bin, ec))
      if (e.path().extension() == ".so") dlopen(e.path().c_str(), RTLD_NOW | RTLD_NODELETE);
    if (chdir(dir.c_str()) == 0) {}
    return new h_objman("", bin.string());
  }();
  return *man;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  h_objman& man = Manager();
  const std::string file = "input.ca";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string run_spec;
  t_strings skipped;
  // A constructor may end a load with the exception the host reports as a fatal error (the test
  // classes do so on purpose for instances named "ctorthrow"): that is a result, not a crash.
  try {
    man.LoadCache(file, &run_spec, false, &skipped);
  } catch (const errors::h_except&) {}
  try {
    man.LoadCache(file, nullptr, false, nullptr);
  } catch (const errors::h_except&) {}
  man.Broadcast(MSG_DELETE, nullptr, nullptr);
  return 0;
}
