/*
 * Reads a parameter file into a flat list of statements, arranges them into named, nested blocks
 * and converts their fields into typed values. Load drives it in a fixed order: ReadFile scans
 * bytes and pulls in includes as it meets them, ApplyDefines substitutes text, BuildBlocks nests
 * the statements, and ReadVars fills the variables that Convert and m_calc look up afterwards. The
 * lookups work on the finished lists, so they come after Load, and the handles and positions they
 * gave end at the next Load. One byte budget covers a whole load; the first charge it cannot meet
 * sets m_skipped, which stops further reading.
 */
#include "h_pdfile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "crt32.h"
#include "kernel.h"
#include "log.h"
#include "utils.h"

namespace {

// A statement never grows beyond this by define substitution, so definitions that expand into
// each other cannot exhaust memory.
constexpr size_t MAX_EXPANDED_STATEMENT = 4u << 20;

constexpr int NO_CHAR = -1;

// Bytes whose handling depends on or changes the reading state.
struct t_special {
  bool is[256] = {};
  constexpr t_special() {
    // A character listed here needs its own case in ReadFile's switch, and a character with a case
    // must be listed here, or the bulk copy takes it first.
    for (char c : std::string_view(" \t\n\r;{}*/")) is[static_cast<unsigned char>(c)] = true;
  }
};
constexpr t_special SPECIAL;

std::string_view trim_view(std::string_view s, std::string_view set) {
  size_t b = s.find_first_not_of(set);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(set);
  return s.substr(b, e - b + 1);
}

void erase_quotes(std::string& s) { std::erase(s, '"'); }

// The folder part of a file name: after a leading drive, up to and including the last '\' or '/'.
std::string folder_of(const std::string& name) {
  size_t start =
      (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
          ? 2
          : 0;
  size_t slash = name.find_last_of("\\/");
  if (slash == std::string::npos || slash < start) return {};
  return name.substr(start, slash + 1 - start);
}

// The bookkeeping of a statement and of a block beside their text, charged to the load's budget.
constexpr size_t STATEMENT_SHARE = sizeof(t_pd_statement) + 16;
constexpr size_t BLOCK_SHARE = sizeof(t_pd_block) + 3 * sizeof(void*) + 32;

}  // namespace

// The state of reading one file.
struct h_pdfile::t_read_state {
  std::string text;  // the statement being built
  // This is the byte as the scanner wants it remembered, not always the one read: outside comments
  // a ';', a brace or a line feed is stored as a blank, so that blanks after it are dropped.
  int prev = NO_CHAR;
  bool block_comment = false;
  bool line_comment = false;
  bool slash_appended = false;  // the previous byte was a '/' appended to the text
  int32_t line = 1;
  const std::string* file = nullptr;
  int depth = 0;
  size_t* files_opened = nullptr;
};

// Returns the number of statements. A main file that cannot be read gives 0, while a load cut
// short by the budget still builds blocks from what it got.
int h_pdfile::Load(const std::string& file_name, uint32_t /*reserved*/) {
  Clear();
  const bool read = ReadFile(file_name, 0);
  if (!read && m_skipped.empty()) {
    if (core::LogEnabled()) core::LogLine("h_pdfile", file_name + " is not a readable regular file");
    return static_cast<int>(m_statements.size());
  }
  // Substitution comes first because BuildBlocks takes names and braces from the final text.
  ApplyDefines();
  BuildBlocks();
  m_block_map.reserve(m_blocks.size());
  // Assigning through [] lets the last of several blocks with the same name and parent win; the
  // others remain in m_blocks, but FindBlock does not reach them.
  for (size_t i = 0; i < m_blocks.size(); ++i) m_block_map[t_block_key{m_blocks[i].name, m_blocks[i].parent}] = i;
  // m_calc holds variables of its own that Clear does not touch, so those of an earlier load are
  // dropped here.
  m_calc.ClearVars();
  t_pd_handle vars;
  // The block must stand at top level and contain no other blocks; otherwise even constants such
  // as "true" and "pi" stay undefined.
  if (FindBlock("_vars", nullptr, &vars) && vars->children.empty()) ReadVars(&*vars);
  if (!m_skipped.empty()) core::LogLine("h_pdfile", m_skipped);
  return static_cast<int>(m_statements.size());
}

void h_pdfile::Clear() {
  m_budget_left = MAX_LOAD_BYTES;
  m_balanced = true;
  m_skipped.clear();
  m_include_refused = false;
  m_statements.clear();
  m_defines.clear();
  m_block_map.clear();
  m_blocks.clear();
  m_file_names.clear();
  m_vars.clear();
  m_current_file.clear();
}

// ---- reading ---------------------------------------------------------------------------

bool h_pdfile::Spend(size_t bytes, const std::string& what) {
  if (m_skipped.empty() && bytes <= m_budget_left) {
    m_budget_left -= bytes;
    return true;
  }
  if (m_skipped.empty()) {
    m_skipped = what + " goes past the budget of " + std::to_string(MAX_LOAD_BYTES) +
                " bytes of one parameter-file load; the rest is skipped";
    m_budget_left = 0;
  }
  return false;
}

bool h_pdfile::ReadFile(const std::string& file_name, int depth) {
  if (m_file_names.size() >= MAX_FILES || !m_skipped.empty()) return false;
  const std::string path = plat::native_path(file_name);
  std::error_code ec;
  const auto file_size = std::filesystem::file_size(path, ec);
  if (!ec && file_size > m_budget_left) return Spend(static_cast<size_t>(file_size), "reading " + file_name);
  std::string data;
  // A folder, a device or a pipe is not read.
  if (!plat::read_file(path, data, m_budget_left)) return false;
  if (!Spend(data.size() + file_name.size() + STATEMENT_SHARE, "reading " + file_name)) return false;
  m_file_names.push_back(file_name);
  // Directive resolves includes against m_current_file, and an include runs this method again, so
  // the outer name is put aside here and restored at the end. A return in between would lose it.
  std::string saved_file = std::move(m_current_file);
  m_current_file = file_name;

  t_read_state st;
  st.file = &m_file_names.back();
  st.depth = depth;

  auto outside = [&] { return !st.block_comment && !st.line_comment; };
  auto carriage_return = [&] {
    // The line comment ends before the '#' test, so a directive with a trailing comment is still
    // taken. Other statements run on across lines until a ';' or a brace.
    if (st.line_comment) st.line_comment = false;
    if (outside() && !st.text.empty() && st.text[0] == '#') AddStatement(st);
    ++st.line;
  };

  // Room for this file's statements: at most one per ';' or brace, and one more, and no more
  // than the budget pays for.
  {
    size_t ends = 1;
    for (char ch : data) ends += (ch == ';') | (ch == '{') | (ch == '}');
    size_t needed = m_statements.size() + std::min(ends, m_budget_left / STATEMENT_SHARE + 1);
    if (needed > m_statements.capacity()) m_statements.reserve(std::max(needed, 2 * m_statements.capacity()));
  }

  const size_t size = data.size();
  for (size_t i = 0; i < size && m_skipped.empty(); ++i) {
    const int c = static_cast<unsigned char>(data[i]);
    if (!SPECIAL.is[c]) {
      // A run of bytes that need no state: appended outside comments, skipped inside.
      size_t j = i + 1;
      while (j < size && !SPECIAL.is[static_cast<unsigned char>(data[j])]) ++j;
      if (outside()) st.text.append(data, i, j - i);
      st.prev = static_cast<unsigned char>(data[j - 1]);
      st.slash_appended = false;
      i = j - 1;
      continue;
    }
    bool slash_appended = false;
    switch (c) {
      case ' ':
      case '\t':
        if (outside() && st.prev != ' ' && st.prev != '\t') st.text.push_back(' ');
        st.prev = c;
        break;
      case '\n':
        // A line feed after a carriage return adds nothing; a lone one ends the line itself.
        if (st.prev != '\r') carriage_return();
        // The line end adds no text, and the stored blank drops the next line's indentation: "a ="
        // followed by an indented "5;" becomes "a =5".
        st.prev = ' ';
        break;
      case '\r':
        carriage_return();
        st.prev = '\r';
        break;
      case ';':
        if (outside()) AddStatement(st);
        st.prev = ' ';
        break;
      case '{':
      case '}':
        if (outside()) {
          // A brace ends the text before it and is a statement by itself: "{box;a=1;}" becomes
          // "{", "box", "a=1" and "}".
          AddStatement(st);
          st.text.push_back(static_cast<char>(c));
          AddStatement(st);
          st.prev = ' ';
        } else {
          st.prev = c;
        }
        break;
      case '*':
        if (outside()) {
          if (st.prev == '/') {
            st.block_comment = true;
            // Only a '/' that was appended is taken back (not one that closed a comment).
            if (st.slash_appended) st.text.pop_back();
          } else {
            st.text.push_back('*');
          }
        }
        st.prev = '*';
        break;
      case '/':
        if (outside()) {
          if (st.prev == '/') {
            st.line_comment = true;
            if (st.slash_appended) st.text.pop_back();
          } else {
            st.text.push_back('/');
            slash_appended = true;
          }
        } else if (st.block_comment && st.prev == '*') {
          st.block_comment = false;
        }
        st.prev = '/';
        break;
      default:
        if (outside()) st.text.push_back(static_cast<char>(c));
        st.prev = c;
        break;
    }
    st.slash_appended = slash_appended;
  }
  // The end of the file counts as a line end, so a directive on the last line is carried out, and
  // text without a closing ';' becomes the final statement.
  carriage_return();
  AddStatement(st);

  m_current_file = std::move(saved_file);
  return true;
}

void h_pdfile::AddStatement(t_read_state& st) {
  if (st.text.empty()) return;
  if (st.text[0] == '#') {
    // The text leaves st before Directive runs. An include's statements are appended during that
    // call, so they land exactly where the directive stood.
    std::string directive = std::move(st.text);
    st.text.clear();
    Directive(directive, st.depth);
    return;
  }
  // A "{" also pays for the block that BuildBlocks will create for it, since nothing is charged
  // there.
  const size_t cost = st.text.size() + STATEMENT_SHARE + (st.text == "{" ? BLOCK_SHARE : 0);
  if (!Spend(cost, "the statement on line " + std::to_string(st.line) + " of " + *st.file)) {
    st.text.clear();
    return;
  }
  m_statements.push_back(t_pd_statement{std::move(st.text), st.file, st.line});
  st.text.clear();
}

void h_pdfile::Directive(const std::string& text, int depth) {
  // The search takes the first of these words found anywhere in the text, so each long form must
  // precede its short one: "#def" would also match "#define" and leave "ine" behind.
  static const char* const words[] = {"#define", "#def", "#include", "#inc"};
  int found = -1;
  size_t at = 0;
  for (int i = 0; i < 4 && found < 0; ++i) {
    at = text.find(words[i]);
    if (at != std::string::npos) found = i;
  }
  if (found < 0) return;
  std::string rest = text;
  // The extra character is the blank behind the word, so "#define SIZE 10" leaves "SIZE 10".
  rest.erase(at, std::strlen(words[found]) + 1);

  if (found < 2) {
    t_pd_define def;
    size_t blank = rest.find(' ');
    std::string name;
    if (blank == std::string::npos) {
      name = rest;
    } else {
      name = rest.substr(0, blank);
      def.value = rest.substr(blank + 1);
      if (!def.value.empty() && def.value.back() == ' ') def.value.pop_back();
    }
    erase_quotes(def.value);
    def.pattern = "%" + name + "%";
    m_defines.push_back(std::move(def));
    return;
  }

  erase_quotes(rest);
  // The system's file names never end in blanks (its platform drops them when opening a file).
  TrimRight(rest, " ");
  // An include that cannot be read adds nothing; why goes to the diagnostics sink.
  const std::string included = folder_of(m_current_file) + rest;
  // Only the first such include of a load is told.
  if (depth + 1 > MAX_INCLUDE_DEPTH) {
    if (!m_include_refused && core::LogEnabled())
      core::LogLine("h_pdfile", m_current_file + ": #include " + rest + ": nested deeper than " +
                                    std::to_string(MAX_INCLUDE_DEPTH) + " files, skipped");
    m_include_refused = true;
    return;
  }
  const std::string including = m_current_file;
  if (!ReadFile(included, depth + 1) && m_skipped.empty()) {
    if (!m_include_refused && core::LogEnabled())
      core::LogLine("h_pdfile",
                    including + ": #include " + rest + ": " + included + " is not a readable regular file, skipped");
    m_include_refused = true;
  }
}

// Runs after the files are read, so a define also reaches statements that stand before it.
void h_pdfile::ApplyDefines() {
  if (!m_defines.empty()) {
    std::string out;
    for (size_t index = 0; index < m_statements.size(); ++index) {
      t_pd_statement& s = m_statements[index];
      std::string& text = s.text;
      if (text.find('%') == std::string::npos) continue;
      // Defines apply in the order they were read. If A is "%B%" and B, defined later, is "5",
      // then "%A%" ends as "5"; with B defined first it ends as "%B%".
      for (const t_pd_define& d : m_defines) {
        size_t pos = text.find(d.pattern);
        if (pos == std::string::npos) continue;
        // One pass per define; the search goes on behind each inserted value.
        out.clear();
        size_t from = 0;
        while (pos != std::string::npos) {
          if (out.size() + (pos - from) + d.value.size() + (text.size() - pos) > MAX_EXPANDED_STATEMENT) break;
          out.append(text, from, pos - from);
          out.append(d.value);
          from = pos + d.pattern.size();
          pos = text.find(d.pattern, from);
        }
        out.append(text, from, std::string::npos);
        // What substitution adds is paid from the budget; a statement it cannot pay for ends
        // the load there.
        if (out.size() > text.size() &&
            !Spend(out.size() - text.size(),
                   "expanding the statement on line " + std::to_string(s.line) + " of " + *s.file)) {
          // The resize destroys the statement that s and text refer to, so both loops are left at
          // once; the check after the inner loop sees that index now equals the size.
          m_statements.resize(index);
          break;
        }
        text.swap(out);
      }
      if (index >= m_statements.size()) break;
    }
  }
  m_defines.clear();
}

void h_pdfile::BuildBlocks() {
  size_t opens = 0;
  for (const t_pd_statement& s : m_statements) opens += s.text == "{";
  m_blocks.reserve(opens);  // parent and child pointers stay valid while blocks are added

  std::vector<size_t> stack;  // indexes of the open blocks, innermost last
  bool expect_name = false;
  size_t i = 0;
  for (; i < m_statements.size(); ++i) {
    const std::string& text = m_statements[i].text;
    if (text == "{") {
      // The first statement in a block must be its name, so a "{" right after a "{" stops the
      // building and leaves m_balanced false.
      if (expect_name) break;
      t_pd_block b;
      b.parent = stack.empty() ? nullptr : &m_blocks[stack.back()];
      b.first = i;
      m_blocks.push_back(std::move(b));
      if (!stack.empty()) m_blocks[stack.back()].children.push_back(&m_blocks.back());
      stack.push_back(m_blocks.size() - 1);
      expect_name = true;
    } else if (text == "}") {
      if (stack.empty()) break;
      t_pd_block& b = m_blocks[stack.back()];
      stack.pop_back();
      b.closed = true;
      // Both braces are counted: with "{" at 0 and "}" at 3 the count is 4.
      b.count = static_cast<uint32_t>(i + 1 - b.first);
      expect_name = false;
    } else if (expect_name) {
      m_blocks[stack.back()].name = text;
      expect_name = false;
    }
  }
  // Blocks left open (at the end, or where building stopped) counted every statement up to there.
  for (size_t b : stack) m_blocks[b].count = static_cast<uint32_t>(i - m_blocks[b].first);
  m_balanced = i == m_statements.size() && stack.empty();
}

// ---- lookups ---------------------------------------------------------------------------

bool h_pdfile::FindBlock(std::string_view name, const t_pd_block* parent, t_pd_handle* out) const {
  auto it = m_block_map.find(t_block_key{name, parent});
  if (it == m_block_map.end()) return false;
  if (out) *out = m_blocks.begin() + static_cast<std::ptrdiff_t>(it->second);
  return true;
}

bool h_pdfile::FindVar(std::string_view name, t_pd_var_pos* out) const {
  auto it = m_vars.find(name);
  if (it == m_vars.end()) return false;
  if (out) *out = it;
  return true;
}

// While *first is true the walk starts at the block's "{", so a first step of 2 lands on the entry
// after the name; later steps count from *position.
bool h_pdfile::NextStatement(const t_pd_block* block, t_pd_pos* position, bool* first, int step) const {
  size_t start;
  if (position && first && !*first) {
    start = static_cast<size_t>(*position - m_statements.begin());
    if (step == 0) step = 1;
  } else {
    if (!block) return false;
    start = block->first;
  }
  if (first) *first = false;
  if (step < 0) return false;
  size_t target = start + static_cast<size_t>(step);
  // The walk ends only with the whole statement list and can run on past the block's "}", so the
  // caller has to watch for that.
  if (target >= m_statements.size()) return false;
  if (position) *position = m_statements.begin() + static_cast<std::ptrdiff_t>(target);
  return true;
}

bool h_pdfile::NextStatementIn(const t_pd_handle* handle, t_pd_pos* position, bool* first, int step) const {
  return NextStatement(handle ? &**handle : nullptr, position, first, step);
}

bool h_pdfile::FindKey(const t_pd_block* block, std::string_view key, std::string* value) const {
  if (!block) return false;
  size_t end = std::min(m_statements.size(), block->first + block->count);
  // The range covers nested blocks too, so a key inside one is found if it comes before the
  // block's own.
  for (size_t i = block->first; i < end; ++i) {
    std::string_view text = m_statements[i].text;
    // Only the first '=' splits: "a = b=c" has the key "a" and the value "b=c".
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim_view(text.substr(0, eq), " ") != key) continue;
    if (value) value->assign(trim_view(text.substr(eq + 1), " "));
    return true;
  }
  return false;
}

