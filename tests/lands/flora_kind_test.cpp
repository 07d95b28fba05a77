// The flora kinds as the world uses them: plants placed on their generation step and marked in
// the clip map, segments blocked by standing plants through the clip map and the manager, and
// plants felled by spheres and part boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "i_clipman.h"
#include "i_floraman.h"
#include "i_generprior.h"
#include "land_fixture.h"
#include "mat_world.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_state_buffer.h"

namespace {

std::string KindData(uint32_t seed, uint32_t count, float radius, float height, float weight, uint32_t value,
                     uint32_t priority = 3600, const std::string& group = "flora") {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(s, 3);
  for (const char* n : {"i_landman:landman", "i_clipman:clipman", "i_generprior:generprior"}) WriteString(s, n);
  WriteString(s, group);
  WriteDword(s, seed);
  WriteDword(s, count);
  WriteFloat(s, radius);
  WriteFloat(s, height);
  WriteFloat(s, weight);
  WriteDword(s, value);
  WriteDword(s, priority);
  return s.str();
}

// The flora manager the clip map asks: forwards the segment tests to the world's manager and
// passes its bounds on only while bounded; it counts the cells asked.
class t_gate_floraman final : public i_floraman {
 public:
  t_gate_floraman(i_objman* man, i_floraman* real) : i_floraman(man, "i_floraman:floraman", OF_CACHED), m_real(real) {}
  int32_t affect_sphere(const t_sphere*, float, float, float, uint32_t) override { return 0; }
  int32_t affect_shape(const t_node_box*, const t_vec3*, float, h_unit*, uint32_t) override { return 0; }
  int32_t test_segment(t_flora_query* q) override {
    ++asked;
    return m_real->test_segment(q);
  }
  int32_t get_bounds(t_flora_bounds* b) override { return bounded ? m_real->get_bounds(b) : 1; }
  bool bounded = true;
  int asked = 0;

 private:
  i_floraman* m_real;
};

struct t_flora_kind_world : t_land_world {
  h_landman* land;
  i_clipman* clip;
  i_floraman* flora;
  t_gate_floraman* gate = nullptr;
  std::vector<h_object*> kinds;

  // Flat ground 3 m high on a 256 map; the kinds given as creation data. Gated, the clip map
  // asks the world's manager through a t_gate_floraman.
  explicit t_flora_kind_world(const std::vector<std::string>& kind_data, bool gated = false) {
    land = Land();
    const float scale = 0.01f;
    land->set_map(256, scale, std::vector<uint16_t>(256 * 256, 300));
    Create("i_generprior", "generprior");
    clip = dynamic_cast<i_clipman*>(Create("i_clipman", "clipman"));
    flora = dynamic_cast<i_floraman*>(Create("i_floraman", gated ? "real" : "floraman"));
    if (gated) {
      gate = new t_gate_floraman(&man, flora);
      man.AddToGroup(gate, nullptr);
    }
    int n = 0;
    for (const std::string& data : kind_data) {
      kinds.push_back(Create("i_floraeff", "kind" + std::to_string(n++), &data));
    }
    clip->Message(MSG_LINK, nullptr);
    flora->Message(MSG_LINK, nullptr);
    for (h_object* k : kinds) k->Message(MSG_LINK, nullptr);
    h_object* gp = nullptr;
    man.FindObject("i_generprior:generprior", &gp);
    dynamic_cast<i_generprior*>(gp)->generate();
  }

  // The marked cells, as the integer coordinate of their first corner.
  std::vector<std::pair<int32_t, int32_t>> Marked() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const t_clip_rect all{-128, -128, 127, 127};
    clip->enum_cells(
        &all,
        [](void* user, int32_t x, int32_t z, uint32_t) {
          if ((x & 1) == 0 && (z & 1) == 0)
            static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->push_back({x, z});
        },
        &out, CLIP_MATCH_ANY, 1);
    return out;
  }

  // Sweeps segments at height y (2 m above the ground) across the cell along x until one is
  // blocked.
  bool FindPlant(std::pair<int32_t, int32_t> cell, t_flora_query* hit, float y = 5.0f) {
    for (float dz = -0.6f; dz < 2.6f; dz += 0.05f) {
      t_flora_query q;
      q.mode = 1;
      q.from = t_vec3(float(cell.first) - 5.0f, y, float(cell.second) + dz);
      q.to = t_vec3(float(cell.first) + 7.0f, y, float(cell.second) + dz);
      if (clip->trace_segment(&q) == 0) {
        *hit = q;
        return true;
      }
    }
    return false;
  }
};

