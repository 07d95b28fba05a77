// A vehicle type's part table written into its vehicle, the type profile's computed words, the
// status block, the one-time loading of the vehicle's sounds and the base's small services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "fake_env.h"
#include "h_objman.h"
#include "i_random.h"
#include "quiet_audioman.h"
#include "temp_dir.h"
#include "test_vehicle.h"

namespace {

using physic_fakes::t_test_vehicle;

// Compares floats by their exact bits, so a difference in the last place fails where a tolerance
// would hide it. The copy through memcpy avoids reading a float through a pointer of another type.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A vehicle of the given part table, on no object manager.
std::unique_ptr<t_test_vehicle> Vehicle(const t_part_table* table) {
  // Tests that must change the vehicle before a table is applied pass null here and call
  // define_parts themselves.
  t_create_ctx ctx("v", nullptr, nullptr, nullptr);
  return std::make_unique<t_test_vehicle>(&ctx, table);
}

// ---- the part table ----

TEST(PartTableTest, NodeTableLengthBoundsTheRolesThatBind) {
  // Roles 1 and 90 share a name, so a single bind_node call has to serve both.
  const t_name_at nodes[] = {{1, "turret"}, {90, "turret"}, {101, "rotor"}};
  for (uint32_t length : {84u, 102u}) {
    SCOPED_TRACE(length);
    t_part_table table{.node_count = length, .nodes = nodes};
    auto v = Vehicle(&table);
    EXPECT_EQ(v->m_part_node_names.size(), length);
    // The bound nodes have a fixed 102 places; only the list of names follows the table's length.
    EXPECT_EQ(v->m_part_nodes.size(), 102u);
    EXPECT_EQ(v->part_node_name(0), "db_hull");  // the base list where the type says nothing
    EXPECT_EQ(v->part_node_name(43), "s_sight_horiz_commander0");
    EXPECT_EQ(v->part_node_name(83), "d_-");
    v->bind_node(7, "turret");
    // This name fills role 83 and, in a table of length 102, every role from 84 on that the type
    // leaves unnamed. Binding it therefore gives node 9 to all of them.
    v->bind_node(9, "d_-");
    v->bind_node(11, "rotor");
    EXPECT_EQ(v->part_node(1), 7u);
    EXPECT_EQ(v->part_node(83), 9u);
    // With a length of 84 the table's entry for role 90 lies past the end, gets no name and cannot
    // bind, so its node stays 0.
    EXPECT_EQ(v->part_node(90), length == 102 ? 7u : 0u);
    EXPECT_EQ(v->part_node(101), length == 102 ? 11u : 0u);
    for (int32_t role = 84; role < 102; ++role) {
      if (role != 90 && role != 101) {
        EXPECT_EQ(v->part_node(role), length == 102 ? 9u : 0u) << role;
      }
    }
  }
}

TEST(PartTableTest, ModuleRecordsBecome37KeepingThoseThere) {
  const t_name_at modules[] = {{0, "hull"}, {28, "p_trail"}};
  t_part_table table{.modules = modules};
  // Three records must grow to 37 and fifty must be cut to 37.
  for (size_t before : {3u, 50u}) {
    SCOPED_TRACE(before);
    auto v = Vehicle(nullptr);
    // Health 0.25 and node 9 differ from a new record's 1 and 0, which tells kept records from
    // added ones.
    v->m_modules.assign(before, t_module_record{0.25f, 9});
    v->define_parts(table);
    ASSERT_EQ(v->module_records().size(), 37u);
    // From 3 records the first three survive and 34 are new; from 50 all 37 are old ones.
    const size_t kept = std::min<size_t>(before, 37);
    for (size_t i = 0; i < 37; ++i) {
      EXPECT_EQ(v->module_records()[i].health, i < kept ? 0.25f : 1.0f) << i;
      EXPECT_EQ(v->module_records()[i].node, i < kept ? 9u : 0u) << i;
    }
    EXPECT_EQ(v->module_name(0), "hull");
    // The table names only modules 0 and 28; the others take their names from the base list.
    EXPECT_EQ(v->module_name(1), "p_lcat");
    EXPECT_EQ(v->module_name(28), "p_trail");
    EXPECT_EQ(v->module_name(36), "p_loader");
  }
}

TEST(PartTableTest, ZonesAreReplacedInTheTablesOrder) {
  // The order is neither alphabetical nor by weight, so any sorting would show.
  const t_zone_at zones[] = {{"db_hull", 5.0f}, {"p_engine", 1.0f}, {"db_head", 2.0f}};
  t_part_table table{.zones = zones};
  auto v = Vehicle(nullptr);
  // An earlier zone is put in to show that the table replaces the list and does not add to it.
  v->m_zone_definitions = {{"old", 9.0f}};
  v->define_parts(table);
  ASSERT_EQ(v->m_zone_definitions.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(v->m_zone_definitions[i].node_name, zones[i].node_name);
    EXPECT_EQ(v->m_zone_definitions[i].weight, zones[i].weight);
  }
}

TEST(PartTableTest, OneDefaultSightOfEachKindOnTheTablesNodes) {
  t_part_table table{.sight_nodes = {"s_camera_driver0", "s_camera_gunner0", "s_camera_commander", "s_camera_aamg"},
                     .commander_sight_name = "shturm"};
  auto v = Vehicle(nullptr);
  // The cut applies to a kind whose list is already longer, so a table applied again cannot pile
  // up sights.
  v->m_sights_of[1].resize(3);  // a kind with more sights is cut to one
  v->define_parts(table);
  const t_sight_record fresh;
  for (size_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(v->m_sights_of[kind].size(), 1u);
    const t_sight_record& s = v->m_sights_of[kind][0];
    EXPECT_EQ(s.node_name, table.sight_nodes[kind]);
    // The table carries one sight name and it goes to kind 2 alone; the other kinds stay unnamed.
    EXPECT_EQ(s.name, kind == 2 ? "shturm" : "");
    EXPECT_EQ(s.node, 0u);
    EXPECT_EQ(s.direction.x, 0.0f);
    EXPECT_EQ(s.direction.y, 0.0f);
    EXPECT_EQ(s.direction.z, 1.0f);
    EXPECT_EQ(s.zoom, 1.0f);
    EXPECT_EQ(s.brightness, 1.0f);
    EXPECT_EQ(std::memcmp(&s.matrix, &fresh.matrix, sizeof s.matrix), 0);
    // The comparison above only shows that the matrix is the default one; this adds that the
    // default's diagonal sums to 4, as an identity's does.
    EXPECT_EQ(s.matrix._11 + s.matrix._22 + s.matrix._33 + s.matrix._44, 4.0f);
    EXPECT_EQ(s.zoom_index, 0u);
    EXPECT_EQ(s.zoom_min, 0.0f);
    EXPECT_EQ(s.zoom_max, 0.0f);
    EXPECT_EQ(s.rain_dirt, 0.0f);
    EXPECT_EQ(s.splash_dirt, 0.0f);
    EXPECT_EQ(s.restore, 0u);
  }
}

TEST(PartTableTest, SoundsAre26NamesFromTheBaseList) {
  const t_name_at sounds[] = {{0, "Track01"}, {7, "EngStart02"}, {25, "EngThrot01"}};
  t_part_table table{.sounds = sounds};
  auto v = Vehicle(&table);
  EXPECT_EQ(v->m_sound_names.size(), 26u);
  // Indices 0, 7 and 25 come from the table and the rest from the base list, which itself holds
  // "-" and an empty name.
  const std::map<int32_t, std::string> expected = {{0, "Track01"},    {1, "move_tank2"},        {6, "Dis01"},
                                                   {7, "EngStart02"}, {11, "CrashTechGroan04"}, {19, "-"},
                                                   {20, ""},          {25, "EngThrot01"}};
  for (const auto& [index, name] : expected) EXPECT_EQ(v->sound_name(index), name) << index;
}

TEST(PartTableTest, ProfileMaskClassAndTypeValuesAreWritten) {
  static const t_type_profile profile = t_type_profile::make(16, 59, 2061, 0, 2.0f, 15, 50, 28, 1.0f, 0, 1);
  t_part_table table{
      .report_mask = 0x1F, .destruction_class = "DET_VEH", .profile = &profile, .type_values = [](h_vehicle& v) {
        // The function receives the vehicle under construction and writes type values straight
        // into it; the check below finds 0.06 after construction.
        v.m_armour_max[1] = 0.06f;
      }};
  auto v = Vehicle(&table);
  EXPECT_EQ(std::memcmp(v->status_template(), profile.word, sizeof profile.word), 0);
  EXPECT_EQ(v->m_report_mask, 0x1Fu);
  EXPECT_EQ(v->m_destruction_class, "DET_VEH");
  EXPECT_EQ(v->m_armour_max[1], 0.06f);
  // Without a class the vehicle keeps its own.
  t_part_table plain;
  // The plain table leaves the class empty, which means "no change" and does not clear the
  // vehicle's own class.
  EXPECT_EQ(Vehicle(&plain)->m_destruction_class, "DET_TANK");
}

TEST(PartTableTest, MovablePartsStartOpenWithState1) {
  // Each row gives the animator, the node, the open and closed angles, the turning speed, the open
  // and closed positions and the sliding speed. The first row uses different numbers in each
  // group, so exchanged fields show.
  const t_movable_part_def parts[] = {
      {1, 86, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, {0, -1, 0}, {0.2f, 0.2f, 0.2f}},
      {2, 92, {0, 0, 0}, {0, -1.2f, 0}, {0, 0.3f, 0}, {0, 0, 2}, {0, 0, 1}, {0, 0, 0.1f}},
  };
  t_part_table table{.movable_parts = parts};
  auto v = Vehicle(&table);
  // No row names animator 0, so it stays empty; the first number of a row chooses the animator.
  EXPECT_EQ(v->animator(0).part_count(), 0);
  ASSERT_EQ(v->animator(1).part_count(), 1);
  ASSERT_EQ(v->animator(2).part_count(), 1);
  const t_movable_part& p = v->animator(1).parts[0];
  EXPECT_EQ(p.node_index, 86);
  // The part starts at its open angles, not at the closed ones, whose z is 3.
  EXPECT_EQ(p.angles.z, 0.3f);
  EXPECT_EQ(p.closed_angles.y, 2.0f);
  EXPECT_EQ(p.angular_speed.x, 0.5f);
  EXPECT_EQ(p.position.y, 1.0f);
  EXPECT_EQ(p.closed_position.y, -1.0f);
  EXPECT_EQ(p.linear_speed.z, 0.2f);
  EXPECT_EQ(p.built, 1);
  const t_movable_part& q = v->animator(2).parts[0];
  EXPECT_EQ(q.node_index, 92);
  EXPECT_EQ(q.position.z, 2.0f);
  EXPECT_EQ(q.angles.y, 0.0f);
}

// ---- the type profile ----

TEST(TypeProfileTest, SpeedsAndAngleFollowTheTypeSheets) {
  struct t_case {
    const char* type;
    // Two speeds in km/h and an angle in degrees. The larger speed goes to word 5 and the smaller
    // to word 6, whichever comes first: 15 and 50 give 13.89 and 4.17 m/s, while 10 and 5 give
    // 2.78 and 1.39. The angle is held between 0 and a right angle, so 100 degrees becomes half pi
    // and -5 becomes 0.
    float s1, s2, angle;
    float high, low, radians;
  } cases[] = {
      // 15 x (1/3.6) is 4.16666698; 15 / 3.6 would be 4.16666651.
      {"t34", 15, 50, 28, 13.888889f, 4.16666698f, 0.48869219f},
      {"ze9", 35, 70, 30, 19.444445f, 9.7222223f, 0.52359879f},
      {"btm", 25, 90, 28, 25.0000019f, 6.94444466f, 0.48869219f},
      {"b11", 0, 0, 0, 0.0f, 0.0f, 0.0f},
      {"steep", 10, 5, 100, 2.77777791f, 1.38888896f, MATH_HALF_PI},
      {"negative", 10, 5, -5, 2.77777791f, 1.38888896f, 0.0f},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.type);
    const t_type_profile p = t_type_profile::make(16, 59, 2061, 0, 2.0f, c.s1, c.s2, c.angle, 1.5f, 3, 1);
    // The bits are compared because multiplying by 1/3.6 and dividing by 3.6 can differ in the
    // last place.
    EXPECT_EQ(p.word[5], Bits(c.high));
    EXPECT_EQ(p.word[6], Bits(c.low));
    EXPECT_EQ(p.word[7], Bits(c.radians));
    EXPECT_EQ(p.word[0], 16u);
    EXPECT_EQ(p.word[2], 2061u);
    EXPECT_EQ(p.float_at(4), 2.0f);
    // These three words stay zero in the profile; the status block fills the same places from the
    // vehicle's armour when it is refreshed.
    EXPECT_EQ(p.word[8] | p.word[9] | p.word[10], 0u);
    EXPECT_EQ(p.float_at(11), 1.5f);
    EXPECT_EQ(p.word[12], 3u);
    EXPECT_EQ(p.word[13], 1u);
  }
  // Shows that the two ways of converting 15 km/h really give different floats, without which the
  // bit checks above could not tell them apart.
  EXPECT_NE(Bits(4.16666698f), Bits(static_cast<float>(15.0 / 3.6)));
}

