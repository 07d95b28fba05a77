// The helicopter chassis and the mi8: the creation record, the class's parameters and unit
// operations on a bare test leaf, the set-up over the mi8's model on flat ground, the flight
// control run directly, the tick, the channels and the state record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fake_audioman.h"
#include "helicopter/h_helicopter.h"
#include "saved_bytes.h"
#include "t_effect_req.h"
#include "t_state_buffer.h"
#include "tracked_world.h"
#include "vehicle/unit_messages.h"

namespace helicopter_test {

using tracked_test::Command;
using tracked_test::CommandBool;
using tracked_test::CommandInt;
using tracked_test::Query;
using tracked_test::t_tracked_world;

constexpr size_t LINK_BYTES = 620;
constexpr size_t GEAR_COUNT_AT = LINK_BYTES + 8;  // the third word of the record

// A helicopter type without a part table: its setup only builds the running gear.
class t_bare_helicopter final : public h_helicopter {
 public:
  explicit t_bare_helicopter(t_create_ctx* ctx) : h_helicopter(ctx, "i_bare") {
    if (!params_read()) setup();
  }
  void setup() override { build_running_gear(); }
};

struct t_heli_world : t_tracked_world {
  h_helicopter* Heli(const std::string& instance = "mi8", const std::string* bytes = nullptr) {
    return dynamic_cast<h_helicopter*>(Create("i_mi8", instance, bytes ? *bytes : std::string()));
  }
  // Linked and enabled (the model loaded and bound), then its first tick: the set-up.
  h_helicopter* Ready(const std::string& instance = "mi8") {
    h_helicopter* h = Heli(instance);
    if (!h) return nullptr;
    h->Message(MSG_LINK, nullptr);
    h->Message(MSG_ENABLE, nullptr);
    h->tick(0.025f);
    return h;
  }
  std::unique_ptr<t_bare_helicopter> Bare(const std::string& instance = "bare", const std::string* bytes = nullptr) {
    const std::string data = bytes ? *bytes : std::string();
    t_bin_reader reader(data);
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    return std::make_unique<t_bare_helicopter>(&ctx);
  }
};

uint32_t WordAt(const std::string& bytes, size_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

TEST(HelicopterTest, TheMi8SavesItsRecordAndALoadTakesThePartTablesRockets) {
  t_heli_world w;
  h_helicopter* h = w.Heli();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->m_stations[6].slots[2].count, 1000);
  const std::string saved = SavedBytes(h);
  // 736 fixed bytes and "mi8", "tank_mz", "Track01", "VRL57" twice, "human", "1g46", "human", "pzu".
  EXPECT_EQ(saved.size(), LINK_BYTES + 780);
  EXPECT_EQ(WordAt(saved, GEAR_COUNT_AT), 3u);

  h_helicopter* loaded = w.Heli("loaded", &saved);
  ASSERT_NE(loaded, nullptr);
  for (size_t b : {6u, 7u}) {
    EXPECT_EQ(loaded->m_stations[b].weapon_name, "VRL57");
    EXPECT_EQ(loaded->m_stations[b].slots[2].count, 10000) << b;
  }
  EXPECT_EQ(loaded->hull_position, t_vec3(50, 0, 150));
  EXPECT_EQ(loaded->m_sights_of[1][0].name, "1g46");
  EXPECT_EQ(loaded->m_destruction_class, "DET_HELIC");
}

TEST(HelicopterTest, GearWheelCountsOutsideTheirRangeBuildOneWheel) {
  t_heli_world w;
  for (const auto& [count, wheels] : {std::pair{150, 1}, {0, 0}, {-1, 1}, {100, 100}}) {
    SCOPED_TRACE(count);
    auto h = w.Bare();
    h->gear_wheel_count = count;
    h->build_running_gear();
    EXPECT_EQ(h->gear_wheels.size(), static_cast<size_t>(wheels));
    const std::string saved = SavedBytes(h.get());
    EXPECT_EQ(WordAt(saved, GEAR_COUNT_AT), static_cast<uint32_t>(wheels));
    for (const h_gear_wheel& g : h->gear_wheels) EXPECT_EQ(g.body, &h->body);
  }
}

TEST(HelicopterTest, ParametersPlacementGroupAndUnitOperations) {
  t_heli_world w;
  auto h = w.Bare();
  h->describe_parameters();
  const std::vector<t_prop_item>& items = h->parameter_items();
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items[0].label, "Engine power");
  EXPECT_EQ(items[20].label, "Maximum wheel phisic time");
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ((items[i].flags & PF_RANGE) != 0, i < 2) << items[i].label;
  EXPECT_EQ(items[0].minimum, 0.0001f);
  EXPECT_EQ(items[0].maximum, 1000000.0f);

