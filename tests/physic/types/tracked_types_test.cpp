// The eight tracked types beside the player's tank, one table driving every check: creation and
// the creation record, the part table over the record, the setup and its sheet on MSG_DEFAULTS,
// the part tables, gearboxes and movable parts, and each type in a world of the real services
// (it settles, drives to a point, fires its main weapon and takes a piercing hit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fire_world.h"
#include "saved_bytes.h"
#include "shipped_sounds.h"
#include "temp_dir.h"
#include "tracked_world.h"
#include "vehicle/t_type_sheet.h"

namespace tracked_types_test {

using tracked_test::Query;
using tracked_test::t_tracked_world;

struct t_type_case {
  const char* name;
  uint32_t record_bytes;  // after the 620 bytes of links
  uint32_t node_count;
  uint32_t report_mask;
  float zone_total;        // with every zone node in the model
  float cumulative_setup;  // "Cumulative armor max" of a new vehicle
  float cumulative_table;  // ... and of one loaded from a record
  bool alive_restored, ai_restored;
  int32_t main_kind;  // the ammunition kind station 0 fires
};

const t_type_case TYPES[] = {
    {"i_btm", 795, 99, 0x5815u, 13.8f, 0.015f, 0.015f, false, false, 0},
    {"i_leo", 808, 84, 0xFFFFFDFFu, 12.3f, 0.06f, 0.15f, false, false, 0},
    {"i_mtlb", 793, 84, 0xFFFFF97Fu, 8.6f, 0.015f, 0.015f, false, false, 0},
    {"i_shera", 805, 84, 0xFFFFF9FFu, 9.8f, 0.04f, 0.04f, false, false, 0},
    {"i_shturm", 802, 99, 0xFFFFFFF7u, 9.8f, 0.015f, 0.015f, false, false, 3},
    {"i_su100", 797, 84, 0xFFFFF9FFu, 8.8f, 0.1f, 0.05f, false, false, 0},
    {"i_t34", 808, 86, 0xFFFFF9FFu, 9.8f, 0.09f, 0.06f, true, false, 0},
    {"i_t55", 803, 86, 0xFFFFFDFFu, 12.8f, 0.15f, 0.08f, true, true, 0},
};

constexpr size_t LINK_BYTES = 620;
constexpr size_t ENGINE_POWER = LINK_BYTES + 72;  // "Engine power": the 19th word after the links

using physic_test::SHIPPED_MODELS;

TEST(TrackedTypesTest, NewVehiclesSaveTheirRecordAndReloadToTheSameBytes) {
  t_tracked_world w;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_tracked* v = w.Tank(std::string(c.name).substr(2), nullptr, c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_armour_max[1], c.cumulative_setup);
    const std::string saved = SavedBytes(v);
    EXPECT_EQ(saved.size(), LINK_BYTES + c.record_bytes);
    // Loaded, the part table's armour wins over the record; MSG_DEFAULTS brings the setup's back.
    h_tracked* again = w.Tank(std::string(c.name).substr(2) + "_again", &saved, c.name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_armour_max[1], c.cumulative_table);
    again->m_armour_max[1] = c.cumulative_setup;
    EXPECT_EQ(SavedBytes(again), saved);
    again->m_armour_max[1] = c.cumulative_table;
    EXPECT_EQ(again->Message(MSG_DEFAULTS, nullptr), 0);
    EXPECT_EQ(again->m_armour_max[1], c.cumulative_setup);
    EXPECT_EQ(SavedBytes(again), saved);
  }
}

TEST(TrackedTypesTest, TheCarriersPartTableWritesTheEnginePowerOverTheRecord) {
  t_tracked_world w;
  for (const char* name : {"i_mtlb", "i_shturm", "i_btm"}) {
    SCOPED_TRACE(name);
    std::string saved = SavedBytes(w.Tank("fresh", nullptr, name));
    const float one = 1.0f;
    std::memcpy(saved.data() + ENGINE_POWER, &one, sizeof one);
    h_tracked* v = w.Tank(std::string("loaded_") + (name + 2), &saved, name);
    ASSERT_NE(v, nullptr);
    // btm's part table leaves the power alone: its record's value stands.
    EXPECT_EQ(v->engine_power, std::string(name) == "i_btm" ? 1.0f : 300000.0f);
  }
}

