/*
 * Runs the configurator's grid: picking a group rebuilds the rows from the configuration service's
 * record, and activating a row lays one of two shared popup controls over its value cell. A commit
 * carries the editor's text into the service's row_texts, has the service parse it into the record
 * and redraws the grid from there. The popups' window procedures receive no object, so they reach
 * the dialog through s_live, set in on_init and cleared in on_close; one dialog can therefore be
 * live at a time. m_editing decides whether a focus loss or key in a popup commits.
 */
#include "h_config_dialog.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "h_cfgmode.h"
#include "t_msg.h"
#include "ui_controls.h"

using namespace plat;

namespace {

// The configurator whose popup editors are live: their window procedures find it through this.
h_config_dialog* s_live = nullptr;

// Lower limits for the editors' width: over a cell 90 wide the drop-down list is laid 128 wide,
// while the edit box keeps 90.
constexpr int32_t COMBO_MIN_WIDTH = 128;
constexpr int32_t EDIT_MIN_WIDTH = 64;
constexpr uint32_t COMBO_STYLE = 0x80A30043;  // popup drop-down list, auto h-scroll, border, v-scroll
constexpr uint32_t EDIT_STYLE = 0x80831080;   // popup edit, auto h-scroll, want-return, border
constexpr int32_t VALUE_COLUMN = 2;

// The cast holds because these handlers are registered by this class's own constructor.
h_config_dialog* self(h_dialog* d) { return static_cast<h_config_dialog*>(d); }

// Builds one flat table of 6 * 44 = 264 texts, in which group g has its title at g * 44 and its
// rows after it. "Sound hardware acceleration", row 6 of group 3, is at 3 * 44 + 6 = 138. Slots a
// group does not use stay empty. Realism fills all 44 of its slots, so one more label there would
// land in the next group.
std::vector<std::string> MakeLabels() {
  std::vector<std::string> labels(CONFIG_ROW_COUNT * CONFIG_GROUP_COUNT);
  const std::vector<std::vector<const char*>> groups = {
      {"Video", "Video Card", "Resolution", "Frequency", "BackBuffer Mode", "DepthBuffer Mode", "Vertex processing",
       "Antialiasing type", "Antialiasing quality", "Managed textures", "Compressed textures"},
      {"Effects",
       "Vehicles leave tracks",
       "Horizon distance",
       "Tree shadows",
       "Dynamic shadows",
       "Shadow distance",
       "Caterpillar drawing distance",
       "LOD1 distance",
       "LOD2 distance",
       "Lens flare",
       "Grass distance",
       "Cloud levels",
       "Cloud shadows",
       "Particle quantity",
       "Reflections",
       "Reflections texture size",
       "FPS counter",
       "No console",
       "No voice messages",
       "Particle effects",
       "Particle volume",
       "Enable thermal sights",
       "High quality trees",
       "Add dust",
       "Thermal sights textures size",
       "Low-end video",
       "High quality grass",
       "Low quality caterpillars and trees"},
      {"Textures"},
      {"Sound", "Music volume", "SFX volume", "Speech volume", "Global volume", "No sound",
       "Sound hardware acceleration", "No music"},
      {"Realism",
       "Realistic armor levels",
       "All units displayed on map",
       "Automatically right overturned vehicle",
       "Realistic sounds inside tank",
       "Increase own tank's armor",
       "Increase own tank\x92s weapon's power",
       "Enemy experience",
       "Allied experience",
       "Engine stalls",
       "God mode",
       "Real rangefinder",
       "Knock down humans",
       "Collision damage",
       "Enable external camera",
       "Real view from tank",
       "Enable automatic transmission",
       "Enable simple startup sequence",
       "External camera on",
       "Increase own tank\x92s ammunition load",
       "Enable barrel wear",
       "Tracers always",
       "FOV scale",
       "Use career",
       "No targets table",
       "Global realism",
       "FOV deviation",
       "External camera near the tank",
       "Transparent trees and objects",
       "Map track tank",
       "One console",
       "Unlimited fuel",
       "Unlimited ammunition",
       "Check points enabled",
       "Highlight targets",
       "Unlimited battery power",
       "Time to repair thrown track",
       "Integral control",
       "Simple damage model for own tank",
       "Abusive language off",
       "Compressed network packets",
       "Joystick off",
       "Invert joystick axis",
       "Turn off external voices"},
      {""},
  };
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t i = 0; i < groups[g].size(); ++i) labels[g * CONFIG_ROW_COUNT + i] = groups[g][i];
  return labels;
}

