// Loading a mission: the missions editor's load of a generated mission (500 soldiers, 10,000 map
// objects, 200 roads of 5 points, 300 AI objects) into its mission world, turning every edit
// record into the map's records, beside h_objman::LoadCache of the same cache, not run. Both
// first empty the world they load into. Goal: the editor's load at most 1.5 times the plain one.
//
// And the import of the map objects' text file with n AI records, each made as an object of the
// mission world: the time per record stays about the same from 10,000 to 80,000 records (the
// import walked the list of the records for each one it added: 80,000 took minutes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "editors/editor_tools.h"
#include "h_factory.h"
#include "h_objman.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "t_bin_reader.h"
#include "t_map_records.h"
#include "t_unit_records.h"
#include "temp_dir.h"

namespace {

constexpr int SOLDIERS = 500;
constexpr int MAP_OBJECTS = 10000;
constexpr int ROADS = 200;
constexpr int ROAD_POINTS = 5;
constexpr int AI_OBJECTS = 300;

h_object* Create(h_objman& man, const std::string& spec) {
  t_msg_create c(spec, nullptr, nullptr, 1);
  return man.Message(MSG_CREATE, &c) == 0 ? c.created : nullptr;
}

// The game folder (the scratch folder, also the current one) with the modules in "bin", and the
// mission's cache written there.
struct t_mission {
  std::string path;
  bool ok = false;

  t_mission() {
    const std::string& game = bench::Scratch();
    for (const char* m : {"physic.so", "outside.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
    setenv("XDG_CONFIG_HOME", bench::ScratchFolder("config").c_str(), 1);
    path = game + "/mission.ca";
    h_objman man("", "bin");
    for (int i = 0; i < SOLDIERS; ++i) {
      h_object* s = Create(man, "i_tankman:s" + std::to_string(i));
      if (!s) return;
      t_unit_placement at(0.5f, float(i % 50) * 4.0f, 0.0f, float(i / 50) * 4.0f);
      s->Message(MSG_SET_EDIT, &at);
    }
    std::vector<t_map_object> objects(MAP_OBJECTS, t_map_object{});
    for (int i = 0; i < MAP_OBJECTS; ++i) {
      objects[i].PosX = float(i % 100) * 20.0f - 1000.0f;
      objects[i].PosZ = float(i / 100) * 20.0f - 1000.0f;
      copy_field(objects[i].Texture, sizeof objects[i].Texture, "house");
    }
    t_msg_objeff meshes;
    meshes.word = 32;
    meshes.common_name = "houses";
    meshes.count = objects.size();
    meshes.first = objects.data();
    h_object* objeff = Create(man, "i_objeff:objeff");
    if (!objeff || objeff->Message(MSG_SET_EDIT, &meshes) != 0) return;
    std::vector<t_road_point> points(ROADS * ROAD_POINTS, t_road_point{});
    for (int i = 0; i < ROADS * ROAD_POINTS; ++i) {
      points[i].PosX = float(i);
      points[i].ordinal = static_cast<uint16_t>(i / ROAD_POINTS);
      points[i].point_count = ROAD_POINTS;
    }
    t_msg_data roads(points.size(), reinterpret_cast<uintptr_t>(points.data()));
    h_object* roadgen = Create(man, "i_roadgen:roadgen");
    if (!roadgen || roadgen->Message(MSG_SET_EDIT, &roads) != 0) return;
    for (int i = 0; i < AI_OBJECTS; ++i)
      if (!Create(man, "i_aicommander:c" + std::to_string(i))) return;
    ok = man.SaveCache(path, "i_window:window", nullptr) == 0;
  }
};

const t_mission& Mission() {
  static const t_mission mission;
  return mission;
}

void BM_EditorLoadsTheMission(benchmark::State& state) {
  if (!Mission().ok) {
    state.SkipWithError("the mission could not be made");
    return;
  }
  h_objman host("", "bin");
  t_create_ctx ctx("missionseditor", &host, nullptr, nullptr);
  auto* editor = static_cast<h_missionseditor*>(GetFactory()->Create("i_missionseditor", &ctx));
  for (auto _ : state) {
    editor->State().editor_path = Mission().path;
    if (!load_mission_cache(editor, true, false)) state.SkipWithError("the editor did not load the mission");
  }
  state.counters["technics"] = static_cast<double>(editor->State().whole_map.technics.count);
  state.counters["map objects"] = static_cast<double>(editor->State().whole_map.mapobjects.count);
  state.counters["roads"] = static_cast<double>(editor->State().whole_map.roads.count);
  state.counters["AI objects"] = static_cast<double>(editor->State().whole_map.ai_objects.count);
  free_whole_map(editor->State(), true);
  editor->Message(MSG_DELETE, nullptr);
}
BENCHMARK(BM_EditorLoadsTheMission)->Unit(benchmark::kMillisecond);

void BM_ObjmanLoadsTheMission(benchmark::State& state) {
  if (!Mission().ok) {
    state.SkipWithError("the mission could not be made");
    return;
  }
  h_objman world("", "bin");
  for (auto _ : state) {
    world.Broadcast(MSG_DELETE, nullptr, nullptr);
    world.RemoveEmptyGroups();
    if (world.LoadCache(Mission().path, nullptr, false, nullptr) != 0) state.SkipWithError("the cache did not load");
  }
}
BENCHMARK(BM_ObjmanLoadsTheMission)->Unit(benchmark::kMillisecond);

void BM_EditorImportsAiRecordsAsText(benchmark::State& state) {
  if (!Mission().ok) {
    state.SkipWithError("the game folder could not be made");
    return;
  }
  h_objman host("", "bin");
  t_create_ctx ctx("missionseditor", &host, nullptr, nullptr);
  auto* editor = static_cast<h_missionseditor*>(GetFactory()->Create("i_missionseditor", &ctx));
  const auto records = static_cast<int32_t>(state.range(0));
  free_whole_map(editor->State(), true);
  {
    t_list_appender list(editor->State().whole_map.ai_objects);
    for (int32_t i = 0; i < records; ++i) {
      auto* r = new t_ai_object_node{};
      copy_field(r->Name, sizeof r->Name, "i_aicommander:c" + std::to_string(i));
      r->PosX = float(i);
      list.append(r);
    }
  }
  const std::string text = format_map_objects(editor->State(), editor->State().whole_map, nullptr);
  for (auto _ : state) {
    // Each import starts from a mission world without the objects the last one made.
    state.PauseTiming();
    editor->MissionWorld().Broadcast(MSG_DELETE, nullptr, "all");
    editor->MissionWorld().RemoveEmptyGroups();
    state.ResumeTiming();
    if (!import_map_objects_text(editor->State(), text, true)) state.SkipWithError("the text did not import");
  }
  state.counters["AI objects"] = static_cast<double>(editor->State().whole_map.ai_objects.count);
  state.SetItemsProcessed(state.iterations() * records);
  free_whole_map(editor->State(), true);
  editor->Message(MSG_DELETE, nullptr);
}
BENCHMARK(BM_EditorImportsAiRecordsAsText)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
