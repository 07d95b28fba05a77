// Parameter files come from disk and from mission authors: loading any bytes and then finding
// blocks, walking statements and scanning values must never crash, hang or read out of bounds.
// Includes are turned off: every '#' followed by an 'i' loses its meaning, so the reader never
// opens a file the input names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "h_pdfile.h"

namespace {

const std::string& WorkFile() {
  static const std::string file = [] {
    char dir[] = "/tmp/fuzzpdXXXXXX";
    std::string path = mkdtemp(dir) ? std::string(dir) : std::string("/tmp");
    return path + "/input.pd";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '#' && (text[i + 1] == 'i' || text[i + 1] == 'I')) text[i + 1] = 'x';
  const std::string& file = WorkFile();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);

  h_pdfile pd;
  pd.Load(file);
  for (const t_pd_block& block : pd.Blocks()) {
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
