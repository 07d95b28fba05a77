// The missions editor's view settings: what the map shows, its zoom, grid and pan. The map view
// and the input handling read and change them; they are kept in the user's settings store.
#pragma once

#include <cstdint>

struct t_view_settings {
  int32_t show_ai = 1;
  int32_t show_buildings = 1;
  int32_t show_grid = 1;
  int32_t show_coords = 1;
  int32_t show_points = 1;
  int32_t show_zones = 1;
  int32_t show_trenches = 1;
  int32_t show_plant_zones = 1;
  int32_t show_roads = 1;
  int32_t show_objects = 1;
  int32_t stepped_move = 0;
  int32_t grid_mode = 0;  // 0 numbered grid, 1 lettered squares
  int32_t shift_coords = 0;
  float map_scale = 250.0f;  // camera distance: the zoom
  float map_grid = 50.0f;    // metres between grid lines
  float pan_x = 0.0f;
  float pan_z = 0.0f;
};

extern t_view_settings view_settings;

// Shown parts that are not stored: the map image, the text overlay and the help text.
extern int32_t show_map;
extern int32_t show_text;
extern int32_t show_help;
