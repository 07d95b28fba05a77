// The six wheeled types, one table driving every check: creation and the creation record, the
// part table over the record, the setup's chassis values and MSG_DEFAULTS, the part tables over
// their models (axles, wheels, zones), and each type in a world of the real services (crewed, the
// driving ones drive to a point, the armed ones fire their main weapon).
#include <gtest/gtest.h>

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
#include "wheeled/h_wheeled.h"

namespace wheeled_types_test {
namespace {

using tracked_test::Query;
using tracked_test::t_tracked_world;

struct t_type_case {
  const char* name;
  uint32_t record_bytes;  // after the 620 bytes of links
  uint32_t node_count;
  uint32_t report_mask;
  float zone_total;  // with every zone node in the model
  const char* destruction;
  std::vector<uint8_t> steered, driven;  // the hull's axle entries
  float engine_power, hull_mass, wheel_mass, adhesion;
  t_vec3 hull_position;
  bool drives;
  int32_t main_kind;  // the ammunition kind station 0 fires; -1 unarmed
};

const t_type_case TYPES[] = {
    {"i_2a45m", 802, 86, 0xA060u, 6.0f, "-", {0}, {0}, 100000, 7500, 50, 1, {255, 0, 0}, false, 0},
    {"i_b11", 796, 84, 0xA060u, 4.0f, "-", {0}, {0}, 100000, 1000, 200, 2, {200, 0, 0}, false, 1},
    {"i_benz", 793, 84, 0x5815u, 13.8f, "DET_TANK", {1, 0, 0}, {0, 1, 1}, 60000, 10000, 100, 1, {250, 0, 0}, true, -1},
    {"i_brdm", 794, 84, 0xFFFFF97Fu, 12.3f, "DET_VEH", {1, 0}, {1, 1}, 70000, 15000, 200, 1, {0, 0, 150}, true, 0},
    {"i_def", 792, 84, 0x5815u, 13.8f, "-", {1, 0}, {1, 1}, 30000, 1900, 100, 1, {270, 0, 0}, true, -1},
    {"i_iveco", 794, 84, 0x5815u, 12.8f, "DET_VEH", {1, 0}, {1, 1}, 60000, 10000, 100, 1, {270, 0, 0}, true, -1},
};

constexpr size_t LINK_BYTES = 620;
constexpr size_t ENGINE_POWER = LINK_BYTES + 84;  // "Engine power": the 22nd word after the links

using physic_test::SHIPPED_MODELS;

h_wheeled* Make(t_tracked_world& w, const t_type_case& c, const std::string& instance,
                const std::string* bytes = nullptr) {
  return dynamic_cast<h_wheeled*>(w.Create(c.name, instance, bytes ? *bytes : std::string()));
}

TEST(WheeledTypesTest, NewVehiclesSaveTheirRecordAndReloadToTheSameBytes) {
  t_tracked_world w;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_wheeled* v = Make(w, c, "fresh");
    ASSERT_NE(v, nullptr);
    const std::string saved = SavedBytes(v);
    EXPECT_EQ(saved.size(), LINK_BYTES + c.record_bytes);
    h_wheeled* again = Make(w, c, "again", &saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SavedBytes(again), saved);
    EXPECT_EQ(again->Message(MSG_DEFAULTS, nullptr), 0);
    EXPECT_EQ(SavedBytes(again), saved);
    EXPECT_EQ(again->reserved[1], 3u);
  }
}

TEST(WheeledTypesTest, TheArmouredCarsPartTableWritesItsFiguresOverTheRecord) {
  t_tracked_world w;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    std::string saved = SavedBytes(Make(w, c, "fresh"));
    const float one = 1.0f;
    std::memcpy(saved.data() + ENGINE_POWER, &one, sizeof one);
    h_wheeled* v = Make(w, c, "loaded", &saved);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->engine_power, std::string(c.name) == "i_brdm" ? 70000.0f : 1.0f);
  }
}

TEST(WheeledTypesTest, SetupsWriteTheChassisValuesAndDefaultsRestoreThem) {
  t_tracked_world w;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_wheeled* v = Make(w, c, "v");
    ASSERT_NE(v, nullptr);
    v->engine_power = v->hull_mass = v->wheel_mass = v->adhesion = 0;
    v->hull_position = t_vec3(1, 2, 3);
    v->stabilizer_fitted = v->stabilizer_aux = 5;
    EXPECT_EQ(v->Message(MSG_DEFAULTS, nullptr), 0);
    EXPECT_EQ(v->engine_power, c.engine_power);
    EXPECT_EQ(v->m_engine.power, c.engine_power);
    EXPECT_EQ(v->hull_mass, c.hull_mass);
    EXPECT_EQ(v->wheel_mass, c.wheel_mass);
    EXPECT_EQ(v->adhesion, c.adhesion);
    EXPECT_EQ(v->hull_position, c.hull_position);
    EXPECT_EQ(v->min_rotation, 1000.0f);
    EXPECT_EQ(v->max_rotation, 6000.0f);
    EXPECT_EQ(v->wheel_radius, 0.6f);
    // The towed guns and the armoured car clear the stabilizer words; the other setups keep them.
    const bool clears = std::string("i_2a45m i_b11 i_brdm").find(c.name) != std::string::npos;
    EXPECT_EQ(v->stabilizer_fitted, clears ? 0u : 5u);
    EXPECT_EQ(v->stabilizer_aux, clears ? 0u : 5u);
    EXPECT_NE(find_type_sheet(c.name), nullptr);
  }
}

