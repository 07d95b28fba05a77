// Statements, placeholders and the two procedures that turn statements into templates.
#include "script/script_template.h"

#include "crt32.h"
#include "utils.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// White space as the C runtime's number conversion skips it.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string to_cp1251(std::u16string_view wide) {
  std::string text;
  FromWide(text, wide);
  return text;
}

// The labels the editor writes, converted once.
const std::string& number_label() {
  static const std::string label = to_cp1251(u"Число_");
  return label;
}
const std::string& text_label() {
  static const std::string label = to_cp1251(u"Строка_");
  return label;
}
const std::string& param_label() {
  static const std::string label = to_cp1251(u"Параметр_");
  return label;
}

// The placeholder made for one field of a block template, without its separator.
std::string block_placeholder(std::string_view field, int n) {
  // Only the field's last word counts: its text after its last blank.
  size_t blank = field.rfind(' ');
  std::string_view text = blank == std::string_view::npos ? field : field.substr(blank + 1);
  std::string number = std::to_string(n);
  // A field "Road 12" with n = 3 becomes a number placeholder labelled with 3. Zero and text
  // without a leading number both give 0 here and go on to word_kind.
  if (script_number(text) != 0) return "%n(-4000-4000)[" + number_label() + number + "]";
  t_field_kind kind = word_kind(text);
  // read_placeholder takes the kind back from the single character before the '[', so kinds
  // written here must stay within 0 to 9.
  if (kind != FK_STRING)
    return "%e" + std::to_string(int(kind)) + "[" + std::string(script_section(kind)) + "_" + number + "]";
  return "%s[" + text_label() + number + "]";
}

// Appends every statement, its fields replaced by what make gives for (field, n), and the tail.
template <class Make>
std::string make_template(std::string_view body, Make make) {
  t_script_body read = read_statements(body);
  std::string out;
  // Counts fields through the whole body without restarting at a statement: "A=1,2;B=x;" numbers
  // them 1, 2 and 3.
  int n = 1;
  for (const t_script_statement& statement : read.statements) {
    if (statement.key.empty()) {
      out += statement.text;
      continue;
    }
    out += statement.key;
    for (size_t i = 0; i < statement.fields.size(); ++i) {
      out += make(statement.fields[i], n++);
      // The fields hold no separators, so they are put back here. A statement with a key has at
      // least one field, even if empty, so its ';' is always written.
      out += i + 1 < statement.fields.size() ? ',' : ';';
    }
  }
  out += read.tail;
  return out;
}

}  // namespace

// Splits at every ';'. Text after the last one becomes the tail, which make_template copies
// unchanged, so an unterminated "A=1" gets no placeholder.
t_script_body read_statements(std::string_view body) {
  t_script_body read;
  size_t start = 0;
  for (size_t end = body.find(';'); end != std::string_view::npos; end = body.find(';', start)) {
    t_script_statement statement;
    statement.text = body.substr(start, end + 1 - start);
    size_t equals = statement.text.find('=');
    if (equals != std::string_view::npos) {
      statement.key = statement.text.substr(0, equals + 1);
      // The 2 stands for the '=' and the closing ';': "K=1,2;" has size 6 and '=' at 1, which
      // leaves 3 characters, "1,2". It cannot underflow, because the ';' always comes after the
      // '='.
      std::string_view rest = statement.text.substr(equals + 1, statement.text.size() - equals - 2);
      for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        statement.fields.push_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
      }
      // The rest after the last comma is a field even when empty: "K=;" gives one empty field and
      // "K=1,;" gives two.
      statement.fields.push_back(rest);
    }
    read.statements.push_back(statement);
    start = end + 1;
  }
  read.tail = body.substr(start);
  return read;
}

double script_number(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && is_space(text[i])) ++i;
  const size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" and "." give
  // 0.
  size_t digits = 0;
  for (; i < n && is_digit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.')
    for (++i; i < n && is_digit(text[i]); ++i) ++digits;
  if (digits == 0) return 0.0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
    // An exponent belongs to the number only if a digit follows: "1e3" is 1000, but "2e" and "2e+"
    // stop at 2.
    if (e < n && is_digit(text[e])) {
      while (e < n && is_digit(text[e])) ++e;
      i = e;
    }
  }
  // The text is now plain decimal, which the locale-independent conversion reads whole.
  std::string number(text.substr(start, i - start));
  return crt::strtod(number.c_str(), nullptr);
}

// Needs open at a '[' and close at a later ']'. The characters just before open decide the kind;
// whatever is neither "%s" nor "%e" plus one character counts as a number.
t_placeholder read_placeholder(std::string_view text, size_t open, size_t close) {
  t_placeholder p;
  p.label = text.substr(open + 1, close - open - 1);
  if (open >= 2 && text[open - 2] == '%' && text[open - 1] == 's') {
    p.kind = FK_STRING;
  } else if (open >= 3 && text[open - 3] == '%' && text[open - 2] == 'e') {
    // Not checked: a character other than a digit gives a kind outside 0 to 9.
    p.kind = static_cast<unsigned char>(text[open - 1]) - '0';
  } else {
    p.kind = FK_NUMBER;
    // The range stands between the '(' and the ')' right before the '['.
    if (open >= 1 && text[open - 1] == ')') {
      size_t paren = text.rfind('(', open - 1);
      if (paren != std::string_view::npos) {
        // In "%n(-4000-4000)[" paren is 2 and open is 14, so the 10 characters "-4000-4000" are
        // taken. The search ended at a ')', so paren is at most open - 2 and the length cannot go
        // below 0.
        std::string_view range = text.substr(paren + 1, open - 2 - paren);
        // The last dash splits the range, so the minimum may carry a sign: "-4000-4000" gives
        // -4000 and 4000.
        size_t dash = range.rfind('-');
        if (dash != std::string_view::npos) {
          p.has_range = true;
          p.min_text = range.substr(0, dash);
          p.max_text = range.substr(dash + 1);
          p.minimum = static_cast<float>(script_number(p.min_text));
          p.maximum = static_cast<float>(script_number(p.max_text));
        }
      }
    }
  }
  return p;
}

std::vector<t_placeholder> read_placeholders(std::string_view text) {
  std::vector<t_placeholder> found;
  size_t open = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') {
      // A later '[' replaces one still open, so "[a[b]" yields just "b". An unclosed '[' yields
      // nothing.
      open = i;
    } else if (text[i] == ']' && open != std::string_view::npos) {
      found.push_back(read_placeholder(text, open, i));
      // Forgetting the '[' makes a further ']' without its own opening plain text.
      open = std::string_view::npos;
    }
  }
  return found;
}

std::string make_block_template(std::string_view body) { return make_template(body, block_placeholder); }

// Ignores what the fields contain: "A=1,x;" becomes two "%s" placeholders numbered 1 and 2, with
// the key, comma and ';' kept.
std::string make_generic_template(std::string_view body) {
  return make_template(body, [](std::string_view, int n) { return "%s[" + param_label() + std::to_string(n) + "]"; });
}
