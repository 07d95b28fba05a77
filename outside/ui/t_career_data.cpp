// The reader of career.txt.
#include "t_career_data.h"

#include <charconv>

#include "utils.h"

namespace {

// Splits at each tab and keeps empty fields, so n tabs give n + 1 fields and the result is never
// empty: read_career_data can look at f[0] unchecked. The fields are views into the caller's text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (true) {
    const size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// The whole field must be the number: "12x" and an empty field fail.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string BriefText(std::string_view brief) {
  std::string text;
  for (size_t i = 0; i < brief.size(); ++i) {
    const bool line_break = brief[i] == '\\' && i + 1 < brief.size() && brief[i + 1] == 'n';
    text += line_break ? '\n' : brief[i];
    i += line_break ? 1 : 0;
  }
  return text;
}

// A mission line's last field: absent, the following mission; "-", none; else its index.
bool ParseNext(const std::vector<std::string_view>& f, size_t index, int32_t& next) {
  // The keyword counts as a field, so 4 means the last one is absent. The caller admits only 4 or
  // 5, which makes f[4] valid below.
  if (f.size() == 4) {
    next = static_cast<int32_t>(index + 1);
    return true;
  }
  if (f[4] == "-") {
    next = CAREER_NO_NEXT;
    return true;
  }
  uint32_t value = 0;
  // Above INT32_MAX the cast could turn negative and pass for CAREER_NO_NEXT.
  if (!ParseNumber(f[4], value) || value > INT32_MAX) return false;
  next = static_cast<int32_t>(value);
  return true;
}

}  // namespace

t_career_data read_career_data(std::string_view text, std::vector<std::string>* skipped) {
  t_career_data data;
  size_t at = 0, number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank lines and comments are passed over, so a reported number is the line's
    // place in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> f = SplitTabs(line);
    // Holds the reason for the latest check the line reached; an accepted line leaves by continue
    // before it is reported.
    const char* why = "unknown keyword";
    if (f[0] == "mission") {
      t_career_mission m;
      why = "a mission takes 3 or 4 fields";
      if (f.size() == 4 || f.size() == 5) {
        why = "the mission a win opens is not \"-\" or an index";
        // The list's size is the index this mission will get: the first line, without a last
        // field, opens mission 1. A skipped line takes no index.
        if (ParseNext(f, data.missions.size(), m.next)) {
          m.level_cache = std::string(f[1]);
          m.picture = std::string(f[2]);
          m.text = BriefText(f[3]);
          data.missions.push_back(std::move(m));
          continue;
        }
      }
    } else if (f[0] == "rating") {
      t_career_rating r;
      why = "a rating takes a score and a name";
      if (f.size() == 3 && ParseNumber(f[1], r.score)) {
        r.name = std::string(f[2]);
        data.rivals.push_back(std::move(r));
        continue;
      }
    }
    if (skipped) skipped->push_back("line " + std::to_string(number) + " skipped: " + why);
  }
  return data;
}

// Cuts after the last separator of either kind; a path without one is kept whole.
std::string career_cache_key(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  ToLower(name);
  return name;
}
