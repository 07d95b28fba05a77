// A world for the material object's tests: the terrain and the outside services it links to,
// the environment faked (water level, level parameter file), a texture manager that records
// what it is handed, and plain placeholder objects for the generators and the collision service.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fake_world.h"
#include "i_texman.h"
#include "materials/h_matman.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_state_buffer.h"

// An object that only answers to its name.
class t_placeholder final : public h_object {
 public:
  t_placeholder(i_objman* man, const std::string& name) : h_object(man, name, OF_CACHED) {}
};

// One texture of a given size; every update and commit is recorded.
class t_recording_texman final : public i_texman {
 public:
  explicit t_recording_texman(i_objman* man, uint32_t side = 64)
      : i_texman(man, "i_texman:texman", OF_CACHED), side(side) {}

  struct t_update {
    t_tex_rect source;
    t_tex_rect destination;
    const void* data;
    int32_t format, pitch;
  };

  int32_t load_texture(const std::string&, int32_t, int32_t) override { return 0; }
  int32_t create_texture(const std::string& name, int32_t kind, int32_t, int32_t levels) override {
    created.push_back(name);
    created_kind = kind;
    created_levels = levels;
    return 7;
  }
  int32_t release_texture(int32_t) override { return 0; }
  int32_t set_texture(int32_t, int32_t) override { return 0; }
  int32_t get_info(int32_t handle, t_texture_desc* out, int32_t level) override {
    if (handle != 7 || level != 0 || !out) return 1;
    out->format = TF_X8R8G8B8;
    out->width = out->height = side;
    out->levels = 1;
    return 0;
  }
  void* get_texture(int32_t) override { return nullptr; }
  void* lock(int32_t, int32_t, int32_t*, uint32_t, const t_tex_rect*) override { return nullptr; }
  int32_t unlock(int32_t, int32_t) override { return 1; }
  int32_t update(int32_t handle, const t_tex_rect* source, const void* data, int32_t format, int32_t pitch, int32_t,
                 const t_tex_rect* destination, int32_t, int32_t) override {
    updates.push_back({*source, destination ? *destination : t_tex_rect{-1, -1, -1, -1}, data, format, pitch});
    return handle == 7 ? 0 : 1;
  }
  int32_t commit(int32_t, int32_t, int32_t) override {
    ++commits;
    return 0;
  }
  const void* lock_rect(int32_t, const t_tex_rect*, int32_t*, uint32_t) override { return nullptr; }
  int32_t unlock_rect(int32_t) override { return 1; }

  uint32_t side;
  std::vector<std::string> created;
  int32_t created_kind = 0, created_levels = 0;
  std::vector<t_update> updates;
  int commits = 0;
};

struct t_mat_world : t_land_world {
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_recording_texman* tex = nullptr;
  h_matman* mat = nullptr;

  explicit t_mat_world(uint32_t texture_side = 64) {
    env = new t_fake_env(&man, &store);
    man.AddToGroup(env, nullptr);
    tex = new t_recording_texman(&man, texture_side);
    man.AddToGroup(tex, nullptr);
    for (const char* name : {"i_matgen:matgen", "i_pal:pal", "i_noise:noise", "i_coldet:coldet"}) Place(name);
    for (const char* iface : {"i_random", "i_generprior", "i_timer", "i_landgen"}) Create(iface, iface + 2);
    Land();
    mat = Mat();
  }
  h_object* Place(const std::string& name) {
    auto* p = new t_placeholder(&man, name);
    man.AddToGroup(p, nullptr);
    return p;
  }
  h_matman* Mat(const std::string& instance = "matman", const std::string* bytes = nullptr) {
    return dynamic_cast<h_matman*>(Create("i_matman", instance, bytes));
  }
  void Link() { man.Broadcast(MSG_LINK, nullptr, nullptr); }
};

// The bytes after the link names of a material object's save: its parameters.
inline std::string MatParams(h_object* o) {
  const std::string all = SavedBytes(o);
  size_t at = 4;
  for (uint32_t n = 0; n < 11 && at + 4 <= all.size(); ++n) {
    uint32_t len = 0;
    std::memcpy(&len, all.data() + at, 4);
    at += 4 + len;
  }
  return at <= all.size() ? all.substr(at) : std::string();
}

inline int32_t SendState(h_object* o, int32_t id, t_state_buffer* buffer) {
  t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(buffer));
  return o->Message(id, &m);
}
inline void SetMode(h_object* o, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  o->Message(MSG_SET_MODE, &m);
}
inline int32_t Tick(h_object* o, float seconds) {
  t_msg_data m = t_msg_data::Float(seconds);
  return o->Message(MSG_TICK, &m);
}

// A map of the size with every cell of one material and one colour.
inline bool FillMap(h_matman* mat, uint32_t size, uint8_t id, uint32_t color) {
  return mat->set_map(size, std::vector<uint8_t>(size_t(size) * size, id),
                      std::vector<uint32_t>(size_t(size) * size, color));
}
