// Pits dug through the collision service in a world of the real terrain, materials and flora
// manager: the relief of both templates on a flat map at any ground height, the orientation,
// painting and flora outside mode 1, the result, and the pit log's round trip and replay of
// received bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "blast_world.h"
#include "log.h"

namespace {

t_pit_spec Pit(uint32_t pattern, float x, float depth, float z, uint32_t material = MAT_GRASS) {
  t_pit_spec s;
  s.pattern = pattern;
  s.x = x;
  s.depth = depth;
  s.z = z;
  s.material = material;
  return s;
}

float Dig(t_blast_world& w, const t_pit_spec& spec) { return w.coldet->dig_pit(&spec); }

// Cells of the map that differ from the ground height.
int ChangedCells(const t_blast_world& w, float ground) {
  int n = 0;
  for (int32_t z = -32; z < 32; ++z)
    for (int32_t x = -32; x < 32; ++x)
      if (w.Height(x, z) != ground) ++n;
  return n;
}

// The digging point 1 m below the ground: d = 0.75 x -1. At any ground height the nine cells of
// template 0 move by d x 0.5, d and d x -0.25 across its columns.
class PitReliefTest : public ::testing::TestWithParam<float> {};

TEST_P(PitReliefTest, Template0MovesItsNineCellsByColumn) {
  const float ground = GetParam();
  t_blast_world w(ground);
  Dig(w, Pit(0, 0, ground - 1.0f, 0));
  const float d = -0.75f;
  const float factor[3] = {0.5f, 1.0f, -0.25f};
  for (int32_t z = -1; z <= 1; ++z)
    for (int32_t x = -1; x <= 1; ++x) EXPECT_EQ(w.Height(x, z) - ground, d * factor[x + 1]) << x << "," << z;
  EXPECT_EQ(ChangedCells(w, ground), 9);
}

TEST_P(PitReliefTest, Template1WritesTenPointsAndLeavesTheThirdRow) {
  const float ground = GetParam();
  t_blast_world w(ground);
  Dig(w, Pit(1, 0, ground - 1.0f, 0));
  const float d = -0.75f;
  // The first row: (1 - 0.75) ground + 0.75 (ground + d); it hands what it lost to the second,
  // which keeps 0.75 of it.
  for (int32_t x = -2; x <= 2; ++x) EXPECT_EQ(w.Height(x, 0) - ground, 0.75f * d) << x;
  for (int32_t x : {-3, -1, 0, 2, 3}) EXPECT_EQ(w.Height(x, 1) - ground, -0.5625f * d) << x;
  EXPECT_EQ(ChangedCells(w, ground), 10);
  for (int32_t x = -4; x <= 4; ++x) EXPECT_EQ(w.Height(x, 2), ground) << x;
}

// Ground heights the terrain can hold below and above the pit: a low ground and a high one dig
// the same relief.
INSTANTIATE_TEST_SUITE_P(Grounds, PitReliefTest, ::testing::Values(2.0f, 100.0f));

TEST(Pit, PatternsAbove1DigTemplate0) {
  t_blast_world w(10.0f);
  Dig(w, Pit(7, 0, 9.0f, 0));
  EXPECT_EQ(ChangedCells(w, 10.0f), 9);
  EXPECT_EQ(w.Height(0, 0), 10.0f - 0.75f);
}

// Only the upper 3 x 3 of the orientation turns the template: a quarter turn about y makes its
// columns rows, and the fourth row is not a translation.
TEST(Pit, TheOrientationTurnsTheTemplate) {
  t_blast_world w(10.0f);
  t_pit_spec s = Pit(0, 5, 9.0f, -6);
  s.orientation = t_matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 100, 100, 1);
  w.coldet->dig_pit(&s);
  for (int32_t x = -1; x <= 1; ++x) {
    EXPECT_EQ(w.Height(5 + x, -6 + 1), 10.0f - 0.375f) << x;  // offset x = -1 turned to z = +1
    EXPECT_EQ(w.Height(5 + x, -6), 10.0f - 0.75f) << x;
    EXPECT_EQ(w.Height(5 + x, -6 - 1), 10.0f + 0.1875f) << x;  // offset x = +1 turned to z = -1
  }
  EXPECT_EQ(ChangedCells(w, 10.0f), 9);
}

