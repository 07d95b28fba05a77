// The tracked chassis and the player's tank as objects: the creation record and its reload,
// the running gear built from the parameters, the parameter list, the placement record and the
// tank's part table; the registration of the sixteen vehicle types.
#include <gtest/gtest.h>

#include <cstring>

#include "saved_bytes.h"
#include "tracked_world.h"
#include "types/h_tracked_type.h"
#include "wheeled/h_wheeled.h"

namespace {

using tracked_test::t_tracked_world;

// A tracked leaf without a part table: what the record holds stays.
class t_bare_tracked final : public h_tracked {
 public:
  explicit t_bare_tracked(t_create_ctx* ctx) : h_tracked(ctx, "i_bare") {
    // A vehicle whose record was read skips the set-up, so a patched or foreign value in the
    // record reaches the assertions instead of being replaced by a preset.
    if (!params_read()) setup();
  }
  void setup() override { build_running_gear(); }
};

// The link block every vehicle record starts with.
constexpr size_t LINK_BYTES = 620;
// Offsets in the tracked record after the links.
constexpr size_t WHEEL_COUNT = 8;

// The string is taken by value, so the caller's record stays intact and one saved record can be
// patched again and again. The four bytes at the offset must lie inside the record, since the copy
// goes straight into its buffer.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

// The running number gives each vehicle its own name, as one test makes several in the same world.
// The reader and the context end with this call, so the whole record has to be read inside the
// constructor.
t_bare_tracked* Bare(t_tracked_world& w, const std::string& bytes) {
  static int made = 0;
  t_bin_reader reader(bytes);
  t_create_ctx ctx("bare" + std::to_string(++made), &w.man, nullptr, &reader);
  auto* v = new t_bare_tracked(&ctx);
  w.man.AddToGroup(v, nullptr);
  return v;
}

TEST(TrackedRecordTest, ANewTankSavesItsRecordAndReloadsToTheSameBytes) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  ASSERT_NE(t, nullptr);
  const std::string saved = SavedBytes(t);
  // Pins the record's length at 620 + 809 = 1429 bytes. A field added to or dropped from the
  // record changes this sum and may shift the fixed offsets the patching tests use.
  EXPECT_EQ(saved.size(), LINK_BYTES + 809u);
  h_tracked* again = w.Tank("again", &saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SavedBytes(again), saved);
  EXPECT_EQ(again->hull_mass, 44000.0f);
  EXPECT_EQ(again->m_mesh_name, "ze9");
}

TEST(TrackedRecordTest, WheelCountsOutsideTheirRangeBuildOneWheel) {
  t_tracked_world w;
  const std::string saved = SavedBytes(w.Tank());
  // 101 and 150 lie just past and well past the limit; the last value has all bits set, which is
  // -1 when read as a signed count.
  for (uint32_t count : {150u, 101u, 0xFFFFFFFFu}) {
    t_bare_tracked* v = Bare(w, Patched(saved, LINK_BYTES + WHEEL_COUNT, count));
    EXPECT_EQ(v->wheel_count, 1) << count;
    EXPECT_EQ(v->road_wheels.size(), 1u) << count;
    uint32_t stored = 0;
    // Saving once more shows that the corrected count is what gets written, not the bad one that
    // was read.
    const std::string again = SavedBytes(v);
    std::memcpy(&stored, again.data() + LINK_BYTES + WHEEL_COUNT, sizeof stored);
    EXPECT_EQ(stored, 1u) << count;
  }
}

TEST(TrackedRecordTest, SightCountsBeyondTheBytesLeftFailTheReadAndKeepTheLists) {
  t_tracked_world w;
  const std::string saved = SavedBytes(w.Tank());
  // The four sight counts stand before the eight stations.
  const size_t counts = LINK_BYTES + 181;
  // The first of the four counts sits at byte 801 of 1429, so 624 bytes follow it. A count of 1000
  // can't fit there even at one byte an entry, and 0x40000000 times four wraps to zero in 32 bits,
  // which a check done by multiplying could miss.
  for (uint32_t huge : {0x40000000u, 1000u}) {
    t_bare_tracked* v = Bare(w, Patched(saved, counts, huge));
    for (const auto& sights : v->m_sights_of) EXPECT_LE(sights.size(), 1u) << huge;
  }
  // An honest record reads whole.
  t_bare_tracked* v = Bare(w, saved);
  EXPECT_EQ(v->m_sights_of[1].size(), 1u);
  EXPECT_EQ(v->m_sights_of[1][0].name, "1g46");
}

