// The vehicle base's weapons on the test chassis with an armed model: the shot test and the fire
// activity, the binding of the stations, the firing cycle (loading, shots, recoil, wear,
// ammunition) and the fire control's aim solvers and mounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "fake_env.h"
#include "h_objman.h"
#include "i_controller.h"
#include "i_crossman.h"
#include "i_meshtech.h"
#include "i_random.h"
#include "i_shellphys.h"
#include "i_statistic.h"
#include "i_weapons.h"
#include "shell_fakes.h"
#include "streams.h"
#include "temp_dir.h"
#include "test_vehicle.h"
#include "world_objects.h"

namespace {

using physic_fakes::t_test_vehicle;

// The armed test vehicle: the test chassis with the muzzle and sight roles on the nodes of
// "armedveh".
const t_name_at ARMED_NODES[] = {{5, "s_mgun_2"},     {41, "s_mgun"},    {49, "s_mgun_1"}, {53, "s_gun_smk_0"},
                                 {54, "s_gun_smk_1"}, {55, "s_raketa0"}, {56, "s_raketa1"}};
const t_part_table ARMED_TABLE{.node_count = 102, .nodes = ARMED_NODES};

class t_armed_vehicle final : public t_test_vehicle {
 public:
  explicit t_armed_vehicle(t_create_ctx* ctx) : t_test_vehicle(ctx, &ARMED_TABLE) { m_mesh_name = "armedveh"; }
};

// Weapons of the tests: a main gun (not self-loading, extra cycle time without a loader), a
// self-loading machine gun and a smoke discharger.
const char* const TABLE =
    "# name class calibre flags cycle extra recoil travel firing loading\n"
    "weapon GUN 0 0.125 0 6.0 4.0 0.5 0.3 gun_fire gun_load\n"
    "ammo 0 2000 1700 0 1 0 0 0 4.0 1 0 0 0 - - - - -\n"
    "ammo 1 1000 850 1 0 1 0 1 23 1 0 0 0 - - - - -\n"
    "weapon MG 0 0.00762 0x1 0.1 0 0.5 0.02 mg_fire -\n"
    "ammo 0 800 825 0 1 0 0 0 0.0096 1 0 0 0x20 - - - - -\n"
    "weapon SMOKE 0 0.081 0 10 0 0 0 - -\n"
    "ammo 4 100 50 0 0 0 0 0 2.5 1 0 0 0 - - - - -\n";

const char* const STATION_WEAPONS[8] = {"GUN", "MG", "MG", "NONE", "SMOKE", "SMOKE", "", ""};

class t_shells final : public i_shellphys {
 public:
  explicit t_shells(i_objman* man) : i_shellphys(man, "i_shellphys:shellphys", OF_CACHED) {}
  int32_t add_shell(const t_shell_launch* launch) override {
    launches.push_back(*launch);
    return 0;
  }
  std::vector<t_shell_launch> launches;
};

class t_fire_listener final : public i_controller {
 public:
  explicit t_fire_listener(i_objman* man) : i_controller(man, "i_ai:listener", OF_CACHED) {}
  int32_t event(int32_t channel, const t_unit_value* value, const std::string* text) override {
    channels.push_back(channel);
    values.push_back(*value);
    texts.push_back(text ? *text : "(null)");
    return 0;
  }
  std::vector<int32_t> channels;
  std::vector<t_unit_value> values;
  std::vector<std::string> texts;
};

struct t_armed_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  i_meshtech* mesh = nullptr;
  i_crossman* crossman = nullptr;
  i_weapons* weapons = nullptr;
  i_statistic* statistic = nullptr;
  i_random* random = nullptr;
  physic_fakes::t_fake_env* env = nullptr;
  t_shells* shells = nullptr;
  t_fire_listener* listener = nullptr;
  shell_fakes::t_logging_audioman* audio = nullptr;
  shell_fakes::t_scripted_coldet* coldet = nullptr;

