#include "buildings_editor/building_file_commands.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "building_model.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "editors/editor_tools.h"
#include "kernel.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {

// Puts the current folder back however a command ends (a file dialog may change it).
class t_folder_keeper {
 public:
  t_folder_keeper() { m_folder = std::filesystem::current_path(m_error); }
  ~t_folder_keeper() {
    if (m_error) return;
    std::error_code ignored;
    std::filesystem::current_path(m_folder, ignored);
  }
  t_folder_keeper(const t_folder_keeper&) = delete;
  t_folder_keeper& operator=(const t_folder_keeper&) = delete;

 private:
  std::error_code m_error;
  std::filesystem::path m_folder;
};

// The file dialog on file_name: the filter's description and pattern, and its title. False when cancelled;
// otherwise file_name holds the chosen path.
bool PickFile(h_buildingseditor* editor, const char* description, const char* pattern, const char* title, bool open) {
  t_buildings_editor_state& state = editor->State();
  plat::t_open_file_name& ofn = editor_file_dialog;
  ofn.owner = editor->WindowHandle();
  const std::string filter = std::string(description) + '\0' + pattern + '\0';
  ofn.filter.assign(filter.begin(), filter.end());
  ofn.filter.push_back('\0');
  ofn.file = state.file_name;
  ofn.file_max = EDITOR_FILE_NAME_MAX;
  ofn.title = title;
  const bool chosen = open ? plat::get_open_file_name(ofn) : plat::get_save_file_name(ofn);
  if (chosen) state.file_name = ofn.file;
  return chosen;
}

// file_name with its last three characters replaced.
void SetExtension(t_buildings_editor_state& state, const char* extension) {
  std::string& name = state.file_name;
  name.resize(name.size() >= 3 ? name.size() - 3 : 0);
  name += extension;
}

void SetTitle(h_buildingseditor* editor, const std::string& text) {
  if (plat::t_window window = editor->WindowHandle()) plat::set_window_text(window, text);
}

// The user's side of the building check: each problem the check meets becomes a message box.
// Wrong values are told; a bad link asks whether to skip the rest of its kind of message; a
// duplicate link asks whether to delete it (the answer goes back to the check).
class t_check_questions {
 public:
  bool operator()(const t_building_problem& problem) {
    switch (problem.fault) {
      case t_building_fault::WRONG_TEXTURE:
      case t_building_fault::WRONG_TYPE:
      case t_building_fault::WRONG_PART:
        plat::message_box(nullptr, problem.text, "Error", plat::MB_OK | plat::MB_ICONERROR);
        return false;
      case t_building_fault::INVALID_NEIGHBOUR:
        AskToSkip(problem.text, "Error", plat::MB_ICONERROR, m_skip_invalid);
        return false;
      case t_building_fault::MISSING_BACK_LINK:
        AskToSkip(problem.text, "Block links error", 0, m_skip_missing);
        return false;
      case t_building_fault::DUPLICATE_LINK:
        return plat::message_box(nullptr, problem.text, "Duplication found", plat::MB_OKCANCEL) == plat::IDOK;
    }
    return false;
  }

 private:
  // Yes skips this kind of message for the rest of the check.
  static void AskToSkip(const std::string& text, const char* caption, uint32_t icon, bool& skip) {
    if (!skip &&
        plat::message_box(nullptr, text + "\nSkip this message?", caption, plat::MB_YESNO | icon) == plat::IDYES)
      skip = true;
  }

  bool m_skip_invalid = false;
  bool m_skip_missing = false;
};

void Check(t_buildings_editor_state& state, bool closing_message) {
  check_building(&state.edited_building, t_check_questions());
  if (closing_message) plat::message_box(nullptr, "Checking is over", "Check building", plat::MB_OK);
}

// The check that save, export, load and import run: without its closing box.
void SilentCheck(t_buildings_editor_state& state) {
  state.check_reports_end = false;
  Check(state, state.check_reports_end);
  state.check_reports_end = true;
}

