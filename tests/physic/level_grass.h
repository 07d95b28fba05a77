// Level ground for the world tests on the real lands objects: the terrain at height 0 with grass
// everywhere, the water far below it, a view range of 1 km, and the flora and the clip map linked
// to that ground.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "i_env.h"
#include "i_objman.h"
#include "materials/h_matman.h"
#include "terrain/h_landman.h"

// size: cells per side of the map. The environment, terrain, material, flora and clip-map objects
// must stand in the manager.
inline void LevelGrassGround(i_objman& man, uint32_t size) {
  auto find = [&man](const char* name) {
    h_object* o = nullptr;
    man.FindObject(name, &o);
    return o;
  };
  auto* env = dynamic_cast<i_env*>(find("i_env:env"));
  ASSERT_NE(env, nullptr);
  env->get_params()->water_level = -100.0f;
  env->get_params()->view_range = 1000.0f;
  const size_t cells = size_t(size) * size;
  auto* land = dynamic_cast<h_landman*>(find("i_landman:landman"));
  ASSERT_NE(land, nullptr);
  EXPECT_TRUE(land->set_map(size, 0.01f, std::vector<uint16_t>(cells, 0)));
  auto* mat = dynamic_cast<h_matman*>(find("i_matman:matman"));
  ASSERT_NE(mat, nullptr);
  EXPECT_TRUE(mat->set_map(size, std::vector<uint8_t>(cells, MAT_GRASS), std::vector<uint32_t>(cells, 0xffffffff)));
  for (const char* name : {"i_floraman:floraman", "i_clipman:clipman"}) {
    h_object* o = find(name);
    ASSERT_NE(o, nullptr) << name;
    o->Message(MSG_LINK, nullptr);
  }
}