TEST(TrackedTypesTest, DefaultsRestoreOnlyWhatTheSheetWrites) {
  t_tracked_world w;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_tracked* v = w.Tank(std::string(c.name).substr(2), nullptr, c.name);
    ASSERT_NE(v, nullptr);
    for (uint32_t s : v->m_sight_stabilizer) EXPECT_EQ(s, 0u);
    v->m_alive = 0;
    v->m_ai = 0;
    v->m_stations[6].weapon_name = "kept";
    EXPECT_EQ(v->Message(MSG_DEFAULTS, nullptr), 0);
    EXPECT_EQ(v->m_alive, c.alive_restored ? 1u : 0u);
    EXPECT_EQ(v->m_ai, c.ai_restored ? 1u : 0u);
    EXPECT_EQ(v->m_stations[6].weapon_name, "kept");
    for (uint32_t s : v->m_sight_stabilizer) EXPECT_EQ(s, 0u);
    EXPECT_EQ(v->reserved[1], 3u);
    EXPECT_EQ(v->m_type_names[1], "tank_mz");
  }
  // The tank destroyer's stations 1 and 2 get rounds but no weapon: they stay idle.
  h_tracked* su = w.Tank("su", nullptr, "i_su100");
  su->Message(MSG_LINK, nullptr);
  for (size_t s : {1u, 2u}) {
    EXPECT_EQ(su->m_stations[s].slots[0].count, 10000) << s;
    EXPECT_EQ(su->m_stations[s].weapon_name, "") << s;
    EXPECT_EQ(su->m_stations[s].weapon, nullptr) << s;
  }
}

h_tracked* Found(t_tracked_world& w, const std::string& name) {
  h_object* o = nullptr;
  w.man.FindObject(name, &o);
  return dynamic_cast<h_tracked*>(o);
}

TEST(TrackedTypesTest, PartTablesBindTheirModels) {
  t_tracked_world w(SHIPPED_MODELS);
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_tracked* v = w.Tank(std::string(c.name).substr(2), nullptr, c.name);
    ASSERT_NE(v, nullptr);
    v->Message(MSG_LINK, nullptr);
    v->Message(MSG_ENABLE, nullptr);
    v->tick(0.025f);
    EXPECT_EQ(v->m_part_node_names.size(), c.node_count);
    EXPECT_EQ(v->get_damaged_modules() | ~c.report_mask, ~c.report_mask);
    EXPECT_EQ(v->m_report_mask, c.report_mask);
    ASSERT_NE(v->model_instance(), 0u);
    EXPECT_NEAR(v->zone_weight_total(), c.zone_total, 1e-4f);
    for (const t_damage_zone& z : v->damage_zones()) EXPECT_NE(z.node, 0u);
    // Every track wheel found its node; the mounts of the main gun and its muzzle too.
    for (int32_t k = 0; k < v->wheel_count; ++k) EXPECT_NE(v->part_node(7 + k), 0u) << "wheel " << k;
    for (int32_t role : {0, 1, 2, 3}) EXPECT_NE(v->part_node(role), 0u) << role;
    for (int32_t role = static_cast<int32_t>(c.node_count); role < 102; ++role) EXPECT_EQ(v->part_node(role), 0u);
    EXPECT_EQ(v->m_crew_place_nodes[3] == 0, std::string(c.name) == "i_shturm");  // the autoloader's place
  }
  auto* t34 = Found(w, "i_t34:t34");
  ASSERT_NE(t34, nullptr);
  EXPECT_EQ(t34->part_node_name(83), "s_camera_driver0");
  EXPECT_EQ(t34->module_name(14), "s_camera_driver0");
  ASSERT_GT(t34->module_records().size(), 14u);
  EXPECT_EQ(t34->module_records()[14].node, t34->part_node(83));
  auto* mtlb = Found(w, "i_mtlb:mtlb");
  ASSERT_NE(mtlb, nullptr);
  EXPECT_EQ(mtlb->part_node_name(7), "d_wheel_l_1");
  EXPECT_EQ(mtlb->module_name(1), "p_lwheels");
  EXPECT_EQ(mtlb->m_destruction_class, "DET_VEH");
}

TEST(TrackedTypesTest, GearboxesOfTheSixGearTypes) {
  t_tracked_world w;
  const float six_gears[] = {-2, 0, 3, 1.2f, 0.6f, 0.3f, 0.1f, 0.2f, 0.1f, 0.08f};
  for (const char* name : {"i_t34", "i_t55"}) {
    SCOPED_TRACE(name);
    h_tracked* v = w.Tank(name + 2, nullptr, name);
    EXPECT_EQ(v->m_engine.top_gear, 6u);
    for (size_t g = 0; g < 10; ++g) EXPECT_EQ(v->m_engine.gear_ratio[g], six_gears[g]) << g;
  }
  h_tracked* t34 = w.Tank("t34b", nullptr, "i_t34");
  const float t34_load[] = {0.4f, 0.4f, 0.4f, 0.3f, 0.2f};
  for (size_t g = 2; g <= 6; ++g) EXPECT_EQ(t34->m_engine.gear_coupling[g], t34_load[g - 2]) << g;
  EXPECT_EQ(t34->m_engine.moment, 300.0f);
  EXPECT_EQ(w.Tank("t55b", nullptr, "i_t55")->m_engine.moment, 350.0f);
  h_tracked* btm = w.Tank("btm", nullptr, "i_btm");
  const float btm_ratios[] = {5, 3, 1.2f, 0.7f, 0.3f};
  for (size_t g = 2; g <= 6; ++g) EXPECT_EQ(btm->m_engine.gear_ratio[g], btm_ratios[g - 2]) << g;
}

