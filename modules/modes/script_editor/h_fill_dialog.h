// The filling dialog: one grid row per placeholder field of a template (label and value). A
// number or text value is typed into a text box laid over the cell and taken with Enter (Esc
// drops it; a number outside its range is refused with a message); a word is chosen from the
// descriptions of its kind in a drop-down list. OK writes the template, its fields replaced by
// the values, into the item's body; Cancel leaves the body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_modal_dialog.h"
#include "script_editor/template_fill.h"

inline constexpr uint32_t FILL_DIALOG_TEMPLATE = 416;

enum : uint32_t {
  FILL_ID_GRID = 427,
  FILL_ID_OK = 451,
  FILL_ID_CANCEL = 452,
};

class h_fill_dialog : public h_modal_dialog {
 public:
  // The body is read to pre-fill the values and replaced on OK; the caller keeps it alive.
  h_fill_dialog(std::string item_name, std::string templ, std::string* body);
  ~h_fill_dialog() override;

  // The two cell editors (tests).
  plat::t_window GetTextEditor() const { return m_edit_box; }
  plat::t_window GetListEditor() const { return m_combo_box; }

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnActivate(h_dialog* d, plat::t_window window, plat::t_wparam code, plat::t_lparam lparam);
  static plat::t_lresult EditProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                  plat::t_lparam lparam);
  static plat::t_lresult ComboProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                   plat::t_lparam lparam);
  // Takes the open editor's text into its row (a number only within its range) and hides it.
  void EndEdit();
  // Hides the text box, dropping what was typed.
  void DropEdit();
  void SetValue(int32_t row, std::string text);

  plat::t_window_proc m_edit_proc = nullptr;
  plat::t_window_proc m_combo_proc = nullptr;
  int32_t m_edit_row = 0;
  plat::t_window m_edit_box = nullptr;
  plat::t_window m_combo_box = nullptr;
  plat::t_font m_font = nullptr;
  bool m_editing = false;
  bool m_combo_open = false;
  std::vector<t_fill_row> m_rows;
  std::string m_item_name;
  std::string m_template;
  std::string* m_target;
};
