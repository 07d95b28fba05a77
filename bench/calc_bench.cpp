// Parsing and evaluating calc expressions as parameter files hold them.
//
// - CalcEvaluate: one expression of about twenty operators, evaluated again and again (its text
//   and every cache on its path stay hot).
// - CalcEvaluateMany: 400 distinct expressions of 5 to 40 operators over numbers, variables and
//   functions, cycled through in turn, as the values of a parameter file are read: each
//   evaluation meets a text it has not seen for 399 evaluations. Items are expressions.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "h_calc.h"

namespace {

void SetVars(h_calc& calc, float& speed) {
  static uint32_t pi_bits = 0x40490FDB;
  calc.SetVar(t_var("pi", t_float32, &pi_bits));
  calc.SetVar(t_var("speed", t_float32, &speed));
}

void BM_CalcEvaluate(benchmark::State& state) {
  h_calc calc;
  float speed = 12.5f;
  SetVars(calc, speed);
  const std::string expr =
      "(speed * 2 + 3.5) / 4 - sin(pi / 6) * max(1, 2) + (7 % 3) ** 2 - abs(-1.25) "
      "+ round(2.5) * (1 < 2) - sqrt 16 + cos 0 * 3 - 10 / 5";
  for (auto _ : state) benchmark::DoNotOptimize(calc.Evaluate(expr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcEvaluate);

// A random expression of about `ops` operators: operands are numbers of every written form and
// the two variables, joined by binary operators, some wrapped in a function or in brackets.
std::string RandomExpression(std::mt19937& rng, int ops) {
  static const char* const binary[] = {"+", "-", "*", "/", "%", "**", "<", ">", "<=", ">=", "==", "!="};
  static const char* const unary[] = {"sin", "cos", "sqrt", "abs", "round", "-"};
  static const char* const pair[] = {"max", "min"};
  auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
  auto operand = [&]() -> std::string {
    switch (rng() % 5) {
      case 0: return "speed";
      case 1: return "pi";
      case 2: return std::to_string(rng() % 1000);
      case 3: return std::to_string(rng() % 100) + "." + std::to_string(rng() % 1000);
      default: return std::to_string(rng() % 10) + ".5e" + std::to_string(rng() % 3);
    }
  };
  std::string text = operand();
  for (int i = 1; i < ops; ++i) {
    switch (rng() % 6) {
      case 0: text = std::string(pick(unary)) + "(" + text + ")"; break;
      case 1: text = std::string(pick(pair)) + "(" + text + ", " + operand() + ")"; break;
      case 2: text = "(" + text + ") " + pick(binary) + " " + operand(); break;
      default: text += std::string(" ") + pick(binary) + " " + operand(); break;
    }
  }
  return text;
}

void BM_CalcEvaluateMany(benchmark::State& state) {
  std::mt19937 rng(20);
  std::vector<std::string> exprs;
  size_t chars = 0;
  for (int i = 0; i < 400; ++i) {
    exprs.push_back(RandomExpression(rng, 5 + static_cast<int>(rng() % 36)));
    chars += exprs.back().size();
  }
  h_calc calc;
  float speed = 12.5f;
  SetVars(calc, speed);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calc.Evaluate(exprs[i]));
    if (++i == exprs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["distinct"] = static_cast<double>(exprs.size());
  state.counters["mean_chars"] = static_cast<double>(chars) / static_cast<double>(exprs.size());
}
BENCHMARK(BM_CalcEvaluateMany);

}  // namespace

BENCHMARK_MAIN();
