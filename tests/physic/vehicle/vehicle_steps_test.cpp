// The vehicle base's per-tick steps on the test chassis: first-update binding, hatches, lights,
// the sight glass, the crew and seat watch, the air intake, the hatch report and the followers'
// replay of sound and damage events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "steps_world.h"

namespace {

using physic_fakes::t_fake_audioman;
using steps_test::t_occupant;
using steps_test::t_steps_world;

// ---- binding ----

TEST(VehicleBindingTest, MountsGetNamedStreamsNodesAndLimits) {
  // The two passes differ only for gun mount 3. With a node for role 37 it turns with turret mount
  // 3; without one it rides on turret mount 2.
  for (const bool mgun_turret : {false, true}) {
    SCOPED_TRACE(mgun_turret ? "with a role-37 node" : "without a role-37 node");
    t_steps_world w;
    h_vehicle* v = w.v;
    if (mgun_turret) w.Node(37, 37, t_vec3(0, 0, 0));
    v->bind_mounts();
    for (int i = 0; i < h_vehicle::MOUNT_COUNT; ++i) {
      // Stream names are built from the instance name, hd for the turret or br for the gun, and
      // the mount index, such as v1_hd3 and v1_br3. Opening a stream by the same name gives the
      // same stream, which lets the test compare the results directly.
      const std::string head = "v1_hd" + std::to_string(i), barrel = "v1_br" + std::to_string(i);
      EXPECT_EQ(v->m_turret_mounts[i].drive.stream, w.random->open_stream(&head, 0)) << i;
      EXPECT_EQ(v->m_gun_mounts[i].drive.stream, w.random->open_stream(&barrel, 0)) << i;
      EXPECT_NE(v->m_turret_mounts[i].drive.stream, v->m_gun_mounts[i].drive.stream) << i;
      // Only turret mounts 1 and 5 start with their first limit switched on.
      const bool limited = i == 1 || i == 5;
      EXPECT_EQ(v->m_turret_mounts[i].limits_on[0] != 0, limited) << i;
    }
    // Roles are indexed by mount. A -1 marks mounts 4 and 6, which have no turret node, and for
    // those the gun's node is not checked either.
    const int turret_roles[] = {1, 51, 43, 37, -1, 45, -1};
    const int gun_roles[] = {2, 52, 44, 38, -1, 46, -1};
    for (int i = 0; i < h_vehicle::MOUNT_COUNT; ++i) {
      if (turret_roles[i] < 0) {
        EXPECT_EQ(v->m_turret_mounts[i].node, nullptr) << i;
        continue;
      }
      // A mount holds the address of its entry in m_part_nodes, not a copy of the node id. That is
      // why mount 3 still points at entry 37 in the pass where that entry was never filled.
      EXPECT_EQ(v->m_turret_mounts[i].node, &v->m_part_nodes[turret_roles[i]]) << i;
      EXPECT_EQ(v->m_gun_mounts[i].node, &v->m_part_nodes[gun_roles[i]]) << i;
    }
    EXPECT_EQ(v->m_gun_mounts[3].pitch_min, -1.3f);
    EXPECT_EQ(v->m_gun_mounts[3].pitch_max, 0.4f);
    EXPECT_EQ(v->m_gun_mounts[3].turret, &v->m_turret_mounts[mgun_turret ? 3 : 2]);
    EXPECT_EQ(v->m_gun_mounts[0].turret, &v->m_turret_mounts[0]);
  }
}

TEST(VehicleBindingTest, HatchesTurnTheNodesOfRoles60On) {
  t_steps_world w;
  w.v->bind_hatches();
  for (int i = 0; i < h_vehicle::HATCH_COUNT; ++i) EXPECT_EQ(w.v->m_hatches[i].node_role, 60 + i);
}

TEST(VehicleBindingTest, LightNodesGiveHeadlightsCountedFromZero) {
  t_steps_world w;
  // Only the first and third light roles get nodes, so light numbers and slot numbers drift apart
  // and the test can tell them from each other.
  w.Node(68, 68, t_vec3(1, 1, 3));
  w.Node(70, 70, t_vec3(-1, 1, 3));
  w.v->bind_sights_and_lights();
  const std::vector<t_headlight> lights = w.lights->lights();
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].name, "v1_0");
  EXPECT_EQ(lights[1].name, "v1_1");
  for (const t_headlight& l : lights) {
    EXPECT_EQ(l.colour, 0xFF202015u);
    EXPECT_EQ(l.near_range, 3.0f);
    EXPECT_EQ(l.far_range, 25.0f);
    EXPECT_EQ(l.on, 0u);
  }
  // A slot holds the light's number counted from one, while the light's name counts from zero:
  // role 68 gives slot 0 the value 1 and the name v1_0, role 70 gives slot 2 the value 2 and the
  // name v1_1. Zero marks a slot without a light.
  EXPECT_EQ(w.v->m_headlights[0], 1);
  EXPECT_EQ(w.v->m_headlights[1], 0);
  EXPECT_EQ(w.v->m_headlights[2], 2);
  EXPECT_EQ(w.v->m_headlights[3], 0);
}