TEST(FloraKindTest, PlantsArePlacedAndMarkedAfterTheClipMapIsBuilt) {
  t_flora_kind_world w({KindData(7, 300, 0.3f, 12, 1.0f, 1)});
  const auto marked = w.Marked();
  // Nearly every plant has a 2 x 2 cell of its own on 128 x 128 cells.
  EXPECT_GT(marked.size(), 270u);
  EXPECT_LE(marked.size(), 300u);
  // The same seed places the same plants.
  t_flora_kind_world again({KindData(7, 300, 0.3f, 12, 1.0f, 1)});
  EXPECT_EQ(again.Marked(), marked);
  t_flora_kind_world other({KindData(8, 300, 0.3f, 12, 1.0f, 1)});
  EXPECT_NE(other.Marked(), marked);
}

TEST(FloraKindTest, SegmentThroughATreeIsReportedWithItsWeight) {
  t_flora_kind_world w({KindData(7, 300, 0.3f, 12, 1.0f, 1), KindData(9, 300, 0.5f, 1.5f, 0.6f, 2)});
  int trees = 0, bushes = 0;
  for (const auto& cell : w.Marked()) {
    t_flora_query hit;
    if (!w.FindPlant(cell, &hit)) continue;
    EXPECT_EQ(hit.kind, 5u);
    EXPECT_NEAR(hit.distance, (hit.point - hit.from).length(), 1e-4f);
    EXPECT_NEAR(hit.point.y, 5.0f, 1e-4f);
    if (hit.weight == 1.0f) ++trees;
    // Bushes are 1.5 m high on 3 m ground: a segment at 5 m passes over them, even where they share
    // a cell with a tree.
    if (hit.weight == 0.6f) ++bushes;
    if (trees > 20) break;
  }
  EXPECT_GT(trees, 20);
  EXPECT_EQ(bushes, 0);
  // Low over the ground the bushes answer too, with their own weight.
  t_flora_kind_world low({KindData(9, 300, 0.5f, 1.5f, 0.6f, 2)});
  const auto cells = low.Marked();
  ASSERT_FALSE(cells.empty());
  t_flora_query hit;
  ASSERT_TRUE(low.FindPlant(cells[0], &hit, 3.5f));
  EXPECT_EQ(hit.weight, 0.6f);
  EXPECT_FALSE(low.FindPlant(cells[0], &hit, 4.6f));
}

// The clip map asks no cell where the segment runs clear of every plant's top and reach; the
// answers stay those of the walk that asks every marked cell: low through the plants, rising
// out of them like a sun ray, coming down into them, and high above them.
TEST(FloraKindTest, SegmentsClearOfThePlantsAskNothingAndKeepTheirAnswers) {
  // Trees 12 m high and bushes 1.5 m high on ground 3 m high: nothing reaches above 15 m.
  t_flora_kind_world w({KindData(7, 300, 0.3f, 12, 1.0f, 1), KindData(9, 300, 0.5f, 1.5f, 0.6f, 2)}, true);
  t_flora_bounds bounds;
  ASSERT_EQ(w.flora->get_bounds(&bounds), 0);
  EXPECT_FLOAT_EQ(bounds.top, 15.0f);
  const auto marked = w.Marked();
  ASSERT_GT(marked.size(), 40u);
  struct t_shape {
    const char* name;
    t_vec3 from, to;  // relative to the cell
    bool high;        // entirely above the plants
  };
  const t_shape shapes[] = {
      {"low across", {-5, 5, 0.5f}, {7, 5, 0.5f}, false},
      {"bush height", {-5, 3.8f, 1.0f}, {7, 3.8f, 1.2f}, false},
      {"rising like a sun ray", {-3, 3.5f, 0.8f}, {150, 400, 60}, false},
      {"coming down", {-120, 300, 0.6f}, {2, 4, 0.6f}, false},
      {"straight down", {0.5f, 200, 0.5f}, {0.5f, 0, 0.5f}, false},
      {"high across", {-60, 40, 0.5f}, {60, 40, 1.5f}, true},
      {"high and climbing", {-30, 17, -10}, {400, 500, 90}, true},
  };
  int hits = 0;
  for (const t_shape& shape : shapes) {
    for (size_t i = 0; i < 40; ++i) {
      SCOPED_TRACE(std::string(shape.name) + " at cell " + std::to_string(i));
      const t_vec3 at(float(marked[i].first), 0, float(marked[i].second));
      t_flora_query all, bounded;
      all.from = bounded.from = at + shape.from;
      all.to = bounded.to = at + shape.to;
      all.mode = bounded.mode = 1;
      w.gate->bounded = false;
      const int32_t expected = w.clip->trace_segment(&all);
      w.gate->bounded = true;
      w.gate->asked = 0;
      ASSERT_EQ(w.clip->trace_segment(&bounded), expected);
      if (shape.high) {
        EXPECT_EQ(w.gate->asked, 0);
      }
      if (expected != 0) continue;
      ++hits;
      EXPECT_EQ(bounded.weight, all.weight);
      EXPECT_EQ(bounded.kind, all.kind);
      EXPECT_EQ(bounded.point, all.point);
      EXPECT_EQ(bounded.distance, all.distance);
    }
  }
  EXPECT_GT(hits, 20);
}

