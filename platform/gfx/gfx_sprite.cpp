// Sprites: textures drawn as screen rectangles, texel for pixel, through the sprite transform.
#include <cstring>

#include "gfx.h"
#include "gfx_device.h"
#include "gfx_raster.h"
#include "gfx_resources.h"

namespace plat {

namespace {

// Draws a rectangle of a texture as two triangles, handed straight to the rasteriser with a state
// built for the sprite alone. begin() opens a batch and keeps its flags, draw() is refused outside
// one, and end() or a lost device closes it. The transform outlives the batch and applies to each
// later draw until it is replaced. The sprite holds a reference on its device for as long as it
// lives.
class t_sprite_impl final : public t_sprite {
 public:
  explicit t_sprite_impl(t_device* device) : m_device(device) { m_device->add_ref(); }
  ~t_sprite_impl() override { m_device->release(); }

  int32_t begin(uint32_t flags) override {
    if (m_begun) return refuse("sprite.begin(" + std::to_string(flags) + ")", "already begun");
    m_device->note("sprite.begin(" + std::to_string(flags) + ")");
    m_begun = true;
    m_flags = flags;
    return GFX_OK;
  }

  int32_t set_transform(const float* matrix16) override {
    if (!matrix16) return GFX_ERR_INVALID_CALL;
    std::memcpy(m_transform, matrix16, sizeof m_transform);
    return GFX_OK;
  }

  int32_t draw(t_texture* texture, const t_gfx_rect* rect, const float* center3, const float* position3,
               uint32_t color) override {
    auto* tex = dynamic_cast<gfx_detail::t_texture_impl*>(texture);
    auto* device = dynamic_cast<gfx_detail::t_device_impl*>(m_device);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", color);
    const std::string call = "sprite.draw(" + (tex ? tex->name() : std::string("null")) + ", " + hex + ")";
    if (!m_begun) return refuse(call, "not begun");
    // The casts give null for a null texture or one of another implementation, and texels() gives
    // null for a texture dropped with a lost device. Such a texture is therefore refused here,
    // before the device itself is asked.
    if (!tex || !device || !tex->texels()) return refuse(call, "no texture");
    if (device->lost()) return refuse(call, "device lost", GFX_ERR_DEVICE_LOST);
    t_surface_desc desc;
    tex->get_level_desc(0, &desc);
    const t_gfx_rect r =
        rect ? *rect : t_gfx_rect{0, 0, static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height)};
    m_device->note(call);
    const float cx = center3 ? center3[0] : 0, cy = center3 ? center3[1] : 0;
    const float px = position3 ? position3[0] : 0, py = position3 ? position3[1] : 0;
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    const t_image& target = m_device->target();
    const float tw = static_cast<float>(target.width), th = static_cast<float>(target.height);
    raster::t_vertex corners[4];
    for (int i = 0; i < 4; ++i) {
      // Bit 0 of i picks the right edge and bit 1 the bottom one. With width 64, centre 32 and
      // position 100, x comes to 68 or 132.
      const float sx = (i & 1 ? w : 0) - cx + px, sy = (i & 2 ? h : 0) - cy + py;
      const float* m = m_transform;
      // A row vector times the matrix with z taken as 0, so the third row plays no part.
      float x = sx * m[0] + sy * m[4] + m[12], y = sx * m[1] + sy * m[5] + m[13];
      const float ww = sx * m[3] + sy * m[7] + m[15];
      if (ww != 0 && ww != 1) {
        x /= ww;
        y /= ww;
      }
      raster::t_vertex& v = corners[i];
      // Pixels become clip coordinates: on a target 640 wide, x 0, 320 and 640 give -1, 0 and 1. y
      // is turned over because it grows downwards on the screen.
      v.x = 2.0f * x / tw - 1.0f;
      v.y = 1.0f - 2.0f * y / th;
      v.z = 0;
      // The divide by ww is already done, so w is 1 at each corner.
      v.w = 1;
      v.diffuse = color;
      v.uv[0][0] = (static_cast<float>(r.left) + (i & 1 ? w : 0)) / static_cast<float>(desc.width);
      v.uv[0][1] = (static_cast<float>(r.top) + (i & 2 ? h : 0)) / static_cast<float>(desc.height);
      v.uv[1][0] = v.uv[1][1] = 0;
    }
    const raster::t_vertex list[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
    raster::t_state state;
    state.stages[0] = raster::t_stage{TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE,    TOP_MODULATE,
                                      TA_TEXTURE,   TA_DIFFUSE, tex->texels(), false};
    state.z_enable = false;
    // A transform that mirrors the sprite reverses its winding, and it must still be drawn.
    state.cull = CULL_NONE;
    state.blend = (m_flags & SPRITE_ALPHA_BLEND) != 0;
    state.src_blend = BLEND_SRC_ALPHA;
    state.dest_blend = BLEND_INV_SRC_ALPHA;
    raster::draw(device->raster_target(), state, PT_TRIANGLE_LIST, list, 6);
    return GFX_OK;
  }

  int32_t end() override {
    if (!m_begun) return refuse("sprite.end()", "not begun");
    m_device->note("sprite.end()");
    m_begun = false;
    return GFX_OK;
  }

  int32_t on_lost_device() override {
    m_device->note("sprite.on_lost_device()");
    // The open batch is dropped, so begin() is accepted again without an end().
    m_begun = false;
    return GFX_OK;
  }
  int32_t on_reset_device() override {
    m_device->note("sprite.on_reset_device()");
    return GFX_OK;
  }

 private:
  int32_t refuse(const std::string& call, const char* reason, int32_t result = GFX_ERR_INVALID_CALL) {
    m_device->note(call + " refused: " + reason);
    return result;
  }

  t_device* m_device;
  bool m_begun = false;
  uint32_t m_flags = 0;
  float m_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace

int32_t create_sprite(t_device* device, t_sprite** out) {
  if (!out) return GFX_ERR_INVALID_CALL;
  *out = nullptr;
  if (!device) return GFX_ERR_INVALID_CALL;
  // Asked only once the arguments are good, so a bad call uses up no count. *out is already null
  // when this fails.
  if (gfx_detail::take_create_failure()) {
    device->note("create_sprite refused: made to fail");
    return GFX_ERR_OUT_OF_MEMORY;
  }
  device->note("create_sprite");
  *out = new t_sprite_impl(device);
  return GFX_OK;
}

}  // namespace plat
