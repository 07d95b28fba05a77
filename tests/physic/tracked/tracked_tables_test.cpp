// The tracked chassis's switches row by row: damage_module over every module, the query channels
// over every channel it answers, and the state record field by field in both directions, so that
// a changed or swapped row fails a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "damage_world.h"
#include "t_state_buffer.h"
#include "tracked/t_tracked_state.h"
#include "tracked_world.h"

namespace tracked_tables_test {
namespace {

using damage_test::t_damage_world;
using tracked_test::Query;
using tracked_test::t_tracked_world;

// The cast turns a negative index into a huge one, so i must be a real module number, from 0 up to
// one below the number of records.
float Health(h_tracked* t, int32_t i) { return t->module_records()[static_cast<size_t>(i)].health; }

// ---- damage_module: one row per module ----

struct t_module_row {
  // The test demands that this number equal the row's place in the table.
  int32_t module;
  // The damage dealt in one call. For most rows the module's own health must fall from 1 by
  // exactly this much, so 0.3 has to leave 0.7.
  float amount;
  std::vector<float> draws;  // the tank's random results, in order
  uint32_t mask;             // the damaged-state bits the module sets
  // Runs on a new world before the draws are scripted and the damage is dealt. It sets up what the
  // check expects to see change, such as a running engine.
  std::function<void(t_damage_world&)> prepare;
  // Runs after the damage and after the common checks of health and mask. It looks at the
  // consequences peculiar to this module, and often at a neighbour that must stay as it was.
  std::function<void(t_damage_world&)> check;
};

// Fills the prepare column of rows that need no set-up. The test calls prepare without testing it,
// and calling an empty std::function throws std::bad_function_call.
void Nothing(t_damage_world&) {}

// Builds the table in module order, one row for each number from 0 to MODULE_COUNT - 1. A new
// module needs its row at its own number, not at the end of some group. The helper lambdas at the
// top are shared by several rows and are copied into the std::function members, so nothing refers
// to this function's locals after it returns.
std::vector<t_module_row> ModuleRows() {
  // Both switches start at 1, so a check can tell the one that was turned off from the one that
  // must stay on.
  auto stabilisers_on = [](t_damage_world& w) { w.tank->m_gun_stabilizer[0] = w.tank->m_gun_stabilizer[1] = 1; };
  // Makes a check that the sights of one kind have dropped to 0.7 while the other kinds still
  // stand at 1.0. A kind outside 0 to 3 matches none of them: the second gunner sight's row passes
  // 9 and so demands that no sight has changed at all.
  auto sight = [](size_t kind) {
    return [kind](t_damage_world& w) {
      for (size_t k = 0; k < 4; ++k)
        for (const t_sight_record& s : w.tank->m_sights_of[k])
          EXPECT_FLOAT_EQ(s.condition, k == kind ? 0.7f : 1.0f) << "sight kind " << k;
    };
  };
  // For modules that lose health and nothing else. It samples three values that other rows do
  // change, and the mask of 0 in those rows covers the damaged-state bits.
  auto health_only = [](t_damage_world& w) {
    EXPECT_FLOAT_EQ(w.tank->m_engine.cooling, 1.0f);
    EXPECT_FLOAT_EQ(w.tank->m_fuel_leak, 0.0f);
    EXPECT_FLOAT_EQ(w.tank->m_reload_factor, 1.0f);
  };
  // Makes a check that exactly one crew member, the one at the given seat, took exactly one hit.
  // The activity is an absolute figure, which works because the test zeroes it before the damage.
  // The loader's row expects 0 here, so his hit must add none.
  auto crew_place = [](size_t seat, float activity) {
    return [seat, activity](t_damage_world& w) {
      EXPECT_FLOAT_EQ(w.tank->fire_activity(), activity);
      for (size_t i = 0; i < w.crew.size(); ++i) EXPECT_EQ(w.crew[i]->hits.size(), i == seat ? 1u : 0u) << i;
    };
  };
  return {
      {MODULE_ENGINE,
       0.5f,
       {0.5f},
       0x10,
       [](t_damage_world& w) { w.tank->m_engine.running = 1; },
       [](t_damage_world& w) {
         // The engine was running before the hit. Half damage with a draw of 0.5 has to stop it
         // and still leave it undestroyed.
         EXPECT_EQ(w.tank->m_engine.running, 0);
         EXPECT_EQ(w.tank->m_engine.destroyed, 0);
       }},
      {MODULE_LEFT_GEAR,
       0.3f,
       {},
       0,
       Nothing,
       [](t_damage_world& w) {
         // The limit on the damaged side falls by half the damage: 1 - 0.3 / 2 = 0.85. The other
         // side is checked too, so swapping left and right fails both gear rows.
         EXPECT_FLOAT_EQ(w.tank->hull.left_control_max, 0.85f);
         EXPECT_FLOAT_EQ(w.tank->hull.right_control_max, 1.0f);
       }},
      {MODULE_RIGHT_GEAR,
       0.3f,
       {},
       0,
       Nothing,
       [](t_damage_world& w) {
         EXPECT_FLOAT_EQ(w.tank->hull.right_control_max, 0.85f);
         EXPECT_FLOAT_EQ(w.tank->hull.left_control_max, 1.0f);
       }},
      {MODULE_TRANSMISSION,
       0.5f,
       {2.5f},
       0x800,
       Nothing,
       [](t_damage_world& w) {
         // Neutral (gear 1) has no ratio of its own; the drawn gear loses its ratio.
         for (uint32_t g = 0; g <= w.tank->m_engine.top_gear; ++g) {
           if (g == 1) continue;
           // One comparison tests both directions. With the draw of 2.5, gear 2 must have a ratio
           // of zero, and each other gear the loop visits must have a ratio that is not zero.
           EXPECT_EQ(w.tank->m_engine.gear_ratio[g] == 0.0f, g == 2) << "gear " << g;
         }
       }},
      {MODULE_TRAVERSE_DRIVE,
       0.5f,
       {0.7f},
       0x2000,
       Nothing,
       [](t_damage_world& w) {
         // Index 0 of the mount damage belongs to traverse and index 1 to elevation. This row and
         // the next deal the same 0.5 but differ in the draw: 0.7 leaves the turret mount powered,
         // while 0.2 cuts the power of the gun mount.
         EXPECT_FLOAT_EQ(w.tank->m_mount_damage[0], 0.5f);
         EXPECT_FLOAT_EQ(w.tank->m_mount_damage[1], 0.0f);
         EXPECT_NE(w.tank->m_turret_mounts[0].powered, 0u);
       }},
      {MODULE_ELEVATION_DRIVE,
       0.5f,
       {0.2f},
       0x2000,
       Nothing,
       [](t_damage_world& w) {
         EXPECT_FLOAT_EQ(w.tank->m_mount_damage[1], 0.5f);
         EXPECT_FLOAT_EQ(w.tank->m_mount_damage[0], 0.0f);
         EXPECT_EQ(w.tank->m_gun_mounts[0].powered, 0u);
       }},
      {MODULE_TURRET_STABILISER,
       0.6f,
       {},
       0x400,
       stabilisers_on,
       [](t_damage_world& w) {
         // The turret's stabiliser is index 1 and the gun's is index 0. The order is easy to
         // reverse, so both rows check the surviving switch as well.
         EXPECT_EQ(w.tank->m_gun_stabilizer[1], 0u);
         EXPECT_EQ(w.tank->m_gun_stabilizer[0], 1u);
       }},
      {MODULE_GUN_STABILISER,
       0.6f,
       {},
       0x400,
       stabilisers_on,
       [](t_damage_world& w) {
         EXPECT_EQ(w.tank->m_gun_stabilizer[0], 0u);
         EXPECT_EQ(w.tank->m_gun_stabilizer[1], 1u);
       }},
      {MODULE_LOADER,
       0.75f,
       {},
       0x200,
       Nothing,
       [](t_damage_world& w) { EXPECT_FLOAT_EQ(w.tank->m_reload_factor, 4.0f); }},
      {MODULE_AMMUNITION,
       0.25f,
       {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
       0x80,
       Nothing,
       [](t_damage_world& w) { EXPECT_FLOAT_EQ(Health(w.tank, MODULE_AMMUNITION), 0.75f); }},
      {MODULE_FUEL_TANK,
       0.3f,
       {},
       0x1000,
       Nothing,
       [](t_damage_world& w) { EXPECT_NEAR(w.tank->m_fuel_leak, 30.0f, 1e-4f); }},
      {MODULE_COOLER,
       0.4f,
       {},
       0x8000,
       Nothing,
       [](t_damage_world& w) { EXPECT_FLOAT_EQ(w.tank->m_engine.cooling, 0.6f); }},
      {MODULE_BALLISTIC_COMPUTER,
       0.5f,
       {0.8f},
       0x400,
       Nothing,
       [](t_damage_world& w) { EXPECT_NEAR(w.tank->m_aims[0].time_factor, 1.15f, 1e-6f); }},
      {MODULE_TURRET_BODY,
       0.6f,
       {},
       0x400,
       stabilisers_on,
       [](t_damage_world& w) {
         // Damage to the turret body reaches further than either stabiliser row: both switches go
         // off, and the reload factor rises from 1 to 2.
         EXPECT_EQ(w.tank->m_gun_stabilizer[0], 0u);
         EXPECT_EQ(w.tank->m_gun_stabilizer[1], 0u);
         EXPECT_FLOAT_EQ(w.tank->m_reload_factor, 2.0f);
       }},
      {MODULE_DRIVER_SIGHT, 0.5f, {0.3f, 0.1f, 0.3f, 0.1f}, 0x20, Nothing, sight(0)},
      {MODULE_GUNNER_SIGHT, 0.5f, {0.3f, 0.1f, 0.3f, 0.1f}, 0x20, Nothing, sight(1)},
      {MODULE_GUNNER_SIGHT2, 0.5f, {}, 0, Nothing, sight(9)},
      {MODULE_COMMANDER_SIGHT, 0.5f, {0.3f, 0.1f, 0.3f, 0.1f}, 0x20, Nothing, sight(2)},
      {MODULE_RANGE_FINDER,
       0.5f,
       {0.05f, 0.5f},
       0x400,
       Nothing,
       [](t_damage_world& w) {
         // The expected spread equals the first of the two scripted draws, so the order of the
         // draws matters in this row.
         EXPECT_FLOAT_EQ(w.tank->m_range_spread, 0.05f);
         EXPECT_FLOAT_EQ(w.tank->m_range_finder_max, 2500.0f);
       }},
      {MODULE_AA_SIGHT, 0.5f, {0.3f, 0.1f, 0.3f, 0.1f}, 0x20, Nothing, sight(3)},
      {MODULE_OIL_PUMP,
       0.4f,
       {},
       0x8000,
       Nothing,
       [](t_damage_world& w) { EXPECT_FLOAT_EQ(w.tank->m_engine.cooling, 0.6f); }},
      {21, 0.5f, {}, 0, Nothing, health_only},
      {22, 0.5f, {}, 0, Nothing, health_only},
      {23, 0.5f, {}, 0, Nothing, health_only},
      {24, 0.5f, {}, 0, Nothing, health_only},
      {MODULE_RADIO, 0.5f, {}, 0, Nothing, health_only},
      {26, 0.5f, {}, 0, Nothing, health_only},
      {27, 0.5f, {}, 0, Nothing, health_only},
      {MODULE_TAIL_BOOM, 0.5f, {}, 0, Nothing, health_only},
      {MODULE_MAIN_GUN,
       0.6f,
       {},
       0x40,
       Nothing,
       [](t_damage_world& w) {
         // The main gun is station 0. Its weapon pointer and its muzzle node are both cleared, and
         // station 1 keeps its weapon, which catches a loss applied to the wrong station.
         EXPECT_EQ(w.tank->m_stations[0].weapon, nullptr);
         EXPECT_EQ(w.tank->part_node(ROLE_MAIN_MUZZLE), 0u);
         EXPECT_NE(w.tank->m_stations[1].weapon, nullptr);
       }},
      {MODULE_MG,
       0.8f,
       {},
       0x40,
       Nothing,
       [](t_damage_world& w) {
         // The machine gun is station 2, not 1: station 1 is the coaxial gun, which must keep its
         // weapon here.
         EXPECT_EQ(w.tank->m_stations[2].weapon, nullptr);
         EXPECT_EQ(w.tank->part_node(ROLE_MG_MUZZLE), 0u);
         EXPECT_NE(w.tank->m_stations[1].weapon, nullptr);
       }},
      {MODULE_COAX,
       0.8f,
       {},
       0x40,
       Nothing,
       [](t_damage_world& w) {
         EXPECT_EQ(w.tank->m_stations[1].weapon, nullptr);
         EXPECT_EQ(w.tank->part_node(ROLE_COAX_MUZZLE), 0u);
         EXPECT_NE(w.tank->m_stations[0].weapon, nullptr);
       }},
      {MODULE_GUN_RECOIL,
       0.6f,
       {},
       0x40,
       Nothing,
       [](t_damage_world& w) {
         // The damage is passed on to the main gun, whose health falls to 1 - 0.6 = 0.4 and whose
         // weapon is lost as in its own row. This is why the test skips the usual health check for
         // the recoil module.
         EXPECT_NEAR(Health(w.tank, MODULE_MAIN_GUN), 0.4f, 1e-6f);
         EXPECT_EQ(w.tank->m_stations[0].weapon, nullptr);
       }},
      {MODULE_CREW_DRIVER,
       0.5f,
       {0.5f, 0.7f},
       0x1,
       Nothing,
       [crew_place](t_damage_world& w) {
         // The common crew check is built and called at once, then the driver's own consequences
         // follow. The lambda captures crew_place by copy because it runs after ModuleRows has
         // returned.
         crew_place(0, 5000.0f)(w);
         // With the scripted draws 0.5 and 0.7 the controls end at a quarter throttle and full
         // brake, and the AI driver flag is cleared.
         EXPECT_FLOAT_EQ(w.tank->hull.accelerator, 0.25f);
         EXPECT_FLOAT_EQ(w.tank->hull.brake, 1.0f);
         EXPECT_EQ(w.tank->ai_driver, 0);
       }},
      {MODULE_CREW_GUNNER, 0.5f, {}, 0x2, Nothing, crew_place(1, 5000.0f)},
      {MODULE_CREW_COMMANDER, 0.5f, {}, 0x4, Nothing, crew_place(2, 10000.0f)},
      {MODULE_CREW_LOADER, 0.5f, {}, 0x8, Nothing, crew_place(3, 0.0f)},
  };
}

// Every row runs against a new world, so damage, masks and scripted draws cannot leak from one
// module to the next. The order within a row is fixed: baseline values, prepare, script, one call
// of damage_module, then the checks.
TEST(TrackedTablesTest, EveryModuleHasItsOwnConsequences) {
  const std::vector<t_module_row> rows = ModuleRows();
  // A module added to the enumeration without a row stops the test here, before any row runs.
  ASSERT_EQ(rows.size(), static_cast<size_t>(MODULE_COUNT));
  for (size_t i = 0; i < rows.size(); ++i) {
    const t_module_row& row = rows[i];
    // A row out of place would still test its own module, but a duplicate could then hide a gap.
    // Number and position must therefore agree.
    ASSERT_EQ(row.module, static_cast<int32_t>(i));
    SCOPED_TRACE(testing::Message() << "module " << row.module);
    t_damage_world w;
    w.tank->m_fire_activity = 0;
    // Set to 1 so the cooling rows can expect plain results: damage of 0.4 to the cooler or the
    // oil pump leaves 0.6.
    w.tank->m_engine.cooling = 1.0f;
    row.prepare(w);
    w.Script(row.draws);
    w.tank->damage_module(row.module, row.amount, w.shooter);
    // Two modules are excused from losing health by the plain amount. The recoil row expects the
    // loss on the main gun instead, and the loader row looks at the reload factor alone.
    if (row.module != MODULE_GUN_RECOIL && row.module != MODULE_LOADER) {
      EXPECT_NEAR(Health(w.tank, row.module), 1.0f - row.amount, 1e-6f);
    }
    // The whole mask is compared, not just the expected bit, so a module that sets an extra bit
    // fails as well. A row with mask 0 demands that none is set.
    EXPECT_EQ(w.tank->m_damaged_state, row.mask);
    row.check(w);
  }
}

// ---- queries: one row per channel the tracked chassis answers ----

struct t_query_row {
  // A channel may appear in several rows when its answer depends on more than one member, as the
  // gear and the hold channels do.
  int32_t channel;
  std::function<void(h_tracked*)> prepare;
  std::function<void(const t_unit_value&)> check;
};

// Makes a check of both the type tag and the value, so a channel that answers the right number
// under the wrong type still fails. The expected value is captured by copy because the check runs
// long after this call has returned. Int and Bool work the same way.
std::function<void(const t_unit_value&)> Float(float expected) {
  return [expected](const t_unit_value& v) {
    EXPECT_EQ(v.type, static_cast<uint32_t>(UV_FLOAT));
    EXPECT_FLOAT_EQ(v.as_float(), expected);
  };
}

std::function<void(const t_unit_value&)> Int(int32_t expected) {
  return [expected](const t_unit_value& v) {
    EXPECT_EQ(v.type, static_cast<uint32_t>(UV_INT));
    EXPECT_EQ(v.as_int(), expected);
  };
}

std::function<void(const t_unit_value&)> Bool(bool expected) {
  return [expected](const t_unit_value& v) {
    EXPECT_EQ(v.type, static_cast<uint32_t>(UV_BOOL));
    EXPECT_EQ(v.as_bool(), expected);
  };
}

TEST(TrackedTablesTest, EveryQueryChannelAnswersItsOwnValue) {
  // The rotation matrix is built from this angle, and both heading channels must recover the same
  // 0.5 from it.
  const float heading = 0.5f;
  const std::vector<t_query_row> rows = {
      {CH_LEFT_DRIVE, [](h_tracked* t) { t->hull.left_control = 0.31f; }, Float(0.31f)},
      {CH_RIGHT_DRIVE, [](h_tracked* t) { t->hull.right_control = 0.32f; }, Float(0.32f)},
      {CH_BRAKE, [](h_tracked* t) { t->hull.brake = 0.33f; }, Float(0.33f)},
      {CH_CLUTCH, [](h_tracked* t) { t->hull.drive_engagement = 0.34f; }, Float(0.34f)},
      {CH_GEAR, [](h_tracked* t) { t->m_engine.gear = 3; }, Int(3)},
      {CH_GEAR,
       [](h_tracked* t) {
         // With auto_flag set, gear 4 is answered as 2. The row before it leaves the flag as Ready
         // set it, and there gear 3 is answered as 3.
         t->m_engine.gear = 4;
         t->hull.auto_flag = 1;
       },
       Int(2)},
      {CH_TOP_GEAR, [](h_tracked* t) { t->m_engine.top_gear = 6; }, Int(6)},
      {CH_ENGINE, [](h_tracked* t) { t->m_engine.running = 1; }, Bool(true)},
      {CH_ENGINE, [](h_tracked* t) { t->m_engine.running = 0; }, Bool(false)},
      {CH_THROTTLE, [](h_tracked* t) { t->hull.accelerator = 0.35f; }, Float(0.35f)},
      {CH_ENGINE_SPEED, [](h_tracked* t) { t->m_engine.omega = 123.0f; }, Float(123.0f)},
      // Backwards is negative.
      {CH_FORWARD_SPEED,
       [](h_tracked* t) {
         // The sideways 0.5 tells projection from plain speed: along the forward axis the answer
         // is -4, while the length of the velocity would be about 4.03 and positive.
         t->hull.forward = t_vec3(0, 0, 1);
         t->hull.velocity = t_vec3(0.5f, 0, -4.0f);
       },
       Float(-4.0f)},
      {CH_GAUGE_1, [](h_tracked*) {}, Float(1.0f)},
      {CH_GAUGE_2, [](h_tracked*) {}, Float(1.0f)},
      {CH_GAUGE_3, [](h_tracked*) {}, Float(1.0f)},
      {CH_GAUGE_4, [](h_tracked*) {}, Float(1.0f)},
      {CH_HEADING, [heading](h_tracked* t) { matrix_rotation_y(&t->hull.rotation, heading); }, Float(heading)},
      {CH_AI_HEADING, [heading](h_tracked* t) { matrix_rotation_y(&t->hull.rotation, heading); }, Float(heading)},
      {CH_GUNNER_TRAVERSE, [](h_tracked* t) { t->m_turret_mounts[0].yaw() = 0.4f; }, Float(0.4f)},
      {CH_COMMANDER_TRAVERSE, [](h_tracked* t) { t->m_turret_mounts[2].yaw() = 0.6f; }, Float(0.6f)},
      {CH_WEAPON_MODE, [](h_tracked* t) { t->m_weapon_mode = 2; }, Int(2)},
      {CH_HOLD,
       [](h_tracked* t) {
         // Both hold rows set external_hold and differ only in gear_flag, which overrides it: flag
         // 1 answers false, flag 0 answers true.
         t->hull.gear_flag = 1;
         t->external_hold = 1;
       },
       Bool(false)},
      {CH_HOLD,
       [](h_tracked* t) {
         t->hull.gear_flag = 0;
         t->external_hold = 1;
       },
       Bool(true)},
      {CH_ROUTE_FINISHED, [](h_tracked* t) { t->external_target_free = 0; }, Bool(false)},
      {CH_ROUTE_SPEED, [](h_tracked*) {}, Float(0.0f)},
      {CH_STATION_COUNT, [](h_tracked*) {}, Int(8)},
      {CH_SIGHT_KINDS, [](h_tracked*) {}, Int(4)},
      {CH_CREW_SEATS_READY, [](h_tracked*) {}, Int(1)},
      {CH_FOLLOW_DONE, [](h_tracked* t) { t->m_follow_state = 1; }, Bool(true)},
      {CH_FOLLOW_DONE,
       [](h_tracked* t) {
         // The follow and arrival rows give the two members opposite values, so a channel that
         // reads the other's member answers wrongly and fails.
         t->m_follow_state = 0;
         t->m_arrived = 1;
       },
       Bool(false)},
      {CH_ARRIVED,
       [](h_tracked* t) {
         t->m_arrived = 1;
         t->m_follow_state = 0;
       },
       Bool(true)},
      {CH_ARRIVED,
       [](h_tracked* t) {
         t->m_arrived = 0;
         t->m_follow_state = 1;
       },
       Bool(false)},
      {CH_FIRE_ACTIVITY, [](h_tracked* t) { t->m_fire_activity = 77.0f; }, Float(77.0f)},
      {CH_PASSENGER, [](h_tracked* t) { t->m_passenger = 1; }, Bool(true)},
      {CH_FORWARD, [](h_tracked* t) { t->hull.forward = t_vec3(0.6f, 0, 0.8f); },
       [](const t_unit_value& v) {
         EXPECT_EQ(v.type, static_cast<uint32_t>(UV_VECTOR));
         EXPECT_EQ(v.as_vector(), t_vec3(0.6f, 0, 0.8f));
       }},
  };
  for (const t_query_row& row : rows) {
    SCOPED_TRACE(testing::Message() << "channel " << row.channel);
    // A new world for each row keeps one row's settings, such as a cleared target or a raised
    // hold, from changing the answer to the next.
    t_tracked_world w;
    h_tracked* t = w.Ready();
    row.prepare(t);
    row.check(Query(t, row.channel));
  }
}

// The station number goes in through the first word of the value, and the answer comes back in
// that same word. Taken as unsigned, 0xFFFFFFFF is far above the last of the 8 stations; taken as
// signed it would be -1 and slip under an upper bound.
TEST(TrackedTablesTest, StationQueriesReadTheirArgumentAsUnsigned) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  // A burst count of 2 is answered as 1, so the channel does not hand back the raw count.
  t->m_stations[3].burst_count = 2;
  t->m_stations[5].chambered_kind = 1;
  t->m_stations[6].selected_kind = 2;
  struct t_case {
    int32_t channel;
    uint32_t station;
    // What query itself returns: 0 where it has answered, 1 for the station it turns down.
    int32_t result;
    uint32_t type;
    uint32_t word;
  };
  // Stations out of range are treated differently by channel. The burst channel answers 2, which
  // sets them apart from 0 and 1 for real stations. The chambered channel answers false. The
  // selected-kind channel returns 1 and leaves the value as it was passed in, so the row for
  // station 8 expects the type UV_BOOL and the word 8 again.
  const t_case cases[] = {
      {CH_BURST_PENDING, 3, 0, UV_INT, 1},        {CH_BURST_PENDING, 2, 0, UV_INT, 0},
      {CH_BURST_PENDING, 9, 0, UV_INT, 2},        {CH_BURST_PENDING, 0xFFFFFFFFu, 0, UV_INT, 2},
      {CH_CHAMBERED, 5, 0, UV_BOOL, 1},           {CH_CHAMBERED, 4, 0, UV_BOOL, 0},
      {CH_CHAMBERED, 0xFFFFFFFFu, 0, UV_BOOL, 0}, {CH_SELECTED_KIND, 6, 0, UV_INT, 2},
      {CH_SELECTED_KIND, 8, 1, UV_BOOL, 8},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " station " << c.station);
    t_unit_value v;
    v.value[0] = c.station;
    // A starting type other than the integer tag shows whether query wrote the type: burst answers
    // must change it to UV_INT, and the refused query must leave it alone.
    v.type = UV_BOOL;
    EXPECT_EQ(t->query(c.channel, &v, 0), c.result);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.value[0], c.word);
  }
}

