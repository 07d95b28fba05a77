// Reading a mission's AI script: the editor's own reader of a generated script of 5,000 orders
// and 24 commanders with 50 references each, beside the engine's parameter-file reader loading
// the same file (both read the file and split every token of it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_scratch.h"
#include "h_pdfile.h"
#include "kernel.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"

namespace {

constexpr int ORDERS = 5000;
constexpr int COMMANDERS = 24;

// The orders rotate over the layouts the writer knows; each commander runs 50 of them, spread
// over the whole list.
struct t_fixture {
  std::string path;
  size_t bytes = 0;
  // The map model and AI script the parser fills.
  t_missions_editor_state editor_state;

  t_fixture() {
    const std::string folder = bench::ScratchFolder("aiscript");
    path = folder + "/script.pd";
    free_whole_map(editor_state, true);
    const char* LINES[] = {
        "ot_movemod, dummy, 12.50, 0.0, -40.25, 100.0, speed1",
        "ot_addtrigger, tr, trigger_place, ts_passive, ts_active, i_ze9:ze9, 100.00, 0.0, 200.00, 50.0",
        "ot_setmod, dummy, mod_fire, modfire_fireatwill",
        "ot_text, active, a text of the mission, 0xff000000, 5.0",
        "ot_specweapon, dummy, spweap_mrls, 10.00, 0.0, 20.00, 100.0, i_ze9:ze9, 5.0, 0.5, dummy",
        "ot_goto, dummy, 3",
    };
    for (int c = 0; c < COMMANDERS; ++c) {
      auto* a = new t_ai_object_node{};
      copy_field(a->Name, sizeof a->Name, "i_aicommander:c" + std::to_string(c));
      append_record(editor_state.whole_map.ai_objects, a);
    }
    std::string text = "#include \"defs.pd\"\r\n\r\n//orders\r\n{_orders;\r\n";
    for (int i = 0; i < ORDERS; ++i)
      text += "\r\n\torder_" + std::to_string(i) + "\t=\t" + LINES[i % std::size(LINES)] + ";";
    text += "\r\n}\r\n\r\n//scripts";
    for (int c = 0; c < COMMANDERS; ++c) {
      text += "\r\n{i_aicommander:c" + std::to_string(c) + ";";
      for (int r = 0; r < 50; ++r) text += "\r\n\torder_" + std::to_string((c * 50 + r * 97) % ORDERS) + ";";
      text += "\r\n}\r\n";
    }
    text += "\r\n\r\n//vars\r\n{_vars;\r\n#inc vars.pd\r\n}";
    bytes = text.size();
    plat::write_file_replacing(path, text.data(), text.size());
    plat::write_file_replacing(folder + "/defs.pd", "", 0);
    plat::write_file_replacing(folder + "/vars.pd", "", 0);
  }
};

t_fixture& Fixture() {
  static t_fixture fx;
  return fx;
}

void BM_AiScriptParse(benchmark::State& state) {
  t_fixture& fx = Fixture();
  for (auto _ : state) {
    state.PauseTiming();
    free_ai_orders(fx.editor_state);
    state.ResumeTiming();
    parse_ai_script(fx.editor_state, fx.path);
  }
  if (fx.editor_state.whole_map.orders.count != ORDERS + 5 || fx.editor_state.ai_scripts.count != COMMANDERS)
    state.SkipWithError("the script was not read whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.bytes));
}
BENCHMARK(BM_AiScriptParse)->Unit(benchmark::kMillisecond);

void BM_PdFileLoadOfTheScript(benchmark::State& state) {
  t_fixture& fx = Fixture();
  for (auto _ : state) {
    h_pdfile pd;
    benchmark::DoNotOptimize(pd.Load(fx.path));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.bytes));
}
BENCHMARK(BM_PdFileLoadOfTheScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
