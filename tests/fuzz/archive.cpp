// Pack archives come from disk: opening, listing and loading every record of any bytes must end
// in a result or the level-checksum exception, never a crash or an out-of-bounds access. The
// first bytes of an input also drive the codec's Decode directly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "h_archive.h"
#include "h_except.h"

namespace {

const std::string& WorkFile() {
  static const std::string file = [] {
    char dir[] = "/tmp/fuzzpackXXXXXX";
    std::string path = mkdtemp(dir) ? std::string(dir) : std::string("/tmp");
    return path + "/input.pak";
  }();
  return file;
}

void FuzzDecode(const uint8_t* data, size_t size) {
  if (size < 12) return;
  uint32_t n, es, flags;
  std::memcpy(&n, data, 4);
  std::memcpy(&es, data + 4, 4);
  std::memcpy(&flags, data + 8, 4);
  n %= 4096;
  es = es % 8 + 1;
  std::vector<uint8_t> out(static_cast<size_t>(n) * es);
  Decode(out.data(), n, es, flags, data + 12, size - 12, t_xor_keys{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecode(data, size);
  const std::string& file = WorkFile();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  h_archive pack;
  if (pack.Open(file) != 0) return 0;
  std::vector<std::string> names;
  pack.List(names, nullptr);
  std::string prefix = "a";
  pack.List(names, &prefix);
  for (const std::string& name : names) {
    t_archive_entry entry(name, 0, 0, 0, nullptr, 0);
    if (pack.IsPresent(entry) == 2) continue;
    // Callers allocate what they expect; the fuzzer skips what it would not allocate.
    uint64_t bytes = uint64_t(uint32_t(entry.width)) * uint32_t(entry.height) * uint32_t(entry.element_size);
    if (bytes > (16u << 20)) continue;
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes) + 1);
    entry.data = buffer.data();
    try {
      pack.LoadData(entry);
    } catch (const errors::h_except&) {}
  }
  return 0;
}
