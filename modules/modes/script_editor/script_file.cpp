/*
 * Turns script items into file text and back in one pass each way. The line ends and tabs that the
 * writer puts around statements are the characters the reader strips from a body, so "x=1;y=2;"
 * comes back unchanged. The include line holds neither "//" nor "{", so the reader passes over it.
 */
#include "script_editor/script_file.h"

namespace {

constexpr std::string_view LINE_END = "\r\n";

}  // namespace

std::string write_script(const std::vector<t_script_item>& items) {
  std::string out = "#include \"defs.pd\"";
  out += LINE_END;
  for (const t_script_item& item : items) {
    if (item.name.empty()) continue;
    out += "//" + item.name;
    out += LINE_END;
    // A line holding only a tab opens and closes the statements, an empty body included.
    out += "{\r\n\t\r\n\t";
    for (char c : item.body) {
      out += c;
      if (c == ';') out += "\r\n\t";
    }
    out += "\r\n}\r\n\r\n";
  }
  return out;
}

std::vector<t_script_item> read_script(std::string_view text) {
  std::vector<t_script_item> items;
  t_script_item current;
  bool has_name = false, has_body = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = text.find_first_of("\r\n", i + 2);
      current.name =
          std::string(text.substr(i + 2, end == std::string_view::npos ? std::string_view::npos : end - i - 2));
      // A second "//" line before the "{" replaces the name, so the one nearest the block wins.
      has_name = true;
      // The name line is read whole: a name that starts with '/' or holds '{' stays a name.
      i = end == std::string_view::npos ? text.size() : end;
    } else if (text[i] == '{') {
      const std::string_view after = text.substr(i + 1);
      if (!has_name) {
        const size_t semicolon = after.find(';');
        // The name is copied, not cut out: "{a=1;b=2;}" gives the name "a=1;" and the body
        // "a=1;b=2;".
        current.name = std::string(after.substr(0, semicolon == std::string_view::npos ? after.size() : semicolon + 1));
        if (!current.name.empty() && current.name.back() == '\r') current.name.pop_back();
        has_name = true;
      }
      const std::string_view block = after.substr(0, after.find('}'));
      current.body.clear();
      for (char c : block)
        if (c != '\r' && c != '\n' && c != '\t') current.body += c;
      has_body = true;
    }
    if (has_name && has_body) {
      items.push_back(std::move(current));
      // The strings were moved from, so a fresh item is needed before the next name or body is
      // stored.
      current = t_script_item();
      has_name = has_body = false;
    }
  }
  return items;
}
