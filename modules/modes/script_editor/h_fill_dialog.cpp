/*
 * Shows a template's fields as a grid of labels and values, lets each value be edited in place and
 * writes the filled template to the caller's string. OnInit builds the rows, pre-fills the grid
 * and creates two editors, a text box and a drop-down list, with their window procedures replaced.
 * OnActivate lays the editor that suits the row's kind over the cell, and the replaced procedures
 * end the edit. The grid holds the current values and m_rows the fields, both under one index.
 * OnOk reads the grid back, and OnClose frees the editors and the font.
 */
#include "script_editor/h_fill_dialog.h"

#include <algorithm>

#include "script/script_vocabulary.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "utils.h"

using namespace plat;

namespace {

constexpr int32_t LABEL_COLUMN = 0;
constexpr int32_t VALUE_COLUMN = 1;
constexpr int32_t TEXT_EDITOR_MIN_WIDTH = 64;
constexpr int32_t LIST_EDITOR_MIN_WIDTH = 128;
// Taken off after the minimum width is applied, so the text box can be as narrow as 49 and the
// list 113.
constexpr int32_t EDITOR_WIDTH_CUT = 15;
constexpr uint32_t LIST_EDITOR_STYLE = 0x80A30043;  // popup drop-down list, auto h-scroll, border, v-scroll, group
constexpr uint32_t TEXT_EDITOR_STYLE = 0x80831080;  // popup edit, auto h-scroll, want-return, border, group

h_fill_dialog* self(h_dialog* d) { return static_cast<h_fill_dialog*>(d); }

std::string cp1251(std::u16string_view wide) {
  std::string text;
  FromWide(text, wide);
  return text;
}

}  // namespace

// The body pointer is kept, not owned, and may be null: OnInit then starts from an empty body and
// OnOk writes nothing.
h_fill_dialog::h_fill_dialog(std::string item_name, std::string templ, std::string* body)
    : m_item_name(std::move(item_name)), m_template(std::move(templ)), m_target(body) {
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_fill_dialog::OnInit},   {WM_CLOSE, DH_MESSAGE, &h_fill_dialog::OnClose},
      {FILL_ID_GRID, DH_NOTIFY, &h_fill_dialog::OnActivate}, {FILL_ID_CANCEL, DH_COMMAND, &h_dialog::OnCloseButton},
      {FILL_ID_OK, DH_COMMAND, &h_fill_dialog::OnOk},
  };
  AddHandlers(table, std::size(table));
}

// The editors' window procedures find their dialog in the editors' user data, which the dialog
// clears when it goes before them.
h_fill_dialog::~h_fill_dialog() {
  // OnClose sets both handles to null, so this matters only when the dialog goes without it.
  for (t_window editor : {m_combo_box, m_edit_box})
    if (editor && is_window(editor)) set_window_long(editor, GWLP_USERDATA, 0);
}

int32_t h_fill_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_fill_dialog* f = self(d);
  f->m_font = f->SetupGrid(FILL_ID_GRID);
  static const std::string label_title = cp1251(u"Свойство"), value_title = cp1251(u"Значение");
  const char* const titles[] = {label_title.c_str(), value_title.c_str()};
  f->InsertColumns(FILL_ID_GRID, titles, 2, nullptr);

  // The rows come first because fill_values needs them. From here on, row i of the grid belongs to
  // m_rows[i].
  f->m_rows = fill_rows(f->m_template);
  t_strings labels;
  for (const t_fill_row& row : f->m_rows) labels.push_back(row.shown);
  f->FillListColumn(FILL_ID_GRID, LABEL_COLUMN, labels);
  f->FillListColumn(FILL_ID_GRID, VALUE_COLUMN, fill_values(f->m_rows, f->m_target ? *f->m_target : std::string()));

  f->m_combo_box = create_window(UI_CLASS_COMBOBOX, "", LIST_EDITOR_STYLE, 0, 0, 100, 100, nullptr, 0);
  send_message(f->m_combo_box, WM_SETFONT, reinterpret_cast<t_wparam>(f->m_font), 0);
  f->m_edit_box = create_window(UI_CLASS_EDIT, "", TEXT_EDITOR_STYLE, 0, 0, 100, 100, nullptr, 0);
  send_message(f->m_edit_box, WM_SETFONT, reinterpret_cast<t_wparam>(f->m_font), 0);
  for (t_window editor : {f->m_combo_box, f->m_edit_box})
    set_window_long(editor, GWLP_USERDATA, reinterpret_cast<intptr_t>(f));
  f->m_combo_proc = SetWindowProc(f->m_combo_box, &h_fill_dialog::ComboProc);
  f->m_edit_proc = SetWindowProc(f->m_edit_box, &h_fill_dialog::EditProc);
  return 1;
}

