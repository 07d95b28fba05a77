// The renderer "i_renderman:renderman": owns the device, draws the render groups every frame of
// the window, and answers the screens' and editors' calls. Operations keep their slots: 2, 3,
// 5, 9, 12, 13, 16, 20 and 21 are the ones the system calls; the others are the stand-in's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

// The graphics area's types cross by pointer only: a caller that draws includes gfx.h and links
// the graphics library; one that only joins a render group needs neither.
namespace plat {
class t_device;
struct t_image;
struct t_surface_desc;
}  // namespace plat

// The record of get_display_mode: its first word is the format of textures made from pictures.
struct t_render_mode {
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;
};

// The render groups of the world's own drawing. The renderer draws them first, in this order
// (the terrain, then the models, then the effects), and every other group after them in the
// order they were added (screens and overlays).
inline constexpr const char* RENDER_GROUP_LAND = "render_land";
inline constexpr const char* RENDER_GROUP_MODELS = "render_models";
inline constexpr const char* RENDER_GROUP_EFFECTS = "render_effects";

class i_renderman : public h_object {
 public:
  using h_object::h_object;

  // 2: with a group name (or two), the caller's render group receives MSG_DEVICE_RESET before
  // its first MSG_FRAME, then MSG_FRAME every frame, and MSG_DEVICE_LOST when the device is
  // lost (the caller joins the group itself). Returns the device, null while there is none.
  virtual plat::t_device* add_group(const std::string* group, const std::string* second) = 0;
  // 3: clears the target (flags 1), depth (2) and stencil (4). 1 without a device.
  virtual int32_t clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
  // 4: frames drawn so far.
  virtual uint64_t get_frames() = 0;
  // 5: the format for textures made from pictures goes into the record's first word (a
  // renderer whose "Picture format" is 0 leaves the caller's value).
  virtual int32_t get_display_mode(t_render_mode* out) = 0;
  // 6: loses the device as a lost screen would: the groups receive MSG_DEVICE_LOST.
  virtual void lose_device() = 0;
  // 7: resets a lost device; the groups receive MSG_DEVICE_RESET before their next frame.
  virtual int32_t reset_device() = 0;
  // 8: the last frame drawn, or null before the first.
  virtual const plat::t_image* get_frame() = 0;
  // 9: the render target's description (width and height in pixels).
  virtual int32_t get_target_desc(plat::t_surface_desc* out) = 0;
  // 10: writes the last frame as a 32-bit bitmap; 1 when there is none or it cannot be written.
  virtual int32_t save_frame(const std::string& path) = 0;
  // 11: the names of the render groups.
  virtual std::vector<std::string> get_groups() = 0;
  // 12: draws from the stream source the caller has set.
  virtual int32_t draw_primitive(uint32_t type, uint32_t first, uint32_t count, h_object* owner) = 0;
  // 13: draws vertices from the caller's memory.
  virtual int32_t draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride,
                                    h_object* owner) = 0;
  // 14: the colour of set_color.
  virtual uint32_t get_color() = 0;
  // 15: the text number of the last show_loading_text (0: none).
  virtual int32_t get_loading_text() = 0;
  // 16: shows a loading text (6800 to 6805); headless, it is only remembered.
  virtual int32_t show_loading_text(int32_t text) = 0;
  // 17: whether the device exists and is not lost.
  virtual bool is_device_ready() = 0;
  // 18: draw calls made through slots 12 and 13 so far.
  virtual uint64_t get_draw_count() = 0;
  // 19: the device's record of calls (empty without a device).
  virtual std::vector<std::string> get_device_log() = 0;
  // 20: sets a render state of the device.
  virtual int32_t set_render_state(uint32_t state, uint32_t value) = 0;
  // 21: sets the colour every frame starts from (the first argument is not used).
  virtual int32_t set_color(uint32_t unused, uint32_t color) = 0;
};
