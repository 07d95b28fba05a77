// What the player reads over the world.
#include "t_player_hud.h"

#include <cmath>
#include <cstdio>

#include "t_unit_records.h"

namespace outside {

namespace {

// Each call rebuilds the text from the unit's current state and keeps nothing between frames.
// DrawHud brackets its drawing with the font's begin and end, puts the reticle at the screen's
// centre when the view asks for it, then stacks the seat, the messages and the lines of
// DashboardLines up from the bottom left corner. DashboardLines asks the unit for its dashboard
// record and falls back to the speed channel when the unit gives none.
constexpr uint32_t TEXT_COLOR = 0xFFE8F0C0;     // pale yellow over the world
constexpr uint32_t RETICLE_COLOR = 0xFF101010;  // black lines of the sight's glass
constexpr int32_t MARGIN = 4;
constexpr float MS_TO_KMH = 3.6f;
// The width of the damage mask; a larger count would make the shift by `bit` undefined.
constexpr size_t MODULE_BITS = 32;

// Every argument travels as a double, so integer counts also need a %.0f style format, never %u or
// %d. Arguments the format does not use are ignored, and text past 159 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  return line;
}

// The gear as a driver reads it: R, N, then the forward gears from 1; A with the automatic box.
std::string GearText(uint32_t gear, bool automatic) {
  // Gear 4 with the automatic box reads "3A".
  std::string text = gear == 0 ? "R" : gear == 1 ? "N" : std::to_string(gear - 1);
  return automatic ? text + "A" : text;
}

}  // namespace

std::vector<std::string> DashboardLines(h_unit& unit) {
  std::vector<std::string> lines;
  t_unit_value running;
  unit.query(CH_ENGINE, &running, 0);
  const char* engine = running.as_bool() ? "engine on" : "engine off";
  t_dashboard dash;
  // A nonzero status means no dashboard record: one speed line then replaces the four dashboard
  // lines.
  if (unit.get_status(&dash) != 0) {
    t_unit_value speed;
    // Set beforehand, so a unit that leaves the record untouched reads 0 km/h.
    speed.set_float(0.0f);
    unit.query(CH_FORWARD_SPEED, &speed, 0);
    lines.push_back(Format("%.0f km/h  ", std::fabs(speed.as_float()) * MS_TO_KMH) + engine);
  } else {
    lines.push_back(Format("%.0f km/h  gear ", dash.float_at(DASH_SPEED) * MS_TO_KMH) +
                    GearText(dash.word[DASH_GEAR], dash.word[DASH_AUTO_GEAR] != 0) + "  " + engine);
    lines.push_back(Format("fuel %.0f  temp %.0f", dash.float_at(DASH_FUEL), dash.float_at(DASH_TEMPERATURE)));
    lines.push_back(Format("AP %.0f HE %.0f HEAT %.0f ATGM %.0f", dash.word[DASH_MAIN_AMMO],
                           dash.word[DASH_MAIN_AMMO + 1], dash.word[DASH_MAIN_AMMO + 2],
                           dash.word[DASH_MAIN_AMMO + 3]) +
                    (dash.word[DASH_MAIN_READY] ? " loaded" : ""));
    lines.push_back(Format("MG %.0f  AA %.0f", dash.word[DASH_COAX_AMMO], dash.word[DASH_STATION2_AMMO]));
  }
  // Bit numbers stand for the modules: a mask of 0x21 gives "damage: 0 5".
  const uint32_t damaged = unit.get_damaged_modules();
  std::string damage = "damage:";
  for (size_t bit = 0; bit < MODULE_BITS; ++bit)
    if (damaged & (1u << bit)) {
      damage += ' ';
      damage += std::to_string(bit);
    }
  if (!damaged) damage += " none";
  lines.push_back(damage + Format("  strength %.0f%%", static_cast<double>(unit.get_strength()) * 100.0));
  return lines;
}

void DrawHud(i_fastfont& font, h_unit& unit, const t_hud_view& view) {
  // A failed begin draws nothing and skips end as well.
  if (font.begin() != 0) return;
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const int32_t w = static_cast<int32_t>(view.width), h = static_cast<int32_t>(view.height);
  if (view.reticle) {
    // A cross with a gap at the aim point and two range marks below it.
    font.set_color(RETICLE_COLOR);
    const std::string cross = "--  +  --", mark = "|";
    int32_t rect[4] = {};
    font.measure(rect, &cross, scale, 0, 0);
    font.draw_text(w / 2 - rect[2] / 2, h / 2 - FONT_CELL_HEIGHT / 2, &cross, scale, 0, 0, 0);
    for (int32_t k = 1; k <= 2; ++k)
      font.draw_text(w / 2 - FONT_CELL_WIDTH / 2, h / 2 + FONT_CELL_HEIGHT * k, &mark, scale, 0, 0, 0);
  }
  // From the bottom up: the dashboard, then the messages, then the seat and its zoom.
  font.set_color(TEXT_COLOR);
  std::vector<std::string> lines;
  std::string title = view.seat;
  if (view.zoom > 1.0f) title += Format("  x%.0f", view.zoom);
  lines.push_back(title);
  lines.insert(lines.end(), view.messages.begin(), view.messages.end());
  const std::vector<std::string> dashboard = DashboardLines(unit);
  lines.insert(lines.end(), dashboard.begin(), dashboard.end());
  // The start height depends on the line count, so the list must be complete here: six lines start
  // six cells above the bottom margin.
  int32_t y = h - MARGIN - FONT_CELL_HEIGHT * static_cast<int32_t>(lines.size());
  for (const std::string& line : lines) {
    font.draw_text(MARGIN, y, &line, scale, 0, 0, 0);
    y += FONT_CELL_HEIGHT;
  }
  font.end();
}

}  // namespace outside
