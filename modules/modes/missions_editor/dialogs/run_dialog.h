// Runs a missions editor dialog as its openers do: dialog_open is set first, then the dialog's
// modal loop runs over the parent with the template from the editor's resource object.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"

inline void run_editor_dialog(h_editor_dialog& dialog, uint32_t template_id, plat::t_window parent) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 1;
  dialog.Run(template_id, missions_editor ? missions_editor->Resources() : nullptr, parent, 0);
}