// ---- the status block ----

TEST(StatusBlockTest, TemplateDefaultsAtConstruction) {
  auto v = Vehicle(nullptr);
  for (int i = 0; i < 14; ++i) {
    // Apart from word 4, which is 1, and word 7, which is half pi, a new template is all zero.
    const uint32_t expected = i == 4 ? Bits(1.0f) : i == 7 ? Bits(1.5707964f) : 0u;
    EXPECT_EQ(v->status_template()[i], expected) << i;
  }
}

TEST(StatusBlockTest, RefreshTakesTemplateArmourAndFixedWords) {
  auto v = Vehicle(nullptr);
  // Every template word gets its own number, so a word copied to the wrong place is recognised by
  // its value.
  for (uint32_t i = 0; i < 14; ++i) v->m_status_template[i] = 100 + i;
  v->m_armour_max[0] = 0.3f;
  v->m_armour_max[1] = 0.06f;
  v->m_armour_max[2] = 1.0f;
  // Non-zero states and a 99 in word 14 are set first, because the refresh has to clear them and
  // zeroes left from construction would prove nothing.
  v->state_word(5);
  v->life_state(6);
  v->aux_state(7);
  v->get_status_block()->word[14] = 99;
  v->refresh_status_block();
  // A reference, not a copy: the checks after the second refresh read the same block.
  const t_status_block& b = *v->get_status_block();
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(b.word[i], 100u + i) << i;
  // Words 8 to 10 take the armour values in place of the template's 108 to 110.
  EXPECT_EQ(b.float_at(8), 0.3f);
  EXPECT_EQ(b.float_at(9), 0.06f);
  EXPECT_EQ(b.float_at(10), 1.0f);
  for (int i = 11; i <= 13; ++i) EXPECT_EQ(b.word[i], 100u + i) << i;
  EXPECT_EQ(b.word[14], 0u);
  // Words 15 to 17 are fixed at 1000, 1000 and 2000 and come neither from the template nor from
  // the armour.
  EXPECT_EQ(b.float_at(15), 1000.0f);
  EXPECT_EQ(b.float_at(16), 1000.0f);
  EXPECT_EQ(b.float_at(17), 2000.0f);
  EXPECT_EQ(b.word[18] | b.word[19] | b.word[20], 0u);

  // An armour edit shows at the next refresh.
  v->m_armour_max[1] = 0.15f;
  // The state is set again, so that the second refresh is seen to clear it too.
  v->state_word(3);
  v->refresh_status_block();
  EXPECT_EQ(b.float_at(9), 0.15f);
  EXPECT_EQ(b.word[STATUS_STATE], 0u);
}

