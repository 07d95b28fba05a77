// The headless device's buffers, textures and declarations, and the failure switches.
#include "gfx_resources.h"

#include <algorithm>
#include <cstring>

#include "gfx_device.h"

namespace plat {

namespace {
// Holds buffers, textures and vertex declarations in plain memory and hands out raw pointers into
// it through locks. Each resource registers with its device on construction and leaves it on
// destruction, unless device_gone() has cleared the pointer first. A lock is checked, noted on the
// device and then held open until its unlock. device_lost() frees the storage of default-pool
// buffers and textures, whose locks are refused from then on. The two counters are shared by all
// devices and make the next creations or locks fail.
uint32_t g_fail_creates = 0;
uint32_t g_fail_locks = 0;
}  // namespace

void gfx_fail_creates(uint32_t count) { g_fail_creates = count; }
void gfx_fail_locks(uint32_t count) { g_fail_locks = count; }

namespace gfx_detail {

bool take_create_failure() {
  if (g_fail_creates == 0) return false;
  --g_fail_creates;
  return true;
}
bool take_lock_failure() {
  if (g_fail_locks == 0) return false;
  --g_fail_locks;
  return true;
}

// ---- buffers ------------------------------------------------------------------------------
template <class TBase>
t_buffer_impl<TBase>::t_buffer_impl(t_device_impl* device, std::string name, uint32_t length, uint32_t usage,
                                    uint32_t fvf_or_format, uint32_t pool, bool index)
    : m_device(device), m_bytes(length, 0) {
  m_name = std::move(name);
  // One parameter serves both kinds: an index buffer's format or a vertex buffer's FVF, with the
  // other field left 0.
  m_desc.format = index ? fvf_or_format : 0;
  m_desc.fvf = index ? 0 : fvf_or_format;
  m_desc.usage = usage;
  m_desc.pool = pool;
  m_desc.size = length;
  if (m_device) m_device->adopt(this);
}

template <class TBase>
t_buffer_impl<TBase>::~t_buffer_impl() {
  if (m_device) m_device->forget(this);
}

template <class TBase>
int32_t t_buffer_impl<TBase>::lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  std::string call = "lock(" + m_name + ", " + std::to_string(offset) + ", " + std::to_string(size) + ", " +
                     std::to_string(flags) + ")";
  const char* refusal = nullptr;
  // The first reason that applies wins. The end is summed in 64 bits, so offset 0xFFFFFFF0 with
  // size 0x20 can't wrap to 0x10 and pass. The failure switch comes last because asking it uses up
  // one count, which only an otherwise good lock should spend.
  if (!data)
    refusal = "no pointer";
  else if (m_lost)
    refusal = "lost with the device";
  else if (m_locked)
    refusal = "already locked";
  else if (offset > m_desc.size || (size != 0 && static_cast<uint64_t>(offset) + size > m_desc.size))
    refusal = "beyond the buffer";
  else if (take_lock_failure())
    refusal = "made to fail";
  if (m_device) m_device->note(refusal ? call + " refused: " + refusal : call);
  if (refusal) {
    if (data) *data = nullptr;
    return GFX_ERR_INVALID_CALL;
  }
  m_locked = true;
  *data = m_bytes.data() + offset;
  return GFX_OK;
}

template <class TBase>
int32_t t_buffer_impl<TBase>::unlock() {
  if (m_device) m_device->note("unlock(" + m_name + ")" + (m_locked ? "" : " refused: not locked"));
  if (!m_locked) return GFX_ERR_INVALID_CALL;
  m_locked = false;
  return GFX_OK;
}

template <class TBase>
int32_t t_buffer_impl<TBase>::get_desc(t_buffer_desc* out) {
  if (!out) return GFX_ERR_INVALID_CALL;
  *out = m_desc;
  return GFX_OK;
}

template <class TBase>
void t_buffer_impl<TBase>::device_lost() {
  if (m_desc.pool != POOL_DEFAULT) return;
  m_lost = true;
  m_locked = false;
  // Swapping with an empty vector gives the memory back, which clear() need not do. Pointers from
  // an earlier lock are dead from here on.
  std::vector<uint8_t>().swap(m_bytes);
}

// The template's members are defined in this file, so both kinds are instantiated here for other
// files to link against.
template class t_buffer_impl<t_vertex_buffer>;
template class t_buffer_impl<t_index_buffer>;

// ---- textures -----------------------------------------------------------------------------
uint32_t t_texture_impl::texel_bytes(uint32_t format) {
  // The DXT formats count four bytes a texel like the 32-bit ones, so their levels are laid out as
  // plain rows of texels, not as compressed blocks.
  switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_DXT1:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5: return 4;
    case FMT_L8: return 1;
    default: return 0;
  }
}

