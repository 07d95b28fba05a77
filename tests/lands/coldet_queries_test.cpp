// The segment and area queries of the collision service on flat ground at height 0: water,
// ground, units, buildings, flora and smoke along shots and segments; the idle phase; segments
// that are not numbers; the field-of-view and radius queries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "coldet_world.h"
#include "i_landman.h"
#include "i_matman.h"

namespace {

// Builds a fresh flat world for a test case, sends shots, segments and area queries to the
// collision service, and compares the returned records and lists with positions worked out by
// hand. Units are made in a callback that runs before the service starts; water, smoke and the
// answers of the fake buildings and flora manager are set afterwards. The flora tests mark
// clip-map cells first, because the clip map asks the flora manager only at marked cells. Records
// mostly start from preset values, so a miss shows as a record left untouched. The field-of-view
// tests wrap the same world in a ring of named targets around an observer.
struct t_query_world : t_col_world {
  t_fake_flora* flora = nullptr;
  explicit t_query_world(bool skip_idle = true, std::function<void(t_query_world&)> units = nullptr) {
    flora = FlatWithFlora();
    if (units) units(*this);
    Start(nullptr, skip_idle);
  }
  // A small vehicle (a 1 m cube) centred at the point.
  i_test_unit* Cube(const std::string& instance, const t_vec3& at) {
    i_test_unit* u = Unit(instance, at);
    u->set_body(at, t_vec3(0.5f, 0.5f, 0.5f), 1000);
    return u;
  }
  // Marks the clip-map cells under the line x = 0 from z = 0 to z = 20.
  void MarkFlora() {
    // One point per metre, 25 in all, running two metres past each end of the line. The 20 m level
    // segments and the shorter ones along x = 0 therefore stay over marked ground for their whole
    // length.
    std::vector<t_vec3> points;
    for (int z = -2; z <= 22; ++z) points.push_back(t_vec3(0, 0, float(z)));
    clip->stamp_cells(points.data(), 1, int32_t(points.size()));
  }
  // Returns a reference into the environment's parameters, so a test can set the level after the
  // service has started and the next query sees it.
  float& Water() { return env->get_params()->water_level; }
};

// A record as a caller fills it before a query: anything the query does not write stays.
t_colhit Marked() {
  // The tests read a miss from these values: kind 77 and point (9, 9, 9) must still be there when
  // a query returns 1.
  t_colhit r;
  r.kind = 77;
  r.point = t_vec3(9, 9, 9);
  return r;
}

// Compares each component to within a millimetre, which absorbs rounding in the intersection
// arithmetic. The text names the table row in the failure message.
void ExpectNear(const t_vec3& a, const t_vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

// Each row states which obstacle wins. Water at the start of a shot beats a unit further on, but a
// surface crossed on the way gives way to a unit hit beyond it.
TEST(ColdetQueries, ShotsMeetWaterGroundAndUnits) {
  struct t_case {
    const char* name;
    t_segment segment;
    float water;
    bool unit;  // a 1 m cube at (0, 1, 3)
    int32_t result;
    uint8_t kind;
    uint8_t material;
    t_vec3 point;
  };
  // On this line y = 4 - z. It crosses water at height 2 at z = 2, enters the cube (y 0.5 to 1.5,
  // z 2.5 to 3.5) at y = 1.5, z = 2.5, and meets the ground at z = 4.
  const t_segment down{{0, 4, 0}, {0, -4, 8}};
  const t_segment level{{0, 1, 0}, {0, 1, 10}};
  const t_case cases[] = {
      {"starts under water, a unit further on", level, 2, true, 0, 0, MAT_WATER, {0, 1, 0}},
      {"crosses the surface", down, 2, false, 0, 0, MAT_WATER, {0, 2, 2}},
      {"crosses the surface, a unit before the ground", down, 2, true, 0, COLHIT_VEHICLE, MAT_ARMOR, {0, 1.5f, 2.5f}},
      {"no water: the ground", down, -100, false, 0, COLHIT_TERRAIN, 0, {0, 0, 4}},
      {"above the water, nothing on it", {{0, 5, 0}, {0, 5, 10}}, 2, true, 1, 77, 0, {9, 9, 9}},
  };
  for (const t_case& c : cases) {
    i_test_unit* unit = nullptr;
    t_query_world w(true, [&](t_query_world& q) {
      if (c.unit) unit = q.Cube("u1", t_vec3(0, 1, 3));
    });
    // Set on every row, including the dry one, where -100 puts the surface far below the lowest
    // point of the shot.
    w.Water() = c.water;
    t_colhit out = Marked();
    EXPECT_EQ(w.coldet->trace_shot(&c.segment, &out, nullptr, nullptr), c.result) << c.name;
    EXPECT_EQ(out.kind, c.kind) << c.name;
    ExpectNear(out.point, c.point, c.name);
    if (c.kind == COLHIT_TERRAIN) {
      uint8_t expected = 0xff;
      // The ground's material is not written in the table: the material manager is asked at the
      // reported point and the record must agree with it.
      dynamic_cast<i_matman*>(w.Find("i_matman:matman"))->get_materials(&out.point, &expected, 1);
      EXPECT_EQ(out.material, expected) << c.name;
      EXPECT_EQ(out.mass, 0.0f) << c.name;
    } else if (c.result == 0) {
      EXPECT_EQ(out.material, c.material) << c.name;
    }
    // Only a vehicle hit may name an object; for water, ground and a miss the field must be null.
    EXPECT_EQ(out.object_a, c.kind == COLHIT_VEHICLE ? unit : nullptr) << c.name;
    if (c.kind == 0) {
      EXPECT_FLOAT_EQ(out.factor, 1.1f) << c.name;  // a fresh record
    }
  }
}

// Swapping the distances of the two cubes shows that distance decides and not creation order. With
// both cubes in the same place only the order is left, and the first one made wins.
TEST(ColdetQueries, TheNearerUnitAndAtEqualDistancesTheEarlier) {
  struct t_case {
    const char* name;
    float first_z, second_z;
    int expected;  // index of the unit reported
  };
  const t_case cases[] = {
      {"the later one nearer", 12, 6, 1},
      {"the earlier one nearer", 6, 12, 0},
      {"equal distances", 6, 6, 0},
  };
  const t_segment level{{0, 1, 0}, {0, 1, 20}};
  for (const t_case& c : cases) {
    i_test_unit* units[2] = {};
    t_query_world w(true, [&](t_query_world& q) {
      units[0] = q.Cube("u1", t_vec3(0, 1, c.first_z));
      units[1] = q.Cube("u2", t_vec3(0, 1, c.second_z));
    });
    // The hit lies on the cube's near face, half a metre before its centre: a centre at z = 6
    // gives 5.5.
    const float z = (c.expected == 0 ? c.first_z : c.second_z) - 0.5f;
    t_colhit shot = Marked();
    EXPECT_EQ(w.coldet->trace_shot(&level, &shot, nullptr, nullptr), 0) << c.name;
    EXPECT_EQ(shot.object_a, units[c.expected]) << c.name;
    EXPECT_EQ(shot.object_b, nullptr) << c.name;
    ExpectNear(shot.point, t_vec3(0, 1, z), c.name);
    // The fine and the plain segment test must agree on the unit, the kind and the point.
    for (int fine = 0; fine < 2; ++fine) {
      t_colhit seg = Marked();
      EXPECT_EQ(w.coldet->trace_segment(&level, &seg, nullptr, fine, 0), 0) << c.name << " fine " << fine;
      EXPECT_EQ(seg.object_a, units[c.expected]) << c.name << " fine " << fine;
      EXPECT_EQ(seg.kind, COLHIT_VEHICLE) << c.name << " fine " << fine;
      ExpectNear(seg.point, t_vec3(0, 1, z), c.name);
    }
    // Excluding the unit that was reported reports the other.
    t_colhit other = Marked();
    // In the row with equal distances the second cube stands in the same place, so it is reported
    // as soon as the first is left out.
    EXPECT_EQ(w.coldet->trace_segment(&level, &other, units[c.expected], 1, 0), 0) << c.name;
    EXPECT_EQ(other.object_a, units[1 - c.expected]) << c.name;
  }
}

// The target stands on the line and records what it is handed. The shooter is placed far to the
// side, so it can't be hit itself.
TEST(ColdetQueries, ShotsHandTheShooterAndWeaponToUnitsAndSegmentsClearThem) {
  i_test_unit* target = nullptr;
  i_test_unit* shooter = nullptr;
  t_query_world w(true, [&](t_query_world& q) {
    target = q.Cube("u1", t_vec3(0, 1, 5));
    shooter = q.Cube("u2", t_vec3(50, 1, 50));
  });
  const t_segment level{{0, 1, 0}, {0, 1, 10}};
  const auto* weapon = reinterpret_cast<const t_weapon_data*>(&level);  // only passed through
  t_colhit out;
  // Calls pile up in the unit's record, so it is emptied before each query; otherwise the count of
  // exactly one test_shot would include earlier calls.
  target->clear_calls();
  w.coldet->trace_shot(&level, &out, shooter, weapon);
  auto calls = target->calls_of("test_shot");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].pointer, shooter);
  // The last recorded value is 1 for the shot that carries a weapon record and 0 for the segment
  // test below, which has neither shooter nor weapon.
  EXPECT_EQ(calls[0].values.back(), 1);
  target->clear_calls();
  w.coldet->trace_segment(&level, &out, nullptr, 0, 0);
  calls = target->calls_of("test_shot");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].pointer, nullptr);
  EXPECT_EQ(calls[0].values.back(), 0);
}

