// The headless device (not a public header).
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx.h"
#include "gfx_raster.h"
#include "gfx_resources.h"

namespace plat::gfx_detail {

// How the vertices of a draw are laid out: from the vertex format or the declaration.
struct t_layout {
  bool valid = false;
  bool transformed = false;  // positions are screen positions with 1/w
  uint32_t size = 0;         // bytes the layout needs of each vertex
  int32_t position = -1;
  int32_t diffuse = -1;
  int32_t tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class t_device_impl final : public t_device {
 public:
  explicit t_device_impl(const t_present_params& params);
  ~t_device_impl() override;

  int32_t create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               t_vertex_buffer** out) override;
  int32_t create_index_buffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              t_index_buffer** out) override;
  int32_t create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, t_texture** out) override;
  int32_t create_vertex_declaration(const t_vertex_element* elements, t_vertex_declaration** out) override;
  int32_t set_vertex_declaration(t_vertex_declaration* declaration) override;
  int32_t set_fvf(uint32_t fvf) override;
  int32_t get_fvf(uint32_t* out) override;
  int32_t set_stream_source(uint32_t stream, t_vertex_buffer* buffer, uint32_t offset, uint32_t stride) override;
  int32_t set_indices(t_index_buffer* buffer) override;
  int32_t set_vertex_shader(void* shader) override;
  int32_t set_transform(uint32_t state, const float* matrix16) override;
  int32_t get_transform(uint32_t state, float* matrix16) override;
  int32_t set_render_state(uint32_t state, uint32_t value) override;
  int32_t get_render_state(uint32_t state, uint32_t* value) override;
  int32_t set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value) override;
  int32_t get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* value) override;
  int32_t set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value) override;
  int32_t get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* value) override;
  int32_t set_texture(uint32_t stage, t_texture* texture) override;
  int32_t clear(uint32_t count, const t_gfx_rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil) override;
  int32_t draw_primitive(uint32_t type, uint32_t start_vertex, uint32_t count) override;
  int32_t draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) override;
  int32_t draw_indexed_primitive(uint32_t type, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                                 uint32_t start_index, uint32_t count) override;
  int32_t test_cooperative_level() override;
  int32_t reset(const t_present_params* params) override;
  const t_present_params& params() override { return m_params; }
  int32_t present(t_window window) override;
  const t_image& target() override { return m_target; }
  void lose() override;
  const std::vector<std::string>& log() override { return m_log; }
  void clear_log() override { m_log.clear(); }
  void note(const std::string& line) override;

  // Resources tell the device they exist and when they go.
  void adopt(t_resource* resource) { m_resources.insert(resource); }
  void forget(t_resource* resource);

  // What the sprites draw with: the target and its depth.
  raster::t_target raster_target() { return raster::t_target{&m_target, &m_depth}; }
  bool lost() const { return m_lost; }
  std::string next_name(const char* kind) { return kind + std::to_string(++m_counter); }

 private:
  void defaults();
  t_layout layout() const;
  raster::t_state raster_state() const;
  // Draws the vertices that the source indices name; false when a vertex lies beyond the data.
  int32_t run_draw(const std::string& call, uint32_t type, uint32_t count, const uint8_t* data, uint64_t data_size,
                   uint32_t stride, const uint16_t* indices, int64_t base_vertex, uint32_t first);
  int32_t refuse(const std::string& call, const char* reason, int32_t result = GFX_ERR_INVALID_CALL);

  t_present_params m_params;
  t_image m_target;
  std::vector<float> m_depth;
  // A draw's transformed vertices (a triangle list's: a part of them at a time), kept from draw
  // to draw so that a large draw does not take fresh memory each time.
  std::vector<raster::t_vertex> m_draw_vertices, m_draw_list;
  bool m_lost = false;
  std::vector<std::string> m_log;
  std::set<t_resource*> m_resources;
  uint32_t m_counter = 0;

  std::array<uint32_t, 256> m_render{};
  std::array<std::array<uint32_t, 33>, GFX_STAGES> m_stage{};
  std::array<std::array<uint32_t, 14>, GFX_STAGES> m_sampler{};
  std::map<uint32_t, std::array<float, 16>> m_transforms;
  t_texture_impl* m_textures[GFX_STAGES] = {};
  uint32_t m_fvf = 0;
  t_declaration_impl* m_declaration = nullptr;
  t_vertex_buffer_impl* m_stream = nullptr;
  uint32_t m_stream_offset = 0, m_stream_stride = 0;
  t_index_buffer_impl* m_indices = nullptr;
};

}  // namespace plat::gfx_detail
