/*
 * Ties dialog windows to their h_dialog objects and passes window messages to the handlers
 * registered in them. Create hands the object to the window as its start parameter; DialogProc
 * records the pair on WM_INITDIALOG, looks the object up for later messages and forgets it on
 * WM_DESTROY. WindowProc then picks the handler by command id, notifying control or message id, so
 * handlers must be added before Create to see the initialisation. The remaining methods fill and
 * read controls by sending them messages, or run the system's pickers.
 */
#include "h_dialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "crt32.h"
#include "i_resman.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "utils.h"

using namespace plat;

namespace {

// The module's window-to-dialog map, filled on WM_INITDIALOG and emptied on WM_DESTROY.
std::map<t_window, h_dialog*>& dialog_map() {
  static std::map<t_window, h_dialog*> map;
  return map;
}

// The module's custom colours of the colour chooser (Win32 colour values), kept between calls.
uint32_t s_custom_colors[16] = {};

// Win32 colour value (red in the low byte) from 0xAARRGGBB and back (alpha from the original).
uint32_t to_colorref(uint32_t argb) { return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16); }
// 0xFF112233 goes out as 0x00332211; coming back with an original alpha of 0x80 it gives
// 0x80112233.
uint32_t from_colorref(uint32_t ref, uint32_t alpha_from) {
  return (alpha_from & 0xFF000000u) | ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

// Runs a picker with the current directory saved before and restored after, as the pickers may
// change it.
template <class F>
bool keeping_current_dir(F&& picker) {
  // The error-code overloads keep a missing or unreadable directory from throwing. When the
  // directory could not be read there is nothing to go back to, and the restore is skipped.
  std::error_code ec;
  auto saved = std::filesystem::current_path(ec);
  bool ok = picker();
  if (!ec) std::filesystem::current_path(saved, ec);
  return ok;
}

}  // namespace

h_dialog::h_dialog() = default;

h_dialog::~h_dialog() {
  // DialogProc drops the map entry on this message; without it the map would keep a pointer to a
  // destroyed object.
  if (m_window) send_message(m_window, WM_DESTROY, 0, 0);
}

t_lresult h_dialog::DialogProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  auto& map = dialog_map();
  // Only a dialog object binds: a window made with this procedure but no object stays unbound.
  if (message == WM_INITDIALOG && lparam) map[window] = reinterpret_cast<h_dialog*>(lparam);
  t_lresult result = 0;
  auto it = map.find(window);
  // A window that is not in the map gets 0, which tells the system that the message was not
  // handled.
  if (it != map.end()) result = it->second->WindowProc(window, message, wparam, lparam);
  // Erased only after the dispatch, so that the object still receives its own WM_DESTROY. The key
  // is used and not the iterator, since a handler may have changed the map meanwhile.
  if (message == WM_DESTROY) map.erase(window);
  return result;
}

// The four messages named here answer 1 by default, others 0. Results of command and notify
// handlers are dropped; only a handler in m_messages sets the returned value. The object is still
// used after a command or notify handler returns, so such a handler must not delete the dialog.
t_lresult h_dialog::WindowProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  t_lresult result =
      (message == WM_INITDIALOG || message == WM_DESTROY || message == WM_COMMAND || message == WM_NOTIFY) ? 1 : 0;
  // Set before the handlers run, because create_dialog_param has not returned yet and a
  // WM_INITDIALOG handler already needs GetItem.
  if (message == WM_INITDIALOG) m_window = window;
  // Already null when a WM_DESTROY handler runs: that handler must use its window argument, and
  // GetItem no longer reaches the controls. It also keeps the destructor from sending the message
  // again.
  if (message == WM_DESTROY) m_window = nullptr;
  if (message == WM_COMMAND) {
    // The low word is the control or menu id. The notification code in the high word is not looked
    // at here, so a handler that wants clicks alone tests it itself, as OnCloseButton does.
    auto it = m_commands.find(lo_word(wparam));
    if (it != m_commands.end()) it->second(this, window, wparam, lparam);
  }
  if (message == WM_NOTIFY && lparam) {
    const auto* hdr = reinterpret_cast<const t_nmhdr*>(lparam);
    auto it = m_notifies.find(static_cast<uint32_t>(hdr->id_from));
    if (it != m_notifies.end()) it->second(this, window, hdr->code, lparam);
  }
  // Looked up for commands and notifications too: a DH_MESSAGE row for WM_COMMAND runs after the
  // row of the single id.
  auto it = m_messages.find(message);
  if (it != m_messages.end()) return it->second(this, window, wparam, lparam);
  return result;
}

