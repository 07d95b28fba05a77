// What the missions editor edits and how: the map model (the mission's records, the selection's
// copies, the catalogues of the data folders and the AI script), the editing state the dialogs,
// the map view and the commands share (the record each dialog shows, what is selected on the
// map), the view settings, and the window, menu and file names the editor works with. The editor
// object owns one; the model's routines take the record they work on, the editor's handlers and
// dialogs reach it through the editor.
#pragma once

#include <cstdint>
#include <string>

#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/map_objects.h"
#include "ui_types.h"

struct t_missions_editor_state {
  t_missions_editor_state() = default;
  // Frees the records of both sets and the catalogues.
  ~t_missions_editor_state();
  t_missions_editor_state(const t_missions_editor_state&) = delete;
  t_missions_editor_state& operator=(const t_missions_editor_state&) = delete;

  // ---- the map model ----
  t_map_objects whole_map;  // the mission
  t_map_objects selection;  // copies of what is selected
  // The catalogues: the buildings (data/buildings/*.bld), the mesh objects
  // (data/meshes/mapobjs/*.x) and the sounds (data/sounds/*.wav); an index is the entry's
  // position from 0.
  t_folder_entry* building_catalogue = nullptr;
  t_folder_entry* mapobject_catalogue = nullptr;
  t_folder_entry* sound_catalogue = nullptr;
  // The commanders' scripts; the orders are whole_map's orders.
  t_ai_scripts ai_scripts;
  // 0 when the script is saved or freshly loaded, 1 once the order dialogs were opened, 2 after
  // an order was removed.
  int32_t ai_scripts_changed = 0;

  // ---- the editing state ----
  // The record each dialog shows (null: a new one); a removal clears the one that named what it
  // freed.
  t_label_node* current_label = nullptr;
  t_building_node* current_building = nullptr;
  t_technic_node* current_technic = nullptr;
  t_mapobject_node* current_map_object = nullptr;
  t_ai_object_node* current_ai_object = nullptr;
  t_sound_node* current_sound = nullptr;
  t_ai_order* current_order = nullptr;
  t_road* current_road = nullptr;
  t_road_point_node* current_road_point = nullptr;
  t_trench* current_trench = nullptr;
  t_trench_point_node* current_trench_point = nullptr;
  t_zone* current_zone = nullptr;
  t_zone_point_node* current_zone_point = nullptr;
  // What is selected on the map (an SK_ kind) and where.
  int32_t selected_kind = SK_NONE;
  float selected_x = 0.0f;
  float selected_z = 0.0f;
  // Set while a property dialog runs.
  int32_t dialog_open = 0;

  // ---- the view ----
  t_view_settings view_settings;

  // ---- the window and the files ----
  // The editor's window and menu, which its dialogs and message boxes use; the path buffer of
  // the last file picker and the current cache name.
  plat::t_window editor_window = nullptr;
  plat::t_menu editor_menu = nullptr;
  std::string editor_path;
  std::string current_cache_name;
};

// Frees every list of whole_map (and the catalogues when file_lists is set) and empties the AI
// script table; clear_whole_map then writes the view settings.
void free_whole_map(t_missions_editor_state& state, bool file_lists);
void clear_whole_map(t_missions_editor_state& state, bool file_lists);
// Empties the selection record by record.
void clear_selection(t_missions_editor_state& state);