// A segment test without a shooter leaves a unit unasked (neither described nor shot at) when the
// segment keeps off the unit's shot bounds, or the unit says no segment can meet it; units
// without bounds, and those whose bounds the segment touches, are asked as before. A shot with a
// shooter and a weapon record, and a fine segment test, ask every unit.
TEST(ColdetQueries, SegmentsWithoutAShooterLeaveUnitsUnaskedOffTheirShotBounds) {
  struct t_case {
    const char* name;
    int32_t answer;
    t_vec3 centre;
    float radius;
    bool asked;
  };
  // The segment runs along x = 0 at height 1, so a centre at x = -20 is 20 m away: a radius of 1.5
  // stays clear of it and 20.5 reaches it. An answer of 1 means the unit gives no bounds, and a
  // negative radius means that nothing can meet it. A radius that is not a number must not rule
  // the unit out.
  const t_case cases[] = {
      {"no bounds", 1, {}, 0, true},
      {"bounds the segment keeps off", 0, {-20, 1, 5}, 1.5f, false},
      {"bounds the segment grazes", 0, {-20, 1, 5}, 20.5f, true},
      {"no segment meets it", 0, {0, 1, 5}, -1.0f, false},
      {"bounds not a number", 0, {0, 1, 5}, std::numeric_limits<float>::quiet_NaN(), true},
  };
  std::vector<i_test_unit*> units;
  i_test_unit* shooter = nullptr;
  t_query_world w(true, [&](t_query_world& q) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      // The cubes stand at x = -20, -25 and so on to -40, all off the segment. Whether one is
      // asked thus depends on the bounds set here and not on where its body is.
      i_test_unit* u = q.Cube("u" + std::to_string(i), t_vec3(-20.0f - 5.0f * float(i), 1, 5));
      u->set_shot_bounds(cases[i].answer, cases[i].centre, cases[i].radius);
      units.push_back(u);
    }
    shooter = q.Cube("shooter", t_vec3(50, 1, 50));
  });
  const t_segment level{{0, 1, 0}, {0, 1, 10}};
  const auto* weapon = reinterpret_cast<const t_weapon_data*>(&level);  // only passed through
  // Tells whether the unit was asked since the last check and clears its calls for the next query.
  // It also checks that describing a unit and shooting at it go together: both happen or neither
  // does.
  const auto asked = [&](size_t i) {
    const bool described = !units[i]->calls_of("describe_body").empty();
    EXPECT_EQ(described, !units[i]->calls_of("test_shot").empty()) << cases[i].name;
    units[i]->clear_calls();
    return described;
  };
  t_colhit out;
  for (i_test_unit* u : units) u->clear_calls();
  w.coldet->trace_segment(&level, &out, nullptr, 0, 0);
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(asked(i), cases[i].asked) << cases[i].name;
  // A shooter alone does not switch the bounds check off; the same units are skipped as for the
  // plain segment.
  w.coldet->trace_shot(&level, &out, shooter, nullptr);
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(asked(i), cases[i].asked) << cases[i].name;
  w.coldet->trace_shot(&level, &out, shooter, weapon);
  for (size_t i = 0; i < units.size(); ++i) EXPECT_TRUE(asked(i)) << cases[i].name;
  w.coldet->trace_segment(&level, &out, nullptr, 1, 0);
  // Looks at describe_body alone, because asked() would also demand a matching test_shot call.
  for (size_t i = 0; i < units.size(); ++i) EXPECT_FALSE(units[i]->calls_of("describe_body").empty()) << cases[i].name;
}

