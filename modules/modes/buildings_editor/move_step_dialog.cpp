/*
 * Edits a float owned by the caller through a reference, so the new value is in place as soon as
 * OK stores it. The handler table routes each message or command to a static function, which
 * reaches its dialog object by a downcast. Typed text and presets meet in the same field, which is
 * parsed and checked only on OK.
 */
#include "buildings_editor/move_step_dialog.h"

#include <cmath>
#include <iterator>

#include "buildings_editor/building_dialog_support.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/h_buildingseditor.h"
#include "ui_window.h"

using namespace plat;

namespace {

// The downcast is unchecked; it holds because these handlers are reached through the table that
// move_step_dialog passes to its own base.
move_step_dialog* move_step_self(h_dialog* d) { return static_cast<move_step_dialog*>(d); }

// The characters of the field that are read.
constexpr size_t MOVE_STEP_TEXT_MAX = 255;

struct t_move_step_preset {
  uint32_t id;
  const char* text;
};
// Each id here also needs its DH_COMMAND row in HANDLERS, or the button never reaches OnPreset.
constexpr t_move_step_preset MOVE_STEP_PRESETS[] = {
    {MOVE_STEP_ID_1_5, "1.5"},   {MOVE_STEP_ID_1_0, "1.0"},     {MOVE_STEP_ID_0_5, "0.5"},
    {MOVE_STEP_ID_0_05, "0.05"}, {MOVE_STEP_ID_0_025, "0.025"},
};

}  // namespace

const t_dialog_handler move_step_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &move_step_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_buildings_editor_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &move_step_dialog::OnOk},
    {MOVE_STEP_ID_1_5, DH_COMMAND, &move_step_dialog::OnPreset},
    {MOVE_STEP_ID_1_0, DH_COMMAND, &move_step_dialog::OnPreset},
    {MOVE_STEP_ID_0_5, DH_COMMAND, &move_step_dialog::OnPreset},
    {MOVE_STEP_ID_0_05, DH_COMMAND, &move_step_dialog::OnPreset},
    {MOVE_STEP_ID_0_025, DH_COMMAND, &move_step_dialog::OnPreset},
};

move_step_dialog::move_step_dialog(float& step) : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_step(step) {}

// NaN and the infinities fail the first test, 0 and negatives the second; 0.025 passes both.
bool move_step_dialog::AcceptableStep(float step) { return std::isfinite(step) && step > 0.0f; }

int32_t move_step_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  move_step_dialog* dialog = move_step_self(d);
  dialog->SetNumber(MOVE_STEP_ID_STEP, dialog->m_step);
  return 1;
}

int32_t move_step_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  move_step_dialog* dialog = move_step_self(d);
  // The moves snap to multiples of the step and divide by it: a step of 0, below 0 or not
  // finite is refused and the old one stays.
  const float step = read_dialog_number(*dialog, MOVE_STEP_ID_STEP, MOVE_STEP_TEXT_MAX);
  if (AcceptableStep(step)) dialog->m_step = step;
  // Closes for a refused value too; only the assignment above depends on the check.
  dialog->Close();
  return 1;
}

int32_t move_step_dialog::OnPreset(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  // The low word of a command's wparam is the control id, which tells apart the five buttons
  // sharing this handler.
  const uint32_t id = lo_word(wparam);
  for (const t_move_step_preset& preset : MOVE_STEP_PRESETS)
    if (preset.id == id) move_step_self(d)->SetText(MOVE_STEP_ID_STEP, preset.text);
  return 1;
}

void run_move_step_dialog(h_buildingseditor* editor, t_window owner) {
  if (!editor) return;
  // The dialog keeps a reference into the editor's state, so the editor must outlive the run; a
  // null editor has returned before State() is touched.
  move_step_dialog dialog(editor->State().move_step);
  run_buildings_editor_dialog(dialog, MOVE_STEP_DIALOG_TEMPLATE, editor, owner);
}
