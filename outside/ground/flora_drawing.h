// The shapes of plants as the world draws them: a tree is a trunk of two crossed quads under a
// crown of two crossed diamonds, a bush two crossed diamonds from the ground; each is turned by
// its own yaw so that a stand of them does not line up. Which plants are drawn thins out with
// the distance from the eye, the same plants at every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "render/t_scene_view.h"

namespace outside {

// The plants a kind is drawn as: trees above this height (metres), bushes below it.
inline constexpr float TREE_HEIGHT = 4.0f;
// No plant is drawn farther than this (metres).
inline constexpr float FLORA_FAR = 400.0f;

// Whether the plant numbered n is drawn at the distance (metres): all of them near the eye, one
// in 2, 4 and 8 farther on, none beyond FLORA_FAR.
bool PlantDrawnAt(uint32_t n, float distance);

struct t_plant_look {
  t_vec3 base;          // on the ground
  float radius = 0.3f;  // the trunk's, metres
  float height = 10;    // metres
  float yaw = 0;        // radians
  uint32_t crown = 0;   // 0xAARRGGBB of the leaves
  uint32_t trunk = 0;
};

// Appends the plant's triangles.
void AddPlant(std::vector<t_scene_vertex>& out, const t_plant_look& plant);

}  // namespace outside