bool h_dialog::Create(uint32_t template_id, i_resman* provider, t_window parent) {
  // An object serves one window at a time, so a second Create first ends the window it has.
  if (m_window) send_message(m_window, WM_DESTROY, 0, 0);
  m_parent = parent;
  m_resman = provider;
  // Stays null without a provider or when no module holds the template; the creation is still
  // tried with it.
  t_instance module = nullptr;
  if (provider) provider->find_resource(template_id, RT_DIALOG, &module);
  m_window = create_dialog_param(module, template_id, parent, &h_dialog::DialogProc, reinterpret_cast<t_lparam>(this));
  return m_window != nullptr;
}

// Needs a successful Create first, which sets both the window and the provider that is asked for
// the menu.
int32_t h_dialog::SetMenu(uint32_t menu_id) {
  t_instance module = nullptr;
  if (m_resman) m_resman->find_resource(menu_id, RT_MENU, &module);
  t_menu menu = load_menu(module, menu_id);
  set_menu(m_window, menu);
  return draw_menu_bar(m_window) ? 1 : 0;
}

// A later row of the same kind and id replaces the earlier one, so a table added afterwards can
// override single handlers. Rows of an unknown kind are skipped.
void h_dialog::AddHandlers(const t_dialog_handler* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const t_dialog_handler& row = table[i];
    switch (row.kind) {
      case DH_MESSAGE: m_messages[row.id] = row.handler; break;
      case DH_COMMAND: m_commands[row.id] = row.handler; break;
      case DH_NOTIFY: m_notifies[row.id] = row.handler; break;
      default: break;
    }
  }
}

int32_t h_dialog::OnCloseButton(h_dialog*, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  // Sends WM_CLOSE instead of ending the window here, so the button takes the same path as the
  // window's own close command.
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}

// ---- utility operations ------------------------------------------------------------------------

t_window h_dialog::GetItem(uint32_t id) const { return get_dlg_item(m_window, id); }

void h_dialog::EnableItems(const uint32_t* ids, size_t count, bool enable) const {
  for (size_t i = 0; i < count; ++i) enable_window(GetItem(ids[i]), enable);
}

// Returns the previous procedure, which the new one needs to pass on the messages it does not
// handle.
t_window_proc h_dialog::SetWindowProc(t_window window, t_window_proc proc) {
  return reinterpret_cast<t_window_proc>(set_window_long(window, GWLP_WNDPROC, reinterpret_cast<intptr_t>(proc)));
}

void h_dialog::InsertColumns(uint32_t list_id, const char* const* titles, int32_t count, const float* fractions) const {
  t_window list = GetItem(list_id);
  t_rect client;
  get_client_rect(list, client);
  // A client rectangle starts at 0, so its right edge is the width.
  int32_t width = client.right;
  for (int32_t i = 0; i < count; ++i) {
    std::string title = titles[i] ? titles[i] : "";
    t_lv_column col;
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_ORDER;
    col.fmt = LVCFMT_LEFT;
    col.text = title.data();
    col.text_max = static_cast<int32_t>(title.size());
    col.sub_item = i;
    col.order = i;
    // At a width of 400, a fraction of 0.25 gives 100 pixels; without fractions three columns get
    // 133 each and one pixel is left over.
    col.cx = fractions ? crt::trunc_to_int32(static_cast<float>(width) * fractions[i]) : width / count;
    send_message(list, LVM_INSERTCOLUMN, static_cast<t_wparam>(i), reinterpret_cast<t_lparam>(&col));
  }
}

void h_dialog::FillListBox(uint32_t list_id, const t_strings& list, int32_t select) const {
  t_window box = GetItem(list_id);
  send_message(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& s : list) send_message(box, LB_ADDSTRING, 0, reinterpret_cast<t_lparam>(s.c_str()));
  // Widening through intptr_t keeps the sign, so a select of -1 arrives as -1 and clears the
  // selection.
  send_message(box, LB_SETCURSEL, static_cast<t_wparam>(static_cast<intptr_t>(select)), 0);
}

// With duplicates the last match is selected; without a match, or with a null select, the first
// entry is.
void h_dialog::FillListBoxSel(uint32_t list_id, const t_strings& list, const char* select) const {
  int32_t index = 0;
  if (select)
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == select) index = static_cast<int32_t>(i);
  FillListBox(list_id, list, index);
}

// Selects by the same rule as FillListBoxSel. The index is the position in the list, so the
// control must keep the order of insertion; a sorting combo box would select another entry.
void h_dialog::FillComboBox(t_window combo, const t_strings& list, const std::string& select) {
  send_message(combo, CB_RESETCONTENT, 0, 0);
  int32_t index = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    send_message(combo, CB_ADDSTRING, 0, reinterpret_cast<t_lparam>(list[i].c_str()));
    if (list[i] == select) index = static_cast<int32_t>(i);
  }
  send_message(combo, CB_SETCURSEL, static_cast<t_wparam>(index), 0);
}