TEST(TrackedRunningGearTest, WheelsPastTheSprungOnesOfEachSideGetShortTravel) {
  struct t_case {
    int32_t wheels, sprung;
    std::vector<size_t> unsprung;
  };
  // Wheels are numbered left side first, then right, and both counts cover the two sides together.
  // With 14 wheels and 10 sprung, each side has 7 wheels and 5 sprung ones, which leaves 5 and 6
  // on the left and 12 and 13 on the right.
  const t_case cases[] = {{14, 10, {5, 6, 12, 13}}, {16, 12, {6, 7, 14, 15}}, {8, 2, {1, 2, 3, 5, 6, 7}}};
  t_tracked_world w;
  t_bare_tracked* v = Bare(w, SavedBytes(w.Tank()));
  // Limits that differ from each other and from the short travel of 0.05 either way, so each wheel
  // shows which pair it was given.
  v->suspension_min = -0.5f;
  v->suspension_max = 0.3f;
  for (const t_case& c : cases) {
    v->wheel_count = c.wheels;
    v->sprung_wheel_count = c.sprung;
    v->build_running_gear();
    ASSERT_EQ(v->road_wheels.size(), static_cast<size_t>(c.wheels));
    for (size_t i = 0; i < v->road_wheels.size(); ++i) {
      const bool short_travel = std::find(c.unsprung.begin(), c.unsprung.end(), i) != c.unsprung.end();
      EXPECT_EQ(v->road_wheels[i].min_travel, short_travel ? -0.05f : -0.5f) << c.wheels << " wheel " << i;
      EXPECT_EQ(v->road_wheels[i].max_travel, short_travel ? 0.05f : 0.3f) << c.wheels << " wheel " << i;
    }
    // Half of the sprung wheels less one: 4, 5 and 0 for the three cases.
    EXPECT_EQ(v->left_track.ground_wheel_count, c.sprung / 2 - 1);
  }
}

TEST(TrackedRunningGearTest, WheelRolesPastTheNodeTableAreMissingNodes) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  t->wheel_count = 100;
  t->wheel_radius = 0.25f;
  // Building the gear again makes the next tick repeat the set-up, this time with the new count.
  t->build_running_gear();
  t->tick(0.025f);  // the set-up binds wheels 0..99 to roles 7..106
  ASSERT_EQ(t->road_wheels.size(), 100u);
  // With no node to measure, the last wheel keeps the radius from the parameter and a mount at the
  // origin.
  EXPECT_EQ(t->road_wheels[99].radius, 0.25f);
  EXPECT_EQ(t->road_wheels[99].mount, t_vec3());
  EXPECT_EQ(t->left_track.wheels.size(), 50u);
}

TEST(TrackedRunningGearTest, TheTanksGearFollowsItsParameters) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  ASSERT_EQ(t->road_wheels.size(), 16u);
  // Eight wheels a side, six of them sprung: wheels 5 and 13 still have full travel, while 6, 7,
  // 14 and 15 have the short one.
  for (size_t i : {5u, 6u, 7u, 13u, 14u, 15u}) EXPECT_EQ(t->road_wheels[i].max_travel, i % 8 < 6 ? 0.3f : 0.05f) << i;
  EXPECT_EQ(t->hull.mass, 44000.0f);
  EXPECT_EQ(t->hull.position, t_vec3(100, 0, -50));
  EXPECT_EQ(t->m_engine.power, 620000.0f);
  EXPECT_EQ(t->m_engine.engine_extra[1], 4000.0f);
  EXPECT_EQ(t->left_track.adhesion, 1.4f);
  EXPECT_EQ(t->left_track.sprocket_index, 6);
  EXPECT_EQ(t->hull.clutch_brake_steering, 0);
  EXPECT_EQ(t->m_setup.factors[19], 1.5f);
  EXPECT_EQ(t->m_setup.factors[28], 999.0f);
}

