// The wheeled chassis as an object: its creation record and the running gear built from it, the
// parameter list and the placement, the impulse and route operations, and its channel tables,
// on a leaf without a part table.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "saved_bytes.h"
#include "tracked_world.h"
#include "wheeled/h_wheeled.h"

namespace wheeled_test {
namespace {

using tracked_test::Command;
using tracked_test::CommandBool;
using tracked_test::CommandInt;
using tracked_test::Query;
using tracked_test::t_tracked_world;

// A wheeled leaf without a part table: a brdm-like hull on two axles, the front one steered,
// both driven.
class t_bare_wheeled final : public h_wheeled {
 public:
  // setup() runs only when params_read() returns false, so a vehicle made from a saved record
  // keeps the stored values and is not overwritten by the defaults below.
  explicit t_bare_wheeled(t_create_ctx* ctx) : h_wheeled(ctx, "i_barewheeled") {
    if (!params_read()) setup();
  }
  // The counts and the radius are set before build_running_gear() because it builds from them: two
  // axles here give four wheels.
  void setup() override {
    axle_count = 2;
    steered_axle_count = 1;
    driven_axle_count = 2;
    wheel_radius = 0.6f;
    hull_mass = 7000.0f;
    engine_power = 70000.0f;
    m_engine.top_gear = 7;
    build_running_gear();
  }
};

// The link block every vehicle record starts with, and the fixed bytes of a wheeled record
// without names (eight empty weapon names, no sight names).
constexpr size_t LINK_BYTES = 620;
// These bytes follow the link block, so a saved vehicle is 620 + 740 = 1360 bytes and its axle
// count sits at byte 628 of the whole string.
constexpr size_t RECORD_BYTES = 740;
constexpr size_t AXLE_COUNT_AT = LINK_BYTES + 8;

// With no bytes the vehicle starts from its defaults, otherwise it is built from the saved record.
// The counter gives each vehicle its own name. The reader dies when this function returns, so
// everything must be read from it during construction.
t_bare_wheeled* Make(t_tracked_world& w, const std::string* bytes = nullptr) {
  static int made = 0;
  std::unique_ptr<t_bin_reader> reader(bytes ? new t_bin_reader(*bytes) : nullptr);
  t_create_ctx ctx("wheeled" + std::to_string(++made), &w.man, nullptr, reader.get());
  auto* v = new t_bare_wheeled(&ctx);
  w.man.AddToGroup(v, nullptr);
  return v;
}

// The string is taken by value, so the caller's copy stays intact and can be patched again for the
// next case. All four bytes from the given offset must lie inside the string, as nothing here
// checks it.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

TEST(WheeledRecordTest, ANewVehicleSavesItsRecordAndReloadsToTheSameBytes) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  const std::string saved = SavedBytes(v);
  EXPECT_EQ(saved.size(), LINK_BYTES + RECORD_BYTES);
  t_bare_wheeled* again = Make(w, &saved);
  // Make gives the two vehicles different names, so equal bytes also require that the creation
  // name does not reach the record. Comparing the whole string covers the fields that are not
  // checked one by one below.
  EXPECT_EQ(SavedBytes(again), saved);
  EXPECT_EQ(again->axle_count, 2);
  EXPECT_EQ(again->hull_mass, 7000.0f);
  EXPECT_EQ(again->wheels.size(), 4u);
}

TEST(WheeledRecordTest, AxleCountsBuildTheirWheelsAndOutOfRangeOnesBuildOne) {
  t_tracked_world w;
  const std::string saved = SavedBytes(Make(w));
  struct t_case {
    uint32_t stored;
    size_t axles;
    uint32_t saved;
  };
  // Counts of 150 and 0xFFFFFFFF are replaced by 1, while 100 is still accepted and 0 builds no
  // axle at all. The corrected count is also what gets saved, so a bad value does not survive a
  // load and save.
  for (const t_case& c : {t_case{150, 1, 1}, t_case{0xFFFFFFFFu, 1, 1}, t_case{0, 0, 0}, t_case{100, 100, 100}}) {
    SCOPED_TRACE(c.stored);
    const std::string bytes = Patched(saved, AXLE_COUNT_AT, c.stored);
    t_bare_wheeled* v = Make(w, &bytes);
    EXPECT_EQ(v->axles.size(), c.axles);
    EXPECT_EQ(v->wheels.size(), 2 * c.axles);
    uint32_t written = 0;
    // The temporary string lives until the end of this statement, which is long enough for the
    // copy; a pointer kept from it would dangle on the next line.
    std::memcpy(&written, SavedBytes(v).data() + AXLE_COUNT_AT, 4);
    EXPECT_EQ(written, c.saved);
  }
}

TEST(WheeledParametersTest, TheChassisItemsComeFirstWithTheirRanges) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  v->Message(MSG_EDIT, nullptr);
  const std::vector<t_prop_item>& items = v->parameter_items();
  // The checks below index up to item 23, so at least 24 items are needed; the assertion ends the
  // test before a shorter list is read past its end.
  ASSERT_GT(items.size(), 23u);
  EXPECT_EQ(items[0].label, "Engine power");
  EXPECT_EQ(items[12].label, "Radius of the single wheel");
  EXPECT_EQ(items[22].label, "Adhesion coefficient");
  EXPECT_EQ(items[23].label, "Alive");
  for (size_t i = 0; i < 23; ++i) {
    EXPECT_EQ(items[i].type, PT_FLOAT) << i;
    // Only the first two items carry a range; the other 21 chassis items must have the flag clear.
    EXPECT_EQ((items[i].flags & PF_RANGE) != 0, i < 2) << items[i].label;
  }
  EXPECT_EQ(items[0].minimum, 0.0001f);
}

