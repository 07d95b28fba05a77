/*
 * Evaluates arithmetic expressions given as text and returns one float. Evaluate lowercases the
 * text, cuts it into tokens, pushes numbers and variables onto m_values and keeps operators
 * waiting on m_ops until priority or a closing parenthesis releases them to Apply, which replaces
 * operands by a result. The position of an entry in OPS is its id, and Apply switches on that same
 * number, so table and switch must change together. The lowercased text and both stacks are
 * members reused between calls, so one object can serve only one evaluation at a time.
 */
#include "h_calc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "crt32.h"
#include "utils.h"

namespace {

struct t_op_def {
  const char* name;
  int32_t priority;
};

// Index = id. Entry 0 holds a blank, so no token matches it.
constexpr std::array<t_op_def, h_calc::OP_COUNT> OPS = {{
    {"( ", 1},     {"+", 3},     {"-", 3},    {"*", 4},     {"/", 4},    {"**", 5},    {"sin", 6},   {"cos", 6},
    {"tan", 6},    {"atan", 6},  {"!", 7},    {"||", 1},    {"&&", 1},   {"==", 1},    {"<", 1},     {">", 1},
    {"<=", 1},     {">=", 1},    {"!=", 1},   {"--", 8},    {"++", 8},   {"%", 4},     {"abs", 6},   {"sgn", 6},
    {"ln", 6},     {"exp", 6},   {"lg", 6},   {"acos", 6},  {"asin", 6}, {"ceil", 6},  {"neg", 6},   {"cosh", 6},
    {"finite", 6}, {"floor", 6}, {"mod", 6},  {"expon", 6}, {"mant", 6}, {"hypot", 6}, {"isnan", 6}, {"exp2", 6},
    {"max", 6},    {"min", 6},   {"frac", 6}, {"cint", 6},  {"rand", 6}, {"srand", 6}, {"sinh", 6},  {"sqrt", 6},
    {"tanh", 6},   {"^^", 1},    {"pow2", 6}, {"round", 6},
}};

// Names of up to 8 bytes packed into an integer, for a binary search over the table.
bool pack(std::string_view s, uint64_t* key) {
  if (s.empty() || s.size() > 8) return false;
  uint64_t k = 0;
  // The length goes into the low byte, which keeps names of different lengths apart: "ln" packs to
  // 0x6C6E02. With 8 characters the first one is shifted out, which cannot cause a false match
  // while no table name is that long; the longest, "finite", has 6.
  for (char c : s) k = (k << 8) | static_cast<unsigned char>(c);
  *key = (k << 8) | s.size();
  return true;
}

struct t_op_key {
  uint64_t key;
  int32_t id;
};

const std::array<t_op_key, h_calc::OP_COUNT>& sorted_ops() {
  // The lambda runs once, at the first call, because the table is a local static; later calls
  // return the same sorted array.
  static const std::array<t_op_key, h_calc::OP_COUNT> table = [] {
    std::array<t_op_key, h_calc::OP_COUNT> t{};
    for (int i = 0; i < h_calc::OP_COUNT; ++i) {
      pack(OPS[i].name, &t[i].key);
      t[i].id = i;
    }
    // FindOp's binary search compares the same packed keys, so this order and its comparison must
    // stay alike.
    std::sort(t.begin(), t.end(), [](const t_op_key& a, const t_op_key& b) { return a.key < b.key; });
    return t;
  }();
  return table;
}

// The ids of the one-character operators, by character.
struct t_single_ops {
  int8_t id[256] = {};
  constexpr t_single_ops() {
    // Entry 0 is left out because id 0 means not found.
    for (int i = 1; i < h_calc::OP_COUNT; ++i)
      if (OPS[i].name[0] != 0 && OPS[i].name[1] == 0)
        id[static_cast<unsigned char>(OPS[i].name[0])] = static_cast<int8_t>(i);
  }
};
constexpr t_single_ops SINGLE_OPS;

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }
constexpr bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }

struct t_char_classes {
  bool op[256] = {};
  constexpr t_char_classes() {
    // The blank counts as an operator character, so a run such as "+ " is read in one go and
    // trimmed before the lookup. Parentheses are absent, so they end a run.
    for (char c : std::string_view("`~!@#$%^&*-+=|\\/?>< ")) op[static_cast<unsigned char>(c)] = true;
  }
};
constexpr t_char_classes CHAR_CLASSES;
bool is_op_char(char c) { return CHAR_CLASSES.op[static_cast<unsigned char>(c)]; }