  t_armed_world() {
    std::ostringstream folder;
    WriteDword(folder, 0);
    WriteString(folder, std::string(CORE_TEST_DATA_DIR) + "/models");
    mesh = dynamic_cast<i_meshtech*>(Create("i_meshtech", "meshtech", folder.str()));
    crossman = dynamic_cast<i_crossman*>(Create("i_crossman", "crossman"));
    const std::string dir = test_support::make_temp_dir("weapons");
    test_support::write_file(dir + "/weapons.tbl", TABLE);
    std::ostringstream table;
    WriteDword(table, 0);
    WriteString(table, dir + "/weapons.tbl");
    weapons = dynamic_cast<i_weapons*>(Create("i_weapons", "weapons", table.str()));
    statistic = dynamic_cast<i_statistic*>(Create("i_statistic", "statistic"));
    random = dynamic_cast<i_random*>(Create("i_random", "random"));
    env = Add(new physic_fakes::t_fake_env(&man));
    env->params.view_distance = 1200.0f;
    shells = Add(new t_shells(&man));
    listener = Add(new t_fire_listener(&man));
    audio = Add(new shell_fakes::t_logging_audioman(&man));
    coldet = Add(new shell_fakes::t_scripted_coldet(&man));
  }

  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
  }

  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes = "") {
    return test_support::create_here(man, iface, instance, bytes);
  }

  // A vehicle with its model loaded, its services set, the stations named as STATION_WEAPONS
  // with ten shells in every slot, and the mount pairs on their nodes.
  t_armed_vehicle* Vehicle(const std::string& instance = "v1") {
    t_create_ctx ctx(instance, &man, nullptr, nullptr);
    auto* v = Add(new t_armed_vehicle(&ctx));
    v->m_meshtech = mesh;
    v->m_crossman = crossman;
    v->m_weapons = weapons;
    v->m_statistic = statistic;
    v->m_random = random;
    v->m_env = env;
    v->m_shellphys = shells;
    v->m_audioman = audio;
    v->m_coldet = coldet;
    v->load_model();
    for (int b = 0; b < 8; ++b) {
      v->m_stations[static_cast<size_t>(b)].weapon_name = STATION_WEAPONS[b];
      for (t_ammo_slot& slot : v->m_stations[static_cast<size_t>(b)].slots) slot.count = 10;
    }
    const int32_t pairs[3][2] = {{1, 2}, {51, 52}, {43, 44}};
    for (int i = 0; i < 3; ++i) {
      h_turret_mount& t = v->m_turret_mounts[static_cast<size_t>(i)];
      h_gun_mount& g = v->m_gun_mounts[static_cast<size_t>(i)];
      t.node = &v->m_part_nodes[static_cast<size_t>(pairs[i][0])];
      g.node = &v->m_part_nodes[static_cast<size_t>(pairs[i][1])];
      t.model = g.model = mesh;
      t.model_instance = g.model_instance = v->model_instance();
      g.turret = &t;
    }
    return v;
  }

  uint32_t Node(h_vehicle* v, const std::string& name) { return mesh->find_node(v->model_instance(), &name); }
};

void ExpectVec(const t_vec3& got, const t_vec3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// ---- shot test and fire activity ----

TEST(VehicleShotTest, PassingShellsMoveTheFireActivityAndWarnTheController) {
  struct t_case {
    const char* what;
    t_vec3 p0, p1;
    int32_t shooter_side;  // the vehicle is on side 1
    bool weapon;
    float start;
    float level;  // after the call
    int32_t result;
    std::vector<t_vec3> events;
  };
  const t_case cases[] = {
      {"hostile, 15 m", {-10, 0, 15}, {10, 0, 15}, 2, true, 0, 0.0088889f, 1, {{20, 0, 0}}},
      {"hostile, 25 m", {-10, 0, 25}, {10, 0, 25}, 2, true, 0, 0.0032f, 1, {}},
      {"hostile, through the hull", {-10, 0, 0}, {10, 0, 0}, 2, true, 0, 2.0f, 0, {{20, 0, 0}, {1, 0, 0}}},
      {"friendly, 15 m", {-10, 0, 15}, {10, 0, 15}, 1, true, 0.005f, 0.0f, 1, {}},
      {"friendly, through the hull", {-10, 0, 0}, {10, 0, 0}, 1, true, 3.0f, 1.0f, 0, {}},
      {"no shell data", {-10, 0, 0}, {10, 0, 0}, 2, false, 0, 0.0f, 0, {}},
      {"zero length in the hull", {0, 0, 0}, {0, 0, 0}, 2, true, 0, 0.0f, 1, {{0, 0, 0}}},
  };
  t_weapon_data shell;
  shell.calibre = 0.1f;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_armed_world w;
    t_armed_vehicle* v = w.Vehicle();
    t_armed_vehicle* shooter = w.Vehicle("shooter");
    shooter->side(c.shooter_side);
    v->controller(0, w.listener);
    v->m_fire_modulation = 0.01f;
    v->m_fire_activity = c.start;
    t_segment path{c.p0, c.p1};
    t_colhit out;
    EXPECT_EQ(v->test_shot(&path, &out, shooter, c.weapon ? &shell : nullptr), c.result);
    EXPECT_NEAR(v->fire_activity(), c.level, 1e-5f);
    ASSERT_EQ(w.listener->channels.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(w.listener->channels[i], 138);
      EXPECT_EQ(w.listener->values[i].type, UV_VECTOR);
      EXPECT_EQ(w.listener->values[i].value[0], 1u);
      ExpectVec(w.listener->values[i].as_vector(), c.events[i]);
      EXPECT_EQ(w.listener->texts[i], "");
    }
    if (c.result == 0) {
      EXPECT_EQ(out.material, 12);
      EXPECT_EQ(out.word, 0u);
      EXPECT_EQ(out.node1, w.Node(v, "hull"));
      ExpectVec(out.point, {-1.5f, 0, 0});
    }
  }
}

