/*
 * Edits an object's links in a two-column grid, with one pop-up edit box laid over the name cell
 * being changed. The start handler fills the grid from the object manager and hooks the box's
 * window procedure. Activating a row moves the box there, and the hook turns Enter, Escape or a
 * lost focus into a commit or an abandon, but only while the editing flag is up. Edits stay in the
 * grid until OK reads both columns back and passes them to the object manager.
 */
#include "h_link_dialog.h"

#include <algorithm>

#include "core_result.h"
#include "h_object.h"
#include "i_objman.h"
#include "ui_controls.h"

using namespace plat;

namespace {

constexpr int32_t EDITOR_MIN_WIDTH = 64;
constexpr uint32_t EDITOR_STYLE = 0x80831080;  // popup edit, auto h-scroll, want-return, border
constexpr int32_t CLASS_COLUMN = 0;
constexpr int32_t NAME_COLUMN = 1;

h_link_dialog* self(h_dialog* d) { return static_cast<h_link_dialog*>(d); }

}  // namespace

// Both pointers are kept raw and used again by the start and OK handlers, so the manager and the
// object must outlive the dialog.
h_link_dialog::h_link_dialog(i_objman* objman, h_object* object) : m_objman(objman), m_object(object) {
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_link_dialog::OnInit},   {WM_CLOSE, DH_MESSAGE, &h_link_dialog::OnClose},
      {LINK_ID_OK, DH_COMMAND, &h_link_dialog::OnOk},        {LINK_ID_CANCEL, DH_COMMAND, &h_dialog::OnCloseButton},
      {LINK_ID_LIST, DH_NOTIFY, &h_link_dialog::OnActivate},
  };
  AddHandlers(table, std::size(table));
}

// The text box's window procedure finds its dialog in the box's user data, which the dialog
// clears when it goes before the box.
h_link_dialog::~h_link_dialog() {
  if (m_edit && is_window(m_edit)) set_window_long(m_edit, GWLP_USERDATA, 0);
}

int32_t h_link_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_link_dialog* l = self(d);
  const std::string* name = l->m_objman->NameOf(l->m_object);
  set_window_text(l->GetItem(LINK_ID_LABEL), name ? *name : std::string());

  l->m_font = l->SetupGrid(LINK_ID_LIST);
  static const char* const titles[] = {"Class", "Name"};
  l->InsertColumns(LINK_ID_LIST, titles, 2, nullptr);

  t_strings links, classes, names;
  l->m_objman->ListLinks(l->m_object, links, false);
  // One pass fills both lists, so row i of either column belongs to link i; OnOk relies on that
  // pairing when it reads the columns back.
  for (const std::string& link : links) {
    std::string part;
    classes.push_back(l->m_objman->InterfaceOf(part, link));
    names.push_back(l->m_objman->InstanceOf(part, link));
  }
  l->FillListColumn(LINK_ID_LIST, CLASS_COLUMN, classes);
  l->FillListColumn(LINK_ID_LIST, NAME_COLUMN, names);

  // The box has no parent and is placed in screen coordinates, which is why OnActivate uses
  // ScreenCell. The position and size given here are replaced before it is shown.
  l->m_edit = create_window(UI_CLASS_EDIT, "", EDITOR_STYLE, 0, 0, 100, 100, nullptr, 0);
  send_message(l->m_edit, WM_SETFONT, reinterpret_cast<t_wparam>(l->m_font), 0);
  show_window(l->m_edit, SW_HIDE);
  set_window_long(l->m_edit, GWLP_USERDATA, reinterpret_cast<intptr_t>(l));
  l->m_prev_edit_proc = SetWindowProc(l->m_edit, &h_link_dialog::EditProc);
  return 1;
}

int32_t h_link_dialog::OnActivate(h_dialog* d, t_window, t_wparam code, t_lparam lparam) {
  if (static_cast<uint32_t>(code) != LVN_ITEMACTIVATE) return 0;
  h_link_dialog* l = self(d);
  const auto* nm = reinterpret_cast<const t_nm_item_activate*>(lparam);
  t_window list = l->GetItem(LINK_ID_LIST);
  if (!nm || nm->item < 0 || nm->item >= send_message(list, LVM_GETITEMCOUNT, 0, 0)) return 1;
  // An edit still open on another row must be stored before m_row changes, or its text would land
  // in the newly activated row.
  if (l->m_editing) l->Commit();

  const t_rect cell = ScreenCell(list, nm->item, NAME_COLUMN);
  l->m_row = nm->item;
  set_window_text(l->m_edit, GetListViewText(list, l->m_row, NAME_COLUMN));
  // A narrow column still gets a usable box: a cell 40 wide gives a box of 64, one 150 wide keeps
  // 150.
  move_window(l->m_edit, cell.left, cell.top, std::max(cell.width(), EDITOR_MIN_WIDTH), cell.height(), true);
  show_window(l->m_edit, SW_SHOW);
  set_focus(l->m_edit);
  send_message(l->m_edit, EM_SETSEL, 0, -1);
  l->m_editing = true;
  return 1;
}

void h_link_dialog::Commit() {
  std::string text = ReadEditLine(m_edit, 0);
  t_window list = GetItem(LINK_ID_LIST);
  // An emptied cell keeps its old name.
  if (!text.empty()) {
    t_lv_item cell;
    cell.sub_item = NAME_COLUMN;
    cell.text = text.data();
    cell.text_max = static_cast<int32_t>(text.size());
    send_message(list, LVM_SETITEMTEXT, static_cast<t_wparam>(m_row), reinterpret_cast<t_lparam>(&cell));
  }
  // The flag drops before the focus moves, so that the box's focus loss commits nothing again.
  m_editing = false;
  show_window(m_edit, SW_HIDE);
  set_focus(list);
}

// Typing changes the box alone, so hiding it is enough to keep the cell's old name. The flag drops
// first, else the focus loss would commit the text.
void h_link_dialog::Abandon() {
  m_editing = false;
  show_window(m_edit, SW_HIDE);
  set_focus(GetItem(LINK_ID_LIST));
}

t_lresult h_link_dialog::EditProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  auto* l = reinterpret_cast<h_link_dialog*>(get_window_long(window, GWLP_USERDATA));
  // Without the dialog the previous procedure is unknown too, so the message gets default
  // handling.
  if (!l) return def_window_proc(window, message, wparam, lparam);
  t_window_proc prev = l->m_prev_edit_proc;
  if (l->m_editing) {
    if (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wparam == VK_RETURN))
      l->Commit();
    else if (message == WM_KEYDOWN && wparam == VK_ESCAPE)
      l->Abandon();
  }
  return call_window_proc(prev, window, message, wparam, lparam);
}

int32_t h_link_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_link_dialog* l = self(d);
  // Text still in the box is not in the grid yet, and the columns are read from the grid.
  if (l->m_editing) l->Commit();
  t_strings classes, names;
  l->ReadListColumn(LINK_ID_LIST, CLASS_COLUMN, classes);
  l->ReadListColumn(LINK_ID_LIST, NAME_COLUMN, names);
  try {
    l->m_objman->SetLinks(names, classes, l->m_object);
  } catch (core::t_result) {
    // Rows that no longer match the object's links change nothing.
  }
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}

int32_t h_link_dialog::OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_link_dialog* l = self(d);
  delete_font(l->m_font);
  l->m_font = nullptr;
  destroy_window(l->m_edit);
  l->m_edit = nullptr;
  l->m_editing = false;
  return 1;
}
