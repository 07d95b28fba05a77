// The program editor's report files: a title, its count lines, an empty line and the numbered
// items, written as LF-ended text below out/ in the working folder and opened in the report
// viewer.
#include <cstdio>
#include <filesystem>

#include "h_editmode_dialog.h"
#include "h_objman.h"
#include "kernel.h"

void h_editmode_dialog::Report(const char* file, const char* title, const t_strings& heads,
                               const t_strings& items) const {
  std::string text = std::string(title) + "\n";
  for (const std::string& head : heads) text += head + "\n";
  text += "\n";
  for (size_t i = 0; i < items.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%4zu. ", i + 1);
    text += number + items[i] + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // A report that cannot be written is not opened.
  if (!plat::write_file_replacing(file, text.data(), text.size())) return;
  const std::string path = file, verb = "open";
  m_objman->Execute("notepad", 0, &path, m_window, nullptr, &verb, 3);
}