// Outside mode 1 the pit paints five cells in the ground colour, sets the material disc and
// disturbs the flora; in mode 1 it only changes the heights.
class PitModeTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PitModeTest, PaintMaterialAndFloraOnlyOutsideMode1) {
  const uint32_t mode = GetParam();
  t_blast_world w(10.0f);
  SetMode(w.coldet, mode);
  SetMode(w.mat, 2);  // the materials log what they are asked to paint
  w.Script({0.5f, -1.0f, 1.5f, 0.25f, -2.0f, 2.0f, 0.0f, 0.0f, 1.0f, -1.5f});
  const float strongness = Dig(w, Pit(0, 3, 9.0f, 4, MAT_SAND));
  EXPECT_FLOAT_EQ(strongness, 0.01f);  // sand's
  EXPECT_EQ(w.Height(3, 4), 10.0f - 0.75f);
  const auto& log = w.mat->change_log();
  if (mode == 1) {
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(w.kind->spheres.empty());
    EXPECT_EQ(w.mat->get_material_map(nullptr)[(4 + 32) * 64 + 3 + 32], MAT_GRASS);
    return;
  }
  ASSERT_EQ(log.size(), 6u);
  // modulate(blend(unlit, lit, 0.5), scale2(sand 0xff657020, white)) = modulate(0xff508060, 0xffc9df3f)
  const uint32_t colour = 0xfe3e6f17;
  const float draws[5][2] = {{0.5f, -1.0f}, {1.5f, 0.25f}, {-2.0f, 2.0f}, {0.0f, 0.0f}, {1.0f, -1.5f}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(log[i].kind, 2u) << i;
    EXPECT_EQ(log[i].x, 3 + draws[i][1]) << i;  // x + r2, z + r1
    EXPECT_EQ(log[i].y, 9.0f) << i;
    EXPECT_EQ(log[i].z, 4 + draws[i][0]) << i;
    EXPECT_EQ(log[i].radius, 0.4f) << i;
    EXPECT_EQ(log[i].color, colour) << i;
  }
  EXPECT_EQ(log[5].kind, 0u);
  EXPECT_EQ(log[5].x, 3.0f);
  EXPECT_EQ(log[5].z, 4.0f);
  EXPECT_EQ(log[5].radius, 2.0f);
  EXPECT_EQ(log[5].id, uint32_t{MAT_SAND});
  EXPECT_EQ(w.mat->get_material_map(nullptr)[(4 + 32) * 64 + 3 + 32], MAT_SAND);
  ASSERT_EQ(w.kind->spheres.size(), 1u);
  const auto& f = w.kind->spheres[0];
  EXPECT_EQ(f.sphere.centre, t_vec3(3, 9, 4));
  EXPECT_EQ(f.sphere.radius, 2.0f);
  EXPECT_EQ(std::make_tuple(f.a, f.b, f.c, f.d), std::make_tuple(0.1f, 1.0f, 0.0f, 0u));
}

INSTANTIATE_TEST_SUITE_P(Modes, PitModeTest, ::testing::Values(0u, 1u, 2u, 3u));

// The result is the strongness of the pit's material; an id beyond the table digs grass.
struct t_material_case {
  const char* name;
  uint32_t id;
  float strongness;
  uint8_t ground;
};

class PitMaterialTest : public ::testing::TestWithParam<t_material_case> {};

TEST_P(PitMaterialTest, TheResultIsTheMaterialsStrongness) {
  t_blast_world w(10.0f);
  w.mat->get_material_map(nullptr)[32 * 64 + 32] = MAT_SNOW;
  EXPECT_FLOAT_EQ(Dig(w, Pit(0, 0, 9.0f, 0, GetParam().id)), GetParam().strongness);
  EXPECT_EQ(w.mat->get_material_map(nullptr)[32 * 64 + 32], GetParam().ground);
}

