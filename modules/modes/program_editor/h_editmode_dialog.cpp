/*
 * Drives the editor's main window: it turns window commands into changes of the level held by the
 * object manager and keeps lists, buttons and menu in step with it. Commands arrive at OnCommand
 * and are sorted out by Command. The current class, object, group and entry are kept as names and
 * looked up when needed, because objects come and go. m_saved decides whether SavePrompt asks
 * before a level is replaced, run or closed, and m_unread keeps partly read files from being saved
 * over. The object manager must be set before the window is opened.
 */
#include "h_editmode_dialog.h"

#include <algorithm>

#include "h_except.h"
#include "h_object.h"
#include "h_objman.h"
#include "kernel.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_menu.h"

using namespace plat;

namespace {

constexpr const char* CACHE_FILTER = "Cache files *.ca, *.ca, All files *.*, *.*";

// The controls and menu items that act on a level: enabled only while the level holds objects.
constexpr uint32_t LEVEL_BUTTONS[] = {
    EM_ID_DELETE,        EM_ID_SET_ENTRY, EM_ID_EDIT, EM_ID_RESET,        EM_ID_REMOVE_FROM_GROUP,
    EM_ID_ADD_TO_GROUPS, EM_ID_LINKS,     EM_ID_RUN,  EM_ID_DELETE_GROUP, EM_ID_GROUPS};
constexpr uint32_t LEVEL_MENU_ITEMS[] = {
    EM_MENU_SAVE,         EM_MENU_CHECK,    EM_MENU_RUN,   EM_MENU_ADD,           EM_MENU_DELETE,
    EM_MENU_EDIT,         EM_MENU_RESET,    EM_MENU_LINKS, EM_MENU_ADD_TO_GROUPS, EM_MENU_REMOVE_FROM_GROUP,
    EM_MENU_DELETE_GROUP, EM_MENU_SET_ENTRY};

// Every command id the window answers; the selection changes of the lists come as commands too.
constexpr uint32_t COMMAND_IDS[] = {EM_ID_DELETE_GROUP,
                                    EM_ID_CLASSES,
                                    EM_ID_GROUPS,
                                    EM_ID_OBJECTS,
                                    EM_ID_CREATE,
                                    EM_ID_DELETE,
                                    EM_ID_EDIT,
                                    EM_ID_RECREATE,
                                    EM_ID_ADD_TO_GROUPS,
                                    EM_ID_REMOVE_FROM_GROUP,
                                    EM_ID_LINKS,
                                    EM_ID_RUN,
                                    EM_ID_RESET,
                                    EM_ID_SET_ENTRY,
                                    EM_ID_RUN_RECENT,
                                    EM_MENU_SAVE,
                                    EM_MENU_NEW,
                                    EM_MENU_OPEN,
                                    EM_MENU_CHECK,
                                    EM_MENU_CREATE,
                                    EM_MENU_DELETE,
                                    EM_MENU_EDIT,
                                    EM_MENU_RESET,
                                    EM_MENU_ADD_TO_GROUPS,
                                    EM_MENU_REMOVE_FROM_GROUP,
                                    EM_MENU_DELETE_GROUP,
                                    EM_MENU_LINKS,
                                    EM_MENU_EXIT,
                                    EM_MENU_SET_ENTRY,
                                    EM_MENU_RUN,
                                    EM_MENU_ADD,
                                    EM_MENU_CREATE_WITH_LINKS};

// The cast holds because the handlers that use it are registered by this class's own constructor.
h_editmode_dialog* self(h_dialog* d) { return static_cast<h_editmode_dialog*>(d); }

// The row of a sorted list to select: the wished text, else the first row (or the fallback text).
int32_t row_of(const t_strings& list, const std::string* wished, const char* fallback) {
  for (size_t i = 0; i < list.size(); ++i)
    if ((wished && list[i] == *wished) || (!wished && fallback && list[i] == fallback)) return static_cast<int32_t>(i);
  // The second pass serves a wish that was not found: with the groups "all" and "doors", the wish
  // "walls" selects "all".
  if (wished && fallback)
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == fallback) return static_cast<int32_t>(i);
  // Without any match the first row is taken; -1 stands for an empty list, and callers must test
  // for it before indexing.
  return list.empty() ? -1 : 0;
}

}  // namespace