// Built on the first call and kept until the program ends, so references to its texts stay valid.
const std::vector<std::string>& Labels() {
  static const std::vector<std::string> labels = MakeLabels();
  return labels;
}

// The row labels a group shows after its title.
constexpr uint32_t LABEL_COUNTS[CONFIG_GROUP_COUNT] = {10, 27, 0, 7, 43, 43};

}  // namespace

// An index of 264 or more gives a static empty string, since the result is a reference and must
// outlive the call.
const std::string& config_label(uint32_t index) {
  static const std::string none;
  return index < Labels().size() ? Labels()[index] : none;
}

h_config_dialog::h_config_dialog() {
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_config_dialog::on_init},
      {WM_CLOSE, DH_MESSAGE, &h_config_dialog::on_close},
      {WM_COMMAND, DH_MESSAGE, &h_config_dialog::on_command},
      {CONFIG_OK_ID, DH_COMMAND, &h_config_dialog::on_ok},
      {CONFIG_CANCEL_ID, DH_COMMAND, &h_dialog::OnCloseButton},
      {CONFIG_AUTODETECT_ID, DH_COMMAND, &h_config_dialog::on_autodetect},
      {CONFIG_GROUPS_ID, DH_COMMAND, &h_config_dialog::on_group_select},
      {CONFIG_ROWS_ID, DH_NOTIFY, &h_config_dialog::on_row_activate},
  };
  AddHandlers(table, std::size(table));
}

// The comparison keeps a dialog that was never opened from cutting off another one that is live.
h_config_dialog::~h_config_dialog() {
  if (s_live == this) s_live = nullptr;
}

// The pointers are borrowed, and nothing here deletes them. The owner may be null: the handlers
// and fill_rows test m_cfg before using it.
void h_config_dialog::set_context(i_objman* objman, i_resman* resman, h_cfgmode* owner) {
  m_objman = objman;
  m_resman = resman;
  m_cfg = owner;
}