// Every point of a path may touch the coarse sphere, not only its midpoint: a long step that
// ends in the hull, or passes through it, is traced on the model wherever its middle lies, and
// wherever the vehicle stands.
TEST(VehicleShotTest, LongPathsAreTracedOnTheModelWhereverTheirMiddleLies) {
  struct t_case {
    const char* what;
    t_vec3 at;  // the vehicle's position
    t_vec3 p0, p1;
    int32_t result;
    t_vec3 point;  // of a hit
  };
  const t_case cases[] = {
      {"ends in the hull, middle 100 m off", {0, 0, 0}, {-200, 0, 0}, {-1, 0, 0}, 0, {-1.5f, 0, 0}},
      {"through the hull, middle 45 m off", {0, 0, 0}, {-100, 0, 0}, {10, 0, 0}, 0, {-1.5f, 0, 0}},
      {"into the front, middle 100 m ahead", {0, 0, 0}, {1, 0, 200}, {1, 0, 2.9f}, 0, {1, 0, 3}},
      {"ends in a hull that stands away", {300, 0, 40}, {0, 0, 40}, {299, 0, 40}, 0, {298.5f, 0, 40}},
      {"inside the coarse sphere, by the hull", {0, 0, 0}, {-100, 0, 19.9f}, {100, 0, 19.9f}, 1, {}},
      {"by a hull that stands away", {300, 0, 40}, {-200, 0, 0}, {-1, 0, 0}, 1, {}},
  };
  t_weapon_data shell;
  shell.calibre = 0.01f;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_armed_world w;
    t_armed_vehicle* v = w.Vehicle();
    t_armed_vehicle* shooter = w.Vehicle("shooter");
    shooter->side(2);
    v->hull.position = c.at;
    t_matrix at;
    matrix_translation(&at, c.at.x, c.at.y, c.at.z);
    w.mesh->set_node_matrix(v->model_instance(), w.mesh->get_root_node(v->model_instance()), &at, v, 1);
    t_segment path{c.p0, c.p1};
    t_colhit out;
    EXPECT_EQ(v->test_shot(&path, &out, shooter, &shell), c.result);
    EXPECT_GT(v->fire_activity(), 0.0f);
    if (c.result == 0) ExpectVec(out.point, c.point);
  }
}

TEST(VehicleShotTest, TheVehiclesOwnShellsChangeNothing) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->controller(0, w.listener);
  v->m_fire_activity = 0.5f;
  t_weapon_data shell;
  shell.calibre = 0.1f;
  t_segment path{{-10, 0, 0}, {10, 0, 0}};
  t_colhit out;
  out.node1 = 77;
  EXPECT_EQ(v->test_shot(&path, &out, v, &shell), 1);
  EXPECT_EQ(v->fire_activity(), 0.5f);
  EXPECT_EQ(out.node1, 77u);
  EXPECT_TRUE(w.listener->channels.empty());
}

// The shooter's side is left unasked only where the sign of the change cannot matter: then the
// level the hostile rule makes (level + change) and the one the friendly rule makes
// (max(level - change, 0)) are both the level, bit for bit. Random levels, among them powers of
// two (below them the float spacing halves), with changes around the edge where rounding starts
// to move the level; and the edges themselves.
TEST(VehicleShotTest, AFireChangeVanishesOnlyWhereBothRulesKeepTheLevel) {
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const auto keeps = [&](float level, float change) {
    return bits(level + change) == bits(level) && bits(std::max(level - change, 0.0f)) == bits(level);
  };
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f), scale(0.5f, 2.0f);
  std::uniform_int_distribution<int> exponent(-20, 20), edge(22, 32), coin(0, 1);
  int vanished = 0;
  const int DRAWS = 200000;
  for (int i = 0; i < DRAWS; ++i) {
    const int e = exponent(rng);
    const float level = std::ldexp(coin(rng) ? 1.0f : mantissa(rng), e);
    const float change = (coin(rng) ? 1.0f : -1.0f) * std::ldexp(level * scale(rng), -edge(rng));
    if (!h_vehicle::fire_change_vanishes(level, change)) continue;
    ++vanished;
    ASSERT_TRUE(keeps(level, change)) << "level " << level << " change " << change;
  }
  // The draws reach both sides of the edge.
  EXPECT_GT(vanished, DRAWS / 4);
  EXPECT_LT(vanished, DRAWS * 3 / 4);

  struct t_case {
    float level, change;
    bool vanishes;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const t_case cases[] = {
      {0.0f, 0.0f, false},              // a quiet vehicle: every change counts
      {0.0f, 1e-30f, false},            //
      {1.0f, 0x1p-28f, true},           // a quarter of the margin edge
      {1.0f, 0x1p-27f, false},          //
      {1.0f, 0x1p-25f * 1.01f, false},  // 1 - change no longer rounds back to 1
      {5000.0f, 1e-6f, true},           // a hit vehicle and a shell far off
      {5000.0f, 0.01f, false},          //
      {1.0f, nan, false},               //
      {nan, 1e-9f, false},              //
      {1.0f, inf, false},               //
      {inf, 1.0f, true},                // inf + 1 and inf - 1 stay inf
      {1e-40f, 0.0f, true},             // subnormal level, no change
      {-1.0f, 0.0f, false},             // never below 0 in play; asked, not assumed
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " change " << c.change);
    EXPECT_EQ(h_vehicle::fire_change_vanishes(c.level, c.change), c.vanishes);
    if (c.vanishes) {
      EXPECT_TRUE(keeps(c.level, c.change));
    }
  }
}