// The truth of a value: its integer part, truncated toward zero as a 32-bit integer, is not 0.
bool truth(float x) { return crt::trunc_to_int32(x) != 0; }
float boolf(bool b) { return b ? 1.0f : 0.0f; }

}  // namespace

int h_calc::GetOp(int index, t_calc_op* out) {
  if (out && index >= 0 && index < OP_COUNT) {
    out->name = OPS[index].name;
    out->priority = OPS[index].priority;
    out->id = index;
  }
  return OP_COUNT;
}

int h_calc::FindOp(std::string_view name, int* id) {
  if (name.size() == 1) {
    int found = SINGLE_OPS.id[static_cast<unsigned char>(name[0])];
    if (id) *id = found;
    // Priorities in the table run from 1 to 8, so 0 can stand for a miss.
    return found ? OPS[found].priority : 0;
  }
  uint64_t key;
  if (pack(name, &key)) {
    const auto& t = sorted_ops();
    auto it = std::lower_bound(t.begin(), t.end(), key, [](const t_op_key& e, uint64_t k) { return e.key < k; });
    if (it != t.end() && it->key == key) {
      if (id) *id = it->id;
      return OPS[it->id].priority;
    }
  }
  if (id) *id = 0;
  return 0;
}

std::string_view h_calc::NextToken(std::string_view& text, t_token_kind* kind) {
  int priority, id;
  return Token(text, kind, &priority, &id);
}

// NextToken, trimmed of blanks and tabs, with the priority and id of an operator.
std::string_view h_calc::Token(std::string_view& text, t_token_kind* kind, int* priority, int* id) {
  for (;;) {
    size_t i = 0;
    while (i < text.size() && is_separator(text[i])) ++i;
    text.remove_prefix(i);
    if (text.empty()) {
      *kind = TK_END;
      return {};
    }
    char c = text[0];
    size_t n = 0;
    if (is_digit(c) || c == '.') {
      *kind = TK_NUMBER;
      while (n < text.size() && is_name_char(text[n])) ++n;
    } else if (c == '(' || c == ')') {
      *kind = c == '(' ? TK_OPEN : TK_CLOSE;
      n = 1;
    } else if (is_op_char(c)) {
      *kind = TK_OPERATOR;
      while (n < text.size() && is_op_char(text[n])) ++n;
      // The returned view still carries the run's blanks; only the lookup sees it trimmed.
      std::string_view token = text.substr(0, n);
      text.remove_prefix(n);
      *priority = FindOp(Trimmed(token, " \t"), id);
      return token;
    } else {
      while (n < text.size() && is_name_char(text[n])) ++n;
      if (n == 0) {
        // A character that begins no token (a quote, a byte above 127): skip it.
        text.remove_prefix(1);
        continue;
      }
      *priority = FindOp(text.substr(0, n), id);
      *kind = *priority ? TK_OPERATOR : TK_NAME;
    }
    std::string_view token = text.substr(0, n);
    text.remove_prefix(n);
    return token;
  }
}

void h_calc::SetVar(const t_var& variable) {
  auto it = m_vars.find(variable.name);
  if (it != m_vars.end())
    it->second = variable;
  else
    m_vars.emplace(variable.name, variable);
}

// The pointer leads into the map, so it stays usable while other variables are added, and ends
// with ClearVars.
const t_var* h_calc::FindVar(std::string_view name) const {
  auto it = m_vars.find(name);
  return it == m_vars.end() ? nullptr : &it->second;
}

void h_calc::PushOperand(std::string_view token) {
  if (!token.empty() && (is_digit(token[0]) || token[0] == '.')) {
    // Only the token is converted, so "1e" of "1e-5" reads 1.
    double v = 0;
    if (token.size() <= 15) {
      // Plain decimal digits: the integer is exact in a double, so this equals the full parse.
      uint64_t n = 0;
      size_t i = 0;
      while (i < token.size() && is_digit(token[i])) n = n * 10 + static_cast<uint64_t>(token[i++] - '0');
      if (i == token.size()) {
        Push(static_cast<float>(static_cast<double>(n)));
        return;
      }
    }
    // In its default format from_chars would stop at the 'x' and give 0, so hexadecimal text goes
    // to crt::strtod.
    bool hex = token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    if (!hex) {
      auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      if (r.ec == std::errc::invalid_argument) v = 0;  // "." alone
      // from_chars leaves v unchanged when the value is out of range, as with "1e999", so
      // crt::strtod decides the result then.
      if (r.ec != std::errc::result_out_of_range) {
        Push(static_cast<float>(v));
        return;
      }
    }
    char buf[64];
    // The token is a view into longer text and has no terminator of its own. Up to 63 characters
    // are copied to the stack with one added, longer ones into a string.
    if (token.size() < sizeof buf) {
      std::copy(token.begin(), token.end(), buf);
      buf[token.size()] = 0;
      v = crt::strtod(buf, nullptr);
    } else {
      std::string s(token);
      v = crt::strtod(s.c_str(), nullptr);
    }
    Push(static_cast<float>(v));
    return;
  }
  const t_var* var = FindVar(token);
  Push(var ? var->AsFloat() : 0.0f);
}

