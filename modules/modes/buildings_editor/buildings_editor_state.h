// The buildings editor's editing state: the building under edit, the block templates (one per
// part block00, block01, ... of the buildings mesh), the current and selected blocks, and the
// view's switches. Each editor object owns one record (h_buildingseditor::State()); its view,
// keys, commands, dialogs and file commands are handed the record of the editor they serve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "building_model.h"
#include "t_math.h"

inline constexpr int32_t BLOCK_SELECTION_MAX = 1000;
inline constexpr size_t EDITOR_FILE_NAME_MAX = 260;  // characters of file_name, the terminator included
// The value of snap_moves while moves snap (it is also the menu's check state).
inline constexpr int32_t SNAP_MOVES_ON = 8;

// What the status line says about the current block.
inline constexpr const char* STATUS_WORKING = "(working)";
inline constexpr const char* STATUS_FROM_BUILDING = "(from building)";

struct t_buildings_editor_state {
  t_building edited_building;
  // Owned template blocks, in part order.
  std::vector<t_building_block*> block_templates;
  int32_t template_count = 0;
  int32_t current_template = 0;
  t_building_block* working_block = nullptr;  // a template
  t_building_block* current_block = nullptr;  // the working block or a block of edited_building
  int32_t current_index = 0;
  std::string status_word = STATUS_WORKING;
  t_building_block* block_selection[BLOCK_SELECTION_MAX] = {};
  int32_t selected_count = 0;
  int32_t current_texture = 0;  // 0..4
  int32_t current_cell = 0;     // 0..63
  int32_t type_choice = 0;      // the last block type dialog's choice
  float move_step = 1.5f;
  float grid_step = 1.0f;
  int32_t snap_moves = SNAP_MOVES_ON;
  // Set by a free move: the next snapped move first snaps the block it moves to the step.
  bool needs_snapping = false;
  bool auto_link = false;
  bool show_axes = true;
  bool show_local_axes = false;
  bool show_grid = true;
  bool show_detail = true;
  bool show_text = true;
  bool show_help = false;
  bool show_links = false;
  bool show_bounding_boxes = true;
  bool rotation_mode = false;
  bool moving_mode = false;
  bool dragging = false;
  bool destroyed = false;  // damaged by the destruction test: may not be saved
  bool check_reports_end = true;
  bool preview_mode = false;
  bool mesh_viewer_mode = false;
  bool exit_requested = false;
  std::string file_name = "building.bld";
  // The .bld file the building was loaded from when the load was cut short: save never writes
  // over it, so that the blocks the building lacks are not lost. Empty otherwise.
  std::string unread_file;
  t_matrix object_rotation;  // identity
};

// Start values of everything the start-up resets (all but current_index); frees the building
// and the templates first.
void buildings_editor_reset_state(t_buildings_editor_state& state);
// Frees the template blocks and forgets the working and current block.
void free_block_templates(t_buildings_editor_state& state);
// Empties the selection.
void clear_block_selection(t_buildings_editor_state& state);
// True when the block is in the selection.
bool block_is_selected(const t_buildings_editor_state& state, const t_building_block* block);
// Adds the block to the selection unless it is there or the selection is full; true when added.
bool select_block(t_buildings_editor_state& state, t_building_block* block);
