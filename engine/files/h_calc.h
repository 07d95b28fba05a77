// The calc expression evaluator of parameter files: tokens, an operator stack ordered by
// priority and a stack of float values, with 51 operators and functions and named variables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "t_var.h"

// One entry of the operator table.
struct t_calc_op {
  std::string name;
  int32_t priority = 0;  // higher binds tighter
  int32_t id = 0;        // the entry's index, and the operation that applies it
};

class h_calc {
 public:
  enum t_token_kind { TK_END, TK_NUMBER, TK_NAME, TK_OPEN, TK_CLOSE, TK_OPERATOR };
  static constexpr int OP_COUNT = 52;

  // The expression's value; 0 when its '(' and ')' do not balance or it leaves no value.
  float Evaluate(std::string_view expression);
  // Stores a copy under the variable's name, replacing an earlier one.
  void SetVar(const t_var& variable);
  void ClearVars() { m_vars.clear(); }
  const t_var* FindVar(std::string_view name) const;

  // The table size (52); copies entry index into out when 0 <= index < 52.
  static int GetOp(int index, t_calc_op* out);
  // The priority of the entry whose name equals name, with its id; 0 and id 0 when none does.
  static int FindOp(std::string_view name, int* id);
  // Removes the next token from the front of text and returns it. Blanks, tabs, ',' and ';'
  // separate tokens; a character that begins no token is skipped. A function name is
  // TK_OPERATOR, any other name TK_NAME.
  static std::string_view NextToken(std::string_view& text, t_token_kind* kind);

  // Pushes a number token's value (decimal floating-point text, leading valid part) or a
  // variable's value (0 when there is no such variable).
  void PushOperand(std::string_view token);
  // Applies the operation of an operator id to the value stack. An operation that finds too few
  // values leaves the stack as it is (except '-', which negates a single value).
  void Apply(int id);

 private:
  struct t_pending {
    int32_t priority;
    int32_t id;
    bool open;  // a "(" entry
  };
  void Push(float v) { m_values.push_back(v); }
  static std::string_view Token(std::string_view& text, t_token_kind* kind, int* priority, int* id);

  std::vector<float> m_values;
  std::vector<t_pending> m_ops;
  std::string m_lower;
  std::map<std::string, t_var, std::less<>> m_vars;
};