// ---- the state record: every field from its member and back into it ----

struct t_state_row {
  const char* name;
  // One float carries the value for members of every type. Integers and masks must be small enough
  // for a float to hold exactly, which is true of whole numbers up to 2^24.
  float value;
  std::function<void(h_tracked*, float)> set;          // on the source
  // Reading the record between the two tanks shows which side is at fault: a wrong field here
  // points to packing, while a right field with a wrong follower points to unpacking.
  std::function<float(const t_tracked_state&)> field;  // in the record
  std::function<float(h_tracked*)> get;                // on the follower
};

// Decides the role in the exchange: a tank in mode 2 writes a record when asked, and one in mode 1
// takes a record in.
void SetMode(h_tracked* t, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  t->Message(MSG_SET_MODE, &m);
}

// The buffer's address travels as an integer in the message word, so the receiver has to turn it
// back into the same pointer type. Packing also clears the one-shot words on the tank, so a second
// call does not give the same record.
void Pack(h_tracked* t, t_state_buffer& buffer) {
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  t->Message(MSG_PACK_STATE, &msg);
}

void Unpack(h_tracked* t, t_state_buffer& buffer) {
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  t->Message(MSG_UNPACK_STATE, &msg);
}

// The cast drops any fraction, so a row with an integer member needs a whole number as its value
// or the comparison afterwards fails.
template <class T>
T As(float v) {
  return static_cast<T>(v);
}

