// The table of built-in control classes.
#include "ui_control_kit.h"

namespace plat {

// Ties the control class names to the procedures that handle their messages, after the dialog
// class has been registered through its own function. Both rich edit names share one procedure, so
// either name gets the same message handling.
void register_builtin_controls() {
  register_dialog_class();
  register_class(UI_CLASS_BUTTON, &button_proc);
  register_class(UI_CLASS_STATIC, &static_proc);
  register_class(UI_CLASS_EDIT, &edit_proc);
  register_class(UI_CLASS_RICHEDIT, &richedit_proc);
  register_class(UI_CLASS_RICHEDIT20, &richedit_proc);
  register_class(UI_CLASS_LISTBOX, &listbox_proc);
  register_class(UI_CLASS_COMBOBOX, &combo_proc);
  register_class(UI_CLASS_LISTVIEW, &listview_proc);
  register_class(UI_CLASS_TREEVIEW, &treeview_proc);
  register_class(UI_CLASS_TAB, &tab_proc);
  register_class(UI_CLASS_TRACKBAR, &trackbar_proc);
}

}  // namespace plat