TEST(WheeledParametersTest, PlacementEditRoundTripsAndTakesEffectAtTheNextBuild) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  t_unit_placement set(0.7f, 10, 2, -30);
  EXPECT_EQ(v->Message(MSG_SET_EDIT, &set), 0);
  t_unit_placement got;
  EXPECT_EQ(v->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.heading, 0.7f);
  EXPECT_EQ(t_vec3(got.x, got.y, got.z), t_vec3(10, 2, -30));
  // Setting the placement only stores it. The hull stays at the origin until build_running_gear()
  // runs again and moves it to (10, 2, -30).
  EXPECT_EQ(v->hull.position, t_vec3());
  v->build_running_gear();
  EXPECT_EQ(v->hull.position, t_vec3(10, 2, -30));
}

TEST(WheeledUnitTest, ThePlacementGivesTheTailWordsAsBoxCentreThenHalfExtentsInOrder) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  // Six different values make a swapped or shifted word visible: the first three must come back as
  // the centre and the last three as the half extents.
  const float tail[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(v->placement_tail, tail, sizeof tail);
  t_body_placement got;
  EXPECT_EQ(v->get_placement(0, &got), 0);
  EXPECT_EQ(got.flag, 0u);
  EXPECT_EQ(got.box_centre, t_vec3(1, 2, 3));
  EXPECT_EQ(got.box_half_extents, t_vec3(4, 5, 6));
}

TEST(WheeledUnitTest, OnlyALongPushedImpulseUnsettlesTheHull) {
  struct t_case {
    float length;
    uint32_t push;
    bool resets;
  };
  // Each of the first two cases misses one condition: a length of exactly 100 is not long enough,
  // and 101 without the push flag does not count. Only 101 with the flag clears the settle time,
  // yet the impulse moves the hull in all three.
  for (const t_case& c : {t_case{100, 1, false}, t_case{101, 0, false}, t_case{101, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.length << " push " << c.push);
    t_tracked_world w;
    t_bare_wheeled* v = Make(w);
    v->m_settle_time = 3.0f;
    const t_vec3 at = v->hull.position + t_vec3(0, 0, 1);
    const t_vec3 impulse(0, c.length, 0);
    v->apply_impulse(&at, &impulse, c.push, nullptr, 0);
    EXPECT_EQ(v->m_settle_time, c.resets ? 0.0f : 3.0f);
    EXPECT_GT(v->hull.velocity.y, 0.0f);
  }
}

TEST(WheeledUnitTest, TheScriptedRouteStartsAtItsFirstPointAndEndsWithNull) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  // A vehicle that has had no route already reports it as finished, with speed 0.
  EXPECT_TRUE(Query(v, CH_ROUTE_FINISHED).as_bool());
  EXPECT_EQ(Query(v, CH_ROUTE_SPEED).as_float(), 0.0f);
  const t_vec3 a(1, 0, 2), b(5, 0, 6);
  v->add_path_point(&a);
  v->add_path_point(&b);
  EXPECT_EQ(v->route_target, a);
  EXPECT_EQ(v->route.size(), 2u);
  EXPECT_FALSE(Query(v, CH_ROUTE_FINISHED).as_bool());
  // A null point empties the route. The finished query then answers true again, but the route
  // speed is now 1 and not the initial 0.
  v->add_path_point(nullptr);
  EXPECT_TRUE(v->route.empty());
  EXPECT_TRUE(Query(v, CH_ROUTE_FINISHED).as_bool());
  EXPECT_EQ(Query(v, CH_ROUTE_SPEED).as_float(), 1.0f);
}

// Linked and enabled, then its first tick: the set-up.
t_bare_wheeled* Ready(t_tracked_world& w) {
  t_bare_wheeled* v = Make(w);
  v->Message(MSG_LINK, nullptr);
  v->Message(MSG_ENABLE, nullptr);
  // The first tick returns 1 and only sets up. It adds nothing to the sub-step count or to the
  // accumulator, which the tests using this helper rely on for their numbers.
  EXPECT_EQ(v->tick(0.025f), 1);
  return v;
}