TEST(WheeledTypesTest, PartTablesBindTheirModels) {
  t_tracked_world w(SHIPPED_MODELS);
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    h_wheeled* v = Make(w, c, "v");
    ASSERT_NE(v, nullptr);
    v->Message(MSG_LINK, nullptr);
    v->Message(MSG_ENABLE, nullptr);
    v->tick(0.025f);
    EXPECT_EQ(v->m_part_node_names.size(), c.node_count);
    EXPECT_EQ(v->m_report_mask, c.report_mask);
    EXPECT_EQ(v->m_destruction_class, c.destruction);
    ASSERT_NE(v->model_instance(), 0u);
    EXPECT_NEAR(v->zone_weight_total(), c.zone_total, 1e-4f);
    for (const t_damage_zone& z : v->damage_zones()) EXPECT_NE(z.node, 0u);
    ASSERT_EQ(v->hull.axles.size(), c.steered.size());
    for (size_t a = 0; a < c.steered.size(); ++a) {
      EXPECT_EQ(v->hull.axles[a].steered, c.steered[a]) << a;
      EXPECT_EQ(v->hull.axles[a].driven, c.driven[a]) << a;
      EXPECT_NE(v->part_node(ROLE_AXLE_FIRST + static_cast<int32_t>(a)), 0u) << "axle " << a;
    }
    // Every wheel found its node and took its radius from the node's box.
    for (size_t k = 0; k < v->wheels.size(); ++k) {
      EXPECT_NE(v->part_node(ROLE_WHEEL_FIRST + static_cast<int32_t>(k)), 0u) << "wheel " << k;
      EXPECT_GT(v->wheels[k].radius, 0.3f) << k;
    }
    for (int32_t place = 0; place < h_vehicle::CREW_PLACES; ++place) EXPECT_NE(v->crew_place_node(place), 0u);
    for (int32_t role = static_cast<int32_t>(c.node_count); role < ROLE_COUNT; ++role)
      EXPECT_EQ(v->part_node(role), 0u);
  }
  h_object* o = nullptr;
  w.man.FindObject("i_brdm:v", &o);
  auto* brdm = dynamic_cast<h_wheeled*>(o);
  ASSERT_NE(brdm, nullptr);
  EXPECT_NE(brdm->part_node(9), 0u);
  EXPECT_EQ(brdm->part_node(17), brdm->part_node(9));  // "d_wheel_1" twice
  EXPECT_EQ(brdm->m_fire_control, 1);
  EXPECT_EQ(brdm->m_gun_mounts[0].pitch_min, -1.4f);
  EXPECT_EQ(brdm->m_setup.factors[5], 6.0f);
  EXPECT_EQ(brdm->m_engine.gear_coupling[5], 0.7f);
  w.man.FindObject("i_2a45m:v", &o);
  auto* gun = dynamic_cast<h_wheeled*>(o);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->module_name(34), "p_gun_layer");
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(gun->m_stations[0].slots[k].count, 100) << k;
}

// Each type on flat grass among the real services: crewed, the four with driven axles drive 30 m to
// a move-to point and report their arrival, the three armed ones lay and fire station 0.
TEST(WheeledTypesWorldTest, EachTypeIsCrewedDrivesAndFires) {
  constexpr float DT = 0.025f;
  for (const t_type_case& c : TYPES) {
    SCOPED_TRACE(c.name);
    fire_world::t_fire_world w(SHIPPED_MODELS);
    ASSERT_NE(w.Create("i_tactics", "tactics", tracked_test::TacticsStream({})), nullptr);
    h_wheeled* v = w.Vehicle<h_wheeled>("v", 0, 0, c.name);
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
    EXPECT_EQ(v->is_alive(), 4);
    ASSERT_EQ(v->hull.gear_flag, 1);

    if (c.drives) {
      const t_vec3 start = v->hull.position;
      t_order move;
      move.type = ORD_SET_MOVE_TO;
      move.destination = start + v->hull.forward * 30.0f;
      move.value = 8.0f;
      move.radius = 3.0f;
      v->order(&move);
      EXPECT_TRUE(run(60.0f, [&] { return Query(v, CH_ARRIVED).as_bool(); }));
      EXPECT_GT((v->hull.position - start).length(), 20.0f);
    }
    if (c.main_kind < 0) continue;

    t_unit_record aim;
    aim.set_word(0, 2);
    aim.set_vector_at(11, v->hull.position + v->hull.forward * 150.0f + t_vec3(0, 1.0f, 0));
    EXPECT_EQ(v->command(CH_AIM_ORDER, &aim, 0), 0);
    t_unit_record fire;
    fire.set_word(0, 0);
    fire.set_word(10, static_cast<uint32_t>(c.main_kind));
    fire.set_word(15, 1);
    EXPECT_EQ(v->command(CH_AI_FIRE, &fire, 0), 0);
    run(1.0f, [] { return false; });
    t_unit_record burst;
    burst.set_word(0, 0);
    burst.set_word(5, 3);
    EXPECT_EQ(v->command(CH_BURST, &burst, 0), 0);
    EXPECT_TRUE(run(20.0f, [&] { return v->m_stations[0].shots_fired >= 1; }));
    // The shot is heard, and every sound the vehicle, its weapons and its shells asked for ships
    // with the game.
    auto* audio = w.Find<shell_fakes::t_logging_audioman>("i_audioman:audioman");
    ASSERT_NE(audio, nullptr);
    physic_test::ExpectLoadedSoundsShip(*audio);
    ASSERT_NE(v->m_stations[0].weapon, nullptr);
    EXPECT_TRUE(physic_test::Played(*audio, v->m_stations[0].weapon->firing_sound));
  }
}

}  // namespace
}  // namespace wheeled_types_test