TEST(TrackedParametersTest, TheListHasTheChassisItemsThenTheBaseOnes) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  EXPECT_EQ(t->Message(MSG_EDIT, nullptr), 0);
  const std::vector<t_prop_item>& items = t->parameter_items();
  ASSERT_EQ(items.size(), 92u);
  EXPECT_EQ(items[0].label, "Engine power");
  EXPECT_EQ(items[23].label, "Adhesion coefficient");
  EXPECT_EQ(items[24].label, "Alive");
  // Indexes 0 to 23 are the chassis items, and of these only the engine moment carries a range.
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_EQ(items[i].type, PT_FLOAT) << i;
    EXPECT_EQ((items[i].flags & PF_RANGE) != 0, i == 1) << items[i].label;
  }
  EXPECT_EQ(items[1].label, "Engine moment");
  EXPECT_EQ(items[1].minimum, 0.0001f);
}

TEST(TrackedParametersTest, PlacementEditRoundTripsAndTakesEffectAtTheNextBuild) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  t_unit_placement set(0.7f, 10, 2, -30);
  EXPECT_EQ(t->Message(MSG_SET_EDIT, &set), 0);
  t_unit_placement got;
  EXPECT_EQ(t->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.heading, 0.7f);
  EXPECT_EQ(got.x, 10.0f);
  EXPECT_EQ(got.y, 2.0f);
  EXPECT_EQ(got.z, -30.0f);
  // The edit changes the stored placement alone; the hull stays where it was until the running
  // gear is built again.
  EXPECT_EQ(t->hull.position, t_vec3(100, 0, -50));
  t->build_running_gear();
  EXPECT_EQ(t->hull.position, t_vec3(10, 2, -30));
  // A record of another size is refused.
  t_msg_data wrong = t_msg_data::One(0);
  EXPECT_EQ(t->Message(MSG_GET_EDIT, &wrong), 1);
}

TEST(TrackedUnitTest, PlacementKindsPickTheirNodes) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  ASSERT_NE(t, nullptr);
  t_body_placement p;
  EXPECT_EQ(t->get_placement(0, &p), 0);
  EXPECT_EQ(p.flag, 0u);
  EXPECT_EQ(p.world.row(3), t->hull.position);
  // The model's box, centre then half extents, each in x, y, z order: the tank's box is taller
  // than long nowhere, so a y and z swapped in either would show.
  EXPECT_EQ(p.box_centre, t->box_centre());
  EXPECT_EQ(p.box_half_extents, t->box_half_extents());
  EXPECT_NE(t->box_half_extents().y, t->box_half_extents().z);
  EXPECT_NE(t->box_centre().y, t->box_centre().z);
  EXPECT_EQ(t->get_placement(3, &p), 0);  // the commander's sight, "d_hattch_2"
  // Role 37 is absent from the tank: kind 4 stands in with the commander's sight.
  EXPECT_EQ(t->get_placement(4, &p), 0);
  EXPECT_EQ(p.flag, 1u);
  EXPECT_EQ(t->get_indexed_value(7), 0.0f);
  t_mesh_ids ids;
  t->get_mesh_id(&ids);
  EXPECT_NE(ids.trail_left, 0u);
  EXPECT_NE(ids.trail_right, ids.trail_left);
}

// ---- the player's tank ----