// Sets up everything a run needs; on_close releases the font and both editors again, so the same
// object can be run repeatedly.
int32_t h_config_dialog::on_init(h_dialog* d, t_window window, t_wparam, t_lparam) {
  h_config_dialog* p = self(d);
  if (t_window parent = p->GetParent()) {
    t_rect client;
    get_client_rect(parent, client);
    move_window(window, 0, 0, client.width(), client.height(), true);
  }
  p->m_font = p->SetupGrid(CONFIG_ROWS_ID);
  t_window groups = p->GetItem(CONFIG_GROUPS_ID);
  send_message(groups, WM_SETFONT, reinterpret_cast<t_wparam>(p->m_font), 0);
  send_message(groups, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  t_strings titles;
  // The titles stand at the multiples of 44: 0, 44, 88 and so on.
  for (uint32_t g = 0; g < CONFIG_GROUP_COUNT; ++g) titles.push_back(config_label(g * CONFIG_ROW_COUNT));
  p->FillListBox(CONFIG_GROUPS_ID, titles, 0);
  p->fill_rows();
  p->m_combo = create_window(UI_CLASS_COMBOBOX, "", COMBO_STYLE, 0, 0, 100, 100, nullptr, 0);
  // The list gets its font before its procedure is replaced, while s_live is not yet set for this
  // run.
  send_message(p->m_combo, WM_SETFONT, reinterpret_cast<t_wparam>(p->m_font), 0);
  p->m_prev_combo_proc = SetWindowProc(p->m_combo, &h_config_dialog::combo_proc);
  p->m_edit = create_window(UI_CLASS_EDIT, "", EDIT_STYLE, 0, 0, 100, 100, nullptr, 0);
  // Must be set before the edit box's procedure is replaced: the font message below already passes
  // through edit_proc, which without a live dialog would give it to the default procedure and not
  // to the edit control.
  s_live = p;
  p->m_prev_edit_proc = SetWindowProc(p->m_edit, &h_config_dialog::edit_proc);
  send_message(p->m_edit, WM_SETFONT, reinterpret_cast<t_wparam>(p->m_font), 0);
  return 1;
}

void h_config_dialog::fill_rows() {
  if (!m_cfg) return;
  t_window list = GetItem(CONFIG_ROWS_ID);
  // Removes the first column until the list reports failure, so that repeated fills do not pile up
  // columns.
  while (send_message(list, LVM_DELETECOLUMN, 0, 0)) {}
  static const char* const titles[] = {"", "Parameter", "Value"};
  static const float fractions[] = {0.0f, 0.5f, 0.5f};
  // Column 0 gets a fraction of 0 and the same labels as column 1, which is why the values are in
  // column 2.
  InsertColumns(CONFIG_ROWS_ID, titles, 3, fractions);
  send_message(list, LVM_DELETEALLITEMS, 0, 0);
  const uint32_t group = m_cfg->current_group();
  t_strings labels;
  // The Textures group has no fixed labels: its rows are the texture groups of the record, cut to
  // 44 if there are more.
  if (group == 2) {
    t_config config;
    m_cfg->get_texture_groups(&config.texture_groups);
    const size_t shown = std::min<size_t>(config.texture_groups.size(), CONFIG_ROW_COUNT);
    for (size_t i = 0; i < shown; ++i) labels.push_back(config.texture_groups[i].text);
  } else {
    // The limit keeps a group number past the last one inside LABEL_COUNTS. Counting from 1 skips
    // the title, so Sound shows the labels 133 to 139.
    const uint32_t count = LABEL_COUNTS[std::min<uint32_t>(group, CONFIG_GROUP_COUNT - 1)];
    for (uint32_t i = 1; i <= count; ++i) labels.push_back(config_label(group * CONFIG_ROW_COUNT + i));
  }
  FillListColumn(CONFIG_ROWS_ID, 0, labels);
  FillListColumn(CONFIG_ROWS_ID, 1, labels);
  // Must come before row_texts is read, as it renders the record's present values into it.
  m_cfg->config_to_texts();
  // Takes as many values as there are labels, so the two columns end on the same row.
  const t_strings values(m_cfg->row_texts, m_cfg->row_texts + std::min<size_t>(labels.size(), CONFIG_ROW_COUNT));
  FillListColumn(CONFIG_ROWS_ID, VALUE_COLUMN, values);
}

int32_t h_config_dialog::on_command(h_dialog*, t_window, t_wparam, t_lparam) { return 0; }

// Finds the group by its title's place in the flat label table, so a title must not occur earlier
// in the table as another label.
int32_t h_config_dialog::on_group_select(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_config_dialog* p = self(d);
  if (!p->m_cfg) return 1;
  const std::string text = p->GetListSelText(CONFIG_GROUPS_ID);
  const std::vector<std::string>& labels = Labels();
  const auto found = std::find(labels.begin(), labels.end(), text);
  if (found == labels.end()) return 1;
  // Whole division turns the position into a group: "Sound" is at 132, and 132 / 44 = 3.
  const uint32_t group = static_cast<uint32_t>(std::distance(labels.begin(), found)) / CONFIG_ROW_COUNT;
  if (group != p->m_cfg->current_group()) {
    p->m_cfg->set_current_group(group);
    p->fill_rows();
  }
  return 1;
}

int32_t h_config_dialog::on_row_activate(h_dialog* d, t_window, t_wparam code, t_lparam lparam) {
  if (static_cast<uint32_t>(code) != LVN_ITEMACTIVATE) return 0;
  h_config_dialog* p = self(d);
  if (!p->m_cfg) return 1;
  // An editor still open belongs to the old m_row, so it is committed before m_row changes. The
  // commit also refills the grid, and the cell text below is read after that.
  if (p->m_editing) p->commit_edit();
  const auto* nm = reinterpret_cast<const t_nm_item_activate*>(lparam);
  if (!nm || nm->item < 0) return 1;
  const uint32_t row = static_cast<uint32_t>(nm->item);
  // The row indexes row_kinds and row_choices below, so it must lie within the current group.
  if (row >= p->m_cfg->group_row_count()) return 1;
  t_window list = p->GetItem(CONFIG_ROWS_ID);
  // The editors are popups without a parent window, so they are placed in screen coordinates and
  // not in those of the list.
  const t_rect cell = ScreenCell(list, nm->item, VALUE_COLUMN);
  p->m_row = nm->item;
  const std::string text = GetListViewText(list, p->m_row, VALUE_COLUMN);
  int32_t min_width;
  if (row_uses_combo(p->m_cfg->row_kinds[row])) {
    p->m_combo_open = true;
    const std::list<std::string>& choices = p->m_cfg->row_choices[row];
    FillComboBox(p->m_combo, t_strings(choices.begin(), choices.end()), text);
    min_width = COMBO_MIN_WIDTH;
  } else {
    p->m_combo_open = false;
    set_window_text(p->m_edit, text);
    // Selects the whole text, so that typing replaces the old value.
    send_message(p->m_edit, EM_SETSEL, 0, -1);
    min_width = EDIT_MIN_WIDTH;
  }
  t_window editor = p->m_combo_open ? p->m_combo : p->m_edit;
  show_window(editor, SW_SHOW);
  move_window(editor, cell.left, cell.top, std::max(cell.width(), min_width), cell.height(), true);
  set_focus(editor);
  if (p->m_combo_open) send_message(p->m_combo, CB_SHOWDROPDOWN, 1, 0);
  // Raised last: until then the window procedures only pass messages on, so those caused by
  // filling, showing and focusing the editor commit nothing.
  p->m_editing = true;
  return 1;
}

// Reads whichever editor m_combo_open names and writes to the row remembered in m_row, so both
// must still describe the open editor.
void h_config_dialog::commit_edit() {
  if (!m_cfg || m_row < 0 || static_cast<uint32_t>(m_row) >= CONFIG_ROW_COUNT) return;
  const auto row = static_cast<uint32_t>(m_row);
  std::string text;
  if (m_combo_open) {
    const t_lresult n = send_message(m_combo, CB_GETCURSEL, 0, 0);
    // A list with no selection answers a negative index, which gives an empty text.
    text = n >= 0 ? choice_text(m_cfg->row_choices[row], static_cast<uint32_t>(n)) : std::string();
  } else {
    text = ReadEditLine(m_edit, 0);
    // A percentage is normalised before it is stored: "150" becomes "100", "-5" becomes "0", and a
    // text without a leading number becomes "0".
    if (m_cfg->row_kinds[row] == RK_PERCENT) text = std::to_string(std::clamp(text_to_int(text), 0, 100));
  }
  m_cfg->row_texts[row] = text;
  t_window list = GetItem(CONFIG_ROWS_ID);
  t_lv_item cell;
  cell.sub_item = VALUE_COLUMN;
  cell.text = text.data();
  cell.text_max = static_cast<int32_t>(text.size());
  send_message(list, LVM_SETITEMTEXT, static_cast<t_wparam>(m_row), reinterpret_cast<t_lparam>(&cell));
  // The flag drops before the focus moves, so that the editor's focus loss commits nothing again.
  m_editing = false;
  show_window(m_combo_open ? m_combo : m_edit, SW_HIDE);
  set_focus(list);
  // The parser works from row_texts, so the row was stored first. Refilling afterwards shows the
  // values as the record now holds them, not as they were typed.
  m_cfg->texts_to_config();
  fill_rows();
}

// Watches the edit box for the end of an edit, then hands each message on to the control's own
// procedure. Enter commits directly; the focus loss caused by that commit finds m_editing already
// false.
t_lresult h_config_dialog::edit_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  h_config_dialog* p = s_live;
  if (!p) return def_window_proc(window, message, wparam, lparam);
  const t_window_proc prev = p->m_prev_edit_proc;
  if (p->m_editing) {
    if (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wparam == VK_RETURN)) {
      p->commit_edit();
    } else if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
      // The focus loss that follows commits what was typed.
      show_window(p->m_edit, SW_HIDE);
      set_focus(p->GetItem(CONFIG_ROWS_ID));
    }
  }
  return call_window_proc(prev, window, message, wparam, lparam);
}

