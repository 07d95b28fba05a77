// Fakes that tests and benchmarks share: an environment object whose grid cache is a map in
// memory, and a material object over a material field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "h_archive.h"
#include "h_pdfile.h"
#include "i_env.h"
#include "i_matman.h"

// The grid cache, shared by the environments of several worlds to stand for a level's file.
struct t_grid_store {
  struct t_grid {
    int32_t width, height, element_size;
    uint32_t flags;
    std::vector<uint8_t> bytes;
  };
  std::map<std::string, t_grid> grids;
};

class t_fake_env final : public i_env {
 public:
  t_fake_env(i_objman* man, t_grid_store* store) : i_env(man, "i_env:env", OF_CACHED), m_store(store) {
    params.max_height = 200.0f;
    params.map_size = 64;
  }

  t_env_params* get_params() override { return &params; }
  t_env_world* get_world() override { return &world; }
  int32_t SaveData(t_archive_entry* e) override {
    const size_t n = size_t(e->width) * size_t(e->height) * size_t(e->element_size);
    const uint8_t* data = static_cast<const uint8_t*>(e->data);
    m_store->grids[e->name] = {e->width, e->height, e->element_size, e->flags, std::vector<uint8_t>(data, data + n)};
    saves.push_back(e->name);
    return 0;
  }
  int32_t LoadData(t_archive_entry* e) override {
    auto it = m_store->grids.find(e->name);
    if (it == m_store->grids.end() || it->second.width != e->width || it->second.height != e->height ||
        it->second.element_size != e->element_size)
      return 1;
    std::copy(it->second.bytes.begin(), it->second.bytes.end(), static_cast<uint8_t*>(e->data));
    loads.push_back(e->name);
    return 0;
  }
  int32_t IsPresent(t_archive_entry* e) override {
    auto it = m_store->grids.find(e->name);
    if (it == m_store->grids.end()) return 2;
    const auto& g = it->second;
    return g.width == e->width && g.height == e->height && g.element_size == e->element_size ? 0 : 1;
  }
  float get_time() override { return 0; }
  int32_t test_user_unit(h_unit*) override { return 1; }
  int32_t check_unit(h_unit*) override { return 1; }
  h_pdfile* get_level_params(int32_t) override { return level; }
  uint32_t get_color(uint32_t index) override {
    auto it = colors.find(index);
    return it == colors.end() ? 0xffffffff : it->second;
  }
  // Lets in (0) the vehicles named in `accepted`, no others (1).
  int32_t lookup(const std::string* vehicle, int32_t*) override { return vehicle && accepted.count(*vehicle) ? 0 : 1; }

  t_env_params params;
  t_env_world world;
  h_pdfile* level = nullptr;            // the level parameter file, when a test gives one
  std::map<uint32_t, uint32_t> colors;  // the colour table (white for the others)
  std::set<std::string> accepted;       // the vehicles lookup lets in
  std::vector<std::string> saves, loads;

 private:
  t_grid_store* m_store;
};

// Materials with the two fields the terrain's noise reads, over a material field.
class t_fake_matman final : public i_matman {
 public:
  explicit t_fake_matman(i_objman* man) : i_matman(man, "i_matman:matman", OF_CACHED) {
    for (uint32_t i = 0; i < MAT_COUNT; ++i) {
      materials[i] = t_material{};
      materials[i].id = i;
      materials[i].friction_strength = 0.01f;
      materials[i].strongness = 0.0f;
    }
  }

  t_material* get_material(int32_t id) override {
    ++material_calls;
    return &materials[static_cast<uint32_t>(id) < MAT_COUNT ? id : 0];
  }
  uint8_t* get_material_map(int32_t* size) override {
    if (size) *size = field_size;
    return field.data();
  }
  int32_t get_materials(const t_vec3*, uint8_t*, int32_t) override { return 0; }
  int32_t copy_material(int32_t, t_material*) override { return 1; }
  int32_t set_material_disc(const t_vec3*, float, int32_t, int32_t) override { return 0; }
  int32_t get_color_texture() override { return color_texture; }
  int32_t paint_disc(const t_vec3*, float, int32_t, uint32_t) override { return 0; }
  int32_t paint_cell(const t_vec3*, uint32_t, float) override { return 0; }
  uint32_t* get_color_map() override { return colors.empty() ? nullptr : colors.data(); }
  int32_t paint_triangles(const t_stamp_triangle*, int32_t, const t_paint_stamp*) override { return 0; }
  int32_t rebuild_colors() override { return 0; }
  int32_t get_material_at_height(t_material*, int32_t, float) override { return 1; }
  int32_t blend_cell(const t_vec3*, int32_t, uint32_t, float) override { return 0; }

  t_material materials[MAT_COUNT];
  std::vector<uint8_t> field;
  int32_t field_size = 0;
  std::vector<uint32_t> colors;  // a colour per field cell, or none
  int32_t color_texture = 0;     // the colour texture's handle at the texture manager, or none
  int material_calls = 0;
};