TEST(WheeledTickTest, TheSetUpPutsTheHullOnTheGroundAndTheAxlesInPlace) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  v->hull_position = t_vec3(12, 0, -7);
  v->Message(MSG_LINK, nullptr);  // builds the running gear with the links
  EXPECT_EQ(v->tick(0.025f), 1);
  EXPECT_EQ(v->first_tick_pending, 0);
  // The hull keeps x and z from hull_position, while its height changes from 0 to 1.5 during the
  // set-up.
  EXPECT_EQ(v->hull.position, t_vec3(12, 1.5f, -7));
  ASSERT_EQ(v->hull.axles.size(), 2u);
  EXPECT_EQ(v->hull.axles[0].steered, 1);
  EXPECT_EQ(v->hull.axles[1].steered, 0);
  EXPECT_EQ(v->hull.axles[0].driven, 1);
  EXPECT_EQ(v->hull.axles[1].driven, 1);
  // Wheels are stored two to an axle, so axle 1 has wheels 2 and 3 and wheel_b is the second of
  // them. The links must agree in both directions.
  EXPECT_EQ(v->axles[1].wheel_b, &v->wheels[3]);
  EXPECT_EQ(v->wheels[3].axle, &v->axles[1]);
  EXPECT_EQ(v->wheels[3].radius, 0.6f);  // no model node: the parameter's radius stays
}

TEST(WheeledTickTest, SubStepsAreTakenOnlyWhileMoreThanOneIsLeft) {
  struct t_case {
    float dt;
    uint32_t steps;
    float left;
  };
  // The step is 0.025: 0.06 goes to 0.035 and then 0.01, which is two steps, while exactly 0.025
  // is not more than one step and waits for the next tick. Negative and infinite times leave the
  // accumulator at 0; adding infinity would leave a remainder that no number of steps could use
  // up.
  for (const t_case& c : {t_case{0.06f, 2, 0.01f}, t_case{0.025f, 0, 0.025f}, t_case{-1.0f, 0, 0.0f},
                          t_case{std::numeric_limits<float>::infinity(), 0, 0.0f}}) {
    SCOPED_TRACE(c.dt);
    t_tracked_world w;
    t_bare_wheeled* v = Ready(w);
    // The counter runs on over the vehicle's life, so the test compares the difference across one
    // tick.
    const uint32_t before = v->substeps_run();
    EXPECT_EQ(v->tick(c.dt), 0);
    EXPECT_EQ(v->substeps_run() - before, c.steps);
    EXPECT_NEAR(v->accumulator(), c.left, 1e-6f);
  }
}

TEST(WheeledTickTest, AFollowerNeverStepsItsHull) {
  t_tracked_world w;
  t_bare_wheeled* v = Ready(w);
  t_msg_data mode = t_msg_data::One(1);
  v->Message(MSG_SET_MODE, &mode);
  const t_vec3 at = v->hull.position;
  // The hull gets a speed so that a step would show: ten ticks of 0.05 at 5 units a second would
  // carry it about 2.5 units.
  v->hull.velocity = t_vec3(0, 0, 5);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v->tick(0.05f), 1);
  EXPECT_EQ(v->substeps_run(), 0u);
  EXPECT_EQ(v->hull.position, at);
  EXPECT_EQ(v->life_state(-1), 1);
}

TEST(WheeledChannelsTest, TheBrakeReleasesTheClutchOnlyAboveHalf) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  // Exactly 0.5 still leaves the clutch fully engaged; 0.6 drops it to 0 in one go, not in
  // proportion to the brake.
  Command(v, CH_BRAKE, 0.5f);
  EXPECT_EQ(v->hull.drive_engagement, 1.0f);
  Command(v, CH_BRAKE, 0.6f);
  EXPECT_EQ(v->hull.drive_engagement, 0.0f);
  EXPECT_EQ(v->hull.brake, 0.6f);
}

TEST(WheeledChannelsTest, TheGearIsReadAsUnsignedAndLimitedToTheTopGear) {
  struct t_case {
    int32_t request;
    uint32_t gear;
    int32_t direction;
  };
  // Read as unsigned, -1 becomes 4294967295 and is cut to the top gear 7, just as 9 is. The
  // direction follows the resulting gear: 0 gives -1, 1 gives 0, and the higher gears tested give
  // 1. gear_request keeps the number as it was asked for.
  for (const t_case& c : {t_case{0, 0, -1}, t_case{1, 1, 0}, t_case{3, 3, 1}, t_case{-1, 7, 1}, t_case{9, 7, 1}}) {
    SCOPED_TRACE(c.request);
    t_tracked_world w;
    t_bare_wheeled* v = Make(w);
    CommandInt(v, CH_GEAR, c.request);
    EXPECT_EQ(v->m_engine.gear, c.gear);
    EXPECT_EQ(v->m_engine.direction, c.direction);
    EXPECT_EQ(v->gear_request, c.request);
  }
}

