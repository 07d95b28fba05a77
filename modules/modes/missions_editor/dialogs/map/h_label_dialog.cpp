/*
 * Edits a map label's text and colour, or creates a label at the constructor's position. OnInit
 * copies current_label into the controls and m_color, OnColor changes m_color, and OnOk writes
 * both to the label, so a picked colour reaches the map only through OnOk.
 */
#include "missions_editor/dialogs/map/h_label_dialog.h"

#include <cstdio>
#include <iterator>

#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/map_objects.h"

using namespace plat;

namespace {

h_label_dialog* self(h_dialog* d) { return static_cast<h_label_dialog*>(d); }

}  // namespace

const t_dialog_handler h_label_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_label_dialog::OnInit},   {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_label_dialog::OnOk},      {EDITOR_ID_DELETE, DH_COMMAND, &h_label_dialog::OnDelete},
    {LABEL_ID_COLOR, DH_COMMAND, &h_label_dialog::OnColor},
};

h_label_dialog::h_label_dialog(float x, float z) : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {}

int32_t h_label_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_label_dialog* l = self(d);
  l->ShowItem(EDITOR_ID_DELETE, false);
  if (state.current_label) {
    l->SetText(LABEL_ID_TEXT, std::string(field_text(state.current_label->Text, sizeof state.current_label->Text)));
    l->m_color = state.current_label->Color;
    l->ShowItem(EDITOR_ID_DELETE, true);
    char position[96];
    std::snprintf(position, sizeof position, "x:%.2f, z:%.2f", state.current_label->PosX, state.current_label->PosZ);
    l->SetText(LABEL_ID_POSITION, position);
  }
  return 1;
}

int32_t h_label_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_label_dialog* l = self(d);
  const std::string text = l->GetText(LABEL_ID_TEXT);
  // Empty text is refused: the click counts as handled, but the dialog stays open and nothing is
  // stored.
  if (text.empty()) return 1;
  if (state.current_label) {
    // An existing label keeps its position; just its text and colour are written.
    copy_field(state.current_label->Text, sizeof state.current_label->Text, text);
    state.current_label->Color = l->m_color;
  } else {
    // The label is filled before it enters the map's list, and it has to stay allocated after this
    // method ends.
    auto* label = new t_label_node{};
    copy_field(label->Text, sizeof label->Text, text);
    label->Color = l->m_color;
    label->PosX = l->m_x;
    label->PosZ = l->m_z;
    append_record(state.whole_map.labels, label);
    state.selected_x = l->m_x;
    state.selected_z = l->m_z;
    state.selected_kind = SK_LABEL;
  }
  l->Close();
  return 1;
}

int32_t h_label_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // current_label has to stay set until the removal is done; clearing it afterwards keeps the
  // state from naming a removed label.
  if (state.current_label) remove_label(state, state.current_label, true);
  state.current_label = nullptr;
  state.selected_kind = SK_NONE;
  self(d)->Close();
  return 1;
}

int32_t h_label_dialog::OnColor(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_label_dialog* l = self(d);
  t_custom_colors scratch = {};
  // m_color is both the colour the picker starts from and the place for its result.
  l->PickOpaqueColor(l->m_color, custom_colors(&t_dialog_memory::label_colors, scratch), l->m_color);
  return 1;
}
