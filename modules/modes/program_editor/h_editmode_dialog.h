// The program editor's main window: a level's program cache loaded into a private object manager,
// shown as lists of its classes, groups and objects, with the level commands (new, open, add,
// recent levels, save, run, exit) and the object commands that change the level.
//
// The class is split by job:
//   h_editmode_dialog.cpp   the window, its lists and controls, the level commands, the entry
//   editmode_objects.cpp    the object commands (create, delete, parameters, links, groups, check)
//   editmode_recent.cpp     the recent levels: out/recent.txt and the menu items
//   editmode_reports.cpp    the report files, written and opened in the report viewer
#pragma once

#include <cstdint>
#include <string>

#include "h_modal_dialog.h"
#include "t_program_editor_commands.h"

class h_objman;
class h_object;

// The main window's template and control ids; its menu commands are in
// t_program_editor_commands.h.
inline constexpr uint32_t EDITMODE_TEMPLATE = 102;

enum : uint32_t {
  EM_ID_DELETE_GROUP = 1002,
  EM_ID_CLASSES = 1003,
  EM_ID_GROUPS = 1004,
  EM_ID_OBJECTS = 1005,
  EM_ID_CREATE = 1006,
  EM_ID_DELETE = 1007,
  EM_ID_EDIT = 1008,
  EM_ID_RECREATE = 1009,
  EM_ID_ADD_TO_GROUPS = 1011,
  EM_ID_REMOVE_FROM_GROUP = 1012,
  EM_ID_LINKS = 1013,
  EM_ID_RUN = 1014,
  EM_ID_RESET = 1018,
  EM_ID_SET_ENTRY = 1019,
  EM_ID_RUN_RECENT = 1020,
  EM_ID_ENTRY_LABEL = 1030,
};

// The recent levels a recent-levels text names: its lines that are not empty (without the carriage
// return before a line feed), the first EDITMODE_RECENT_MAX of them.
t_strings parse_recent_levels(const std::string& text);

class h_editmode_dialog : public h_modal_dialog {
 public:
  h_editmode_dialog();

  // Attaches the menu and puts the recent levels in it: the window starts before its menu is
  // attached, so the list read at window start reaches the menu only here.
  int32_t SetMenu(uint32_t menu_id) override;

  // The level's object manager; set before the window runs.
  void SetObjman(h_objman* objman) { m_objman = objman; }

  // State, as the window shows it (tests read it).
  const std::string& SelectedClass() const { return m_class; }
  const std::string& CurrentGroup() const { return m_group; }
  const std::string& SelectedObject() const { return m_object; }
  const std::string& Entry() const { return m_entry; }
  const std::string& CacheFile() const { return m_cache_file; }
  const t_strings& Recent() const { return m_recent; }
  bool IsSaved() const { return m_saved; }
  bool IsEmpty() const { return m_empty; }
  int32_t Counter() const { return m_counter; }

  // The name proposed for a new object of a class: "<class>:<class without its first two
  // characters>_<counter>"; the counter then grows by one.
  std::string ProposeName(const std::string& cls);

  // An error of the level that Run level caught, to be raised again once the window has closed
  // (the window's own loop must not be left by an exception). Empty code -1 when none.
  bool TakeRunError(std::string& text, int32_t& code);

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnCommand(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  // Runs one command of a button or menu item.
  void Command(uint32_t id, uint32_t code);

  // ---- lists, controls and the entry (h_editmode_dialog.cpp) ----
  void Refresh(const std::string* cls, const std::string* object, const std::string* group);
  void RefreshKeeping();
  void EnableLevel(bool enable);
  // After a load: controls, empty flag and saved flag follow whether any group is left.
  void EnableByContent();
  void GoEmpty();
  void SetEntry(const std::string& name);
  void ValidateEntry();
  h_object* Selected();

  // ---- level commands (h_editmode_dialog.cpp) ----
  // The save prompt; false when the user cancelled.
  bool SavePrompt(const char* caption);
  void Save();
  // Clears the level; false when the save prompt was cancelled (the level stays).
  bool NewLevel();
  // How a load of a level file ended.
  enum class t_level_load {
    LOADED,     // every record made (damaged records skipped and reported)
    CUT_SHORT,  // the load failed after making some objects: they stay and are shown
    FAILED,     // nothing was made
  };
  // Loads a cache into the level: objects made, load report shown when records were skipped,
  // entry set. A file that is there but was not read whole is said so (a fault) or reported (a
  // damaged record) and kept from being saved over.
  t_level_load LoadLevel(const std::string& path, bool* skipped_any = nullptr);
  // Whether the path is a file that a load of the level did not read whole.
  bool IsUnread(const std::string& path) const;
  void Open();
  void Add();
  void OpenRecent(size_t index);
  void RunRecent();
  void RunLevel();

  // ---- object commands (editmode_objects.cpp) ----
  void CreateObject(bool with_links);
  void RecreateObject();
  void DeleteObject();
  void ResetObject();
  void EditObject();
  void EditLinks();
  void AddToGroups();
  void RemoveFromGroup();
  void DeleteGroup();
  void CheckLinks();
  // After a deletion: the empty state when no group is left, else unsaved.
  void AfterRemoval();

  // ---- recent levels (editmode_recent.cpp) ----
  void ReadRecent();
  void AddRecent(const std::string& path);
  void DropRecent(size_t index);
  void WriteRecent() const;
  void BuildRecentMenu();

  // ---- reports (editmode_reports.cpp) ----
  void Report(const char* file, const char* title, const t_strings& heads, const t_strings& items) const;

  h_objman* m_objman = nullptr;
  std::string m_class;
  std::string m_group = "all";
  std::string m_object;
  std::string m_entry;
  std::string m_cache_file;
  t_strings m_recent;
  // The files the level was loaded from but not read whole: Save writes over none of them, so
  // that the records the level lacks are not lost.
  t_strings m_unread;
  int32_t m_recent_menu_count = 0;
  int32_t m_counter = 0;
  bool m_empty = true;
  bool m_saved = true;
  bool m_has_run_error = false;
  std::string m_run_error_text;
  int32_t m_run_error_code = 0;
};