TEST(ColdetQueries, GroundBeyondTheSegmentsEndIsNotReportedButLimitsBuildingsAndFlora) {
  // A segment under the ground: the march finds the ground one step behind its start, farther
  // away than the segment is long.
  const t_segment under{{0, -0.5f, 0}, {0, -0.5f, 0.5f}};
  // This world only serves to measure how far away the terrain's own march finds the ground.
  // Taking the distance from there keeps the rows below right whatever the length of a march step.
  t_query_world probe;
  t_vec3 p = under.from;
  const t_vec3 dir(0, 0, 1);
  // The point is passed in as the start and comes back as the ground hit, so its distance from the
  // start is the ground's distance.
  ASSERT_EQ(dynamic_cast<i_landman*>(probe.Find("i_landman:landman"))->trace_ray(&p, &dir, 0.5f), 0);
  const float ground = (p - under.from).length();
  ASSERT_GT(ground, 0.5f);
  struct t_case {
    float offset;  // of the building's or plant's distance from the ground's
    int32_t result;
  };
  // The obstacle is put 0.1 m before or behind the ground hit. If the ground were found at 1 m,
  // one at 0.9 would be reported and one at 1.1 would not; in the second case the query returns 1,
  // as the ground itself lies past the segment's end.
  for (const t_case c : {t_case{-0.1f, 0}, t_case{0.1f, 1}}) {
    for (bool building : {true, false}) {
      t_query_world w;
      w.MarkFlora();
      const float d = ground + c.offset;
      if (building) {
        w.buildings->hit = true;
        w.buildings->hit_point = under.from + t_vec3(0, 0, d);
      } else {
        w.flora->weight = 1;
        w.flora->distance = d;
        w.flora->point = under.from + t_vec3(0, 0, d);
      }
      for (int shot = 0; shot < 2; ++shot) {
        t_colhit out = Marked();
        const int32_t r = shot ? w.coldet->trace_shot(&under, &out, nullptr, nullptr)
                               : w.coldet->trace_segment(&under, &out, nullptr, 0, 0);
        EXPECT_EQ(r, c.result) << c.offset << (building ? " building" : " flora") << " shot " << shot;
        // A building hit keeps the kind the buildings service wrote, 7, when it comes from a shot,
        // while a segment test writes its own building kind. A miss leaves 77.
        EXPECT_EQ(out.kind, c.result == 0 ? (building ? (shot ? 7 : COLHIT_BUILDING) : COLHIT_FLORA) : 77);
      }
    }
  }
}