INSTANTIATE_TEST_SUITE_P(Materials, PitMaterialTest,
                         ::testing::Values(t_material_case{"Grass", MAT_GRASS, 0.1f, MAT_GRASS},
                                           t_material_case{"Sand", MAT_SAND, 0.01f, MAT_SAND},
                                           t_material_case{"Concrete", MAT_CONCRETE, 0.3f, MAT_CONCRETE},
                                           t_material_case{"BeyondTheTable", 15, 0.1f, MAT_GRASS},
                                           t_material_case{"LargestId", 0xffffffff, 0.1f, MAT_GRASS}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the pit log ------------------------------------------------------------------------------

std::vector<float> Heights(const t_blast_world& w) {
  std::vector<float> h;
  for (int32_t z = -32; z < 32; ++z)
    for (int32_t x = -32; x < 32; ++x) h.push_back(w.Height(x, z));
  return h;
}

TEST(PitLog, PackedInMode2ItReplaysInMode0ToTheSameHeights) {
  t_blast_world a(30.0f), b(30.0f);
  SetMode(a.coldet, 2);
  t_pit_spec turned = Pit(1, -7, 29.5f, 9, 99);
  turned.orientation = t_matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
  turned.word = 0xabcd;
  for (const t_pit_spec& s : {Pit(0, 3, 28.0f, 4, MAT_SAND), turned, Pit(0, 3.5f, 29.0f, 5.25f)}) a.coldet->dig_pit(&s);
  t_state_buffer buffer;
  EXPECT_EQ(SendState(a.coldet, MSG_PACK_STATE, &buffer), 0);
  ASSERT_EQ(buffer.size(), 4u + 3 * 88);
  uint32_t count = 0;
  std::memcpy(&count, buffer.bytes().data(), 4);
  EXPECT_EQ(count, 3u);
  // The record is the request, unchanged.
  uint32_t material = 0, word = 0;
  std::memcpy(&material, buffer.bytes().data() + 4 + 88 + 80, 4);
  std::memcpy(&word, buffer.bytes().data() + 4 + 88 + 84, 4);
  EXPECT_EQ(material, 99u);
  EXPECT_EQ(word, 0xabcdu);

  EXPECT_EQ(SendState(b.coldet, MSG_UNPACK_STATE, &buffer), 0);
  EXPECT_EQ(buffer.underruns(), 0);
  EXPECT_EQ(Heights(b), Heights(a));
  EXPECT_NE(ChangedCells(b, 30.0f), 0);
  EXPECT_EQ(b.kind->spheres.size(), 3u);
  // The sand pit's disc, where the later grass pit did not paint over it.
  EXPECT_EQ(b.mat->get_material_map(nullptr)[(3 + 32) * 64 + 2 + 32], MAT_SAND);
  const uint8_t* ma = a.mat->get_material_map(nullptr);
  const uint8_t* mb = b.mat->get_material_map(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(ma, ma + 64 * 64), std::vector<uint8_t>(mb, mb + 64 * 64));

  // Packing empties the log, and a replay is not logged again.
  t_state_buffer again;
  SendState(a.coldet, MSG_PACK_STATE, &again);
  EXPECT_EQ(again.size(), 0u);
  SetMode(b.coldet, 3);
  SendState(b.coldet, MSG_PACK_STATE, &again);
  EXPECT_EQ(again.size(), 0u);
}

TEST(PitLog, AnEmptyLogRoundTrips) {
  t_blast_world a(10.0f), b(10.0f);
  SetMode(a.coldet, 2);
  t_state_buffer buffer;
  EXPECT_EQ(SendState(a.coldet, MSG_PACK_STATE, &buffer), 0);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(SendState(b.coldet, MSG_UNPACK_STATE, &buffer), 0);
  EXPECT_EQ(ChangedCells(b, 10.0f), 0);
  EXPECT_TRUE(b.kind->spheres.empty());
}

// Only modes 2 and 3 log and pack; they never replay.
TEST(PitLog, OnlyARecordingWorldLogsAndOnlyTheOthersReplay) {
  t_blast_world w(10.0f);
  for (uint32_t mode : {0u, 1u}) {
    SetMode(w.coldet, mode);
    Dig(w, Pit(0, 0, 9.0f, 0));
    t_state_buffer b;
    SendState(w.coldet, MSG_PACK_STATE, &b);
    EXPECT_EQ(b.size(), 0u) << mode;
  }
  t_blast_world r(10.0f), other(10.0f);
  SetMode(r.coldet, 3);
  Dig(r, Pit(0, 0, 9.0f, 0));
  t_state_buffer b;
  SendState(r.coldet, MSG_PACK_STATE, &b);
  ASSERT_EQ(b.size(), 92u);
  SetMode(other.coldet, 2);
  SendState(other.coldet, MSG_UNPACK_STATE, &b);
  EXPECT_EQ(ChangedCells(other, 10.0f), 0);
}

// Received bytes: the replay digs no more pits than the bytes hold whole, stops at the first
// record cut short and leaves out a record with a number that is not finite.
struct t_replay_case {
  const char* name;
  uint32_t count;
  std::vector<t_pit_spec> records;
  size_t cut;  // bytes taken off the end
  size_t dug;
  std::vector<std::string> lines;  // what the service logs
};

class PitReplayTest : public ::testing::TestWithParam<t_replay_case> {};

TEST_P(PitReplayTest, TheReplayDigsOnlyWholeFiniteRecords) {
  const t_replay_case& c = GetParam();
  t_state_buffer in;
  in.write_dword(c.count);
  for (const t_pit_spec& s : c.records) in.write_bytes(&s, sizeof s);
  std::vector<uint8_t> bytes = in.bytes();
  bytes.resize(bytes.size() - c.cut);
  t_state_buffer buffer(bytes);
  t_blast_world w(10.0f);
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(SendState(w.coldet, MSG_UNPACK_STATE, &buffer), 0);
  core::SetLogSink({});
  EXPECT_EQ(w.kind->spheres.size(), c.dug);
  std::vector<std::string> own;
  for (const std::string& line : lines)
    if (line.rfind("i_coldet:coldet: ", 0) == 0) own.push_back(line.substr(17));
  EXPECT_EQ(own, c.lines);
}

const t_pit_spec PIT_A = Pit(0, 1, 9.0f, 1), PIT_B = Pit(1, -10, 9.0f, 10);
t_pit_spec WithNan() {
  t_pit_spec s = Pit(0, 5, 9.0f, 5);
  s.orientation.m[1][2] = std::nanf("");
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PitReplayTest,
    ::testing::Values(
        t_replay_case{"Whole", 2, {PIT_A, PIT_B}, 0, 2, {}},
        t_replay_case{"CutShort",
                      2,
                      {PIT_A, PIT_B},
                      44,
                      1,
                      {"pits: a replayed log of 2 pits holds only 1; the replay stops there"}},
        t_replay_case{"CountTooLarge",
                      0xffffffffu,
                      {PIT_A},
                      0,
                      1,
                      {"pits: a replayed log of 4294967295 pits holds only 1; the replay stops there"}},
        t_replay_case{"CountSmaller", 1, {PIT_A, PIT_B}, 0, 1, {}},
        t_replay_case{
            "CountOnly", 5, {}, 0, 0, {"pits: a replayed log of 5 pits holds only 0; the replay stops there"}},
        t_replay_case{"TornCount", 1, {}, 2, 0, {}},
        t_replay_case{"NotFinite",
                      3,
                      {PIT_A, WithNan(), PIT_B},
                      0,
                      2,
                      {"pits: pit 1 of a replayed log has a number that is not finite; skipped"}},
        t_replay_case{"InfiniteDepth",
                      2,
                      {Pit(0, 1, INFINITY, 1), PIT_B},
                      0,
                      1,
                      {"pits: pit 0 of a replayed log has a number that is not finite; skipped"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