TEST(VehicleBindingTest, SightsTakeTheirZoomAndOnlyTheUsersGetEffects) {
  // An answer of 0 means the vehicle is the user's own, so effects are expected only in the second
  // pass.
  for (const int32_t user : {1, 0}) {
    t_steps_world w;
    w.env.user_answer = user;
    t_sight_record& gunner = w.v->m_sights_of[1][0];
    ASSERT_EQ(gunner.name, "tkn3");  // base 0.25, step -0.1, limits 0.15..0.25
    // Index 1 moves the zoom one step from its base: 0.25 - 0.1 = 0.15, which lies exactly on the
    // lower limit.
    gunner.zoom_index = 1;
    w.v->bind_sights_and_lights();
    EXPECT_NEAR(gunner.zoom, 0.15f, 1e-6f);
    EXPECT_EQ(gunner.zoom_min, 0.15f);
    EXPECT_EQ(gunner.zoom_max, 0.25f);
    // Each sight record of every kind should have brought one effect, so the expected number is
    // the sum over all kinds.
    size_t sights = 0;
    for (const auto& kind : w.v->m_sights_of) sights += kind.size();
    EXPECT_EQ(w.sighteff->effects().size(), user == 0 ? sights : 0u) << user;
  }
}

// ---- hatches, lights, sight glass ----

TEST(VehicleHatchTest, TheFlagDrivesTheRampsAndOnlyAMovedRampWritesItsNode) {
  t_steps_world w;
  h_vehicle* v = w.v;
  v->bind_hatches();
  // Roles 60 and 63 belong to hatches 0 and 3. The other hatches are stepped too, but have no node
  // to turn.
  w.Node(60, 60, t_vec3(0, 2, 0));
  w.Node(63, 63, t_vec3(0, 2, 1));
  v->m_hatches_open = 1;
  auto step_all = [&](float dt) {
    for (int i = 0; i < h_vehicle::HATCH_COUNT; ++i) v->hatch_step(dt, i);
  };
  step_all(1.0f);  // rate pi/2 per second: open after one second
  ASSERT_EQ(w.mesh.placed_on(60).size(), 1u);
  EXPECT_EQ(w.mesh.placed_on(63).size(), 1u);
  EXPECT_EQ(w.mesh.placed.size(), 2u);  // hatches without nodes write nothing
  EXPECT_FLOAT_EQ(v->m_hatches[0].angle, MATH_HALF_PI);
  // The matrix handed to the mesh must be the hatch's own rotation() bit for bit, so no tolerance
  // is given.
  const t_matrix expected = v->m_hatches[0].rotation();
  EXPECT_EQ(std::memcmp(&w.mesh.placed[0].matrix, &expected, sizeof expected), 0);

  step_all(0.1f);  // open already: nothing moves, nothing written
  EXPECT_EQ(w.mesh.placed.size(), 2u);

  v->m_hatches_open = 0;
  step_all(0.5f);
  // Both hatches moved again, so two writes join the earlier two.
  EXPECT_EQ(w.mesh.placed.size(), 4u);
  // Closing runs at the same rate as opening: half a second takes off half of pi/2 and leaves
  // pi/4.
  EXPECT_FLOAT_EQ(v->m_hatches[3].angle, MATH_HALF_PI - 0.5f * MATH_HALF_PI);
}