TEST(Ze9Test, PartTableRolesPlacesAndAnimators) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->part_node_name(43), "d_hattch_2");
  EXPECT_NE(t->part_node(43), 0u);
  EXPECT_EQ(t->part_node_name(98), "s_");
  // The autoloader leaves the fourth crew place without a node.
  EXPECT_NE(t->crew_place_node(0), 0u);
  EXPECT_EQ(t->crew_place_node(3), 0u);
  EXPECT_EQ(t->module_name(8), "p_loader");
  EXPECT_EQ(t->sound_name(25), "EngThrot01");
  // The mask 8 tests bit 3 alone.
  EXPECT_EQ(t->get_damaged_modules() & 8u, 0u);
  EXPECT_EQ(t->m_gun_mounts[0].pitch_max, 0.08f);

  // Animator 1 (the digger's bucket) closes in 2.0 s, animator 2 (the gun-smoke hatch) in 0.5 s.
  struct t_case {
    int index;
    float seconds;
  };
  for (const t_case& c : {t_case{1, 2.0f}, t_case{2, 0.5f}}) {
    h_part_animator a = t->animator(c.index);
    ASSERT_GT(a.part_count(), 0) << c.index;
    a.set_target(-1);
    float elapsed = 0;
    while (a.step(0.01f) && elapsed < 10) elapsed += 0.01f;
    // The step that ends the movement isn't added to the sum, so the tolerance is two steps of
    // 0.01 s. The loop's limit of 10 s ends the test if an animator never arrives.
    EXPECT_NEAR(elapsed, c.seconds, 0.02f) << c.index;
  }
}

TEST(Ze9Test, SmokeDischargersComeFromThePartTableEvenAfterAStream) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  for (int s : {4, 5}) {
    EXPECT_EQ(t->m_stations[s].weapon_name, "SPZ");
    EXPECT_EQ(t->m_stations[s].slots[4].count, 100);
    // Spoils both values before saving, so the loaded tank can show the originals only if the part
    // table is applied after the record.
    t->m_stations[s].slots[4].count = 5;
    t->m_stations[s].weapon_name = "other";
  }
  t->m_armour_max[1] = 0.9f;
  const std::string saved = SavedBytes(t);
  h_tracked* loaded = w.Tank("loaded", &saved);
  ASSERT_NE(loaded, nullptr);
  for (int s : {4, 5}) {
    EXPECT_EQ(loaded->m_stations[s].weapon_name, "SPZ");
    EXPECT_EQ(loaded->m_stations[s].slots[4].count, 100);
  }
  EXPECT_EQ(loaded->m_armour_max[1], 0.3f);
  // The setup's values stand in a new vehicle.
  EXPECT_EQ(t->m_stations[0].weapon_name, "D-81TM");
  EXPECT_EQ(t->m_stations[1].slots[0].count, 10000);
  EXPECT_EQ(t->m_sights_of[3][0].name, "pzu");
}

TEST(Ze9Test, DefaultsRestoreTheSetupAndKeepTheSwitches) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  t->engine_power = 1;
  t->m_alive = 0;
  EXPECT_EQ(t->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(t->engine_power, 620000.0f);
  // The engine holds its own copy of the power, so restoring the parameter must also reach the
  // built gear.
  EXPECT_EQ(t->m_engine.power, 620000.0f);
  EXPECT_EQ(t->m_alive, 0u);
}

TEST(VehicleTypesTest, AllSixteenNamesRegisterAndAreCreatableOnTheirChassis) {
  t_tracked_world w;
  const char* const names[] = {"i_2a45m", "i_b11",   "i_benz",   "i_brdm",  "i_def", "i_iveco", "i_btm", "i_leo",
                               "i_mtlb",  "i_shera", "i_shturm", "i_su100", "i_t34", "i_t55",   "i_ze9", "i_mi8"};
  std::vector<std::string> classes;
  // Called without a name, the first call gives the number of entries to walk.
  const int32_t n = GetFactory()->Enum(0, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    std::string name;
    if (GetFactory()->Enum(i, &name) == 1) classes.push_back(name);
  }
  for (const char* name : names) {
    EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
    h_object* o = w.Create(name, std::string(name).substr(2));
    // A substring search is enough because none of the other names occurs inside this list; a new
    // name that is part of a listed one would wrongly count as tracked.
    const bool tracked =
        std::string("i_btm i_leo i_mtlb i_shera i_shturm i_su100 i_t34 i_t55 i_ze9").find(name) != std::string::npos;
    EXPECT_NE(o, nullptr) << name;
    EXPECT_EQ(dynamic_cast<h_tracked*>(o) != nullptr, tracked) << name;
    // Nine types are tracked and six wheeled; "i_mi8" must be neither.
    EXPECT_EQ(dynamic_cast<h_wheeled*>(o) != nullptr, !tracked && std::string(name) != "i_mi8") << name;
  }
}

}  // namespace
