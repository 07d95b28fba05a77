/*
 * Finds an AI order by its label and hands it to the order dialog. OnInit lists the labels of the
 * map's orders, prefills the current order's label and starts a timer; each tick reads the label
 * control and refreshes the caption from it. OnOk looks the label up, makes the order it finds
 * current_order and opens the order dialog on it before closing this one.
 */
#include "missions_editor/dialogs/orders/h_find_order_dialog.h"

#include <iterator>
#include <string>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/dialogs/orders/h_ai_order_dialog.h"
#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_window.h"

using namespace plat;

namespace {

h_find_order_dialog* self(h_dialog* d) { return static_cast<h_find_order_dialog*>(d); }

}  // namespace

const t_dialog_handler h_find_order_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_find_order_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_find_order_dialog::OnClose},
    {WM_TIMER, DH_MESSAGE, &h_find_order_dialog::OnTimer},
    {EDITOR_ID_OK, DH_COMMAND, &h_find_order_dialog::OnOk},
};

h_find_order_dialog::h_find_order_dialog() : h_editor_dialog(HANDLERS, std::size(HANDLERS)) {}

void h_find_order_dialog::Open() {
  t_missions_editor_state& state = missions_editor->State();
  h_find_order_dialog dialog;
  run_editor_dialog(dialog, FIND_ORDER_TEMPLATE, state.editor_window);
}

int32_t h_find_order_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  t_strings labels;
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
    labels.emplace_back(field_text(o->Label, sizeof o->Label));
  self(d)->FillCombo(FIND_ORDER_ID_LABEL, labels, -1);
  if (state.current_order)
    self(d)->SetText(FIND_ORDER_ID_LABEL,
                     std::string(field_text(state.current_order->Label, sizeof state.current_order->Label)));
  // The caption follows the label by polling, four times a second, so typed and picked labels take
  // the same path.
  set_timer(window, FIND_ORDER_TIMER, FIND_ORDER_PERIOD_MS);
  return 1;
}

int32_t h_find_order_dialog::OnClose(h_dialog*, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  // Pairs with the set_timer call in OnInit.
  kill_timer(window, FIND_ORDER_TIMER);
  return 1;
}

int32_t h_find_order_dialog::OnTimer(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (wparam != FIND_ORDER_TIMER) return 0;
  order_caption(state, window, FIND_ORDER_ID_CAPTION, self(d)->GetText(FIND_ORDER_ID_LABEL));
  return 1;
}

int32_t h_find_order_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  t_ai_order* order = find_ai_order(state, self(d)->GetText(FIND_ORDER_ID_LABEL));
  // An unknown label counts as handled but leaves the dialog open for another try.
  if (!order) return 1;
  // Set before the order dialog opens: fill_order_dialog shows current_order when there is one and
  // uses the passed position only when there is none.
  state.current_order = order;
  // Stopped first, so ticks do not go on refreshing this caption behind the order dialog.
  kill_timer(window, FIND_ORDER_TIMER);
  h_ai_order_dialog::Open(order->PosX, order->PosZ);
  self(d)->Close();
  return 1;
}
