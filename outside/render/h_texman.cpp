// The texture manager "i_texman:texman": textures held in memory and reached by handles.
//
// Textures are loaded from image files found under "Texture folder" (the name as given, or
// with ".pgm" or ".bmp" added): binary grey maps (P5, 8 bits) and uncompressed bitmaps of 8
// bits (their palette indexes, one byte a texel), 24 bits (X8R8G8B8) or 32 bits, whose alpha is
// kept (A8R8G8B8) where the picture has one (gfx_picture.h), so that sprites blend and symbols
// are cut out by it. Every texture has one level. Files are outside input: a header that does not
// fit the file is refused.
//
// A created texture (the ground's colours) has the "Created size" side, made smaller by the
// texture quality of the world's environment (game_config.h).
//
// When the world has a renderer, each texture also has a device texture (managed pool, made on
// first use and refreshed after the texels change): get_texture hands it out and set_texture
// binds it to the device's stage.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gfx.h"
#include "gfx_picture.h"
#include "h_factory.h"
#include "i_env.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "kernel.h"
#include "t_field_list.h"
#include "world/game_config.h"

namespace {

struct t_texture {
  std::string name;
  int32_t format = TF_X8R8G8B8;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> texels;
  bool locked = false;
  uint32_t commits = 0;
  // The device's copy, and whether the texels changed since it was made.
  plat::t_texture* device_texture = nullptr;
  plat::t_device* device = nullptr;
  bool changed = true;

  t_texture() = default;
  t_texture(const t_texture&) = delete;
  t_texture& operator=(const t_texture&) = delete;
  ~t_texture() {
    if (device_texture) device_texture->release();
  }

  uint32_t texel_bytes() const { return format == TF_L8 ? 1 : 4; }
  uint32_t pitch() const { return width * texel_bytes(); }
};

// Created textures are at most this large on a side.
constexpr uint32_t MAX_SIDE = plat::PICTURE_MAX_SIDE;

class h_texman final : public i_texman {
 public:
  explicit h_texman(t_create_ctx* ctx) : i_texman(ctx->objman, "i_texman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t load_texture(const std::string& name, int32_t, int32_t) override {
    if (name.empty()) return 0;
    for (const auto& [handle, t] : m_textures)
      if (t->name == name) return handle;
    const std::string base = m_folder.empty() ? name : m_folder + "/" + name;
    for (const char* ext : {"", ".pgm", ".bmp"}) {
      std::string file;
      if (!plat::read_file(base + ext, file, plat::PICTURE_MAX_FILE)) continue;
      plat::t_picture picture;
      if (!plat::decode_picture(file, picture)) return 0;
      auto t = std::make_unique<t_texture>();
      t->name = name;
      t->format = picture.format == plat::PICTURE_L8         ? TF_L8
                  : picture.format == plat::PICTURE_A8R8G8B8 ? TF_A8R8G8B8
                                                             : TF_X8R8G8B8;
      t->width = picture.width;
      t->height = picture.height;
      t->texels = std::move(picture.texels);
      return Add(std::move(t));
    }
    return 0;
  }

  int32_t create_texture(const std::string& name, int32_t, int32_t, int32_t) override {
    auto t = std::make_unique<t_texture>();
    t->name = name;
    t->format = TF_X8R8G8B8;
    t->width = t->height = outside::CreatedTextureSide(std::clamp<uint32_t>(m_created_side, 1, MAX_SIDE), Quality());
    t->texels.assign(static_cast<size_t>(t->pitch()) * t->height, 0);
    return Add(std::move(t));
  }

  int32_t release_texture(int32_t handle) override { return m_textures.erase(handle) ? 0 : 1; }

  int32_t set_texture(int32_t handle, int32_t stage) override {
    t_texture* t = Find(handle);
    if (handle != 0 && !t) return 1;
    m_stages[stage] = handle;
    if (plat::t_device* d = Device()) d->set_texture(static_cast<uint32_t>(stage), t ? DeviceTexture(*t) : nullptr);
    return 0;
  }

  int32_t get_info(int32_t handle, t_texture_desc* out, int32_t level) override {
    t_texture* t = Find(handle);
    if (!t || !out || level != 0) return 1;
    out->format = t->format;
    out->width = t->width;
    out->height = t->height;
    out->levels = 1;
    return 0;
  }

  void* get_texture(int32_t handle) override {
    t_texture* t = Find(handle);
    return t ? DeviceTexture(*t) : nullptr;
  }

  void* lock(int32_t handle, int32_t level, int32_t* pitch, uint32_t, const t_tex_rect* rect) override {
    t_texture* t = Find(handle);
    if (!t || level != 0 || t->locked) return nullptr;
    size_t at = 0;
    if (rect) {
      if (!Inside(*t, *rect)) return nullptr;
      at = static_cast<size_t>(rect->top) * t->pitch() + static_cast<size_t>(rect->left) * t->texel_bytes();
    }
    t->locked = true;
    if (pitch) *pitch = static_cast<int32_t>(t->pitch());
    return t->texels.data() + at;
  }

  int32_t unlock(int32_t handle, int32_t level) override {
    t_texture* t = Find(handle);
    if (!t || level != 0 || !t->locked) return 1;
    t->locked = false;
    t->changed = true;
    return 0;
  }

