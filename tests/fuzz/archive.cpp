// Pack archives come from disk: opening, listing and loading every record of any bytes must end
// in a result or the level-checksum exception, never a crash or an out-of-bounds access. The
// first bytes of an input also drive the codec's Decode directly. A pack that opens is then
// appended to, has a record deleted and is compacted: every record that loaded before loads the
// same afterwards. Finally the archive manager extracts it into a scratch folder, which is
// checked: nothing may be written outside the folder extraction writes into.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "h_archive.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "notice.h"
#include "scratch.h"
#include "tools/i_arcman.h"

namespace {

namespace fs = std::filesystem;

// The scratch folder: the pack, the folder extraction runs in, and a folder beside it that must
// stay empty.
struct t_scratch {
  std::string root = ScratchFolder("fuzzpack");
  std::string pack = root + "/input.pak";
  std::string run = root + "/run";
  std::string outside = root + "/outside";
};

const t_scratch& Scratch() {
  static const t_scratch s = [] {
    t_scratch made;
    fs::create_directories(made.run);
    fs::create_directories(made.outside);
    // The object manager writes build.txt into the current folder; extraction writes there too.
    if (chdir(made.run.c_str()) != 0) {}
    return made;
  }();
  return s;
}

i_arcman* Tool() {
  static i_arcman* tool = [] {
    // Unopenable packs and damaged records are expected here: no notice for each.
    core::SetNotices(false);
    static h_objman man("", Scratch().run + "/nobin");
    t_create_ctx ctx("arcman", &man, nullptr, nullptr);
    return dynamic_cast<i_arcman*>(GetFactory()->Create("i_arcman", &ctx));
  }();
  return tool;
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

// Loads every record of a small enough size; the bytes of those that load.
std::map<std::string, std::vector<uint8_t>> LoadAll(h_archive& pack) {
  std::map<std::string, std::vector<uint8_t>> loaded;
  std::vector<std::string> names;
  pack.List(names, nullptr);
  for (const std::string& name : names) {
    t_archive_entry entry(name, 0, 0, 0, nullptr, 0);
    if (pack.IsPresent(entry) == 2) continue;
    // Callers allocate what they expect; the fuzzer skips what it would not allocate.
    uint64_t bytes = uint64_t(uint32_t(entry.width)) * uint32_t(entry.height) * uint32_t(entry.element_size);
    if (bytes > (16u << 20)) continue;
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes) + 1);
    entry.data = buffer.data();
    try {
      if (pack.LoadData(entry) == 0) loaded[name] = std::move(buffer);
    } catch (const errors::h_except&) {}
  }
  return loaded;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecode(data, size);
  const t_scratch& s = Scratch();
  FILE* f = std::fopen(s.pack.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::map<std::string, std::vector<uint8_t>> before;
  {
    h_archive pack;
    if (pack.Open(s.pack) != 0) return 0;
    std::vector<std::string> names;
    std::string prefix = "a";
    pack.List(names, &prefix);
    before = LoadAll(pack);
    // Append, delete and compact (on closing).
    uint8_t added[8] = {9, 9, 9, 9, 1, 2, 3, 4};
    t_archive_entry entry("fuzz_added, sub", 8, 1, 1, added, AF_RLE | AF_DELTA);
    pack.SaveData(entry);
    before.erase("fuzz_added");
    if (!before.empty()) {
      t_archive_entry first(before.begin()->first, 0, 0, 0, nullptr, 0);
      if (pack.Delete(first) == 0) before.erase(before.begin());
    }
    try {
      pack.Close();
    } catch (const errors::h_except&) {}
  }
  {
    h_archive pack;
    if (pack.Open(s.pack) == 0) {
      std::map<std::string, std::vector<uint8_t>> after = LoadAll(pack);
      for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        Check(it != after.end() && it->second == bytes);
      }
    } else {
      Check(before.empty());
    }
  }

  // Extraction into the run folder, each record to its own folder; then into an output folder.
  // With a folder prefix the tool reads the pack and writes below that prefix, so the pack is
  // copied into the run folder and the run folder is the prefix. A record that fails its checksum
  // ends the tool with an exception that the host reports.
  if (i_arcman* tool = Tool()) {
    std::error_code copy_ec;
    fs::copy_file(s.pack, s.run + "/input.pak", fs::copy_options::overwrite_existing, copy_ec);
    for (const char* keys : {"e -input.pak", "e -input.pak - - -out"}) {
      try {
        tool->process(keys, (s.run + "/").c_str());
      } catch (const errors::h_except&) {}
    }
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.root, ec)) {
    const std::string name = e.path().filename().string();
    Check(name == "run" || name == "outside" || name == "input.pak");
  }
  Check(fs::is_empty(s.outside, ec));
  fs::remove_all(s.run, ec);
  fs::create_directories(s.run, ec);
  if (chdir(s.run.c_str()) != 0) {}
  return 0;
}