// test_shot settles far paths itself and hands the others to the step-by-step test, which it
// also takes for a chassis that gave no body position. Both ways give the same result, the same
// level bit for bit, the same hit record and the same events, for paths near and far, through
// the hull and by it, hostile and friendly, at quiet and at high levels, small and large shells,
// with the default coarse sphere and a small one.
TEST(VehicleShotTest, TheShortWayAndTheStepByStepWayAgreeBitForBit) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  t_armed_vehicle* shooter = w.Vehicle("shooter");
  v->controller(0, w.listener);
  const t_vec3* body = v->m_body_position;
  ASSERT_EQ(body, &v->hull.position);
  t_weapon_data mg, gun;
  mg.calibre = 0.00762f;
  gun.calibre = 0.1f;

  struct t_outcome {
    int32_t result;
    uint32_t level;
    t_colhit out;
    std::vector<int32_t> channels;
    std::vector<t_unit_value> values;
  };
  const auto shoot = [&](const t_segment& path, const t_weapon_data* shell, float level, bool short_way) {
    v->m_body_position = short_way ? body : nullptr;
    v->m_fire_activity = level;
    w.listener->channels.clear();
    w.listener->values.clear();
    t_outcome o;
    o.out.node1 = 77;
    o.result = v->test_shot(&path, &o.out, shooter, shell);
    o.level = std::bit_cast<uint32_t>(v->m_fire_activity);
    o.channels = w.listener->channels;
    o.values = w.listener->values;
    return o;
  };

  std::mt19937 rng(112);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), reach(0.0f, 1.0f);
  const float levels[] = {0.0f, 0.003f, 1.0f, 64.0f, 5000.0f};
  int hits = 0, events = 0;
  const int short_paths = 4000;
  for (int i = 0; i < short_paths + 2000; ++i) {
    t_segment path;
    if (i < short_paths) {
      // Midpoints from the hull out to 400 m, more of them near; steps of 0 to 60 m.
      const float r = 400.0f * reach(rng) * reach(rng);
      const t_vec3 mid(r * unit(rng), 3.0f * unit(rng), r * unit(rng));
      const t_vec3 half = t_vec3(unit(rng), 0.1f * unit(rng), unit(rng)) * (30.0f * reach(rng));
      path = {mid - half, mid + half};
    } else {
      // Long paths (40 to 300 m) whose middle lies within reach of the sphere while the line
      // passes its edge: 0.9 to 1.1 radii from the centre, either way along the path.
      const float radius = i % 5 == 1 ? 4.0f : 20.0f;
      const t_vec3 along = t_vec3(unit(rng), 0.2f * unit(rng), unit(rng)).normalized();
      const t_vec3 side = vec3_cross(along, t_vec3(0, 1, 0)).normalized();
      const float length = 40.0f + 260.0f * reach(rng);
      const t_vec3 mid = side * (radius * (0.9f + 0.2f * reach(rng))) + along * (0.4f * length * unit(rng));
      path = {mid - along * (0.5f * length), mid + along * (0.5f * length)};
    }
    const t_weapon_data* shell = i % 3 == 0 ? &gun : &mg;
    const float level = levels[static_cast<size_t>(i) % std::size(levels)];
    shooter->side(i % 4 == 0 ? 1 : 2);
    v->m_fire_modulation = i % 2 ? 0.01f : 1.0f;
    v->m_coarse_radius = i % 5 == 1 ? 4.0f : 20.0f;  // a small sphere: near fire outside it
    SCOPED_TRACE(testing::Message() << "path " << i);
    const t_outcome a = shoot(path, shell, level, true);
    const t_outcome b = shoot(path, shell, level, false);
    ASSERT_EQ(a.result, b.result);
    ASSERT_EQ(a.level, b.level);
    ASSERT_EQ(a.channels, b.channels);
    for (size_t k = 0; k < a.values.size(); ++k)
      ASSERT_EQ(0, std::memcmp(&a.values[k], &b.values[k], sizeof(t_unit_value)));
    if (a.result == 0) {
      EXPECT_EQ(a.out.node1, b.out.node1);
      EXPECT_EQ(a.out.material, b.out.material);
      EXPECT_EQ(0, std::memcmp(&a.out.point, &b.out.point, sizeof(t_vec3)));
    }
    hits += a.result == 0;
    events += a.channels.empty() ? 0 : 1;
  }
  v->m_body_position = body;
  // The draws reach the hull and the near-fire events, not only far paths.
  EXPECT_GT(hits, 20);
  EXPECT_GT(events, 20);
}