// Steps the animator in 0.05 s steps until it settles; the seconds it took.
float SecondsToSettle(h_part_animator a, int32_t target) {
  a.set_target(target);
  float t = 0;
  while (a.step(0.05f) && t < 100.0f) t += 0.05f;
  return t;
}

TEST(TrackedTypesTest, MovablePartsOfTheDiggerAndTheLauncher) {
  t_tracked_world w;
  h_tracked* btm = w.Tank("btm", nullptr, "i_btm");
  const h_part_animator& digger = btm->m_animators[1];
  ASSERT_EQ(digger.part_count(), 4);
  EXPECT_EQ(digger.parts[0].node_index, 92);
  EXPECT_EQ(digger.parts[0].closed_angles.y, 2.0891593f);
  EXPECT_EQ(digger.parts[0].angular_speed.y, 0.20891593f);
  h_part_animator raised = digger;
  raised.set_target(-1);
  for (int i = 0; i < 198; ++i) raised.step(0.05f);  // 9.9 s
  for (const t_movable_part& p : raised.parts) EXPECT_NE(p.angles, p.closed_angles);
  EXPECT_NEAR(SecondsToSettle(digger, -1), 10.0f, 0.06f);

  h_tracked* shturm = w.Tank("shturm", nullptr, "i_shturm");
  const h_part_animator& launcher = shturm->m_animators[0];
  ASSERT_EQ(launcher.part_count(), 4);
  EXPECT_EQ(shturm->m_animators[1].part_count(), 0);
  for (const t_movable_part& p : launcher.parts) EXPECT_EQ(p.angular_speed.z, 0.7853982f);
  h_part_animator first = launcher, third = launcher;
  first.parts.resize(1);
  third.parts.erase(third.parts.begin(), third.parts.begin() + 2);
  third.parts.resize(1);
  EXPECT_NEAR(SecondsToSettle(first, -1), 2.0f, 0.06f);
  EXPECT_NEAR(SecondsToSettle(third, -1), 2.4f, 0.06f);
}

// Each type on flat grass among the real services: it settles, drives 30 m to a move-to point and
// reports its arrival, lays and fires its main weapon under the fire order and a burst, and a
// piercing hit of high energy lowers its integrity.
TEST(TrackedTypesWorldTest, EachTypeDrivesFiresAndTakesAHit) {
  constexpr float DT = 0.025f;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    fire_world::t_fire_world w(SHIPPED_MODELS);
    ASSERT_NE(w.Create("i_tactics", "tactics", tracked_test::TacticsStream({})), nullptr);
    h_tracked* v = w.Tank("v", 0, 0, c.name);
    ASSERT_NE(v, nullptr);
    w.Board(v);
    w.Start();
    auto run = [&](float seconds, auto done) {
      for (float t = 0; t < seconds; t += DT) {
        v->tick(DT);
        w.TickServices(DT);
        if (done()) return true;
      }
      return false;
    };
    run(2.0f, [] { return false; });
    ASSERT_EQ(v->m_ai_gunner, 1);

    const t_vec3 start = v->hull.position;
    t_order move;
    move.type = ORD_SET_MOVE_TO;
    move.destination = start + v->hull.forward * 30.0f;
    move.value = 8.0f;
    move.radius = 3.0f;
    v->order(&move);
    EXPECT_TRUE(run(60.0f, [&] { return Query(v, 122).as_bool(); }));
    EXPECT_GT((v->hull.position - start).length(), 20.0f);

    t_unit_record aim;
    aim.set_word(0, 0);
    aim.set_vector_at(6, v->hull.position + v->hull.forward * 150.0f + t_vec3(0, 1.0f, 0));
    aim.set_word(10, static_cast<uint32_t>(c.main_kind));
    aim.set_word(15, 1);
    EXPECT_EQ(v->command(110, &aim, 0), 0);
    run(1.0f, [] { return false; });
    t_unit_record burst;
    burst.set_word(0, 0);
    burst.set_word(5, 3);
    EXPECT_EQ(v->command(112, &burst, 0), 0);
    EXPECT_TRUE(run(20.0f, [&] { return v->m_stations[0].shots_fired >= 1; }));
    // The shot is heard, and every sound the vehicle, its weapons and its shells asked for ships
    // with the game.
    auto* audio = w.Find<shell_fakes::t_logging_audioman>("i_audioman:audioman");
    ASSERT_NE(audio, nullptr);
    physic_test::ExpectLoadedSoundsShip(*audio);
    ASSERT_NE(v->m_stations[0].weapon, nullptr);
    EXPECT_TRUE(physic_test::Played(*audio, v->m_stations[0].weapon->firing_sound));

    const t_vec3 at = v->hull.position;
    const t_hit hit(HIT_PIERCING, at + t_vec3(0, 1.0f, 10.0f), at + t_vec3(0, 0.5f, 0), t_vec3(), 200.0f, nullptr,
                    nullptr, nullptr, 250.0f);
    v->hit(&hit);
    EXPECT_LT(v->m_integrity, 1.0f);
  }
}

}  // namespace tracked_types_test
