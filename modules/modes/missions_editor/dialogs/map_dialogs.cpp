/*
 * Helpers that the map-record dialogs share: opening and closing them around the dialog_open flag,
 * turning lists and name tables into combo texts, and handing a building over to another editor.
 * They work on the running editor's state, reached through missions_editor. The combo helpers keep
 * list order, so a caller can turn a chosen position back into a record or number.
 */
#include "missions_editor/dialogs/map_dialogs.h"

#include <cstdio>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "settings.h"
#include "ui_dialogs.h"

// The flag is cleared again after Run, so it does not stay set when the template is missing and no
// close handler ever runs.
int32_t run_map_dialog(h_editor_dialog& dialog, uint32_t template_id) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 1;
  const int32_t result =
      dialog.Run(template_id, missions_editor ? missions_editor->Resources() : nullptr, state.editor_window, 0);
  state.dialog_open = 0;
  return result;
}

int32_t close_map_dialog(h_dialog*, plat::t_window, plat::t_wparam, plat::t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  return 1;
}

// The member pointer selects one of the editor's colour sets, and the returned pointer aims
// straight into it, so changes made through it last beyond the dialog. The scratch set must
// outlive the use of the result.
uint32_t* custom_colors(t_custom_colors t_dialog_memory::*set, t_custom_colors& scratch) {
  return missions_editor ? missions_editor->DialogMemory().*set : scratch;
}

// Matches the stored index, not the position in the list. The negative test has to come first:
// cast to unsigned, -1 would become 4294967295.
const t_folder_entry* catalogue_entry(const t_folder_entry* first, int32_t index) {
  if (index < 0) return nullptr;
  for (const t_folder_entry* e = first; e; e = e->next)
    if (e->index == static_cast<uint32_t>(index)) return e;
  return nullptr;
}

// The option is set before the menu is refreshed, so the check marks can reflect it.
void show_view_option(int32_t& option) {
  t_missions_editor_state& state = missions_editor->State();
  option = 1;
  check_view_menu(state, state.editor_menu);
}

// "no sound" takes position 0, so source n stands at position n + 1: the third source reads "2
// <name>" and is choice 3.
t_strings sound_link_names() {
  t_missions_editor_state& state = missions_editor->State();
  t_strings names{"no sound"};
  int32_t number = 0;
  for (const t_sound_node* s = state.whole_map.sounds.first; s; s = s->next, ++number)
    names.push_back(std::to_string(number) + " " + std::string(field_text(s->SoundName, sizeof s->SoundName)));
  return names;
}

// last is included, so 3 gives four entries and a negative value none. Unnamed entries stay as
// empty texts, to keep each position equal to its number.
t_strings name_list(const char* (*name)(int32_t), int32_t last) {
  t_strings names;
  for (int32_t i = 0; i <= last; ++i) {
    const char* text = name(i);
    names.emplace_back(text ? text : "");
  }
  return names;
}

// A position here is a place in the list and need not equal the entry's own index, which
// catalogue_entry looks for.
t_strings catalogue_names(const t_folder_entry* first) {
  t_strings names;
  for (const t_folder_entry* e = first; e; e = e->next) names.emplace_back(field_text(e->name, sizeof e->name));
  return names;
}

std::string dialog_text_limited(const std::string& text, size_t limit) { return text.substr(0, limit); }

// The key is created before have_entry is looked at, so it exists even when only the missing text
// is shown.
void start_buildings_editor(bool have_entry, const char* missing_text, const t_handover_value* values, size_t count) {
  if (!plat::settings_create_key(BUILDINGS_EDITOR_KEY)) {
    plat::message_box(nullptr, "Could not create the registry key.", "Registry", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (!have_entry) {
    plat::message_box(nullptr, missing_text, "Registry", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  // The count test keeps values[0] from being read in an empty array. A failed first write ends
  // the hand-over without a message.
  if (count == 0 || !plat::settings_set_string(BUILDINGS_EDITOR_KEY, values[0].name, values[0].value)) return;
  for (size_t i = 1; i < count; ++i) plat::settings_set_string(BUILDINGS_EDITOR_KEY, values[i].name, values[i].value);
  // Without a running editor the values are written but no host is started.
  if (!missions_editor) return;
  const std::string parameters = "i_startmode:startmode, bin,-p:cache\\buildingseditor.ca";
  const std::string verb = "open";
  // The new host shares this host's start-up lock (the host's own object manager lends it): it
  // runs now, while the missions editor that handed the building over still runs, rather than
  // after it, when the editor has emptied the hand-over again.
  missions_editor->GetOwner()->Execute("bin\\core.exe", EXEC_LEND_STARTUP_LOCK, &parameters, nullptr, nullptr, &verb,
                                       plat::SW_SHOWNORMAL);
}
