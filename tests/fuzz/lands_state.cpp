// The state blocks of the lands objects arrive from other players: replaying any bytes through
// an object's MSG_UNPACK_STATE must end, never crash, hang or touch memory outside its grids.
// The first byte picks the object; the rest is the object's received block.
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "h_factory.h"
#include "h_objman.h"
#include "i_generprior.h"
#include "materials/h_matman.h"
#include "notice.h"
#include "scratch.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "t_state_buffer.h"
#include "terrain/h_landman.h"
#include "world_objects.h"

namespace {

constexpr uint32_t SIZE = 64;

h_objman& Manager() {
  static h_objman* man = [] {
    // The manager writes build.txt into the current folder: keep that out of the way.
    const std::string dir = ScratchFolder("fuzzlands");
    if (chdir(dir.c_str()) != 0) {}
    core::SetNotices(false);
    return new h_objman("", dir);
  }();
  return *man;
}

h_object* Create(const char* iface, const char* instance, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_create_ctx ctx(instance, &Manager(), nullptr, bytes ? &reader : nullptr);
  h_object* o = GetFactory()->Create(iface, &ctx);
  if (o) Manager().AddToGroup(o, nullptr);
  return o;
}

// A terrain of gentle slopes, fresh for every input.
h_object* MakeTerrain() {
  auto* land = dynamic_cast<h_landman*>(Create("i_landman", "landman"));
  if (!land) return nullptr;
  std::vector<uint16_t> heights(static_cast<size_t>(SIZE) * SIZE);
  for (uint32_t i = 0; i < heights.size(); ++i)
    heights[i] = static_cast<uint16_t>(1000 + (i % SIZE) * 40 + (i / SIZE) * 25);
  land->set_map(SIZE, 200.0f / 65535.0f, heights);
  return land;
}

// Materials of every kind over a white map, fresh for every input.
h_object* MakeMaterials() {
  auto* mat = dynamic_cast<h_matman*>(Create("i_matman", "matman"));
  if (!mat) return nullptr;
  std::vector<uint8_t> field(static_cast<size_t>(SIZE) * SIZE);
  for (uint32_t i = 0; i < field.size(); ++i) field[i] = static_cast<uint8_t>(i % MAT_COUNT);
  mat->set_map(SIZE, field, std::vector<uint32_t>(field.size(), 0xffffffff));
  return mat;
}

// The flora manager over a terrain, a clip map and one flora kind whose plants stand: the
// requests it replays reach the kind, and a shape request names an object that is not a unit.
h_object* MakeFlora() {
  if (!MakeTerrain()) return nullptr;
  h_object* scheduler = Create("i_generprior", "generprior");
  h_object* clip = Create("i_clipman", "clipman");
  h_object* flora = Create("i_floraman", "floraman");
  // 64 trees: enough for every request to find some, few enough to keep the runs fast.
  std::stringstream data(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(data, 3);
  for (const char* link : {"i_landman:landman", "i_clipman:clipman", "i_generprior:generprior"})
    WriteString(data, link);
  WriteString(data, "flora");
  for (uint32_t word : {7u, 64u}) WriteDword(data, word);
  for (float f : {0.5f, 12.0f, 1.0f}) WriteFloat(data, f);
  for (uint32_t word : {1u, 3600u}) WriteDword(data, word);
  const std::string kind_bytes = data.str();
  h_object* kind = Create("i_floraeff", "main", &kind_bytes);
  if (!scheduler || !clip || !flora || !kind) return nullptr;
  for (h_object* o : {clip, flora, kind}) o->Message(MSG_LINK, nullptr);
  if (auto* gp = dynamic_cast<i_generprior*>(scheduler)) gp->generate();
  return flora;
}

// An object that only answers to its name (the buildings, which pits never call).
using test_support::t_named;

// The collision service over the terrain, materials, flora manager and the stand-ins it links
// to: its block is the pit log, each pit dug into the terrain and painted on the materials.
h_object* MakeColdet() {
  if (!MakeTerrain() || !MakeMaterials()) return nullptr;
  for (const char* iface : {"i_crossman", "i_clipman", "i_physprior", "i_meshman", "i_meshtech", "i_env", "i_random",
                            "i_floraman", "i_explman"})
    if (!Create(iface, iface + 2)) return nullptr;
  auto* buildings = new t_named(&Manager(), "i_buildingseff:buildingseff");
  Manager().AddToGroup(buildings, nullptr);
  h_object* coldet = Create("i_coldet", "coldet");
  if (!coldet) return nullptr;
  coldet->Message(MSG_LINK, nullptr);
  return coldet;
}

// The readers of the lands module's state blocks.
h_object* (*const READERS[])() = {
    MakeTerrain,
    MakeMaterials,
    MakeFlora,
    MakeColdet,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  h_object* object = READERS[data[0] % std::size(READERS)]();
  if (!object) return 0;
  t_state_buffer buffer(std::vector<uint8_t>(data + 1, data + size));
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  object->Message(MSG_UNPACK_STATE, &msg);
  Manager().Broadcast(MSG_DELETE, nullptr, nullptr);
  return 0;
}
