// What the buildings editor's dialogs share: running one modally over the editor's window with
// the template from the editor's resource object, closing on WM_CLOSE, and reading a number from
// the first characters of a field.
//
// Common controls and the rich-edit classes need no loading before a dialog runs: the platform
// registers them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editors/h_editor_dialog.h"

class h_buildingseditor;

// Runs the dialog over the owner with the template the editor's resource object supplies; 1 when
// the dialog window could not be made (no editor, or no such template), 0 after it closed.
int32_t run_buildings_editor_dialog(h_editor_dialog& dialog, uint32_t template_id, h_buildingseditor* editor,
                                    plat::t_window owner);

// The WM_CLOSE handler of every buildings editor dialog: the message is handled, so the modal
// loop closes the window and ends.
int32_t close_buildings_editor_dialog(h_dialog* dialog, plat::t_window window, plat::t_wparam wparam,
                                      plat::t_lparam lparam);

// The number the runtime's conversion reads from at most max_chars characters of the control's
// text: the leading decimal number, 0 when there is none (no hexadecimal, "inf" or "nan").
float read_dialog_number(const h_editor_dialog& dialog, uint32_t id, size_t max_chars);
