// The find AI object dialog: the name of an AI object is typed or picked, and OK opens the AI
// object dialog for the object of that name.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t FIND_AI_OBJECT_TEMPLATE = 230;

enum : uint32_t { FIND_AI_OBJECT_ID_NAME = 1150 };

class h_find_ai_object_dialog : public h_editor_dialog {
 public:
  h_find_ai_object_dialog();

  // Runs the dialog over the editor's window as its openers do: dialog_open is set first.
  static void Open();

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
};