// Plants stop the two queries at different weights. A segment is stopped from 0.5 on; a shot still
// passes at 0.6 and is stopped at 0.75.
TEST(ColdetQueries, BuildingsAndFlora) {
  struct t_case {
    float weight;
    uint32_t flora_off;
    bool segment_hit, shot_hit;
  };
  const t_case cases[] = {
      {0.4f, 0, false, false}, {0.5f, 0, true, false}, {0.6f, 0, true, false},
      {0.75f, 0, true, true},  {1.0f, 0, true, true},  {1.0f, 1, false, false},
  };
  const t_segment level{{0, 1, 0}, {0, 1, 20}};
  for (const t_case& c : cases) {
    t_query_world w;
    w.MarkFlora();
    w.flora->weight = c.weight;
    w.flora->point = t_vec3(0, 1, 7);
    w.flora->distance = 7;
    w.env->get_params()->flora_off = c.flora_off;
    t_colhit seg = Marked(), shot = Marked();
    EXPECT_EQ(w.coldet->trace_segment(&level, &seg, nullptr, 0, 0), c.segment_hit ? 0 : 1) << c.weight;
    EXPECT_EQ(w.coldet->trace_shot(&level, &shot, nullptr, nullptr), c.shot_hit ? 0 : 1) << c.weight;
    EXPECT_EQ(seg.kind, c.segment_hit ? COLHIT_FLORA : 77) << c.weight;
    EXPECT_EQ(shot.kind, c.shot_hit ? COLHIT_FLORA : 77) << c.weight;
    if (c.segment_hit) ExpectNear(seg.point, t_vec3(0, 1, 7), "flora point");
    // With flora switched off the manager must not be asked at all, so even a plant of full weight
    // is passed.
    if (c.flora_off) {
      EXPECT_EQ(w.flora->asked, 0);
    } else {
      // The segment asks in mode 1 and the shot in mode 0, in the order they were sent. One entry
      // for each shows a single question per query, also in the rows where the plant is too light
      // to count.
      EXPECT_EQ(w.flora->modes, (std::vector<uint32_t>{1, 0}));
    }
  }

  // A building: kind 3 from segments, the service's own kind from shots; nearer than a plant.
  t_query_world w;
  w.MarkFlora();
  w.flora->weight = 1;
  w.flora->point = t_vec3(0, 1, 7);
  w.flora->distance = 7;
  w.buildings->hit = true;
  // The building at 4 m lies before the plant at 7 m, so it wins for both queries. Moved to 9 m
  // further down, it loses to the plant.
  w.buildings->hit_point = t_vec3(0, 1, 4);
  w.buildings->hit_word = 33;
  t_colhit seg = Marked(), shot = Marked();
  EXPECT_EQ(w.coldet->trace_segment(&level, &seg, nullptr, 0, 0), 0);
  EXPECT_EQ(seg.kind, COLHIT_BUILDING);
  EXPECT_EQ(seg.word, 33u);
  ExpectNear(seg.building_point, t_vec3(0, 1, 4), "building");
  EXPECT_EQ(w.coldet->trace_shot(&level, &shot, nullptr, nullptr), 0);
  EXPECT_EQ(shot.kind, 7);
  EXPECT_EQ(shot.word, 33u);
  // Farther than the plant: the plant.
  w.buildings->hit_point = t_vec3(0, 1, 9);
  // The record is preset again so that the building hit of the previous query can't pass for a
  // result of this one.
  seg = Marked();
  EXPECT_EQ(w.coldet->trace_segment(&level, &seg, nullptr, 0, 0), 0);
  EXPECT_EQ(seg.kind, COLHIT_FLORA);
}