  // The editor's placement goes through MSG_SET_EDIT and comes back unchanged.
  t_unit_placement set(1.25f, 3, 4, 5);
  EXPECT_EQ(h->Message(MSG_SET_EDIT, &set), 0);
  t_unit_placement got;
  EXPECT_EQ(h->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.heading, 1.25f);
  EXPECT_EQ(t_vec3(got.x, got.y, got.z), t_vec3(3, 4, 5));
  h->build_running_gear();
  EXPECT_EQ(h->body.position, t_vec3(3, 4, 5));

  // A new helicopter is found where the collision service looks for units.
  t_strings tech;
  w.man.ListObjects(tech, "tech");
  EXPECT_NE(std::find(tech.begin(), tech.end(), "i_bare:bare"), tech.end());

  // A hard blow with the flag unsettles it; a soft one or one without the flag does not.
  const t_vec3 at = h->body.position + t_vec3(1, 0, 0);
  for (const auto& [size, flag, settled] : {std::tuple{150.0f, 1u, false}, {150.0f, 0u, true}, {50.0f, 1u, true}}) {
    h->m_settle_time = 1.0f;
    const t_vec3 blow(0, size, 0);
    h->apply_impulse(&at, &blow, flag, nullptr, 0);
    EXPECT_EQ(h->m_settle_time == 1.0f, settled) << size << " " << flag;
  }

  const t_vec3 p(1, 2, 3);
  h->add_path_point(&p);
  EXPECT_EQ(h->route_started, 1u);
  EXPECT_EQ(h->route_target, p);
  EXPECT_FALSE(Query(h.get(), 101).as_bool());
  h->add_path_point(nullptr);
  EXPECT_TRUE(h->route.empty());
  EXPECT_EQ(h->route_index, 0u);
  EXPECT_TRUE(Query(h.get(), 101).as_bool());
}

TEST(HelicopterTest, SetUpPlacesTheBodyAndBindsGearRotorsAndBlades) {
  t_heli_world w;
  h_helicopter* h = w.Ready();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->model_instance(), 0u);
  EXPECT_FALSE(h->set_up_pending());
  EXPECT_EQ(h->body.position, t_vec3(50, 2, 150));
  ASSERT_EQ(h->gear_wheels.size(), 3u);
  ASSERT_EQ(h->body.gears.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(h->part_node(7 + static_cast<int32_t>(i)), 0u);
    EXPECT_FLOAT_EQ(h->gear_wheels[i].radius, 0.6f);  // the node is 1.2 m high
    EXPECT_EQ(h->body.gears[i].wheel, &h->gear_wheels[i]);
  }
  EXPECT_FLOAT_EQ(h->gear_wheels[2].mount.z, 4.5f);
  EXPECT_EQ(h->main_rotor.blades.size(), 5u);
  EXPECT_EQ(h->tail_rotor.blades.size(), 3u);
  EXPECT_NEAR(h->main_rotor.disc_radius, std::sqrt(0.25f + 0.0016f + 81.0f), 1e-4f);
  EXPECT_NEAR(h->tail_rotor.disc_radius, std::sqrt(0.0004f + 0.04f + 2.56f), 1e-4f);
  EXPECT_NEAR(h->main_rotor.hub.y, 2.2f, 1e-5f);
  EXPECT_NEAR(h->tail_rotor.hub.z, -10.8f, 1e-5f);
  EXPECT_EQ(h->main_rotor.collective, 0.1f);
  EXPECT_EQ(h->main_rotor.speed, 0.0f);
  EXPECT_EQ(h->body.modules.size(), 37u);
  EXPECT_EQ(h->module_records().size(), 37u);
  EXPECT_NE(h->module_records()[0].node, 0u);  // "p_engine" keeps the node the model gave it
  EXPECT_EQ(h->m_crew_enabled[0], 0);
  EXPECT_EQ(h->m_stations[6].weapon_name, "VRL57");

  // Set up again after MSG_DEFAULTS: every blade is listed once, by its own rotor.
  EXPECT_EQ(h->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_TRUE(h->set_up_pending());
  h->tick(0.025f);
  ASSERT_EQ(h->main_rotor.blades.size(), 5u);
  ASSERT_EQ(h->tail_rotor.blades.size(), 3u);
  for (size_t i = 0; i < 8; ++i) {
    const std::vector<h_rotor_blade*>& list = i < 5 ? h->main_rotor.blades : h->tail_rotor.blades;
    EXPECT_EQ(list[i < 5 ? i : i - 5], &h->blades[i]) << i;
  }
}

