// The script text dialog: an observer's AI script file beside the two files it includes
// (data/scripts/vars.pd and defs.pd), one tab each. The script's own tab can be edited, read
// again and saved elsewhere; the included files are shown read-only.
#pragma once

#include <cstdint>
#include <string>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t SCRIPT_TEXT_TEMPLATE = 231;

enum : uint32_t {
  SCRIPT_TEXT_ID_RELOAD = 1013,
  SCRIPT_TEXT_ID_SAVE_AS = 1014,
  SCRIPT_TEXT_ID_TEXT = 1151,
  SCRIPT_TEXT_ID_TABS = 1173,
  SCRIPT_TEXT_ID_STATE = 1174,
};

// The files the scripts include, read from the game folder.
inline constexpr const char* SCRIPT_VARS_FILE = "data/scripts/vars.pd";
inline constexpr const char* SCRIPT_DEFS_FILE = "data/scripts/defs.pd";
// Files are read whole up to this size.
inline constexpr size_t SCRIPT_TEXT_MAX = 16u << 20;

// The texts of an open script text dialog, one per tab: the script (when it could be read), then
// the included files that could be read. Tab i shows text i.
struct t_script_tabs {
  static constexpr int32_t COUNT = 3;
  std::string text[COUNT];
  std::string name[COUNT];
  int32_t count = 0;
  int32_t shown = 0;
  bool has_script = false;  // tab 0 is the script's own
};

class h_script_text_dialog : public h_editor_dialog {
 public:
  explicit h_script_text_dialog(std::string path);

  // Runs the dialog over the parent window as its openers do: dialog_open is set first.
  static void Open(const std::string& path, plat::t_window parent);

 private:
  // Shows the tab's text with the tab's state: the included files read-only, reload and save as
  // only on the script's own tab.
  void ShowTab(int32_t tab);

  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnTabs(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnReload(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnSaveAs(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  std::string m_path;
  t_script_tabs m_tabs;
};