// ---- sounds ----

// An audio manager that records what it is asked to load: it refuses the names "-" and "", and
// answers set_sound_frequency(key, 0) with a frequency of its own per name.
class t_recording_audioman final : public test_support::t_quiet_audioman {
 public:
  struct t_load {
    std::string name;
    uint32_t flags;
    int32_t kind;
  };
  std::vector<t_load> loads;
  // Names missing from this map answer 8000, so a frequency read from the wrong sound stands out.
  std::map<std::string, int32_t> frequencies = {{"Dis01", 11025}, {"Track01", 44100}};

  t_sound_key load_sound(const std::string* name, uint32_t flags, int32_t kind) override {
    // The request is recorded before any refusal, so refused names count among the loads.
    loads.push_back({*name, flags, kind});
    if (name->empty() || *name == "-") return nullptr;
    // The address of the map's entry serves as the key. Entries of a std::map do not move when
    // others are added, so earlier keys stay valid, and one name gives one key however often it is
    // loaded.
    return &m_keys[*name];
  }
  int32_t set_sound_frequency(t_sound_key key, int32_t frequency) override {
    // A frequency of 0 asks for the stored one; any other value is ignored and answered with 0.
    if (frequency != 0) return 0;
    for (const auto& [name, stored] : m_keys)
      if (&stored == key) return frequencies.count(name) ? frequencies[name] : 8000;
    return 0;
  }