// Everything lies on one line: the cloud around z = 1, the unit at 2, the building or plant at 10.
// What a query reports therefore shows which kinds of obstacle it took into account.
TEST(ColdetQueries, IdleTicksReportNothingButStaticOnlySegments) {
  struct t_case {
    const char* name;
    t_segment segment;
    bool building, flora;
    uint8_t kind;
  };
  const t_segment level{{0, 1, 0}, {0, 1, 20}};
  const t_case cases[] = {
      {"ground", {{0, 4, 0}, {0, -4, 8}}, false, false, COLHIT_TERRAIN},
      {"building, not the unit before it", level, true, false, COLHIT_BUILDING},
      {"flora, not the unit before it", level, false, true, COLHIT_FLORA},
  };
  for (bool idle : {true, false}) {
    for (const t_case& c : cases) {
      const std::string name = std::string(c.name) + (idle ? ", idle" : ", running");
      // The flag asks for the idle phase to be skipped, so it is the reverse of idle. In the idle
      // rows no tick is run, and the service stays in that phase for all the queries.
      t_query_world w(!idle, [](t_query_world& q) { q.Cube("u1", t_vec3(0, 1, 2)); });
      w.MarkFlora();
      w.buildings->hit = c.building;
      w.buildings->hit_point = t_vec3(0, 1, 10);
      w.flora->weight = c.flora ? 1.0f : -1.0f;
      w.flora->distance = 10;
      w.coldet->add_smoke_cloud({t_vec3(0, 1, 1), 500, 10});
      t_colhit shot = Marked(), seg = Marked(), fixed = Marked();
      // This field is an input: the query reads it from the record the caller passes in, so it has
      // to be set before the call.
      fixed.static_only = 1;
      if (idle) {
        EXPECT_EQ(w.coldet->trace_shot(&c.segment, &shot, nullptr, nullptr), 1) << name;
        EXPECT_EQ(w.coldet->trace_segment(&c.segment, &seg, nullptr, 1, 1), 1) << name;
        EXPECT_EQ(shot.kind, 77) << name;
        EXPECT_EQ(seg.kind, 77) << name;
      } else if (c.segment.from.y == c.segment.to.y) {
        // Running, the cloud before the unit answers the same segment when units count.
        EXPECT_EQ(w.coldet->trace_segment(&c.segment, &seg, nullptr, 1, 1), 0) << name;
        EXPECT_EQ(seg.kind, COLHIT_SMOKE) << name;
        EXPECT_EQ(w.coldet->trace_shot(&c.segment, &shot, nullptr, nullptr), 0) << name;
        EXPECT_EQ(shot.kind, COLHIT_VEHICLE) << name;
      }
      // Static only: no units and no smoke, idle or not.
      EXPECT_EQ(w.coldet->trace_segment(&c.segment, &fixed, nullptr, 1, 1), 0) << name;
      EXPECT_EQ(fixed.kind, c.kind) << name;
    }
  }
}

