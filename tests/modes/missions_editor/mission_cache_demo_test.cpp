// The demo level as a mission: loaded into the editor's mission world from a game folder that
// holds the module libraries, it lists every unit and executor, keeps its flora kinds, and saved
// unchanged it keeps every record and adds the map effect alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../missions_editor_fixture.h"
#include "editors/editor_tools.h"
#include "log.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/map_objects.h"
#include "t_bin_reader.h"
#include "ui_user.h"

namespace {

// Adjacent literals are joined at compile time, so CORE_SOURCE_DIR has to expand to a string
// literal. The tests use this path after the fixture has changed the working directory, so a
// relative one would no longer resolve.
const std::string DEMO_CACHE = CORE_SOURCE_DIR "/data/demo/world.ca";

// The records of a program cache by their full names (the spec before its groups).
std::map<std::string, std::string> CacheRecords(const std::string& path) {
  const std::string bytes = test_support::read_file(path);
  t_bin_reader in(bytes);
  uint32_t magic = 0, version = 0, count = 0;
  std::string run;
  in.read_u32(magic);
  in.read_u32(version);
  in.read_u32(count);
  in.read_string(run);
  std::map<std::string, std::string> records;
  // A failed read ends the loop early, so a corrupt count cannot keep it running.
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    std::string spec;
    uint32_t flags = 0, size = 0;
    std::string_view data;
    in.read_string(spec);
    in.read_u32(flags);
    in.read_u32(size);
    in.read_view(data, size);
    // The key stops at the first comma: "a:b,g1" is stored as "a:b", and a spec without a comma
    // stays whole because find gives npos. Of two records with the same key, the later one
    // replaces the earlier.
    records[spec.substr(0, spec.find(','))] = std::string(data);
  }
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must return
  // the map.
  EXPECT_TRUE(in.ok()) << path;
  return records;
}

class MissionCacheDemoTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    for (const char* m : {"modes.so", "outside.so", "lands.so", "physic.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
    // The demo's building files: the editor's catalogue numbers each entry by its file.
    std::filesystem::create_directories(game + "/data");
    // The copy creates just the last directory of its target, so "data" has to exist beforehand.
    std::filesystem::copy(std::string(CORE_SOURCE_DIR) + "/data/demo/data/buildings", game + "/data/buildings",
                          std::filesystem::copy_options::recursive);
    // Taken before the switch to the game folder; TearDown returns to it.
    before = std::filesystem::current_path();
    // The mission world loads the modules of the game folder's "bin".
    std::filesystem::current_path(game);
    // The sink captures the fixture, so it has to be removed before the fixture is destroyed.
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    core::SetLogSink(nullptr);
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }
  // The editor in the world, with the catalogue of the game's building files as its start-up
  // lists it.
  h_missionseditor* OpenEditor(h_objman& man) {
    // The cast is unchecked and relies on MakeWorld returning an h_missionseditor. The catalogue's
    // relative folder is found through the working directory that SetUp chose.
    auto* editor = static_cast<h_missionseditor*>(MakeWorld(man));
    editor->State().building_catalogue = folder_file_list("*.bld", "data/buildings", nullptr);
    return editor;
  }
  // Counts matching lines, not occurrences: a line holding the text twice adds one.
  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : log) n += line.find(text) != std::string::npos;
    return n;
  }

  std::string game;
  std::filesystem::path before;
  std::vector<std::string> log;
};

TEST_F(MissionCacheDemoTest, LoadListsEveryUnitAndExecutorAndKeepsTheFlora) {
  h_objman man("", bin);
  auto* editor = OpenEditor(man);
  State().editor_path = DEMO_CACHE;
  ASSERT_TRUE(load_mission_cache(editor, true, false));

  h_objman& world = editor->MissionWorld();
  t_strings tech, executors;  // the units and every AI object
  world.ListObjects(tech, "tech");
  world.ListObjects(executors, "ai");
  ASSERT_FALSE(tech.empty());
  ASSERT_FALSE(executors.empty());
  // Equal counts keep tech[i] in range in the walk below, which also requires the nodes to stand
  // in the world's listing order.
  ASSERT_EQ(State().whole_map.technics.count, tech.size());
  size_t i = 0;
  for (const t_technic_node* t = State().whole_map.technics.first; t; t = t->next, ++i) {
    EXPECT_EQ(field_text(t->Name, sizeof t->Name), tech[i]);
    EXPECT_EQ(t->Type, unit_category(t->Name)) << tech[i];
  }
  EXPECT_EQ(State().whole_map.ai_objects.count, executors.size());
  size_t without_boss = 0;
  for (const std::string& name : executors) {
    // The "ai" listing can hold other kinds of object; the commander message is expected of
    // executors alone.
    if (!name.starts_with("i_aiexecutor")) continue;
    EXPECT_EQ(Logged(name + " has no commander defined!"), 1u) << name;
    ++without_boss;
  }
  // Without this, a level with no executors would pass the loop having checked nothing.
  EXPECT_GT(without_boss, 0u);
  for (const char* kind : {"i_floraeff:main", "i_floraeff:second", "i_floraeff:bushes"}) {
    h_object* found = nullptr;
    EXPECT_EQ(world.FindObject(kind, &found), 0) << kind;
  }
  EXPECT_EQ(Logged("loaded " + DEMO_CACHE + ": labels 0,"), 1u);
}

TEST_F(MissionCacheDemoTest, SavedUnchangedKeepsEveryRecordAndAddsTheMapEffect) {
  h_objman man("", bin);
  auto* editor = OpenEditor(man);
  State().editor_path = DEMO_CACHE;
  ASSERT_TRUE(load_mission_cache(editor, true, false));
  const std::string saved = game + "/mission.ca";
  // The answer is queued before the save, which takes its target path from it.
  plat::push_ui_answer({plat::t_ui_answer::SAVE_FILE, true, 0, 0, saved, {}});
  ASSERT_TRUE(save_mission_cache(editor));

  std::map<std::string, std::string> before = CacheRecords(DEMO_CACHE), after = CacheRecords(saved);
  ASSERT_EQ(after.count("i_mapeff:mapeff"), 1u);
  after.erase("i_mapeff:mapeff");
  // Equal sizes, together with every old name being found below, prove that both files hold the
  // same set of names.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : before) {
    ASSERT_EQ(after.count(name), 1u) << name;
    const std::string& now = after[name];
    // Offset of the first difference, for the failure message. If one record is a prefix of the
    // other, it is the shorter length: 10 bytes against 12 with the same start gives 10.
    size_t at = 0;
    while (at < now.size() && at < bytes.size() && now[at] == bytes[at]) ++at;
    EXPECT_TRUE(now == bytes) << name << " changed: " << bytes.size() << " bytes, now " << now.size()
                              << ", first difference at " << at;
  }
}

TEST_F(MissionCacheDemoTest, WholeMapExportCarriesTheLevelFolder) {
  h_objman man("", bin);
  auto* editor = OpenEditor(man);
  State().editor_path = DEMO_CACHE;
  ASSERT_TRUE(load_mission_cache(editor, true, false));
  const std::string text = format_map_objects(State(), State().whole_map, &editor->MissionWorld());
  EXPECT_NE(text.find("\nEnvironment\n-----\n"), std::string::npos);
  EXPECT_NE(text.find("level_dir=levels\\level01\n"), std::string::npos);
  // The closing newline makes the count match in full: 12 would otherwise also be found in
  // "Technics:120".
  EXPECT_NE(text.find("Technics:" + std::to_string(State().whole_map.technics.count) + "\n"), std::string::npos);
}

}  // namespace