h_editmode_dialog::h_editmode_dialog() {
  const t_dialog_handler messages[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_editmode_dialog::OnInit},
      {WM_CLOSE, DH_MESSAGE, &h_editmode_dialog::OnClose},
  };
  AddHandlers(messages, std::size(messages));
  // A new command needs its id in COMMAND_IDS as well as a case in Command, since only the ids
  // registered here lead to OnCommand.
  for (uint32_t id : COMMAND_IDS) {
    const t_dialog_handler row{id, DH_COMMAND, &h_editmode_dialog::OnCommand};
    AddHandlers(&row, 1);
  }
  for (uint32_t i = 0; i < EDITMODE_RECENT_MAX; ++i) {
    const t_dialog_handler row{EM_MENU_RECENT_FIRST + i, DH_COMMAND, &h_editmode_dialog::OnCommand};
    AddHandlers(&row, 1);
  }
}

// Builds class, colon, the class name without its first two characters, and a number: "i_timer"
// with the counter at 3 gives "i_timer:timer_3". A class of two characters or fewer leaves that
// middle part empty. The counter moves on even if the user types another name.
std::string h_editmode_dialog::ProposeName(const std::string& cls) {
  std::string name = cls + ":" + (cls.size() > 2 ? cls.substr(2) : std::string()) + "_" + std::to_string(m_counter);
  ++m_counter;
  return name;
}

// Hands the error out once: the flag is cleared, so a second call answers false and leaves both
// arguments as they were.
bool h_editmode_dialog::TakeRunError(std::string& text, int32_t& code) {
  if (!m_has_run_error) return false;
  m_has_run_error = false;
  text = m_run_error_text;
  code = m_run_error_code;
  return true;
}

int32_t h_editmode_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  h_editmode_dialog* e = self(d);
  if (t_window parent = e->GetParent()) {
    // Inside a parent the window fills the parent's whole client area.
    t_rect client;
    get_client_rect(parent, client);
    move_window(window, 0, 0, client.width(), client.height(), true);
  }
  // A new window's menu holds no recent items yet, so the count of items to remove starts at 0
  // before BuildRecentMenu runs.
  e->m_recent_menu_count = 0;
  e->m_empty = true;
  e->m_saved = true;
  e->EnableLevel(false);
  e->Refresh(nullptr, nullptr, nullptr);
  e->ReadRecent();
  e->BuildRecentMenu();
  return 1;
}

int32_t h_editmode_dialog::OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
  // Closing the window asks to save first; Cancel keeps it open.
  return self(d)->SavePrompt("Program exit") ? 1 : 0;
}

int32_t h_editmode_dialog::OnCommand(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  // WM_COMMAND packs the control or menu id in the low word and the notification code in the high
  // word.
  self(d)->Command(lo_word(wparam), hi_word(wparam));
  return 1;
}

