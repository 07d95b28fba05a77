// The calc evaluator: priorities, the stack quirks of '-' and unknown operators, functions and
// variables.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "crt32.h"
#include "h_calc.h"

namespace {

// Feeds expressions to h_calc and compares the results, odd ones included, so that existing
// expressions keep their value. Evaluate cuts the text into tokens with NextToken, looks operators
// up by name and priority, and works on a stack of values; the tests check the tokens and lookups
// on their own as well. Variables set on a calculator stay until replaced or cleared, while values
// left by one expression must not reach the next, which is why most tests reuse one h_calc.
struct t_case {
  const char* expr;
  float want;
};

TEST(CalcTest, OperatorTable) {
  h_calc calc;
  // Equal priorities group from the left: 2 ** 3 ** 2 is 8 ** 2 = 64. A number token swallows
  // letters, so "1e-5" is 1 - 5 = -4. Operator characters join across spaces, so "- -" is one
  // unknown operator and "2 - -3" leaves 3. A minus right after a function name is not its
  // argument's sign: floor(-1.2) is -2 but floor -1.2 stays -1.2. % works on truncated operands:
  // 7.9 % 2.9 is 7 % 2 = 1.
  t_case cases[] = {
      {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},
      {"2 ** 3 ** 2", 64},
      {"-5", -5},
      {"3 - (-5)", 2},
      {"3-(-5)", 2},
      {"(1 == 1) * 3", 3},
      {"2 - -3", 3},
      {"1e-5", -4},
      {"1e5", 100000},
      {"2pi", 2},
      {"SIN(0)", 0},
      {"(1", 0},
      {")(", 0},
      {"", 0},
      {"0.5 && 1", 0},
      {"0.5 ^^ 0", 1},
      {"round(-2.5)", -3},
      {"round(2.5)", 3},
      {"cint(-2.5)", -2},
      {"sgn(0)", 1},
      {"sgn(-0)", -1},
      {"sgn -3", -3},
      {"sgn(-3)", -1},
      {"max 3, 4", 4},
      {"max(3, 4)", 4},
      {"min(3, 4)", 3},
      {"sin 0 * 2", 0},
      {"cos 0 * 2", 2},
      {"10 / 4", 2.5f},
      {"7 % 3", 1},
      {"-7 % 3", -1},
      {"7 % 0", 0},
      {"7.9 % 2.9", 1},
      {"mod(7, 4)", 3},
      {"5++", 6},
      {"--5", 4},
      {"!0", 1},
      {"!0.5", 1},
      {"!2", 0},
      {"1 || 0", 1},
      {"0 || 0.9", 0},
      {"2 < 3", 1},
      {"3 <= 3", 1},
      {"3 >= 4", 0},
      {"3 > 2", 1},
      {"3 != 3", 0},
      {"frac(2.5)", 0.5f},
      {"frac(-2.5)", -4.5f},
      {"abs(-2)", 2},
      {"neg 2", -2},
      {"pow2 3", 9},
      {"sqrt 16", 4},
      {"hypot(3, 4)", 5},
      {"expon 8", 4},
      {"mant 8", 0.5f},
      {"exp2 8", 3},
      {"expon 0", 0},
      {"ceil 1.2", 2},
      {"floor(-1.2)", -2},
      {"floor -1.2", -1.2f},
      {"lg 1000", 3},
      {"ln 1", 0},
      {"exp 0", 1},
      {"finite(1/0)", 0},
      {"isnan(0/0)", 1},
      {"1 + 2 = 3", 3},
      {"1 + 2 =", 3},
      {"2 * (3 + 4) - 1", 13},
      {"1 + + 2", 2},
      {"8 / 2 / 2", 2},
      {"1, 2; 3", 3},
      {"\"5\"", 5},
      {"4 \xE9 2", 2},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(calc.Evaluate(c.expr), c.want) << c.expr;
  // A NaN compares false except for !=.
  EXPECT_FLOAT_EQ(calc.Evaluate("(0/0) == (0/0)"), 0);
  EXPECT_FLOAT_EQ(calc.Evaluate("(0/0) != 1"), 1);
  EXPECT_TRUE(std::isinf(calc.Evaluate("1/0")));
}

TEST(CalcTest, TokensAndLookups) {
  // The return value is the size of the table, so valid ids run from 0 to 51.
  EXPECT_EQ(h_calc::GetOp(0, nullptr), 52);
  t_calc_op op;
  h_calc::GetOp(11, &op);
  EXPECT_EQ(op.name, "||");
  EXPECT_EQ(op.priority, 1);
  h_calc::GetOp(51, &op);
  EXPECT_EQ(op.name, "round");
  EXPECT_EQ(op.id, 51);
  int id = -1;
  // FindOp returns the priority, with 0 for an unknown name. The id cannot tell the two apart,
  // since 0 is also the id of "(".
  EXPECT_EQ(h_calc::FindOp("**", &id), 5);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(h_calc::FindOp("( ", &id), 1);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(h_calc::FindOp("- -", &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(h_calc::FindOp("=", nullptr), 0);
  EXPECT_EQ(h_calc::FindOp("averyverylongname", &id), 0);

  // NextToken removes what it returns from the front of text, so these calls depend on their
  // order. A word is an operator if the table has it, as sin, and otherwise a name.
  std::string_view text = " ,2.5e3x+ -sin(a_b.c)";
  h_calc::t_token_kind kind;
  EXPECT_EQ(h_calc::NextToken(text, &kind), "2.5e3x");
  EXPECT_EQ(kind, h_calc::TK_NUMBER);
  EXPECT_EQ(h_calc::NextToken(text, &kind), "+ -");
  EXPECT_EQ(kind, h_calc::TK_OPERATOR);
  EXPECT_EQ(h_calc::NextToken(text, &kind), "sin");
  EXPECT_EQ(kind, h_calc::TK_OPERATOR);
  EXPECT_EQ(h_calc::NextToken(text, &kind), "(");
  EXPECT_EQ(kind, h_calc::TK_OPEN);
  EXPECT_EQ(h_calc::NextToken(text, &kind), "a_b.c");
  EXPECT_EQ(kind, h_calc::TK_NAME);
  EXPECT_EQ(h_calc::NextToken(text, &kind), ")");
  EXPECT_EQ(kind, h_calc::TK_CLOSE);
  EXPECT_EQ(h_calc::NextToken(text, &kind), "");
  EXPECT_EQ(kind, h_calc::TK_END);
}

TEST(CalcTest, Variables) {
  h_calc calc;
  EXPECT_FLOAT_EQ(calc.Evaluate("pi * 2"), 0);
  // 0x40490FDB is the bit pattern of the float nearest to pi; the variable is read through the
  // pointer according to its type.
  uint32_t pi_bits = 0x40490FDB;
  calc.SetVar(t_var("pi", t_float32, &pi_bits));
  EXPECT_EQ(calc.Evaluate("pi * 2"), 6.2831855f);
  EXPECT_EQ(calc.Evaluate("PI * 2"), 6.2831855f);  // the expression is lower-cased

  uint32_t five = 5;
  calc.SetVar(t_var("Big", t_dword, &five));
  EXPECT_EQ(calc.Evaluate("Big + 1"), 1);  // a name with capitals is never found
  int32_t minus = -3;
  calc.SetVar(t_var("m", t_int32, &minus));
  EXPECT_EQ(calc.Evaluate("m * 2"), -6);
  uint32_t big = 0xFFFFFFFF;
  calc.SetVar(t_var("u", t_dword, &big));
  // A float has 24 significant bits, so 4294967295 rounds up to 4294967296. Read as signed it
  // would be -1.
  EXPECT_EQ(calc.Evaluate("u"), 4294967296.0f);
  int64_t q = -1;
  calc.SetVar(t_var("q", t_qword, &q));
  EXPECT_EQ(calc.Evaluate("q"), -1);  // a qword reads as a signed 64-bit value
  double d = 0.25;
  calc.SetVar(t_var("d", t_float64, &d));
  EXPECT_EQ(calc.Evaluate("d * 4"), 1);
  std::string s = "12";
  calc.SetVar(t_var("s", t_string, &s));
  // The string variable counts as 0, not 12.
  EXPECT_EQ(calc.Evaluate("s + 1"), 1);
  calc.SetVar(t_var("m", t_int32, &five));
  EXPECT_EQ(calc.Evaluate("m"), 5);  // replaced
  calc.ClearVars();
  EXPECT_EQ(calc.Evaluate("m"), 0);
}

TEST(CalcTest, MalformedExpressionLeavesNothingBehind) {
  h_calc calc;
  EXPECT_EQ(calc.Evaluate("1 2 3 +"), 5);  // values left below the result are discarded
  EXPECT_EQ(calc.Evaluate("7"), 7);
  EXPECT_EQ(calc.Evaluate("* 2"), 2);  // too few values: the stack is kept
  EXPECT_EQ(calc.Evaluate("sin"), 0);
  EXPECT_EQ(calc.Evaluate("-"), 0);
  EXPECT_EQ(calc.Evaluate("()"), 0);
  EXPECT_EQ(calc.Evaluate("(((((2)))))"), 2);
  // This is the smallest 32-bit integer modulo -1, whose quotient does not fit in an int; a plain
  // C++ % would be undefined here.
  EXPECT_EQ(calc.Evaluate("(0 - 2147483648) % (0 - 1)"), 0);
  EXPECT_EQ(calc.Evaluate("1 ; 2 )"), 0);
}

TEST(CalcTest, RandUsesTheProcessGenerator) {
  h_calc calc;
  EXPECT_EQ(calc.Evaluate("srand 1"), 1);
  // With the argument equal to the generator's maximum, the scaled result is the raw number: 41
  // and 18467 are the first two after seed 1.
  float r1 = calc.Evaluate("rand 32767");
  float r2 = calc.Evaluate("rand(32767)");
  EXPECT_EQ(r1, 41);
  EXPECT_EQ(r2, 18467);
  for (int i = 0; i < 1000; ++i) {
    float r = calc.Evaluate("rand 1");
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 1);
  }
  // Seeding again restarts the sequence, however many numbers were drawn in between.
  calc.Evaluate("srand 1");
  EXPECT_EQ(calc.Evaluate("rand 32767"), 41);
}

}  // namespace
