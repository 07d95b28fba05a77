// The outside texture manager: textures are reached by integer handles (0 = none).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// Texel formats, with the values the renderer's formats carry.
enum : int32_t {
  TF_A8R8G8B8 = 21,  // 32-bit colour with alpha
  TF_X8R8G8B8 = 22,  // 32-bit colour without alpha
  TF_L8 = 50,        // one byte per texel
};

// Lock flags.
enum : uint32_t {
  TL_READONLY = 16,
};

// A texture level's description.
struct t_texture_desc {
  int32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;  // mip levels of the texture
};

// A rectangle of texels: left and top inside, right and bottom outside.
struct t_tex_rect {
  int32_t left, top, right, bottom;
};

class i_texman : public h_object {
 public:
  using h_object::h_object;

  // Loads the named texture (once: a second load of the name gives the same handle).
  // 0 when it cannot be loaded.
  virtual int32_t load_texture(const std::string& name, int32_t group, int32_t levels) = 0;
  // Creates a named texture that its owner fills through update; 0 when it cannot.
  virtual int32_t create_texture(const std::string& name, int32_t kind, int32_t usage, int32_t levels) = 0;
  // Frees a texture; 1 for an unknown handle.
  virtual int32_t release_texture(int32_t handle) = 0;
  // Binds a texture to a sampler stage for the next draws; 1 for an unknown handle.
  virtual int32_t set_texture(int32_t handle, int32_t stage) = 0;
  // The description of a level; 1 (and *out unchanged) for an unknown handle or level.
  virtual int32_t get_info(int32_t handle, t_texture_desc* out, int32_t level) = 0;
  // The device texture behind the handle, or null.
  virtual void* get_texture(int32_t handle) = 0;
  // The first texel of a level (or of the rectangle, when given), *pitch receiving the bytes
  // per row; null when the handle or level is unknown or the level is already locked.
  virtual void* lock(int32_t handle, int32_t level, int32_t* pitch, uint32_t flags, const t_tex_rect* rect) = 0;
  virtual int32_t unlock(int32_t handle, int32_t level) = 0;
  // Copies the source rectangle of a block of texels (given format and row pitch) into the
  // destination rectangle of the texture (the whole level when null), scaled to it by taking the
  // nearest source texel, so a block and a texture of different sizes meet.
  virtual int32_t update(int32_t handle, const t_tex_rect* source, const void* data, int32_t format, int32_t pitch,
                         int32_t filter, const t_tex_rect* destination, int32_t level, int32_t color_key) = 0;
  // Hands the updated texels to the device.
  virtual int32_t commit(int32_t handle, int32_t level, int32_t filter) = 0;
  // Locks a rectangle of level 0 for reading: its first texel, *bytes (when given) receiving the
  // byte count of the rectangle's first row. Null when the handle is unknown, the rectangle is
  // empty or not inside the texture, or the texture is already locked.
  virtual const void* lock_rect(int32_t handle, const t_tex_rect* rect, int32_t* bytes, uint32_t flags) = 0;
  // Ends a lock_rect; 1 for an unknown handle or a texture that is not locked.
  virtual int32_t unlock_rect(int32_t handle) = 0;
};
