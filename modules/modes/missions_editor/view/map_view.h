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
class t_texture;
class t_vertex_buffer;
}  // namespace plat

// The map view's matrices: the map's world matrix, the camera's view and the projection.
struct t_map_matrices {
  t_matrix world;
  t_matrix view;
  t_matrix projection;
};

// The hover state the pick writes (selected_kind and the current records live in map_objects.h).
struct t_hover_state {
  int32_t previous_kind = 0;
  bool nothing = true;
  std::string caption;  // at most 127 characters
  float caption_x = 0.0f;
  float caption_z = 0.0f;
};

// What the editor object keeps for its map view besides the view settings: the matrices, the
// level image, the cursor and what lies under it, the shown parts that are not stored, and the
// local view the whole-map toggle returns to.
struct t_map_view_state {
  t_map_matrices matrices;
  plat::t_texture* image = nullptr;  // the level image shown under the map, or null
  t_hover_state hover;
  float cursor_x = 0.0f;  // the cursor's map position, recomputed on every frame
  float cursor_z = 0.0f;
  int32_t show_map = 1;  // the map image
  int32_t show_text = 1;
  int32_t show_help = 0;
  float local_scale = 250.0f;
  float local_grid = 25.0f;
  float numbered_grid_step = 50.0f;  // kept while the lettered grid is shown
};

// The direction of a road or trench segment from p to q: atan((q.x - p.x) / (q.z - p.z)), +-pi/2
// when the two points share their z.
float map_edge_angle(float px, float pz, float qx, float qz);
// The side offset of a point of that width on such a segment: (width / 2, 0, 0) turned by the
// angle as a yaw; the two edges run through the points shifted by minus and by plus it.
t_vec3 map_edge_offset(float angle, float width);
// The view's vertex buffers, owned by the editor: a unit segment, the two grid lines, the map
// image's quad, a building's footprint quad and a symbol quad.
struct t_map_view_buffers {
  plat::t_vertex_buffer* segment = nullptr;
  plat::t_vertex_buffer* grid = nullptr;
  plat::t_vertex_buffer* map_quad = nullptr;
  plat::t_vertex_buffer* footprint = nullptr;
  plat::t_vertex_buffer* symbol = nullptr;
};
// Makes the five buffers on the device (releasing those made before); 0 when all exist, 1 at the
// first that cannot be made.
int32_t map_view_create_buffers(t_map_view_buffers& buffers, plat::t_device* device);
void map_view_release_buffers(t_map_view_buffers& buffers);
// One frame; nothing while the device is not ready (the first ready frame runs the start-up). 1.
int32_t map_view_draw(h_missionseditor* editor);
// Fills the editor's hover state for the cursor's map position; AI objects are left out when
// exclude_ai.
void map_hover_pick(h_missionseditor* editor, bool exclude_ai);
// The cursor's map position from its client position in a window of that client size.
void map_cursor_from_client(h_missionseditor* editor, int32_t cx, int32_t cy, int32_t width, int32_t height);
// The cursor's map position from its place in the editor's main window.
void map_cursor_update(h_missionseditor* editor);
// The text overlay of a frame (the status text, label names and the hover caption).
void map_view_draw_text(h_missionseditor* editor, float width, float height);
