/*
 * Edits the sequence of order references held by one AI script, the one in slot m_script of the
 * editor's ai_scripts. Changes take two directions: moving a row swaps the references in the
 * script and redraws the rows from it, while adding or removing a row changes the list box first
 * and has rebuild_ai_script bring the script in line with it. Selecting a line in either list only
 * refreshes the caption. Since edits reach the script at once, the OK button has nothing to store
 * and just closes the dialog.
 */
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_window.h"

using namespace plat;

namespace {

h_order_list_dialog* self(h_dialog* d) { return static_cast<h_order_list_dialog*>(d); }

// The high word of a WM_COMMAND wparam carries the notification code; the low word is the
// control's id.
bool SelectionChanged(t_wparam wparam) { return hi_word(wparam) == LBN_SELCHANGE; }

// LB_SETCURSEL sends no LBN_SELCHANGE, so selecting a row from code does not run OnRows and leaves
// the caption as it was.
void SelectRow(t_window list, int32_t row) { send_message(list, LB_SETCURSEL, static_cast<t_wparam>(row), 0); }

}  // namespace

const t_dialog_handler h_order_list_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_order_list_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_order_list_dialog::OnClose},
    {ORDER_LIST_ID_SCRIPT, DH_COMMAND, &h_order_list_dialog::OnScript},
    {ORDER_LIST_ID_ADD, DH_COMMAND, &h_order_list_dialog::OnAdd},
    {ORDER_LIST_ID_REMOVE, DH_COMMAND, &h_order_list_dialog::OnRemove},
    {ORDER_LIST_ID_UP, DH_COMMAND, &h_order_list_dialog::OnUp},
    {ORDER_LIST_ID_DOWN, DH_COMMAND, &h_order_list_dialog::OnDown},
    {ORDER_LIST_ID_ROWS, DH_COMMAND, &h_order_list_dialog::OnRows},
    {ORDER_LIST_ID_ORDERS, DH_COMMAND, &h_order_list_dialog::OnOrders},
    {EDITOR_ID_OK, DH_COMMAND, &h_order_list_dialog::OnOk},
};

h_order_list_dialog::h_order_list_dialog(uint32_t script)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_script(script) {}

void h_order_list_dialog::Open(uint32_t script, t_window parent) {
  h_order_list_dialog dialog(script);
  run_editor_dialog(dialog, ORDER_LIST_TEMPLATE, parent);
}

void h_order_list_dialog::Move(int32_t step) {
  t_missions_editor_state& state = missions_editor->State();
  // The slot must be both in use and inside the fixed array before it is indexed.
  if (m_script >= state.ai_scripts.count || m_script >= AI_SCRIPT_SLOTS) return;
  t_ai_script& script = state.ai_scripts.slot[m_script];
  const t_window rows = GetItem(ORDER_LIST_ID_ROWS);
  const auto row = static_cast<int32_t>(send_message(rows, LB_GETCURSEL, 0, 0));
  const int32_t other = row + step;
  // The stored count is capped at the size of the reference array, so both indexes checked against
  // it stay inside script.order.
  const auto count = static_cast<int32_t>(std::min<uint32_t>(script.count, AI_SCRIPT_REFERENCES));
  // LB_GETCURSEL gives -1 when nothing is selected, which the first test catches. At the ends the
  // move is dropped: row 0 moved up gives other = -1, and row 2 of 3 moved down gives other = 3.
  if (row < 0 || row >= count || other < 0 || other >= count) return;
  std::swap(script.order[row], script.order[other]);
  show_ai_script(state, m_window, m_script);
  // The selection goes along with the moved reference, so repeated clicks on Up or Down carry the
  // same order further.
  SelectRow(rows, other);
}