 private:
  std::map<std::string, std::string> m_keys;
};

TEST(VehicleSoundsTest, LoadedOnceWithTheFlagsAndKindsOfTheirRoles) {
  // Sounds 0 and 1 share a name on purpose: they are still two requests, so the count below is 26.
  const t_name_at sounds[] = {{0, "Track01"}, {1, "Track01"}, {23, "Eng_Louder01"}};
  t_part_table table{.sounds = sounds};
  auto v = Vehicle(&table);
  t_recording_audioman audio;
  v->m_audioman = &audio;
  v->resolve_sounds();
  ASSERT_EQ(audio.loads.size(), 26u);
  for (int32_t i = 0; i < 26; ++i) {
    SCOPED_TRACE(i);
    // These six roles load with flags 20 and kind 3. The rest use flags 4 and kind 8, except sound
    // 11, which has kind 5.
    const bool layer = i == 0 || i == 1 || i == 6 || i == 23 || i == 24 || i == 25;
    EXPECT_EQ(audio.loads[i].name, v->sound_name(i));
    EXPECT_EQ(audio.loads[i].flags, layer ? 20u : 4u);
    EXPECT_EQ(audio.loads[i].kind, layer ? 3 : i == 11 ? 5 : 8);
    // A refused name leaves a null key and does not stop the loading of the sounds after it.
    const bool refused = v->sound_name(i).empty() || v->sound_name(i) == "-";
    EXPECT_EQ(v->sound_key(i) == nullptr, refused);
  }
  EXPECT_EQ(v->base_frequency(0), 11025.0f);  // sound 6, "Dis01"
  EXPECT_EQ(v->base_frequency(1), 44100.0f);  // sound 0, "Track01"
  // The second call asks for nothing, so even the refused sounds are not tried again.
  v->resolve_sounds();
  EXPECT_EQ(audio.loads.size(), 26u);
}