int32_t h_fill_dialog::OnActivate(h_dialog* d, t_window, t_wparam code, t_lparam lparam) {
  if (static_cast<uint32_t>(code) != LVN_ITEMACTIVATE) return 0;
  h_fill_dialog* f = self(d);
  const auto* nm = reinterpret_cast<const t_nm_item_activate*>(lparam);
  // An activation can arrive without a valid item, so the index is checked before it is used on
  // m_rows.
  if (!nm || nm->item < 0 || static_cast<size_t>(nm->item) >= f->m_rows.size()) return 1;
  // Finishes an edit still open on another row, before m_edit_row is overwritten and its text
  // would be lost.
  if (f->m_editing) f->EndEdit();

  t_window grid = f->GetItem(FILL_ID_GRID);
  const std::string text = GetListViewText(grid, nm->item, VALUE_COLUMN);
  const t_fill_row& row = f->m_rows[static_cast<size_t>(nm->item)];
  // A kind outside 2 to 7 also counts as a word here and gets a list with no choices.
  const bool word = row.kind != FK_NUMBER && row.kind != FK_STRING;
  if (word) {
    FillComboBox(f->m_combo_box, word_choices(row.kind), text);
  } else {
    set_window_text(f->m_edit_box, text);
    // Selects the whole text, so that typing replaces the old value.
    send_message(f->m_edit_box, EM_SETSEL, 0, -1);
  }
  // The editors are popup windows without a parent, so they are placed in screen coordinates.
  const t_rect cell = ScreenCell(grid, nm->item, VALUE_COLUMN);
  const int32_t width = std::max(cell.width(), word ? LIST_EDITOR_MIN_WIDTH : TEXT_EDITOR_MIN_WIDTH) - EDITOR_WIDTH_CUT;
  t_window editor = word ? f->m_combo_box : f->m_edit_box;
  // The state is set before the editor is shown and focused, because focus changes send messages
  // to the procedures that test it.
  f->m_edit_row = nm->item;
  f->m_editing = true;
  f->m_combo_open = word;
  move_window(editor, cell.left, cell.top, width, cell.height(), true);
  show_window(editor, SW_SHOW);
  set_focus(editor);
  if (word) send_message(f->m_combo_box, CB_SHOWDROPDOWN, 1, 0);
  return 1;
}

// The text is taken by value because the item structure needs a writable pointer. The message is
// handled before send_message returns, so the local copy lives long enough.
void h_fill_dialog::SetValue(int32_t row, std::string text) {
  t_lv_item cell;
  cell.sub_item = VALUE_COLUMN;
  cell.text = text.data();
  cell.text_max = static_cast<int32_t>(text.size());
  send_message(GetItem(FILL_ID_GRID), LVM_SETITEMTEXT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&cell));
}

