/*
 * Connects the order window's buttons and combos to the fill and store routines, which do the
 * field work. state.current_order decides what is edited: null means a new order at the point held
 * in m_x and m_z. Handlers that change to another order set current_order first and then refill
 * the same window, while OK and delete close it.
 */
#include "missions_editor/dialogs/orders/h_ai_order_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/dialogs/orders/order_dialog_fields.h"
#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"

using namespace plat;

namespace {

h_ai_order_dialog* self(h_dialog* d) { return static_cast<h_ai_order_dialog*>(d); }

}  // namespace

// The three combos share OnChoice because together they decide which controls are enabled.
const t_dialog_handler h_ai_order_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_ai_order_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_ai_order_dialog::OnClose},
    {ORDER_ID_TYPE, DH_COMMAND, &h_ai_order_dialog::OnChoice},
    {ORDER_ID_MODIFIER, DH_COMMAND, &h_ai_order_dialog::OnChoice},
    {ORDER_ID_TRIGGER_TYPE, DH_COMMAND, &h_ai_order_dialog::OnChoice},
    {ORDER_ID_GO, DH_COMMAND, &h_ai_order_dialog::OnGo},
    {EDITOR_ID_OK, DH_COMMAND, &h_ai_order_dialog::OnOk},
    {ORDER_ID_STORE_NEW, DH_COMMAND, &h_ai_order_dialog::OnStoreAndNew},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_ai_order_dialog::OnDelete},
    {ORDER_ID_COLOR, DH_COMMAND, &h_ai_order_dialog::OnColor},
};

// The point is only a starting value; OnStoreAndNew moves it to the order just stored.
h_ai_order_dialog::h_ai_order_dialog(float x, float z)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {}

// The dialog is a local object and ends with this call; the order edited is whatever current_order
// holds beforehand.
void h_ai_order_dialog::Open(float x, float z) {
  t_missions_editor_state& state = missions_editor->State();
  h_ai_order_dialog dialog(x, z);
  run_editor_dialog(dialog, AI_ORDER_TEMPLATE, state.editor_window);
}

// The scripts count as changed as soon as the window opens, even if it is then closed without
// storing.
int32_t h_ai_order_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  fill_order_dialog(window, self(d)->m_x, self(d)->m_z);
  state.ai_scripts_changed = 1;
  return 1;
}

// Stores nothing, so closing the window this way drops the edits on show; orders already stored
// with store and new remain.
int32_t h_ai_order_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  return 1;
}

// A combo sends other notifications under the same id, and those are left unhandled. All three
// choices are read again, whichever one changed.
int32_t h_ai_order_dialog::OnChoice(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  const h_ai_order_dialog* dialog = self(d);
  enable_order_controls(window, static_cast<uint32_t>(dialog->ComboChoice(ORDER_ID_TYPE)),
                        dialog->ComboChoice(ORDER_ID_MODIFIER), dialog->ComboChoice(ORDER_ID_TRIGGER_TYPE));
  return 1;
}

// Takes the first order in the list with the chosen label. The current order is skipped, so
// another one sharing its label can still be reached. Nothing is stored before the window is
// refilled, and with no match both order and window stay as they are.
int32_t h_ai_order_dialog::OnGo(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  const std::string label = self(d)->GetText(ORDER_ID_PICK);
  for (t_ai_order* o = state.whole_map.orders.first; o; o = o->next) {
    if (o == state.current_order || field_text(o->Label, sizeof o->Label) != label) continue;
    state.current_order = o;
    fill_order_dialog(window, self(d)->m_x, self(d)->m_z);
    break;
  }
  return 1;
}

int32_t h_ai_order_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  // Storing reads the window's controls, so it has to come before Close.
  store_order_dialog(window);
  self(d)->Close();
  return 1;
}

// Storing comes first because the code below relies on current_order being set, also for an order
// that was new. Its position is copied before the pointer is cleared, so the next new order starts
// where the last one was placed.
int32_t h_ai_order_dialog::OnStoreAndNew(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_ai_order_dialog* dialog = self(d);
  store_order_dialog(window);
  dialog->m_x = state.current_order->PosX;
  dialog->m_z = state.current_order->PosZ;
  state.current_order = nullptr;
  fill_order_dialog(window, dialog->m_x, dialog->m_z);
  return 1;
}

int32_t h_ai_order_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // current_order takes whatever drop_ai_order returns, so it no longer names the dropped order by
  // its old pointer.
  if (state.current_order) state.current_order = drop_ai_order(state, state.current_order);
  state.selected_kind = SK_NONE;
  self(d)->Close();
  return 1;
}

int32_t h_ai_order_dialog::OnColor(h_dialog* d, t_window, t_wparam, t_lparam) {
  // The chooser starts from the colour the order shows.
  h_ai_order_dialog* dialog = self(d);
  // Base 16 accepts the "0x" that is written back below, so the text survives a round trip; text
  // that is not hexadecimal starts the chooser at 0.
  const auto start = static_cast<uint32_t>(std::strtoul(dialog->GetText(ORDER_ID_COLOR).c_str(), nullptr, 16));
  uint32_t chosen = 0;
  t_custom_colors scratch = {};
  // When no colour is picked, the field keeps its text.
  if (!dialog->PickOpaqueColor(start, custom_colors(&t_dialog_memory::order_colors, scratch), chosen)) return 1;
  // "0x", eight digits and the terminator need 11 characters, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", chosen);
  dialog->SetText(ORDER_ID_COLOR, text);
  return 1;
}