// Only the first cloud in the list is weighed against the other hits. In the last row it begins at
// 11 m, behind the building at 8 m, and the second cloud around 5 m is not reported although it
// lies before the building.
TEST(ColdetQueries, SmokeTheFirstCloudInListOrderOrNone) {
  struct t_case {
    const char* name;
    int32_t fine, objects;
    bool building;  // at 8 m, before the first cloud
    int32_t result;
    uint8_t kind;
    // Compared only when smoke is expected; the 9 in the other rows is never read.
    float z;
  };
  const t_case cases[] = {
      {"objects: the first cloud, though the second is nearer", 0, 1, false, 0, COLHIT_SMOKE, 11},
      {"fine: the same", 1, 0, false, 0, COLHIT_SMOKE, 11},
      {"neither: no cloud", 0, 0, false, 1, 77, 9},
      {"the first cloud behind a building: no cloud", 0, 1, true, 0, COLHIT_BUILDING, 9},
  };
  const t_segment level{{0, 1, 0}, {0, 1, 20}};
  for (const t_case& c : cases) {
    t_query_world w;
    // Added first although it is farther away: its centre is at 12 and the segment enters it at
    // 11.
    w.coldet->add_smoke_cloud({t_vec3(0, 1, 12), 1000, 10});
    w.coldet->add_smoke_cloud({t_vec3(0, 1, 5), 1000, 10});
    w.buildings->hit = c.building;
    w.buildings->hit_point = t_vec3(0, 1, 8);
    t_colhit out = Marked();
    EXPECT_EQ(w.coldet->trace_segment(&level, &out, nullptr, c.fine, c.objects), c.result) << c.name;
    EXPECT_EQ(out.kind, c.kind) << c.name;
    if (c.kind == COLHIT_SMOKE) ExpectNear(out.point, t_vec3(0, 1, c.z), c.name);
  }
}