TEST(VehicleHatchTest, ReportGoesOnlyToTheUsersCrew) {
  // A check answer of 0 lets the report through, with message 34 for open and 35 for closed. Any
  // report to another crew sends nothing.
  const struct {
    int32_t check;
    int32_t open;
    std::vector<uint32_t> ids;
  } cases[] = {{0, 1, {34}}, {0, 0, {35}}, {1, 1, {}}, {1, 0, {}}};
  for (const auto& c : cases) {
    t_steps_world w;
    w.env.check_answer = c.check;
    w.v->report_hatches(c.open);
    std::vector<uint32_t> ids;
    for (const t_message_req& m : w.message->sent()) {
      EXPECT_EQ(m.kind, 2u);
      ids.push_back(m.id);
    }
    EXPECT_EQ(ids, c.ids) << c.check << " " << c.open;
    // The reported state is stored even when no message went out, so it can't be used to tell
    // whether the crew was told.
    EXPECT_EQ(w.v->m_hatches_reported, c.open);
  }
}

TEST(VehicleLightsTest, LightsFollowTheirNodesWhileOnAndGoOffWithTheVehicle) {
  t_steps_world w;
  h_vehicle* v = w.v;
  // Role 69 is the only light node here, so its light is the first in the service's list although
  // it belongs to the second slot.
  w.Node(69, 69, t_vec3(2, 1, 4));
  v->bind_sights_and_lights();
  v->lights_step();  // off and off before: nothing touched
  // The node stands at x 2, so a zero here shows that the light was not moved while off.
  EXPECT_EQ(w.lights->lights()[0].matrix._41, 0.0f);

  v->m_lights_on = 1;
  v->lights_step();
  t_headlight light = w.lights->lights()[0];
  EXPECT_EQ(light.on, 1u);
  EXPECT_EQ(light.matrix._41, 2.0f);
  EXPECT_EQ(light.matrix._43, 4.0f);

  v->life_state(1);  // dead: the lights go off once
  v->lights_step();
  // The step clears the vehicle's own switch as well as the light, so the lights stay off until
  // someone switches them on again.
  EXPECT_EQ(v->m_lights_on, 0u);
  EXPECT_EQ(w.lights->lights()[0].on, 0u);
  // Adding node 69 again moves it. A light that still followed its node would jump from x 2 to x
  // 9.
  w.mesh.add_node(69, t_vec3(9, 9, 9));
  v->lights_step();  // off now and in the last update: the light is left alone
  EXPECT_EQ(w.lights->lights()[0].matrix._41, 2.0f);
}

TEST(VehicleSightGlassTest, RainAndSplashDirtTheirOwnLevels) {
  const struct {
    int32_t kind;
    float start_rain, start_splash;
    float rain, splash;
  } cases[] = {
      {RAIN_DROPS, 0.0f, 0.0f, 0.2f - 0.001f, 0.0f},   // grows by the amount, less 0.01 dt
      {RAIN_SPLASH, 0.0f, 0.5f, 0.0f, 0.7f - 0.001f},  // only the splash level grows
      {RAIN_DROPS, 0.95f, 0.0f, 1.0f, 0.0f},           // clamped at 1
  };
  // Drying takes 0.01 x 0.1 = 0.001 per step. A level at 0 stays at 0 instead of going negative.
  // In the last case 0.95 + 0.2 goes past 1 and must end at exactly 1, so the clamp comes after
  // the drying; the other way round would give 0.999.
  for (const auto& c : cases) {
    t_steps_world w;
    w.rain->set_rain(c.kind, 0.2f);
    t_sight_record& sight = w.v->m_sights_of[0][0];
    sight.node = 700;
    sight.rain_dirt = c.start_rain;
    sight.splash_dirt = c.start_splash;
    t_sight_record& bare = w.v->m_sights_of[2][0];  // no node: untouched
    bare.node = 0;
    bare.rain_dirt = 0.5f;
    w.v->sight_glass_step(0.1f);
    EXPECT_NEAR(sight.rain_dirt, c.rain, 1e-6f) << c.kind;
    EXPECT_NEAR(sight.splash_dirt, c.splash, 1e-6f) << c.kind;
    EXPECT_EQ(bare.rain_dirt, 0.5f);
  }
}