TEST(VehicleSoundsTest, MissingEngineAndMovementSoundsKeep22000) {
  // Sounds 6 and 0 supply the two base frequencies. Both are refused here, so there is no key to
  // ask about, and the result is 22000 rather than the 8000 of an unknown name.
  const t_name_at sounds[] = {{0, "-"}, {6, "-"}};
  t_part_table table{.sounds = sounds};
  auto v = Vehicle(&table);
  t_recording_audioman audio;
  v->m_audioman = &audio;
  v->resolve_sounds();
  EXPECT_EQ(v->base_frequency(0), 22000.0f);
  EXPECT_EQ(v->base_frequency(1), 22000.0f);
}

TEST(VehicleSoundsTest, NothingWithoutTheAudioManager) {
  auto v = Vehicle(&t_test_vehicle::part_table());
  v->resolve_sounds();
  // The mark stays 0, so a call without the manager does not pass for the one-time load.
  EXPECT_EQ(v->m_sounds_loaded, 0u);
  for (int32_t i = 0; i < 26; ++i) EXPECT_EQ(v->sound_key(i), nullptr);
}

// ---- damage events, random values and the environment's checks ----

TEST(VehicleServicesTest, DamageEventsNameTheirObjects) {
  h_objman man("", test_support::make_temp_dir("bin"));
  // The vehicles join the manager under their instance names, from which the events build names
  // such as "i_testveh:a".
  auto make = [&man](const char* instance) {
    t_create_ctx ctx(instance, &man, nullptr, nullptr);
    auto* v = new t_test_vehicle(&ctx);
    man.AddToGroup(v, nullptr);
    return v;
  };
  t_test_vehicle& a = *make("a");
  t_test_vehicle& b = *make("b");
  // The last two arguments are killed and hit. The two events give them opposite values, so an
  // exchange of the flags would show.
  b.queue_damage_event(&a, &b, 120.0f, 0.5f, 1, 0);
  b.queue_damage_event(nullptr, &b, 3.0f, -1.0f, 0, 1);
  ASSERT_EQ(b.damage_events().size(), 2u);
  const t_damage_event& first = b.damage_events()[0];
  EXPECT_EQ(first.attacker, "i_testveh:a");
  EXPECT_EQ(first.target, "i_testveh:b");
  EXPECT_EQ(first.energy, 120.0f);
  EXPECT_EQ(first.armour_ratio, 0.5f);
  EXPECT_EQ(first.killed, 1);
  EXPECT_EQ(first.hit, 0);
  // A null attacker is recorded as an empty name, and the event is still queued.
  EXPECT_EQ(b.damage_events()[1].attacker, "");
  EXPECT_EQ(b.damage_events()[1].hit, 1);
}