int32_t h_order_list_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_order_list_dialog* dialog = self(d);
  // Raised as soon as the dialog opens, whether or not an edit follows.
  state.ai_scripts_changed = 1;
  t_strings scripts;
  for (uint32_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s)
    scripts.emplace_back(field_text(state.ai_scripts.slot[s].Name, AI_ORDER_TEXT));
  // The scripts are listed in slot order, so a line's index in this combo box is the script's slot
  // number; OnScript relies on that.
  dialog->FillCombo(ORDER_LIST_ID_SCRIPT, scripts, static_cast<int32_t>(dialog->m_script));
  t_strings labels;
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
    labels.emplace_back(field_text(o->Label, sizeof o->Label));
  dialog->FillListBox(ORDER_LIST_ID_ORDERS, labels, 0);
  show_ai_script(state, window, dialog->m_script);
  SelectRow(dialog->GetItem(ORDER_LIST_ID_ROWS), 0);
  return 1;
}

int32_t h_order_list_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  return 1;
}

int32_t h_order_list_dialog::OnScript(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  h_order_list_dialog* dialog = self(d);
  const int32_t choice = dialog->ComboChoice(ORDER_LIST_ID_SCRIPT);
  // A negative choice means that no line is selected; the script shown so far stays.
  if (choice < 0) return 1;
  dialog->m_script = static_cast<uint32_t>(choice);
  show_ai_script(state, window, dialog->m_script);
  SelectRow(dialog->GetItem(ORDER_LIST_ID_ROWS), 0);
  return 1;
}

int32_t h_order_list_dialog::OnAdd(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_order_list_dialog* dialog = self(d);
  if (dialog->m_script >= state.ai_scripts.count) return 1;
  // The label comes from the list of every order, and adding it does not remove it there, so one
  // order can be added to a script more than once.
  const std::string label = dialog->GetListSelText(ORDER_LIST_ID_ORDERS);
  if (label.empty()) return 1;
  // The new row is the bare label, without the number prefix that the shown rows carry, and goes
  // in before the rebuild because the rebuild works from the rows.
  send_message(dialog->GetItem(ORDER_LIST_ID_ROWS), LB_ADDSTRING, 0, reinterpret_cast<t_lparam>(label.c_str()));
  rebuild_ai_script(state, window, dialog->m_script);
  return 1;
}

int32_t h_order_list_dialog::OnRemove(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_order_list_dialog* dialog = self(d);
  if (dialog->m_script >= state.ai_scripts.count) return 1;
  const t_window rows = dialog->GetItem(ORDER_LIST_ID_ROWS);
  const t_lresult row = send_message(rows, LB_GETCURSEL, 0, 0);
  if (row < 0) return 1;
  send_message(rows, LB_DELETESTRING, static_cast<t_wparam>(row), 0);
  rebuild_ai_script(state, window, dialog->m_script);
  // The selection returns to the first row, not to the neighbour of the removed one.
  SelectRow(rows, 0);
  return 1;
}

int32_t h_order_list_dialog::OnUp(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  self(d)->Move(-1);
  return 1;
}

int32_t h_order_list_dialog::OnDown(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  self(d)->Move(1);
  return 1;
}

int32_t h_order_list_dialog::OnRows(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!SelectionChanged(wparam)) return 0;
  // A row reads "012: label".
  const std::string row = self(d)->GetListSelText(ORDER_LIST_ID_ROWS);
  // Only the first ": " splits the row, so a label may contain the same pair itself: "012: guard:
  // north" gives "guard: north". A row without it is taken whole.
  const size_t colon = row.find(": ");
  order_caption(state, window, ORDER_LIST_ID_CAPTION, colon == std::string::npos ? row : row.substr(colon + 2));
  return 1;
}

int32_t h_order_list_dialog::OnOrders(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!SelectionChanged(wparam)) return 0;
  order_caption(state, window, ORDER_LIST_ID_CAPTION, self(d)->GetListSelText(ORDER_LIST_ID_ORDERS));
  return 1;
}

int32_t h_order_list_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  self(d)->Close();
  return 1;
}