TEST(FloraKindTest, SpheresAndPartBoxesFellWhatTheyReach) {
  t_flora_kind_world w({KindData(7, 300, 0.3f, 12, 1.0f, 1)});
  const auto marked = w.Marked();
  std::vector<t_flora_query> found;
  for (const auto& cell : marked) {
    t_flora_query hit;
    if (w.FindPlant(cell, &hit)) found.push_back(hit);
    if (found.size() == 2) break;
  }
  ASSERT_EQ(found.size(), 2u);
  auto blocked = [&](const t_flora_query& q0) {
    t_flora_query q;
    q.from = q0.from;
    q.to = q0.to;
    return w.clip->trace_segment(&q) == 0;
  };
  // A pit 3 m away leaves the tree; one at its foot fells it.
  const t_sphere far{found[0].point + t_vec3(0, -1, 3.5f), 2.0f};
  w.flora->affect_sphere(&far, 0.1f, 1.0f, 0, 0);
  EXPECT_TRUE(blocked(found[0]));
  const t_sphere near{found[0].point + t_vec3(0, -1, 0), 2.0f};
  w.flora->affect_sphere(&near, 0.1f, 1.0f, 0, 0);
  EXPECT_FALSE(blocked(found[0]));
  // A vehicle's part box driven over the second tree.
  t_node_box box{};
  box.position = found[1].point;
  box.half_extents = t_vec3(1.5f, 1.0f, 3.0f);
  box.matrix = t_matrix();
  const t_vec3 v(0, 0, 5);
  EXPECT_TRUE(blocked(found[1]));
  w.flora->affect_shape(&box, &v, 12000, nullptr, 0);
  EXPECT_FALSE(blocked(found[1]));
}

TEST(FloraKindTest, ParametersSaveAndJoinTheGroup) {
  t_land_world world;
  const std::string data = KindData(0xbeef, 12, 0.4f, 8, 0.6f, 3, 4000, "shrubs");
  h_object* kind = world.Create("i_floraeff", "bushes", &data);
  ASSERT_NE(dynamic_cast<i_floraeff*>(kind), nullptr);
  EXPECT_EQ(world.man.FindObject("i_floraeff:bushes, shrubs", nullptr), 0);
  int32_t result = -1;
  EXPECT_EQ(SavedBytes(kind, &result), data);
  EXPECT_EQ(result, 0);
  h_object* fresh = world.Create("i_floraeff", "main");
  EXPECT_EQ(world.man.FindObject("i_floraeff:main, flora", nullptr), 0);
  // Asked before it has placed anything, a kind blocks nothing.
  t_flora_query q;
  q.to = t_vec3(10, 0, 0);
  EXPECT_EQ(dynamic_cast<i_floraeff*>(fresh)->test_segment(&q), 1);
}

}  // namespace