// A row of a member and the record field it travels in.
#define STATE_ROW(name, value, type, member, field)                           \
  t_state_row {                                                               \
    name, value, [](h_tracked* t, float v) { t->member = As<type>(v); },      \
        [](const t_tracked_state& s) { return static_cast<float>(s.field); }, \
        [](h_tracked* t) { return static_cast<float>(t->member); }            \
  }

// Values differ from row to row wherever the member allows it, so two swapped fields show up.
// Marks that can only be 0 or 1 alternate between neighbours instead. Values must also survive the
// follower's own rules: gear 3 exists in the gearbox, and the chambered kinds 3, 1 and 2 are in
// range, whereas a kind such as 7 would arrive as -1. The commander yaw has two rows with the same
// 0.13 because one member feeds two record fields, and a different second value would overwrite
// the first.
std::vector<t_state_row> StateRows() {
  std::vector<t_state_row> rows = {
      STATE_ROW("accelerator", 0.11f, float, hull.accelerator, user.accelerator),
      STATE_ROW("automatic gearbox", 2, int32_t, hull.auto_flag, user.auto_gearbox),
      STATE_ROW("turret yaw", 0.12f, float, m_turret_mounts[0].yaw(), user.turret_yaw),
      STATE_ROW("commander yaw", 0.13f, float, m_turret_mounts[2].yaw(), user.commander_yaw),
      STATE_ROW("commander yaw again", 0.13f, float, m_turret_mounts[2].yaw(), user.commander_yaw_again),
      STATE_ROW("brake", 0.14f, float, hull.brake, user.brake),
      STATE_ROW("clutch", 0.15f, float, hull.drive_engagement, user.clutch),
      STATE_ROW("measured distance", 16.5f, float, m_aims[0].target_distance, user.measured_distance),
      STATE_ROW("commander control", 3, int32_t, m_commander_control, user.commander_control),
      STATE_ROW("fuel", 17.5f, double, m_engine.fuel, user.fuel),
      STATE_ROW("gear", 3, uint32_t, m_engine.gear, user.gear),
      STATE_ROW("left drive", 0.19f, float, hull.left_control, user.left_drive),
      STATE_ROW("right drive", 0.2f, float, hull.right_control, user.right_drive),
      STATE_ROW("loading angle", 21, uint32_t, m_gun_mounts[0].on_target, user.loading_angle),
      STATE_ROW("main-gun kind", 3, int32_t, m_stations[0].chambered_kind, user.main_gun_kind),
      STATE_ROW("temperature", 22.5f, float, m_engine.temperature, user.temperature),
      STATE_ROW("machine-gun count", 23, int32_t, m_stations[2].slots[0].count, user.machine_gun_count),
      STATE_ROW("armour-piercing count", 24, int32_t, m_stations[0].slots[0].count, user.armour_piercing_count),
      STATE_ROW("high-explosive count", 27, int32_t, m_stations[0].slots[1].count, user.high_explosive_count),
      STATE_ROW("hollow-charge count", 26, int32_t, m_stations[0].slots[2].count, user.hollow_charge_count),
      STATE_ROW("missile count", 25, int32_t, m_stations[0].slots[3].count, user.missile_count),
      STATE_ROW("coaxial count", 28, int32_t, m_stations[1].slots[0].count, user.coaxial_count),
      STATE_ROW("weapon mode", 29, int32_t, m_weapon_mode, user.weapon_mode),
      STATE_ROW("first smoke kind", 1, int32_t, m_stations[4].chambered_kind, user.smoke1_kind),
      STATE_ROW("second smoke kind", 2, int32_t, m_stations[5].chambered_kind, user.smoke2_kind),
      STATE_ROW("fire control", 4, uint32_t, m_fire_control, user.fire_control),
      STATE_ROW("vertical stabiliser", 5, uint32_t, m_gun_stabilizer[0], user.vertical_stabilizer),
      STATE_ROW("digger", 6, uint32_t, m_digger_lowered, user.digger),
      STATE_ROW("manual range", 7, uint32_t, m_manual_range, user.manual_range),
      STATE_ROW("machine-gun yaw", 0.31f, float, m_turret_mounts[3].yaw(), user.machine_gun_yaw),
      STATE_ROW("horizontal stabiliser", 8, uint32_t, m_gun_stabilizer[1], user.horizontal_stabilizer),
      STATE_ROW("manual elevation", 0.32f, float, m_manual_elevation, user.manual_elevation),
      STATE_ROW("hatches open", 9, uint8_t, m_hatches_open, user.hatches_open),
      STATE_ROW("engine running", 10, int32_t, m_engine.running, user.engine_running),
      STATE_ROW("pending sight", 0x40, uint32_t, pending_sight, user.pending_sight),
      STATE_ROW("lugging mark", 1, int32_t, m_engine.lugging, user.lugging_mark),
      STATE_ROW("rev-matched mark", 0, int32_t, m_engine.rev_matched, user.rev_matched_mark),
      STATE_ROW("gear-change mark", 1, int32_t, m_engine.gear_changed, user.gear_changed_mark),
      STATE_ROW("horn", 1, uint8_t, horn, horn),
      STATE_ROW("starter engaged", 0, int32_t, m_engine.starter_engaged, starter_engaged),
      STATE_ROW("turret moving", 1, uint32_t, m_turret_mounts[0].moving, turret_moving),
      STATE_ROW("gun moving", 0, uint32_t, m_gun_mounts[0].moving, gun_moving),
      STATE_ROW("commander sight moving", 1, uint32_t, m_turret_mounts[2].moving, commander_sight_moving),
      STATE_ROW("left track speed", 1.5f, float, left_track.track_speed, left_track_speed),
      STATE_ROW("right track speed", 2.5f, float, right_track.track_speed, right_track_speed),
      STATE_ROW("starter charge", 0.55f, float, m_engine.charge, starter_charge),
      STATE_ROW("rotation", 60.5f, float, m_engine.omega, rotation),
      STATE_ROW("settle time", 0.65f, float, m_settle_time, settle_time),
      STATE_ROW("maximum strength", 1.7f, float, m_max_strength, max_strength),
      STATE_ROW("integrity", 0.75f, float, m_integrity, integrity),
      STATE_ROW("hit by user", 11, uint32_t, m_hit_by_user, hit_by_user),
      STATE_ROW("damaged mask", 0x800, uint32_t, m_damaged_state, damaged_mask),
      STATE_ROW("shot events", 0x9, uint32_t, m_shot_events, shot_events),
      STATE_ROW("sound events", 0x6, uint32_t, m_sound_events, sound_events),
      STATE_ROW("live crew", 3, int32_t, m_live_crew, live_crew),
  };
  // The indicators need the index inside their lambdas, and the macro's lambdas capture nothing.
  // The index is captured by copy since the loop moves on, and the values run from 0.40 to 0.46 so
  // that shifted elements are noticed.
  for (int i = 0; i < 7; ++i)
    rows.push_back({"damage indicator", 0.4f + 0.01f * static_cast<float>(i),
                    [i](h_tracked* t, float v) { t->damage_indicators[i] = v; },
                    [i](const t_tracked_state& s) { return s.user.damage_indicators[i]; },
                    [i](h_tracked* t) { return t->damage_indicators[i]; }});
  return rows;
}