// A random service that answers the middle of every request and keeps the last one.
class t_half_random final : public i_random {
 public:
  t_half_random() : i_random(nullptr, "i_random:random", OF_CACHED) {}
  int32_t open_stream(const std::string*, uint32_t) override { return 0; }
  uint32_t get_seed(int32_t) override { return 0; }
  // Answers lower + width / 2, so a result gives the middle of the requested range and the kept
  // copy shows how the range was asked for.
  int32_t next(int32_t, t_random_req* req) override {
    last = *req;
    req->value = req->lower + req->width * 0.5f;
    return 0;
  }
  int32_t set_seed(int32_t, uint32_t) override { return 0; }
  void script(const std::string&, const float*, uint32_t) override {}
  t_random_req last;
};

TEST(VehicleServicesTest, RandomBetweenDrawsFromBTowardsA) {
  auto v = Vehicle(nullptr);
  t_half_random random;
  v->m_random = &random;
  // The request starts at 2 and is 10 - 2 = 8 wide, so its middle is 6.
  EXPECT_EQ(v->random_between(10.0f, 2.0f), 6.0f);
  EXPECT_EQ(random.last.width, 8.0f);
  EXPECT_EQ(random.last.lower, 2.0f);
  // The width is negative here, -1 - 1 = -2 from a start of 1, and the middle is still right: 1 -
  // 1 = 0. The arguments need no order.
  EXPECT_EQ(v->random_between(-1.0f, 1.0f), 0.0f);
  // random keeps its own form: b + a x u.
  EXPECT_EQ(v->random(10.0f, 2.0f), 7.0f);
}

TEST(VehicleServicesTest, UnitChecksAreOneWhenTheEnvironmentAnswersZero) {
  auto v = Vehicle(nullptr);
  // With no environment set, both checks answer 0 and do not touch the null pointer.
  EXPECT_EQ(v->is_user_unit(), 0);  // no environment
  EXPECT_EQ(v->env_check_unit(), 0);
  physic_fakes::t_fake_env env(nullptr);
  v->m_env = &env;
  EXPECT_EQ(v->is_user_unit(), 0);
  env.user_answer = 0;
  EXPECT_EQ(v->is_user_unit(), 1);
  // Each check reads its own answer: making the vehicle the user's leaves this one at 0 until
  // check_answer is 0 as well.
  EXPECT_EQ(v->env_check_unit(), 0);
  env.check_answer = 0;
  EXPECT_EQ(v->env_check_unit(), 1);
}

}  // namespace
