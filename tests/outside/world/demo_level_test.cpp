// The demo level that the main job runs: its program cache is shipped in data/demo and is made
// by the recipe below, so the shipped file always matches the classes that read it. Run this
// test with CORE_WRITE_DEMO=1 to write the cache anew after a class changes what it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "box_buildings.h"
#include "gfx_picture.h"
#include "h_archive.h"
#include "h_pdfile.h"
#include "host_fixture.h"
#include "i_clipman.h"
#include "i_encyceff.h"
#include "i_env.h"
#include "i_floraman.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_map_records.h"
#include "t_menu_records.h"
#include "t_unit_channel.h"
#include "t_unit_records.h"
#include "wav_file.h"
#include "world_fixture.h"

namespace {

const std::string DEMO_DIR = CORE_SOURCE_DIR "/data/demo";

// Where the recipe writes the demo's building files (the blocks mesh and one file per building)
// before the recipe test compares them with the shipped ones: a folder in the running test's own.
std::string DemoBuildingFilesDir() { return std::filesystem::absolute("demo_buildings").string(); }
// The building files of the demo, relative to its folder.
std::vector<std::string> DemoBuildingFiles() {
  std::vector<std::string> files = {"models/blocks.mdl"};
  for (const auto& entry : std::filesystem::directory_iterator(DemoBuildingFilesDir() + "/data/buildings"))
    files.push_back("data/buildings/" + entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}
// The level's parameter file: the radiosity's settings.
const std::string DEMO_LEVEL_PARAMS = DEMO_DIR + "/levels/level01/level.pd";

// An executor's AI object record (its name, the vehicle it drives) handed back to it, as the
// missions editor does when it saves the level as a mission.
void HandAiRecord(h_object* executor) {
  t_msg_ai_object ai;
  ASSERT_EQ(executor->Message(MSG_GET_EDIT, &ai), 0);
  ASSERT_EQ(executor->Message(MSG_SET_EDIT, &ai), 0);
}

// A flora kind: its links, group, seed, plants, trunk radius, height, segment weight, clip value
// and generation priority (after the clip map's 3500), then no map entries and the kind's
// parameters as the missions editor hands them when it saves the level as a mission (kind word,
// kind name, spread, scale range, variants, levels of detail, their scale, shadow).
struct t_flora_kind_params {
  uint32_t kind;
  const char* name;
  float spread, scale_range;
  uint32_t variants, lods;
  float lod_scale;
  uint32_t shadow;
};
constexpr t_flora_kind_params MAIN_TREES{16, "trees", 0.125f, 0.25f, 8, 2, 0.125f, 4};
constexpr t_flora_kind_params SECOND_TREES{8, "trees", 0.125f, 0.25f, 8, 2, 0.125f, 4};
constexpr t_flora_kind_params BUSHES{20, "bushes", 0.25f, 0.25f, 4, 4, 1.0f, 0};

t_stream_builder FloraKind(uint32_t seed, uint32_t plants, float radius, float height, float weight, uint32_t value,
                           const t_flora_kind_params& p) {
  t_stream_builder b({"i_landman:landman", "i_clipman:clipman", "i_generprior:generprior"});
  b.String("flora").Dword(seed).Dword(plants).Float(radius).Float(height).Float(weight).Dword(value).Dword(3600);
  b.Dword(0).Dword(p.kind).String(p.name).Float(p.spread).Float(p.scale_range).Dword(p.variants).Dword(p.lods);
  b.Float(p.lod_scale).Dword(p.shadow);
  return b;
}

// The ground of the demo's settings at some points: its terrain's heights generated alone, with
// the level folder a scratch one, so no grid cache is read or written.
std::vector<float> DemoGroundHeights(const std::string& bin, const std::vector<t_vec3>& points) {
  h_objman man("", bin);
  for (const char* spec :
       {"i_generprior:generprior", "i_random:random", "i_texman:texman", "i_landgen:landgen", "i_landman:landman"})
    CreateWith(man, spec);
  // The settings file is read inside the game folder only: the demo's, copied there.
  const std::string settings = test_support::make_relative_temp_dir("demo_env") + "/env.pd";
  test_support::copy_file(DEMO_DIR + "/env.pd", settings);
  auto* env = CreateWith(man, "i_env:env", t_stream_builder({"i_timer:timer"}).String(settings));
  t_msg_env edit;
  if (!env || env->Message(MSG_GET_EDIT, &edit) != 0) return {};
  edit.level_dir = test_support::make_relative_temp_dir("ground");
  env->Message(MSG_SET_EDIT, &edit);
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  auto* land = Find<i_landman>(man, "i_landman:landman");
  if (!land) return {};
  land->Message(MSG_ENABLE, nullptr);  // the heights
  std::vector<t_vec3> at = points;
  land->get_heights(at.data(), int32_t(at.size()));
  std::vector<float> heights;
  for (const t_vec3& p : at) heights.push_back(p.y);
  return heights;
}

// The radiosity's settings of the level's "shadows" block (levels/level01/level.pd): whether it
// is used, its rays a window, their range and the window's size.
struct t_shadows {
  int32_t use = 0, rays = 0;
  float range = 0;
  int32_t window = 0;
};
t_shadows LevelShadows() {
  h_pdfile pd;
  t_shadows s;
  t_pd_handle block, shadows;
  std::vector<std::string> statements;
  if (pd.Load(DEMO_LEVEL_PARAMS) > 0 && pd.FindBlock("i_matman:matman", nullptr, &block) &&
      pd.FindBlock("shadows", &*block, &shadows) && pd.ReadStatements(&*shadows, &statements) && !statements.empty())
    pd.Scan(statements.front(), "u2cu", &s.use, &s.rays, &s.range, &s.window);
  return s;
}

// The ground's generation and the world's services on it: the material object with its material
// generator, noise and palette, the collision service with the shape-intersection, model and
// buildings stand-ins, and the explosion manager with the weapon table and the effect generators.
// A few buildings stand near the centre, each sunk 3 m into the ground under its centre; the
// level's "shadows" block (levels/level01/level.pd) sets the radiosity's rays and window.
void AddGroundServices(h_objman& man, const std::string& bin) {
  // The material object: its defaults but a cone of radiosity rays 0.35 rad around the sun (the
  // word before the last of its record), so that its picture shows what shades the ground, not
  // the scatter of four rays over the whole hemisphere; and the radiosity's settings of the level's
  // "shadows" block, which the object takes from the level's file when it links: the level saved
  // again after a link in its folder is the same.
  h_object* mat = CreateWith(man, "i_matman:matman");
  ASSERT_NE(mat, nullptr);
  int32_t saved = -1;
  std::string record = SavedBytes(mat, &saved);
  ASSERT_EQ(saved, 0);
  ASSERT_GT(record.size(), 36u);
  const float angle = 0.35f;
  std::memcpy(&record[record.size() - 8], &angle, 4);
  // The record's last nine words: use, rays, seed, range, k, light k, window, angle, highlight.
  const t_shadows shadows = LevelShadows();
  ASSERT_EQ(shadows.use, 1);
  ASSERT_GT(shadows.rays, 0);
  ASSERT_GT(shadows.window, 0);
  std::memcpy(&record[record.size() - 36], &shadows.use, 4);
  std::memcpy(&record[record.size() - 32], &shadows.rays, 4);
  std::memcpy(&record[record.size() - 24], &shadows.range, 4);
  std::memcpy(&record[record.size() - 12], &shadows.window, 4);
  man.RemoveObject(mat, nullptr);
  ASSERT_NE(CreateWith(man, "i_matman:matman", &record), nullptr);
  for (const char* spec :
       {"i_matgen:matgen", "i_noise:noise", "i_pal:pal", "i_crossman:crossman", "i_meshman:meshman",
        "i_explgen:explgen", "i_flamegen:flamegen", "i_coldet:coldet", "i_explman:explman", "i_statistic:statistic"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  // The weapon table of the level's folder.
  ASSERT_NE(CreateWith(man, "i_weapons:weapons", t_stream_builder().String("weapons.tbl")), nullptr);
  struct t_building {
    t_vec3 centre;  // y: the height above the ground
    t_vec3 half;
    float yaw;
  };
  const t_building buildings[] = {
      {{30, 0, 20}, {15, 6, 10}, 0.3f},   {{-40, 0, 35}, {6, 12, 6}, 0.0f}, {{45, 0, -40}, {20, 5, 8}, 1.2f},
      {{-30, 0, -50}, {10, 8, 10}, 0.7f}, {{90, 0, 70}, {8, 15, 8}, 0.0f},  {{-90, 0, -10}, {25, 4, 6}, -0.4f},
  };
  std::vector<t_vec3> centres;
  for (const t_building& b : buildings) centres.push_back(b.centre);
  const std::vector<float> ground = DemoGroundHeights(bin, centres);
  ASSERT_EQ(ground.size(), centres.size());
  // Each building is a file of one block, whose part in the blocks mesh has the building's size;
  // its foot stands 3 m below the ground under its centre.
  std::vector<test_support::t_box_building> boxes;
  for (size_t i = 0; i < std::size(buildings); ++i) {
    const t_building& b = buildings[i];
    boxes.push_back({b.centre.x, b.centre.z, std::round(ground[i]) - 3.0f - ground[i], b.half, b.yaw});
  }
  const std::string files = DemoBuildingFilesDir();
  std::filesystem::create_directories(files + "/models");
  std::filesystem::create_directories(files + "/data/buildings");
  const std::vector<t_building_entry> entries =
      test_support::WriteBoxBuildings(files + "/models", files + "/data/buildings", boxes);
  ASSERT_NE(CreateWith(man, "i_meshman:blocks", t_stream_builder().String("models")), nullptr);
  t_stream_builder stream({"i_crossman:crossman", "i_meshman:blocks", "i_landman:landman", "i_env:env"});
  stream.Float(0.5f).String("data/buildings").String("blocks").Dword(uint32_t(entries.size()));
  std::string bytes = stream.Bytes();
  for (const t_building_entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  ASSERT_NE(CreateWith(man, "i_buildingseff:buildingseff", &bytes), nullptr);
}

// Where the battle stands: of the points on two rows south of the buildings, the one whose ground
// varies least within 6 m and along the strips ahead of it, 10 m to its left and 10 and 20 m to
// its right (+x) up to 36 m, so that side 1 drives off rather than slide and no crest stands
// between the two sides.
t_vec3 FlatSpot(const std::string& bin) {
  std::vector<t_vec3> candidates, probes;
  for (float z : {-140.0f, -120.0f})
    for (float x = -120.0f; x <= 120.0f; x += 20.0f) candidates.push_back({x, 0, z});
  std::vector<t_vec3> around = {{0, 0, 0}, {6, 0, 0}, {-6, 0, 0}, {0, 0, -6}};
  for (float ahead = 3.0f; ahead <= 36.0f; ahead += 3.0f) {
    around.push_back({0, 0, ahead});
    for (float across : {-10.0f, 10.0f, 20.0f}) around.push_back({across, 0, ahead});
  }
  for (const t_vec3& c : candidates)
    for (const t_vec3& d : around) probes.push_back(c + d);
  const std::vector<float> heights = DemoGroundHeights(bin, probes);
  const size_t n = around.size();
  t_vec3 best = candidates[0];
  float flattest = 1e30f;
  for (size_t i = 0; i < candidates.size() && heights.size() == probes.size(); ++i) {
    float lo = heights[n * i], hi = lo;
    for (size_t k = 1; k < n; ++k) {
      lo = std::min(lo, heights[n * i + k]);
      hi = std::max(hi, heights[n * i + k]);
    }
    if (hi - lo < flattest) {
      flattest = hi - lo;
      best = candidates[i];
    }
  }
  return best;
}

// A vehicle's record: its type's values, with the engine already turning ("Current rotation" 100
// above its "Minimum rotation"), so that it runs from the first tick.
std::string WarmRecord(const std::string& bin, const std::string& type, bool wheeled) {
  h_objman scratch("", bin);
  h_object* fresh = CreateWith(scratch, type + ":fresh");
  if (!fresh) return {};
  std::string record = SavedBytes(fresh);
  // The link block (620 bytes), then "Alive" ... "Engine power": "Minimum rotation" is the 15th
  // word and "Current rotation" the 20th of a tracked record, the 18th and the 23rd of a wheeled
  // one.
  const size_t min_rotation_at = 620 + (wheeled ? 68 : 56), current_rotation_at = 620 + (wheeled ? 88 : 76);
  if (record.size() < current_rotation_at + 4) return {};
  float warm = 0;
  std::memcpy(&warm, record.data() + min_rotation_at, sizeof warm);
  warm += 100.0f;
  std::memcpy(record.data() + current_rotation_at, &warm, sizeof warm);
  return record;
}

// The battle: three vehicles a side, side 2 standing 30 m ahead of side 1 and facing it. Side 1
// (two tanks and the armoured car) drives 8 m ahead to its firing points under move-to orders;
// every vehicle lays its main gun on where an enemy stands (side 2 on the enemies' firing points)
// and fires bursts; the truck has no gun and only stands.
struct t_battle_vehicle {
  const char* type;
  const char* name;  // the instance: its executor and its soldiers carry it too
  int32_t side;
  float across, ahead;  // from the flat spot, metres
  bool moves;
  size_t enemy;  // the vehicle it fires at
  bool wheeled;
};
constexpr float SIDE_TWO_AHEAD = 30.0f;
constexpr float FIRING_POINT_AHEAD = 8.0f;
constexpr t_battle_vehicle BATTLE[] = {
    {"i_ze9", "tank", 1, 0.0f, 0.0f, true, 2, false},
    {"i_t55", "t55", 1, 10.0f, 0.0f, true, 3, false},
    {"i_t34", "target", 2, 0.0f, SIDE_TWO_AHEAD, false, 0, false},
    {"i_mtlb", "mtlb", 2, 10.0f, SIDE_TWO_AHEAD, false, 1, false},
    {"i_brdm", "brdm", 1, -10.0f, 0.0f, true, 5, true},
    {"i_iveco", "iveco", 2, -10.0f, SIDE_TWO_AHEAD, false, 4, true},
    {"i_2a45m", "gun", 2, 20.0f, SIDE_TWO_AHEAD, false, 1, true},
};
// Where a vehicle stands once it has moved: its firing point, or where it was placed.
t_vec3 StandPoint(const t_vec3& spot, const t_battle_vehicle& v) {
  return {spot.x + v.across, 0.0f, spot.z + v.ahead + (v.moves ? FIRING_POINT_AHEAD : 0.0f)};
}
// Each side fires a cycle every 8 s: the fire order, then a burst of three.
constexpr int FIRE_CYCLES = 7;
constexpr float FIRST_FIRE = 1.5f, FIRE_CYCLE = 8.0f;

// The crew of each tank: three tankmen in the crew places (driver, gunner, commander) and an
// autogunner in the anti-aircraft gunner's seat (seat 4, flag 0x2000), boarded at 0.1 s.
struct t_crewman {
  const char* type;
  const char* role;
  int32_t seat;
};
constexpr t_crewman CREW[] = {
    {"i_tankman", "driver", 0}, {"i_tankman", "gunner", 1}, {"i_tankman", "commander", 2}, {"i_autogunner", "aa", 4}};
constexpr float BOARD_TIME = 0.1f;

std::string CrewName(const std::string& tank, const t_crewman& c) {
  return std::string(c.type) + ":" + tank + "_" + c.role;
}

// The boarding list of a tank's executor: each crewman inside his seat at 0.1 s.
void BoardCrew(t_stream_builder& b, const std::string& tank) {
  b.Dword(static_cast<uint32_t>(std::size(CREW)));
  for (const t_crewman& c : CREW)
    b.Float(BOARD_TIME).String(CrewName(tank, c)).Dword(static_cast<uint32_t>(c.seat)).Dword(1);
}

// The soldiers of a tank, standing beside it until they board.
void AddCrew(h_objman& man, const std::string& tank, const t_vec3& at) {
  float offset = 0.0f;
  for (const t_crewman& c : CREW) {
    h_object* soldier = CreateWith(man, CrewName(tank, c));
    ASSERT_NE(soldier, nullptr) << CrewName(tank, c);
    t_unit_placement beside(0.0f, at.x + 4.0f, 0.0f, at.z - 2.0f + offset);
    ASSERT_EQ(soldier->Message(MSG_SET_EDIT, &beside), 0);
    offset += 1.0f;
  }
}

// The battle's frames of 25 ms: 60 s of game time.
constexpr uint32_t BATTLE_FRAMES = 2400;

// The script of a vehicle's AI executor: {time, channel, value type, value word} entries; it
// reports its movement and its fire (bits 1 and 2), gives the vehicle its side and is its
// controller. At once the engine starts, with the automatic gearbox; at 0.1 s fire control goes
// on (and the player's tank holds its coaxial gun's trigger) and the crew boards, and from the
// first crew count (1 s) the computer drives and lays the gun. Every 8 s from 1.5 s the executor
// lays the main gun on the enemy with armour-piercing rounds (110) and orders a burst of three
// 0.1 s later (112). A vehicle that moves gets its move-to order to the firing point at 0.1 s
// (8 m/s, radius 3); the player's tank has the chase camera on, its eye logged every second.
t_stream_builder BattleScript(const t_battle_vehicle& v, const t_vec3& firing_point, const t_vec3& enemy,
                              const std::string& enemy_name) {
  struct t_entry {
    float time;
    int32_t channel;
    uint32_t type;
    uint32_t word;
  };
  constexpr uint32_t RECORD = 16;  // the executor's value type of a record value
  const bool player = std::string(v.name) == "tank";
  std::vector<t_entry> entries = {
      {0.0f, 13, UV_BOOL, 1},  // start the engine
      {0.0f, 12, UV_BOOL, 1},  // automatic gearbox
      {0.1f, 32, UV_BOOL, 1},  // fire control on
  };
  if (player) entries.push_back({0.1f, 45, UV_BOOL, 1});  // the coaxial gun's trigger
  for (int k = 0; k < FIRE_CYCLES; ++k) {
    const float at = FIRST_FIRE + FIRE_CYCLE * float(k);
    entries.push_back({at, 110, RECORD, 0});         // lay on the enemy
    entries.push_back({at + 0.1f, 112, RECORD, 1});  // the burst
  }
  t_stream_builder b({"i_physprior:physprior", std::string(v.type) + ":" + v.name});
  b.Dword(3).Float(0.0f).Dword(static_cast<uint32_t>(entries.size()));
  for (const t_entry& e : entries) b.Float(e.time).Dword(static_cast<uint32_t>(e.channel)).Dword(e.type).Dword(e.word);
  b.Dword(static_cast<uint32_t>(v.side)).Dword(1);  // the side, the controller
  // The records: the fire order (station 0, the point at word 6, armour-piercing, fire) and the
  // burst (station 0, three rounds).
  t_unit_record aim, burst;
  aim.set_vector_at(6, enemy);
  aim.set_word(10, 0);
  aim.set_word(15, 1);
  burst.set_word(5, 3);
  b.Dword(2);
  for (const t_unit_record* r : {&aim, &burst})
    for (int i = 0; i < 16; ++i) b.Dword(r->word(i));
  b.Dword(v.moves ? 1 : 0);
  if (v.moves) {
    b.Float(0.1f).Dword(ORD_SET_MOVE_TO).Dword(0).Float(firing_point.x).Float(firing_point.y).Float(firing_point.z);
    b.Float(0.0f).Float(0.0f).Float(0.0f).Float(3.0f).Float(8.0f).Dword(0);
  }
  b.Dword(player ? 1 : 0);
  BoardCrew(b, v.name);
  // The player's mission ends 2 s before the run's: the win page when its enemy is destroyed, else
  // the defeat page, and the input to the end menu.
  if (player)
    b.Float(static_cast<float>(BATTLE_FRAMES) * 0.025f - 2.0f)
        .String(enemy_name)
        .String("i_endmenueff:endmenueff")
        .String("i_keybinp:keybinp");
  return b;
}

// The helicopter of side 1: the mi8 stands 25 m left of side 1's tanks; its executor boards a
// pilot and a gunner at 0.1 s, hands the pilot's seat to the computer at 0.2 s and sends it
// over the field, 40 m above the ground and 150 m ahead, at 10 m/s (arrival radius 10). From
// 10 s, in the air, it attacks side 2's carrier every 2 s: an attack order with hollow-charge
// rockets from its pods (110), then a burst of four (112). It reports its movement and its fire
// every second (the main job reads how high it climbed and how many rockets it fired).
constexpr const char* HELICOPTER_NAME = "mi8";
constexpr float HELICOPTER_ACROSS = -25.0f;
constexpr t_crewman HELICOPTER_CREW[] = {{"i_tankman", "pilot", 0}, {"i_tankman", "gunner", 1}};
constexpr size_t HELICOPTER_TARGET = 3;  // BATTLE's vehicle it attacks
static_assert(HELICOPTER_TARGET < std::size(BATTLE));
constexpr float FIRST_ATTACK = 10.0f, ATTACK_CYCLE = 2.0f;

void AddHelicopter(h_objman& man, const std::string& bin, const t_vec3& spot, const t_vec3& target) {
  const t_vec3 at(spot.x + HELICOPTER_ACROSS, 0.0f, spot.z);
  // Made from its own record, as a load makes it (a load takes the part table's rockets), so that
  // the cache saves what it loads.
  std::string record;
  {
    h_objman scratch("", bin);
    h_object* fresh = CreateWith(scratch, "i_mi8:fresh");
    ASSERT_NE(fresh, nullptr);
    record = SavedBytes(fresh);
  }
  h_object* heli = CreateWith(man, std::string("i_mi8:") + HELICOPTER_NAME, &record);
  ASSERT_NE(heli, nullptr);
  t_unit_placement placement(0.0f, at.x, 0.0f, at.z);
  ASSERT_EQ(heli->Message(MSG_SET_EDIT, &placement), 0);
  float offset = 0.0f;
  for (const t_crewman& c : HELICOPTER_CREW) {
    h_object* soldier = CreateWith(man, CrewName(HELICOPTER_NAME, c));
    ASSERT_NE(soldier, nullptr) << CrewName(HELICOPTER_NAME, c);
    t_unit_placement beside(0.0f, at.x - 8.0f, 0.0f, at.z - 2.0f + offset);
    ASSERT_EQ(soldier->Message(MSG_SET_EDIT, &beside), 0);
    offset += 1.0f;
  }
  constexpr uint32_t RECORD = 16;  // the executor's value type of a record value
  const float end = static_cast<float>(BATTLE_FRAMES) * 0.025f;
  uint32_t attacks = 0;
  for (float t = FIRST_ATTACK; t + 0.1f < end; t += ATTACK_CYCLE) ++attacks;
  t_stream_builder b({"i_physprior:physprior", std::string("i_mi8:") + HELICOPTER_NAME});
  b.Dword(3).Float(0.0f).Dword(1 + 2 * attacks);
  b.Float(0.2f).Dword(static_cast<uint32_t>(CH_AI_DRIVER)).Dword(UV_BOOL).Dword(1);
  for (uint32_t k = 0; k < attacks; ++k) {
    const float t = FIRST_ATTACK + ATTACK_CYCLE * static_cast<float>(k);
    b.Float(t).Dword(static_cast<uint32_t>(CH_AI_FIRE)).Dword(RECORD).Dword(0);
    b.Float(t + 0.1f).Dword(static_cast<uint32_t>(CH_BURST)).Dword(RECORD).Dword(1);
  }
  b.Dword(1).Dword(1);  // side 1, the controller
  // The records: the attack order (station 6, the point at word 6, hollow charge, fire) and the
  // burst (four rockets).
  t_unit_record attack, burst;
  attack.set_word(0, 6);
  attack.set_vector_at(6, target);
  attack.set_word(10, 2);
  attack.set_word(15, 1);
  burst.set_word(0, 6);
  burst.set_word(5, 4);
  b.Dword(2);
  for (const t_unit_record* r : {&attack, &burst})
    for (int i = 0; i < 16; ++i) b.Dword(r->word(i));
  b.Dword(1);
  b.Float(0.2f).Dword(ORD_SET_MOVE_TO).Dword(0).Float(at.x).Float(40.0f).Float(at.z + 150.0f);
  b.Float(0.0f).Float(0.0f).Float(0.0f).Float(10.0f).Float(10.0f).Dword(0);
  b.Dword(0);  // no camera
  b.Dword(static_cast<uint32_t>(std::size(HELICOPTER_CREW)));
  for (const t_crewman& c : HELICOPTER_CREW)
    b.Float(BOARD_TIME).String(CrewName(HELICOPTER_NAME, c)).Dword(static_cast<uint32_t>(c.seat)).Dword(1);
  h_object* executor = CreateWith(man, std::string("i_aiexecutor:") + HELICOPTER_NAME, b);
  ASSERT_NE(executor, nullptr);
  HandAiRecord(executor);
  man.AddToGroup(heli, "tech");
}

// Over the battle: the tactical service's four zones around the field (10 m squares between the
// two sides), the mission's control points (the side-2 tank "target" and a map point, a ford
// beside side 1, both shown; the level has no map effect), the checkpoint and tactical overlays,
// the notes and the free camera (F9 hands it the input, End takes it back).
constexpr float ZONE_HALF = 5.0f;
constexpr const char* MAP_POINT = "ford";

void AddOverlays(h_objman& man, const t_vec3& spot) {
  const float mid = spot.z + SIDE_TWO_AHEAD * 0.5f;
  const t_vec3 zones[] = {{spot.x - 15.0f, 0, mid - 8.0f},
                          {spot.x + 15.0f, 0, mid - 8.0f},
                          {spot.x - 15.0f, 0, mid + 8.0f},
                          {spot.x + 15.0f, 0, mid + 8.0f}};
  const uint32_t colours[] = {0xFF20C040, 0xFFE0C020, 0xFF2080E0, 0xFFE04020};
  t_stream_builder tactics;
  tactics.Dword(1).Dword(0xff808080).Dword(0).Dword(0).Dword(static_cast<uint32_t>(std::size(zones)));
  for (size_t i = 0; i < std::size(zones); ++i) {
    const t_vec3& c = zones[i];
    tactics.Float(c.x - ZONE_HALF).Float(c.z - ZONE_HALF).Float(c.x + ZONE_HALF).Float(c.z + ZONE_HALF);
    for (int k = 0; k < 4; ++k) tactics.Dword(colours[i]);
    const uint32_t n = static_cast<uint32_t>(i + 1);
    tactics.Dword(0).Dword(n * 10).Dword(n * 3).Dword(n * 2).Dword(n);  // word, p, w, h, number
  }
  ASSERT_NE(CreateWith(man, "i_tactics:tactics", tactics), nullptr);
  const t_vec3 ford(spot.x - 30.0f, 0.0f, spot.z + 10.0f);
  t_stream_builder plan({"i_cpeff:cpeff", "i_generprior:generprior"});
  plan.Dword(static_cast<uint32_t>(-1)).Dword(2);
  plan.Dword(2).Dword(1).String("target").String("i_t34:target").Float(0.0f).Float(0.0f);
  plan.Dword(1).Dword(1).String(MAP_POINT).String("dummy").Float(ford.x).Float(ford.z);
  ASSERT_NE(CreateWith(man, "i_cpplan:cpplan", plan), nullptr);
  for (const char* spec : {"i_cpeff:cpeff", "i_tacneteff:tacneteff", "i_noteseff:notes", "i_freecamera:freecamera"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
}

// The in-game menu over the mission: the end menu and the services screens draw and read input
// through (font, effects, texts, cursor, the two programs, the input object, whose Esc pauses),
// the observer and the effects list, the statistics screen; the environment names the player's
// tank and allows the statistics, and the user object seats the player in it.
void AddInGameMenu(h_objman& man) {
  for (const char* spec :
       {"i_fastfont:fastfont", "i_text:text", "i_effprior:effprior", "i_program:render", "i_program:physic",
        "i_aiobserver:aiobserver", "i_cursor:cursor", "i_resman:resman", "i_endmenueff:endmenueff"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  // The effects of the screens and of the checkpoint and tactical overlays.
  ASSERT_NE(
      CreateWith(
          man, "i_effman:effman",
          t_stream_builder({"i_renderman:renderman"}).String("endmenu,stat,notebook,statmenu,map,checkpt,tacnet")),
      nullptr);
  // The input object: Esc pauses, F9 hands the input to the free camera.
  ASSERT_NE(CreateWith(man, "i_keybinp:keybinp",
                       t_stream_builder({"i_window:window"})
                           .Dword(2)
                           .Dword(0x1B)
                           .String("i_endmenueff:endmenueff")
                           .Dword(1)
                           .Dword(0)
                           .Dword(0x78)
                           .String("i_freecamera:freecamera")
                           .Dword(0)
                           .Dword(0)),
            nullptr);
  // The statistics screen the pause page's "Statistics" opens (in its statistic mode), the static
  // camera it shows the units through, and the overlay and screenshot effects it reaches.
  for (const char* spec :
       {"i_encyceff:encyceff", "i_statcamera:statcamera", "i_intereff:intereff", "i_scrshoteff:scrshoteff"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  h_object* env = Find<h_object>(man, "i_env:env");
  ASSERT_NE(env, nullptr);
  std::string record = SavedBytes(env);
  // The record ends with the player unit (an empty string) and the stat word.
  ASSERT_GE(record.size(), 8u);
  record.resize(record.size() - 8);
  man.RemoveObject(env, nullptr);
  std::ostringstream end;
  WriteString(end, "i_ze9:tank");
  WriteDword(end, 1);
  record += end.str();
  ASSERT_NE(CreateWith(man, "i_env:env", &record), nullptr);
  // The player's user object, as the main menu finds it in a level it starts: his vehicle and
  // seat (a network game's host takes his own seat into it).
  h_object* user = CreateWith(man, "i_user:user");
  ASSERT_NE(user, nullptr);
  t_msg_user seat;
  ASSERT_EQ(user->Message(MSG_GET_EDIT, &seat), 0);
  seat.vehicle = "i_ze9:tank";
  seat.seat = "commander";
  ASSERT_EQ(user->Message(MSG_SET_EDIT, &seat), 0);
}

// The in-game menu's pictures in the texture manager's folder (the game folder): the sprite atlas
// "ingamemenu" (1024 texels wide, white: the sprites take their colours from the layout), the
// cursor (a light square with a dark rim), the test screen's background "back0" and the statistics
// screen's panel background "stat_back".
std::map<std::string, std::string> MenuPictures() {
  std::map<std::string, std::string> out;
  auto bmp = [](const plat::t_image& image) {
    const std::string path = test_support::make_temp_dir("picture") + "/p.bmp";
    plat::write_bmp_file(path, image);
    return test_support::read_file(path);
  };
  plat::t_image atlas(1024, 64);
  atlas.pixels.assign(atlas.pixels.size(), 0xFFFFFFFF);
  out["ingamemenu.bmp"] = bmp(atlas);
  plat::t_image cursor(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      cursor.pixels[y * 12 + x] = (x == 0 || y == 0 || x == 11 || y == 11) ? 0xFF202020 : 0xFFF0F0C0;
  out["cursor_0.bmp"] = bmp(cursor);
  plat::t_image back(4, 4);
  back.pixels.assign(back.pixels.size(), 0xFF203048);
  out["back0.bmp"] = bmp(back);
  // The statistics screen's panel background, grey (its colour makes it translucent). There is no
  // "stat_top": a frame over the panel needs a texture with transparent texels, which the
  // texture manager does not keep.
  plat::t_image panel(4, 4);
  panel.pixels.assign(panel.pixels.size(), 0xFF606870);
  out["stat_back.bmp"] = bmp(panel);
  return out;
}

// The size of the battle's frames and of the game window.
constexpr uint32_t PICTURE_WIDTH = 1024, PICTURE_HEIGHT = 768;

// The world: the outside services (with those vehicles link and the models folder), the
// environment, the terrain with its texture manager and height generator, the clip map, the flora
// manager with three flora kinds (trees, a second layer of smaller trees, bushes), the headless
// renderer (PICTURE_WIDTH x PICTURE_HEIGHT, its last frame written to "snapshot.bmp" and every 80th frame, 2 s, to
// "out") with the terrain effect, the camera and the audio manager, the battle of seven vehicles
// and the helicopter,
// the in-game menu, and the window that runs its frames of 25 ms (the battle's BATTLE_FRAMES).
void AddWorldServices(h_objman& man, const std::string& bin) {
  CreateServices(man);
  // The services a vehicle links: its model comes from the level's "models" folder; the effect
  // services and the sight table are the stand-ins; the soldiers' animation player and store.
  ASSERT_NE(CreateWith(man, "i_meshtech:meshtech", t_stream_builder().String("models")), nullptr);
  for (const char* spec : {"i_modelseff:modelseff", "i_sights:sights", "i_sighteff:sighteff",
                           "i_headlighteff:headlighteff", "i_pileff:pileff", "i_trackeff:trackeff", "i_message:message",
                           "i_raineff:raineff", "i_animeff:animeff", "i_animstore:animstore"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  ASSERT_NE(CreateWith(man, "i_env:env"), nullptr);
  ASSERT_NE(CreateWith(man, "i_texman:texman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_landgen:landgen"), nullptr);
  ASSERT_NE(CreateWith(man, "i_landman:landman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_clipman:clipman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_floraman:floraman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_floraeff:main", FloraKind(0x51, 4000, 0.35f, 14.0f, 1.0f, 1, MAIN_TREES)), nullptr);
  ASSERT_NE(CreateWith(man, "i_floraeff:second", FloraKind(0x52, 3000, 0.25f, 8.0f, 1.0f, 2, SECOND_TREES)), nullptr);
  ASSERT_NE(CreateWith(man, "i_floraeff:bushes", FloraKind(0x53, 6000, 0.6f, 1.5f, 0.6f, 3, BUSHES)), nullptr);
  AddGroundServices(man, bin);
  ASSERT_NE(CreateWith(man, "i_renderman:renderman",
                       RendererStream(PICTURE_WIDTH, PICTURE_HEIGHT, 0, "snapshot.bmp", "out", 80)),
            nullptr);
  ASSERT_NE(CreateWith(man, "i_landeff:landeff"), nullptr);
  // The camera the listener follows, and the audio manager that plays the movement music.
  ASSERT_NE(CreateWith(man, "i_camera:camera"), nullptr);
  ASSERT_NE(CreateWith(man, "i_audioman:audioman"), nullptr);
  // The shell service that flies every shot, and the tracer stand-in it draws with.
  ASSERT_NE(CreateWith(man, "i_tracerseff:tracerseff"), nullptr);
  ASSERT_NE(CreateWith(man, "i_shellphys:shellphys"), nullptr);
  // The particle service, which flies the parts shot off the units' models.
  ASSERT_NE(CreateWith(man, "i_partphys:partphys"), nullptr);
}

// The vehicles of a battle: each with its crew of four soldiers standing beside it and an AI
// executor that boards them at 0.1 s and reports every second, all units of the collision service
// (its group "tech"), which finds their contacts. Side 2 faces side 1. Where each stands once it
// has moved, and the ground there.
struct t_battle_ground {
  std::vector<t_vec3> stands;
  std::vector<float> ground;
  t_vec3 Target(size_t i) const { return {stands[i].x, ground[i] + 1.2f, stands[i].z}; }
};
void AddBattle(h_objman& man, const std::string& bin, const t_vec3& spot, const std::vector<t_battle_vehicle>& battle,
               t_battle_ground* where) {
  for (const t_battle_vehicle& v : battle) where->stands.push_back(StandPoint(spot, v));
  where->ground = DemoGroundHeights(bin, where->stands);
  ASSERT_EQ(where->ground.size(), where->stands.size());
  for (size_t i = 0; i < battle.size(); ++i) {
    const t_battle_vehicle& v = battle[i];
    const std::string record = WarmRecord(bin, v.type, v.wheeled);
    ASSERT_FALSE(record.empty()) << v.type;
    h_object* vehicle = CreateWith(man, std::string(v.type) + ":" + v.name, &record);
    ASSERT_NE(vehicle, nullptr) << v.name;
    const t_vec3 at(spot.x + v.across, 0.0f, spot.z + v.ahead);
    t_unit_placement placement(v.side == 1 ? 0.0f : MATH_PI, at.x, 0.0f, at.z);
    ASSERT_EQ(vehicle->Message(MSG_SET_EDIT, &placement), 0);
    AddCrew(man, v.name, at);
    // The gun is laid on the enemy's hull, 1.2 m above the ground under where it stands.
    const size_t e = v.enemy;
    ASSERT_LT(e, battle.size());
    const std::string enemy_name = std::string(battle[e].type) + ":" + battle[e].name;
    h_object* executor = CreateWith(man, std::string("i_aiexecutor:") + v.name,
                                    BattleScript(v, where->stands[i], where->Target(e), enemy_name));
    ASSERT_NE(executor, nullptr);
    HandAiRecord(executor);
    man.AddToGroup(vehicle, "tech");
  }
}

// The overlays, the in-game menu and the game window that runs the frames of 25 ms.
void AddMenuAndWindow(h_objman& man, const t_vec3& spot, uint32_t frames) {
  AddOverlays(man, spot);
  AddInGameMenu(man);
  // The game window has the renderer's size, so that mouse pixels are target pixels.
  t_stream_builder window = WindowStream(0.025f, frames, 0, false);
  window.Dword(PICTURE_WIDTH).Dword(PICTURE_HEIGHT);
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
}

// The main job's level: the world's services, the battle of seven vehicles and the helicopter.
// 60 s of game time: the frames do not keep pace with the clock, so the run takes what the
// machine needs (the sound mixes what the run's wall time gives).
void BuildDemo(h_objman& man, const std::string& bin, uint32_t frames = BATTLE_FRAMES) {
  AddWorldServices(man, bin);
  const t_vec3 spot = FlatSpot(bin);
  t_battle_ground where;
  AddBattle(man, bin, spot, std::vector<t_battle_vehicle>(std::begin(BATTLE), std::end(BATTLE)), &where);
  AddHelicopter(man, bin, spot, where.Target(HELICOPTER_TARGET));
  AddMenuAndWindow(man, spot, frames);
}

// The roster mission: every vehicle type of the game on the demo field, eight on side 1 (two rows
// that drive 8 m ahead) and seven on side 2, the helicopter, and a squad of five soldiers on foot
// of side 1 beside them, which walks 40 m ahead under its AI executors' move-to orders. The
// player's tank and side 2's tank "target" carry the main level's names, which the in-game menu and
// the overlays name.
constexpr float ROW = 12.0f;
const std::vector<t_battle_vehicle> ROSTER = {
    {"i_ze9", "tank", 1, 0.0f, 0.0f, true, 8, false},
    {"i_t55", "t55", 1, 10.0f, 0.0f, true, 9, false},
    {"i_leo", "leo", 1, 20.0f, 0.0f, true, 10, false},
    {"i_brdm", "brdm", 1, -10.0f, 0.0f, true, 11, true},
    {"i_shera", "shera", 1, 0.0f, -ROW, true, 12, false},
    {"i_su100", "su100", 1, 10.0f, -ROW, true, 13, false},
    {"i_shturm", "shturm", 1, 20.0f, -ROW, true, 14, false},
    {"i_benz", "benz", 1, -10.0f, -ROW, true, 8, true},
    {"i_t34", "target", 2, 0.0f, SIDE_TWO_AHEAD, false, 0, false},
    {"i_mtlb", "mtlb", 2, 10.0f, SIDE_TWO_AHEAD, false, 1, false},
    {"i_2a45m", "gun", 2, 20.0f, SIDE_TWO_AHEAD, false, 2, true},
    {"i_iveco", "iveco", 2, -10.0f, SIDE_TWO_AHEAD, false, 3, true},
    {"i_btm", "btm", 2, 0.0f, SIDE_TWO_AHEAD + ROW, false, 4, false},
    {"i_b11", "b11", 2, 10.0f, SIDE_TWO_AHEAD + ROW, false, 5, true},
    {"i_def", "def", 2, -10.0f, SIDE_TWO_AHEAD + ROW, false, 6, true},
};
constexpr size_t ROSTER_HELICOPTER_TARGET = 12;  // the btm

// The squad on foot: its soldiers in a line across, 40 m left of the player's tank, and how far
// ahead they walk at their pace.
struct t_foot_soldier {
  const char* type;
  const char* name;
};
constexpr t_foot_soldier SQUAD[] = {{"i_officer", "sq_officer"},
                                    {"i_rpgsoldier", "sq_rpg"},
                                    {"i_autogunner", "sq_gunner1"},
                                    {"i_autogunner", "sq_gunner2"},
                                    {"i_radioman", "sq_radio"}};
constexpr float SQUAD_ACROSS = -40.0f, SQUAD_SPACING = 2.0f, SQUAD_WALK = 40.0f, SQUAD_PACE = 2.0f;
constexpr float SQUAD_ORDER_TIME = 0.5f;

// A soldier on foot and its AI executor: it reports its movement every second, hands the soldier
// to the computer at 0.1 s, gives him side 1, is his controller and at 0.5 s orders him to walk to
// his point ahead (radius 1 m).
void AddSquad(h_objman& man, const t_vec3& spot) {
  for (size_t i = 0; i < std::size(SQUAD); ++i) {
    const t_foot_soldier& s = SQUAD[i];
    const std::string spec = std::string(s.type) + ":" + s.name;
    const t_vec3 at(spot.x + SQUAD_ACROSS + SQUAD_SPACING * static_cast<float>(i), 0.0f, spot.z);
    h_object* soldier = CreateWith(man, spec);
    ASSERT_NE(soldier, nullptr) << spec;
    t_unit_placement placement(0.0f, at.x, 0.0f, at.z);
    ASSERT_EQ(soldier->Message(MSG_SET_EDIT, &placement), 0);
    t_stream_builder b({"i_physprior:physprior", spec});
    b.Dword(1).Float(0.0f).Dword(1);  // the movement report from 0 s; the script: the computer walks him
    b.Float(0.1f).Dword(static_cast<uint32_t>(CH_AI_DRIVER)).Dword(UV_BOOL).Dword(1);
    b.Dword(1).Dword(1).Dword(0);  // side 1, the controller; no records
    b.Dword(1);
    b.Float(SQUAD_ORDER_TIME).Dword(ORD_SET_MOVE_TO).Dword(0).Float(at.x).Float(0.0f).Float(at.z + SQUAD_WALK);
    b.Float(0.0f).Float(0.0f).Float(0.0f).Float(1.0f).Float(SQUAD_PACE).Dword(0);
    b.Dword(0).Dword(0);  // no camera, no boarding
    h_object* executor = CreateWith(man, std::string("i_aiexecutor:") + s.name, b);
    ASSERT_NE(executor, nullptr) << s.name;
    HandAiRecord(executor);
  }
}

void BuildRoster(h_objman& man, const std::string& bin, uint32_t frames = BATTLE_FRAMES) {
  AddWorldServices(man, bin);
  const t_vec3 spot = FlatSpot(bin);
  t_battle_ground where;
  AddBattle(man, bin, spot, ROSTER, &where);
  AddHelicopter(man, bin, spot, where.Target(ROSTER_HELICOPTER_TARGET));
  AddSquad(man, spot);
  AddMenuAndWindow(man, spot, frames);
}

// The level's movement music: two seconds of a soft 220 Hz tone, 8-bit at 11025 Hz.
std::string DemoMusic() { return plat::make_tone_wav(220.0, 2.0, 11025, 8, 0.3); }
const std::string DEMO_MUSIC = DEMO_DIR + "/sounds/music/Move1.wav";

std::string DemoBin() {
  std::string bin = test_support::make_temp_dir("demo") + "/bin";
  for (const char* m : {"modes.so", "outside.so", "lands.so", "physic.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  return bin;
}

TEST(DemoLevelTest, ShippedCacheIsMadeByTheRecipe) {
  std::string made = test_support::make_temp_dir("made") + "/world.ca";
  {
    const std::string bin = DemoBin();
    h_objman man("", bin);
    BuildDemo(man, bin);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  const std::map<std::string, std::string> pictures = MenuPictures();
  // The menu's missions start the same level from the game folder's cache folder.
  const std::string menu_level = DEMO_DIR + "/cache/level01.ca";
  if (std::getenv("CORE_WRITE_DEMO")) {
    test_support::copy_file(made, DEMO_DIR + "/world.ca");
    test_support::copy_file(made, menu_level);
    std::filesystem::create_directories(DEMO_DIR + "/sounds/music");
    test_support::write_file(DEMO_MUSIC, DemoMusic());
    for (const auto& [name, bytes] : pictures) test_support::write_file(DEMO_DIR + "/" + name, bytes);
    std::filesystem::create_directories(DEMO_DIR + "/data/buildings");
    for (const std::string& name : DemoBuildingFiles())
      test_support::copy_file(DemoBuildingFilesDir() + "/" + name, DEMO_DIR + "/" + name);
  }
  for (const std::string& name : DemoBuildingFiles())
    EXPECT_EQ(test_support::read_file(DEMO_DIR + "/" + name),
              test_support::read_file(DemoBuildingFilesDir() + "/" + name))
        << "data/demo/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
  for (const auto& [name, bytes] : pictures)
    EXPECT_EQ(test_support::read_file(DEMO_DIR + "/" + name), bytes)
        << "data/demo/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
  EXPECT_EQ(test_support::read_file(DEMO_MUSIC), DemoMusic())
      << "data/demo/sounds is out of date: run this test with CORE_WRITE_DEMO=1";
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(DEMO_DIR + "/world.ca"))
      << "data/demo/world.ca is out of date: run this test with CORE_WRITE_DEMO=1";
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(menu_level))
      << "data/demo/cache/level01.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

// The roster mission the menu's single missions start (cache/level02.ca): every vehicle type and a
// squad on foot on the demo field, made by the recipe as the main level is.
const std::string ROSTER_LEVEL = DEMO_DIR + "/cache/level02.ca";

TEST(DemoLevelTest, RosterCacheIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made") + "/level02.ca";
  {
    const std::string bin = DemoBin();
    h_objman man("", bin);
    BuildRoster(man, bin);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  if (std::getenv("CORE_WRITE_DEMO")) test_support::copy_file(made, ROSTER_LEVEL);
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(ROSTER_LEVEL))
      << "data/demo/cache/level02.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

// Every vehicle type of the game: the physics module's type sources (h_tracked_<type>.cpp,
// h_wheeled_<type>.cpp, h_helicopter_<type>.cpp, but the shared h_*_type.cpp) give the class
// names "i_<type>", so a type added there is missed by the shipped worlds until they hold it.
std::set<std::string> EveryVehicleType() {
  std::set<std::string> types;
  for (const auto& entry : std::filesystem::directory_iterator(CORE_SOURCE_DIR "/modules/physic/types")) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("h_", 0) != 0 || entry.path().extension() != ".cpp") continue;
    const std::string stem = entry.path().stem().string();
    const std::string type = stem.substr(stem.rfind('_') + 1);
    if (type != "type") types.insert("i_" + type);
  }
  return types;
}

// The classes of the units of a world's "tech" group, as the world's cache holds them.
std::set<std::string> TechClasses(h_objman& man) {
  t_strings tech;
  man.ListObjects(tech, "tech");
  std::set<std::string> classes;
  for (const std::string& name : tech) classes.insert(name.substr(0, name.find(':')));
  return classes;
}

// The encyclopedia lists the units of the "tech" group whose classes its "stat" block names: the
// shipped layout names every type, and the shipped encyclopedia world holds a unit of each.
TEST(DemoLevelTest, TheEncyclopediaListsEveryVehicleType) {
  const std::set<std::string> every = EveryVehicleType();
  ASSERT_EQ(every.size(), 16u);
  h_pdfile pd;
  ASSERT_GT(pd.Load(DEMO_DIR + "/data/stat.pd"), 0);
  t_pd_handle screen, stat;
  ASSERT_TRUE(pd.FindBlock("i_encyceff:encyceff", nullptr, &screen));
  ASSERT_TRUE(pd.FindBlock("stat", &*screen, &stat));
  std::vector<std::string> statements;
  ASSERT_TRUE(pd.ReadStatements(&*stat, &statements));
  std::set<std::string> listed;
  for (std::string line : statements) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == ';'; }), line.end());
    listed.insert(line);
  }
  h_objman man("", DemoBin());
  std::string run;
  ASSERT_EQ(man.LoadCache(DEMO_DIR + "/cache/encycla.ca", &run, false, nullptr), 0);
  const std::set<std::string> present = TechClasses(man);
  for (const std::string& type : every) {
    EXPECT_TRUE(listed.count(type)) << type << " is not in data/demo/data/stat.pd's stat block";
    EXPECT_TRUE(present.count(type)) << type << " has no unit in data/demo/cache/encycla.ca";
  }
}

// The encyclopedia world: the roster mission for 200 frames with the statistics screen in its
// encyclopedia mode, which takes the input on its first frame and lists every unit of the listed
// classes.
TEST(DemoLevelTest, EncyclopediaCacheIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made") + "/encycla.ca";
  {
    const std::string bin = DemoBin();
    h_objman man("", bin);
    BuildRoster(man, bin, 200);
    auto* screen = Find<i_encyceff>(man, "i_encyceff:encyceff");
    ASSERT_NE(screen, nullptr);
    screen->set_mode(ENCYC_ENCYCLOPEDIA);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  const std::string shipped = DEMO_DIR + "/cache/encycla.ca";
  if (std::getenv("CORE_WRITE_DEMO")) test_support::copy_file(made, shipped);
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(shipped))
      << "data/demo/cache/encycla.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

// The viewer world: the demo level for 200 frames under the viewer mode, which switches the
// device's fill and cull modes and records videos through the capture stand-in (beside the
// screenshot stand-in the level holds).
TEST(DemoLevelTest, ViewerCacheIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made") + "/viewer.ca";
  {
    const std::string bin = DemoBin();
    h_objman man("", bin);
    BuildDemo(man, bin, 200);
    for (const char* spec : {"i_sysfont:sysfont", "i_lines:lines", "i_videoeff:videoeff"})
      ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
    // Its links in their order; no camera set-up, recordings at 25 frames a second (a frame time
    // of 0.025 s, the window's step), its priority.
    t_stream_builder mode(
        {"i_renderman:renderman",   "i_timer:timer",       "i_sysfont:sysfont", "i_texman:texman",
         "i_meshman:meshman",       "i_text:text",         "i_camera:camera",   "i_window:window",
         "i_effman:effman",         "i_landman:landman",   "i_landeff:landeff", "i_matman:matman",
         "i_explgen:explgen",       "i_env:env",           "i_weapons:weapons", "i_meshtech:meshtech",
         "i_scrshoteff:scrshoteff", "i_effprior:effprior", "i_lines:lines",     "i_videoeff:videoeff"});
    mode.Dword(0).Dword(25).Dword(10000);
    ASSERT_NE(CreateWith(man, "i_workmode:workmode", mode), nullptr);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  const std::string shipped = DEMO_DIR + "/cache/viewer.ca";
  if (std::getenv("CORE_WRITE_DEMO")) test_support::copy_file(made, shipped);
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(shipped))
      << "data/demo/cache/viewer.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

// The shipped cache loaded and saved again is the same, also when the world was linked before it
// was saved, as in the demo folder: the places objects take in the schedulers' own lists when
// they link are not saved, and the values the material object takes from the level's parameter
// file when it links are those the cache holds.
std::string LoadedAndSaved(const std::string& cache, bool link) {
  const std::string bin = DemoBin();
  test_support::copy_file(DEMO_DIR + "/env.pd", "env.pd");
  std::filesystem::create_directories("levels/level01");
  test_support::copy_file(DEMO_LEVEL_PARAMS, "levels/level01/level.pd");
  h_objman man("", bin);
  std::string run;
  t_strings skipped;
  EXPECT_EQ(man.LoadCache(cache, &run, false, &skipped), 0);
  EXPECT_TRUE(skipped.empty());
  if (link) man.Broadcast(MSG_LINK, nullptr, nullptr);
  const std::string saved = test_support::make_temp_dir("saved") + "/world.ca";
  EXPECT_EQ(man.SaveCache(saved, run.c_str(), nullptr), 0);
  return saved;
}

TEST(DemoLevelTest, TheShippedCacheLoadedAndSavedAgainIsTheSame) {
  const std::string shipped = DEMO_DIR + "/world.ca";
  EXPECT_TRUE(test_support::read_file(LoadedAndSaved(shipped, false)) == test_support::read_file(shipped));
  const std::string linked = LoadedAndSaved(shipped, true);
  EXPECT_EQ(test_support::read_file(linked).size(), test_support::read_file(shipped).size());
  EXPECT_TRUE(test_support::read_file(linked) == test_support::read_file(shipped));
  EXPECT_TRUE(test_support::read_file(LoadedAndSaved(linked, true)) == test_support::read_file(linked));
}

// The level the main menu starts holds the player's user object: it names the player's tank (the
// environment's player unit, a vehicle of the level) and his seat in it, so that a network
// game's host finds his own record in it.
TEST(DemoLevelTest, TheLevelsUserObjectSeatsThePlayerInHisVehicle) {
  h_objman man("", DemoBin());
  std::string run;
  ASSERT_EQ(man.LoadCache(DEMO_DIR + "/world.ca", &run, false, nullptr), 0);
  h_object* user = Find<h_object>(man, "i_user:user");
  ASSERT_NE(user, nullptr);
  t_msg_user record;
  ASSERT_EQ(user->Message(MSG_GET_EDIT, &record), 0);
  EXPECT_EQ(record.vehicle, "i_ze9:tank");
  EXPECT_EQ(record.seat, "commander");
  EXPECT_EQ(record.prefix, "user_");
  EXPECT_NE(Find<h_object>(man, record.vehicle), nullptr);
  t_strings tech;
  man.ListObjects(tech, "tech");
  EXPECT_NE(std::find(tech.begin(), tech.end(), record.vehicle), tech.end());
}

TEST(DemoLevelTest, PlantsAreMarkedInTheClipMapAndATreeBlocksASegment) {
  // The level as the host loads it, generated here without running its window.
  h_objman man("", DemoBin());
  test_support::copy_file(DEMO_DIR + "/env.pd", "env.pd");
  std::filesystem::create_directories("levels/level01");
  test_support::copy_file(DEMO_LEVEL_PARAMS, "levels/level01/level.pd");
  std::string run;
  t_strings skipped;
  ASSERT_EQ(man.LoadCache(DEMO_DIR + "/world.ca", &run, false, &skipped), 0);
  EXPECT_TRUE(skipped.empty());
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  auto* gp = Find<i_generprior>(man, "i_generprior:generprior");
  ASSERT_NE(gp, nullptr);
  gp->generate();
  auto* clip = Find<i_clipman>(man, "i_clipman:clipman");
  auto* flora = Find<i_floraman>(man, "i_floraman:floraman");
  auto* land = Find<i_landman>(man, "i_landman:landman");
  ASSERT_TRUE(clip && flora && land);

  int32_t cells = 0;
  const uint8_t* grid = clip->get_clip_map(&cells);
  ASSERT_EQ(cells, 512);
  // 13000 plants of three kinds on 512 x 512 cells; each kind marks its own value.
  size_t marked[4] = {};
  for (size_t i = 0; i < size_t(cells) * size_t(cells); ++i) ++marked[std::min<uint8_t>(grid[i], 3)];
  EXPECT_GT(marked[1], 3500u);
  EXPECT_GT(marked[2], 2000u);
  EXPECT_GT(marked[3], 3000u);

  // Segments 2 m above the ground across cells that a tree marked, until one is blocked: the clip
  // map asks the manager, and the manager answers the same query itself.
  bool found = false;
  for (size_t i = 0; i < size_t(cells) * size_t(cells) && !found; ++i) {
    if (grid[i] != 1) continue;
    const float x = float((i % size_t(cells)) * 2), z = float((i / size_t(cells)) * 2);
    t_vec3 ground(x + 1.0f, 0, z + 1.0f);
    land->get_heights(&ground, 1);
    for (float dz = -0.5f; dz < 2.5f && !found; dz += 0.05f) {
      t_flora_query q;
      q.mode = 1;
      q.from = t_vec3(x - 4.0f, ground.y + 2.0f, z + dz);
      q.to = t_vec3(x + 6.0f, ground.y + 2.0f, z + dz);
      if (clip->trace_segment(&q) != 0) continue;
      found = true;
      EXPECT_EQ(q.kind, 5u);
      EXPECT_EQ(q.weight, 1.0f);
      EXPECT_GT(q.distance, 0.0f);
      t_flora_query again = q;
      again.weight = 0;
      EXPECT_EQ(flora->test_segment(&again), 0);
      EXPECT_EQ(again.distance, q.distance);
    }
  }
  EXPECT_TRUE(found);
}

// The host runs below check the level's generation and its grid cache, not the battle: they run
// the recipe's world with its window cut to a second of game time, so that each run stays short.
class DemoRunTest : public HostTest {
 protected:
  void ShortDemo() {
    const std::string demo_bin = DemoBin();
    h_objman man("", demo_bin);
    BuildDemo(man, demo_bin, 40);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
};

TEST_F(DemoRunTest, HostGeneratesTheLevelAndCachesItsGrids) {
  for (const char* m : {"outside.so", "lands.so", "physic.so", "lib/Dorarid.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  ShortDemo();
  test_support::copy_file(DEMO_DIR + "/env.pd", game + "/env.pd");
  std::filesystem::create_directories(game + "/levels/level01");
  test_support::copy_file(DEMO_LEVEL_PARAMS, game + "/levels/level01/level.pd");
  std::filesystem::create_directories(game + "/out");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  // The renderer's last frame.
  EXPECT_EQ(Read("snapshot.bmp").size(), 54u + size_t(PICTURE_WIDTH) * PICTURE_HEIGHT * 4u);

  h_archive pack;
  ASSERT_EQ(pack.Open(game + "/levels/level01/levpack.cd"), 0);
  std::vector<std::string> names;
  pack.List(names, nullptr);
  // The terrain's three grids and the material object's five.
  EXPECT_EQ(names.size(), 8u);
  for (const char* grid : {"i_matman:matman_matcolors", "i_matman:matman_matfield", "i_matman:matman_errcolors",
                           "i_matman:matman_radiosity"}) {
    t_archive_entry stored(grid, 0, 0, 0, nullptr, 0);
    EXPECT_NE(pack.IsPresent(stored), 2) << grid;
    EXPECT_EQ(stored.width, 1024) << grid;
  }
  t_archive_entry heights("i_landman:landman_height", 0, 0, 0, nullptr, 0);
  EXPECT_NE(pack.IsPresent(heights), 2);
  EXPECT_EQ(heights.width, 1024);
  pack.Close();
  // The radiosity's picture: a grey bitmap of one byte a cell; the heights likewise, and the
  // colour map at four bytes a cell.
  EXPECT_EQ(Read("out/radiosity.bmp").size(), 1078u + 1024u * 1024u);
  EXPECT_EQ(Read("out/heights.bmp").size(), 1078u + 1024u * 1024u);
  EXPECT_EQ(Read("out/materials.bmp").size(), 54u + 4u * 1024u * 1024u);

  // A second run loads the grids instead of generating them, and leaves the pack as it was.
  std::filesystem::remove(game + "/out/radiosity.bmp");
  std::filesystem::remove(game + "/out/materials.bmp");
  const std::string before = Read("levels/level01/levpack.cd");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  EXPECT_EQ(Read("levels/level01/levpack.cd"), before);
  EXPECT_FALSE(std::filesystem::exists(game + "/out/radiosity.bmp"));
  // The ground's pictures are made from the loaded grids as well.
  EXPECT_EQ(Read("out/materials.bmp").size(), 54u + 4u * 1024u * 1024u);
}

// The roster mission as the menu starts it, cut to five seconds of game time (its window made
// anew with 200 frames) and run headless by the host with the demo's files and no radiosity:
// every vehicle type is in the world and its executor reports it, and each soldier of the squad
// on foot has walked more than 2 m from where he stood by the report of his fourth second.
TEST_F(DemoRunTest, TheRosterMissionHoldsEveryTypeAndItsSquadWalks) {
  for (const char* m : {"outside.so", "lands.so", "physic.so", "lib/Dorarid.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  {
    h_objman man("", bin);
    std::string run;
    t_strings skipped;
    ASSERT_EQ(man.LoadCache(ROSTER_LEVEL, &run, false, &skipped), 0);
    EXPECT_TRUE(skipped.empty());
    const std::set<std::string> present = TechClasses(man);
    for (const std::string& type : EveryVehicleType()) EXPECT_TRUE(present.count(type)) << type;
    h_object* window = Find<h_object>(man, "i_window:window");
    ASSERT_NE(window, nullptr);
    man.RemoveObject(window, nullptr);
    t_stream_builder shorter = WindowStream(0.025f, 200, 0, false);
    shorter.Dword(PICTURE_WIDTH).Dword(PICTURE_HEIGHT);
    ASSERT_NE(CreateWith(man, "i_window:window", shorter), nullptr);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
  test_support::copy_file(DEMO_DIR + "/env.pd", game + "/env.pd");
  test_support::copy_file(DEMO_DIR + "/weapons.tbl", game + "/weapons.tbl");
  std::filesystem::copy(DEMO_DIR + "/models", game + "/models", std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(game + "/data");
  std::filesystem::copy(DEMO_DIR + "/data/buildings", game + "/data/buildings",
                        std::filesystem::copy_options::recursive);
  test_support::copy_file(DEMO_DIR + "/data/stat.pd", game + "/data/stat.pd");
  std::filesystem::create_directories(game + "/levels/level01");
  test_support::write_file(game + "/levels/level01/level.pd", "{i_matman:matman; { shadows; 0, 4, 100, 16; } }\n");
  std::filesystem::create_directories(game + "/out");
  setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  const int status = Run({"i_startmode:startmode, bin,-p:world.ca"});
  unsetenv("CORE_LOG");
  ASSERT_EQ(status, 0) << test_support::read_file(Err());
  const std::string log = Read("run.log") + test_support::read_file(Err());
  std::vector<std::string> executors = {HELICOPTER_NAME};
  for (const t_battle_vehicle& v : ROSTER) executors.push_back(v.name);
  for (const std::string& name : executors)
    EXPECT_NE(log.find("i_aiexecutor:" + name + ": report: t="), std::string::npos) << name;
  for (const t_foot_soldier& soldier : SQUAD) {
    SCOPED_TRACE(soldier.name);
    const std::string report = std::string("i_aiexecutor:") + soldier.name + ": report: t=4.0 s at ";
    const size_t at = log.find(report);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 4000);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const size_t from = line.find(" m from the start");
    ASSERT_NE(from, std::string::npos) << line;
    const size_t comma = line.rfind(", ", from);
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_GT(std::stof(line.substr(comma + 2, from - comma - 2)), 2.0f) << line;
    EXPECT_NE(line.find("side 1, lives 1"), std::string::npos) << line;
  }
}

// The map size changed between runs: each run finds the grids of another size in the cache,
// makes them again at its own size and replaces them; a run at an unchanged size loads them.
TEST_F(DemoRunTest, ChangedMapSizeRegeneratesTheGridsAndTheNextRunLoadsThem) {
  for (const char* m : {"outside.so", "lands.so", "physic.so", "lib/Dorarid.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  ShortDemo();
  std::filesystem::create_directories(game + "/levels/level01");
  // The sizes matter here, not the radiosity: it is left out, so four runs of up to 2048 x 2048
  // cells stay short.
  test_support::write_file(game + "/levels/level01/level.pd", "{i_matman:matman; { shadows; 0, 4, 100, 16; } }\n");
  const std::string pack_file = game + "/levels/level01/levpack.cd";
  std::string previous;
  int previous_size = 0;
  for (int size : {1024, 512, 2048, 2048}) {
    SCOPED_TRACE(size);
    test_support::write_file(game + "/env.pd", "{i_env:env;\n  map_size = " + std::to_string(size) + ";\n}\n");
    // A run takes seconds alone; a busy machine (the other tests) may stretch it several times.
    ASSERT_EQ(WaitHost(StartHost({"i_startmode:startmode, bin,-p:world.ca"}, game, Err())), 0)
        << test_support::read_file(Err());
    h_archive pack;
    ASSERT_EQ(pack.Open(pack_file), 0);
    for (const char* grid : {"i_landman:landman_height", "i_landman:landman_roughts", "i_landman:landman_normals"}) {
      SCOPED_TRACE(grid);
      t_archive_entry stored(grid, 0, 0, 0, nullptr, 0);
      ASSERT_NE(pack.IsPresent(stored), 2);
      EXPECT_EQ(stored.width, size);
      EXPECT_EQ(stored.height, size);
    }
    pack.Close();
    const std::string after = test_support::read_file(pack_file);
    // A run at the size of the one before loaded every grid: the pack is byte for byte as it was.
    if (size == previous_size) {
      EXPECT_EQ(after, previous);
    }
    previous = after;
    previous_size = size;
  }
}

// A game folder the host cannot write into: every file it meant to write is named on standard
// error with the reason, and the world runs all the same. Folders stand where the files would go,
// which no one can replace by a file (a read-only folder would not stop a test run as root).
TEST_F(DemoRunTest, FilesThatCannotBeWrittenAreNamedAndTheWorldStillRuns) {
  for (const char* m : {"outside.so", "lands.so", "physic.so", "lib/Dorarid.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  ShortDemo();
  test_support::write_file(game + "/env.pd", "{i_env:env;\n  map_size = 256;\n}\n");
  std::filesystem::create_directories(game + "/levels/level01");
  test_support::write_file(game + "/levels/level01/level.pd", "{i_matman:matman; { shadows; 1, 4, 100, 16; } }\n");
  const char* blocked[] = {"build.txt",       "snapshot.bmp",      "out/radiosity.bmp",
                           "out/heights.bmp", "out/materials.bmp", "levels/level01/levpack.cd"};
  for (const char* path : blocked) std::filesystem::create_directories(game + "/" + path);
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  const std::string err = test_support::read_file(Err());
  for (const std::string line : {"core: cannot write build.txt in the current folder (",
                                 "core: renderman: the snapshot snapshot.bmp cannot be written (",
                                 "core: the picture out/radiosity.bmp cannot be written (",
                                 "core: the picture out/heights.bmp cannot be written (",
                                 "core: the picture out/materials.bmp cannot be written (",
                                 "core: the grid cache levels/level01/levpack.cd cannot be written ("}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  }
}

}  // namespace