#undef STATE_ROW

// All members are set first and then travel in a single record, so a field that overwrites or
// displaces another is caught as well as one that is missing.
TEST(TrackedTablesTest, EveryStateFieldTravelsFromItsMemberToTheSameMember) {
  t_tracked_world w;
  h_tracked* source = w.Ready("source");
  h_tracked* follower = w.Ready("follower");
  SetMode(source, 2);
  SetMode(follower, 1);
  w.env->user_answer = 0;  // the source is the user's vehicle: the user block travels
  const std::vector<t_state_row> rows = StateRows();
  for (const t_state_row& row : rows) row.set(source, row.value);
  // The follower starts from nothing the record carries, so that a one-shot word or a mark
  // arrives as it was sent.
  follower->pending_sight = 0;
  // The follower ORs the shot events into what it already holds: a leftover 4 and the 0x9 that was
  // sent would give 0xD.
  follower->m_shot_events = follower->m_sound_events = 0;
  // Cleared so that a mark found set afterwards must have come from the record.
  follower->m_engine.lugging = follower->m_engine.rev_matched = follower->m_engine.gear_changed = 0;

  t_state_buffer buffer;
  Pack(source, buffer);
  // The bytes are copied because reading moves a buffer's position, and packing again would send
  // the one-shot words as zero. One copy is decoded here and the other goes to the follower, so
  // both see the same record.
  t_state_buffer copy(buffer.bytes());
  t_tracked_state record;
  // The limits are the counts of road wheels, gunner sights and commander sights to keep. They
  // match this tank, so nothing in its record is dropped.
  record.read(copy, {source->road_wheels.size(), 1, 1});
  // The fields under user travel only with the user block. Without it their rows would all fail
  // for one and the same reason, so the test stops here.
  ASSERT_EQ(record.user_flag, 1u);
  t_state_buffer received(buffer.bytes());
  Unpack(follower, received);

  for (const t_state_row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(row.field(record), row.value);
    EXPECT_FLOAT_EQ(row.get(follower), row.value);
  }
}

