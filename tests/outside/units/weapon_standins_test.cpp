// The stand-ins behind a vehicle's weapons: the weapon table's file, the segment-sphere test of
// the shape service, the statistics recorder and the model service's fine ray test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "i_crossman.h"
#include "i_meshtech.h"
#include "i_statistic.h"
#include "units/t_weapon_table.h"
#include "world_fixture.h"

namespace {

TEST(WeaponTableFileTest, ATableThatDoesNotFitIsRefusedWithItsLine) {
  const std::string weapon = "weapon G 0 0.1 0x1 1 2 3 4 fire load\n";
  const std::string ammo = "ammo 0 1 2 3 4 5 6 7 8 9 10 11 0 a b c d e\n";
  struct t_case {
    const char* what;
    std::string text;
    const char* error;  // null: the table reads
    float kill_chance = 0.0f;
  };
  const t_case cases[] = {
      {"a weapon and an entry", "# comment\r\n\n" + weapon + ammo, nullptr},
      {"an entry before any weapon", ammo + weapon, "line 1: ammunition before any weapon"},
      {"a weapon named twice", weapon + weapon, "line 2: weapon G named twice"},
      {"a kind given twice", weapon + ammo + ammo, "line 3: kind 0 given twice"},
      {"a kind past 4", weapon + "ammo 5 1 2 3 4 5 6 7 8 9 10 11 0 a b c d e\n", "line 2: kind is not 0..4"},
      {"a weapon with its kill chance", "weapon G 0 0.1 0x1 1 2 3 4 fire load 0.05\n" + ammo, nullptr, 0.05f},
      {"a word short", "weapon G 0 0.1 0x1 1 2 3 4 fire\n", "line 1: a weapon takes 10 or 11 words"},
      {"a word too many", "weapon G 0 0.1 0x1 1 2 3 4 fire load 0.05 1\n", "line 1: a weapon takes 10 or 11 words"},
      {"a kill chance that is not a number", "weapon G 0 0.1 0x1 1 2 3 4 fire load x\n",
       "line 1: a weapon's kill chance does not read"},
      {"a number that is not one", "weapon G 0 0.1 0x1 1 2 3 nan fire load\n",
       "line 1: a weapon's numbers do not read"},
      {"an unknown record", "gun G\n", "line 1: a line begins with gun"},
      {"a word too long", "weapon " + std::string(200, 'x') + " 0 0.1 0 1 2 3 4 a b\n",
       "line 1: a word longer than 128"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_weapon_table table;
    std::string error;
    EXPECT_EQ(table.parse(c.text, &error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(table.weapons.empty());
      continue;
    }
    const t_weapon_data* g = table.find("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags, 1u);
    EXPECT_EQ(g->recoil_travel, 4.0f);
    EXPECT_EQ(g->loading_sound, "load");
    EXPECT_EQ(g->kill_chance, c.kill_chance);
    const t_ammo_data* a = table.entry("G", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mass, 8.0f);
    EXPECT_EQ(a->drag_c, 11.0f);
    EXPECT_EQ(a->sounds[4], "e");
    EXPECT_EQ(table.entry("G", 1), nullptr);
  }
}

TEST(WeaponStandInsTest, TheShippedTableHoldsTheDemoWeapons) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_weapons:weapons", t_stream_builder().String(CORE_SOURCE_DIR "/data/demo/weapons.tbl"));
  auto* weapons = Find<i_weapons>(man, "i_weapons:weapons");
  ASSERT_NE(weapons, nullptr);
  for (const char* name :
       {"D-81TM", "PKT", "NSVT", "SPZ", "DET_TANK", "L7A3", "ZIS-S-53", "MG3", "9M114", "D-10S", "D-10TG", "DET_VEH"}) {
    const std::string n = name;
    EXPECT_NE(weapons->find(&n), nullptr) << name;
  }
  const std::string mg = "PKT";
  EXPECT_EQ(weapons->find(&mg)->flags & WEAPON_SELF_LOADING, WEAPON_SELF_LOADING);
  // Kill chances: guns and rockets 0.05, machine guns 0.01, the destruction classes none.
  for (const auto& [name, chance] :
       {std::pair{"D-81TM", 0.05f}, {"VRL57", 0.05f}, {"PKT", 0.01f}, {"DET_HELIC", 0.0f}}) {
    const std::string n = name;
    ASSERT_NE(weapons->find(&n), nullptr) << name;
    EXPECT_EQ(weapons->find(&n)->kill_chance, chance) << name;
  }
  // The missile carrier's weapon has its control missile, ammunition kind 3.
  const std::string missile = "9M114";
  EXPECT_NE(weapons->get_entry(&missile, 3), nullptr);
}

// Every weapon of the shipped table that fires names its sound ("-", none, reads as empty), and
// every ammunition entry its five impact sounds (terrain, unit, building, water, soldier); each is a file the game
// folder's sound folder ships (scripts/make_sounds.py makes them).
TEST(WeaponStandInsTest, TheShippedTablesSoundsAreNamedAndShip) {
  h_objman man("", MakeWorldBin());
  const std::string table = CORE_SOURCE_DIR "/data/demo/weapons.tbl";
  CreateWith(man, "i_weapons:weapons", t_stream_builder().String(table));
  auto* weapons = Find<i_weapons>(man, "i_weapons:weapons");
  ASSERT_NE(weapons, nullptr);
  auto ships = [](const std::string& sound) {
    return std::filesystem::is_regular_file(CORE_SOURCE_DIR "/data/demo/sounds/" + sound + ".wav");
  };
  std::istringstream lines(test_support::read_file(table));
  std::string line;
  size_t entries = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, name;
    if (!(words >> keyword >> name) || keyword != "weapon") continue;
    SCOPED_TRACE(name);
    const t_weapon_data* weapon = weapons->find(&name);
    ASSERT_NE(weapon, nullptr);
    // The destruction classes (DET_*) are blasts, not weapons a crew fires.
    if (name.rfind("DET_", 0) != 0) {
      EXPECT_FALSE(weapon->firing_sound.empty());
      EXPECT_TRUE(ships(weapon->firing_sound)) << weapon->firing_sound;
    }
    if (!weapon->loading_sound.empty()) {
      EXPECT_TRUE(ships(weapon->loading_sound)) << weapon->loading_sound;
    }
    for (int32_t kind = 0; kind < 5; ++kind) {
      const t_ammo_data* ammo = weapons->get_entry(&name, kind);
      if (!ammo) continue;
      ++entries;
      for (const std::string& sound : ammo->sounds) {
        EXPECT_FALSE(sound.empty()) << "kind " << kind;
        EXPECT_TRUE(ships(sound)) << sound;
      }
    }
  }
  EXPECT_GE(entries, 30u);
}

// Without its table no weapon fires: a table that cannot be read or used is named on standard
// error with the reason, and the table has no weapons.
TEST(WeaponStandInsTest, ATableThatCannotBeReadOrUsedIsNamed) {
  const std::string folder = test_support::make_temp_dir("weapons");
  test_support::write_file(folder + "/bad.tbl", "this is no table\n");
  const struct {
    std::string file;
    std::string line;  // the notice's beginning
  } cases[] = {
      {folder + "/none.tbl",
       "core: the weapons table " + folder + "/none.tbl cannot be read (No such file or directory)"},
      {folder + "/bad.tbl", "core: the weapons table " + folder + "/bad.tbl cannot be used ("},
      {folder, "core: the weapons table " + folder + " cannot be read (not a regular file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    h_objman man("", MakeWorldBin());
    testing::internal::CaptureStderr();
    CreateWith(man, "i_weapons:weapons", t_stream_builder().String(c.file));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
    EXPECT_NE(err.find("): no weapon fires\n"), std::string::npos) << err;
    const std::string gun = "G";
    EXPECT_EQ(Find<i_weapons>(man, "i_weapons:weapons")->find(&gun), nullptr);
  }
}

TEST(WeaponStandInsTest, ASegmentMeetsASphereWhereItsNearestPointIsInside) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_crossman:crossman");
  auto* crossman = Find<i_crossman>(man, "i_crossman:crossman");
  ASSERT_NE(crossman, nullptr);
  const t_sphere sphere{{0, 0, 0}, 20.0f};
  struct t_case {
    t_segment segment;
    int32_t result;
  };
  const t_case cases[] = {
      {{{-10, 0, 15}, {10, 0, 15}}, 0},  // passes 15 m away
      {{{-10, 0, 25}, {10, 0, 25}}, 1},  // passes 25 m away
      {{{30, 0, 0}, {50, 0, 0}}, 1},     // on the line, but ends before the sphere
      {{{-30, 0, 0}, {30, 0, 0}}, 0},    // through it, both ends outside
      {{{5, 0, 0}, {5, 0, 0}}, 0},       // a point inside
      {{{25, 0, 0}, {25, 0, 0}}, 1},     // a point outside
  };
  for (const t_case& c : cases) EXPECT_EQ(crossman->segment_hits_sphere(&c.segment, &sphere), c.result);
  EXPECT_EQ(crossman->segment_hits_sphere(nullptr, &sphere), 1);
}

TEST(WeaponStandInsTest, TheStatisticsRecorderCountsWhatItIsTold) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_statistic:statistic");
  auto* statistic = Find<i_statistic>(man, "i_statistic:statistic");
  ASSERT_NE(statistic, nullptr);
  statistic->add_shot(nullptr, nullptr, nullptr);
  statistic->add_shot(nullptr, nullptr, nullptr);
  statistic->add_killer(nullptr, nullptr, 3);
  statistic->count_kill(nullptr);
  EXPECT_EQ(statistic->recorded(STAT_SHOTS), 2u);
  EXPECT_EQ(statistic->recorded(STAT_REPORTS), 0u);
  EXPECT_EQ(statistic->recorded(STAT_KILLERS), 3u);
  EXPECT_EQ(statistic->recorded(STAT_KILLS), 1u);
  EXPECT_EQ(statistic->recorded(9), 0u);
}

}  // namespace