bool h_pdfile::FindKeyIn(const t_pd_handle* handle, std::string_view key, std::string* value) const {
  return FindKey(handle ? &**handle : nullptr, key, value);
}

bool h_pdfile::ReadStatements(const t_pd_block* block, std::vector<std::string>* list) const {
  // The "{", the name and the "}" make three statements, so a count below 4 means no entries,
  // which is not a failure.
  if (!block || !list || block->count < 4) return true;
  size_t end = std::min(m_statements.size(), block->first + block->count - 1);
  for (size_t i = block->first + 2; i < end; ++i) list->push_back(m_statements[i].text);
  return true;
}

// ---- values ----------------------------------------------------------------------------

bool h_pdfile::Convert(std::string field, std::string_view letters, void* output) {
  const char letter = letters.empty() ? '\0' : letters[0];
  Trim(field, " \t");
  const t_var* var = nullptr;
  // A field is replaced only when it is a variable's whole name. The letter 'c' is exempt because
  // m_calc looks up names within the expression.
  if (letter != 'c') {
    auto it = m_vars.find(field);
    if (it != m_vars.end()) var = &it->second;
  }
  if (field.empty() && letter != 's') field.push_back('0');
  const char* text = field.c_str();
  // The pointer carries no type, so output must point to exactly the type of its letter, for
  // example int64_t for 'l' and std::string for 's'.
  switch (letter) {
    case 'u': *static_cast<uint32_t*>(output) = var ? var->Low32() : crt::strtoul32(text, nullptr, 0); return true;
    case 'i':
      *static_cast<int32_t*>(output) = var ? static_cast<int32_t>(var->Low32()) : crt::strtol32(text, nullptr, 0);
      return true;
    case 'l':
      *static_cast<int64_t*>(output) =
          var ? static_cast<int64_t>(var->value) : static_cast<int64_t>(crt::strtol32(text, nullptr, 0));
      return true;
    case 'q':
      *static_cast<uint64_t*>(output) = var ? var->value : static_cast<uint64_t>(crt::strtoul32(text, nullptr, 0));
      return true;
    // A variable's bytes are reinterpreted, not converted, so it has to have been stored as a
    // float for 'f' to give its value.
    case 'f':
      *static_cast<float*>(output) =
          var ? std::bit_cast<float>(var->Low32()) : static_cast<float>(crt::strtod(text, nullptr));
      return true;
    case 'd':
      *static_cast<double*>(output) = var ? std::bit_cast<double>(var->value) : crt::strtod(text, nullptr);
      return true;
    case 's': *static_cast<std::string*>(output) = var ? var->text : field; return true;
    case 'c': *static_cast<float*>(output) = m_calc.Evaluate(field); return true;
    default: return false;
  }
}

