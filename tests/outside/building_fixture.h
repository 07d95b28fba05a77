// A world for the building block model: the mesh service over a blocks mesh of eight box parts
// (or a list a test gives), the shape-intersection service, and an environment whose texture
// inset is 0.002. The model is bound to them on construction and freed on destruction.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "building_model.h"
#include "fakes.h"
#include "i_crossman.h"
#include "i_meshman.h"
#include "t_block_services.h"
#include "temp_dir.h"
#include "world_fixture.h"

struct t_block_part_box {
  const char* name;
  t_vec3 min, max;
};

// The eight parts block00 .. block07.
inline const std::vector<t_block_part_box>& BlockParts() {
  static const std::vector<t_block_part_box> parts = {
      {"block00", {-1, 0, -0.1f}, {-0.8f, 2, 0.1f}},   {"block01", {-1, 1.8f, -0.1f}, {1, 2, 0.1f}},
      {"block02", {0.8f, 0, -0.1f}, {1, 2, 0.1f}},     {"block03", {-1, 0, -0.1f}, {1, 0.2f, 0.1f}},
      {"block04", {-1, 0, -0.1f}, {1, 2, 0.1f}},       {"block05", {-1, 0, -1}, {1, 0.2f, 1}},
      {"block06", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}}, {"block07", {0, 0, 0}, {1, 1, 1}},
  };
  return parts;
}

// The model-file text of the parts: one root node each, at rest where its box is.
inline std::string BlocksModel(const std::vector<t_block_part_box>& parts) {
  std::string text;
  for (const t_block_part_box& p : parts) {
    char line[256];
    std::snprintf(line, sizeof line, "%s - 0 %g %g %g %g %g %g 0 0 0 0 0 0\n", p.name, double(p.min.x), double(p.min.y),
                  double(p.min.z), double(p.max.x), double(p.max.y), double(p.max.z));
    text.append(line);
  }
  return text;
}

struct t_building_world {
  std::string dir = test_support::make_temp_dir("buildings");
  h_objman man{"", MakeWorldBin()};
  t_grid_store grids;
  std::unique_ptr<t_fake_env> env;
  i_meshman* meshman = nullptr;
  i_crossman* crossman = nullptr;
  int32_t mesh = 0;

  explicit t_building_world(const std::vector<t_block_part_box>& parts = BlockParts(), float inset = 0.002f) {
    test_support::write_file(dir + "/blocks.mdl", BlocksModel(parts));
    env = std::make_unique<t_fake_env>(&man, &grids);
    env->params.texture_inset = inset;
    meshman = dynamic_cast<i_meshman*>(CreateWith(man, "i_meshman:meshman", t_stream_builder().String(dir)));
    crossman = dynamic_cast<i_crossman*>(CreateWith(man, "i_crossman:crossman"));
    const std::string name = "blocks";
    if (meshman) mesh = meshman->load_mesh(&name);
    t_buildings_services s;
    s.blocks = block_services(meshman, mesh, crossman, env.get());
    buildings_init(s);
  }
  ~t_building_world() { buildings_free(); }

  // A block of part n at the position, with the angles, texture and type given.
  static t_building_block Block(uint32_t part, t_vec3 position, float yaw = 0, uint32_t type = 0,
                                uint32_t texture = 0) {
    t_building_block b;
    EXPECT_TRUE(block_set_part(&b, part)) << part;
    b.position = position;
    b.yaw = yaw;
    b.type = type;
    b.texture = texture;
    b.colour = BLOCK_COLOUR_LOADED;
    return b;
  }
};

// Frees a building's blocks and buffers when the test ends.
struct t_owned_building : t_building {
  t_owned_building() = default;
  t_owned_building(const t_owned_building&) = delete;
  ~t_owned_building() {
    building_clear(this);
    building_release_buffers(this);
  }
  // Appends a copy of the block with the given number.
  t_building_block* Add(const t_building_block& source, uint32_t number) {
    t_building_block* b = add_block_copy(this, &source, false, false);
    b->index = number;
    return b;
  }
};
