// The missions editor's menu commands: the ids of the items of menu 204 that the resource object
// hands out and that come back to the editor in WM_COMMAND's wParam. The menu and the editor name
// them here once; the values are those the menu resource carries, so they never change.
#pragma once

#include <cstdint>

// The menu resource that holds the commands.
inline constexpr uint32_t MISSIONS_EDITOR_MENU_ID = 204;

enum t_missions_editor_command : uint32_t {
  CMD_ADD_LABEL = 208,           // add mode: label (F5)
  CMD_DELETE_LABELS = 210,       // delete all labels (confirmed)
  CMD_ADD_BUILDING = 214,        // add mode: building (F3)
  CMD_DELETE_BUILDINGS = 217,    // delete all buildings, the catalogue stays (confirmed)
  CMD_ADD_TECHNIC = 221,         // add mode: technic (F4)
  CMD_DELETE_TECHNICS = 222,     // delete all technics with their world objects (confirmed)
  CMD_ADD_MAP_OBJECT = 224,      // add mode: map object (F6)
  CMD_DELETE_MAP_OBJECTS = 225,  // delete all map objects, the catalogue stays (confirmed)
  CMD_LOAD_MAP_IMAGE = 230,      // a .bmp under the map
  CMD_LOAD_CACHE = 235,
  CMD_SAVE_CACHE = 236,
  CMD_SHOW_ZONES = 237,      // view switch "Show zones" (N)
  CMD_ADD_ROAD_POINT = 238,  // add mode: road point (F1)
  CMD_STEPPED_MOVE = 239,    // view switch "Stepped move" (S)
  CMD_DELETE_ROADS = 241,    // delete all roads (confirmed)
  CMD_SHOW_POINTS = 244,     // view switch "Show points" (X)
  CMD_MERGE_CACHE = 245,
  CMD_NEW_MISSION = 248,
  CMD_SHOW_COORDS = 249,        // view switch "Show coords"
  CMD_SHOW_GRID = 251,          // view switch "Show grid" (G)
  CMD_ADD_TRENCH_POINT = 254,   // add mode: trench point (F2)
  CMD_DELETE_TRENCHES = 255,    // delete all trenches (confirmed)
  CMD_NEW_AI_OBJECT = 259,      // the AI object dialog on a new object (F7)
  CMD_DELETE_AI_OBJECTS = 260,  // delete all AI objects with their world objects (confirmed)
  CMD_SHOW_AI = 261,            // view switch "Show ai" (A)
  CMD_IMPORT_REPLACING = 265,   // import map objects in place of the map's
  CMD_EXPORT_MAP = 266,         // export the whole map
  CMD_SHOW_ROADS = 267,         // view switch "Show roads" (R)
  CMD_RUN_LEVEL = 268,
  CMD_SHOW_OBJECTS = 269,  // view switch "Show objects" (O)
  CMD_EXPORT_SELECTION = 270,
  CMD_IMPORT_ADDING = 272,     // import map objects beside the map's
  CMD_SHIFT_COORDS = 273,      // view switch "Shift coordinates"
  CMD_DELETE_ZONES = 277,      // delete all zones (confirmed)
  CMD_ADD_ZONE_POINT = 278,    // add mode: zone point (F8)
  CMD_SHOW_PLANT_ZONES = 279,  // view switch "Show plant zones" (Z)
  CMD_SHOW_BUILDINGS = 280,    // view switch "Show buildings" (B)
  CMD_FIND_AI_OBJECT = 281,
  CMD_SHOW_TRENCHES = 286,     // view switch "Show trenches" (J)
  CMD_EDIT_ENVIRONMENT = 288,  // the property dialog of "i_env:env"
  CMD_EDIT_LANDGEN = 289,      // the property dialog of "i_landgen:landgen"
  CMD_EDIT_ERROSGEN = 290,     // the property dialog of "i_errosgen:errosgen"
  CMD_ADD_SOUND = 291,         // add mode: sound source (F9)
  CMD_DELETE_SOUNDS = 292,     // delete all sound sources, the catalogue stays (confirmed)
  CMD_SAVE_AI_SCRIPTS = 295,
  CMD_ADD_ORDER = 296,      // add mode: AI order (F11)
  CMD_DELETE_ORDERS = 297,  // delete all AI orders (confirmed)
  CMD_FIND_ORDER = 298,
  CMD_ORDER_LISTS = 301,  // the order lists of the commanders' AI scripts
};

// The first and last id of the range the editor's command table covers.
inline constexpr uint32_t FIRST_MISSIONS_EDITOR_COMMAND = CMD_ADD_LABEL;
inline constexpr uint32_t LAST_MISSIONS_EDITOR_COMMAND = CMD_ORDER_LISTS;