t_texture_impl::t_texture_impl(t_device_impl* device, std::string name, uint32_t width, uint32_t height,
                               uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
    : m_device(device), m_format(format), m_usage(usage), m_pool(pool) {
  m_name = std::move(name);
  const uint32_t bytes = texel_bytes(format);
  uint32_t w = width, h = height;
  // A count of 0 asks for the full chain, and too large a count also stops at 1x1: 8x2 gives 8x2,
  // 4x1, 2x1 and 1x1.
  for (uint32_t i = 0; levels == 0 || i < levels; ++i) {
    t_level level{w, h, w * bytes, std::vector<uint8_t>(static_cast<size_t>(w) * bytes * h, 0)};
    m_levels.push_back(std::move(level));
    if (w == 1 && h == 1) break;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  const t_level& top = m_levels.front();
  // Points into level 0's own bytes, so texels written through a lock reach the sampler without a
  // copy. Those bytes must not be resized while the texture is in use.
  m_sampled = raster::t_texels{top.bytes.data(), top.width, top.height, top.pitch, bytes == 1, format == FMT_X8R8G8B8};
  if (m_device) m_device->adopt(this);
}

t_texture_impl::~t_texture_impl() {
  if (m_device) m_device->forget(this);
}

int32_t t_texture_impl::get_level_desc(uint32_t level, t_surface_desc* out) {
  if (!out || level >= m_levels.size()) return GFX_ERR_INVALID_CALL;
  *out = t_surface_desc{};
  out->format = m_format;
  out->type = 3;  // a texture level
  out->usage = m_usage;
  out->pool = m_pool;
  out->width = m_levels[level].width;
  out->height = m_levels[level].height;
  return GFX_OK;
}

int32_t t_texture_impl::lock_rect(uint32_t level, t_locked_rect* out, const t_gfx_rect* rect, uint32_t flags) {
  std::string call = "lock_rect(" + m_name + ", " + std::to_string(level) + ", " + std::to_string(flags) + ")";
  const char* refusal = nullptr;
  // The rectangle's signs are tested before its casts to unsigned; an empty rectangle passes.
  if (!out)
    refusal = "no pointer";
  else if (m_lost)
    refusal = "lost with the device";
  else if (level >= m_levels.size())
    refusal = "no such level";
  else if (m_levels[level].locked)
    refusal = "already locked";
  else if (rect && (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
                    static_cast<uint32_t>(rect->right) > m_levels[level].width ||
                    static_cast<uint32_t>(rect->bottom) > m_levels[level].height))
    refusal = "beyond the level";
  else if (take_lock_failure())
    refusal = "made to fail";
  if (m_device) m_device->note(refusal ? call + " refused: " + refusal : call);
  if (refusal) return GFX_ERR_INVALID_CALL;
  t_level& l = m_levels[level];
  size_t at = 0;
  // With a pitch of 64 and four-byte texels, left 3 and top 2 start at 2 * 64 + 3 * 4 = 140.
  if (rect) at = static_cast<size_t>(rect->top) * l.pitch + static_cast<size_t>(rect->left) * texel_bytes(m_format);
  l.locked = true;
  out->pitch = static_cast<int32_t>(l.pitch);
  out->bits = l.bytes.data() + at;
  return GFX_OK;
}

int32_t t_texture_impl::unlock_rect(uint32_t level) {
  const bool ok = !m_lost && level < m_levels.size() && m_levels[level].locked;
  if (m_device)
    m_device->note("unlock_rect(" + m_name + ", " + std::to_string(level) + ")" + (ok ? "" : " refused: not locked"));
  if (!ok) return GFX_ERR_INVALID_CALL;
  m_levels[level].locked = false;
  return GFX_OK;
}

void t_texture_impl::device_lost() {
  if (m_pool != POOL_DEFAULT) return;
  m_lost = true;
  for (t_level& l : m_levels) {
    // The level entries stay, so sizes can still be asked for. m_sampled now points at freed
    // memory, which texels() hides by returning null once m_lost is set.
    std::vector<uint8_t>().swap(l.bytes);
    l.locked = false;
  }
}

// ---- declarations -------------------------------------------------------------------------
t_declaration_impl::t_declaration_impl(t_device_impl* device, std::string name, std::vector<t_vertex_element> elements)
    : m_device(device), m_elements(std::move(elements)) {
  m_name = std::move(name);
  if (m_device) m_device->adopt(this);
}

t_declaration_impl::~t_declaration_impl() {
  if (m_device) m_device->forget(this);
}

int32_t t_declaration_impl::get_elements(t_vertex_element* out, uint32_t* count) {
  if (!count) return GFX_ERR_INVALID_CALL;
  // One more than is stored, for the end marker: three elements need room for four. A null out
  // only asks for this count; otherwise *count comes in as the capacity.
  const uint32_t n = static_cast<uint32_t>(m_elements.size()) + 1;
  if (out) {
    if (*count < n) return GFX_ERR_INVALID_CALL;
    std::copy(m_elements.begin(), m_elements.end(), out);
    out[n - 1] = VERTEX_ELEMENT_END;
  }
  *count = n;
  return GFX_OK;
}

}  // namespace gfx_detail
}  // namespace plat
