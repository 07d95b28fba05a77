// The buildings service stand-in: buildings of blocks loaded from the entries' files, traced,
// touched and tested through the shape-intersection service; blasts and damage destroy blocks;
// entries exchanged with the editors; names that leave the folder and bad entry lists refused.
#include <gtest/gtest.h>

#include <cstring>

#include "building_fixture.h"
#include "i_buildingseff.h"
#include "log.h"
#include "t_map_records.h"
#include "t_msg.h"

namespace {

t_building_entry Entry(const char* file, float x, float z, float yaw = 0) {
  t_building_entry e{};
  e.PosX = x;
  e.PosZ = z;
  e.Angle = yaw;
  std::snprintf(e.Name, sizeof e.Name, "%s", file);
  return e;
}

std::string EntriesStream(const std::string& folder, const std::vector<t_building_entry>& entries,
                          uint32_t count_word) {
  t_stream_builder b({"i_crossman:crossman", "i_meshman:meshman", "i_landman:landman", "i_env:env"});
  b.Float(0.5f).String(folder).String("blocks").Dword(count_word);
  std::string bytes = b.Bytes();
  for (const t_building_entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  return bytes;
}

// Three wall blocks along x at -2, 0 and 2, the outer two linked to the middle, in "walls.bld",
// placed as entry 0 at (100, 50) on flat ground.
struct t_walls_world : t_building_world {
  i_buildingseff* buildings = nullptr;
  std::vector<std::string> lines;
  explicit t_walls_world(const std::vector<t_building_entry>& entries = {Entry("walls.bld", 100, 50)}) {
    core::SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    t_owned_building b;
    for (uint32_t i = 0; i < 3; ++i) b.Add(Block(4, {float(i) * 2 - 2, 0, 0}, 0, BLOCK_WALL1), i);
    link_blocks(&b, find_block(&b, 1), 1, find_block(&b, 0), 0, 0.5f, 0.5f);
    link_blocks(&b, find_block(&b, 1), 1, find_block(&b, 2), 2, 0.5f, 0.5f);
    update_bounds(&b);
    test_support::write_file(dir + "/walls.bld", building_bytes(&b));
    const std::string stream = EntriesStream(dir, entries, uint32_t(entries.size()));
    buildings = dynamic_cast<i_buildingseff*>(CreateWith(man, "i_buildingseff:buildingseff", &stream));
    if (buildings) buildings->Message(MSG_LINK, nullptr);
  }
  ~t_walls_world() { core::SetLogSink({}); }

  // The word of the block the segment along z at x hits first, or 0.
  uint32_t TraceAt(float x, float* z = nullptr) {
    const t_segment s{{x, 1, 40}, {x, 1, 60}};
    t_colhit out;
    if (buildings->trace(&s, &out) != 0) return 0;
    EXPECT_EQ(out.kind, COLHIT_BUILDING);
    if (z) *z = out.building_point.z;
    return out.word;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(BuildingsStandIn, ATraceHitsTheNearestBlockWithItsWord) {
  t_walls_world w;
  ASSERT_NE(w.buildings, nullptr);
  float z = 0;
  EXPECT_EQ(w.TraceAt(100, &z), 0x00010001u);
  EXPECT_NEAR(z, 49.9f, 1e-4);
  EXPECT_EQ(w.TraceAt(97.5f), 0x00010000u);
  EXPECT_EQ(w.TraceAt(110), 0u);
  EXPECT_TRUE(w.Logged("buildings: 1 buildings, 3 blocks"));
}

TEST(BuildingsStandIn, ABlastDestroysTheBlocksWithinReachAndFragmentsMarkTheHole) {
  t_walls_world w;
  ASSERT_NE(w.buildings, nullptr);
  // Distances 1.4 to the middle and 1.7205 to the sides against a reach of 4 x 0.4.
  const t_vec3 centre(100, 1, 48.5f);
  EXPECT_EQ(w.buildings->explode(&centre, 4, 0.4f), 0);
  EXPECT_EQ(w.TraceAt(100), 0u);
  EXPECT_EQ(w.TraceAt(99.1f), 0x00010003u);  // the fragment tied to the left wall
  EXPECT_EQ(w.TraceAt(97.5f), 0x00010000u);
  EXPECT_TRUE(w.Logged("buildings: walls.bld lost 1 blocks"));
  // No strength, or one that is not a number, does nothing.
  for (float strength : {0.0f, -1.0f, std::nanf("")}) {
    const t_vec3 inside(97.5f, 1, 50);
    EXPECT_EQ(w.buildings->explode(&inside, 10, strength), 0);
  }
  EXPECT_EQ(w.TraceAt(97.5f), 0x00010000u);
}

TEST(BuildingsStandIn, ABigBlastLeavesNothingAndDamageDestroysTheNamedBlock) {
  {
    t_walls_world w;
    const t_vec3 centre(100, 1, 50);
    EXPECT_EQ(w.buildings->explode(&centre, 10, 1), 0);
    for (float x : {97.5f, 99.1f, 100.0f, 100.9f, 102.5f}) EXPECT_EQ(w.TraceAt(x), 0u) << x;
    EXPECT_TRUE(w.Logged("buildings: walls.bld lost 3 blocks"));
  }
  t_walls_world w;
  EXPECT_EQ(w.buildings->damage(0x00010001, 1), 0);
  EXPECT_EQ(w.TraceAt(100), 0u);
  EXPECT_EQ(w.buildings->damage(0x00050001, 1), 0);  // no such entry
  EXPECT_EQ(w.TraceAt(97.5f), 0x00010000u);
}

TEST(BuildingsStandIn, ContactWithinTheMarginAndShapeTest) {
  t_walls_world w;
  struct t_case {
    t_vec3 position;
    int32_t result;
    t_vec3 nearest;
  };
  const t_case cases[] = {
      {{100, 1, 50}, 0, {100, 1, 50}},        // inside: the point itself
      {{100, 1, 50.5f}, 0, {100, 1, 50.1f}},  // within the margin: the face point
      {{100, 1, 50.7f}, 1, {9, 9, 9}},        // beyond it
  };
  for (const t_case& c : cases) {
    t_colhit query;
    query.position = c.position;
    t_colhit out;
    out.building_point = t_vec3(9, 9, 9);
    EXPECT_EQ(w.buildings->contact(&query, &out), c.result) << c.position.z;
    EXPECT_NEAR(out.building_point.z, c.nearest.z, 1e-4);
    if (c.result == 0) {
      EXPECT_EQ(out.word, 0x00010001u);
    }
  }
  t_node_box box;
  box.half_extents = t_vec3(1, 1, 1);
  box.position = t_vec3(100, 1, 51);
  t_colhit query;
  EXPECT_EQ(w.buildings->test_shape(&query, &box), 0);
  box.position = t_vec3(100, 1, 51.2f);
  EXPECT_EQ(w.buildings->test_shape(&query, &box), 1);
}

// Bounds the service clears hold no position that touches a block (a sweep of positions past the
// walls and their margin, on a grid finer than the margin); bounds that reach into the margin
// are not cleared.
TEST(BuildingsStandIn, ClearedBoundsHoldNoPositionInContact) {
  t_walls_world w;
  int cleared = 0, refused = 0;
  for (float x = 90.0f; x < 110.0f; x += 0.9f) {
    for (float z = 44.0f; z < 56.0f; z += 0.35f) {
      const t_vec3 lo(x, 0.5f, z), hi(x + 1.3f, 1.5f, z + 0.7f);
      if (w.buildings->contact_clear(&lo, &hi, 3.0f) != 0) {
        ++refused;
        continue;
      }
      ++cleared;
      for (float fx : {0.0f, 0.5f, 1.0f})
        for (float fz : {0.0f, 0.5f, 1.0f}) {
          t_colhit query;
          query.position = t_vec3(lo.x + fx * (hi.x - lo.x), 1.0f, lo.z + fz * (hi.z - lo.z));
          t_colhit out;
          EXPECT_EQ(w.buildings->contact(&query, &out), 1) << query.position.x << ", " << query.position.z;
        }
    }
  }
  EXPECT_GT(cleared, 100);
  EXPECT_GT(refused, 20);
  // The wall's face lies 0.1 m from its middle along z: bounds 0.55 m off are within the margin.
  const t_vec3 near_lo(99, 0.5f, 50.55f), near_hi(101, 1.5f, 51);
  EXPECT_EQ(w.buildings->contact_clear(&near_lo, &near_hi, 1.0f), 1);
  const t_vec3 far_lo(99, 0.5f, 53), far_hi(101, 1.5f, 54);
  EXPECT_EQ(w.buildings->contact_clear(&far_lo, &far_hi, 1.0f), 0);
}

TEST(BuildingsStandIn, EntriesTravelByTheEditRecords) {
  t_walls_world w;
  t_msg_data get(0, 0);
  ASSERT_EQ(w.buildings->Message(MSG_GET_EDIT, &get), 0);
  ASSERT_EQ(get.word[0], 1u);
  const auto* entries = reinterpret_cast<const t_building_entry*>(get.word[1]);
  EXPECT_STREQ(entries[0].Name, "walls.bld");
  EXPECT_EQ(entries[0].PosX, 100.0f);
  // A new list places the buildings again: the same walls turned a quarter, at (0, 0).
  t_building_entry turned = Entry("walls.bld", 0, 0, 1.5707964f);
  t_msg_data set(1, reinterpret_cast<uintptr_t>(&turned));
  ASSERT_EQ(w.buildings->Message(MSG_SET_EDIT, &set), 0);
  EXPECT_EQ(w.TraceAt(100), 0u);
  const t_segment s{{-10, 1, 0.5f}, {10, 1, 0.5f}};  // the middle wall now runs along z
  t_colhit out;
  ASSERT_EQ(w.buildings->trace(&s, &out), 0);
  EXPECT_NEAR(out.building_point.x, -0.1f, 1e-4);
  EXPECT_EQ(out.word, 0x00010001u);
}

TEST(BuildingsStandIn, ANameThatLeavesTheFolderIsNotOpened) {
  t_walls_world w({Entry("../walls.bld", 100, 50), Entry("sub/walls.bld", 100, 50), Entry("walls.bld", 200, 50)});
  ASSERT_NE(w.buildings, nullptr);
  EXPECT_EQ(w.TraceAt(100), 0u);
  EXPECT_EQ(w.TraceAt(200), 0x00030001u);  // the third entry
  EXPECT_TRUE(w.Logged("entry 0 names \"../walls.bld\", which is not opened"));
  EXPECT_TRUE(w.Logged("entry 1 names \"sub/walls.bld\", which is not opened"));
  t_msg_data get(0, 0);
  ASSERT_EQ(w.buildings->Message(MSG_GET_EDIT, &get), 0);
  EXPECT_EQ(get.word[0], 3u);  // the entries stay listed
}

TEST(BuildingsStandIn, AnEntryListThatDoesNotFitIsRefusedWhole) {
  t_building_world w;
  const std::vector<t_building_entry> one = {Entry("walls.bld", 100, 50)};
  for (uint32_t count : {4097u, 2u}) {
    const std::string stream = EntriesStream(w.dir, one, count);
    h_object* o = CreateWith(w.man, "i_buildingseff:refused" + std::to_string(count), &stream);
    auto* buildings = dynamic_cast<i_buildingseff*>(o);
    if (!buildings) continue;  // refused at creation
    t_msg_data get(0, 0);
    ASSERT_EQ(buildings->Message(MSG_GET_EDIT, &get), 0);
    EXPECT_EQ(get.word[0], 0u) << count;
  }
  // A name without its end is cut at 31 bytes.
  t_building_entry long_name = Entry("walls.bld", 100, 50);
  std::memset(long_name.Name, 'a', sizeof long_name.Name);
  const std::string stream = EntriesStream(w.dir, {long_name}, 1);
  auto* buildings = dynamic_cast<i_buildingseff*>(CreateWith(w.man, "i_buildingseff:long", &stream));
  ASSERT_NE(buildings, nullptr);
  t_msg_data get(0, 0);
  ASSERT_EQ(buildings->Message(MSG_GET_EDIT, &get), 0);
  ASSERT_EQ(get.word[0], 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const t_building_entry*>(get.word[1])->Name), std::string(31, 'a'));
}

}  // namespace