void h_fill_dialog::EndEdit() {
  // The flag drops first, so that the editor's focus loss while it closes does nothing again.
  m_editing = false;
  std::string text;
  if (m_combo_open) {
    const t_lresult sel = send_message(m_combo_box, CB_GETCURSEL, 0, 0);
    // A negative result means nothing is selected; the text then stays empty and the cell keeps
    // its value.
    if (sel >= 0) {
      const t_lresult n = send_message(m_combo_box, CB_GETLBTEXTLEN, static_cast<t_wparam>(sel), 0);
      // One byte more than the length, for the terminating zero that CB_GETLBTEXT writes: a text
      // of 8 bytes gets a buffer of 9, and the resize below cuts it back to 8.
      text.assign(static_cast<size_t>(std::max<t_lresult>(n, 0)) + 1, '\0');
      send_message(m_combo_box, CB_GETLBTEXT, static_cast<t_wparam>(sel), reinterpret_cast<t_lparam>(text.data()));
      text.resize(static_cast<size_t>(std::max<t_lresult>(n, 0)));
    }
  } else {
    text = ReadEditLine(m_edit_box, 0);
  }
  // An empty text never replaces a value. A number out of range brings up the message, and the
  // editor still closes with the cell unchanged.
  if (!text.empty() && m_edit_row >= 0 && static_cast<size_t>(m_edit_row) < m_rows.size()) {
    const t_fill_row& row = m_rows[static_cast<size_t>(m_edit_row)];
    if (row.kind == FK_NUMBER && !fill_in_range(row, text))
      message_box(nullptr, cp1251(u"Значение выходит за допустимый диапазон!"), "Range Checking", MB_OK);
    else
      SetValue(m_edit_row, text);
  }
  // m_combo_open still tells which editor was in use, so it must not be reset before this point.
  show_window(m_combo_open ? m_combo_box : m_edit_box, SW_HIDE);
  set_focus(GetItem(FILL_ID_GRID));
}

void h_fill_dialog::DropEdit() {
  m_editing = false;
  show_window(m_edit_box, SW_HIDE);
  set_focus(GetItem(FILL_ID_GRID));
}

t_lresult h_fill_dialog::EditProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  auto* f = reinterpret_cast<h_fill_dialog*>(get_window_long(window, GWLP_USERDATA));
  // Without a dialog in the user data there is no saved procedure to call, so the default one
  // answers.
  if (!f) return def_window_proc(window, message, wparam, lparam);
  t_window_proc prev = f->m_edit_proc;
  // Losing the focus does not end a text box edit: only Enter takes the text.
  if (f->m_editing && !f->m_combo_open && message == WM_KEYDOWN) {
    if (wparam == VK_RETURN) {
      f->EndEdit();
      return 0;
    }
    if (wparam == VK_ESCAPE) {
      f->DropEdit();
      return 0;
    }
  }
  return call_window_proc(prev, window, message, wparam, lparam);
}

t_lresult h_fill_dialog::ComboProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  auto* f = reinterpret_cast<h_fill_dialog*>(get_window_long(window, GWLP_USERDATA));
  if (!f) return def_window_proc(window, message, wparam, lparam);
  t_window_proc prev = f->m_combo_proc;
  // The list box's own procedure runs first, so the selection is up to date when EndEdit reads it.
  // Unlike the text box, the list takes its value on losing the focus.
  const t_lresult result = call_window_proc(prev, window, message, wparam, lparam);
  if (f->m_editing && f->m_combo_open && (message == WM_KILLFOCUS || message == WM_COMMAND)) f->EndEdit();
  return result;
}

int32_t h_fill_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_fill_dialog* f = self(d);
  t_strings values;
  // Values come from the grid cells, not from the editors, so text not yet taken with Enter is not
  // among them.
  f->ReadListColumn(FILL_ID_GRID, VALUE_COLUMN, values);
  if (f->m_target) *f->m_target = fill_template(f->m_template, f->m_rows, values);
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}

int32_t h_fill_dialog::OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_fill_dialog* f = self(d);
  // Cleared before the windows go: destroying a focused list makes it lose the focus, and
  // ComboProc would otherwise call EndEdit in the middle of closing.
  f->m_editing = false;
  delete_font(f->m_font);
  f->m_font = nullptr;
  destroy_window(f->m_edit_box);
  destroy_window(f->m_combo_box);
  f->m_edit_box = f->m_combo_box = nullptr;
  return 1;
}
