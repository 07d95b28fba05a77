// The material object: the fifteen ground materials over the terrain (material field and
// colour map), the colour texture kept up to date with what explosions and vehicles paint, and
// the change log that replicates the painting.
#pragma once

#include <string>
#include <vector>

#include "i_matman.h"
#include "t_dirty_rects.h"
#include "t_ground_cover.h"
#include "t_mat_generation.h"

class i_coldet;
class i_env;
class i_generprior;
class i_landman;
class i_matgen;
class i_noise;
class i_pal;
class i_random;
class i_tactics;
class i_texman;
class i_timer;

// One painting of the change log, as it travels: 28 bytes, little-endian.
struct t_material_change {
  uint32_t kind;  // 0 material disc, 1 paint disc, 2 paint cell
  float x, y, z;
  float radius;    // the amount of a paint cell
  uint32_t id;     // 0 for a paint cell
  uint32_t color;  // 0 for a material disc
};

class h_matman final : public i_matman {
 public:
  static constexpr size_t KEY_COLORS = 8;

  explicit h_matman(t_create_ctx* ctx);
  ~h_matman() override;

  // ---- i_matman ----
  t_material* get_material(int32_t id) override;
  uint8_t* get_material_map(int32_t* size) override;
  int32_t get_materials(const t_vec3* points, uint8_t* out, int32_t count) override;
  int32_t copy_material(int32_t id, t_material* out) override;
  int32_t set_material_disc(const t_vec3* centre, float radius, int32_t id, int32_t protect) override;
  int32_t get_color_texture() override;
  int32_t paint_disc(const t_vec3* centre, float radius, int32_t id, uint32_t color) override;
  int32_t paint_cell(const t_vec3* point, uint32_t color, float amount) override;
  uint32_t* get_color_map() override;
  int32_t paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp* stamp) override;
  int32_t rebuild_colors() override;
  int32_t get_material_at_height(t_material* out, int32_t id, float height) override;
  int32_t blend_cell(const t_vec3* point, int32_t unused, uint32_t color, float factor) override;

  // Takes a whole material field and colour map of the terrain's size (a power of two), as the
  // generation steps leave them. false (nothing changed) for a size the grids refuse or grids
  // of another length. Used by tools and tests.
  bool set_map(uint32_t size, std::vector<uint8_t> field, std::vector<uint32_t> colors);
  // Creates the colour texture under the object's name + "_errcolor" and takes the texture's
  // scale over the map from its size; the handle, 0 without a texture manager or a map.
  int32_t create_color_texture();

  const t_material* base_table() const { return m_base; }
  const std::vector<t_material_noise>& noise_table() const { return m_noise; }
  const std::vector<t_material_change>& change_log() const { return m_log; }
  const t_dirty_rects& dirty() const { return m_dirty; }

 private:
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnPackState(t_msg* msg);
  int32_t OnUnpackState(t_msg* msg);

  // The saved parameters after the link names: the table, the key colours and 22 words.
  void DescribeFields(t_field_list& fields) override;
  void SetDefaults();
  // The generation steps' services and parameters as they stand now.
  t_mat_gen_links GenLinks() const;
  t_mat_gen_settings GenSettings() const;
  // Reads the level parameter file's block of this object.
  void ReadLevelParams();
  void Record(const t_material_change& change) {
    if (IsRecording()) m_log.push_back(change);
  }
  // Copies the pending rectangles to the colour texture and commits it.
  void CopyPending();
  void CopyRect(const t_dirty_rect& r);

  // Link names, in the order of the creation stream.
  std::string m_landman_name = "i_landman:landman";
  std::string m_matgen_name = "i_matgen:matgen";
  std::string m_texman_name = "i_texman:texman";
  std::string m_pal_name = "i_pal:pal";
  std::string m_noise_name = "i_noise:noise";
  std::string m_timer_name = "i_timer:timer";
  std::string m_env_name = "i_env:env";
  std::string m_generprior_name = "i_generprior:generprior";
  std::string m_coldet_name = "i_coldet:coldet";
  std::string m_random_name = "i_random:random";
  std::string m_tactics_name = "i_tactics:tactics";

  i_generprior* m_generprior = nullptr;
  int32_t m_priority = 3000;
  int32_t m_priority_final = 7700;
  int32_t m_priority_radiosity = -1;
  int32_t m_step = 0;
  i_coldet* m_coldet = nullptr;
  i_landman* m_landman = nullptr;
  i_tactics* m_tactics = nullptr;
  i_matgen* m_matgen = nullptr;
  i_noise* m_noise_gen = nullptr;
  i_timer* m_timer = nullptr;
  i_env* m_env = nullptr;
  i_pal* m_pal = nullptr;
  i_texman* m_texman = nullptr;
  int32_t m_texture = 0;

  uint32_t m_key_colors[KEY_COLORS] = {};
  float m_error_amount = 0.5f;
  int32_t m_error_seed = 0x23091981;
  uint32_t m_error_modulation = 0xffffffff;
  int32_t m_draw_normals = 0;
  float m_amplitude = 0.5f;
  float m_roughness = 0.5f;
  int32_t m_initial_pow2 = 5;
  float m_roughness_power = 1.5f;
  float m_scale_x = 0.0f, m_scale_z = 0.0f;  // texture texels per map cell
  bool m_field_from_cache = false;

  i_random* m_random = nullptr;
  uint32_t m_radiosity_seed = 0x12345678;
  int32_t m_stream = 0;

  t_material m_table[MAT_COUNT];
  t_material m_base[MAT_COUNT];
  t_ground_cover m_cover;
  std::vector<t_material_noise> m_noise;

  int32_t m_max_burns = 100;
  t_dirty_rects m_dirty;
  float m_delay = 0.25f;
  float m_elapsed = 0.0f;
  std::string m_timer_group;
  t_paint_stamp m_stamp{};  // the stamp of the last paint_triangles

  int32_t m_use_radiosity = 1;
  int32_t m_radiosity_rays = 8;
  float m_radiosity_range = 100.0f;
  float m_radiosity_k = 0.75f;
  float m_light_k = 0.9f;
  int32_t m_window_size = 2;
  float m_radiosity_angle = 1.5707964f;  // radians
  uint32_t m_highlight = 0xff808080;

  std::vector<t_material_change> m_log;
};
