// Program caches are untrusted (other players send them): loading any bytes must end in a result
// code, never a crash, a hang or an out-of-bounds read. The world is made of the test classes,
// some reading their data within a budget and some without.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "h_objman.h"

namespace {

h_objman& Manager() {
  static h_objman* man = [] {
    // The manager writes build.txt into the current folder: keep that out of the way.
    char dir[] = "/tmp/fuzzcacheXXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) {}
    return new h_objman("", CORE_TEST_BIN_DIR);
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
  man.LoadCache(file, &run_spec, false, &skipped);
  man.LoadCache(file, nullptr, false, nullptr);
  man.Broadcast(MSG_DELETE, nullptr, nullptr);
  return 0;
}