TEST(VehicleSightGlassTest, TheSelectedSightTakesItsNodeMatrix) {
  t_steps_world w;
  w.mesh.add_node(701, t_vec3(3, 2, 1));
  t_sight_record& sight = w.v->m_sights_of[1][0];
  sight.node = 701;
  // select_node counts kinds from one, so kind 2 is m_sights_of[1]. Without this call the glass
  // step would have no selected sight to place.
  ASSERT_EQ(w.v->select_node(2, 0), &sight);
  w.v->sight_glass_step(0.1f);
  EXPECT_EQ(sight.matrix._41, 3.0f);
  EXPECT_EQ(sight.matrix._42, 2.0f);
}

// ---- crew and seats ----

struct t_crew {
  // The world comes first because members are initialised in declaration order and the four
  // occupants are created through it.
  t_steps_world w;
  t_occupant* driver = w.Vehicle<t_occupant>("driver");
  t_occupant* gunner = w.Vehicle<t_occupant>("gunner");
  t_occupant* commander = w.Vehicle<t_occupant>("commander");
  t_occupant* loader = w.Vehicle<t_occupant>("loader");
};

TEST(VehicleCrewTest, AnotherCrewManTakesTheDeadGunnersPlaceWithinASecond) {
  for (const bool with_commander : {true, false}) {
    SCOPED_TRACE(with_commander ? "commander moves" : "loader moves");
    t_crew c;
    // Seats are given in the order driver, gunner, commander, loader; a null leaves that seat
    // empty.
    c.w.CrewSeats({c.driver, c.gunner, with_commander ? c.commander : nullptr, c.loader});
    c.gunner->strength = 0.0f;
    c.w.v->crew_step(0.5f);
    // Half a second is short of the one-second check, so the dead gunner is still in place.
    EXPECT_TRUE(c.gunner->boards.empty());
    c.w.v->crew_step(0.5f);
    // The dead man is not counted: 4 - 1 = 3 with a commander, 3 - 1 = 2 without. Place 1 still
    // reads empty although a replacement has been told to board.
    EXPECT_EQ(c.w.v->m_live_crew, with_commander ? 3 : 2);
    EXPECT_EQ(c.w.v->m_crew_present[1], 0);
    ASSERT_EQ(c.gunner->boards.size(), 1u);
    // Boarding no vehicle at seat -1 is how a man is sent out. The gunner must leave before his
    // seat can go to another.
    EXPECT_EQ(c.gunner->boards[0].vehicle, nullptr);
    EXPECT_EQ(c.gunner->boards[0].seat, -1);
    // The commander goes first when there is one, and the loader only when there is not. Just one
    // of them may move, or a second place would be emptied for nothing.
    t_occupant* mover = with_commander ? c.commander : c.loader;
    ASSERT_EQ(mover->boards.size(), 1u);
    EXPECT_EQ(mover->boards[0].vehicle, c.w.v);
    EXPECT_EQ(mover->boards[0].seat, 1);
    EXPECT_TRUE((with_commander ? c.loader : c.commander)->boards.empty());
  }
}

TEST(VehicleCrewTest, ManningFollowsTheOccupantsAndNodelessPlaces) {
  t_crew c;
  c.w.CrewSeats({c.driver, c.gunner, nullptr, nullptr});
  c.w.v->m_seats[3].node = 0;    // a place the model lacks counts as manned
  c.w.v->m_seats[1].inside = 0;  // alive but outside: counted, not present
  c.w.v->count_crew();
  // The count and the presence bytes follow different rules. The gunner outside is alive and
  // counted but not present, while place 3 without a node is present but adds nobody to the count.
  EXPECT_EQ(c.w.v->m_live_crew, 2);
  const uint8_t present[] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.w.v->m_crew_present[i], present[i]) << i;
}

