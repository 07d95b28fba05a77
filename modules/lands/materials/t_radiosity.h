// The ground radiosity of the material object's last generation step: for every square window of
// cells, rays traced through the collision service from just above the ground, one toward the sun
// and a number inside a cone around it, give one byte per cell. The byte darkens the cell's
// colour toward the environment's shade colour and is kept in the colour map's alpha byte.
#pragma once

#include <cstdint>
#include <vector>

#include "t_mat_generation.h"

class t_radiosity {
 public:
  t_radiosity(h_object& owner, const t_mat_gen_links& links, const t_mat_gen_settings& settings, t_ground_cover& cover)
      : m_owner(owner), m_links(links), m_settings(settings), m_cover(cover) {}

  // The whole step: the grid from the cache, or computed, saved and written as the picture; then
  // applied to the colour map.
  void make_radiosity();
  // Computes the size x size grid (row-major) over the terrain.
  std::vector<uint8_t> compute();
  // Multiplies every cell's colour by the shade of its value and stores the value in its alpha.
  void apply(const std::vector<uint8_t>& grid, uint32_t shade_color);

  // The weight of a hit by the kind byte of its record.
  static float hit_weight(uint8_t kind);
  // The smallest cone half-angle used (radians), and the most directions drawn per window and
  // accepted ray before a window gives up.
  static constexpr float MIN_ANGLE = 0.01f;
  static constexpr uint32_t MAX_DRAWS_PER_RAY = 200000;

 private:
  float Draw();

  h_object& m_owner;
  const t_mat_gen_links& m_links;
  const t_mat_gen_settings& m_settings;
  t_ground_cover& m_cover;
};
