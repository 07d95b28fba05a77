// The property editor: a grid dialog with one row per t_prop_item (number, label, value,
// bounds). A cell of the value column is edited in place with a text box or a drop-down list,
// or with a chooser (colours, folders, files) when Shift is held. OK sends MSG_PROPS_OK to the
// owner and then stores every item into its member; Cancel stores nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "h_modal_dialog.h"
#include "t_prop_item.h"

class h_object;
struct t_msg;

// The template of the property dialog and the ids of its controls.
inline constexpr uint32_t PROP_DIALOG_TEMPLATE = 143;
inline constexpr uint32_t PROP_LIST_ID = 1043;
inline constexpr uint32_t PROP_OK_ID = 1044;
inline constexpr uint32_t PROP_CANCEL_ID = 1045;

class h_prop_dialog : public h_modal_dialog {
 public:
  // Fetches every item of the caller's array (a PT_ENUM item's label loses its choices there)
  // and keeps copies.
  h_prop_dialog(t_prop_item* items, size_t count, uint32_t list_id, uint32_t ok_id, uint32_t cancel_id,
                h_object* owner);
  ~h_prop_dialog() override;

  // Called at the end of WM_INITDIALOG and when the dialog closes; they do nothing here.
  virtual void OnInit();
  virtual void OnClose();

  const std::vector<t_prop_item>& GetItems() const { return m_items; }
  // The in-place editors (tests and derived dialogs).
  plat::t_window GetTextEditor() const { return m_edit; }
  plat::t_window GetListEditor() const { return m_combo; }
  bool IsEditing() const { return m_editing; }

 private:
  static int32_t OnInitDialog(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnCloseMsg(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnItemActivate(h_dialog* d, plat::t_window window, plat::t_wparam code, plat::t_lparam lparam);
  static plat::t_lresult EditProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                  plat::t_lparam lparam);
  static plat::t_lresult ComboProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                   plat::t_lparam lparam);
  // Ends an in-place edit and commits it into the current item and its cell; from_item after a
  // chooser has set the item already.
  void EndEdit(bool from_item);
  // Leaves the text box without storing anything (Esc).
  void AbandonEdit();

  plat::t_window_proc m_prev_edit_proc = nullptr;
  plat::t_window_proc m_prev_combo_proc = nullptr;
  int32_t m_row = 0;
  plat::t_window m_edit = nullptr;
  plat::t_window m_combo = nullptr;
  plat::t_font m_font = nullptr;
  bool m_editing = false;
  uint32_t m_list_id;
  int32_t m_value_column = 2;
  bool m_list_mode = false;
  h_object* m_owner;
  std::vector<t_prop_item> m_items;
};

// The MSG_EDIT answer of a class with parameters: runs the property dialog over the items on
// template 143 with the resource provider and parent window that the message carries, and
// returns 0 when it has closed (the members hold the new values after OK). 1 when the message
// is not the two-word record.
int32_t EditProperties(h_object* owner, t_msg* msg, t_prop_item* items, size_t count);
