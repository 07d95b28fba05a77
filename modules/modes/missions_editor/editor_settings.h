// The missions editor's view settings: what the map shows, its zoom, grid and pan. The map view
// and the input handling read and change them; they are kept in the user's settings store.
#pragma once

#include <cstdint>

#include "t_missions_editor_commands.h"

// The map grid of grid_mode.
enum : int32_t {
  GRID_NUMBERED = 0,  // numbered lines every map_grid metres
  GRID_LETTERED = 1,  // lettered squares of 205 m
};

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
  int32_t grid_mode = GRID_NUMBERED;
  int32_t shift_coords = 0;
  float map_scale = 250.0f;  // camera distance: the zoom
  float map_grid = 50.0f;    // metres between grid lines
  float pan_x = 0.0f;
  float pan_z = 0.0f;
};

// The view switches of the menu: each command flips its switch and sets its item's check mark;
// the start-up sets the marks from the settings in this order.
struct t_view_switch {
  uint32_t command;
  int32_t t_view_settings::*member;
};
inline constexpr t_view_switch VIEW_SWITCHES[] = {
    {CMD_SHOW_GRID, &t_view_settings::show_grid},
    {CMD_SHOW_ZONES, &t_view_settings::show_zones},
    {CMD_SHOW_TRENCHES, &t_view_settings::show_trenches},
    {CMD_SHOW_PLANT_ZONES, &t_view_settings::show_plant_zones},
    {CMD_SHIFT_COORDS, &t_view_settings::shift_coords},
    {CMD_SHOW_ROADS, &t_view_settings::show_roads},
    {CMD_SHOW_OBJECTS, &t_view_settings::show_objects},
    {CMD_SHOW_POINTS, &t_view_settings::show_points},
    {CMD_SHOW_COORDS, &t_view_settings::show_coords},
    {CMD_STEPPED_MOVE, &t_view_settings::stepped_move},
    {CMD_SHOW_AI, &t_view_settings::show_ai},
    {CMD_SHOW_BUILDINGS, &t_view_settings::show_buildings},
};
