// Parameter files come from disk and from mission authors: loading any bytes and then finding
// blocks, walking statements and scanning values must never crash, hang or read out of bounds.
// The input is up to five files, separated by NUL bytes: the first is loaded, the others are
// "1.pd" .. "4.pd" beside it, for its includes to find. Includes are followed, but only inside
// the scratch folder: every ".." loses its meaning, and an include names a file relative to the
// including one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "h_pdfile.h"
#include "scratch.h"

namespace {

const std::string& Folder() {
  static const std::string folder = ScratchFolder("fuzzpd");
  return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '.' && text[i + 1] == '.') text[i + 1] = '_';
  std::vector<std::string> files;
  size_t from = 0;
  while (files.size() < 5) {
    size_t nul = text.find('\0', from);
    if (nul == std::string::npos || files.size() == 4) {
      files.push_back(text.substr(from));
      break;
    }
    files.push_back(text.substr(from, nul - from));
    from = nul + 1;
  }
  const std::string file = Folder() + "/main.pd";
  WriteFile(file, files[0]);
  for (size_t i = 1; i < 5; ++i) {
    const std::string other = Folder() + "/" + std::to_string(i) + ".pd";
    if (i < files.size())
      WriteFile(other, files[i]);
    else
      unlink(other.c_str());
  }

  h_pdfile pd;
  pd.Load(file);
  // Loading is what is bounded by the reader's own limits; the lookups below are repeated per
  // block, so a file that includes itself thousands of times would make this loop quadratic.
  // A few dozen blocks and a few hundred scanned statements reach every lookup path.
  constexpr size_t BLOCKS = 48;
  constexpr size_t SCANS = 256;
  size_t blocks = 0, scans = 0;
  for (const t_pd_block& block : pd.Blocks()) {
    if (++blocks > BLOCKS) break;
    t_pd_handle handle;
    pd.FindBlock(block.name, block.parent, &handle);
    std::vector<std::string> statements;
    pd.ReadStatements(&block, &statements);
    std::string value;
    pd.FindKey(&block, "name", &value);
    t_pd_pos pos{};
    bool first = true;
    for (int n = 0; n < 8 && pd.NextStatement(&block, &pos, &first, 1); ++n) {}
    for (const std::string& s : statements) {
      if (++scans > SCANS) break;
      uint32_t u = 0;
      int32_t i = 0;
      float fl = 0, c = 0;
      std::string str;
      pd.Scan(s, "uifsc", &u, &i, &fl, &str, &c);
      pd.Scan(s, "c3", &fl, &c, &fl);
    }
    uint32_t u = 0;
    float fl = 0;
    std::string str;
    const t_pd_key keys[] = {{"u", "id"}, {"f", "speed"}, {"s", "name"}, {"c", "value"}};
    void* const outputs[] = {&u, &fl, &str, &fl};
    pd.ReadKeys(&block, 4, keys, outputs);
  }
  return 0;
}
