// The dialog framework: a dialog object owns one dialog window made from a template that the
// resource object supplies, and routes the window's messages to handler functions that a derived
// class registers in tables. Utility operations fill and read the common controls and run the
// pickers.
//
// Every module has its own window-to-dialog map and its own 16 custom colours.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui_types.h"

class i_resman;
using t_strings = std::vector<std::string>;

class h_dialog;

// A handler: (dialog, dialog window, third word, fourth word) -> result. Message handlers get
// wParam and lParam; command handlers wParam (control id low, notification code high) and
// lParam; notify handlers the notification code and the notification header.
using t_dialog_fn = int32_t (*)(h_dialog* dialog, plat::t_window window, plat::t_wparam third, plat::t_lparam fourth);

enum t_dialog_handler_kind : uint32_t {
  DH_MESSAGE = 0,  // keyed by window message id
  DH_COMMAND = 1,  // keyed by the control id of WM_COMMAND
  DH_NOTIFY = 2,   // keyed by the control id of WM_NOTIFY
};

// One row of a handler table.
struct t_dialog_handler {
  uint32_t id;
  uint32_t kind;  // t_dialog_handler_kind
  t_dialog_fn handler;
};

class h_dialog {
 public:
  h_dialog();
  h_dialog(const h_dialog&) = delete;
  h_dialog& operator=(const h_dialog&) = delete;

  // The dialog procedure's work for a window of this dialog (see DialogProc).
  virtual plat::t_lresult WindowProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                     plat::t_lparam lparam);
  // Sends WM_DESTROY to a window the dialog still holds; frees the maps.
  virtual ~h_dialog();
  // Creates the modeless dialog window from the template the provider finds; false when no
  // window was made.
  virtual bool Create(uint32_t template_id, i_resman* provider, plat::t_window parent);
  // Loads the menu the provider finds and sets it on the dialog window.
  virtual int32_t SetMenu(uint32_t menu_id);

  // Stores each row's handler in the map its kind selects; a later row replaces an earlier one.
  void AddHandlers(const t_dialog_handler* table, size_t count);

  // The one dialog procedure of every dialog of the module.
  static plat::t_lresult DialogProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                    plat::t_lparam lparam);
  // Shared command handler of Cancel and Close buttons: on BN_CLICKED sends WM_CLOSE to the
  // dialog window and returns 1, otherwise 0.
  static int32_t OnCloseButton(h_dialog* dialog, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  plat::t_window GetWindow() const { return m_window; }
  plat::t_window GetParent() const { return m_parent; }

  // ---- utility operations (controls addressed by id in the dialog window) -------------------
  plat::t_window GetItem(uint32_t id) const;
  void EnableItems(const uint32_t* ids, size_t count, bool enable) const;
  // Replaces a window's procedure (subclassing); the previous procedure.
  static plat::t_window_proc SetWindowProc(plat::t_window window, plat::t_window_proc proc);
  // Inserts the columns of a list view; widths are the given fractions of its client width, or
  // equal shares when fractions is null. The caller passes at least one column.
  void InsertColumns(uint32_t list_id, const char* const* titles, int32_t count, const float* fractions) const;
  void FillListBox(uint32_t list_id, const t_strings& list, int32_t select) const;
  // As FillListBox; selects the last entry equal to the text, else entry 0.
  void FillListBoxSel(uint32_t list_id, const t_strings& list, const char* select) const;
  // Empties the combo box, adds every string, selects the last entry equal to the text, else 0.
  static void FillComboBox(plat::t_window combo, const t_strings& list, const std::string& select);
  void FillComboBoxById(uint32_t combo_id, const t_strings& list, const std::string& select) const;
  // Column 0 inserts one row per string (row i gets item data i); others set that column of rows
  // 0, 1, 2 ...
  void FillListColumn(uint32_t list_id, int32_t column, const t_strings& list) const;
  // Gives a report-style list view the look of the editors' grids: the "Arial" font 16 high and
  // 6 wide, antialiased (returned; the caller deletes it), grid lines, full-row selection,
  // one-click activation and flat scroll bars.
  plat::t_font SetupGrid(uint32_t list_id) const;
  // A cell of a list view in screen coordinates (an editor laid over it is a top-level window).
  static plat::t_rect ScreenCell(plat::t_window list_view, int32_t row, int32_t column);
  static std::string ReadEditLine(plat::t_window edit, int32_t line);
  std::string ReadEditLineById(uint32_t edit_id, int32_t line = 0) const;
  static std::string GetListViewText(plat::t_window list_view, int32_t row, int32_t column);
  // Appends the column's text of every row, from row 0.
  void ReadListColumn(uint32_t list_id, int32_t column, t_strings& out) const;
  std::string GetListSelText(uint32_t list_id) const;
  std::string GetComboSelText(uint32_t combo_id) const;

  // The colour chooser over a 0xAARRGGBB colour; the alpha byte is kept. Cancel: the input.
  uint32_t PickColor(uint32_t color) const;
  // The folder browser; on OK the path becomes the folder followed by '/'.
  static bool PickFolder(std::string& path);
  static bool PickOpenFile(std::string& path, const std::string& filter);
  static bool PickSaveFile(std::string& path, const std::string& filter);
  // "Name, pattern, Name, pattern": every piece trimmed and NUL-ended, two more NULs at the end.
  static std::vector<char> MakeFilter(const std::string& filter);

 protected:
  plat::t_window m_window = nullptr;  // null while there is none
  i_resman* m_resman = nullptr;       // supplies templates and menus
  plat::t_window m_parent = nullptr;
  std::map<uint32_t, t_dialog_fn> m_messages;
  std::map<uint32_t, t_dialog_fn> m_commands;
  std::map<uint32_t, t_dialog_fn> m_notifies;
};
