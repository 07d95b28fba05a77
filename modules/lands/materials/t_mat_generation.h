// The material object's three generation steps: the material field (from the material generator
// and the material noise), the error colours and the lit colour map, and the radiosity and the
// colour texture. Every grid is cached through the environment under the object's name and a
// suffix ("_matfield", "_matcolors", "_errcolors", "_radiosity") and taken from the cache on
// later runs.
#pragma once

#include <cstdint>
#include <vector>

#include "i_matman.h"

class h_object;
class i_coldet;
class i_env;
class i_landman;
class i_matgen;
class i_noise;
class i_pal;
class i_random;
class i_tactics;
class i_texman;
class t_ground_cover;

// One entry of the material noise table: a cell of the first id may turn into the second.
struct t_material_noise {
  uint32_t from, to;
  float probability;
};

// The services the steps call (the tactics service may be missing).
struct t_mat_gen_links {
  i_env* env = nullptr;
  i_landman* landman = nullptr;
  i_matgen* matgen = nullptr;
  i_noise* noise = nullptr;
  i_pal* pal = nullptr;
  i_texman* texman = nullptr;
  i_coldet* coldet = nullptr;
  i_random* random = nullptr;
  int32_t stream = 0;  // the object's random stream
  i_tactics* tactics = nullptr;
};

// The material object's generation parameters.
struct t_mat_gen_settings {
  uint32_t key_colors[8] = {};
  float error_amount = 0.5f;
  int32_t error_seed = 0;
  uint32_t error_modulation = 0xffffffff;
  int32_t draw_normals = 0;
  float amplitude = 0.5f;
  float roughness = 0.5f;
  int32_t initial_pow2 = 5;
  float roughness_power = 1.5f;
  int32_t use_radiosity = 1;
  int32_t radiosity_rays = 8;
  float radiosity_range = 100.0f;
  float radiosity_k = 0.75f;
  float light_k = 0.9f;
  int32_t window_size = 2;
  float radiosity_angle = 1.5707964f;
  uint32_t highlight = 0xff808080;
  double progress_interval = 3.0;  // seconds between the progress lines of a long step
};

// The path of the radiosity picture, relative to the working folder; a missing folder means no
// picture.
inline constexpr const char* RADIOSITY_PICTURE = "out/radiosity.bmp";
// The pictures of the ground written each time the level's colours are made: the heights in grey
// (lowest black, highest white) and the final colour map, both one pixel per cell.
inline constexpr const char* HEIGHTS_PICTURE = "out/heights.bmp";
inline constexpr const char* MATERIALS_PICTURE = "out/materials.bmp";

struct t_env_params;

class t_mat_generation {
 public:
  t_mat_generation(h_object& owner, const t_mat_gen_links& links, const t_mat_gen_settings& settings,
                   t_ground_cover& cover)
      : m_owner(owner), m_links(links), m_settings(settings), m_cover(cover) {}

  // Step 1: sizes the field and the colour map to the terrain and loads both from the cache when
  // both are stored at that size; otherwise the material generator fills them and the noise table
  // changes single cells. True when the grids came from the cache.
  bool material_field(const t_material* table, const std::vector<t_material_noise>& noise);
  // Step 2: the error grid (cached, or made by the noise service), the error palette and the lit
  // colour map. Saves the generator's field and colours first when they were not cached. The
  // colour texture exists already.
  void lit_colors(bool field_from_cache);
  // Step 3: the radiosity (when used), the tactical colours (when asked for and given), and the
  // whole colour map into the texture; then the pictures of the heights and of the colour map.
  void final_colors(int32_t texture);

 private:
  // The error grid: from the cache, or made by the noise service (*generated set; the caller
  // saves it once the colours are lit).
  std::vector<uint8_t> ErrorGrid(bool* generated);
  // The key of the lit colour map kept in the cache: a hash of every input of the lighting but
  // the terrain's normals.
  uint64_t LightingKey(const std::vector<uint8_t>& errors, const uint32_t* palette, const t_env_params& p,
                       uint32_t paved) const;
  void NoiseLoop(int32_t handle);
  void TacticalColors();
  // Writes HEIGHTS_PICTURE and MATERIALS_PICTURE; a missing out/ folder means no pictures.
  void GroundPictures() const;

  h_object& m_owner;
  t_mat_gen_links m_links;
  const t_mat_gen_settings& m_settings;
  t_ground_cover& m_cover;
};
