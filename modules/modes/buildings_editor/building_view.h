// The buildings editor's frame: the start-up on the first frame with a ready device, then the
// grid and axes, the working block, the building's blocks, links and boxes, the template strip,
// the texture cells and the text overlay; in the mesh viewer one map object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t_math.h"

class h_buildingseditor;
struct t_buildings_editor_state;
struct t_building_view_buffers;
struct t_building;

// One entry of a screen-space palette: a template or texture cell and where it is drawn (x of a
// template, y of a cell). A template larger than its place in the strip (PALETTE_TEMPLATE_SIZE
// units across and high) is drawn shrunk by scale to fit it: the strip's templates are icons,
// and a house-sized block at its own size would cover the view.
inline constexpr float PALETTE_TEMPLATE_SIZE = 5.0f;
struct t_palette_slot {
  int32_t index = 0;
  float at = 0.0f;
  float scale = 1.0f;
};
struct t_palette_layout {
  std::vector<t_palette_slot> templates;  // up to twelve, left to right, ending at the current one
  std::vector<t_palette_slot> cells;      // eight, top to bottom, ending at the current one
};

// MSG_FRAME: 1, or 0 after a mesh viewer frame.
int32_t building_view_frame(h_buildingseditor* editor);
// The palettes the next frame draws, from the current template and texture cell.
t_palette_layout building_palette_layout(const t_buildings_editor_state& state);
// The text of the overlay as the next frame draws it, and its drawing (nothing when the font
// cannot draw now).
std::string building_view_text(h_buildingseditor* editor);
// The scale (the view's scaling before the camera's view) at or below the given one at which
// every corner of the building's bounds, placed by the world matrix, lies in front of the camera
// and within BUILDING_FRAME_FILL of the picture's half width and half height: a building handed
// over for preview is framed whole rather than filling the view. The scale as given for a
// building without blocks; never below 0.01.
inline constexpr float BUILDING_FRAME_FILL = 0.8f;
float building_view_fitting_scale(const t_building& building, const t_matrix& world, const t_matrix& camera_view,
                                  float scale);
// Draws the text at (BUILDING_TEXT_X, BUILDING_TEXT_Y) in BUILDING_TEXT_COLOUR over a black
// outline (the text drawn first a pixel off diagonally each way in BUILDING_TEXT_OUTLINE).
void building_view_draw_text(h_buildingseditor* editor);
inline constexpr int32_t BUILDING_TEXT_X = 10, BUILDING_TEXT_Y = 10;
inline constexpr uint32_t BUILDING_TEXT_COLOUR = 0xCCCCCCCCu;
inline constexpr uint32_t BUILDING_TEXT_OUTLINE = 0xFF000000u;
// Releases the view's vertex buffers.
void building_view_release(t_building_view_buffers& buffers);