// ---- the starter charge ----

// The charge after one tick of a tank whose engine turns at `omega`, with or without a switched-on
// stabiliser.
float ChargeAfterTick(bool running, float omega_share, bool stabilised) {
  t_tracked_world w;
  w.env->params.unlimited_charge = 0;
  h_tracked* t = w.Ready();
  t->m_gun_stabilizer[0] = stabilised ? 1 : 0;
  // Held at 0 in every call, so the two tanks being compared differ by one stabiliser at most.
  t->m_gun_stabilizer[1] = 0;
  t->m_engine.running = running ? 1 : 0;
  // The speed is given as a share of the engine's own minimum rotation, so 1.0 means exactly at
  // the minimum, whatever the tank's figures are.
  t->m_engine.omega = omega_share * t->m_engine.min_rotation;
  t->m_engine.charge = 5.0f;
  t->tick(0.05f);
  return t->m_engine.charge;
}

// Each check compares two tanks that differ only in the stabiliser, so whatever else a tick does
// to the charge cancels out. With the engine stopped the stabilised tank ends 0.05 lower after a
// tick of 0.05 s, which is a drain of one unit a second. At the minimum rotation the two charges
// must be equal, which places the boundary itself on the side without drain.
TEST(TrackedTablesTest, TheStabilisersDrainTheStarterOnlyWhileTheEngineTurnsSlowly) {
  // Stopped: the stabiliser takes its current from the starter charge.
  EXPECT_NEAR(ChargeAfterTick(false, 0.0f, false) - ChargeAfterTick(false, 0.0f, true), 0.05f, 1e-5f);
  // Running at its minimum rotation: the engine feeds the stabiliser.
  EXPECT_FLOAT_EQ(ChargeAfterTick(true, 1.0f, true), ChargeAfterTick(true, 1.0f, false));
}

}  // namespace
}  // namespace tracked_tables_test
