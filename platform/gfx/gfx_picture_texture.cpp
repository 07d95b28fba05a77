// Textures made from picture files.
#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "gfx.h"
#include "gfx_picture.h"

namespace plat {

namespace {

// The picture's texel at (x, y) as 0xAARRGGBB.
uint32_t picture_texel(const t_picture& p, uint32_t x, uint32_t y) {
  // Nothing here checks x or y: the caller keeps them below the picture's width and height.
  const uint8_t* row = p.texels.data() + static_cast<size_t>(y) * p.pitch();
  // A grey byte goes into all three colour channels with full alpha, so 0x80 becomes 0xFF808080.
  if (p.format == PICTURE_L8) {
    const uint32_t l = row[x];
    return 0xFF000000u | (l << 16) | (l << 8) | l;
  }
  const uint8_t* t = row + static_cast<size_t>(x) * 4;
  return LoadLe32(t);
}

// Writes one texel as a single grey byte or as four bytes. The grey weights 77, 150 and 29 add up
// to 256 and 128 rounds to nearest, so an equal-channel colour keeps its value: 255 gives (65280 +
// 128) >> 8 = 255. Alpha is dropped in the grey case.
void store(uint8_t* at, uint32_t bytes, uint32_t argb) {
  if (bytes == 1) {
    // Grey from the colour's channels, as the eye weighs them.
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    *at = static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
    return;
  }
  // The lowest byte goes first: blue, green, red, alpha in memory, whatever the host's byte order.
  for (uint32_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(argb >> (8 * i));
}

bool size_from_file(uint32_t v) { return v == 0 || v == GFX_DEFAULT || v == GFX_FROM_FILE; }

}  // namespace

int32_t create_texture_from_file(t_device* device, const std::string& path, t_texture** out) {
  return create_texture_from_file_ex(device, path, GFX_FROM_FILE, GFX_FROM_FILE, 1, 0, FMT_UNKNOWN, POOL_MANAGED,
                                     GFX_DEFAULT, GFX_DEFAULT, 0, nullptr, out);
}

// The three unnamed arguments have no effect. *out is cleared once the arguments pass and set only
// after every level is filled, so a later failure leaves it null.
int32_t create_texture_from_file_ex(t_device* device, const std::string& path, uint32_t width, uint32_t height,
                                    uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t, uint32_t,
                                    uint32_t, t_image_info* info, t_texture** out) {
  if (!device || !out) return GFX_ERR_INVALID_CALL;
  *out = nullptr;
  t_picture picture;
  if (!read_picture_file(path, picture)) {
    device->note("create_texture_from_file(" + path + ") refused: not a picture");
    return GFX_ERR_INVALID_DATA;
  }
  const uint32_t file_format = picture.format == PICTURE_L8         ? FMT_L8
                               : picture.format == PICTURE_A8R8G8B8 ? FMT_A8R8G8B8
                                                                    : FMT_X8R8G8B8;
  // This describes the file, not the texture, and stays filled in even if creating the texture
  // fails below.
  if (info) *info = t_image_info{picture.width, picture.height, 1, file_format};
  const uint32_t w = size_from_file(width) ? picture.width : width;
  const uint32_t h = size_from_file(height) ? picture.height : height;
  if (format == FMT_UNKNOWN || format == GFX_DEFAULT) format = file_format;
  if (levels == GFX_DEFAULT) levels = 0;
  device->note("create_texture_from_file(" + path + ")");
  t_texture* texture = nullptr;
  int32_t r = device->create_texture(w, h, levels, usage, format, pool, &texture);
  if (r != GFX_OK) return r;

  // Level 0 takes the picture (point-sampled when the size differs); each further level is
  // the one above halved by averaging.
  const uint32_t count = texture->get_level_count();
  std::vector<uint32_t> above;
  uint32_t above_w = 0, above_h = 0;
  for (uint32_t level = 0; level < count; ++level) {
    t_surface_desc desc;
    t_locked_rect rect;
    texture->get_level_desc(level, &desc);
    // The texture is still owned here, so it is released before the error return.
    if (texture->lock_rect(level, &rect, nullptr, 0) != GFX_OK) {
      texture->release();
      return GFX_ERR_INVALID_CALL;
    }
    // Keeps the level's full 32-bit colours, so the next level averages these and not the grey
    // bytes an L8 texture stores.
    std::vector<uint32_t> here(static_cast<size_t>(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y)
      for (uint32_t x = 0; x < desc.width; ++x) {
        uint32_t c;
        if (level == 0) {
          // The product is taken in 64 bits so that it cannot wrap. Rounding down keeps the result
          // inside the picture: 4 texels stretched to 8 give x = 5 the source column 5 * 4 / 8 =
          // 2.
          c = picture_texel(picture, static_cast<uint32_t>(static_cast<uint64_t>(x) * picture.width / desc.width),
                            static_cast<uint32_t>(static_cast<uint64_t>(y) * picture.height / desc.height));
        } else {
          uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
          for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) {
              // The clamp matters once a side above is down to 1: both samples then read texel 0,
              // and n is still 4.
              const uint32_t sx = std::min(above_w - 1, x * 2 + dx), sy = std::min(above_h - 1, y * 2 + dy);
              const uint32_t s = above[static_cast<size_t>(sy) * above_w + sx];
              for (int k = 0; k < 4; ++k) sum[k] += (s >> (8 * k)) & 0xFF;
              ++n;
            }
          c = 0;
          // Adding n / 2 rounds to nearest: a sum of 10 gives (10 + 2) / 4 = 3. The largest, 1020,
          // gives 255, so no channel spills into the next.
          for (int k = 0; k < 4; ++k) c |= ((sum[k] + n / 2) / n) << (8 * k);
        }
        here[static_cast<size_t>(y) * desc.width + x] = c;
        const uint32_t bytes = desc.format == FMT_L8 ? 1 : 4;
        // Rows are stepped by the locked pitch, which need not equal width times bytes.
        store(static_cast<uint8_t*>(rect.bits) + static_cast<size_t>(y) * static_cast<uint32_t>(rect.pitch) +
                  static_cast<size_t>(x) * bytes,
              bytes, c);
      }
    texture->unlock_rect(level);
    above.swap(here);
    above_w = desc.width;
    above_h = desc.height;
  }
  *out = texture;
  return GFX_OK;
}

}  // namespace plat
