// The sheet rows of all sixteen vehicle types, each written into a plain test vehicle whose
// fields were primed with other values: what a row writes, and what it leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "test_vehicle.h"
#include "vehicle/t_type_sheet.h"

namespace type_sheet_test {

using physic_fakes::t_test_vehicle;

// Shorthand for the marker of a value the row does not write. In the table below it means the
// vehicle must still hold what Prime put there.
constexpr int32_t K = SHEET_KEEP;
// It has to differ from every count and switch the table expects (0, 1, 2, 3, 100, 1000, 10000),
// or a kept field could not be told from a written one.
constexpr int32_t PRIMED = 77;  // every count and switch before the row is applied

// What one row does to one weapon station. A station that a row does not list must come out of the
// call exactly as primed.
struct t_expected_station {
  uint32_t index;
  const char* name;  // null: the primed name stays
  // One count for each ammo slot, in slot order; K leaves that slot's count alone.
  std::array<int32_t, 5> counts;
};

// The table fills this by position, so a field added or moved here shifts the meaning of every
// entry below it.
struct t_expected {
  const char* class_name;
  // One name for each sight kind, compared with the first record of that kind.
  std::array<const char*, 4> sights;
  std::vector<t_expected_station> stations;
  std::array<float, 4> armour;  // three maxima, inner armour
  float modulation, decay;
  int32_t fire_fighting;
  int32_t vertical, horizontal, sight_stabilizers, alive, ai;  // K: kept
  const char* sound;
};

// The word "none" is a name the row really writes: it must replace the primed "old", unlike K or a
// null station name.
const std::array<const char*, 4> NONE = {"none", "none", "none", "none"};

// Built on the first call and kept for the rest of the run, so both the returned reference and
// pointers into its stations stay valid.
const std::vector<t_expected>& Table() {
  static const std::vector<t_expected> table = {
      {"i_2a45m",
       {"none", "none", "human", "none"},
       {{0, "D-81TMS", {100, 100, 100, 100, K}}},
       {0.01f, 0.01f, 0.01f, 0.03f},
       2,
       1,
       0,
       K,
       K,
       K,
       K,
       K,
       "move_tank2"},
      {"i_b11",
       {"none", "none", "human", "none"},
       {{0, "B11", {100, 100, 100, 100, K}}},
       {0.01f, 0.01f, 0.01f, 0.03f},
       2,
       1,
       0,
       K,
       K,
       K,
       K,
       K,
       "move_tank2"},
      {"i_benz", NONE, {}, {0.001f, 0.001f, 0.001f, 0.01f}, 1.5f, 1, 0, K, K, K, K, K, "move_tank2"},
      {"i_brdm",
       NONE,
       {{0, "NSVT", {1000, K, K, K, K}}},
       {0.01f, 0.01f, 0.01f, 0.03f},
       0.15f,
       0.04f,
       0,
       K,
       K,
       K,
       K,
       K,
       "Track01"},
      {"i_def", NONE, {}, {0.001f, 0.001f, 0.001f, 0.01f}, 1.5f, 1, 0, K, K, K, K, K, "move_tank2"},
      {"i_iveco", NONE, {}, {0.003f, 0.003f, 0.003f, 0.03f}, 1.5f, 1, 0, K, K, K, K, K, "move_tank2"},
      {"i_btm",
       NONE,
       {{0, "PKT", {1000, K, K, K, K}}},
       {0.015f, 0.015f, 0.015f, 0.05f},
       0.09f,
       0.1f,
       0,
       0,
       0,
       K,
       K,
       K,
       "move_tank2"},
      {"i_leo",
       {"driver", "1g46", "1k13", "pzu"},
       {{0, "L7A3", {100, 100, 100, 0, K}}, {1, "PKT", {10000, K, K, K, K}}, {2, "NSVT", {10000, K, K, K, K}}},
       {0.13f, 0.06f, 0.25f, 0.05f},
       0.07f,
       0.1f,
       3,
       1,
       1,
       K,
       K,
       K,
       "Track01"},
      {"i_mtlb",
       NONE,
       {{0, "PKT", {1000, K, K, K, K}}},
       {0.015f, 0.015f, 0.015f, 0.03f},
       0.09f,
       0.1f,
       0,
       0,
       0,
       K,
       K,
       K,
       "Track01"},
      {"i_shera",
       {"none", "1g46", "human", "pzu"},
       {{0, "ZIS-S-53", {100, 100, 100, K, K}}, {1, "PKT", {10000, K, K, K, K}}, {2, "MG3", {10000, K, K, K, K}}},
       {0.051f, 0.04f, 0.25f, 0.07f},
       0.1f,
       0.1f,
       0,
       0,
       0,
       K,
       K,
       K,
       "Track01"},
      {"i_shturm",
       {"none", "none", "shturm", "none"},
       {{0, "9M114", {K, K, K, 100, K}}},
       {0.015f, 0.015f, 0.015f, 0.05f},
       0.09f,
       0.1f,
       0,
       1,
       1,
       K,
       K,
       K,
       "move_tank2"},
      {"i_su100",
       {"driver", "pt34", "tkn3", "pzu"},
       {{0, "D-10S", {100, 100, 100, K, K}}, {1, nullptr, {10000, K, K, K, K}}, {2, nullptr, {10000, K, K, K, K}}},
       {0.1f, 0.1f, 0.25f, 0.07f},
       0.07f,
       0.1f,
       0,
       0,
       0,
       K,
       K,
       K,
       "Track01"},
      {"i_t34",
       {"driver", "pt34", "tkn3", "pzu"},
       {{0, "ZIS-S-53", {100, 100, 100, 100, K}},
        {1, "PKT", {10000, K, K, K, K}},
        {2, "NSVT", {10000, K, K, K, K}},
        {3, "PKT", {10000, K, K, K, K}}},
       {0.09f, 0.09f, 0.25f, 0.07f},
       0.09f,
       0.1f,
       0,
       0,
       0,
       K,
       1,
       K,
       "Track01"},
      {"i_t55",
       {"driver", "1g46", "tkn3", "pzu"},
       {{0, "D-10TG", {100, 100, 100, 0, K}}, {1, "PKT", {10000, K, K, K, K}}, {2, "NSVT", {10000, K, K, K, K}}},
       {0.18f, 0.15f, 0.5f, 0.1f},
       0.03f,
       0.1f,
       2,
       1,
       0,
       K,
       1,
       1,
       "Track01"},
      {"i_ze9",
       {"driver", "1g46", "tkn3", "pzu"},
       {{0, "D-81TM", {100, 100, 100, 100, K}}, {1, "PKT", {10000, K, K, K, K}}, {2, "NSVT", {10000, K, K, K, K}}},
       {0.3f, 0.3f, 1, 0.1f},
       0.01f,
       1,
       3,
       1,
       1,
       1,
       K,
       K,
       "Track01"},
      {"i_mi8",
       {"human", "1g46", "human", "pzu"},
       {{6, "VRL57", {K, K, 1000, K, K}}, {7, "VRL57", {K, K, 1000, K, K}}},
       {0.01f, 0.01f, 0.01f, 0.01f},
       0.1f,
       0.1f,
       0,
       K,
       K,
       K,
       K,
       K,
       "Track01"},
  };
  return table;
}

// Must run before the row is applied, as it overwrites the same fields. A sight kind without
// records is simply passed over.
void Prime(t_test_vehicle& v) {
  for (auto& sights : v.m_sights_of)
    for (t_sight_record& s : sights) s.name = "old";
  for (t_weapon_station& station : v.m_stations) {
    station.weapon_name = "old";
    for (t_ammo_slot& slot : station.slots) slot.count = PRIMED;
  }
  v.m_gun_stabilizer[0] = v.m_gun_stabilizer[1] = PRIMED;
  for (uint32_t& s : v.m_sight_stabilizer) s = PRIMED;
  v.m_alive = v.m_ai = PRIMED;
}

// The value a switch should hold after the row: K becomes 77, while 0 and 1 pass through. The
// result is unsigned to match the fields it is compared with.
uint32_t Switch(int32_t expected) { return static_cast<uint32_t>(expected == K ? PRIMED : expected); }

TEST(TypeSheetTest, EveryRowWritesItsValuesAndKeepsTheRest) {
  // Pins the number of types, so an entry dropped from the table fails here instead of going
  // unchecked.
  ASSERT_EQ(Table().size(), 16u);
  for (const t_expected& e : Table()) {
    SCOPED_TRACE(e.class_name);
    const t_type_sheet* row = find_type_sheet(e.class_name);
    ASSERT_NE(row, nullptr);
    t_create_ctx ctx("v", nullptr, nullptr, nullptr);
    // A new vehicle for each row, so nothing written by the previous type can pass for a kept
    // value.
    t_test_vehicle v(&ctx);
    Prime(v);
    apply_type_sheet(v, *row);

    for (size_t kind = 0; kind < 4; ++kind) {
      // Guards the index on the next line: an empty kind would have no first record to read.
      ASSERT_FALSE(v.m_sights_of[kind].empty());
      EXPECT_EQ(v.m_sights_of[kind][0].name, e.sights[kind]) << kind;
    }
    // Walks all eight stations, not just the listed ones, to catch a row that writes to the wrong
    // one. For i_mi8, stations 6 and 7 are checked for new values and 0 to 5 for the primed ones.
    for (uint32_t s = 0; s < 8; ++s) {
      // Stays null when the row does not list station s; both checks below then fall back to the
      // primed values.
      const t_expected_station* written = nullptr;
      for (const t_expected_station& es : e.stations)
        if (es.index == s) written = &es;
      const t_weapon_station& station = v.m_stations[s];
      // Name and counts are kept independently: stations 1 and 2 of i_su100 get 10000 in their
      // first slot but still carry the name "old".
      EXPECT_EQ(station.weapon_name, written && written->name ? written->name : "old") << s;
      for (size_t k = 0; k < 5; ++k) {
        // For station 0 of i_brdm this gives 1000 for slot 0 and 77 for slots 1 to 4.
        const int32_t expected = written && written->counts[k] != K ? written->counts[k] : PRIMED;
        EXPECT_EQ(station.slots[k].count, expected) << "station " << s << " slot " << k;
      }
    }
    // From here to the fire values the table has a number for every type and no K, so they are
    // compared directly.
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v.m_armour_max[i], e.armour[i]) << i;
    EXPECT_FLOAT_EQ(v.m_inner_armour, e.armour[3]);
    EXPECT_FLOAT_EQ(v.m_fire_modulation, e.modulation);
    EXPECT_FLOAT_EQ(v.m_fire_decay, e.decay);
    EXPECT_EQ(v.m_fire_fighting, e.fire_fighting);
    EXPECT_EQ(v.m_gun_stabilizer[0], Switch(e.vertical));
    EXPECT_EQ(v.m_gun_stabilizer[1], Switch(e.horizontal));
    // One sheet value covers all the sight stabilizers: i_ze9 sets each to 1, and the other types
    // leave each at 77.
    for (uint32_t s : v.m_sight_stabilizer) EXPECT_EQ(s, Switch(e.sight_stabilizers));
    EXPECT_EQ(v.m_alive, Switch(e.alive));
    EXPECT_EQ(v.m_ai, Switch(e.ai));
    EXPECT_EQ(v.m_type_names[0], e.sound);
    // This name and the stored word below are the same for all sixteen types, so they are not
    // columns of the table.
    EXPECT_EQ(v.m_type_names[1], "tank_mz");
    EXPECT_EQ(row->stored_word, 3u);
  }
}

// The lookup must also take a null name and answer null. Applying a row must not create sight
// records that the vehicle lacks.
TEST(TypeSheetTest, UnknownNamesFindNoRowAndAMissingSightKindGetsNoName) {
  EXPECT_EQ(find_type_sheet("i_nothing"), nullptr);
  EXPECT_EQ(find_type_sheet(nullptr), nullptr);
  t_create_ctx ctx("v", nullptr, nullptr, nullptr);
  t_test_vehicle v(&ctx, nullptr);  // no part table: no sight records
  for (const auto& sights : v.m_sights_of) ASSERT_TRUE(sights.empty());
  // i_t34 names a sight for all four kinds, so each of those names has no record to go to here.
  apply_type_sheet(v, *find_type_sheet("i_t34"));
  for (const auto& sights : v.m_sights_of) EXPECT_TRUE(sights.empty());
  // Missing sight records do not stop the rest of the row: the station name is still written.
  EXPECT_EQ(v.m_stations[0].weapon_name, "ZIS-S-53");
}

}  // namespace type_sheet_test
