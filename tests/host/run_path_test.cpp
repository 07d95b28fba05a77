// The run paths of the shipped binaries, read from the built files: every entry is relative to
// the binary itself ($ORIGIN), and none is empty (an empty entry is the current folder, where
// packs and patches are unpacked, so a library planted there would be loaded first).
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The DT_RUNPATH and DT_RPATH texts of a 64-bit little-endian ELF file; false when the file is
// no such ELF file or its dynamic section cannot be read.
bool ReadRunPaths(const std::string& path, std::vector<std::string>* out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, 4, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
    return false;
  auto at = [&](uint64_t offset, uint64_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (!at(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr))) return false;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), bytes.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNAMIC || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    if (!at(s.sh_offset, s.sh_size) || !at(strings.sh_offset, strings.sh_size)) return false;
    for (uint64_t i = 0; i + sizeof(Elf64_Dyn) <= s.sh_size; i += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      std::memcpy(&d, bytes.data() + s.sh_offset + i, sizeof d);
      if (d.d_tag != DT_RUNPATH && d.d_tag != DT_RPATH) continue;
      if (d.d_un.d_val >= strings.sh_size) return false;
      out->push_back(std::string(bytes.c_str() + strings.sh_offset + d.d_un.d_val));
    }
    return true;
  }
  return false;
}

TEST(RunPath, EveryShippedBinaryLooksOnlyBesideItself) {
  namespace fs = std::filesystem;
  std::vector<std::string> binaries = {CORE_BIN_DIR "/core"};
  for (const char* folder : {CORE_BIN_DIR, CORE_BIN_DIR "/lib"})
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() == ".so") binaries.push_back(entry.path().string());
  ASSERT_GE(binaries.size(), 6u);  // the host, the modules, the window system and the sound library
  for (const std::string& binary : binaries) {
    std::vector<std::string> paths;
    ASSERT_TRUE(ReadRunPaths(binary, &paths)) << binary;
    for (const std::string& text : paths) {
      size_t start = 0;
      for (;;) {
        const size_t end = text.find(':', start);
        const std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_TRUE(entry == "$ORIGIN" || entry.rfind("$ORIGIN/", 0) == 0)
            << binary << ": run path \"" << text << "\" has the entry \"" << entry << "\"";
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
  }
}

}  // namespace
