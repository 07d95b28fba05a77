// Parsing and evaluating a calc expression of about twenty operators.
#include <benchmark/benchmark.h>

#include "h_calc.h"

static void BM_CalcEvaluate(benchmark::State& state) {
  h_calc calc;
  uint32_t pi_bits = 0x40490FDB;
  calc.SetVar(t_var("pi", t_float32, &pi_bits));
  float speed = 12.5f;
  calc.SetVar(t_var("speed", t_float32, &speed));
  const std::string expr =
      "(speed * 2 + 3.5) / 4 - sin(pi / 6) * max(1, 2) + (7 % 3) ** 2 - abs(-1.25) "
      "+ round(2.5) * (1 < 2) - sqrt 16 + cos 0 * 3 - 10 / 5";
  for (auto _ : state) benchmark::DoNotOptimize(calc.Evaluate(expr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcEvaluate);

BENCHMARK_MAIN();