// The shot bounds: a segment that keeps off the sphere the vehicle gives meets nothing and changes
// nothing when no shooter and shell data come with it, whether it is a step or a long line of
// sight; a vehicle without the model service can be met by no segment; one without the shape
// service or the body position gives no bounds.
TEST(VehicleShotTest, SegmentsOffTheShotBoundsMeetNothingAndChangeNothing) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  t_armed_vehicle* shooter = w.Vehicle("shooter");
  shooter->side(2);
  v->controller(0, w.listener);
  t_vec3 centre;
  float radius = 0;
  ASSERT_EQ(v->shot_bounds(&centre, &radius), 0);
  EXPECT_EQ(centre, v->hull.position);
  EXPECT_GT(radius, v->m_coarse_radius);

  std::mt19937 rng(57);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), reach(0.0f, 1.0f);
  int off = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const t_vec3 at = t_vec3(unit(rng), 0.2f * unit(rng), unit(rng)) * (radius * 1.5f);
    const t_vec3 half = t_vec3(unit(rng), 0.2f * unit(rng), unit(rng)) * (i % 2 ? 10.0f : 150.0f * reach(rng));
    const t_segment path{at - half, at + half};
    const t_vec3 d = path.to - path.from, f = centre - path.from;
    const float t = std::clamp(vec3_dot(f, d) / vec3_dot(d, d), 0.0f, 1.0f);
    const bool keeps_off = (f - d * t).length() > radius;
    v->m_fire_activity = 0.5f;
    t_colhit out;
    out.node1 = 77;
    const int32_t result = v->test_shot(&path, &out, i % 3 ? nullptr : shooter, nullptr);
    hits += result == 0;
    if (!keeps_off) continue;
    ++off;
    SCOPED_TRACE(testing::Message() << "path " << i);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(out.node1, 77u);
    EXPECT_EQ(v->fire_activity(), 0.5f);
  }
  EXPECT_TRUE(w.listener->channels.empty());
  // The draws reach both sides of the sphere's edge and the hull inside it.
  EXPECT_GT(off, 300);
  EXPECT_LT(off, 2700);
  EXPECT_GT(hits, 20);

  // Without the model service no segment meets the vehicle, not even one through the hull.
  const t_segment through{{-10, 0, 0}, {10, 0, 0}};
  t_colhit out;
  v->m_meshtech = nullptr;
  ASSERT_EQ(v->shot_bounds(&centre, &radius), 0);
  EXPECT_LT(radius, 0.0f);
  EXPECT_EQ(v->test_shot(&through, &out, nullptr, nullptr), 1);
  v->m_meshtech = w.mesh;
  v->m_crossman = nullptr;
  EXPECT_EQ(v->shot_bounds(&centre, &radius), 1);
  v->m_crossman = w.crossman;
  const t_vec3* body = v->m_body_position;
  v->m_body_position = nullptr;
  EXPECT_EQ(v->shot_bounds(&centre, &radius), 1);
  v->m_body_position = body;
  EXPECT_EQ(v->shot_bounds(nullptr, &radius), 1);
}

// ---- binding ----

TEST(VehicleStationTest, BindingPutsTheStationsOnTheirRolesAndTheSecondaryOnesLoadFirst) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  const int32_t muzzles[8] = {3, 5, 41, 49, 53, 54, 55, 56};
  const int32_t recoils[8] = {4, 6, 42, 50, 85, 85, 85, 85};
  const int32_t kinds[8] = {0, 0, 0, 0, 4, 4, 0, 0};
  for (int b = 0; b < 8; ++b) {
    SCOPED_TRACE(b);
    const t_weapon_station& st = v->m_stations[static_cast<size_t>(b)];
    EXPECT_EQ(st.muzzle_role, muzzles[b]);
    EXPECT_EQ(st.recoil_role, recoils[b]);
    EXPECT_EQ(st.selected_kind, kinds[b]);
    EXPECT_EQ(st.fire_now, b == 0 ? 0 : 1);
    EXPECT_NE(v->part_node(st.muzzle_role), 0u);
  }
  const t_weapon_station& gun = v->m_stations[0];
  ASSERT_NE(gun.weapon, nullptr);
  EXPECT_EQ(gun.cycle_timer, 6.0f);
  EXPECT_NE(gun.slots[0].entry, nullptr);
  EXPECT_NE(gun.slots[1].entry, nullptr);
  EXPECT_EQ(gun.slots[2].entry, nullptr);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(gun.slots[k].kind, k);
  // Sounds: firing kind 1, loading kind 3, once per station.
  ASSERT_NE(gun.firing_sound, nullptr);
  EXPECT_EQ(*static_cast<const std::string*>(gun.firing_sound), "gun_fire");
  EXPECT_EQ(*static_cast<const std::string*>(gun.loading_sound), "gun_load");

  for (int b = 0; b < 8; ++b) v->weapon_station_step(0.025f, b);
  EXPECT_EQ(v->m_stations[0].loading_kind, -1);  // the main gun waits for a command
  EXPECT_EQ(v->m_stations[0].slots[0].count, 10);
  EXPECT_EQ(v->m_stations[1].loading_kind, 0);
  EXPECT_EQ(v->m_stations[1].slots[0].count, 9);
  EXPECT_EQ(v->m_stations[4].loading_kind, 4);
  EXPECT_EQ(v->m_stations[4].slots[4].count, 9);
  // Loading sounds asked for by stations 1, 2, 4 and 5 (3 has no weapon, 6 and 7 no name).
  EXPECT_EQ(v->m_shot_events, (1u << 5) | (1u << 9) | (1u << 17) | (1u << 21));
}

TEST(VehicleStationTest, StationsWithoutAWeaponOrAMuzzleStayIdle) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->m_part_nodes[41] = 0;  // station 2's muzzle
  v->bind_weapon_stations();
  for (int b : {2, 3, 6}) v->m_stations[static_cast<size_t>(b)].burst_count = 5;
  v->m_ai_gunner = 1;
  for (int tick = 0; tick < 10; ++tick)
    for (int b = 0; b < 8; ++b) v->weapon_station_step(0.025f, b);
  for (int b : {2, 3, 6}) {
    SCOPED_TRACE(b);
    const t_weapon_station& st = v->m_stations[static_cast<size_t>(b)];
    EXPECT_EQ(st.weapon, nullptr);
    EXPECT_EQ(st.burst_count, 0);
    EXPECT_EQ(st.loading_kind, -1);
    EXPECT_EQ(st.shots_fired, 0);
  }
  EXPECT_EQ(v->m_stations[2].slots[0].count, 10);

  // Rebinding a station to a weapon the table does not know leaves no entries behind.
  v->m_stations[1].weapon_name = "GONE";
  v->bind_weapon_stations();
  EXPECT_EQ(v->m_stations[1].weapon, nullptr);
  for (const t_ammo_slot& slot : v->m_stations[1].slots) EXPECT_EQ(slot.entry, nullptr);
}

