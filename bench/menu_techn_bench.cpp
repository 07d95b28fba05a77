// The main menu's vehicle list of a network game built from the demo level (data/demo/world.ca,
// shipped as the level cache "level01.ca"), beside the load of the same program cache into a
// private world alone: the list's own work (listing the vehicles, asking the environment, the
// executors and commanders, sorting) on top of the load. The goal: at most 1.1 times the load.
//
// - MenuTechn/LoadCache: a private object manager over the bin folder loads the level cache.
// - MenuTechn/LoadTechn: the menu's load_techn of the level (a free game: every vehicle the
//   environment accepts), which makes the same private world and loads the same cache.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "h_factory.h"
#include "h_objman.h"
#include "i_env.h"
#include "menu/h_menumode.h"
#include "temp_dir.h"

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";

// An environment that lets every vehicle into the list.
class t_open_env final : public i_env {
 public:
  explicit t_open_env(i_objman* man) : i_env(man, "i_env:env", 0) {}
  t_env_params* get_params() override { return &params; }
  t_env_world* get_world() override { return &world; }
  int32_t SaveData(t_archive_entry*) override { return 1; }
  int32_t LoadData(t_archive_entry*) override { return 1; }
  int32_t IsPresent(t_archive_entry*) override { return 2; }
  float get_time() override { return 0; }
  int32_t test_user_unit(h_unit*) override { return 1; }
  int32_t check_unit(h_unit*) override { return 1; }
  h_pdfile* get_level_params(int32_t) override { return nullptr; }
  uint32_t get_color(uint32_t) override { return 0xFFFFFFFFu; }
  int32_t lookup(const std::string*, int32_t* out) override {
    if (out) *out = 1;
    return 0;
  }
  t_env_params params;
  t_env_world world;
};

// A game folder: the bin folder's modules and the level cache; made once and made current.
void EnterGame() {
  static const std::string game = [] {
    const std::string folder = test_support::make_temp_dir("game");
    for (const char* m : {"modes.so", "outside.so", "lands.so", "physic.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, folder + "/bin/" + m);
    test_support::copy_file(DEMO + "/world.ca", folder + "/cache/level01.ca");
    return folder;
  }();
  std::filesystem::current_path(game);
}

void LoadCache(benchmark::State& state) {
  EnterGame();
  for (auto _ : state) {
    h_objman world("", "bin");
    if (world.LoadCache("cache\\level01.ca", nullptr, false, nullptr) != 0) {
      state.SkipWithError("the level cache does not load");
      return;
    }
  }
}

void LoadTechn(benchmark::State& state) {
  EnterGame();
  h_objman host("", test_support::make_temp_dir("nobin"));
  t_open_env env(&host);
  t_create_ctx ctx("menumode", &host, nullptr, nullptr);
  std::unique_ptr<h_object> object(GetFactory()->Create("i_menumode", &ctx));
  auto* menu = dynamic_cast<h_menumode*>(object.get());
  if (!menu) {
    state.SkipWithError("no menu class");
    return;
  }
  menu->env = &env;
  menu->game_kind = NET_GAME_FREE;
  t_mission_entry mission;
  mission.level = "level01.ca";
  size_t vehicles = 0;
  for (auto _ : state) {
    std::vector<t_techn_entry> list;
    if (menu->load_techn(&mission, &list)) {
      state.SkipWithError("the level cache does not load");
      return;
    }
    vehicles = list.size();
  }
  state.counters["vehicles"] = static_cast<double>(vehicles);
  object.release()->Message(MSG_DELETE, nullptr);
}

BENCHMARK(LoadCache)->Name("MenuTechn/LoadCache")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadTechn)->Name("MenuTechn/LoadTechn")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