// An operator waits until one of equal or lower priority follows. For "2+3*4", '*' (4) is stacked
// above '+' (3); at the end '*' gives 12 and '+' gives 14.
float h_calc::Evaluate(std::string_view expression) {
  m_lower.resize(expression.size());
  std::ptrdiff_t balance = 0;
  for (size_t i = 0; i < expression.size(); ++i) {
    char c = expression[i];
    balance += (c == '(') - (c == ')');
    // The function names in the table are lower case, so "SIN" must be folded to match. A variable
    // is found from here only if its stored name has no capitals.
    m_lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  // Only totals are compared: ")(" passes, and the loops below cope with it because they test
  // m_ops for being empty.
  if (balance != 0) return 0.0f;
  m_values.clear();
  m_ops.clear();

  std::string_view text = m_lower;
  t_token_kind kind = TK_NAME;
  while (!text.empty() && kind != TK_END) {
    int priority = 0, id = 0;
    std::string_view token = Token(text, &kind, &priority, &id);
    switch (kind) {
      case TK_NUMBER:
      case TK_NAME: PushOperand(token); break;
      // The open entry stops the loops below, so operators inside parentheses cannot release those
      // outside.
      case TK_OPEN: m_ops.push_back({1, 0, true}); break;
      case TK_CLOSE:
        while (!m_ops.empty() && !m_ops.back().open) {
          int id = m_ops.back().id;
          m_ops.pop_back();
          Apply(id);
        }
        // This drops the matching '(' unapplied. A function stacked below it is applied later, to
        // the values left from inside: for "max(1,2)" both 1 and 2 are on m_values by then.
        if (!m_ops.empty()) m_ops.pop_back();
        break;
      case TK_OPERATOR: {
        // Comparing with >= makes equal priorities work from left to right: "8-3-2" gives 3 and
        // "2**3**2" gives 64.
        while (!m_ops.empty() && !m_ops.back().open && m_ops.back().priority >= priority) {
          int top = m_ops.back().id;
          m_ops.pop_back();
          Apply(top);
        }
        m_ops.push_back({priority, id, false});
        break;
      }
      case TK_END: break;
    }
  }
  while (!m_ops.empty()) {
    t_pending p = m_ops.back();
    m_ops.pop_back();
    if (!p.open) Apply(p.id);
  }
  // Values that no operator consumed are ignored: "1 2" returns 2.
  float result = m_values.empty() ? 0.0f : m_values.back();
  m_values.clear();
  return result;
}

void h_calc::Apply(int id) {
  // n is the count before the operation, so after the pop in binary the index n - 2 is the new
  // top.
  const size_t n = m_values.size();
  // Operands: x (or b) is the top value, a the one below it.
  auto unary = [&](auto f) {
    if (n >= 1) m_values[n - 1] = f(m_values[n - 1]);
  };
  auto binary = [&](auto f) {
    if (n >= 2) {
      float b = m_values[n - 1];
      m_values.pop_back();
      m_values[n - 2] = f(m_values[n - 2], b);
    }
  };
  // The functions compute in double precision and round the result to float.
  auto fn = [&](double (*f)(double)) { unary([f](float x) { return static_cast<float>(f(x)); }); };

  switch (id) {
    case 0:  // "(" and operators that are not in the table
      break;
    case 1: binary([](float a, float b) { return a + b; }); break;
    case 2:
      // With one value on the stack '-' is a sign: "-5+3" negates 5 first, because '+' has the
      // same priority, and gives -2.
      if (n == 1)
        m_values[0] = -m_values[0];
      else
        binary([](float a, float b) { return a - b; });
      break;
    case 3: binary([](float a, float b) { return a * b; }); break;
    case 4: binary([](float a, float b) { return a / b; }); break;
    case 5: binary([](float a, float b) { return static_cast<float>(std::pow(double(a), double(b))); }); break;
    case 6: fn(std::sin); break;
    case 7: fn(std::cos); break;
    case 8: fn(std::tan); break;
    case 9: fn(std::atan); break;
    case 10: unary([](float x) { return boolf(!truth(x)); }); break;
    // Both sides count by their integer part, so "0.5||0" gives 0.
    case 11: binary([](float a, float b) { return boolf(truth(a) || truth(b)); }); break;
    case 12: binary([](float a, float b) { return boolf(truth(a) && truth(b)); }); break;
    case 13: binary([](float a, float b) { return boolf(a == b); }); break;
    case 14: binary([](float a, float b) { return boolf(a < b); }); break;
    case 15: binary([](float a, float b) { return boolf(a > b); }); break;
    case 16: binary([](float a, float b) { return boolf(a <= b); }); break;
    case 17: binary([](float a, float b) { return boolf(a >= b); }); break;
    case 18: binary([](float a, float b) { return boolf(a != b); }); break;
    case 19: unary([](float x) { return x - 1.0f; }); break;
    case 20: unary([](float x) { return x + 1.0f; }); break;
    case 21:
      binary([](float a, float b) {
        // Both operands lose their fraction first: 7.9 and 3.9 become 7 and 3, which gives 1. Case
        // 34 keeps the fractions.
        int32_t ia = crt::trunc_to_int32(a), ib = crt::trunc_to_int32(b);
        // A zero divisor, or the smallest integer by -1, gives 0 instead of a trap.
        if (ib == 0 || (ib == -1 && ia == INT32_MIN)) return 0.0f;
        return static_cast<float>(ia % ib);
      });
      break;
    case 22: unary([](float x) { return std::fabs(x); }); break;
    case 23: unary([](float x) { return (!std::isnan(x) && std::signbit(x)) ? -1.0f : 1.0f; }); break;
    case 24: fn(std::log); break;
    case 25: fn(std::exp); break;
    case 26: fn(std::log10); break;
    case 27: fn(std::acos); break;
    case 28: fn(std::asin); break;
    case 29: fn(std::ceil); break;
    case 30: unary([](float x) { return -x; }); break;
    case 31: fn(std::cosh); break;
    case 32: unary([](float x) { return boolf(std::isfinite(x)); }); break;
    case 33: fn(std::floor); break;
    case 34: binary([](float a, float b) { return static_cast<float>(std::fmod(double(a), double(b))); }); break;
    case 35:
      unary([](float x) {
        int e = 0;
        // frexp splits x into a fraction from 0.5 up to 1 and a power of two. As 8 is 0.5 times 2
        // to the power 4, this case yields 4 and the next one 0.5.
        std::frexp(double(x), &e);
        return static_cast<float>(e);
      });
      break;
    case 36:
      unary([](float x) {
        int e = 0;
        return static_cast<float>(std::frexp(double(x), &e));
      });
      break;
    case 37:
      // Squaring in double precision keeps large operands from overflowing: 1e30 squared is beyond
      // a float but not a double.
      binary([](float a, float b) { return static_cast<float>(std::sqrt(double(a) * a + double(b) * b)); });
      break;
    case 38: unary([](float x) { return boolf(std::isnan(x)); }); break;
    // For 8 logb gives 3, one less than the frexp exponent of case 35.
    case 39: fn(std::logb); break;
    case 40: binary([](float a, float b) { return a > b ? a : b; }); break;
    case 41: binary([](float a, float b) { return a < b ? a : b; }); break;
    case 42: unary([](float x) { return static_cast<float>(double(x) - std::fabs(std::trunc(double(x)))); }); break;
    case 43: unary([](float x) { return static_cast<float>(crt::trunc_to_int32(x)); }); break;
    case 44: unary([](float x) { return static_cast<float>(double(x) * crt::rand() / 32767.0); }); break;
    case 45:
      unary([](float x) {
        crt::srand(static_cast<uint32_t>(crt::trunc_to_int32(x)));
        return x;
      });
      break;
    case 46: fn(std::sinh); break;
    case 47: fn(std::sqrt); break;
    case 48: fn(std::tanh); break;
    // This one compares with 0.0 instead of using truth, so 0.5 counts as true here.
    case 49: binary([](float a, float b) { return boolf((a != 0.0f) != (b != 0.0f)); }); break;
    case 50: unary([](float x) { return static_cast<float>(double(x) * x); }); break;
    case 51:
      unary([](float x) {
        // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3, because a shift of 0.5 in
        // the sign's direction comes before the truncation.
        double v = x;
        return static_cast<float>(crt::trunc_to_int32(v < 0 ? v - 0.5 : v + 0.5));
      });
      break;
    default: break;
  }
}
