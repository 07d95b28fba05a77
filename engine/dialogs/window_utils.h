// Window helpers shared by the dialogs and editors.
#pragma once

#include "handles.h"

// Centres a window on its parent's window rectangle, or on the screen when the parent is null,
// keeping its size, and repaints it.
void CenterWindow(plat::t_window parent, plat::t_window window);
