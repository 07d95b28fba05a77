/*
 * Shows property items in a five-column grid, edits copies of them and stores the copies on OK.
 * The constructor fetches and copies the items; WM_INITDIALOG fills the grid and creates two
 * hidden editors, a text box and a drop-down list, that all rows share. Activating a row lays one
 * of them over the value cell or opens a chooser, and EndEdit carries the result into the item and
 * the cell. The editors' window procedures get no dialog argument, so they reach it through
 * s_live.
 */
#include "h_prop_dialog.h"

#include <algorithm>
#include <cstdio>

#include "h_object.h"
#include "i_resman.h"
#include "t_msg.h"
#include "ui_controls.h"

using namespace plat;

namespace {

// The property dialog whose in-place editors are live: the one initialised last. The editors'
// window procedures find their dialog through it.
h_prop_dialog* s_live = nullptr;

// Lower bounds for the editor's width over a narrow cell: on a cell 90 wide the drop-down list
// becomes 128 wide, while the text box keeps 90.
constexpr int32_t LIST_EDITOR_MIN_WIDTH = 128;
constexpr int32_t TEXT_EDITOR_MIN_WIDTH = 64;
constexpr uint32_t LIST_EDITOR_STYLE = 0x80A30043;  // popup drop-down list, auto h-scroll, border, v-scroll
constexpr uint32_t TEXT_EDITOR_STYLE = 0x80831080;  // popup edit, auto h-scroll, want-return, border

// The cast is unchecked; it holds because these handlers are registered only by the constructor of
// h_prop_dialog, in that object's own tables.
h_prop_dialog* self(h_dialog* d) { return static_cast<h_prop_dialog*>(d); }

}  // namespace

h_prop_dialog::h_prop_dialog(t_prop_item* items, size_t count, uint32_t list_id, uint32_t ok_id, uint32_t cancel_id,
                             h_object* owner)
    : m_list_id(list_id), m_owner(owner) {
  // Registered in the constructor, so that the WM_INITDIALOG handler is already in the map when
  // Run creates the window.
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_prop_dialog::OnInitDialog},
      {WM_CLOSE, DH_MESSAGE, &h_prop_dialog::OnCloseMsg},
      {ok_id, DH_COMMAND, &h_prop_dialog::OnOk},
      {cancel_id, DH_COMMAND, &h_dialog::OnCloseButton},
      {list_id, DH_NOTIFY, &h_prop_dialog::OnItemActivate},
  };
  AddHandlers(table, std::size(table));
  m_items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Fetch comes before the copy, so the copy starts with the fetched state; later edits touch
    // only the copies until OnOk stores them.
    items[i].Fetch();
    m_items.push_back(items[i]);
  }
}

h_prop_dialog::~h_prop_dialog() {
  // A dialog initialised later has taken s_live over, and its registration must survive the end of
  // this one.
  if (s_live == this) s_live = nullptr;
  m_items.clear();
}

void h_prop_dialog::OnInit() {}
void h_prop_dialog::OnClose() {}

int32_t h_prop_dialog::OnInitDialog(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_prop_dialog* p = self(d);
  p->m_font = p->SetupGrid(p->m_list_id);

  static const char* const titles[] = {"Num", "Description", "Value", "Min", "Max"};
  static const float fractions[] = {0.05f, 0.37f, 0.34f, 0.12f, 0.12f};
  p->InsertColumns(p->m_list_id, titles, 5, fractions);

  t_strings num, label, value, min, max;
  for (size_t i = 0; i < p->m_items.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4zu", i + 1);
    num.push_back(buf);
    label.push_back(p->m_items[i].label);
    value.push_back(p->m_items[i].ToText());
    min.push_back(p->m_items[i].MinText());
    max.push_back(p->m_items[i].MaxText());
  }
  // Column 0 goes first because filling it inserts the rows; the other columns only set cells of
  // rows that exist.
  p->FillListColumn(p->m_list_id, 0, num);
  p->FillListColumn(p->m_list_id, 1, label);
  p->FillListColumn(p->m_list_id, 2, value);
  p->FillListColumn(p->m_list_id, 3, min);
  p->FillListColumn(p->m_list_id, 4, max);

  p->m_combo = create_window(UI_CLASS_COMBOBOX, "", LIST_EDITOR_STYLE, 0, 0, 100, 100, nullptr, 0);
  send_message(p->m_combo, WM_SETFONT, reinterpret_cast<t_wparam>(p->m_font), 0);
  p->m_prev_combo_proc = SetWindowProc(p->m_combo, &h_prop_dialog::ComboProc);

  p->m_edit = create_window(UI_CLASS_EDIT, "", TEXT_EDITOR_STYLE, 0, 0, 100, 100, nullptr, 0);
  // Set before the text box is subclassed: without a live dialog EditProc falls back to
  // def_window_proc, and the WM_SETFONT below would miss the edit control's own procedure.
  s_live = p;
  p->m_prev_edit_proc = SetWindowProc(p->m_edit, &h_prop_dialog::EditProc);
  send_message(p->m_edit, WM_SETFONT, reinterpret_cast<t_wparam>(p->m_font), 0);

  p->OnInit();
  return 1;
}

