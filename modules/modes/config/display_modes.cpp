/*
 * Holds the fixed tables of surface formats and lists the display modes of the first adapter. The
 * enumeration walks the back-buffer table, asks the graphics root for the modes of each format,
 * and tests the depth formats and three multisample types against it. The table order therefore
 * becomes the order of the resulting lists.
 */
#include "display_modes.h"

#include "gfx.h"
#include "ui_screen.h"

namespace {

const t_format_name BACK_BUFFER[] = {
    {plat::FMT_X8R8G8B8, "X8R8G8B8"},
    {plat::FMT_R5G6B5, "R5G6B5"},
    {plat::FMT_X1R5G5B5, "X1R5G5B5"},
    {plat::FMT_A2R10G10B10, "A2R10G10B10"},
};

const t_format_name DEPTH[] = {
    {plat::FMT_D24S8, "D24S8"}, {plat::FMT_D24X8, "D24X8"},     {plat::FMT_D32, "D32"},
    {plat::FMT_D15S1, "D15S1"}, {plat::FMT_D24X4S4, "D24X4S4"}, {plat::FMT_D16, "D16"},
};

// The numbers are Direct3D format codes. A DXT entry is its four characters packed lowest byte
// first: 'D', 'X', 'T', '1' give 0x31545844, which is 827611204.
const t_format_name NAMES[] = {
    {0, "D3DFMT_UNKNOWN"},      {21, "D3DFMT_A8R8G8B8"},    {22, "D3DFMT_X8R8G8B8"},    {23, "D3DFMT_R5G6B5"},
    {24, "D3DFMT_X1R5G5B5"},    {25, "D3DFMT_A1R5G5B5"},    {30, "D3DFMT_X4R4G4B4"},    {26, "D3DFMT_A4R4G4B4"},
    {27, "D3DFMT_R3G3B2"},      {29, "D3DFMT_A8R3G3B2"},    {35, "D3DFMT_A2R10G10B10"}, {827611204, "D3DFMT_DXT1"},
    {844388420, "D3DFMT_DXT2"}, {861165636, "D3DFMT_DXT3"}, {877942852, "D3DFMT_DXT4"}, {894720068, "D3DFMT_DXT5"},
    {80, "D3DFMT_D16"},         {75, "D3DFMT_D24S8"},       {77, "D3DFMT_D24X8"},       {73, "D3DFMT_D15S1"},
    {60, "D3DFMT_V8U8"},        {61, "D3DFMT_L6V5U5"},      {62, "D3DFMT_X8L8V8U8"},    {63, "D3DFMT_Q8W8V8U8"},
};

// Releases the graphics root when the enumeration leaves.
struct t_graphics_ref {
  plat::t_graphics* root;
  // Runs on the early return and on an exception too; a null root, from a failed create, is
  // skipped.
  ~t_graphics_ref() {
    if (root) root->release();
  }
};

}  // namespace

std::string adapter_name(const std::string& description) {
  // Both conditions must hold: the headless description comes back unchanged when no screen is
  // wanted.
  if (description == plat::headless_adapter().description && plat::screen_wanted()) return DESKTOP_ADAPTER_NAME;
  return description;
}

std::span<const t_format_name> back_buffer_formats() { return BACK_BUFFER; }
std::span<const t_format_name> depth_formats() { return DEPTH; }
std::span<const t_format_name> format_names() { return NAMES; }

bool enumerate_display_modes(std::vector<std::string>& adapters, std::vector<t_display_mode>& modes) {
  t_graphics_ref graphics{plat::create_graphics(plat::GFX_SDK_VERSION)};
  if (!graphics.root) return false;
  plat::t_graphics& g = *graphics.root;
  plat::t_adapter_identifier id;
  g.get_adapter_identifier(0, 0, &id);
  adapters.push_back(adapter_name(id.description));
  modes.clear();
  for (const t_format_name& back : BACK_BUFFER) {
    const uint32_t count = g.get_adapter_mode_count(0, back.format);
    for (uint32_t i = 0; i < count; ++i) {
      plat::t_adapter_mode found;
      g.enum_adapter_modes(0, back.format, i, &found);
      // A fresh record for each mode, so the depth formats gathered below start empty.
      t_display_mode mode;
      mode.width = found.width;
      mode.height = found.height;
      mode.refresh = found.refresh;
      mode.format = found.format;
      for (const t_format_name& depth : DEPTH) {
        // A depth format must give exactly GFX_OK, whereas the multisample test below accepts any
        // result that is not negative.
        if (g.check_depth_stencil_match(0, plat::DEVICE_HARDWARE, back.format, back.format, depth.format) ==
            plat::GFX_OK)
          mode.depth_formats.push_back(depth.format);
      }
      for (uint32_t t = 0; t < 3; ++t)
        mode.multisample[t] =
            g.check_device_multisample_type(0, plat::DEVICE_HARDWARE, back.format, 0, t, nullptr) >= 0;
      modes.push_back(std::move(mode));
    }
  }
  return true;
}
