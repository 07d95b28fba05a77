// The script-block library file comes from disk: any bytes must load without a crash, and a
// library that loads is rewritten and loaded again in a scratch folder with every block intact.
// Rewriting it without its first listed name loses exactly the listed blocks of that name;
// storing a block of that name then puts it last and takes out only the first block so named.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"
#include "script/script_library.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string made = ScratchFolder("fuzzscrblock");
    std::filesystem::create_directories(made + "/data/scripts");
    // The library's path is taken from the current folder.
    if (chdir(made.c_str()) != 0) {}
    return made;
  }();
  return folder;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Same(const t_script_block& a, const t_script_block& b) { return a.name == b.name && a.body == b.body; }

bool Same(const std::vector<t_script_block>& a, const std::vector<t_script_block>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Folder();
  const std::string path = script_library_path();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  t_script_library first;
  std::vector<std::string> names = load_library(first);
  Check(!first.refused && names.size() == listed_count(first));
  for (const t_script_block& block : first.blocks)
    Check(block.body.find('\n') == std::string::npos && block.name.find('\n') == std::string::npos);

  // Rewritten whole, the library reads back the same.
  Check(save_blocks(first, ""));
  t_script_library again;
  load_library(again);
  Check(again.lead == first.lead && Same(again.blocks, first.blocks));
  if (names.empty()) return 0;

  // Without the first listed name: the listed blocks of that name go, nothing else.
  const std::string name = names.front();
  std::vector<t_script_block> kept;
  for (size_t i = 0; i < first.blocks.size(); ++i)
    if (i >= listed_count(first) || first.blocks[i].name != name) kept.push_back(first.blocks[i]);
  Check(save_blocks(again, name));
  t_script_library without;
  load_library(without);
  Check(without.lead == first.lead && Same(without.blocks, kept));

  // Stored again, the block of that name comes last; the first block so named (an unlisted one
  // may remain) is taken out.
  Check(save_block("#BLOCK " + name + "\r\nZ;"));
  t_script_library stored;
  load_library(stored);
  std::vector<t_script_block> expected = kept;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].name == name) {
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  expected.push_back({name, "Z;"});
  Check(Same(stored.blocks, expected));
  return 0;
}
