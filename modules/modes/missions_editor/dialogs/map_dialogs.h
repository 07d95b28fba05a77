// What the missions editor's map-record dialogs share beyond the editors' frame: running a
// dialog as the map opens it, switching a view option on for the kind a dialog edits, the list
// of sound links, angle conversions and the start of the buildings editor with hand-over values.
#pragma once

#include <cstdint>
#include <string>

#include "editors/h_editor_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"

inline float degrees_to_radians(float degrees) { return degrees * MATH_PI_SIX_PLACES / 180.0f; }
inline float radians_to_degrees(float radians) { return radians * 180.0f / MATH_PI_SIX_PLACES; }

// Sets dialog_open and runs the dialog modally over the editor's window with the editor's
// resource provider and no menu; dialog_open is clear afterwards. The Run result: 1 when the
// template was not found.
int32_t run_map_dialog(h_editor_dialog& dialog, uint32_t template_id);

// The WM_CLOSE handler of the dialogs that start nothing: clears dialog_open, accepts the close.
int32_t close_map_dialog(h_dialog* dialog, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

// The custom-colour set of the running editor's dialogs that the member names; with no editor
// the scratch set, which lasts the one chooser.
using t_custom_colors = uint32_t[t_dialog_memory::CUSTOM_COLORS];
uint32_t* custom_colors(t_custom_colors t_dialog_memory::*set, t_custom_colors& scratch);

// The record's number in its list, counted from 0 (the count when it is not in the list).
template <class T>
int32_t record_number(const t_counted_list<T>& list, const T* record) {
  int32_t number = 0;
  for (const T* r = list.first; r && r != record; r = r->next) ++number;
  return number;
}

// The catalogue entry with that index (null when there is none).
const t_folder_entry* catalogue_entry(const t_folder_entry* first, int32_t index);

// Switches the view option on and refreshes the view menu's check marks.
void show_view_option(int32_t& option);

// "no sound", then "<n> <SoundName>" for every sound source of whole_map, counted from 0.
t_strings sound_link_names();

// The names of a name table from 0 to last (an entry without a name gives an empty text).
t_strings name_list(const char* (*name)(int32_t), int32_t last);

// The names of a catalogue's entries, in list order.
t_strings catalogue_names(const t_folder_entry* first);

// The text of a fixed-size name field, cut to at most 'limit' characters.
std::string dialog_text_limited(const std::string& text, size_t limit);

// The buildings editor's hand-over: opens the settings key "SOFTWARE\Ferrum\BuildingsEditor"
// (a failure: "Could not create the registry key."); without a catalogue entry to hand over the
// missing text is shown (caption "Registry"); otherwise writes the first value and, when that
// succeeds, the further ones and starts a new host on the buildings editor's cache through the
// mission world.
struct t_handover_value {
  const char* name;
  std::string value;
};
void start_buildings_editor(bool have_entry, const char* missing_text, const t_handover_value* values, size_t count);