// ---- the firing cycle ----

// Runs station b for n ticks of 0.025 s.
void RunStation(h_vehicle* v, int32_t b, int n) {
  for (int i = 0; i < n; ++i) v->weapon_station_step(0.025f, b);
}

TEST(VehicleStationTest, AHeldTriggerFiresEveryChamberedShellAndMarksEveryThirdShot) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  t_weapon_station& mg = v->m_stations[1];
  mg.trigger = 1;
  for (int i = 0; i < 200 && mg.shots_fired < 9; ++i) v->weapon_station_step(0.025f, 1);
  ASSERT_EQ(mg.shots_fired, 9);
  ASSERT_EQ(w.shells->launches.size(), 9u);
  EXPECT_EQ(w.statistic->recorded(STAT_SHOTS), 9u);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const t_shell_launch& l = w.shells->launches[i];
    EXPECT_EQ(l.tracer_shell, (i + 1) % 3 == 0 ? 1u : 0u);
    EXPECT_EQ(l.weapon, mg.weapon);
    EXPECT_EQ(l.ammo, mg.slots[0].entry);
    EXPECT_EQ(l.shooter, v);
    EXPECT_EQ(l.launcher_word, v->model_instance());
    ExpectVec(l.origin, {0.4f, 0.8f, 1.0f});
    ExpectVec(l.direction, {0, 0, 1});
  }
  EXPECT_EQ(mg.slots[0].count, 10 - 10);  // nine fired, the tenth chambered or loading
  // The firing sound plays at the muzzle for each shot.
  size_t fired = 0;
  for (const auto& p : w.audio->plays)
    if (p.name == "mg_fire") {
      ++fired;
      EXPECT_EQ(p.flags, 6u);
      EXPECT_EQ(p.volume, 2.0f);
    }
  EXPECT_EQ(fired, 9u);
}

TEST(VehicleStationTest, TheRecoilGoesBackAtOnceAndReturnsSlowly) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  t_weapon_station& gun = v->m_stations[0];
  gun.chambered_kind = 0;
  gun.fire_now = 1;
  const float expected[] = {0.75f, 1.0f, 0.9625f, 0.925f};
  for (float want : expected) {
    v->weapon_station_step(0.025f, 0);
    EXPECT_NEAR(gun.recoil_position, want, 1e-5f);
  }
  EXPECT_EQ(gun.shots_fired, 1);
  EXPECT_EQ(gun.recoil_velocity, -0.05f);
  // The recoil body sits back by the position times the weapon's travel along its z axis.
  t_matrix m;
  ASSERT_EQ(w.mesh->get_node_matrix(v->model_instance(), w.Node(v, "db_gun_0"), &m, 0), 0);
  EXPECT_NEAR(m._43, 1.5f - 0.925f * 0.3f, 1e-4f);
  // The shell's momentum pushed the vehicle back along the gun.
  EXPECT_LT(v->hull.velocity.z, 0.0f);
}

TEST(VehicleStationTest, TheCycleTimeGrowsWithoutALoaderUnlessAnAutoloaderServes) {
  struct t_case {
    const char* what;
    uint8_t autoloader;
    uint8_t loader_present;
    float timer;
  };
  const t_case cases[] = {
      {"no loader", 0, 0, 10.0f},
      {"a loader", 0, 1, 6.0f},
      {"an autoloader", 1, 0, 6.0f},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_armed_world w;
    t_armed_vehicle* v = w.Vehicle();
    v->bind_weapon_stations();
    v->m_autoloader = c.autoloader;
    v->m_crew_present[3] = c.loader_present;
    t_weapon_station& gun = v->m_stations[0];
    gun.chambered_kind = 0;
    gun.cycle_timer = 0;
    gun.fire_now = 1;
    v->weapon_station_step(0.025f, 0);
    EXPECT_EQ(gun.cycle_timer, c.timer);
    EXPECT_EQ(gun.chambered_kind, -1);
  }
}

TEST(VehicleStationTest, AnAutoloaderHoldsTheGunAtItsLoadingAngleWhileTheTimerIsHigh) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  v->m_autoloader = 1;
  t_weapon_station& gun = v->m_stations[0];
  h_gun_mount& mount = v->m_gun_mounts[0];
  gun.cycle_timer = 2.0f;
  gun.fire_now = 1;
  v->weapon_station_step(0.5f, 0);
  EXPECT_EQ(gun.loading_kind, 0);
  EXPECT_EQ(mount.hold, 1u);
  EXPECT_EQ(gun.cycle_timer, 2.0f);  // the timer waits for the loading angle
  mount.on_target = 1;
  v->weapon_station_step(0.5f, 0);
  EXPECT_EQ(gun.cycle_timer, 1.5f);
  EXPECT_EQ(mount.hold, 1u);
  v->weapon_station_step(0.5f, 0);  // 1.5 > 1.3: still held, and the timer runs
  EXPECT_EQ(gun.cycle_timer, 1.0f);
  mount.on_target = 0;
  v->weapon_station_step(0.5f, 0);  // at or below the threshold: released, the timer runs
  EXPECT_EQ(mount.hold, 0u);
  EXPECT_EQ(gun.cycle_timer, 0.5f);
  RunStation(v, 0, 30);
  EXPECT_EQ(gun.chambered_kind, 0);
  EXPECT_EQ(gun.fire_now, 0);
}

