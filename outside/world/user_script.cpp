// The scripted user's file (user_script.h).
#include "user_script.h"

#include <cctype>
#include <sstream>

#include "crt32.h"

namespace outside {

namespace {

std::string Normal(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
    // tolower is undefined for negative values other than EOF, so a byte above 127 in a signed
    // char must go through unsigned char first.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return path;
}

// Only '/' separates here, so the path must have been through Normal; one without a slash comes
// back whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves *out untouched on failure. Base 0 lets the prefix choose the radix, so 0x1B and 27 give
// the same value.
bool Number(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  const char* end = nullptr;
  const int32_t v = crt::strtol32(text.c_str(), &end, 0);
  // The number must fill the whole word: "12px" stops at 'p' and is refused.
  if (!end || *end != '\0') return false;
  *out = v;
  return true;
}

// One action line; false when it cannot be read.
bool ParseLine(const std::string& line, t_user_action* a) {
  std::istringstream in(line);
  std::string word, first, second;
  in >> word;
  if (word == "text" || word == "picture") {
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(" \t");
    a->text = start == std::string::npos ? std::string() : rest.substr(start);
    a->kind = word == "text" ? t_user_action::TEXT : t_user_action::PICTURE;
    // Bare "text" is accepted with an empty string, but "picture" needs its path.
    return word == "text" || !a->text.empty();
  }
  if (word == "until") {
    in >> a->text;
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(" \t");
    a->awaited = start == std::string::npos ? std::string() : rest.substr(start);
    a->kind = t_user_action::UNTIL;
    // The file name ends at the first blank, so it cannot contain spaces; the awaited text can.
    return !a->text.empty();
  }
  in >> first >> second;
  if (word == "move") {
    a->kind = t_user_action::MOVE;
    // A missing operand leaves its string empty, which Number refuses, so "move 512" fails.
    return Number(first, &a->x) && Number(second, &a->y);
  }
  if (word == "down" || word == "up") {
    a->kind = word == "down" ? t_user_action::BUTTON_DOWN : t_user_action::BUTTON_UP;
    a->x = first == "right" ? 1 : 0;
    return first == "left" || first == "right";
  }
  if (word == "key" || word == "keydown" || word == "keyup") {
    a->kind = word == "keyup" ? t_user_action::KEY_UP : t_user_action::KEY_DOWN;
    // The mark makes ParseUserScript add the matching KEY_UP.
    a->y = word == "key" ? 1 : 0;  // pressed and released
    return Number(first, &a->x) && a->x >= 0;
  }
  if (word == "wait") {
    a->kind = t_user_action::WAIT;
    return Number(first, &a->x) && a->x >= 0;
  }
  if (word == "dialog") {
    std::string third;
    in >> third;
    if (first == "type") {
      // The text is the rest of the line after "dialog type ".
      const size_t at = line.find("type");
      // "dialog" does not contain "type", so the match above is the second word; + 4 steps over
      // it. Blanks inside and after the typed text are kept.
      const size_t start = line.find_first_not_of(" \t", at + 4);
      a->kind = t_user_action::DIALOG_TYPE;
      a->text = start == std::string::npos ? std::string() : line.substr(start);
      return true;
    }
    if (first == "click") {
      a->kind = t_user_action::DIALOG_CLICK;
      return Number(second, &a->x);
    }
    if (first == "cell") {
      a->kind = t_user_action::DIALOG_CELL;
      std::string fourth;
      in >> fourth;
      return Number(second, &a->x) && Number(third, &a->y) && Number(fourth, &a->z);
    }
    if (first == "select") {
      a->kind = t_user_action::DIALOG_SELECT;
      return Number(second, &a->x) && Number(third, &a->y);
    }
    if (first == "pick") {
      a->kind = t_user_action::DIALOG_PICK;
      return Number(second, &a->x) && a->x >= 0;
    }
    if (first == "key") {
      a->kind = t_user_action::DIALOG_KEY;
      return Number(second, &a->x) && a->x >= 0;
    }
    return false;
  }
  if (word == "close") {
    a->kind = t_user_action::CLOSE;
    return true;
  }
  return false;
}

}  // namespace

// Gathers every section before choosing, so that a "[*]" placed ahead of a matching named section
// does not win.
std::vector<t_user_action> ParseUserScript(const std::string& script, const std::string& cache,
                                           std::vector<std::string>* problems) {
  const std::string own = Normal(cache), own_base = BaseName(own);
  // The sections: name and lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    // '#' starts a comment only as the first non-blank character; "text a#b" keeps it.
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // For "[*]" close is 2, so one character is taken; without a ']' the rest of the line is the
      // name.
      sections.emplace_back(Normal(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                            std::vector<std::string>{});
      continue;
    }
    // Lines ahead of the first header belong to no section and are dropped without a diagnostic.
    if (!sections.empty()) sections.back().second.push_back(line);
  }
  const std::vector<std::string>* chosen = nullptr;
  // File order decides: an earlier section sharing only the file name beats a later one with the
  // full path. The empty check stops a cache path without a file name from matching sections that
  // also lack one.
  for (const auto& [name, lines] : sections)
    if (!chosen && (name == own || (!own_base.empty() && BaseName(name) == own_base))) chosen = &lines;
  for (const auto& [name, lines] : sections)
    if (!chosen && name == "*") chosen = &lines;
  std::vector<t_user_action> out;
  if (!chosen) return out;
  for (const std::string& l : *chosen) {
    t_user_action a;
    if (!ParseLine(l, &a)) {
      if (problems) problems->push_back("user script: cannot read \"" + l + "\"");
      continue;
    }
    out.push_back(a);
    // "key 27" becomes KEY_DOWN then KEY_UP, both with x 27; "keydown" has y 0 and stays single.
    if (a.kind == t_user_action::KEY_DOWN && a.y == 1) {
      t_user_action up = a;
      up.kind = t_user_action::KEY_UP;
      out.push_back(up);
    }
  }
  return out;
}

}  // namespace outside