// A part box fells the plant it stands on wherever that plant lies: inside the map, by its
// edges, and seen from a copy of the ground across the edge (the ground wraps). A box as wide as
// the map fells every plant it covers.
TEST(FloraKindTest, PartBoxesFellThePlantsTheyReachAcrossTheMapAndItsEdges) {
  t_flora_kind_world w({KindData(11, 600, 0.3f, 12, 1.0f, 1)});
  std::vector<t_flora_query> found;
  int by_edge = 0;
  for (const auto& cell : w.Marked()) {
    t_flora_query hit;
    if (!w.FindPlant(cell, &hit)) continue;
    found.push_back(hit);
    if (std::abs(cell.first) > 120 || std::abs(cell.second) > 120) ++by_edge;
  }
  ASSERT_GT(found.size(), 100u);
  ASSERT_GT(by_edge, 3);
  // Whether the plant found first on the segment still stands there (another may stand behind it).
  auto standing = [&](const t_flora_query& q0) {
    t_flora_query q;
    q.from = q0.from;
    q.to = q0.to;
    q.mode = 1;
    return w.clip->trace_segment(&q) == 0 && q.distance <= q0.distance + 1e-4f;
  };
  const t_vec3 copies[] = {{0, 0, 0}, {256, 0, 0}, {0, 0, -256}, {-256, 0, 256}};
  const t_vec3 v(0, 0, 5);
  size_t felled = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    if (!standing(found[i])) continue;  // a neighbour's box took it already
    t_node_box box{};
    box.position = found[i].point + copies[i % std::size(copies)];
    box.half_extents = t_vec3(0.05f, 1.0f, 0.05f);
    box.matrix = t_matrix();
    EXPECT_EQ(w.flora->affect_shape(&box, &v, 12000, nullptr, 0), 0) << "plant " << i;
    EXPECT_FALSE(standing(found[i])) << "plant " << i;
    ++felled;
  }
  EXPECT_GT(felled, 100u);
  // The rest, by one box over the whole map.
  t_flora_kind_world whole({KindData(11, 600, 0.3f, 12, 1.0f, 1)});
  t_node_box all{};
  all.position = t_vec3(0, 5, 0);
  all.half_extents = t_vec3(200, 10, 200);
  all.matrix = t_matrix();
  EXPECT_EQ(whole.flora->affect_shape(&all, &v, 12000, nullptr, 0), 0);
  for (const t_flora_query& q : found) {
    t_flora_query again;
    again.from = q.from;
    again.to = q.to;
    again.mode = 1;
    EXPECT_NE(whole.clip->trace_segment(&again), 0) << "at " << q.point.x << ", " << q.point.z;
  }
}

// Bounds that a kind clears hold no box that fells one of its plants: over the whole map and across
// its edges (the ground wraps), boxes at the bounds' corners and middle, turned and tilted, with
// half extents as long as the reach, fell nothing. Bounds near plants are not cleared.
TEST(FloraKindTest, BoundsTheKindClearsHoldNoBoxThatFellsAPlant) {
  t_flora_kind_world w({KindData(11, 600, 0.3f, 12, 1.0f, 1)});
  auto* kind = dynamic_cast<i_floraeff*>(w.kinds.at(0));
  ASSERT_NE(kind, nullptr);
  const t_vec3 v(0, 0, 5);
  const float reach = 2.0f;
  const t_vec3 shape(1.2f, 0.8f, 1.4f);
  const t_vec3 half = shape * (reach / shape.length() * 0.999f);
  int cleared = 0, refused = 0, turn = 0;
  for (float x = -140.0f; x < 140.0f; x += 3.7f) {
    for (float z = -140.0f; z < 140.0f; z += 4.3f) {
      const t_vec3 lo(x, 2.0f, z), hi(x + 3.0f, 4.0f, z + 5.0f);
      int32_t answer = 7;
      if (kind->shape_clear(&lo, &hi, reach, &answer) != 0) {
        EXPECT_EQ(answer, 7);
        ++refused;
        continue;
      }
      ++cleared;
      EXPECT_EQ(answer, 1);
      const t_vec3 places[] = {lo, hi, t_vec3(lo.x, 3.0f, hi.z), t_vec3(hi.x, 3.0f, lo.z), (lo + hi) * 0.5f};
      for (const t_vec3& p : places) {
        t_node_box box{};
        box.position = p;
        box.half_extents = half;
        matrix_rotation_yaw_pitch_roll(&box.matrix, 0.7f * static_cast<float>(turn++), 0.1f, -0.05f);
        EXPECT_EQ(kind->affect_shape(&box, &v, 12000, nullptr, 0), 1) << "at " << p.x << ", " << p.z;
      }
    }
  }
  EXPECT_GT(cleared, 200);
  EXPECT_GT(refused, 200);
  // Bounds that are not finite are not cleared.
  const t_vec3 lo(0, 0, 0), nan_hi(std::nanf(""), 0, 0);
  int32_t answer = 7;
  EXPECT_EQ(kind->shape_clear(&lo, &nan_hi, reach, &answer), 1);
}