TEST(VehicleCrewTest, FewerThanFourSeatsAreNotRecounted) {
  t_crew c;
  c.w.CrewSeats({c.driver, c.gunner, c.commander});
  c.gunner->strength = 0.0f;
  // Seven is more than the seats could hold, so any recount would replace it.
  c.w.v->m_live_crew = 7;
  c.w.v->crew_step(5.0f);
  c.w.v->count_crew();
  EXPECT_EQ(c.w.v->m_live_crew, 7);
  EXPECT_TRUE(c.commander->boards.empty());
}

TEST(VehicleSeatTest, ARiderLocksTheTurretUntilItLeaves) {
  t_crew c;
  h_vehicle* v = c.w.v;
  c.w.CrewSeats({c.driver, c.gunner, c.commander, c.loader});
  t_seat rider;
  rider.node = 20;
  rider.mask = 2;
  rider.occupant = c.w.Vehicle<t_occupant>("rider");
  rider.inside = 1;
  v->m_seats.push_back(rider);
  // Bit 4 is the one a rider takes away and bit 1 must survive. The template carries both, as the
  // status word should return to 5 once the rider is gone.
  v->m_status_template[STATUS_FLAGS] = 4 | 1;
  v->m_status.word[STATUS_FLAGS] = 4 | 1;

  v->watch_seats(0.1f);  // the first check runs at once
  EXPECT_EQ(v->m_status.word[STATUS_FLAGS], 1u);
  EXPECT_EQ(v->m_turret_mounts[0].hold, 1u);
  EXPECT_EQ(v->m_passenger, 1);  // a rider seat is no crew place

  v->m_status.word[STATUS_FLAGS] |= 4;  // someone sets it again: the next check clears it
  // Checks are 1.5 seconds apart after the first. Below, 1.0 second brings no check and the
  // further 0.5 completes the period.
  v->watch_seats(1.5f);
  EXPECT_EQ(v->m_status.word[STATUS_FLAGS], 1u);

  // Seats 0 to 3 are the crew's, so the rider added last is seat 4.
  v->m_seats[4].occupant = nullptr;
  v->watch_seats(1.0f);  // no check yet
  EXPECT_EQ(v->m_turret_mounts[0].hold, 1u);
  v->watch_seats(0.5f);
  EXPECT_EQ(v->m_status.word[STATUS_FLAGS], 5u);
  EXPECT_EQ(v->m_turret_mounts[0].hold, 0u);
  EXPECT_EQ(v->m_passenger, 0);
  EXPECT_EQ(v->m_someone_alive, 1);
}

TEST(VehicleSeatTest, APendingNotificationGoesOutAtTheNextCheck) {
  t_crew c;
  c.w.CrewSeats({c.driver, c.gunner, c.commander, c.loader});
  c.w.v->m_notify_ready = 0;
  c.w.v->notify_crew(0xF);  // held back
  EXPECT_TRUE(c.driver->heard.empty());
  c.w.v->m_notify_ready = 1;
  // The seat watch delivers held flags. Its first check runs at once, so 0.1 second is enough
  // here.
  c.w.v->watch_seats(0.1f);
  EXPECT_EQ(c.driver->heard, std::vector<uint32_t>{0xF});
  EXPECT_EQ(c.w.v->pending_notification(), 0u);
}

// The boarding byte the chassis's driving reads: set by a live occupant whose seat's approach byte
// is set, on his way to the seat (not inside yet) or getting off (inside); the rider and passenger
// notes count only occupants inside.
TEST(VehicleSeatTest, ALiveOccupantWalkingToHisSeatOrGettingOffIsBoarding) {
  struct t_case {
    const char* what;
    uint8_t inside, approach;
    // Strength 0.005 counts as dead, so the limit for being alive lies above zero.
    float strength;
    uint8_t boarding, passenger;
  } cases[] = {
      {"on his way to the seat", 0, 1, 1.0f, 1, 0},
      {"getting off", 1, 1, 1.0f, 1, 1},
      {"seated", 1, 0, 1.0f, 0, 1},
      {"dead on his way", 0, 1, 0.005f, 0, 0},
      {"dead getting off", 1, 1, 0.0f, 0, 1},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.what);
    t_crew c;
    c.w.CrewSeats({c.driver, c.gunner, c.commander, nullptr});
    // The crew's approach bytes are cleared so that only the extra seat can raise the boarding
    // byte.
    for (t_seat& seat : c.w.v->m_seats) seat.flags = 0;
    t_seat extra;
    extra.node = 30;
    extra.mask = 1;  // no crew place
    extra.occupant = c.loader;
    extra.inside = k.inside;
    extra.flags = k.approach;
    c.loader->strength = k.strength;
    c.w.v->m_seats.push_back(extra);
    c.w.v->watch_seats(0.1f);
    EXPECT_EQ(c.w.v->m_someone_alive, k.boarding);
    EXPECT_EQ(c.w.v->m_passenger, k.passenger);
  }
}