// A format letter reads one field, and a number after it repeats it: "sf3" reads a string and
// three floats. The result is the number of successful conversions.
int h_pdfile::ScanV(std::string_view text, std::string_view format_view, void* const* outputs, size_t count) {
  std::string format(format_view);
  size_t fi = 0;
  void* const* array = nullptr;
  if (!format.empty() && format[0] == '#') {
    fi = 1;
    // With a leading '#', outputs[0] is itself an array of pointers. Its length is not known here,
    // so it needs an entry for each field that is read.
    array = count > 0 ? static_cast<void* const*>(outputs[0]) : nullptr;
  }
  if (text.empty()) return 0;
  std::string rest(text), field;
  int converted = 0;
  uint32_t pending = 0;
  char letter = 0;
  size_t field_no = 0;
  for (;;) {
    if (pending == 0) {
      if (fi >= format.size()) break;
      letter = format[fi++];
      pending = 1;
      if (fi < format.size() && format[fi] >= '0' && format[fi] <= '9') {
        const char* start = format.c_str() + fi;
        const char* end = start;
        uint32_t n = crt::strtoul32(start, &end, 0);
        fi += static_cast<size_t>(end - start);
        if (end == start) ++fi;  // not reachable with a digit, kept for safety
        pending = n ? n : 1;
      }
    }
    NextToken(rest, field, ",", " \t");
    --pending;
    void* out = nullptr;
    if (array)
      out = array[field_no];
    else if (field_no < count)
      out = outputs[field_no];
    ++field_no;
    if (out && Convert(field, std::string_view(&letter, 1), out)) ++converted;
    if (rest.empty()) break;
  }
  return converted;
}

