// Dialogs of the user-interface area: resource modules and dialog templates, dialogs made from
// them, message boxes and the common pickers (colour, folder, open and save).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui_window.h"

namespace plat {

// ---- resources: dialog templates and menus -------------------------------------------------
// A resource module is a table of resources by (type, id), the instance a resource provider
// names for a template or a menu. Resources are held in a text form of our own:
//
//   dialog <x> <y> <width> <height> <style> "<caption>"
//   control <id> "<class>" <style> <x> <y> <width> <height> "<text>"
//   ...
//
//   menu
//   popup "<text>"
//     item <id> "<text>" [checked] [grayed]
//     separator
//   end
//
// Numbers are decimal or 0x-hexadecimal; the style of a control gains WS_CHILD and WS_VISIBLE;
// "\"" and "\\" escape inside quotes; lines starting with '#' are comments.
struct t_resource_module {
  std::string name;
  struct t_entry {
    uint32_t type;
    uint32_t id;
    std::string text;
  };
  std::vector<t_entry> entries;
  // The text of a resource, or null.
  const std::string* find(uint32_t type, uint32_t id) const;
};
using t_instance = const t_resource_module*;

struct t_dialog_item_template {
  uint32_t id = 0;
  std::string class_name;
  uint32_t style = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  std::string text;
};
struct t_dialog_template {
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  std::string caption;
  std::vector<t_dialog_item_template> items;
};
// Parses a dialog template; false (with the reason) when the text is malformed.
bool parse_dialog_template(const std::string& text, t_dialog_template& out, std::string* error = nullptr);

// Creates a modeless dialog from the template of that id in the instance: the dialog window
// (class "#32770", placed on the screen relative to its parent) and its controls; then sends
// WM_INITDIALOG with the parameter; when the procedure answers non-zero the first tab-stop
// control gets the focus. The dialog procedure is called first for every message; when it
// answers 0 the default handling runs (WM_CLOSE does nothing by default). null when the
// instance holds no such template or it is malformed.
t_window create_dialog_param(t_instance instance, uint32_t template_id, t_window parent, t_window_proc dialog_proc,
                             t_lparam param);
t_window create_dialog_indirect(const t_dialog_template& tmpl, t_window parent, t_window_proc dialog_proc,
                                t_lparam param);

// The dialog manager's keys, for a person at the desktop: Esc or Enter that no control of a
// top-level dialog took. Esc presses the IDCANCEL control (WM_COMMAND IDCANCEL, BN_CLICKED) and,
// in a dialog without one, closes the dialog as its frame's close button does (WM_CLOSE).
// Enter presses the default button: the push button with the focus, else the default push
// button, else the IDOK control, else sends IDOK alone. A disabled button is not pressed. A
// dialog with a menu bar (a program's main window) takes neither key. true when the key was the
// dialog's.
bool dialog_key(t_window dialog, uint32_t vkey);

// ---- message boxes and the common pickers ------------------------------------------------------
// They answer from the script a test sets; without a script they answer as a user who cancels.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
};
enum : int32_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

int32_t message_box(t_window owner, const std::string& text, const std::string& caption, uint32_t type);

// The colour chooser. Colours are Win32 colour values: red in the low byte, then green, blue.
inline uint32_t color_red(uint32_t color) { return color & 0xFF; }
inline uint32_t color_green(uint32_t color) { return (color >> 8) & 0xFF; }
inline uint32_t color_blue(uint32_t color) { return (color >> 16) & 0xFF; }
inline uint32_t color_value(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
enum : uint32_t { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2 };
struct t_choose_color {
  t_window owner = nullptr;
  uint32_t color = 0;                 // in with CC_RGBINIT; out on OK
  uint32_t* custom_colors = nullptr;  // 16 colours, read and written
  uint32_t flags = 0;
};
bool choose_color(t_choose_color& cc);

// The folder browser: true with the folder's path (no trailing separator) when one was chosen.
// The display name is primed by the caller and clipped to display_max - 1 bytes.
enum : uint32_t { BIF_RETURNONLYFSDIRS = 0x1, BIF_NEWDIALOGSTYLE = 0x40 };
struct t_browse_info {
  t_window owner = nullptr;
  std::string title;
  std::string display_name;  // in and out
  size_t display_max = 260;
  uint32_t flags = 0;
};
bool browse_for_folder(t_browse_info& info, std::string& path);

// The open and save pickers. The filter block is pairs of NUL-ended texts ended by a further NUL;
// the file buffer holds file_max characters, terminator included: a chosen path that does not
// fit fails the picker, as a short buffer does.
enum : uint32_t {
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_PATHMUSTEXIST = 0x00000800,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_EXPLORER = 0x00080000,
};
struct t_open_file_name {
  t_window owner = nullptr;
  std::vector<char> filter;
  std::string file;   // in: primed; out: the chosen path
  std::string title;  // the picker's title; empty: the desktop's own ("Open", "Save")
  size_t file_max = 260;
  uint32_t flags = 0;
};
bool get_open_file_name(t_open_file_name& ofn);
bool get_save_file_name(t_open_file_name& ofn);

}  // namespace plat
