// The surface-format tables of the configuration (back-buffer formats, depth formats, format
// names) and the enumeration of the adapter's full-screen display modes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "t_config.h"

struct t_format_name {
  uint32_t format;
  const char* name;
};

// The back-buffer formats in enumeration order, with the names the configurator shows.
std::span<const t_format_name> back_buffer_formats();
// The depth-stencil formats in matching order, with the names the configurator shows.
std::span<const t_format_name> depth_formats();
// The 24 format names with which the configuration file writes texture formats, in table order.
std::span<const t_format_name> format_names();

// The renderer draws in software wherever it runs: headless it keeps the frames in memory, on a
// desktop the game window shows them. The name the adapter goes by where the frames are shown.
inline constexpr const char* DESKTOP_ADAPTER_NAME = "Software raster device (frames shown in an SDL2 window)";
// The name of an adapter of the given description: the headless adapter's, where a game window
// would open on the desktop, is DESKTOP_ADAPTER_NAME; any other as it stands.
std::string adapter_name(const std::string& description);

// Fills the adapter descriptions (one: adapter 0's) and the display modes: for each back-buffer
// format in order, every mode of the first adapter in that format, with its matching depth
// formats and its multisample support; the adapter named by adapter_name. false, both lists left empty, when there are
// no graphics on this machine.
bool enumerate_display_modes(std::vector<std::string>& adapters, std::vector<t_display_mode>& modes);