TEST(VehicleStationTest, WearTakesTheMainGunsAccuracyDownToItsFloorOnlyWithTheSwitch) {
  for (uint32_t wear : {1u, 0u}) {
    SCOPED_TRACE(wear);
    t_armed_world w;
    w.env->params.weapon_wear = wear;
    t_armed_vehicle* v = w.Vehicle();
    v->bind_weapon_stations();
    t_weapon_station& gun = v->m_stations[0];
    auto shoot = [&](int n, int32_t kind) {
      for (int i = 0; i < n; ++i) {
        gun.chambered_kind = kind;
        gun.fire_now = 1;
        v->weapon_station_step(0.025f, 0);
      }
    };
    shoot(50, 0);
    EXPECT_NEAR(gun.accuracy_factor, wear ? 0.95f : 1.0f, 1e-4f);
    EXPECT_NEAR(w.shells->launches.back().quality, wear ? 0.951f : 1.0f, 1e-4f);
    shoot(100, 1);
    EXPECT_NEAR(gun.accuracy_factor, wear ? 0.94f : 1.0f, 1e-4f);
    shoot(100, 0);
    EXPECT_EQ(gun.accuracy_factor, wear ? 0.9f : 1.0f);
  }
}

TEST(VehicleStationTest, AnAiBurstFiresItsShotsThenEndsTheAttackRun) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  v->m_ai_gunner = 1;
  v->m_attack_run = 1;
  t_weapon_station& mg = v->m_stations[2];
  mg.burst_count = 3;
  RunStation(v, 2, 100);
  EXPECT_EQ(mg.shots_fired, 3);
  EXPECT_EQ(mg.burst_count, 0);
  EXPECT_EQ(v->m_attack_run, 0);
  // Without the AI gunner a burst is dropped.
  v->m_ai_gunner = 0;
  mg.burst_count = 3;
  RunStation(v, 2, 100);
  EXPECT_EQ(mg.shots_fired, 3);
  EXPECT_EQ(mg.burst_count, 0);
}

TEST(VehicleStationTest, UnlimitedAmmunitionRefillsOnlyTheUsersSlotsThatHaveEntries) {
  for (bool user : {true, false}) {
    SCOPED_TRACE(user);
    t_armed_world w;
    w.env->params.unlimited_ammo = 1;
    t_armed_vehicle* v = w.Vehicle();
    if (user) w.env->user = v;
    v->bind_weapon_stations();
    t_weapon_station& gun = v->m_stations[0];
    gun.slots[0].count = 0;
    gun.slots[1].count = 7;
    gun.slots[2].count = 7;
    v->weapon_station_step(0.025f, 0);
    EXPECT_EQ(gun.slots[0].count, user ? 1 : 0);
    EXPECT_EQ(gun.slots[1].count, user ? 1 : 7);
    EXPECT_EQ(gun.slots[2].count, 7);  // no entry of that kind
  }
}

TEST(VehicleStationTest, AnEmptySlotOrAKindOutOfRangeCancelsTheBurstInsteadOfLoading) {
  for (int32_t kind : {2, 5, -1}) {
    SCOPED_TRACE(kind);
    t_armed_world w;
    t_armed_vehicle* v = w.Vehicle();
    v->bind_weapon_stations();
    v->m_ai_gunner = 1;
    t_weapon_station& gun = v->m_stations[0];
    gun.selected_kind = kind;  // kind 2 has no entry in the table
    gun.burst_count = 2;
    v->weapon_station_step(0.025f, 0);
    EXPECT_EQ(gun.loading_kind, -1);
    EXPECT_EQ(gun.burst_count, 0);
  }
}

// ---- fire control ----

TEST(VehicleFireControlTest, AimSolversCountTheirTargetsAndStartOverAfterAPause) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  v->aim_at_point(0, 0, 0, 0, 1000);
  const t_aim& aim = v->m_aims[0];
  EXPECT_EQ(aim.fix_count, 1u);
  EXPECT_EQ(aim.target_distance, 1000.0f);
  EXPECT_GT(aim.flight_time, 0.5f);  // solved for the gun's armour piercing shell
  v->fire_control_step(1.0f);
  v->aim_at_point(0, 0, 10, 0, 1000);
  EXPECT_EQ(aim.fix_count, 2u);
  ExpectVec(aim.prev_target_offset, {0, 0, 1000});
  ExpectVec(aim.target_offset, {10, 0, 1000});
  EXPECT_EQ(aim.fix_age, 0.0f);
  for (int i = 0; i < 6; ++i) v->fire_control_step(1.0f);
  v->aim_at_point(0, 0, 10, 0, 1000);
  EXPECT_EQ(aim.fix_count, 1u);

  // A main-gun shot restarts solver 0.
  v->m_stations[0].chambered_kind = 0;
  v->m_stations[0].fire_now = 1;
  v->weapon_station_step(0.025f, 0);
  EXPECT_EQ(aim.fix_count, 0u);

  // Without a selected kind no flight time is solved.
  v->m_stations[0].selected_kind = -1;
  v->m_aims[1].reset();
  v->aim_at_point(1, 0, 0, 0, 1000);
  EXPECT_EQ(v->m_aims[1].flight_time, 0.01f);
}

