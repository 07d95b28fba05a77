/*
 * Looks up an AI object by name and hands it to the AI object dialog for editing. OnInit lists the
 * names of the mission's AI objects, and OnOk searches the same record list for the entered text.
 * The link between the two dialogs is state.current_ai_object, which OnOk sets before opening the
 * second one.
 */
#include "missions_editor/dialogs/units/h_find_ai_object_dialog.h"

#include <iterator>
#include <string>

#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"

using namespace plat;

namespace {

h_find_ai_object_dialog* self(h_dialog* d) { return static_cast<h_find_ai_object_dialog*>(d); }

}  // namespace

const t_dialog_handler h_find_ai_object_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_find_ai_object_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_find_ai_object_dialog::OnClose},
    {EDITOR_ID_OK, DH_COMMAND, &h_find_ai_object_dialog::OnOk},
};

h_find_ai_object_dialog::h_find_ai_object_dialog() : h_editor_dialog(HANDLERS, std::size(HANDLERS)) {}

void h_find_ai_object_dialog::Open() {
  t_missions_editor_state& state = missions_editor->State();
  h_find_ai_object_dialog dialog;
  run_editor_dialog(dialog, FIND_AI_OBJECT_TEMPLATE, state.editor_window);
}

int32_t h_find_ai_object_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  t_strings names;
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    names.emplace_back(field_text(a->Name, sizeof a->Name));
  // The current object, if there is one, is proposed as the name; otherwise no text is set.
  self(d)->FillCombo(FIND_AI_OBJECT_ID_NAME, names, -1);
  if (state.current_ai_object)
    self(d)->SetText(FIND_AI_OBJECT_ID_NAME,
                     std::string(field_text(state.current_ai_object->Name, sizeof state.current_ai_object->Name)));
  return 1;
}

int32_t h_find_ai_object_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  return 1;
}

int32_t h_find_ai_object_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // The comparison is exact, including case, and the first record of that name wins.
  const std::string name = self(d)->GetText(FIND_AI_OBJECT_ID_NAME);
  t_ai_object_node* found = state.whole_map.ai_objects.first;
  while (found && field_text(found->Name, sizeof found->Name) != name) found = found->next;
  // An unknown name leaves the dialog open and current_ai_object unchanged.
  if (!found) return 1;
  // Must be set before Open, because a null current_ai_object would make the other dialog create a
  // new object.
  state.current_ai_object = found;
  h_ai_object_dialog::Open(state.editor_window);
  self(d)->Close();
  return 1;
}
