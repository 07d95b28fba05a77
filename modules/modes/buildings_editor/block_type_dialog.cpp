/*
 * Lets the user pick a block type from a list and hands the choice back as a number. The run
 * function starts the dialog on the current block's type, OnInit fills the list and selects that
 * entry, and OnOk replaces the held choice. The result is then stored in the editor's state and
 * returned; no block is changed here.
 */
#include "buildings_editor/block_type_dialog.h"

#include <iterator>

#include "building_model.h"
#include "buildings_editor/building_dialog_support.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/h_buildingseditor.h"
#include "ui_window.h"

using namespace plat;

namespace {

block_type_dialog* type_self(h_dialog* d) { return static_cast<block_type_dialog*>(d); }

// The list's entries, in type order.
t_strings block_type_names() {
  // OnInit uses a type as the list position to select, and OnOk uses a position as a type, so the
  // entries must follow the enum's order without gaps.
  t_strings names;
  for (uint32_t type = BLOCK_CEILING; type <= BLOCK_OTHER; ++type) names.emplace_back(block_type_name(type));
  return names;
}

}  // namespace

const t_dialog_handler block_type_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &block_type_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_buildings_editor_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &block_type_dialog::OnOk},
};

block_type_dialog::block_type_dialog(int32_t choice)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_choice(choice) {}

int32_t block_type_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  // A choice that is no entry (a type beyond "other" read from a file) selects none.
  block_type_dialog* dialog = type_self(d);
  dialog->FillCombo(BLOCK_TYPE_ID_LIST, block_type_names(), dialog->m_choice);
  return 1;
}

int32_t block_type_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  block_type_dialog* dialog = type_self(d);
  const int32_t choice = dialog->ComboChoice(BLOCK_TYPE_ID_LIST);
  // The bounds are cast to signed so that a negative choice compares as negative: -1 falls below
  // the range and becomes BLOCK_OTHER.
  dialog->m_choice = choice < static_cast<int32_t>(BLOCK_CEILING) || choice > static_cast<int32_t>(BLOCK_OTHER)
                         ? static_cast<int32_t>(BLOCK_OTHER)
                         : choice;
  dialog->Close();
  return 1;
}

int32_t run_block_type_dialog(h_buildingseditor* editor, t_window owner) {
  if (!editor) return 0;
  t_buildings_editor_state& state = editor->State();
  // Without a current block no dialog opens and the earlier choice is returned unchanged.
  if (!state.current_block) return state.type_choice;  // no block to start from yet
  block_type_dialog dialog(static_cast<int32_t>(state.current_block->type));
  run_buildings_editor_dialog(dialog, BLOCK_TYPE_DIALOG_TEMPLATE, editor, owner);
  // This is stored even when the dialog was closed without OK, so the current block's type then
  // replaces the earlier choice.
  state.type_choice = dialog.Choice();
  return state.type_choice;
}
