/*
 * Small helpers that let the buildings editor's dialogs share one way to run, close and read
 * numbers.
 */
#include "buildings_editor/building_dialog_support.h"

#include <string>

#include "buildings_editor/h_buildingseditor.h"

int32_t run_buildings_editor_dialog(h_editor_dialog& dialog, uint32_t template_id, h_buildingseditor* editor,
                                    plat::t_window owner) {
  return dialog.Run(template_id, editor ? editor->Resources() : nullptr, owner, 0);
}

int32_t close_buildings_editor_dialog(h_dialog*, plat::t_window, plat::t_wparam, plat::t_lparam) { return 1; }

float read_dialog_number(const h_editor_dialog& dialog, uint32_t id, size_t max_chars) {
  const std::string text = dialog.GetText(id);
  // The text is cut before conversion: with max_chars 3, "12.75" is read as "12.", giving 12.
  return static_cast<float>(h_editor_dialog::LeadingNumber(text.substr(0, max_chars)));
}
