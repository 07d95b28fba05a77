/*
 * Shows a script and its two include files in one edit control that is shared by up to three tabs.
 * m_tabs keeps the text of each tab; the edit control holds only the shown one, so OnTabs copies
 * it back before a switch and ShowTab loads the next. Edits stay in memory until OnSaveAs writes
 * them to a chosen file; closing the dialog discards them.
 */
#include "missions_editor/dialogs/units/h_script_text_dialog.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "kernel.h"
#include "missions_editor/dialogs/run_dialog.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_window.h"

using namespace plat;

namespace {

h_script_text_dialog* self(h_dialog* d) { return static_cast<h_script_text_dialog*>(d); }

// The rich edit's change and key notifications.
constexpr t_lparam EDIT_EVENTS = 0x00000001 | 0x00010000;

// On failure problem is always filled: when read_problem has nothing to report, the size limit is
// taken as the cause. SCRIPT_TEXT_MAX is 16 << 20, or 16777216 bytes.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& problem) {
  if (read_file(path, text, SCRIPT_TEXT_MAX)) return true;
  problem = read_problem(path);
  if (problem.empty()) problem = "The file is larger than 16 MiB.";
  return false;
}

// Compares with the short tab names that OnInit gives the include files. The script's tab is named
// by its path, so "data/scripts/vars.pd" opened as a script does not match.
bool IncludedFile(const std::string& name) { return name == "vars.pd" || name == "defs.pd"; }

// Inserts the tab at position count, which keeps tab and text numbers equal. There must be a free
// place; OnInit adds at most three.
void AddTab(t_script_tabs& texts, t_window tabs, std::string name, std::string text) {
  t_tc_item item;
  item.mask = TCIF_TEXT;
  item.text = name.data();
  // The item points into name's buffer, so the message has to be sent before name is moved away
  // below.
  send_message(tabs, TCM_INSERTITEM, static_cast<t_wparam>(texts.count), reinterpret_cast<t_lparam>(&item));
  texts.name[texts.count] = std::move(name);
  texts.text[texts.count] = std::move(text);
  ++texts.count;
}

}  // namespace

const t_dialog_handler h_script_text_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_script_text_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_script_text_dialog::OnClose},
    {WM_NOTIFY, DH_MESSAGE, &h_script_text_dialog::OnTabs},
    {SCRIPT_TEXT_ID_RELOAD, DH_COMMAND, &h_script_text_dialog::OnReload},
    {SCRIPT_TEXT_ID_SAVE_AS, DH_COMMAND, &h_script_text_dialog::OnSaveAs},
    {EDITOR_ID_OK, DH_COMMAND, &h_script_text_dialog::OnOk},
};

h_script_text_dialog::h_script_text_dialog(std::string path)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_path(std::move(path)) {}

void h_script_text_dialog::Open(const std::string& path, t_window parent) {
  h_script_text_dialog dialog(path);
  run_editor_dialog(dialog, SCRIPT_TEXT_TEMPLATE, parent);
}

void h_script_text_dialog::ShowTab(int32_t tab) {
  // With no tab at all TCM_GETCURSEL gives -1; tab 0 is then shown with its empty text.
  if (tab < 0 || tab >= t_script_tabs::COUNT) tab = 0;
  m_tabs.shown = tab;
  const t_window edit = GetItem(SCRIPT_TEXT_ID_TEXT);
  set_window_text(edit, m_tabs.text[tab]);
  const bool read_only = IncludedFile(m_tabs.name[tab]);
  send_message(edit, EM_SETREADONLY, read_only ? 1 : 0, 0);
  SetText(SCRIPT_TEXT_ID_STATE, read_only ? "read only" : "");
  // When the script could not be read, tab 0 holds an include file, so the position alone is not
  // enough.
  const bool own = tab == 0 && m_tabs.has_script;
  EnableItem(SCRIPT_TEXT_ID_RELOAD, own);
  EnableItem(SCRIPT_TEXT_ID_SAVE_AS, own);
}