// Coordinates that are infinite or not a number have no defined conversion to integer cell
// indices, so such a segment has to be turned away before any cell is worked out. The rows put the
// bad value in either end and in different axes.
TEST(ColdetQueries, SegmentsThatAreNotNumbersMeetNothingAndReachNoGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const t_segment cases[] = {
      {{nan, 1, 0}, {0, 1, 20}},
      {{0, 1, 0}, {0, 1, nan}},
      {{0, inf, 0}, {0, -4, 8}},
      {{0, 1, 0}, {-inf, 1, 20}},
  };
  for (const t_segment& s : cases) {
    i_test_unit* unit = nullptr;
    t_query_world w(true, [&](t_query_world& q) { unit = q.Cube("u1", t_vec3(0, 1, 5)); });
    w.MarkFlora();
    w.flora->weight = 1;
    w.buildings->hit = true;
    w.coldet->add_smoke_cloud({t_vec3(0, 1, 3), 1000, 10});
    // Drops whatever the unit recorded while the world was set up, so that the empty list checked
    // below speaks for the three queries alone.
    unit->clear_calls();
    t_colhit shot = Marked(), seg = Marked(), fixed = Marked();
    fixed.static_only = 1;
    EXPECT_EQ(w.coldet->trace_shot(&s, &shot, nullptr, nullptr), 1);
    EXPECT_EQ(w.coldet->trace_segment(&s, &seg, nullptr, 1, 1), 1);
    EXPECT_EQ(w.coldet->trace_segment(&s, &fixed, nullptr, 0, 0), 1);
    for (const t_colhit* r : {&shot, &seg, &fixed}) {
      EXPECT_EQ(r->kind, 77);
      EXPECT_EQ(r->point, t_vec3(9, 9, 9));
    }
    EXPECT_TRUE(unit->calls().empty());
    // The building and the plant are both set to answer with a hit, so these counts show that they
    // were not consulted, not merely that they found nothing.
    EXPECT_EQ(w.buildings->traced, 0);
    EXPECT_EQ(w.flora->asked, 0);
  }
}

// Targets 50 m from the origin at bearings in degrees (a bearing b lies along (sin b, 0, cos b)),
// and one hidden 80 m away behind the target at 0 degrees.
struct t_sector_world {
  // The map and the observer pointer must stay declared before the world. Members are initialised
  // in order of declaration, and the world's initialiser already fills both through its callback.
  std::map<std::string, i_test_unit*> units;
  i_test_unit* observer = nullptr;
  t_query_world w{true, [this](t_query_world& q) {
                    observer = q.Unit("observer", t_vec3(0, 1.5f, 0));
                    for (int b : {0, 40, -40, 70, -70, 170}) At(q, std::to_string(b), float(b), 50);
                    At(q, "hidden", 0, 80);
                  }};
  // Bearing 0 lies along +z and positive bearings turn towards +x: 40 degrees at 50 m gives x =
  // 32.1, z = 38.3. The map key is the bare bearing, while the unit's own name gets a "t" in
  // front.
  void At(t_query_world& q, const std::string& name, float degrees, float range) {
    const float a = degrees * MATH_PI / 180;
    units[name] = q.Unit("t" + name, t_vec3(range * std::sin(a), 1.5f, range * std::cos(a)));
  }
  std::set<std::string> Visible(float facing_degrees, float angle) {
    const float a = facing_degrees * MATH_PI / 180;
    // The direction is tilted upwards and is longer than 1, yet the expected sets are those of the
    // level bearings.
    t_view_sector s{t_vec3(0, 1.5f, 0), t_vec3(std::sin(a), 0.3f, std::cos(a)), 100, angle};
    t_object_weights list;
    EXPECT_EQ(w.coldet->collect_visible(&list, &s, observer), 0);
    std::set<std::string> names;
    for (const t_object_weight& e : list) {
      EXPECT_EQ(e.weight, 1.0f);
      for (const auto& [name, unit] : units)
        if (unit == e.object) names.insert(name);
    }
    // The sizes differ if a unit is listed twice, or if the list holds something that is not a
    // target, such as the observer.
    EXPECT_EQ(names.size(), list.size());
    return names;
  }
};

