// The scripted user's dialog actions (user_script.h): each becomes a user step of the
// user-interface area, which runs while a modal dialog waits for input and acts on the active
// dialog as a person's hands would.
#include <cstdlib>
#include <string>

#include "kernel.h"
#include "ui_controls.h"
#include "ui_user.h"
#include "ui_window.h"
#include "user_script.h"

namespace outside {

namespace {

constexpr size_t DIALOG_SCRIPT_MAX_BYTES = 1 << 20;

// Looks the control up in the dialog active when the step runs. It gives null when no dialog is
// active, and Act then skips the action.
plat::t_window Control(int32_t id) {
  const plat::t_window dialog = plat::get_active_window();
  return dialog ? plat::get_dlg_item(dialog, static_cast<uint32_t>(id)) : nullptr;
}

void Act(const t_user_action& a) {
  switch (a.kind) {
    case t_user_action::DIALOG_CLICK:
      if (plat::t_window w = Control(a.x)) plat::user_click(w);
      break;
    case t_user_action::DIALOG_CELL:
      if (plat::t_window w = Control(a.x)) plat::user_click_list_cell(w, a.y, a.z);
      break;
    case t_user_action::DIALOG_SELECT:
      // LB_SETCURSEL raises no LBN_SELCHANGE of its own in Win32, so without the WM_COMMAND the
      // dialog would not learn of the new selection. The id fills the low 16 bits and the
      // notification the high ones: id 5 with code 1 gives 0x10005.
      if (plat::t_window w = Control(a.x)) {
        plat::send_message(w, plat::LB_SETCURSEL, static_cast<plat::t_wparam>(a.y), 0);
        plat::send_message(plat::get_active_window(), plat::WM_COMMAND,
                           static_cast<plat::t_wparam>(static_cast<uint32_t>(a.x) | (plat::LBN_SELCHANGE << 16)),
                           reinterpret_cast<plat::t_lparam>(w));
      }
      break;
    case t_user_action::DIALOG_PICK:
      // The pick goes to the focused control, so a.x is not a control id here.
      if (plat::t_window w = plat::get_focus()) plat::user_pick_combo(w, a.x);
      break;
    case t_user_action::DIALOG_TYPE: plat::user_type(a.text); break;
    case t_user_action::DIALOG_KEY: plat::user_key(static_cast<uint32_t>(a.x)); break;
    default: break;
  }
}

}  // namespace

void QueueDialogActions(const std::vector<t_user_action>& actions) {
  // Each step keeps its own copy of the action, since the vector may be gone when the step runs,
  // as the parser's temporary below is.
  for (const t_user_action& a : actions)
    if (a.is_dialog()) plat::add_user_step([a] { Act(a); });
}

void QueueScriptDialogActions(const std::string& cache) {
  static bool queued = false;
  if (queued) return;
  // Set before the file is tried, so a missing or unreadable script is not tried again by later
  // calls.
  queued = true;
  const char* file = std::getenv("CORE_USER_SCRIPT");
  if (!file || !*file) return;
  std::string script;
  if (!plat::read_file(file, script, DIALOG_SCRIPT_MAX_BYTES)) return;
  QueueDialogActions(ParseUserScript(script, cache, nullptr));
}

}  // namespace outside