// Commits on focus loss or on a WM_COMMAND that reaches the list. Enter and Escape get no
// treatment of their own here, unlike in edit_proc.
t_lresult h_config_dialog::combo_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  h_config_dialog* p = s_live;
  if (!p) return def_window_proc(window, message, wparam, lparam);
  const t_window_proc prev = p->m_prev_combo_proc;
  if (p->m_editing && (message == WM_KILLFOCUS || message == WM_COMMAND)) p->commit_edit();
  return call_window_proc(prev, window, message, wparam, lparam);
}

// Only a click counts, told by the high word of wparam. The file is written before the dialog is
// asked to close. An open editor is committed by its loss of focus, not here.
int32_t h_config_dialog::on_ok(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_config_dialog* p = self(d);
  if (p->m_cfg) p->m_cfg->write_config();
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}

int32_t h_config_dialog::on_autodetect(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_config_dialog* p = self(d);
  if (!p->m_cfg) return 1;
  // The report has to be finished before the file is read again. Without an autodetect object the
  // file is still re-read.
  if (h_object* autodetect = p->m_cfg->autodetect()) autodetect->Message(MSG_RUN, nullptr);
  p->m_cfg->read_config();
  return 1;
}

int32_t h_config_dialog::on_close(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_config_dialog* p = self(d);
  delete_font(p->m_font);
  p->m_font = nullptr;
  destroy_window(p->m_edit);
  destroy_window(p->m_combo);
  p->m_edit = p->m_combo = nullptr;
  p->m_editing = false;
  // Released only after both editors are destroyed, so that the messages sent during their
  // destruction still reach the controls' own procedures.
  if (s_live == p) s_live = nullptr;
  return 1;
}