TEST(VehicleFireControlTest, RangeFindingWithoutAHitAimsAtTheFarEndOfTheSight) {
  t_armed_world w;
  w.env->params.view_range = 1500.0f;
  t_armed_vehicle* v = w.Vehicle();
  v->bind_weapon_stations();
  v->m_gun_mounts[1].commanded_elevation = 0;  // the gunner's sight stays level
  v->m_power_available = 1;
  v->m_fire_control = 1;
  v->m_range_request = 1;
  v->fire_control_step(0.025f);
  EXPECT_EQ(v->m_range_request, 0);
  EXPECT_EQ(v->m_aims[0].fix_count, 1u);
  EXPECT_EQ(v->m_aims[0].target_distance, 1.0f);
  ExpectVec(v->m_aims[0].target_offset, {0, 0, 1500}, 1e-2f);

  // With the fog switch the reach is the middle of the fog, at most the finder's range.
  w.env->params.range_in_fog = 1;
  w.env->params.fog_start = 500.0f;
  v->m_range_request = 1;
  v->fire_control_step(0.025f);
  ExpectVec(v->m_aims[0].target_offset, {0, 0, 1000}, 1e-2f);
}

TEST(VehicleFireControlTest, WithoutPowerTheSwitchDropsAndNoMountStaysStabilised) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->m_gun_stabilizer[0] = v->m_gun_stabilizer[1] = 1;
  v->m_sight_stabilizer[1] = 1;
  v->m_power_available = 1;
  v->m_fire_control = 1;
  v->fire_control_step(0.025f);
  EXPECT_EQ(v->m_turret_mounts[0].tracking, 1u);
  EXPECT_EQ(v->m_turret_mounts[1].tracking, 1u);
  EXPECT_EQ(v->m_gun_mounts[0].tracking, 1u);
  EXPECT_EQ(v->m_gun_mounts[1].tracking, 1u);
  // The gunner's sight keeps the aim line: its eye point and a point twice the view distance on.
  ExpectVec(v->get_aim_vector()[0], {0.3f, 1.1f, 0.5f});
  ExpectVec(v->get_aim_vector()[1], {0.3f, 1.1f, 2400.5f}, 1e-2f);

  v->m_power_available = 0;
  v->fire_control_step(0.025f);
  EXPECT_EQ(v->m_fire_control, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v->m_turret_mounts[static_cast<size_t>(i)].tracking, 0u) << i;
    EXPECT_EQ(v->m_gun_mounts[static_cast<size_t>(i)].tracking, 0u) << i;
  }
}

TEST(VehicleFireControlTest, TheGunnerLaysTheMainGunBelowHisSightByTheElevation) {
  t_armed_world w;
  t_armed_vehicle* v = w.Vehicle();
  v->m_power_available = 1;
  v->m_manual_range = 1;
  v->m_manual_elevation = 0.05f;
  v->m_gun_mounts[1].pitch() = -0.1f;  // the sight looks 0.1 rad up
  v->fire_control_step(0.025f);
  // Switch off: the gun snaps to the sight's elevation less the manual elevation.
  EXPECT_NEAR(v->m_gun_mounts[0].pitch(), -0.05f, 1e-6f);
  EXPECT_EQ(v->m_manual_elevation, 0.05f);
  v->m_manual_range = 0;
  v->fire_control_step(0.025f);
  EXPECT_EQ(v->m_manual_elevation, 0.0f);
}

// ---- the weapon table ----

TEST(WeaponTableTest, AnswersItsWeaponsAndEntriesAndNothingElse) {
  t_armed_world w;
  const std::string gun = "GUN", none = "NONE";
  const t_weapon_data* d = w.weapons->find(&gun);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->calibre, 0.125f);
  EXPECT_EQ(d->cycle_time, 6.0f);
  EXPECT_EQ(d->extra_cycle_time, 4.0f);
  EXPECT_EQ(d->recoil_factor, 0.5f);
  EXPECT_EQ(d->recoil_travel, 0.3f);
  EXPECT_EQ(d->firing_sound, "gun_fire");
  EXPECT_EQ(w.weapons->find(&none), nullptr);
  EXPECT_EQ(w.weapons->find(nullptr), nullptr);
  const t_ammo_data* ap = w.weapons->get_entry(&gun, 0);
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(ap->muzzle_speed, 1700.0f);
  EXPECT_EQ(ap->mass, 4.0f);
  EXPECT_EQ(w.weapons->get_entry(&gun, 2), nullptr);
  EXPECT_EQ(w.weapons->get_entry(&gun, 5), nullptr);
  EXPECT_EQ(w.weapons->get_entry(&gun, -1), nullptr);
  EXPECT_EQ(w.weapons->get_entry(&none, 0), nullptr);
}

}  // namespace
