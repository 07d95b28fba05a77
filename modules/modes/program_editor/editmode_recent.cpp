// The program editor's recent levels: out/recent.txt in the working folder, one path per line
// (most recent first), and their items in the first popup of the window's menu.
#include <filesystem>

#include "h_editmode_dialog.h"
#include "kernel.h"
#include "ui_menu.h"

namespace {

constexpr const char* RECENT_FILE = "out/recent.txt";
// The list is small; a larger file is not the editor's.
constexpr size_t RECENT_FILE_MAX = 1 << 20;

}  // namespace

// Splits the text at line feeds, dropping a carriage return before each. "a.ca\r\n\nb.ca" gives
// a.ca and b.ca: the empty line is skipped and does not count towards the limit.
t_strings parse_recent_levels(const std::string& text) {
  t_strings recent;
  size_t start = 0;
  while (start < text.size() && recent.size() < EDITMODE_RECENT_MAX) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still counts; start then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) recent.push_back(line);
    start = end + 1;
  }
  return recent;
}

void h_editmode_dialog::ReadRecent() {
  m_recent.clear();
  std::string text;
  // When the read fails, the list stays empty.
  if (plat::read_file(RECENT_FILE, text, RECENT_FILE_MAX)) m_recent = parse_recent_levels(text);
}

void h_editmode_dialog::AddRecent(const std::string& path) {
  // Erasing first moves a known path to the front instead of listing it twice. The argument must
  // not refer to an element of m_recent, since the erase would change or destroy it.
  std::erase(m_recent, path);
  m_recent.insert(m_recent.begin(), path);
  // The oldest entries are at the end, so the cut drops those.
  if (m_recent.size() > EDITMODE_RECENT_MAX) m_recent.resize(EDITMODE_RECENT_MAX);
  WriteRecent();
  BuildRecentMenu();
}

void h_editmode_dialog::DropRecent(size_t index) {
  if (index >= m_recent.size()) return;
  m_recent.erase(m_recent.begin() + static_cast<std::ptrdiff_t>(index));
  WriteRecent();
  BuildRecentMenu();
}

void h_editmode_dialog::WriteRecent() const {
  std::string text;
  for (const std::string& path : m_recent) text += path + "\n";
  // With an error code the call does not throw when the folder cannot be made. A failed write is
  // ignored too, and the list in memory stays in use.
  std::error_code ec;
  std::filesystem::create_directories("out", ec);
  plat::write_file_replacing(RECENT_FILE, text.data(), text.size());
}

int32_t h_editmode_dialog::SetMenu(uint32_t menu_id) {
  // The base class sets the menu first, because the recent items are inserted into the menu the
  // window then has.
  const int32_t drawn = h_modal_dialog::SetMenu(menu_id);
  BuildRecentMenu();
  return drawn;
}

void h_editmode_dialog::BuildRecentMenu() {
  plat::t_menu popup = plat::get_sub_menu(plat::get_menu(m_window), 0);
  if (!popup) return;
  // The count says how many items the last build inserted, and their ids run on from
  // EM_MENU_RECENT_FIRST. They are removed by id, so their position does not matter.
  for (int32_t i = 0; i < m_recent_menu_count; ++i)
    plat::delete_menu(popup, EM_MENU_RECENT_FIRST + static_cast<uint32_t>(i), plat::MF_BYCOMMAND);
  m_recent_menu_count = 0;
  for (size_t i = 0; i < m_recent.size() && i < EDITMODE_RECENT_MAX; ++i) {
    // The id carries the index in m_recent, which Command gets back by subtracting
    // EM_MENU_RECENT_FIRST. List and menu must therefore be rebuilt together.
    plat::insert_menu(popup, static_cast<uint32_t>(EDITMODE_RECENT_POSITION + m_recent_menu_count),
                      plat::MF_BYPOSITION | plat::MF_STRING, EM_MENU_RECENT_FIRST + i, m_recent[i]);
    ++m_recent_menu_count;
  }
  plat::draw_menu_bar(m_window);
}
