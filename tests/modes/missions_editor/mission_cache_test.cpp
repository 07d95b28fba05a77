// Mission caches: cancelled pickers change nothing, an unloadable cache empties the map and
// "Last cache"; the road points go out grouped and numbered; failures are logged, shown together
// once the save is done, and do not stop it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../missions_editor_fixture.h"
#include "h_factory.h"
#include "log.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/map_objects.h"
#include "settings.h"
#include "t_map_records.h"
#include "t_unit_records.h"
#include "ui_user.h"

namespace {

// A world object of any name that keeps a copy of the packed points it is given.
class t_point_sink : public h_object {
 public:
  t_point_sink(i_objman* man, const std::string& name) : h_object(man, name, 0) {
    static const t_handler_entry table[] = {{MSG_SET_EDIT, Handler(&t_point_sink::OnSetEdit), 0}};
    AddHandlers(table, std::size(table));
  }
  std::vector<t_road_point> roads;

 private:
  int32_t OnSetEdit(t_msg* msg) {
    t_msg_data* data = AsData(msg, 2);
    if (!data) return 1;
    const auto* p = reinterpret_cast<const t_road_point*>(data->word[1]);
    roads.assign(p, p + data->word[0]);
    return 0;
  }
};

}  // namespace

namespace {

class MissionCacheTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    folder = test_support::make_temp_dir("missions");
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    free_whole_map(State(), true);
    State().current_cache_name.clear();
  }
  void TearDown() override {
    free_whole_map(State(), true);
    clear_selection(State());
    core::SetLogSink(nullptr);
    MissionsEditorWorldTest::TearDown();
  }

  bool Logged(const std::string& text) const {
    for (const std::string& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static bool Shown(const std::string& text) {
    for (const std::string& line : plat::ui_shown_log())
      if (line == text) return true;
    return false;
  }
  static std::string LastCache() {
    std::string value = "unset";
    plat::settings_get_string(MISSIONS_EDITOR_KEY, LAST_CACHE_SETTING, value);
    return value;
  }

  std::string folder;
  std::vector<std::string> log;
};

TEST_F(MissionCacheTest, CancelledPickersAndUnloadableCachesChangeWhatTheyShould) {
  h_objman man("", bin);
  auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
  auto* kept = new t_technic_node();
  copy_field(kept->Name, sizeof kept->Name, "i_tank:t");
  append_record(State().whole_map.technics, kept);
  const std::string name = State().current_cache_name = folder + "/kept.ca";
  ASSERT_TRUE(plat::settings_set_string(MISSIONS_EDITOR_KEY, LAST_CACHE_SETTING, name));

  // Cancelled pickers: nothing changes.
  EXPECT_FALSE(load_mission_cache(editor, false, false));
  EXPECT_TRUE(Shown("open_file: mission.ca"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Loading program from cache...");
  EXPECT_FALSE(save_mission_cache(editor));
  EXPECT_EQ(State().whole_map.technics.count, 1u);
  EXPECT_EQ(State().current_cache_name, name);
  EXPECT_EQ(LastCache(), name);

  // A file that is no cache: the box, an empty map and an empty "Last cache".
  const std::string bad = folder + "/bad.ca";
  test_support::write_file(bad, "not a cache");
  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, 0, 0, bad, {}});
  EXPECT_FALSE(load_mission_cache(editor, false, false));
  EXPECT_TRUE(Shown("message_box: Loading Error: Unable to load cache file - " + bad));
  EXPECT_EQ(State().whole_map.technics.count, 0u);
  EXPECT_EQ(State().current_cache_name, "");
  EXPECT_EQ(LastCache(), "");
  t_strings left;
  editor->MissionWorld().ListObjects(left, nullptr);
  EXPECT_TRUE(left.empty());
}

TEST_F(MissionCacheTest, SaveReportsMissingObjectsOnceAndGoesOn) {
  h_objman man("", bin);
  auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
  for (const char* name : {"i_ze9:x", "i_ze9:y"}) {
    auto* ghost = new t_technic_node();
    copy_field(ghost->Name, sizeof ghost->Name, name);
    append_record(State().whole_map.technics, ghost);
  }

  State().current_cache_name = folder + "/units.v2";
  plat::push_ui_answer({plat::t_ui_answer::SAVE_FILE, true, 0, 0, folder + "/out.ca", {}});
  ASSERT_TRUE(save_mission_cache(editor));
  EXPECT_TRUE(Shown("save_file: " + folder + "/units.ca"));
  EXPECT_EQ(plat::ui_last_picker_title(), "Saving program to cache...");
  // Both failures in one box after the save, a line each, and each in the log.
  std::vector<std::string> boxes;
  for (const std::string& line : plat::ui_shown_log())
    if (line.starts_with("message_box:")) boxes.push_back(line);
  ASSERT_EQ(boxes.size(), 1u);
  // The technics come first; the world of this test makes none of the other objects either.
  EXPECT_TRUE(boxes[0].starts_with("message_box: Error: unable to find 'i_ze9:x'\nunable to find 'i_ze9:y'\n"))
      << boxes[0];
  EXPECT_TRUE(Logged("unable to find 'i_ze9:x'"));
  EXPECT_TRUE(Logged("unable to find 'i_ze9:y'"));
  // The rest was saved: the cache is written and becomes the last one.
  EXPECT_TRUE(std::filesystem::exists(folder + "/out.ca"));
  EXPECT_EQ(LastCache(), folder + "/out.ca");
}

// Road points go out grouped by their Type 0 to 4; the ordinal counts the roads that gave points
// to a pass, on across the passes, and each point carries its road's point count.
struct t_road_case {
  const char* name;
  std::vector<std::vector<int32_t>> roads;  // the types of each road's points
  struct t_point {
    float x;  // 100 per road from 100, plus the point's place in its road
    uint16_t ordinal, count;
  };
  std::vector<t_point> expected;
};

const t_road_case ROAD_CASES[] = {
    {"two roads, the first in two passes", {{1, 0}, {0}}, {{101.0f, 0, 2}, {200.0f, 1, 1}, {100.0f, 2, 2}}},
    {"a road without points of a pass takes no ordinal in it",
     {{1}, {0}, {1}},
     {{200.0f, 0, 1}, {100.0f, 1, 1}, {300.0f, 2, 1}}},
    {"every type up to 4 has its pass", {{4, 2}, {3}}, {{101.0f, 0, 2}, {200.0f, 1, 1}, {100.0f, 2, 2}}},
    {"one road of one type", {{0, 0, 0}}, {{100.0f, 0, 3}, {101.0f, 0, 3}, {102.0f, 0, 3}}},
};

TEST_F(MissionCacheTest, RoadPointsGoOutGroupedByTypeWithTheirRoadsOrdinalAndCount) {
  h_objman man("", bin);
  auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
  auto* sink = new t_point_sink(&editor->MissionWorld(), "i_roadgen:roadgen");
  editor->MissionWorld().AddToGroup(sink, nullptr);
  State().current_cache_name = folder + "/roads";

  for (const t_road_case& c : ROAD_CASES) {
    SCOPED_TRACE(c.name);
    free_roads(State());
    float base = 100.0f;
    for (const std::vector<int32_t>& types : c.roads) {
      auto* r = new t_road();
      t_road_point_node** tail = &r->first;
      float x = base;
      for (int32_t type : types) {
        *tail = new t_road_point_node();
        (*tail)->Type = type;
        (*tail)->PosX = x++;
        tail = &(*tail)->next;
        ++r->count;
      }
      append_record(State().whole_map.roads, r);
      base += 100.0f;
    }
    plat::push_ui_answer({plat::t_ui_answer::SAVE_FILE, true, 0, 0, folder + "/roads.ca", {}});
    save_mission_cache(editor);

    ASSERT_EQ(sink->roads.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_FLOAT_EQ(sink->roads[i].PosX, c.expected[i].x) << i;
      EXPECT_EQ(sink->roads[i].ordinal, c.expected[i].ordinal) << i;
      EXPECT_EQ(sink->roads[i].point_count, c.expected[i].count) << i;
      EXPECT_EQ(sink->roads[i].link, 0u) << i;
    }
  }

  // Without roads the generator leaves the world.
  free_roads(State());
  plat::push_ui_answer({plat::t_ui_answer::SAVE_FILE, true, 0, 0, folder + "/roads.ca", {}});
  save_mission_cache(editor);
  h_object* left = nullptr;
  EXPECT_NE(editor->MissionWorld().FindObject("i_roadgen:roadgen", &left) == 0 && left, true);
}

// A load names each mesh object's type by the catalogue entry "s<mesh>.x" (0 when there is none)
// and gives it the common name, numbers each building by its file's entry (0 and the first
// entry's sizes when the file is not listed), and leaves out the executors whose unit is missing.
TEST_F(MissionCacheTest, LoadTakesTypesAndSizesFromTheCataloguesByName) {
  auto entry = [](const char* name, uint32_t index, float w, float d) {
    auto* e = new t_folder_entry{};
    e->index = index;
    copy_field(e->name, sizeof e->name, name);
    e->half_width = w;
    e->half_depth = d;
    return e;
  };

  const std::string path = folder + "/named.ca";
  {
    h_objman maker("", bin);
    std::vector<t_map_object> meshes(5, t_map_object{});
    const char* mesh_names[] = {"house", "barn", "tower", "gone", ""};
    for (size_t i = 0; i < meshes.size(); ++i) copy_field(meshes[i].Texture, sizeof meshes[i].Texture, mesh_names[i]);
    t_msg_objeff objects;
    objects.word = 32;
    objects.common_name = "houses";
    objects.count = meshes.size();
    objects.first = meshes.data();
    h_object* objeff = CreateWith(maker, "i_objeff:objeff");
    ASSERT_NE(objeff, nullptr);
    ASSERT_EQ(objeff->Message(MSG_SET_EDIT, &objects), 0);

    t_building_entry placed[2] = {};
    copy_field(placed[0].Name, sizeof placed[0].Name, "b.bld");
    copy_field(placed[1].Name, sizeof placed[1].Name, "missing.bld");
    placed[1].building = 7;
    t_msg_data buildings(2, reinterpret_cast<uintptr_t>(placed));
    h_object* buildingseff = CreateWith(maker, "i_buildingseff:buildingseff");
    ASSERT_NE(buildingseff, nullptr);
    ASSERT_EQ(buildingseff->Message(MSG_SET_EDIT, &buildings), 0);

    for (const char* name : {"i_aiexecutor:e", "i_aiexecutor:f"}) {
      t_msg_ai_object executor;
      copy_field(executor.object.LinkName, sizeof executor.object.LinkName, "i_tank:nowhere");
      copy_field(executor.object.Boss, sizeof executor.object.Boss, "i_aicommander:boss");
      h_object* ai = CreateWith(maker, name);
      ASSERT_NE(ai, nullptr);
      ASSERT_EQ(ai->Message(MSG_SET_EDIT, &executor), 0);
    }
    ASSERT_EQ(maker.SaveCache(path, "i_window:window", nullptr), 0);
  }

  // The mission world loads the modules of the run folder's "bin".
  test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", "bin/outside.so");
  h_objman man("", bin);
  auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
  State().mapobject_catalogue = entry("sbarn.x", 0, 0, 0);
  State().mapobject_catalogue->next = entry("shouse.x", 1, 0, 0);
  State().mapobject_catalogue->next->next = entry("tower.x", 2, 0, 0);
  State().building_catalogue = entry("a.bld", 0, 1.0f, 2.0f);
  State().building_catalogue->next = entry("b.bld", 1, 3.0f, 4.0f);
  State().editor_path = path;
  ASSERT_TRUE(load_mission_cache(editor, true, false));

  const int32_t types[] = {FIRST_MESH_TYPE + 1, FIRST_MESH_TYPE, 0, 0, 0};
  ASSERT_EQ(State().whole_map.mapobjects.count, std::size(types));
  const t_mapobject_node* m = State().whole_map.mapobjects.first;
  for (size_t i = 0; i < std::size(types); ++i, m = m->next) {
    EXPECT_EQ(m->Type, types[i]) << i;
    EXPECT_STREQ(m->Texture, "houses") << i;
  }

  ASSERT_EQ(State().whole_map.buildings.count, 2u);
  const t_building_node* b = State().whole_map.buildings.first;
  EXPECT_EQ(b->building, 1);
  EXPECT_STREQ(b->Name, "b.bld");
  EXPECT_FLOAT_EQ(b->SizeX, 3.0f);
  EXPECT_FLOAT_EQ(b->SizeZ, 4.0f);
  b = b->next;
  EXPECT_EQ(b->building, 0);
  EXPECT_STREQ(b->Name, "missing.bld");
  EXPECT_FLOAT_EQ(b->SizeX, 1.0f);
  EXPECT_FLOAT_EQ(b->SizeZ, 2.0f);

  // The executors whose unit is missing are left out, logged, and shown together in one box.
  EXPECT_EQ(State().whole_map.ai_objects.count, 0u);
  auto missing = [](const std::string& executor) {
    return "Error! Unable to find 'i_tank:nowhere' that's used by '" + executor +
           "'\nRun internal editor to delete this executor!";
  };
  EXPECT_TRUE(Shown("message_box: Error: " + missing("i_aiexecutor:e") + "\n" + missing("i_aiexecutor:f")));
  EXPECT_TRUE(Logged(missing("i_aiexecutor:e")));
  EXPECT_TRUE(Logged(missing("i_aiexecutor:f")));
}

TEST(MissionCachePathTest, ProposedPathEndsInCaAtTheFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"cache/mission.v2", "cache/mission.ca"}, {"mission", "mission.ca"}, {"a.b/c.d", "a.ca"}, {"", ".ca"}};
  for (auto [name, proposed] : cases) EXPECT_EQ(proposed_cache_path(name), proposed) << name;
}

}  // namespace