int32_t h_prop_dialog::OnItemActivate(h_dialog* d, t_window, t_wparam code, t_lparam lparam) {
  if (static_cast<uint32_t>(code) != LVN_ITEMACTIVATE) return 0;
  h_prop_dialog* p = self(d);
  const auto* nm = reinterpret_cast<const t_nm_item_activate*>(lparam);
  // A row that names no item (a click below the rows) opens nothing.
  if (!nm || nm->item < 0 || static_cast<size_t>(nm->item) >= p->m_items.size()) return 1;

  // An edit still open belongs to the old m_row, so it is committed before m_row moves to the new
  // item.
  if (p->m_editing) p->EndEdit(false);

  t_window list = p->GetItem(p->m_list_id);
  const t_rect cell = ScreenCell(list, nm->item, p->m_value_column);
  p->m_row = nm->item;
  std::string text = GetListViewText(list, p->m_row, p->m_value_column);
  t_prop_item& item = p->m_items[static_cast<size_t>(p->m_row)];
  // The high bit tells that the key is down at this moment.
  bool shift = (get_async_key_state(VK_SHIFT) & 0x8000) != 0;

  if (item.type == PT_COLOR && shift) {
    item.value = p->PickColor(item.value);
    p->EndEdit(true);
    return 1;
  }
  int32_t min_width;
  t_strings choices;
  // An item with choices gets the drop-down list even with Shift held, since this test precedes
  // the one for the folder and file choosers.
  if (item.GetChoices(choices)) {
    p->m_list_mode = true;
    FillComboBox(p->m_combo, choices, text);
    min_width = LIST_EDITOR_MIN_WIDTH;
  } else if (shift && (item.type == PT_FOLDER || item.type == PT_FILE_OPEN || item.type == PT_FILE_SAVE)) {
    // A cancelled chooser leaves the text as it was.
    if (item.type == PT_FOLDER)
      PickFolder(item.text);
    else if (item.type == PT_FILE_SAVE)
      PickSaveFile(item.text, "All files *.*, *.*");
    else
      PickOpenFile(item.text, "All files *.*, *.*");
    p->EndEdit(true);
    return 1;
  } else {
    p->m_list_mode = false;
    set_window_text(p->m_edit, text);
    // Selects the whole text, so that typing replaces the old value.
    send_message(p->m_edit, EM_SETSEL, 0, -1);
    min_width = TEXT_EDITOR_MIN_WIDTH;
  }

  t_window editor = p->m_list_mode ? p->m_combo : p->m_edit;
  show_window(editor, SW_SHOW);
  move_window(editor, cell.left, cell.top, std::max(cell.width(), min_width), cell.height(), true);
  set_focus(editor);
  if (p->m_list_mode) send_message(p->m_combo, CB_SHOWDROPDOWN, 1, 0);
  // Set last: both editor procedures ignore focus and command messages while it is false, so those
  // caused by opening the editor do not end the edit.
  p->m_editing = true;
  return 1;
}

