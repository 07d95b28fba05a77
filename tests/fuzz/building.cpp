// Building files come from users: any bytes, read as a .bld file and as a building text file,
// must give a building or a refusal, and a building read is saved and read back with all its
// blocks. Every message box answers as a user who cancels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "building_model.h"
#include "i_meshman.h"
#include "log.h"
#include "notice.h"
#include "t_block_services.h"

namespace {

// A blocks mesh of eight parts block00 .. block07, each a unit box, without part meshes.
class t_fuzz_meshman final : public i_meshman {
 public:
  t_fuzz_meshman() : i_meshman(nullptr, "i_meshman:fuzz", 0) {}
  int32_t load_mesh(const std::string*) override { return 1; }
  void* create_instance(int32_t) override { return nullptr; }
  int32_t get_bone_matrix(int32_t, void*, const t_matrix*) override { return 1; }
  t_matrix last_matrix() override { return t_matrix(); }
  void* find_part(int32_t, const std::string* name, int32_t) override {
    for (int i = 0; i < PARTS; ++i)
      if (name && *name == block_part_name(uint32_t(i))) return &m_parts[i];
    return nullptr;
  }
  int32_t get_part(int32_t, void* part, float* box) override {
    if (Index(part) < 0) return 1;
    const float values[6] = {-1, 0, -0.1f, 1, 2, 0.1f};
    std::copy(values, values + 6, box);
    return 0;
  }
  int32_t get_part_name(int32_t, void* part, std::string* out) override {
    if (Index(part) < 0 || !out) return 1;
    *out = block_part_name(uint32_t(Index(part)));
    return 0;
  }
  plat::t_mesh* get_part_mesh(int32_t, void*) override { return nullptr; }
  void* load_part(int32_t, void*) override { return nullptr; }
  int32_t set_part(int32_t, void*, const t_matrix*) override { return 1; }
  int32_t draw_part(int32_t, void*, const t_matrix*) override { return 1; }
  uint64_t draw_count() override { return 0; }
  int32_t get_instance_matrix(void*, t_matrix*) override { return 1; }

 private:
  static constexpr int PARTS = 8;
  int Index(void* part) const {
    for (int i = 0; i < PARTS; ++i)
      if (part == &m_parts[i]) return i;
    return -1;
  }
  char m_parts[PARTS] = {};
};

void Bind() {
  static t_fuzz_meshman* meshman = [] {
    core::SetNotices(false);
    auto* m = new t_fuzz_meshman();
    t_buildings_services s;
    s.blocks = block_services(m, 1);
    buildings_init(s);
    return m;
  }();
  (void)meshman;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bind();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  t_building b;
  std::string reason;
  const t_building_read result = building_read(bytes, &b, &reason);
  if (result == t_building_read::CUT && reason.empty()) std::abort();  // a cut says where
  if (result == t_building_read::LOADED || result == t_building_read::CUT) {
    // Saved and read back, every block read comes back.
    const std::string saved = building_bytes(&b);
    t_building again;
    if (building_read(saved, &again, &reason) != t_building_read::LOADED) std::abort();
    if (again.block_count != b.block_count) std::abort();
    // The text form of what was read imports.
    t_building text;
    if (!building_from_text(building_text(&b), &text)) std::abort();
    check_building(&again);
    if (again.blocks) destroy_block(&again, again.blocks, nullptr, 0, false);
    building_clear(&again);
    building_clear(&text);
  } else if (reason.empty() || b.blocks) {
    std::abort();  // a refusal says why and leaves no blocks
  }
  building_clear(&b);
  t_building imported;
  building_from_text(bytes, &imported);
  check_building(&imported);
  BuildingSortByTexture(&imported);
  building_clear(&imported);
  return 0;
}
