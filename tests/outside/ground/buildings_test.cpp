// The buildings service stand-in: oriented boxes from its parameters, traced and touched through
// the shape-intersection service; blasts and damage logged; a bad box list refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "i_buildingseff.h"
#include "log.h"
#include "world_fixture.h"

namespace {

struct t_box_param {
  t_vec3 centre, half;
  float yaw;
  uint32_t word;
};

std::string BuildingsStream(float margin, const std::vector<t_box_param>& boxes) {
  t_stream_builder b({"i_crossman:crossman"});
  b.Float(margin).Dword(static_cast<uint32_t>(boxes.size()));
  for (const t_box_param& p : boxes)
    b.Float(p.centre.x)
        .Float(p.centre.y)
        .Float(p.centre.z)
        .Float(p.half.x)
        .Float(p.half.y)
        .Float(p.half.z)
        .Float(p.yaw)
        .Dword(p.word);
  return b.Bytes();
}

struct t_buildings_world {
  h_objman man{"", MakeWorldBin()};
  i_buildingseff* buildings = nullptr;
  explicit t_buildings_world(const std::string& stream) {
    CreateWith(man, "i_crossman:crossman");
    CreateWith(man, "i_buildingseff:buildingseff", &stream);
    buildings = Find<i_buildingseff>(man, "i_buildingseff:buildingseff");
    if (buildings) buildings->Message(MSG_LINK, nullptr);
  }
};

void ExpectNear(const t_vec3& a, const t_vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

// A 4 x 4 x 4 box at (0, 2, 10) and one turned by 45 degrees at (20, 2, 10).
const std::vector<t_box_param> kTwo = {
    {{0, 2, 10}, {2, 2, 2}, 0, 101},
    {{20, 2, 10}, {2, 2, 2}, 0.78539816f, 102},
};

TEST(BuildingsStandIn, TraceGivesTheEntryOfTheNearestBoxItsWordAndKind3) {
  t_buildings_world w(BuildingsStream(0.5f, kTwo));
  ASSERT_NE(w.buildings, nullptr);
  struct t_case {
    t_segment segment;
    int32_t result;
    t_vec3 point;
    uint32_t word;
  };
  const t_case cases[] = {
      {{{0, 1, 0}, {0, 1, 30}}, 0, {0, 1, 8}, 101},
      {{{0, 1, 30}, {0, 1, 0}}, 0, {0, 1, 12}, 101},
      {{{20, 1, 0}, {20, 1, 30}}, 0, {20, 1, 10 - 2 * std::sqrt(2.0f)}, 102},  // the turned box's corner
      {{{-10, 1, 10}, {30, 1, 10}}, 0, {-2, 1, 10}, 101},                      // through both: the nearer
      {{{0, 5, 0}, {0, 5, 30}}, 1, {9, 9, 9}, 0},                              // over the roof
      {{{0, 1, 0}, {0, 1, 7}}, 1, {9, 9, 9}, 0},                               // ends before the wall
  };
  for (const t_case& c : cases) {
    t_colhit out;
    out.building_point = t_vec3(9, 9, 9);
    EXPECT_EQ(w.buildings->trace(&c.segment, &out), c.result);
    ExpectNear(out.building_point, c.point);
    EXPECT_EQ(out.word, c.word);
    EXPECT_EQ(out.kind, c.result == 0 ? COLHIT_BUILDING : COLHIT_NONE);
  }
}

TEST(BuildingsStandIn, ContactWithinTheMarginAndShapeTest) {
  t_buildings_world w(BuildingsStream(0.5f, kTwo));
  ASSERT_NE(w.buildings, nullptr);
  struct t_case {
    t_vec3 position;
    int32_t result;
    t_vec3 nearest;
  };
  const t_case cases[] = {
      {{0, 2, 10}, 0, {0, 2, 10}},     // inside: the point itself
      {{0, 2, 12.4f}, 0, {0, 2, 12}},  // within the margin: the face point
      {{0, 2, 12.6f}, 1, {9, 9, 9}},   // beyond it
      {{3, 2, 10}, 1, {9, 9, 9}},
  };
  for (const t_case& c : cases) {
    t_colhit query;
    query.position = c.position;
    t_colhit out;
    out.building_point = t_vec3(9, 9, 9);
    EXPECT_EQ(w.buildings->contact(&query, &out), c.result) << c.position.z;
    ExpectNear(out.building_point, c.nearest);
  }
  t_node_box box;
  box.half_extents = t_vec3(1, 1, 1);
  box.position = t_vec3(0, 2, 12.9f);
  t_colhit query;
  EXPECT_EQ(w.buildings->test_shape(&query, &box), 0);
  box.position = t_vec3(0, 2, 13.1f);
  EXPECT_EQ(w.buildings->test_shape(&query, &box), 1);
}

TEST(BuildingsStandIn, BlastsAndDamageAreLogged) {
  std::vector<std::string> lines;
  core::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  {
    t_buildings_world w(BuildingsStream(0.5f, kTwo));
    ASSERT_NE(w.buildings, nullptr);
    const t_vec3 centre(1, 2, 3);
    EXPECT_EQ(w.buildings->explode(&centre, 4, 0.5f), 0);
    EXPECT_EQ(w.buildings->damage(101, 25), 0);
  }
  core::SetLogSink({});
  bool explode = false, damage = false;
  for (const std::string& l : lines) {
    explode |= l.find("buildings: explode at (1.000000, 2.000000, 3.000000) radius 4.000000") != std::string::npos;
    damage |= l.find("buildings: damage 101 by 25.000000") != std::string::npos;
  }
  EXPECT_TRUE(explode);
  EXPECT_TRUE(damage);
}

TEST(BuildingsStandIn, ABadBoxListIsRefusedWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string cases[] = {
      t_stream_builder({"i_crossman:crossman"}).Float(0.5f).Dword(5000).Bytes(),  // above the limit
      BuildingsStream(0.5f, {kTwo[0], {{nan, 0, 0}, {1, 1, 1}, 0, 7}}),
      BuildingsStream(0.5f, {kTwo[0], {{0, 0, 0}, {-1, 1, 1}, 0, 7}}),
      BuildingsStream(0.5f, {kTwo[0], {{0, 0, 0}, {1, 1, 1}, nan, 7}}),
  };
  for (const std::string& stream : cases) {
    t_buildings_world w(stream);
    ASSERT_NE(w.buildings, nullptr);
    const t_segment s{{0, 1, 0}, {0, 1, 30}};
    t_colhit out;
    EXPECT_EQ(w.buildings->trace(&s, &out), 1);
  }
}

}  // namespace
