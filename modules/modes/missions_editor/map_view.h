// The missions editor's top-down map: the level square from -1024 to 1024 metres drawn with the
// graphics device (map image, grid, outlines, links, symbols from the editor's 8 x 8 atlas) and a
// text overlay, the cursor's map position, and the hover pick that finds what lies under it.
#pragma once

#include <cstdint>
#include <string>

#include "t_math.h"

class h_missionseditor;
namespace plat {
class t_device;
}

// The hover state the pick writes (selected_kind and the current records live in map_objects.h).
struct t_hover_state {
  int32_t previous_kind = 0;
  bool nothing = true;
  std::string caption;  // at most 127 characters
  float caption_x = 0.0f;
  float caption_z = 0.0f;
};
extern t_hover_state map_hover;

// The cursor's map position, recomputed on every frame.
extern float cursor_x;
extern float cursor_z;

// The direction of a road or trench segment from p to q: atan((q.x - p.x) / (q.z - p.z)), +-pi/2
// when the two points share their z.
float map_edge_angle(float px, float pz, float qx, float qz);
// The side offset of a point of that width on such a segment: (width / 2, 0, 0) turned by the
// angle as a yaw; the two edges run through the points shifted by minus and by plus it.
t_vec3 map_edge_offset(float angle, float width);
// The five vertex buffers of the view; 0 when all exist, 1 at the first that cannot be made.
int32_t map_view_create_buffers(plat::t_device* device);
void map_view_release_buffers();
// One frame; nothing while the device is not ready (the first ready frame runs the start-up). 1.
int32_t map_view_draw(h_missionseditor* editor);
// Fills the hover state for the cursor's map position; AI objects are left out when exclude_ai.
void map_hover_pick(bool exclude_ai);
// The cursor's map position from its client position in a window of that client size.
void map_cursor_from_client(int32_t cx, int32_t cy, int32_t width, int32_t height);
// The cursor's map position from its place in the editor's main window.
void map_cursor_update(h_missionseditor* editor);
// The text overlay of a frame (the status text, label names and the hover caption).
void map_view_draw_text(h_missionseditor* editor, float width, float height);
