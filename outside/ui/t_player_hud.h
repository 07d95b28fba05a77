// What the player reads over the world while he crews a vehicle, drawn with the fast font: the
// gunner's reticle at the centre of his sight, and at the bottom left his seat and its sight's
// zoom, the last messages of the crew and of the game, and the dashboard (speed, gear, engine,
// fuel and temperature, the ammunition of each station, the damaged modules and the strength).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_unit.h"
#include "i_fastfont.h"

namespace outside {

struct t_hud_view {
  uint32_t width = 0, height = 0;  // the render target, pixels
  std::string seat;                // the seat's name
  float zoom = 1.0f;
  bool reticle = false;               // the gunner looks through his sight
  std::vector<std::string> messages;  // the newest last
};

// The dashboard's lines for the unit: what get_status reports for a tracked vehicle, the speed
// and the engine for any other.
std::vector<std::string> DashboardLines(h_unit& unit);

// Draws the view and the unit's dashboard; nothing when the font cannot draw.
void DrawHud(i_fastfont& font, h_unit& unit, const t_hud_view& view);

}  // namespace outside
