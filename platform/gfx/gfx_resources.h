// The headless device's resources and the failure switches (not a public header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx.h"
#include "gfx_raster.h"

namespace plat::gfx_detail {

class t_device_impl;

// Failure switches of the tests: true when this creation or lock is to fail.
bool take_create_failure();
bool take_lock_failure();

// What the device knows of each of its resources.
class t_resource {
 public:
  virtual ~t_resource() = default;
  // The device is gone or the resource must drop what a lost device loses.
  virtual void device_gone() = 0;
  virtual void device_lost() = 0;
  const std::string& name() const { return m_name; }

 protected:
  std::string m_name;  // as the record shows it ("vb1", "tex2", ...)
};

template <class TBase>
class t_buffer_impl final : public TBase, public t_resource {
 public:
  t_buffer_impl(t_device_impl* device, std::string name, uint32_t length, uint32_t usage, uint32_t fvf_or_format,
                uint32_t pool, bool index);
  ~t_buffer_impl() override;
  int32_t lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  int32_t unlock() override;
  int32_t get_desc(t_buffer_desc* out) override;
  void device_gone() override { m_device = nullptr; }
  void device_lost() override;

  // The bytes, or null when the buffer was dropped with a lost device.
  const uint8_t* bytes() const { return m_lost ? nullptr : m_bytes.data(); }
  uint32_t length() const { return m_desc.size; }

 private:
  t_device_impl* m_device;
  t_buffer_desc m_desc;
  std::vector<uint8_t> m_bytes;
  bool m_locked = false;
  bool m_lost = false;
};
using t_vertex_buffer_impl = t_buffer_impl<t_vertex_buffer>;
using t_index_buffer_impl = t_buffer_impl<t_index_buffer>;

class t_texture_impl final : public t_texture, public t_resource {
 public:
  t_texture_impl(t_device_impl* device, std::string name, uint32_t width, uint32_t height, uint32_t levels,
                 uint32_t usage, uint32_t format, uint32_t pool);
  ~t_texture_impl() override;
  uint32_t get_level_count() override { return static_cast<uint32_t>(m_levels.size()); }
  int32_t get_level_desc(uint32_t level, t_surface_desc* out) override;
  int32_t lock_rect(uint32_t level, t_locked_rect* out, const t_gfx_rect* rect, uint32_t flags) override;
  int32_t unlock_rect(uint32_t level) override;
  void device_gone() override { m_device = nullptr; }
  void device_lost() override;

  // Level 0 as the sampler reads it; null when dropped.
  const raster::t_texels* texels() const { return m_lost ? nullptr : &m_sampled; }
  // Texel bytes of a format this device keeps; 0 for a format it refuses.
  static uint32_t texel_bytes(uint32_t format);

 private:
  struct t_level {
    uint32_t width, height, pitch;
    std::vector<uint8_t> bytes;
    bool locked = false;
  };
  t_device_impl* m_device;
  uint32_t m_format, m_usage, m_pool;
  std::vector<t_level> m_levels;
  raster::t_texels m_sampled;
  bool m_lost = false;
};

class t_declaration_impl final : public t_vertex_declaration, public t_resource {
 public:
  t_declaration_impl(t_device_impl* device, std::string name, std::vector<t_vertex_element> elements);
  ~t_declaration_impl() override;
  int32_t get_elements(t_vertex_element* out, uint32_t* count) override;
  void device_gone() override { m_device = nullptr; }
  void device_lost() override {}
  const std::vector<t_vertex_element>& elements() const { return m_elements; }

 private:
  t_device_impl* m_device;
  std::vector<t_vertex_element> m_elements;  // without the end marker
};

}  // namespace plat::gfx_detail