TEST(WheeledChannelsTest, CommandsMarkTheirArrivalAndTrackedChannelsDoNothing) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  const float brake = v->hull.brake, clutch = v->hull.drive_engagement, throttle = v->hull.accelerator;
  for (int32_t channel : {CH_LEFT_DRIVE, CH_RIGHT_DRIVE, CH_ENGINE, CH_AUTO_GEARBOX, CH_CONTROLLER_FIRST}) {
    SCOPED_TRACE(channel);
    // The mark is cleared before each command, so one left by the previous channel cannot pass for
    // this one.
    v->command_received = 0;
    Command(v, channel, 0.9f);
    EXPECT_EQ(v->command_received, 1);
    EXPECT_EQ(v->hull.brake, brake);
    EXPECT_EQ(v->hull.drive_engagement, clutch);
    EXPECT_EQ(v->hull.accelerator, throttle);
    EXPECT_EQ(v->m_engine.running, 0);
  }
}

TEST(WheeledChannelsTest, TheComputerCrewChannelsSetTheAiFlagsAndTheDriverWordAtOnce) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  for (size_t seat = 0; seat < 3; ++seat) v->m_crew_present[seat] = 1;
  // Each channel's seat and the flag it drives; a seat taken over by the player still counts its
  // enable byte alone, as the tick's own refresh does.
  v->m_crew_taken_over[1] = 1;
  // Starting and ending with false shows that each flag follows its channel both ways and does not
  // stay set once it has been raised.
  for (const bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    CommandBool(v, CH_AI_DRIVER, on);
    EXPECT_EQ(v->hull.gear_flag, on ? 1 : 0);
    CommandBool(v, CH_AI_GUNNER, on);
    EXPECT_EQ(v->m_ai_gunner, on ? 1 : 0);
    CommandBool(v, CH_AI_COMMANDER, on);
    EXPECT_EQ(v->ai_commander, on ? 1 : 0);
  }
  // An absent crew member is no computer crew, whatever its enable byte.
  v->m_crew_present[0] = 0;
  // Seat 0 belongs to the driver, so with that seat empty the enable command leaves gear_flag at
  // 0.
  CommandBool(v, CH_AI_DRIVER, true);
  EXPECT_EQ(v->hull.gear_flag, 0);
}

TEST(WheeledChannelsTest, WeaponModeAndStationQueries) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  CommandInt(v, CH_WEAPON_MODE, 7);
  // Mode 7 is stored as requested, but the station answers it with -1, no kind selected; mode 2
  // reaches the station as kind 2.
  EXPECT_EQ(v->m_weapon_mode, 7);
  EXPECT_EQ(v->m_stations[0].selected_kind, -1);
  CommandInt(v, CH_WEAPON_MODE, 2);
  EXPECT_EQ(v->m_stations[0].selected_kind, 2);

  t_unit_value q;
  // The value is filled with 9 beforehand so that a query that wrote nothing could not pass as an
  // answer of 2.
  q.value[0] = 9;
  v->query(CH_BURST_PENDING, &q, 0);
  EXPECT_EQ(q.as_int(), 2);
  // A fresh value drops what the previous query wrote, so the type checked below must come from
  // this query while both words stay as they were set.
  q = t_unit_value();
  q.value[0] = 6;
  q.value[1] = 77;
  v->query(CH_AIM_ERROR, &q, 0);
  EXPECT_EQ(q.value[0], 6u);  // left alone
  EXPECT_EQ(q.value[1], 77u);
  EXPECT_EQ(q.type, static_cast<uint32_t>(UV_BOOL));
}

TEST(WheeledChannelsTest, TheSpeedFactorIsLoweredOnlyWithoutALeader) {
  t_tracked_world w;
  t_bare_wheeled* v = Make(w);
  v->m_speed_factor = 1.0f;
  Command(v, CH_SPEED_FACTOR, 1.5f);
  // A request above the current factor is ignored: 1.5 leaves 1.0 in place, whereas 0.4 is taken.
  EXPECT_EQ(v->m_speed_factor, 1.0f);
  Command(v, CH_SPEED_FACTOR, 0.4f);
  EXPECT_EQ(v->m_speed_factor, 0.4f);
  t_bare_wheeled* leader = Make(w);
  v->m_follow = leader;
  Command(v, CH_SPEED_FACTOR, 0.2f);
  // With a leader set, even 0.2, which is lower than the current 0.4, is not taken.
  EXPECT_EQ(v->m_speed_factor, 0.4f);
}

}  // namespace
}  // namespace wheeled_test