int h_pdfile::ReadKeys(const t_pd_block* block, int count, const t_pd_key* keys, void* const* outputs) {
  std::string value;
  for (int i = 0; i < count; ++i) {
    if (!outputs[i]) continue;
    // A missing key leaves its output unchanged, so defaults can be set beforehand. The return
    // value is count, not the number of keys found.
    if (FindKey(block, keys[i].key, &value)) Convert(value, keys[i].letters, outputs[i]);
  }
  return count;
}

// ---- the variables block -----------------------------------------------------------------

void h_pdfile::AddVar(const t_var& var) {
  // m_vars serves Convert, and m_calc serves expressions. Both replace an older value, so a file
  // can redefine a constant.
  m_vars.insert_or_assign(var.name, var);
  m_calc.SetVar(var);
}

void h_pdfile::InitConstants() {
  // The type names are variables holding their codes, so when ReadVars reads the type field with
  // 'u', "t_float32" gives 4.
  static const struct {
    const char* name;
    uint32_t type;
    uint32_t bits;
  } constants[] = {
      {"t_dword", t_dword, 0}, {"t_qword", t_dword, 1},   {"t_bool", t_dword, 0},    {"t_int32", t_dword, 2},
      {"t_int64", t_dword, 3}, {"t_float32", t_dword, 4}, {"t_float64", t_dword, 5}, {"t_string", t_dword, 6},
      {"t_calc", t_dword, 7},  {"true", t_dword, 1},      {"false", t_dword, 0},     {"pi", t_float32, 0x40490FDB},
  };
  for (const auto& c : constants) AddVar(t_var(c.name, c.type, &c.bits));
}