// Save and export are refused after the destruction test, and do nothing on an empty building
// or in the preview.
bool MayWrite(t_buildings_editor_state& state) {
  if (state.destroyed) {
    plat::message_box(nullptr, "Unable to save building after manual destruction.\nPlease reload building.", "Error",
                      plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return state.edited_building.blocks && !state.preview_mode;
}

// Whether the path is the file of a load that was cut short.
bool IsUnread(t_buildings_editor_state& state, const std::string& path) {
  const std::string& unread = state.unread_file;
  return !unread.empty() && (path == unread || plat::same_file(path, unread));
}

// A chosen file that a cut-short load came from is refused with a message.
bool RefuseUnread(t_buildings_editor_state& state) {
  if (!IsUnread(state, state.file_name)) return false;
  plat::message_box(nullptr, state.file_name + " was not read whole: save the building under another name.", "Error",
                    plat::MB_OK | plat::MB_ICONERROR);
  return true;
}

void ForgetSelection(t_buildings_editor_state& state) {
  clear_block_selection(state);
  state.current_block = state.working_block;
}

void Save(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (!MayWrite(state)) return;
  t_folder_keeper folder;
  SilentCheck(state);
  // The sort comes first so that the current and selected blocks cannot point into a reordered
  // list (both are forgotten); a block the sort does not find leaves the building unsorted and
  // the save goes on.
  BuildingSortByTexture(&state.edited_building);
  ForgetSelection(state);
  SetExtension(state, "bld");
  // A building whose file was not read whole is saved under another name only.
  if (IsUnread(state, state.file_name)) state.file_name.clear();
  if (!PickFile(editor, "buildings files (.bld)", "*.bld", "Saving building...", false) || RefuseUnread(state)) return;
  save_building(&state.edited_building, state.file_name);
}

void Export(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (!MayWrite(state)) return;
  t_folder_keeper folder;
  SilentCheck(state);
  const bool sorted = BuildingSortByTexture(&state.edited_building);
  ForgetSelection(state);
  if (!sorted) {
    plat::message_box(nullptr, "An error occured while sorting blocks.", "Preparing to export.", plat::MB_OK);
    return;
  }
  SetExtension(state, "txt");
  if (!PickFile(editor, "text files (.txt)", "*.txt", "Exporting building...", false) || RefuseUnread(state)) return;
  export_building(&state.edited_building, state.file_name);
}

void Import(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  t_folder_keeper folder;
  state.file_name = "building.txt";
  if (!PickFile(editor, "text files (.txt)", "*.txt", "Importing building...", true)) return;
  std::string text;
  if (!plat::read_file(state.file_name, text, BUILDING_FILE_MAX)) return;
  ForgetSelection(state);
  t_building& building = state.edited_building;
  if (!building_from_text(text, &building)) {
    // A file that is no building text leaves the building empty.
    if (text.compare(0, 18, "Building text file") != 0) {
      building_clear(&building);
      update_bounds(&building);
    }
    return;
  }
  state.destroyed = false;
  state.unread_file.clear();
  SilentCheck(state);
}

void Load(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  load_building_file(editor, std::string());
  SilentCheck(state);
}

}  // namespace

bool building_file_command(h_buildingseditor* editor, uint32_t id) {
  t_buildings_editor_state& state = editor->State();
  switch (id) {
    case CMD_EXPORT_BUILDING: Export(editor); return true;
    case CMD_IMPORT_BUILDING: Import(editor); return true;
    case CMD_SAVE_BUILDING: Save(editor); return true;
    case CMD_LOAD_BUILDING: Load(editor); return true;
    case CMD_CHECK_BUILDING: Check(state, state.check_reports_end); return true;
    default: return false;
  }
}

void load_building_file(h_buildingseditor* editor, const std::string& path) {
  t_buildings_editor_state& state = editor->State();
  t_folder_keeper folder;
  if (!path.empty()) {
    state.file_name = path;
  } else if (!PickFile(editor, "buildings files (.bld)", "*.bld", "Loading building...", true)) {
    return;
  }
  // The file is read and checked whole before the building is touched: a file that is refused
  // leaves the building as it was.
  t_building read;
  const t_building_read result = building_read_file(state.file_name, &read);
  switch (result) {
    case t_building_read::LOADED:
    case t_building_read::CUT:
      building_clear(&state.edited_building);
      std::swap(state.edited_building, read);
      ForgetSelection(state);
      state.destroyed = false;
      state.unread_file.clear();
      // A building cut short by a block whose part the mesh lacks shows the blocks before it,
      // says so, and keeps its file from being saved over.
      if (result == t_building_read::CUT) {
        state.unread_file = state.file_name;
        plat::message_box(nullptr,
                          state.file_name +
                              " was not read whole: a block names a part the blocks mesh lacks, and the blocks from "
                              "it on are left out.\nSave the building under another name.",
                          "Loading.", plat::MB_OK | plat::MB_ICONWARNING);
      }
      break;
    case t_building_read::REFUSED:
      plat::message_box(nullptr, "An error occured while loading building.", "Loading.", plat::MB_OK);
      break;
    case t_building_read::UNREADABLE: break;
  }
  // After a load `read` holds the old building, with the render buffers a destruction test left.
  building_release_buffers(&read);
  building_clear(&read);
  SetTitle(editor, "Buildings Editor - " + state.file_name);
}