void h_editmode_dialog::Command(uint32_t id, uint32_t code) {
  if (id == EM_ID_CLASSES || id == EM_ID_OBJECTS) {
    // A selection in these lists is only noted by name; the other lists do not depend on it.
    if (code == LBN_SELCHANGE) (id == EM_ID_CLASSES ? m_class : m_object) = GetListSelText(id);
    return;
  }
  if (id == EM_ID_GROUPS) {
    // CBN_SELENDOK comes when the user has accepted a choice, so merely moving through the open
    // list refills nothing.
    if (code != CBN_SELENDOK) return;
    m_group = GetComboSelText(EM_ID_GROUPS);
    const std::string keep = m_object;
    // The object list now shows the new group. The selected object stays selected if it belongs to
    // that group, otherwise the first one is taken.
    Refresh(&m_class, &keep, &m_group);
    return;
  }
  // Buttons and menu items act on a click or a menu choice alone.
  if (code != BN_CLICKED) return;
  // The constructor registered exactly this range, and the subtraction gives the index in
  // m_recent.
  if (id >= EM_MENU_RECENT_FIRST && id < EM_MENU_RECENT_FIRST + EDITMODE_RECENT_MAX) {
    OpenRecent(id - EM_MENU_RECENT_FIRST);
    return;
  }
  switch (id) {
    case EM_ID_CREATE:
    case EM_MENU_CREATE: CreateObject(false); break;
    case EM_MENU_CREATE_WITH_LINKS: CreateObject(true); break;
    case EM_ID_RECREATE: RecreateObject(); break;
    case EM_ID_DELETE:
    case EM_MENU_DELETE: DeleteObject(); break;
    case EM_ID_RESET:
    case EM_MENU_RESET: ResetObject(); break;
    case EM_ID_EDIT:
    case EM_MENU_EDIT: EditObject(); break;
    case EM_ID_LINKS:
    case EM_MENU_LINKS: EditLinks(); break;
    case EM_ID_ADD_TO_GROUPS:
    case EM_MENU_ADD_TO_GROUPS: AddToGroups(); break;
    case EM_ID_REMOVE_FROM_GROUP:
    case EM_MENU_REMOVE_FROM_GROUP: RemoveFromGroup(); break;
    case EM_ID_DELETE_GROUP:
    case EM_MENU_DELETE_GROUP: DeleteGroup(); break;
    case EM_ID_SET_ENTRY:
    case EM_MENU_SET_ENTRY:
      // A name whose object no longer exists is not made the entry.
      if (Selected()) {
        SetEntry(m_object);
        m_saved = false;
      }
      break;
    case EM_ID_RUN:
    case EM_MENU_RUN: RunLevel(); break;
    case EM_ID_RUN_RECENT: RunRecent(); break;
    case EM_MENU_SAVE: Save(); break;
    case EM_MENU_NEW: NewLevel(); break;
    case EM_MENU_OPEN: Open(); break;
    case EM_MENU_ADD: Add(); break;
    case EM_MENU_CHECK: CheckLinks(); break;
    // Exit takes the same way as the window's close button, so OnClose asks about unsaved work
    // here too.
    case EM_MENU_EXIT: send_message(m_window, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

// ---- lists, controls and the entry -------------------------------------------------------------

void h_editmode_dialog::Refresh(const std::string* cls, const std::string* object, const std::string* group) {
  // Each list is sorted before its row is sought, so the row fits both the control and the vector.
  // A null wish selects the first class, the group "all" and the first object.
  t_strings classes, groups, objects;
  m_objman->ListClasses(classes);
  std::sort(classes.begin(), classes.end());
  int32_t row = row_of(classes, cls, nullptr);
  FillListBox(EM_ID_CLASSES, classes, row);
  // The name is taken from the row really selected, so a wish that is not in the list does not
  // survive in m_class.
  m_class = row >= 0 ? classes[static_cast<size_t>(row)] : std::string();

  m_objman->ListGroups(groups);
  std::sort(groups.begin(), groups.end());
  row = row_of(groups, group, "all");
  // With no group left the combo box shows nothing, and the current group is "all" again.
  m_group = row >= 0 ? groups[static_cast<size_t>(row)] : std::string("all");
  FillComboBoxById(EM_ID_GROUPS, groups, m_group);

  // The objects come last because they are those of the group just settled above.
  m_objman->ListObjects(objects, m_group.c_str());
  std::sort(objects.begin(), objects.end());
  row = row_of(objects, object, nullptr);
  FillListBox(EM_ID_OBJECTS, objects, row);
  m_object = row >= 0 ? objects[static_cast<size_t>(row)] : std::string();
}

// Refills the lists with the present names as wishes; a class or object that has vanished gives
// way to the first row, a vanished group to "all".
void h_editmode_dialog::RefreshKeeping() {
  const std::string cls = m_class, object = m_object, group = m_group;
  Refresh(&cls, &object, &group);
}

void h_editmode_dialog::EnableLevel(bool enable) {
  EnableItems(LEVEL_BUTTONS, std::size(LEVEL_BUTTONS), enable);
  if (t_menu menu = get_menu(m_window)) {
    // Items are addressed by command id, so the recent items inserted by position do not disturb
    // them.
    for (uint32_t id : LEVEL_MENU_ITEMS) enable_menu_item(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    draw_menu_bar(m_window);
  }
}

// Meant for a level just loaded: it also sets m_saved, so a caller whose load changed an existing
// level must clear the flag afterwards, as Add does.
void h_editmode_dialog::EnableByContent() {
  // ClearNameTable answers true when no group is left.
  const bool groups_left = !m_objman->ClearNameTable();
  EnableLevel(groups_left);
  m_empty = !groups_left;
  m_saved = true;
}

// An empty level counts as saved, so SavePrompt does not ask about it.
void h_editmode_dialog::GoEmpty() {
  m_empty = true;
  m_saved = true;
  EnableLevel(false);
}

// The name passes through ValidateEntry, so one that no object of the level bears ends up as no
// entry. Load the objects before calling this.
void h_editmode_dialog::SetEntry(const std::string& name) {
  if (name != m_entry) m_entry = name;
  ValidateEntry();
}

// Needed after each removal of objects, since the entry is kept as a name and would otherwise
// outlive its object. The label is rewritten in either case.
void h_editmode_dialog::ValidateEntry() {
  h_object* found = nullptr;
  if (!m_entry.empty() && (m_objman->FindObject(m_entry, &found) != 0 || !found)) m_entry.clear();
  set_window_text(GetItem(EM_ID_ENTRY_LABEL), m_entry);
}

// Looks the object up by name each time instead of keeping a pointer, which would dangle after a
// deletion or a reload.
h_object* h_editmode_dialog::Selected() {
  h_object* found = nullptr;
  if (m_object.empty() || m_objman->FindObject(m_object, &found) != 0) return nullptr;
  return found;
}

// ---- level commands ----------------------------------------------------------------------------

bool h_editmode_dialog::SavePrompt(const char* caption) {
  // Nothing is asked while the level has no unsaved change; Cancel is the answer that gives false.
  if (m_saved) return true;
  const int32_t answer = message_box(nullptr, "Do you want to save level?", caption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) Save();
  return true;
}

void h_editmode_dialog::Save() {
  // With another group than "all" current, the user chooses between the whole level and that
  // group's objects alone.
  std::string group = m_group;
  if (group != "all" &&
      message_box(nullptr, "Do you want to save whole level?", "Warning!", MB_YESNO | MB_ICONQUESTION) == IDYES)
    group = "all";
  // A level that came from a file not read whole is saved under another name only.
  std::string path = IsUnread(m_cache_file) ? std::string() : m_cache_file;
  if (!PickSaveFile(path, CACHE_FILTER)) return;
  // Checked again after the dialog, because the user can pick a partly read file there as well.
  if (IsUnread(path)) {
    message_box(nullptr, path + " was not read whole: save the level under another name.", "Save level",
                MB_OK | MB_ICONWARNING);
    return;
  }
  m_cache_file = path;
  // A failed save leaves the level unsaved and out of the recent list, so that the work is not
  // taken for stored.
  if (m_objman->SaveCache(path, m_entry.c_str(), group.c_str()) != 0) {
    message_box(nullptr, "Unable to save the level.", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  AddRecent(path);
  m_saved = true;
}

bool h_editmode_dialog::NewLevel() {
  // On Cancel the present level stays untouched.
  if (!SavePrompt("New level")) return false;
  m_objman->Broadcast(MSG_DELETE, nullptr, "all");
  m_objman->RemoveEmptyGroups();
  Refresh(nullptr, nullptr, nullptr);
  m_entry.clear();
  ValidateEntry();
  GoEmpty();
  // The objects from those files are gone, so the ban on saving over them ends; LoadLevel enters a
  // file again if it still cannot be read whole.
  m_unread.clear();
  // Gives the new level a file name of its own, such as cache_4.ca with the counter at 4.
  m_cache_file = "cache_" + std::to_string(m_counter) + ".ca";
  ++m_counter;
  return true;
}

// Adds a file's objects to those already in the level. The object counts before and after separate
// the two kinds of error: with 5 objects before, an error that leaves 5 is FAILED, and one that
// leaves 8 is CUT_SHORT.
h_editmode_dialog::t_level_load h_editmode_dialog::LoadLevel(const std::string& path, bool* skipped_any) {
  t_strings before, after;
  m_objman->ListObjects(before, "all");
  std::string run_spec;
  t_strings skipped;
  const int32_t result = m_objman->LoadCache(path, &run_spec, false, &skipped);
  // Skipped records can go with a result of 0, which is returned as LOADED, so a caller that cares
  // has to ask for this flag.
  if (skipped_any) *skipped_any = !skipped.empty();
  if (!skipped.empty())
    Report("out/load.rep", "Load report", {"Damaged " + std::to_string(skipped.size()) + " objects!"}, skipped);
  // A file that is there and was not read whole (a damaged record, a record of a class no module
  // offers, a cut-off file) is kept from being saved over; a missing file has nothing to lose.
  if ((result != 0 || !skipped.empty()) && plat::file_exists(path)) {
    if (!IsUnread(path)) m_unread.push_back(path);
    if (result != 0)
      message_box(nullptr,
                  path +
                      " could not be read whole: the level holds only the objects read before the fault. "
                      "Save it under another name.",
                  "Load level", MB_OK | MB_ICONWARNING);
  }
  m_objman->ListObjects(after, "all");
  // After FAILED the entry, the controls and m_saved keep their state, as no object was added.
  if (result != 0 && after.size() == before.size()) return t_level_load::FAILED;
  // The entry is set after the load because it is checked against the objects now in the level.
  SetEntry(run_spec);
  EnableByContent();
  return result == 0 ? t_level_load::LOADED : t_level_load::CUT_SHORT;
}

bool h_editmode_dialog::IsUnread(const std::string& path) const {
  // Equal text is enough; same_file is asked only for differing paths, which may be two spellings
  // of one file.
  return std::any_of(m_unread.begin(), m_unread.end(),
                     [&](const std::string& unread) { return unread == path || plat::same_file(unread, path); });
}

void h_editmode_dialog::Open() {
  NewLevel();
  std::string path;
  if (!PickOpenFile(path, CACHE_FILTER)) return;
  m_cache_file = path;
  LoadLevel(path);
  Refresh(nullptr, nullptr, nullptr);
}

void h_editmode_dialog::Add() {
  std::string path;
  if (!PickOpenFile(path, CACHE_FILTER)) return;
  m_cache_file = path;
  LoadLevel(path);
  RefreshKeeping();
  // Set after LoadLevel, which ends by marking the level as saved, although the level now holds
  // more than its file did.
  m_saved = false;
}

void h_editmode_dialog::OpenRecent(size_t index) {
  if (index >= m_recent.size()) return;
  // Copied before NewLevel, whose save can reorder m_recent through AddRecent.
  const std::string path = m_recent[index];
  NewLevel();
  m_cache_file = path;
  const t_level_load load = LoadLevel(path);
  if (load != t_level_load::LOADED) DropRecent(index);
  // After FAILED nothing was added, so the lists are still right.
  if (load != t_level_load::FAILED) Refresh(nullptr, nullptr, nullptr);
}

void h_editmode_dialog::RunRecent() {
  if (m_recent.empty()) return;
  NewLevel();
  m_cache_file = m_recent.front();
  bool skipped = false;
  const t_level_load load = LoadLevel(m_cache_file, &skipped);
  if (load == t_level_load::FAILED) return;
  Refresh(nullptr, nullptr, nullptr);
  // A level that was not read whole is shown, not run.
  if (load == t_level_load::LOADED && !skipped) RunLevel();
}

void h_editmode_dialog::RunLevel() {
  h_object* entry = nullptr;
  // An entry is required, and it is looked up before the user is asked anything.
  if (m_entry.empty() || m_objman->FindObject(m_entry, &entry) != 0 || !entry) return;
  if (!SavePrompt("Run level")) return;
  bool failed = false;
  // The editor takes no input while the level runs, so its commands cannot change objects that are
  // in use.
  enable_window(m_window, false);
  try {
    // The links of all objects are resolved before the entry starts, since it may use them at
    // once.
    m_objman->Broadcast(MSG_LINK, nullptr, "all");
    entry->Message(MSG_RUN, nullptr);
  } catch (const errors::h_except& error) {
    failed = true;
    // The text and code are copied because the exception object ends with this handler, while the
    // mode asks for them after the window has closed.
    m_run_error_text = error.GetText();
    m_run_error_code = error.GetCode();
  }
  // Enabled before the focus is set, because a disabled window cannot take it.
  enable_window(m_window, true);
  set_focus(m_window);
  // Running changed the objects: the level is read again from its file.
  m_objman->Broadcast(MSG_DELETE, nullptr, "all");
  // The pointer in entry is no longer valid here, as its object was deleted with the rest.
  m_objman->RemoveEmptyGroups();
  std::string run_spec;
  if (m_objman->LoadCache(m_cache_file, &run_spec, false, nullptr) != 0) {
    // Without a readable file the level stays empty, and the entry name and the controls have to
    // follow.
    m_entry.clear();
    ValidateEntry();
    GoEmpty();
  } else {
    SetEntry(run_spec);
    EnableByContent();
  }
  Refresh(nullptr, nullptr, nullptr);
  if (failed) {
    // The error leaves the editor: the window closes without a prompt, and the mode raises the
    // error again once its loop has ended.
    m_has_run_error = true;
    m_saved = true;
    send_message(m_window, WM_CLOSE, 0, 0);
  }
}