// ---- air intake ----

TEST(VehicleAirIntakeTest, FifteenSecondsUnderWaterSendTheCrewOut) {
  t_crew c;
  h_vehicle* v = c.w.v;
  c.w.CrewSeats({c.driver, c.gunner, c.commander, c.loader});
  c.w.env.params.water_level = 1.0f;
  c.w.Node(59, 59, t_vec3(0, 0.5f, 0));  // under water
  // Counts how often the driver was told to get out, since the same flags must not go out before
  // the time is up.
  auto told = [&] { return std::count(c.driver->heard.begin(), c.driver->heard.end(), 0xBFFFFFFFu); };
  // Half seconds add up without rounding, so the thirtieth step lands on exactly 15.0 and shows
  // that the limit itself does not count as beyond.
  for (int i = 0; i < 29; ++i) v->air_intake_step(0.5f);  // 14.5 s
  EXPECT_EQ(v->m_engine.flooded, 1);
  EXPECT_EQ(told(), 0);
  v->air_intake_step(0.5f);  // 15.0 s: not beyond
  EXPECT_EQ(told(), 0);
  v->air_intake_step(0.5f);
  EXPECT_EQ(told(), 1);
  EXPECT_EQ(c.gunner->heard.back(), 0xBFFFFFFFu);

  // Surfacing: the flag follows at the next check, every half second, and the time restarts.
  c.w.mesh.add_node(59, t_vec3(0, 1.5f, 0));
  v->air_intake_step(0.25f);
  EXPECT_EQ(v->m_engine.flooded, 1);
  v->air_intake_step(0.25f);
  EXPECT_EQ(v->m_engine.flooded, 0);
  EXPECT_EQ(v->m_flooded_time, 0.0f);
}

TEST(VehicleAirIntakeTest, NoLiveCrewOrNoNodeNothingIsTold) {
  t_crew c;
  c.w.CrewSeats({c.driver, c.gunner, c.commander, c.loader});
  c.w.env.params.water_level = 1.0f;
  // The node is under water here and 40 x 0.5 = 20 seconds go by, so only the empty crew keeps the
  // order from going out.
  c.w.v->m_live_crew = 0;
  c.w.Node(59, 59, t_vec3(0, 0.5f, 0));
  for (int i = 0; i < 40; ++i) c.w.v->air_intake_step(0.5f);
  EXPECT_TRUE(c.driver->heard.empty());

  t_crew d;
  d.w.CrewSeats({d.driver, d.gunner, d.commander, d.loader});
  // The water stands far above everything, but without a node for role 59 there is no intake to
  // flood.
  d.w.env.params.water_level = 1000.0f;
  for (int i = 0; i < 40; ++i) d.w.v->air_intake_step(0.5f);
  EXPECT_TRUE(d.driver->heard.empty());
  EXPECT_EQ(d.w.v->m_engine.flooded, 0);
}

// ---- followers: sound and damage events ----

TEST(VehicleReplayTest, SoundEventBitsPlayAtTheHullAndTheWordsClear) {
  t_steps_world w;
  w.Hear();
  w.v->hull.position = t_vec3(5, 0, 7);
  // Each of the three bits stands for one sound, played in bit order: 9, 10 and 17.
  w.v->m_sound_events = 1 | 2 | 4;
  w.v->m_shot_events = 1;  // station 0 has no sound yet: nothing for it
  w.v->replay_sound_events();
  ASSERT_EQ(w.audio.played(), (std::vector<int>{9, 10, 17}));
  for (const t_fake_audioman::t_call& call : w.audio.calls) {
    EXPECT_EQ(call.flags, 0xEu);
    EXPECT_EQ(call.volume, 1.0f);
    EXPECT_EQ(call.position.x, 5.0f);
  }
  EXPECT_EQ(w.v->m_sound_events, 0u);
  // The shot word is cleared although its bit found no sound, so it cannot play later when the
  // station gets one.
  EXPECT_EQ(w.v->m_shot_events, 0u);
}

