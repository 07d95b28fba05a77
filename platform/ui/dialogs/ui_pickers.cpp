// Message boxes and the common pickers: answered from the script a test sets, else by the person
// on the desktop when one is present, else as a user who cancels.
#include <algorithm>
#include <cstdio>

#include "ui_internal.h"

namespace plat {

// Notes a box or picker in the shown log. A process that runs for long (a headless game, a fuzz
// target) may show boxes without end: the log keeps the newest SHOWN_LOG_KEPT lines and more, and
// drops the older half at once when it reaches twice that.
static void note_shown(std::string line) {
  auto& shown = ui_state().shown;
  if (shown.size() >= 2 * SHOWN_LOG_KEPT)
    shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(SHOWN_LOG_KEPT));
  shown.push_back(std::move(line));
}

// The next scripted answer of a kind, if any.
static bool take_answer(t_ui_answer::t_kind kind, t_ui_answer& out) {
  auto& answers = ui_state().answers;
  auto it = std::find_if(answers.begin(), answers.end(), [kind](const t_ui_answer& a) { return a.kind == kind; });
  if (it == answers.end()) return false;
  out = *it;
  answers.erase(it);
  return true;
}

// The answers a box of the type can give; the first is what a user who cancels gets.
static std::vector<int32_t> box_buttons(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDCANCEL, IDOK};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDCANCEL, IDYES, IDNO};
    case MB_YESNO: return {IDNO, IDYES};
    case MB_RETRYCANCEL: return {IDCANCEL, IDRETRY};
    default: return {IDOK};
  }
}

int32_t message_box(t_window owner, const std::string& text, const std::string& caption, uint32_t type) {
  note_shown("message_box: " + caption + ": " + text);
  auto buttons = box_buttons(type);
  t_ui_answer a;
  if (take_answer(t_ui_answer::MESSAGE_BOX, a) && std::count(buttons.begin(), buttons.end(), a.button)) return a.button;
  int32_t answer = 0;
  if (ask_person_message_box(owner, text, caption, type, answer) && std::count(buttons.begin(), buttons.end(), answer))
    return answer;
  return buttons.front();
}

bool choose_color(t_choose_color& cc) {
  // The log line shows what the user saw: the start colour and the 16 custom colours.
  char line[256];
  int n = std::snprintf(line, sizeof line, "choose_color: %06x custom:", cc.color & 0xFFFFFFu);
  for (int i = 0; i < 16 && cc.custom_colors && n > 0 && static_cast<size_t>(n) < sizeof line; ++i)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %06x", cc.custom_colors[i] & 0xFFFFFFu);
  note_shown(line);
  t_ui_answer a;
  if (!take_answer(t_ui_answer::COLOR, a)) {
    bool chosen = false;
    return ask_person_color(cc, chosen) && chosen;
  }
  if (cc.custom_colors)
    for (auto [index, color] : a.custom)
      if (index >= 0 && index < 16) cc.custom_colors[index] = color;
  if (!a.ok) return false;
  cc.color = a.color & 0x00FFFFFFu;
  return true;
}

bool browse_for_folder(t_browse_info& info, std::string& path) {
  if (info.display_max && info.display_name.size() >= info.display_max) info.display_name.resize(info.display_max - 1);
  note_shown("browse_for_folder: " + info.display_name);
  t_ui_answer a;
  if (!take_answer(t_ui_answer::FOLDER, a)) {
    bool chosen = false;
    if (!ask_person_folder(info, a.path, chosen) || !chosen) return false;
    a.ok = true;
  }
  if (!a.ok) return false;
  path = a.path;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  info.display_name = name.substr(0, info.display_max ? info.display_max - 1 : 0);
  return true;
}

static bool file_picker(t_open_file_name& ofn, t_ui_answer::t_kind kind, const char* what) {
  if (ofn.file_max && ofn.file.size() >= ofn.file_max) ofn.file.resize(ofn.file_max - 1);
  note_shown(std::string(what) + ": " + ofn.file);
  ui_state().last_picker_title = ofn.title;
  t_ui_answer a;
  if (!take_answer(kind, a)) {
    bool chosen = false;
    t_open_file_name asked = ofn;
    if (!ask_person_file(asked, kind == t_ui_answer::SAVE_FILE, chosen) || !chosen) return false;
    a.path = asked.file;
    a.ok = true;
  }
  if (!a.ok) return false;
  if (a.path.size() >= ofn.file_max) return false;  // the buffer is too small for the choice
  ofn.file = a.path;
  // A later picker primed with a bare name opens where this choice was made, as a person expects.
  const size_t slash = a.path.find_last_of("/\\");
  if (slash != std::string::npos) ui_state().last_picker_folder = a.path.substr(0, slash == 0 ? 1 : slash);
  return true;
}

const std::string& ui_last_picker_title() { return ui_state().last_picker_title; }

bool get_open_file_name(t_open_file_name& ofn) { return file_picker(ofn, t_ui_answer::OPEN_FILE, "open_file"); }
bool get_save_file_name(t_open_file_name& ofn) { return file_picker(ofn, t_ui_answer::SAVE_FILE, "save_file"); }

}  // namespace plat
