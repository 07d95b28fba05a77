// The terrain object: the ground of a level (heights, variance and normals), generated in two
// steps driven by the generation scheduler and cached through the environment object, answered
// to the world through i_landman, edited by craters and height sets, and replicated through its
// crater log.
#pragma once

#include <string>
#include <vector>

#include "i_landman.h"
#include "t_terrain_grids.h"

class i_env;
class i_generprior;
class i_landgen;
class i_matman;
class i_random;
class i_texman;

class h_landman final : public i_landman {
 public:
  explicit h_landman(t_create_ctx* ctx);
  ~h_landman() override;

  // ---- i_landman ----
  uint16_t* get_height_map(int32_t* size) override;
  uint16_t* get_variance_map(int32_t* size) override;
  float get_height_scale() override;
  int32_t get_heights(t_vec3* points, int32_t count) override;
  int32_t trace_ray(t_vec3* position, const t_vec3* step, float max_length) override;
  int32_t dig_crater(const t_vec3* centre, float radius) override;
  int32_t update_variance(const t_vec3* centre, float radius) override;
  float get_max_height(float* out) override;
  int32_t get_slopes(t_vec3* points, int32_t count) override;
  int32_t get_normals(const t_vec3* points, t_vec3* out, int32_t count, int32_t centred) override;
  float get_box_placement(const t_land_box* box, t_vec3* angles) override;
  int32_t get_type() override;
  int32_t set_heights(const t_vec3* points, float radius, int32_t count) override;
  int32_t build_normals() override;
  uint32_t* get_normal_map(int32_t* size) override;
  int32_t update_region(const t_vec3* centre, float radius) override;
  int32_t trace_ray_fine(t_vec3* position, const t_vec3* step, float max_length) override;

  // Takes a whole height map (size a power of two, scale in metres per unit) and builds its
  // normals and full variance, as the generation steps leave them. false (nothing changed)
  // for a size the grids refuse or a map of another length. Used by tools and tests.
  bool set_map(uint32_t size, float scale, const std::vector<uint16_t>& heights);
  // The grids with every normal computed.
  const t_terrain_grids& grids() {
    ComputePendingNormals();
    return m_grids;
  }
  size_t crater_log_size() const { return m_craters.size(); }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnPackState(t_msg* msg);
  int32_t OnUnpackState(t_msg* msg);

  void SetDefaults();
  // The two generation steps.
  void GenerateHeights();
  void GenerateDetail();
  void AddMaterialNoise();
  // Logs why a map size cannot be used and throws errors::h_except_gener (ERR_LEVEL).
  [[noreturn]] void RefuseSize(uint32_t size, const char* source);
  // Computes the normals the heights step left pending. Every reader of the normals and every
  // change of the heights calls it first.
  void ComputePendingNormals();
  // The grids answer queries only once they exist at a valid size.
  bool Ready() const { return m_grids.has_heights(); }
  // One draw from the object's random stream, in [lower, lower + width].
  float Draw(float width, float lower);
  template <bool fine>
  int32_t Trace(t_vec3* position, const t_vec3* step, float max_length);

  // Link names, in the order of the creation stream.
  std::string m_texman_name = "i_texman:texman";
  std::string m_landgen_name = "i_landgen:landgen";
  std::string m_env_name = "i_env:env";
  std::string m_errosgen_name = "i_errosgen:errosgen";
  std::string m_generprior_name = "i_generprior:generprior";
  std::string m_random_name = "i_random:random";
  std::string m_matman_name = "i_matman:matman";

  i_generprior* m_generprior = nullptr;
  int32_t m_gen_priority = 1000;
  int32_t m_gen_priority_normals = 7600;
  i_texman* m_texman = nullptr;
  int32_t m_height_texture = 0;
  i_landgen* m_landgen = nullptr;
  i_matman* m_matman = nullptr;
  h_object* m_errosgen = nullptr;  // resolved, never called
  std::string m_height_map_name;
  float m_noise_height = 0.15f;
  t_terrain_grids m_grids;  // size, mask, shift, height scale and the three grids
  int32_t m_variance_detail = 4;
  int32_t m_dig_variance_detail = 2;
  int32_t m_pow2_smooth = 2;
  int32_t m_step = 0;
  i_env* m_env = nullptr;
  bool m_heights_from_cache = false;
  // The normals of the heights step are due but not computed yet: they are computed when first
  // read, or before the heights change. A level whose final normals come from the grid cache in
  // the second step never computes them. (Heights written through get_height_map's pointer are
  // followed by build_normals, as at any time.)
  bool m_normals_pending = false;
  i_random* m_random = nullptr;
  uint32_t m_seed = 0;
  int32_t m_stream = 0;
  std::vector<t_crater_record> m_craters;
};