TEST(VehicleReplayTest, ShotBitsPlayAStationsSoundsWhereItHasThem) {
  const struct {
    bool player;
    std::vector<int> played;
  } cases[] = {{false, {100}}, {true, {100, 101}}};
  for (const auto& c : cases) {
    t_steps_world w;
    w.Hear();
    w.Node(49, 49, t_vec3(1, 2, 3));  // station 3's muzzle
    t_weapon_station& station = w.v->m_stations[3];
    station.muzzle_role = 49;
    station.firing_sound = &w.audio.extra[0];
    station.loading_sound = &w.audio.extra[1];
    if (c.player) w.env.world.player_unit = w.v;
    // Each station takes four bits, so station 3 starts at bit 3 x 4 = 12. Bit 12 plays its firing
    // sound and bit 13 its loading sound, the latter only in the player's own unit.
    w.v->m_shot_events = (1u << 12) | (1u << 13);
    w.v->replay_sound_events();
    EXPECT_EQ(w.audio.played(), c.played) << c.player;
    const t_fake_audioman::t_call shot = w.audio.calls[0];
    EXPECT_EQ(shot.flags, 6u);
    EXPECT_EQ(shot.volume, 2.0f);
    // The shot sounds at the muzzle node, whose z is 3, and not at the hull.
    EXPECT_EQ(shot.position.z, 3.0f);
    if (c.player) {
      EXPECT_EQ(w.audio.calls[1].volume, 0.6f);
    }
  }
}

TEST(VehicleReplayTest, WithoutTheEnvironmentNothingIsReplayed) {
  t_steps_world w;
  w.Hear();
  w.v->m_env = nullptr;
  w.v->m_sound_events = 1;
  w.v->replay_sound_events();
  EXPECT_TRUE(w.audio.calls.empty());
}

TEST(VehicleReplayTest, DamageEventsFindOnlyUnitsAsAttackersAndEmptyTheQueue) {
  t_steps_world w;
  t_occupant* shooter = w.Vehicle<t_occupant>("v2");
  std::vector<t_damage_event>& queue = w.v->m_damage_events;
  // The last two numbers tell a hit (0, 1) from a kill (1, 0). Only the first and last events name
  // an attacker that exists and is a unit.
  queue.emplace_back("i_testveh:v2", "i_testveh:v1", 50.0f, 0.3f, 0, 1);
  queue.emplace_back("i_message:message", "i_testveh:v1", 60.0f, 0.4f, 0, 1);  // an object, no unit
  queue.emplace_back("i_testveh:gone", "i_testveh:v1", 70.0f, 0.5f, 0, 1);
  queue.emplace_back("", "i_testveh:v1", 80.0f, -1.0f, 0, 1);
  queue.emplace_back("i_testveh:v2", "i_testveh:v1", 90.0f, 0.6f, 1, 0);
  w.v->resolve_damage_events();
  EXPECT_TRUE(w.v->damage_events().empty());
  // Every event passes on its speech value in queue order, including -1 and those whose attacker
  // cannot be found. Only the reports depend on finding the shooter.
  EXPECT_EQ(w.v->speech, (std::vector<float>{0.3f, 0.4f, 0.5f, -1.0f, 0.6f}));
  ASSERT_EQ(w.v->reports.size(), 2u);
  EXPECT_EQ(w.v->reports[0].shooter, shooter);
  EXPECT_TRUE(w.v->reports[0].hit);
  EXPECT_EQ(w.v->reports[0].energy, 50.0f);
  EXPECT_EQ(w.v->reports[1].shooter, shooter);
  EXPECT_FALSE(w.v->reports[1].hit);  // the kill
}

}  // namespace
