// The buildings editor's frame: the start-up on the first frame with a ready device, then the
// grid and axes, the working block, the building's blocks, links and boxes, the template strip,
// the texture cells and the text overlay; in the mesh viewer one map object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class h_buildingseditor;
struct t_buildings_editor_state;
struct t_building_view_buffers;

// One entry of a screen-space palette: a template or texture cell and where it is drawn (x of a
// template, y of a cell).
struct t_palette_slot {
  int32_t index = 0;
  float at = 0.0f;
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
void building_view_draw_text(h_buildingseditor* editor);
// Releases the view's vertex buffers.
void building_view_release(t_building_view_buffers& buffers);