// ---- flight control ----

// A helicopter in the air over flat ground, its pilot enabled, at rest, heading north, with a
// target 150 m ahead at 40 m.
struct t_flight : ::testing::Test {
  t_heli_world w;
  h_helicopter* h = nullptr;

  void SetUp() override {
    h = w.Ready();
    ASSERT_NE(h, nullptr);
    h->m_crew_present[0] = 1;
    CommandBool(h, 93, true);
    ASSERT_EQ(h->ai_drive, 1);
    h->body.airborne = 1;
    h->body.height_ahead = 12.0f;
    h->body.position = {0, 20, 0};
    Target({0, 40, 150});
  }
  void Target(const t_vec3& p, float speed = 10.0f) {
    t_order o;
    o.type = ORD_SET_MOVE_TO;
    o.destination = p;
    o.value = speed;
    h->order(&o);
  }
};

TEST_F(t_flight, ThePitchGrowsTowardsTheTargetWithinTheLimitsOfTheHeight) {
  h->fly(0.025f);
  EXPECT_FLOAT_EQ(h->main_rotor.cyclic_pitch, 0.0125f);
  EXPECT_EQ(h->main_rotor.cyclic_roll, 0.0f);
  EXPECT_EQ(h->body.target_heading, 0.0f);
  EXPECT_EQ(h->body.hover_height, 40.0f);
  for (int i = 0; i < 40; ++i) h->fly(0.025f);
  EXPECT_FLOAT_EQ(h->main_rotor.cyclic_pitch, 0.5f);

  h->pitch_cyclic = 0;
  h->body.height_ahead = 8.0f;
  for (int i = 0; i < 10; ++i) h->fly(0.025f);
  EXPECT_FLOAT_EQ(h->main_rotor.cyclic_pitch, 0.05f);

  h->body.airborne = 0;
  h->fly(0.025f);
  EXPECT_EQ(h->main_rotor.cyclic_pitch, 0.0f);
  EXPECT_EQ(h->main_rotor.cyclic_roll, 0.0f);
}

TEST_F(t_flight, HeightsSpeedsAndHeadingsOfTheTarget) {
  // At rest, the cyclic steps of one 0.025 s run are 0.025 x cos e x xc (pitch) and
  // 0.0125 x sin e x xc (roll), e the heading error and xc the clamped speed error.
  struct t_case {
    const char* name;
    t_vec3 target;
    float facing;  // the helicopter's own heading
    float height, pitch_step, roll_step, heading;
  } cases[] = {
      {"low and far: flown at 30 m", {0, 5, 150}, 0, 30.0f, 0.0125f, 0, 0.0f},
      {"high and far", {0, 12, 150}, 0, 12.0f, 0.0125f, 0, 0.0f},
      {"20 m away: 2 m/s", {0, 40, 20}, 0, 40.0f, 0.005f, 0, 0.0f},
      {"due east: turned to, not yet pitched", {150, 40, 0}, 0, 40.0f, 0.0f, 0.00625f, 1.5707964f},
      // Facing -2.5 rad towards a bearing of 2.5 rad: the error of 5 rad is flown as 5 - 2 pi,
      // a small turn to the left (the long way round, 5 - pi, would pitch backwards and roll right).
      {"an error beyond pi taken the short way",
       {150 * 0.59847214f, 40, 150 * -0.80114362f},
       -2.5f,
       40.0f,
       0.0035457f,
       -0.0059933f,
       2.5f},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    h->pitch_cyclic = h->roll_cyclic = 0;
    matrix_rotation_yaw_pitch_roll(&h->body.rotation, c.facing, 0, 0);
    Target(c.target);
    h->fly(0.025f);
    EXPECT_EQ(h->body.hover_height, c.height);
    EXPECT_NEAR(h->body.target_heading, c.heading, 1e-6f);
    EXPECT_NEAR(h->pitch_cyclic, c.pitch_step, 1e-6f);
    EXPECT_NEAR(h->roll_cyclic, c.roll_step, 1e-6f);
  }
}

