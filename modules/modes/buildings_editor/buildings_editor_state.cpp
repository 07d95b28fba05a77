/*
 * Keeps the editing record free of dangling pointers when blocks go away. The record owns its
 * templates, so they are deleted here, while the selection only borrows blocks and is just
 * emptied. Its used entries are the first selected_count ones, in the order they were added.
 */
#include "buildings_editor/buildings_editor_state.h"

#include <algorithm>
#include <utility>

void free_block_templates(t_buildings_editor_state& state) {
  for (t_building_block* block : state.block_templates) {
    clear_block_links(block);
    delete block;
  }
  state.block_templates.clear();
  state.template_count = 0;
  state.working_block = nullptr;
  state.current_block = nullptr;
}

// Assigning a fresh record gives every field its start value, so only what must outlive the reset
// is set aside and put back.
void buildings_editor_reset_state(t_buildings_editor_state& state) {
  building_clear(&state.edited_building);
  free_block_templates(state);
  clear_block_selection(state);
  const int32_t index = state.current_index;
  t_building kept = std::move(state.edited_building);  // emptied above; its device buffers stay
  state = t_buildings_editor_state{};
  state.edited_building = std::move(kept);
  state.current_index = index;
}

void clear_block_selection(t_buildings_editor_state& state) {
  std::fill(std::begin(state.block_selection), std::end(state.block_selection), nullptr);
  state.selected_count = 0;
}

bool block_is_selected(const t_buildings_editor_state& state, const t_building_block* block) {
  if (!block) return false;
  const auto end = state.block_selection + state.selected_count;
  return std::find(state.block_selection, end, block) != end;
}

// Null, a block already selected and a full selection all return false and change nothing.
bool select_block(t_buildings_editor_state& state, t_building_block* block) {
  if (!block || block_is_selected(state, block) || state.selected_count >= BLOCK_SELECTION_MAX) return false;
  state.block_selection[state.selected_count++] = block;
  return true;
}