namespace flora_kind_state {

std::vector<uint8_t> Pack(h_object* o) {
  t_state_buffer buffer;
  SendState(o, MSG_PACK_STATE, &buffer);
  return buffer.bytes();
}

void Unpack(h_object* o, const std::vector<uint8_t>& bytes) {
  t_state_buffer buffer(bytes);
  SendState(o, MSG_UNPACK_STATE, &buffer);
}

// Which of the plants found stand, as the clip map's segments meet them.
std::vector<bool> Standing(t_flora_kind_world& w, const std::vector<t_flora_query>& found) {
  std::vector<bool> out;
  for (const t_flora_query& q0 : found) {
    t_flora_query q;
    q.from = q0.from;
    q.to = q0.to;
    q.mode = 1;
    out.push_back(w.clip->trace_segment(&q) == 0 && q.distance <= q0.distance + 1e-4f);
  }
  return out;
}

// The host's kinds tell which plants fell, in the order they fell; a follower's kinds fell the
// same ones, also from a later record after a missed one, and a record cut short or naming
// plants past the kind's fells only what it holds whole and known.
TEST(FloraKindStateTest, FollowersFellThePlantsTheHostsKindsTell) {
  const std::string data = KindData(11, 600, 0.3f, 12, 1.0f, 1);
  t_flora_kind_world host({data}), player({data}), late({data});
  SetMode(host.kinds[0], 2);
  SetMode(player.kinds[0], 1);
  SetMode(late.kinds[0], 1);
  std::vector<t_flora_query> found;
  for (const auto& cell : host.Marked()) {
    t_flora_query hit;
    if (host.FindPlant(cell, &hit)) found.push_back(hit);
    if (found.size() == 40) break;
  }
  ASSERT_EQ(found.size(), 40u);
  const std::vector<bool> all_standing = Standing(host, found);
  EXPECT_EQ(Pack(host.kinds[0]), std::vector<uint8_t>(4, 0)) << "nothing fallen: a count of 0";

  // A pit fells the first ten, a part box the next ten, each packed after it.
  for (size_t i = 0; i < 10; ++i) {
    const t_sphere pit{found[i].point + t_vec3(0, -1, 0), 0.5f};
    host.flora->affect_sphere(&pit, 0.1f, 1.0f, 0, 0);
  }
  const std::vector<uint8_t> first = Pack(host.kinds[0]);
  for (size_t i = 10; i < 20; ++i) {
    t_node_box box{};
    box.position = found[i].point;
    box.half_extents = t_vec3(0.05f, 1.0f, 0.05f);
    box.matrix = t_matrix();
    const t_vec3 v(0, 0, 5);
    host.flora->affect_shape(&box, &v, 12000, nullptr, 0);
  }
  const std::vector<uint8_t> second = Pack(host.kinds[0]);
  const std::vector<bool> after = Standing(host, found);
  ASSERT_NE(after, all_standing);
  uint32_t count = 0;
  std::memcpy(&count, second.data(), 4);
  EXPECT_EQ(second.size(), 4u + 4u * count);
  EXPECT_TRUE(std::equal(first.begin() + 4, first.end(), second.begin() + 4)) << "the list only grows";

  Unpack(player.kinds[0], first);
  Unpack(player.kinds[0], second);
  EXPECT_EQ(Standing(player, found), after);
  Unpack(late.kinds[0], second);  // the first record was missed
  EXPECT_EQ(Standing(late, found), after);

  // A follower's own pack is empty, and the host takes no record.
  EXPECT_TRUE(Pack(player.kinds[0]).empty());
  std::vector<uint8_t> none(8, 0);
  none[0] = 1;
  Unpack(host.kinds[0], none);
  EXPECT_EQ(Standing(host, found), after);

  // Records from outside against a clean record of the plants in them that the kind has.
  auto record = [](uint32_t count, const std::vector<uint32_t>& plants) {
    std::vector<uint8_t> bytes(4 + 4 * plants.size());
    std::memcpy(bytes.data(), &count, 4);
    if (!plants.empty()) std::memcpy(bytes.data() + 4, plants.data(), 4 * plants.size());
    return bytes;
  };
  // Two plants of the host's list that are among those found (a pit may fell a neighbour too).
  std::vector<uint32_t> seen;
  for (uint32_t n = 0; n < count && seen.size() < 2; ++n) {
    uint32_t plant = 0;
    std::memcpy(&plant, second.data() + 4 + 4 * n, 4);
    t_flora_kind_world probe({data});
    SetMode(probe.kinds[0], 1);
    Unpack(probe.kinds[0], record(1, {plant}));
    if (Standing(probe, found) != all_standing) seen.push_back(plant);
  }
  ASSERT_EQ(seen.size(), 2u);
  const uint32_t p0 = seen[0], p1 = seen[1];
  struct t_case {
    const char* name;
    uint32_t count;
    std::vector<uint32_t> plants;
    std::vector<uint32_t> known;
  };
  const t_case cases[] = {
      {"a count beyond the bytes fells what is there", 1000, {p0}, {p0}},
      {"a plant past the kind's is skipped", 2, {0xFFFFFFFFu, p1}, {p1}},
      {"a plant told twice falls once", 3, {p0, p1, p0}, {p0, p1}},
      {"an empty record fells nothing", 0, {}, {}},
  };
  for (const t_case& c : cases) {
    t_flora_kind_world w({data}), clean({data});
    SetMode(w.kinds[0], 1);
    SetMode(clean.kinds[0], 1);
    Unpack(w.kinds[0], record(c.count, c.plants));
    Unpack(clean.kinds[0], record(static_cast<uint32_t>(c.known.size()), c.known));
    EXPECT_EQ(Standing(w, found), Standing(clean, found)) << c.name;
    EXPECT_EQ(Standing(w, found) == all_standing, c.known.empty()) << c.name;
  }
}

// A kind keeps the plants near the bounds it was last asked about, and the boxes asked next test
// those alone when they lie within the bounds: every box, within the bounds or not, with half
// extents as long as the reach or longer, fells the plants it fells without the bounds asked
// first, in the same order, across the map and its wrapping edges.
TEST(FloraKindStateTest, BoxesAfterTheKindsBoundsFellWhatTheyFellAlone) {
  const std::string data = KindData(5, 4000, 0.4f, 12, 1.0f, 1);
  t_flora_kind_world asked({data}), alone({data});
  SetMode(asked.kinds[0], 2);
  SetMode(alone.kinds[0], 2);
  auto* kind = dynamic_cast<i_floraeff*>(asked.kinds[0]);
  auto* plain = dynamic_cast<i_floraeff*>(alone.kinds[0]);
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(plain, nullptr);
  const t_vec3 v(0, 0, 5);
  const float reach = 2.5f;
  const t_vec3 shape(1.2f, 0.8f, 2.4f);
  const t_vec3 half = shape * (reach / shape.length() * 0.999f);
  int refused = 0, turn = 0, unit = 0;
  for (float x = -140.0f; x < 140.0f; x += 9.1f) {
    for (float z = -140.0f; z < 140.0f; z += 11.3f) {
      const t_vec3 lo(x, 2.0f, z), hi(x + 6.0f, 4.0f, z + 3.0f);
      // Every other unit's bounds are asked a little off, so that some of its boxes lie outside.
      const t_vec3 shift = (unit++ % 2) ? t_vec3(1.5f, 0, 1.0f) : t_vec3();
      const t_vec3 lo_asked = lo + shift, hi_asked = hi + shift;
      int32_t answer = 7;
      refused += kind->shape_clear(&lo_asked, &hi_asked, reach, &answer) != 0;
      const t_vec3 places[] = {
          lo, hi, t_vec3(lo.x, 3.0f, hi.z), t_vec3(hi.x, 3.0f, lo.z), (lo + hi) * 0.5f, hi + t_vec3(3.0f, 0, 0)};
      for (const t_vec3& p : places) {
        for (const float scale : {1.0f, 1.6f}) {
          t_node_box box{};
          box.position = p;
          box.half_extents = half * scale;
          matrix_rotation_yaw_pitch_roll(&box.matrix, 0.7f * static_cast<float>(turn++), 0.1f, -0.05f);
          EXPECT_EQ(kind->affect_shape(&box, &v, 12000, nullptr, 0), plain->affect_shape(&box, &v, 12000, nullptr, 0))
              << "at " << p.x << ", " << p.z;
        }
      }
    }
  }
  EXPECT_GT(refused, 100);
  const std::vector<uint8_t> fallen = Pack(asked.kinds[0]);
  uint32_t count = 0;
  ASSERT_GE(fallen.size(), 4u);
  std::memcpy(&count, fallen.data(), 4);
  EXPECT_GT(count, 200u);
  EXPECT_EQ(fallen, Pack(alone.kinds[0])) << "the same plants, in the same order";
}

}  // namespace flora_kind_state