TEST(ColdetQueries, CollectVisibleSweepsTheSectorAndTakesFirstOnTheLine) {
  struct t_case {
    float facing;
    float angle;
    std::set<std::string> expected;
  };
  const std::set<std::string> all = {"0", "40", "-40", "70", "-70", "170"};
  // The angle is the full width of the sector, half on each side: 90 degrees facing 0 covers -45
  // to 45, and facing 40 it covers -5 to 85, which takes in 70 and drops -40. Two full turns must
  // not list a unit twice, and a width of zero or less finds nothing. The hidden target is in none
  // of the sets, as the one at bearing 0 stands before it.
  const t_case cases[] = {
      {0, MATH_PI / 2, {"0", "40", "-40"}},
      {40, MATH_PI / 2, {"0", "40", "70"}},  // the turn's sign shows
      {-40, MATH_PI / 2, {"0", "-40", "-70"}},
      {0, 2 * MATH_PI, all},
      {0, 4 * MATH_PI, all},
      {0, 0, {}},
      {0, -1, {}},
  };
  t_sector_world sw;
  t_query_world& w = sw.w;
  for (const t_case& c : cases) EXPECT_EQ(sw.Visible(c.facing, c.angle), c.expected) << c.facing << " " << c.angle;
  // Beyond the range: nothing.
  t_view_sector near{t_vec3(0, 1.5f, 0), t_vec3(0, 0, 1), 40, 4 * MATH_PI};
  t_object_weights list;
  w.coldet->collect_visible(&list, &near, sw.observer);
  EXPECT_TRUE(list.empty());
  // A participant already listed is not appended again.
  t_view_sector s{t_vec3(0, 1.5f, 0), t_vec3(0, 0, 1), 100, MATH_PI / 2};
  w.coldet->collect_visible(&list, &s, sw.observer);
  w.coldet->collect_visible(&list, &s, sw.observer);
  // The three are the targets at 0, 40 and -40 degrees; a list that took repeats would hold six.
  EXPECT_EQ(list.size(), 3u);
}

// Distance is measured on the ground plane: the first unit at (3, 40, 4) counts as 5 m away, its
// height being ignored.
TEST(ColdetQueries, RadiusQueries) {
  i_test_unit *a = nullptr, *b = nullptr;
  t_query_world w(true, [&](t_query_world& q) {
    a = q.Unit("u1", t_vec3(3, 40, 4));  // 5 m away horizontally, far above
    b = q.Unit("u2", t_vec3(30, 0, 0));
  });
  const t_vec3 centre(0, 0, 0);
  struct t_case {
    float radius;
    std::vector<h_unit*> found;
  };
  // The limit itself is outside: a radius of 5 misses the unit at exactly 5 m and 5.01 finds it. A
  // negative radius means no limit. The comparison also fixes the order of the list, first unit
  // first.
  for (const t_case& c : {t_case{5.0f, {}}, t_case{5.01f, {a}}, t_case{100, {a, b}}, t_case{-1, {a, b}}}) {
    t_object_weights list;
    // The answer is 0 even when nothing is found, so callers have to look at the list.
    // any_in_radius() is the one that answers 1 or 0.
    EXPECT_EQ(w.coldet->find_in_radius(&centre, c.radius, &list), 0);
    std::vector<h_unit*> found;
    for (const t_object_weight& e : list) found.push_back(e.object);
    EXPECT_EQ(found, c.found) << c.radius;
    EXPECT_EQ(w.coldet->any_in_radius(&centre, c.radius, nullptr), c.found.empty() ? 0 : 1) << c.radius;
  }
  // The last argument is left out of the search. Within 10 m there is only that unit, so nothing
  // remains; within 100 m the second unit, at 30 m, still counts.
  EXPECT_EQ(w.coldet->any_in_radius(&centre, 10, a), 0);
  EXPECT_EQ(w.coldet->any_in_radius(&centre, 100, a), 1);
  EXPECT_EQ(w.coldet->any_in_radius(&centre, -1, b), 1);
  // A unit without a first node is skipped.
  a->set_parts({0}, {});
  t_object_weights list;
  w.coldet->find_in_radius(&centre, -1, &list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front().object, b);
  // With the first unit skipped and the second one excluded, even a search without a limit finds
  // nobody.
  EXPECT_EQ(w.coldet->any_in_radius(&centre, -1, b), 0);
}

}  // namespace
