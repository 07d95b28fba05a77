/*
 * Edits the position of one block in place. The run function binds the dialog to the editor's
 * building and its current block, OnInit copies the position into three text fields, and OnOk
 * reads them back, recomputes the building's bounds and closes. Until OK is clicked the block is
 * not touched, so closing the window needs no undo.
 */
#include "buildings_editor/block_position_dialog.h"

#include <iterator>

#include "building_model.h"
#include "buildings_editor/building_dialog_support.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/h_buildingseditor.h"
#include "ui_window.h"

using namespace plat;

namespace {

// The cast holds because the handlers using it are registered only in this class's own table.
block_position_dialog* position_self(h_dialog* d) { return static_cast<block_position_dialog*>(d); }

// The characters of a field that are read.
constexpr size_t BLOCK_POSITION_TEXT_MAX = 8;

}  // namespace

const t_dialog_handler block_position_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &block_position_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_buildings_editor_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &block_position_dialog::OnOk},
};

// Both arguments are kept as references, so the building and the block must outlive the dialog.
block_position_dialog::block_position_dialog(t_building& building, t_building_block& block)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_building(building), m_block(block) {}

int32_t block_position_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  block_position_dialog* dialog = position_self(d);
  const t_building_block& block = dialog->m_block;
  // The text is rounded to four decimals, so OK without any edit can still change the block:
  // 1.23456 is stored as 1.2346.
  dialog->SetNumber(BLOCK_POSITION_ID_X, block.position.x, "%.4f");
  dialog->SetNumber(BLOCK_POSITION_ID_Y, block.position.y, "%.4f");
  dialog->SetNumber(BLOCK_POSITION_ID_Z, block.position.z, "%.4f");
  return 1;
}

int32_t block_position_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  block_position_dialog* dialog = position_self(d);
  t_building_block& block = dialog->m_block;
  // A field without a leading number stores 0. Text past the eighth character is lost:
  // "1234.56789" is stored as 1234.567.
  block.position.x = read_dialog_number(*dialog, BLOCK_POSITION_ID_X, BLOCK_POSITION_TEXT_MAX);
  block.position.y = read_dialog_number(*dialog, BLOCK_POSITION_ID_Y, BLOCK_POSITION_TEXT_MAX);
  block.position.z = read_dialog_number(*dialog, BLOCK_POSITION_ID_Z, BLOCK_POSITION_TEXT_MAX);
  // The bounds depend on the block's position, so they are updated after all three coordinates are
  // written.
  update_bounds(&dialog->m_building);
  dialog->Close();
  return 1;
}

void run_block_position_dialog(h_buildingseditor* editor, t_window owner) {
  if (!editor) return;
  t_buildings_editor_state& state = editor->State();
  if (!state.current_block) return;  // nothing to place before the start-up made the working block
  block_position_dialog dialog(state.edited_building, *state.current_block);
  run_buildings_editor_dialog(dialog, BLOCK_POSITION_DIALOG_TEMPLATE, editor, owner);
}