TEST_F(t_flight, NoProgressWidensTheArrivalRadius) {
  h->fly(0.025f);
  h->m_progress_timer = 10.0f;
  h->m_best_distance = 0;  // nothing closer than before
  h->fly(0.025f);
  EXPECT_FLOAT_EQ(h->m_arrival_radius, 10.0f + 30.0f);
}

TEST_F(t_flight, AFollowerTellsItsLeaderToSlowDown) {
  h_helicopter* leader = w.Heli("leader");
  ASSERT_NE(leader, nullptr);
  leader->body.position = {0, 0, 40};
  leader->m_speed_factor = 1.0f;
  t_order o;
  o.type = ORD_SET_FOLLOW;
  o.unit = leader;
  o.fixed_heading = 1;
  h->order(&o);
  h->m_arrival_radius = 10.0f;
  h->fly(0.6f);
  EXPECT_FLOAT_EQ(leader->m_speed_factor, 1.0f / 3.0f);
  // k = 3, then relaxed towards 1 by 0.2 per second.
  EXPECT_FLOAT_EQ(h->m_speed_factor, 3.0f - 0.2f * 0.6f);
}

TEST_F(t_flight, AWaitingPassengerBringsItDownWhereTheWaitBegan) {
  h->fly(0.025f);
  const t_vec3 began = h->hold_point;
  h->landing_request = 1;
  h->body.position = began + t_vec3(10, 0, 0);
  h->fly(0.025f);
  EXPECT_EQ(h->body.hover_height, -1.0f);
  EXPECT_FLOAT_EQ(h->body.target_heading, -1.5707964f);  // back west, to where it began
  EXPECT_EQ(h->hold_point, began);
}

// ---- the tick ----

