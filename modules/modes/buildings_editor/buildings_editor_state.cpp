#include "buildings_editor/buildings_editor_state.h"

#include <algorithm>
#include <utility>

t_buildings_editor_state beditor;

void free_block_templates() {
  for (t_building_block* block : beditor.block_templates) {
    clear_block_links(block);
    delete block;
  }
  beditor.block_templates.clear();
  beditor.template_count = 0;
  beditor.working_block = nullptr;
  beditor.current_block = nullptr;
}

void buildings_editor_reset_state() {
  building_clear(&beditor.edited_building);
  free_block_templates();
  clear_block_selection();
  const int32_t index = beditor.current_index;
  t_building kept = std::move(beditor.edited_building);  // emptied above; its device buffers stay
  beditor = t_buildings_editor_state{};
  beditor.edited_building = std::move(kept);
  beditor.current_index = index;
}

void clear_block_selection() {
  std::fill(std::begin(beditor.block_selection), std::end(beditor.block_selection), nullptr);
  beditor.selected_count = 0;
}

bool block_is_selected(const t_building_block* block) {
  if (!block) return false;
  const auto end = beditor.block_selection + beditor.selected_count;
  return std::find(beditor.block_selection, end, block) != end;
}

bool select_block(t_building_block* block) {
  if (!block || block_is_selected(block) || beditor.selected_count >= BLOCK_SELECTION_MAX) return false;
  beditor.block_selection[beditor.selected_count++] = block;
  return true;
}