  int32_t update(int32_t handle, const t_tex_rect* source, const void* data, int32_t format, int32_t pitch, int32_t,
                 const t_tex_rect* destination, int32_t level, int32_t) override {
    t_texture* t = Find(handle);
    if (!t || !source || !data || level != 0) return 1;
    const uint32_t bytes = format == TF_L8 ? 1 : 4;
    if (bytes != t->texel_bytes() || source->left < 0 || source->top < 0 || source->right < source->left ||
        source->bottom < source->top)
      return 1;
    const int64_t w = int64_t(source->right) - source->left, h = int64_t(source->bottom) - source->top;
    const t_tex_rect dst = destination ? *destination : t_tex_rect{0, 0, int32_t(t->width), int32_t(t->height)};
    if (!Inside(*t, dst) || pitch < w * bytes) return 1;
    const int64_t dw = int64_t(dst.right) - dst.left, dh = int64_t(dst.bottom) - dst.top;
    if (w == 0 || h == 0 || dw == 0 || dh == 0) return 0;  // nothing to copy
    t->changed = true;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const size_t src_pitch = static_cast<size_t>(pitch);
    for (int64_t y = 0; y < dh; ++y) {
      // The nearest source row and column: the one whose span holds the destination's.
      const uint8_t* row =
          src + static_cast<size_t>(source->top + y * h / dh) * src_pitch + static_cast<size_t>(source->left) * bytes;
      uint8_t* out = &t->texels[static_cast<size_t>(dst.top + y) * t->pitch() + static_cast<size_t>(dst.left) * bytes];
      if (dw == w) {
        std::memcpy(out, row, static_cast<size_t>(w) * bytes);
      } else {
        for (int64_t x = 0; x < dw; ++x)
          std::memcpy(out + static_cast<size_t>(x) * bytes, row + static_cast<size_t>(x * w / dw) * bytes, bytes);
      }
    }
    return 0;
  }

  int32_t commit(int32_t handle, int32_t level, int32_t) override {
    t_texture* t = Find(handle);
    if (!t || level != 0) return 1;
    ++t->commits;
    t->changed = true;
    return 0;
  }

  const void* lock_rect(int32_t handle, const t_tex_rect* rect, int32_t* bytes, uint32_t) override {
    t_texture* t = Find(handle);
    if (!t || !rect || t->locked || !Inside(*t, *rect) || rect->left == rect->right || rect->top == rect->bottom)
      return nullptr;
    t->locked = true;
    if (bytes) *bytes = static_cast<int32_t>(static_cast<uint32_t>(rect->right - rect->left) * t->texel_bytes());
    return t->texels.data() + static_cast<size_t>(rect->top) * t->pitch() +
           static_cast<size_t>(rect->left) * t->texel_bytes();
  }

  int32_t unlock_rect(int32_t handle) override { return unlock(handle, 0); }

 private:
  void DescribeFields(t_field_list& f) override { f.str("folder", m_folder).u32("created side", m_created_side); }

  // The texture quality of the world's environment (the player's configuration): 0 without one.
  uint32_t Quality() {
    h_object* o = nullptr;
    if (!m_owner || m_owner->FindObject("i_env:env", &o) != 0 || !o) return 0;
    auto* env = dynamic_cast<i_env*>(o);
    const t_env_params* params = env ? env->get_params() : nullptr;
    return params ? params->texture_quality : 0;
  }

  // The renderer's device, when the world has a renderer.
  plat::t_device* Device() {
    h_object* o = nullptr;
    if (!m_owner || m_owner->FindObject("i_renderman:renderman", &o) != 0 || !o) return nullptr;
    auto* renderer = dynamic_cast<i_renderman*>(o);
    return renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  }

  // The device texture of a texture, made or refreshed as needed; null without a device.
  plat::t_texture* DeviceTexture(t_texture& t) {
    plat::t_device* d = Device();
    if (!d) return nullptr;
    if (t.device_texture && t.device != d) {
      t.device_texture->release();
      t.device_texture = nullptr;
    }
    if (!t.device_texture) {
      const uint32_t format = t.format == TF_L8         ? plat::FMT_L8
                              : t.format == TF_A8R8G8B8 ? plat::FMT_A8R8G8B8
                                                        : plat::FMT_X8R8G8B8;
      if (d->create_texture(t.width, t.height, 1, 0, format, plat::POOL_MANAGED, &t.device_texture) != plat::GFX_OK)
        return nullptr;
      t.device = d;
      t.changed = true;
    }
    if (t.changed) {
      plat::t_locked_rect r;
      if (t.device_texture->lock_rect(0, &r, nullptr, 0) != plat::GFX_OK) return t.device_texture;
      for (uint32_t y = 0; y < t.height; ++y)
        std::memcpy(static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * static_cast<uint32_t>(r.pitch),
                    &t.texels[static_cast<size_t>(y) * t.pitch()], t.pitch());
      t.device_texture->unlock_rect(0);
      t.changed = false;
    }
    return t.device_texture;
  }

  int32_t Add(std::unique_ptr<t_texture> t) {
    const int32_t handle = m_next++;
    m_textures.emplace(handle, std::move(t));
    return handle;
  }
  t_texture* Find(int32_t handle) {
    auto it = m_textures.find(handle);
    return it == m_textures.end() ? nullptr : it->second.get();
  }
  static bool Inside(const t_texture& t, const t_tex_rect& r) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
           static_cast<uint32_t>(r.right) <= t.width && static_cast<uint32_t>(r.bottom) <= t.height;
  }

  std::string m_folder;            // "Texture folder": where textures are looked for
  uint32_t m_created_side = 1024;  // "Created size": side of a created texture
  std::map<int32_t, std::unique_ptr<t_texture>> m_textures;
  std::map<int32_t, int32_t> m_stages;
  int32_t m_next = 1;
};

h_object* CreateTexman(t_create_ctx* ctx) { return new h_texman(ctx); }

}  // namespace

REGISTER_CLASS("i_texman", CreateTexman);