int32_t h_script_text_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_script_text_dialog* dialog = self(d);
  dialog->m_tabs = t_script_tabs{};
  const t_window edit = dialog->GetItem(SCRIPT_TEXT_ID_TEXT);
  const t_window tabs = dialog->GetItem(SCRIPT_TEXT_ID_TABS);
  send_message(edit, EM_SETEVENTMASK, 0, EDIT_EVENTS);
  std::string text, problem;
  if (ReadScriptFile(dialog->m_path, text, problem)) {
    AddTab(dialog->m_tabs, tabs, dialog->m_path, std::move(text));
    dialog->m_tabs.has_script = true;
  } else {
    // A script that cannot be read does not end the dialog; the include files are still loaded,
    // and the first of them takes tab 0.
    message_box(state.editor_window, problem, "Unable to load script file", MB_OK | MB_ICONERROR);
  }
  const std::pair<const char*, const char*> included[] = {{SCRIPT_VARS_FILE, "vars.pd"}, {SCRIPT_DEFS_FILE, "defs.pd"}};
  for (const auto& [path, name] : included) {
    if (ReadScriptFile(path, text, problem))
      AddTab(dialog->m_tabs, tabs, name, std::move(text));
    else
      message_box(window, std::string("Unable to load '") + name + "'.", "Error", MB_OK | MB_ICONERROR);
  }
  dialog->ShowTab(static_cast<int32_t>(send_message(tabs, TCM_GETCURSEL, 0, 0)));
  set_focus(edit);
  // The focus was set by hand; returning 0 from WM_INITDIALOG keeps the system from moving it to
  // the default control.
  return 0;
}

int32_t h_script_text_dialog::OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  self(d)->m_tabs = t_script_tabs{};
  return 1;
}

// Handled as a message, so that the tab control reads 0 (go ahead) from its change notification.
int32_t h_script_text_dialog::OnTabs(h_dialog* d, t_window, t_wparam, t_lparam lparam) {
  const auto* header = reinterpret_cast<const t_nmhdr*>(lparam);
  if (!header || header->id_from != SCRIPT_TEXT_ID_TABS) return 0;
  h_script_text_dialog* dialog = self(d);
  // TCN_SELCHANGING comes while the old tab is still selected, so shown still names the text that
  // belongs to the edit control. Without this copy a switch would lose the edits.
  if (header->code == TCN_SELCHANGING)
    dialog->m_tabs.text[dialog->m_tabs.shown] = dialog->GetText(SCRIPT_TEXT_ID_TEXT);
  else if (header->code == TCN_SELCHANGE)
    dialog->ShowTab(static_cast<int32_t>(send_message(dialog->GetItem(SCRIPT_TEXT_ID_TABS), TCM_GETCURSEL, 0, 0)));
  return 0;
}

int32_t h_script_text_dialog::OnReload(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_script_text_dialog* dialog = self(d);
  std::string text, problem;
  if (!ReadScriptFile(dialog->m_path, text, problem)) {
    message_box(window, problem, "Unable to reload script file", MB_OK | MB_ICONERROR);
    return 1;
  }
  // An empty file leaves the present text as it is.
  if (text.empty()) return 1;
  dialog->m_tabs.text[0] = std::move(text);
  // Reload is enabled only while the script's tab is shown, so the edit control can be overwritten
  // with text 0 directly. Unsaved edits are replaced.
  dialog->SetText(SCRIPT_TEXT_ID_TEXT, dialog->m_tabs.text[0]);
  return 1;
}

int32_t h_script_text_dialog::OnSaveAs(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_script_text_dialog* dialog = self(d);
  // The picker would make the script the current cache: the cache name stays as it was.
  const std::string cache = state.current_cache_name;
  // Offers the script's own path as the starting point. m_path does not change, so a later reload
  // still reads the original file.
  state.editor_path = dialog->m_path;
  const bool chosen = pick_file(state, "scripts (*.pd)\0*.pd\0", "Saving program to cache...", false, false);
  state.current_cache_name = cache;
  if (!chosen) return 1;
  // Fetches edits made since the last tab switch. Saving is enabled only on tab 0, so shown is 0
  // and this updates the text written below.
  dialog->m_tabs.text[dialog->m_tabs.shown] = dialog->GetText(SCRIPT_TEXT_ID_TEXT);
  const std::string& bytes = dialog->m_tabs.text[0];
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  if (!write_file_replacing(state.editor_path, bytes.data(), bytes.size())) {
    const std::string reason = errno ? std::strerror(errno) : "The file could not be written.";
    message_box(window, reason, "Unable to save script file", MB_OK | MB_ICONERROR);
  }
  return 1;
}

int32_t h_script_text_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  // Closes without writing anything; only OnSaveAs saves.
  self(d)->Close();
  return 1;
}