// The new value comes from one of three places: the item itself after a chooser, the selected
// index of the drop-down list, or the first line of the text box.
void h_prop_dialog::EndEdit(bool from_item) {
  if (m_row < 0 || static_cast<size_t>(m_row) >= m_items.size()) return;
  t_prop_item& item = m_items[static_cast<size_t>(m_row)];
  std::string text;
  t_window used = nullptr;
  if (from_item) {
    text = item.ToText();
  } else if (m_list_mode) {
    // A list without a selection (no choices) leaves the value as it was.
    t_lresult sel = send_message(m_combo, CB_GETCURSEL, 0, 0);
    // The list is not sorted, so the index is the position among the choices: picking the third
    // entry stores 2.
    if (sel >= 0) item.value = static_cast<uint32_t>(sel);
    text = item.ToText();
    used = m_combo;
  } else {
    text = ReadEditLine(m_edit, 0);
    item.FromText(text);
    used = m_edit;
  }
  t_window list = GetItem(m_list_id);
  t_lv_item cell;
  cell.sub_item = m_value_column;
  cell.text = text.data();
  cell.text_max = static_cast<int32_t>(text.size());
  send_message(list, LVM_SETITEMTEXT, static_cast<t_wparam>(m_row), reinterpret_cast<t_lparam>(&cell));
  if (used) show_window(used, SW_HIDE);
  // The flag drops before the focus moves, so that the editor's focus loss commits nothing again.
  m_editing = false;
  set_focus(list);
}

void h_prop_dialog::AbandonEdit() {
  show_window(m_edit, SW_HIDE);
  m_editing = false;
  set_focus(GetItem(m_list_id));
}

// Enter and loss of focus commit the edit, Esc goes to AbandonEdit. The message is passed on to
// the control's previous procedure in each case.
t_lresult h_prop_dialog::EditProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  h_prop_dialog* p = s_live;
  if (!p) return def_window_proc(window, message, wparam, lparam);
  t_window_proc prev = p->m_prev_edit_proc;
  if (p->m_editing) {
    if (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wparam == VK_RETURN))
      p->EndEdit(false);
    else if (message == WM_KEYDOWN && wparam == VK_ESCAPE)
      p->AbandonEdit();
  }
  return call_window_proc(prev, window, message, wparam, lparam);
}

t_lresult h_prop_dialog::ComboProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  h_prop_dialog* p = s_live;
  if (!p) return def_window_proc(window, message, wparam, lparam);
  t_window_proc prev = p->m_prev_combo_proc;
  if (p->m_editing && (message == WM_KILLFOCUS || message == WM_COMMAND)) p->EndEdit(false);
  return call_window_proc(prev, window, message, wparam, lparam);
}

// The owner is told before the items are stored, so its members still hold the old values while it
// handles the message. It gets a pointer to m_items itself, not a copy; what it changes there is
// what Store then writes.
int32_t h_prop_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_prop_dialog* p = self(d);
  if (p->m_owner) {
    t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&p->m_items), nullptr);
    p->m_owner->Message(MSG_PROPS_OK, &msg);
  }
  for (const t_prop_item& item : p->m_items) item.Store();
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}

// The editors were created without a parent window, so destroying the dialog window would not
// remove them; they and the font are released here. Returning 1 accepts the close and lets
// h_modal_dialog::WindowProc destroy the window and end the loop. OnClose runs after the release,
// when the editor handles are already null.
int32_t h_prop_dialog::OnCloseMsg(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_prop_dialog* p = self(d);
  delete_font(p->m_font);
  p->m_font = nullptr;
  destroy_window(p->m_edit);
  destroy_window(p->m_combo);
  p->m_edit = p->m_combo = nullptr;
  p->m_editing = false;
  p->OnClose();
  return 1;
}

int32_t EditProperties(h_object* owner, t_msg* msg, t_prop_item* items, size_t count) {
  t_msg_data* data = AsData(msg, 2);
  if (!data) return 1;
  // The first word carries the resource provider, the second the parent window.
  auto* provider = reinterpret_cast<i_resman*>(data->word[0]);
  auto parent = reinterpret_cast<t_window>(data->word[1]);
  h_prop_dialog dialog(items, count, PROP_LIST_ID, PROP_OK_ID, PROP_CANCEL_ID, owner);
  // Blocks until the dialog closes. Storing on OK happens inside this call, so the items and what
  // they refer to must stay alive until it returns. The final 0 means no menu.
  dialog.Run(PROP_DIALOG_TEMPLATE, provider, parent, 0);
  return 0;
}