void h_pdfile::ReadVars(const t_pd_block* block) {
  InitConstants();
  if (block->count < 4) return;
  size_t end = std::min(m_statements.size(), block->first + block->count - 1);
  for (size_t i = block->first + 2; i < end; ++i) {
    const std::string& statement = m_statements[i].text;
    // Each statement starts from a fresh record: name, type code and value.
    t_var var;
    // Two scans are needed: this one finds the type, whose letter then completes the format for
    // the second. For "speed, t_float32, 2.5" it gives "speed" and 4.
    Scan(statement, "su", &var.name, &var.type);
    if (var.type > 7) var.type = t_dword;
    const char letter = TypeLetter(var.type);
    const char format[] = {'s', 'u', letter, 0};
    // The value is read into an object of its letter's kind and stored as its bytes.
    auto read = [&](auto value) {
      Scan(statement, format, &var.name, nullptr, &value);
      // A 4-byte value overwrites only half of the 8 bytes, so the rest is zeroed first.
      var.value = 0;
      std::memcpy(&var.value, &value, sizeof value);
    };
    switch (letter) {
      case 's': Scan(statement, format, &var.name, nullptr, &var.text); break;
      case 'q': read(uint64_t{0}); break;
      case 'l': read(int64_t{0}); break;
      case 'd': read(0.0); break;
      case 'i': read(int32_t{0}); break;
      case 'f':
      case 'c': read(0.0f); break;
      default: read(uint32_t{0}); break;
    }
    // Adding each variable at once lets later statements of the block use it, in a plain field or
    // in an expression.
    AddVar(var);
  }
}