TEST(HelicopterTickTest, SubStepsSoundWashFuelAndTheFollowersTick) {
  t_heli_world w;
  h_helicopter* h = w.Ready();
  ASSERT_NE(h, nullptr);
  physic_fakes::t_fake_audioman audio;
  h->m_audioman = &audio;
  audio.use_keys(h->m_sound_keys);

  const uint32_t before = h->substeps_run();
  EXPECT_EQ(h->tick(0.06f), 0);
  EXPECT_EQ(h->substeps_run() - before, 2u);
  EXPECT_EQ(h->tick(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(h->tick(-1.0f), 0);
  EXPECT_EQ(h->substeps_run() - before, 2u);

  audio.calls.clear();
  h->main_rotor.speed = 2.0f;
  h->rotor_sound();
  ASSERT_EQ(audio.of(physic_fakes::t_fake_audioman::PLAY, 0).size(), 1u);
  EXPECT_EQ(audio.of(physic_fakes::t_fake_audioman::PLAY, 0)[0].flags, 15u);
  h->main_rotor.speed = 0.5f;
  h->rotor_sound();
  EXPECT_EQ(audio.of(physic_fakes::t_fake_audioman::STOP, 0).size(), 1u);

  // Rotor wash at 20 m: w = 9, the puffs within 0.6 x 19 m of the body; none above 50 m.
  h->body.height_ahead = 20.0f;
  h->main_rotor.speed = 10.0f;
  const size_t spawned = w.explgen->spawned().size();
  for (int i = 0; i < 200; ++i) {
    h->dust_timer = -1.0f;
    h->rotor_wash(0.0f);
  }
  ASSERT_EQ(w.explgen->spawned().size(), spawned + 200);
  for (size_t i = spawned; i < w.explgen->spawned().size(); ++i) {
    const auto* puff = reinterpret_cast<const t_effect_wheel_dust*>(w.explgen->spawned()[i].data());
    const t_vec3 d = puff->position - h->body.position;
    EXPECT_LE(std::hypot(d.x, d.z), 11.4f + 1e-4f);
    EXPECT_EQ(puff->a, 15u);
  }
  h->body.height_ahead = 51.0f;
  h->dust_timer = -1.0f;
  h->rotor_wash(0.1f);
  EXPECT_EQ(w.explgen->spawned().size(), spawned + 200);

  h->m_engine.fuel = 0.5;
  h->tick(0.01f);
  EXPECT_EQ(h->m_integrity, 0.0f);

  // A follower moves only by state records.
  h_helicopter* f = w.Ready("follower");
  t_msg_data one = t_msg_data::One(1);
  f->Message(MSG_SET_MODE, &one);
  const t_vec3 p = f->body.position;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f->tick(0.05f), 1);
  EXPECT_EQ(f->body.position, p);
  EXPECT_EQ(f->m_status.word[STATUS_AUX], 1u);
}

// ---- channels ----

TEST(HelicopterChannelsTest, CommandsAndQueries) {
  t_heli_world w;
  h_helicopter* h = w.Ready();
  ASSERT_NE(h, nullptr);
  for (const auto& [gear, direction] : {std::pair{5, 1}, {1, 0}, {0, -1}, {-3, 1}}) {
    CommandInt(h, 10, gear);
    EXPECT_EQ(h->m_engine.direction, direction) << gear;
    EXPECT_LE(h->m_engine.gear, h->m_engine.top_gear);
  }
  CommandInt(h, 10, 3);
  EXPECT_EQ(Query(h, 10).type, static_cast<uint32_t>(UV_COUNT));
  EXPECT_EQ(Query(h, 10).as_int(), 2);
  Command(h, 97, 1e-8f);
  EXPECT_EQ(h->m_engine.direction, 0);
  Command(h, 97, -2.0f);
  EXPECT_EQ(h->m_engine.direction, -1);
  Command(h, 8, 0.3f);
  EXPECT_EQ(h->third_control, 1.0f);
  Command(h, 8, 0.7f);
  EXPECT_EQ(h->third_control, 0.0f);
  EXPECT_EQ(Query(h, 8).as_float(), 0.7f);
  EXPECT_EQ(h->command_received, 1u);

  // The rocket attack needs the AI gunner.
  t_unit_record attack;
  attack.value[0] = 6;
  const t_vec3 point(0, 0, 500);
  std::memcpy(&attack.more[1], &point, sizeof point);  // words 6..8
  attack.more[5] = 2;                                  // word 10: hollow charge
  h->command(110, &attack, 0);
  EXPECT_EQ(h->m_attack_run, 0);
  h->m_crew_present[1] = 1;
  h->update_crew_flags();
  t_unit_record station3 = attack;
  station3.value[0] = 3;
  h->command(110, &station3, 0);
  EXPECT_EQ(h->m_stations[3].selected_kind, 2);
  EXPECT_EQ(h->m_attack_run, 0);
  h->command(110, &attack, 0);
  EXPECT_EQ(h->m_attack_run, 1);
  EXPECT_EQ(h->attack_timer, 1.0f);
  EXPECT_EQ(h->attack_point, point);
  EXPECT_EQ(h->m_stations[7].selected_kind, 2);

  h->m_stations[6].burst_count = 2;
  t_unit_value station0;
  station0.value[0] = 0;
  h->query(113, &station0, 0);
  EXPECT_EQ(station0.as_int(), 1);
  t_unit_value eight;
  eight.value[0] = 8;
  h->query(114, &eight, 0);
  EXPECT_FALSE(eight.as_bool());
  CommandInt(h, 51, 4);
  EXPECT_EQ(Query(h, 51).as_int(), 4);
  EXPECT_EQ(h->m_stations[0].selected_kind, -1);
  EXPECT_EQ(Query(h, 103).as_float(), 10.0f);
  t_unit_value kind5;
  kind5.value[0] = 5;
  kind5.value[1] = 77;
  h->query(108, &kind5, 0);
  EXPECT_EQ(kind5.value[1], 77u);
  EXPECT_EQ(kind5.type, static_cast<uint32_t>(UV_BOOL));

  Command(h, 125, 0.5f);
  EXPECT_EQ(h->m_speed_factor, 0.5f);
  Command(h, 125, 2.0f);
  EXPECT_EQ(h->m_speed_factor, 0.5f);
}

// ---- in flight ----

bool Finite(const t_vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(HelicopterFlightTest, TheCrewedMi8LiftsOffAndFliesTowardsItsTarget) {
  t_heli_world w;
  h_helicopter* h = w.Ready();
  ASSERT_NE(h, nullptr);
  // A pilot and a gunner (test units of strength 1) in the crew places 0 and 1.
  std::vector<physic_fakes::t_test_vehicle*> crew;
  for (size_t i = 0; i < 2; ++i) {
    t_create_ctx ctx("crew" + std::to_string(i), &w.man, nullptr, nullptr);
    auto* c = new physic_fakes::t_test_vehicle(&ctx, nullptr);
    w.man.AddToGroup(c, nullptr);
    h->m_seats[i].occupant = c;
    h->m_seats[i].inside = 1;
  }
  h->count_crew();
  CommandBool(h, 93, true);
  const t_vec3 start = h->body.position;
  const t_vec3 target = start + t_vec3(0, 40, 200);
  t_order o;
  o.type = ORD_SET_MOVE_TO;
  o.destination = target;
  o.value = 10.0f;
  h->order(&o);

  bool stood = false, lifted = false;
  float highest = start.y;
  for (int i = 0; i < 1200; ++i) {
    h->tick(0.05f);
    ASSERT_TRUE(Finite(h->body.position) && Finite(h->body.velocity) && Finite(h->body.angular_velocity)) << i;
    ASSERT_TRUE(std::isfinite(h->main_rotor.speed)) << i;
    if (h->body.airborne == 0) stood = true;
    if (stood && h->body.airborne == 1) lifted = true;
    highest = std::max(highest, h->body.position.y);
  }
  EXPECT_TRUE(stood);
  EXPECT_TRUE(lifted);
  EXPECT_GT(highest - start.y, 10.0f) << highest;
  const float before = std::hypot(target.x - start.x, target.z - start.z);
  const float after = std::hypot(target.x - h->body.position.x, target.z - h->body.position.z);
  EXPECT_LT(after, before - 20.0f) << after;
}

// ---- the state record ----

TEST(HelicopterStateTest, TheRecordCarriesTheMainRotorsSpeed) {
  t_heli_world w;
  h_helicopter* src = w.Ready("src");
  h_helicopter* dst = w.Ready("dst");
  ASSERT_NE(src, nullptr);
  t_msg_data two = t_msg_data::One(2);
  src->Message(MSG_SET_MODE, &two);
  src->main_rotor.speed = 23.5f;
  t_state_buffer buffer;
  t_msg_data pack = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  src->Message(MSG_PACK_STATE, &pack);
  ASSERT_EQ(buffer.size(), 148u);
  float at116 = 0;
  std::memcpy(&at116, buffer.bytes().data() + 116, 4);
  EXPECT_EQ(at116, 23.5f);

  t_state_buffer received(buffer.bytes());
  t_msg_data unpack = t_msg_data::One(reinterpret_cast<uintptr_t>(&received));
  dst->Message(MSG_UNPACK_STATE, &unpack);
  EXPECT_EQ(dst->main_rotor.speed, 23.5f);
  EXPECT_EQ(dst->body.position, src->body.position);

  // A speed that is not finite is not taken.
  std::vector<uint8_t> bytes = buffer.bytes();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(bytes.data() + 116, &nan, 4);
  t_state_buffer hostile(bytes);
  t_msg_data unpack2 = t_msg_data::One(reinterpret_cast<uintptr_t>(&hostile));
  dst->Message(MSG_UNPACK_STATE, &unpack2);
  EXPECT_EQ(dst->main_rotor.speed, 23.5f);
}

}  // namespace helicopter_test
