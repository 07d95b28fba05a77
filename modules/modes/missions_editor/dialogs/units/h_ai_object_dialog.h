// The AI object dialog: makes and edits the AI observers, commanders and executors of a mission
// (current_ai_object, or a new one when that is null). An observer's script file is loaded here
// and its text opened; a commander's order list is opened from here.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t AI_OBJECT_TEMPLATE = 227;

enum : uint32_t {
  AI_OBJECT_ID_NOTE = 1059,  // the text beside the AI script button
  AI_OBJECT_ID_TYPE = 1065,
  AI_OBJECT_ID_SIDE = 1069,
  AI_OBJECT_ID_NAME = 1084,
  AI_OBJECT_ID_EXPERIENCE = 1090,
  AI_OBJECT_ID_MORALE = 1091,
  AI_OBJECT_ID_LEADERSHIP = 1092,
  AI_OBJECT_ID_UNUSED = 1110,  // accepted, does nothing
  AI_OBJECT_ID_LOAD_SCRIPT = 1113,
  AI_OBJECT_ID_BOSS = 1116,
  AI_OBJECT_ID_TECHNIC = 1117,
  AI_OBJECT_ID_SCRIPT = 1149,
  AI_OBJECT_ID_EDIT_SCRIPT = 1152,
  AI_OBJECT_ID_AI_SCRIPT = 1187,
};

// The choices of the type list.
enum : int32_t { AI_TYPE_OBSERVER = 0, AI_TYPE_COMMANDER = 1, AI_TYPE_EXECUTOR = 2 };

class h_ai_object_dialog : public h_editor_dialog {
 public:
  // Switches the AI objects' view on.
  h_ai_object_dialog();

  // Runs the dialog over the parent window as its openers do: dialog_open is set first.
  static void Open(plat::t_window parent);

 private:
  // Enables the fields that a type uses and disables the others; with_script covers the script
  // buttons too.
  void EnableForType(int32_t type, bool with_script) const;

  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnType(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnLoadScript(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnEditScript(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnAiScript(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnUnused(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
};