void h_dialog::FillComboBoxById(uint32_t combo_id, const t_strings& list, const std::string& select) const {
  FillComboBox(GetItem(combo_id), list, select);
}

// Column 0 inserts the rows and the other columns only set text in existing ones, so column 0 must
// be filled first. Filling it again adds rows and does not replace the old ones.
void h_dialog::FillListColumn(uint32_t list_id, int32_t column, const t_strings& list) const {
  t_window view = GetItem(list_id);
  for (size_t i = 0; i < list.size(); ++i) {
    std::string text = list[i];
    t_lv_item item;
    item.item = static_cast<int32_t>(i);
    item.sub_item = column;
    item.text = text.data();
    item.text_max = static_cast<int32_t>(text.size());
    if (column == 0) {
      item.mask = LVIF_TEXT | LVIF_PARAM;
      // The row carries its index in the source list, which stays with it when the view is sorted.
      item.param = static_cast<t_lparam>(i);
      send_message(view, LVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&item));
    } else {
      item.mask = LVIF_TEXT;
      send_message(view, LVM_SETITEMTEXT, i, reinterpret_cast<t_lparam>(&item));
    }
  }
}

// The control does not take ownership of the font: the caller must keep the returned handle while
// the list uses it, and release it afterwards.
t_font h_dialog::SetupGrid(uint32_t list_id) const {
  t_window list = GetItem(list_id);
  t_font_desc desc;
  desc.face = "Arial";
  desc.height = 16;
  desc.width = 6;
  desc.weight = 400;
  desc.quality = 4;  // antialiased
  t_font font = create_font(desc);
  send_message(list, WM_SETFONT, reinterpret_cast<t_wparam>(font), 0);
  // A mask of 0 applies the whole style word, so extended styles set earlier and not listed here
  // are switched off.
  send_message(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  return font;
}

t_rect h_dialog::ScreenCell(t_window list_view, int32_t row, int32_t column) {
  t_rect cell;
  // The request reads its input from the rectangle it later fills: top holds the column and left
  // the part of the cell wanted.
  cell.top = column;
  cell.left = LVIR_LABEL;
  send_message(list_view, LVM_GETSUBITEMRECT, static_cast<t_wparam>(static_cast<intptr_t>(row)),
               reinterpret_cast<t_lparam>(&cell));
  // Only the corner is converted and the size added again: a cell from (10, 20) to (60, 36) in a
  // list whose client area starts at (100, 200) becomes (110, 220) to (160, 236).
  t_point corner{cell.left, cell.top};
  client_to_screen(list_view, corner);
  return t_rect{corner.x, corner.y, corner.x + cell.width(), corner.y + cell.height()};
}

std::string h_dialog::ReadEditLine(t_window edit, int32_t line) {
  t_lresult start = send_message(edit, EM_LINEINDEX, static_cast<t_wparam>(static_cast<intptr_t>(line)), 0);
  if (start < 0) return {};
  // EM_LINELENGTH takes a character index, not a line number, hence the EM_LINEINDEX request
  // before it.
  t_lresult length = send_message(edit, EM_LINELENGTH, static_cast<t_wparam>(start), 0);
  // The request's first word holds the size: a line is read up to 65535 characters.
  size_t n = static_cast<size_t>(std::clamp<t_lresult>(length, 0, 0xFFFF));
  // At least two bytes, as the size word must fit even for an empty line.
  std::string buffer(std::max<size_t>(n + 1, 2), '\0');
  auto word = static_cast<uint16_t>(n);
  std::memcpy(buffer.data(), &word, sizeof word);
  t_lresult got = send_message(edit, EM_GETLINE, static_cast<t_wparam>(static_cast<intptr_t>(line)),
                               reinterpret_cast<t_lparam>(buffer.data()));
  // EM_GETLINE adds no terminator, so the returned count alone tells where the text ends; it also
  // cuts off what is left of the size word.
  buffer.resize(static_cast<size_t>(std::clamp<t_lresult>(got, 0, static_cast<t_lresult>(n))));
  return buffer;
}

std::string h_dialog::ReadEditLineById(uint32_t edit_id, int32_t line) const {
  return ReadEditLine(GetItem(edit_id), line);
}

// The view does not tell a text's length beforehand, so the buffer doubles until the text leaves
// room. The first try has 256 bytes: a length of 255 may be a cut text and leads to a try with
// 512, while 254 is complete. Growth ends at 2^30 bytes.
std::string h_dialog::GetListViewText(t_window list_view, int32_t row, int32_t column) {
  std::string buffer(128, '\0');
  t_lresult length;
  do {
    buffer.assign(buffer.size() * 2, '\0');
    t_lv_item item;
    item.sub_item = column;
    item.text = buffer.data();
    item.text_max = static_cast<int32_t>(buffer.size());
    length = send_message(list_view, LVM_GETITEMTEXT, static_cast<t_wparam>(static_cast<intptr_t>(row)),
                          reinterpret_cast<t_lparam>(&item));
  } while (length == static_cast<t_lresult>(buffer.size()) - 1 && buffer.size() < (size_t{1} << 30));
  return std::string(buffer.c_str());
}

void h_dialog::ReadListColumn(uint32_t list_id, int32_t column, t_strings& out) const {
  t_window view = GetItem(list_id);
  auto rows = send_message(view, LVM_GETITEMCOUNT, 0, 0);
  // Appends to the caller's list without clearing it.
  for (t_lresult row = 0; row < rows; ++row) out.push_back(GetListViewText(view, static_cast<int32_t>(row), column));
}

std::string h_dialog::GetListSelText(uint32_t list_id) const {
  t_window box = GetItem(list_id);
  t_lresult sel = send_message(box, LB_GETCURSEL, 0, 0);
  if (sel < 0) return {};
  t_lresult n = send_message(box, LB_GETTEXTLEN, static_cast<t_wparam>(sel), 0);
  if (n < 0) return {};
  // One byte more than the text, for the terminator that LB_GETTEXT writes; the resize below drops
  // it again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  send_message(box, LB_GETTEXT, static_cast<t_wparam>(sel), reinterpret_cast<t_lparam>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// Reads the selected list entry, not the edit field: text typed without selecting an entry gives
// an empty string.
std::string h_dialog::GetComboSelText(uint32_t combo_id) const {
  t_window combo = GetItem(combo_id);
  t_lresult sel = send_message(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return {};
  t_lresult n = send_message(combo, CB_GETLBTEXTLEN, static_cast<t_wparam>(sel), 0);
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  send_message(combo, CB_GETLBTEXT, static_cast<t_wparam>(sel), reinterpret_cast<t_lparam>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

uint32_t h_dialog::PickColor(uint32_t color) const {
  t_choose_color cc;
  cc.owner = m_window;
  cc.color = to_colorref(color);
  // The first custom slot always shows the colour being edited, replacing what the user kept
  // there; the other slots last between calls.
  s_custom_colors[0] = cc.color;
  cc.custom_colors = s_custom_colors;
  cc.flags = CC_FULLOPEN | CC_RGBINIT;
  if (!choose_color(cc)) return color;
  // The chooser knows no alpha, so that of the original colour is put back.
  return from_colorref(cc.color, color);
}

bool h_dialog::PickFolder(std::string& path) {
  t_browse_info info;
  info.display_name = path;  // clipped to the browser's 260-byte buffer
  info.display_max = 260;
  info.flags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  std::string chosen;
  if (!keeping_current_dir([&] { return browse_for_folder(info, chosen); })) return false;
  // The path changes only after a choice, and ends in a slash so that a file name can be appended
  // directly.
  path = chosen + "/";
  return true;
}

// Shared by both file pickers; on cancel the path keeps its value.
static bool pick_file(std::string& path, const std::string& filter, bool save) {
  t_open_file_name ofn;
  ofn.filter = h_dialog::MakeFilter(filter);
  ofn.file = path;  // clipped to the 2048-character buffer
  ofn.file_max = 2048;
  ofn.flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | (save ? uint32_t{OFN_OVERWRITEPROMPT} : 0u);
  if (!keeping_current_dir([&] { return save ? get_save_file_name(ofn) : get_open_file_name(ofn); })) return false;
  path = ofn.file;
  return true;
}

bool h_dialog::PickOpenFile(std::string& path, const std::string& filter) { return pick_file(path, filter, false); }
bool h_dialog::PickSaveFile(std::string& path, const std::string& filter) { return pick_file(path, filter, true); }

// "Levels,*.lev" becomes Levels, null, *.lev, null and then two more nulls. The block ends at an
// empty string, and the two closing nulls give a valid end even for an empty filter.
std::vector<char> h_dialog::MakeFilter(const std::string& filter) {
  std::vector<char> block;
  // Works on a copy, because NextToken takes the pieces off its source.
  std::string source = filter, piece;
  while (NextToken(source, piece, ",", " \t")) {
    block.insert(block.end(), piece.begin(), piece.end());
    block.push_back('\0');
  }
  block.push_back('\0');
  block.push_back('\0');
  return block;
}
