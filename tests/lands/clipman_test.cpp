// The clip map: its grid over the terrain, the cell operations by world coordinates, the segment
// walk that asks the flora manager, and its parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>

#include "h_except.h"
#include "i_clipman.h"
#include "i_floraman.h"
#include "i_generprior.h"
#include "land_fixture.h"
#include "log.h"
#include "saved_bytes.h"
#include "streams.h"

namespace {

// A flora manager that records the cells it is asked about and answers from a script.
class t_script_floraman final : public i_floraman {
 public:
  explicit t_script_floraman(i_objman* man) : i_floraman(man, "i_floraman:floraman", OF_CACHED) {}
  int32_t affect_sphere(const t_sphere*, float, float, float, uint32_t) override { return 0; }
  int32_t affect_shape(const t_node_box*, const t_vec3*, float, h_unit*, uint32_t) override { return 0; }
  int32_t test_segment(t_flora_query* q) override {
    asked.push_back({q->cell_x, q->cell_z});
    const size_t n = asked.size() - 1;
    const float w = n < weights.size() ? weights[n] : 0.0f;
    if (w < 0.0f) return 1;
    q->weight = w;
    q->kind = FLORA_KIND;
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> asked;
  std::vector<float> weights;  // per call: the weight written (answer 0), or negative for answer 1
};

std::string SaveBytes(h_object* o) {
  int32_t result = -1;
  std::string bytes = SavedBytes(o, &result);
  EXPECT_EQ(result, 0);
  return bytes;
}

std::string ClipData(uint32_t shift, uint32_t priority, const std::string& flora = "i_floraman:floraman") {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(s, 3);
  WriteString(s, "i_landman:landman");
  WriteString(s, "i_generprior:generprior");
  WriteString(s, flora);
  WriteDword(s, shift);
  WriteDword(s, priority);
  return s.str();
}

// A clip map over a flat terrain of the given size, linked to a scripted flora manager.
struct t_clip_world : t_land_world {
  h_landman* land;
  t_script_floraman* flora;
  i_clipman* clip;

  explicit t_clip_world(uint32_t size = 1024, uint32_t shift = 1, bool with_map = true) {
    land = Land();
    if (with_map) land->set_map(size, 1.0f, std::vector<uint16_t>(size_t(size) * size, 0));
    Create("i_generprior", "generprior");
    flora = new t_script_floraman(&man);
    man.AddToGroup(flora, nullptr);
    const std::string data = ClipData(shift, 3500);
    clip = dynamic_cast<i_clipman*>(Create("i_clipman", "clipman", &data));
    clip->Message(MSG_LINK, nullptr);
  }
  uint8_t Cell(float x, float z) {
    t_vec3 p(x, 0, z);
    uint8_t v = 0;
    clip->get_cells(&p, &v, 1);
    return v;
  }
};

TEST(ClipMapTest, GridIsTheTerrainDividedByTwoToTheShift) {
  t_clip_world w;
  int32_t size = -1;
  const uint8_t* grid = w.clip->get_clip_map(&size);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(size, 512);
  t_vec3 p[2] = {{3.7f, 9.0f, 5.2f}, {-3.7f, 1.0f, -0.5f}};
  EXPECT_EQ(w.clip->snap_to_cells(p, 2), 2);
  EXPECT_EQ(p[0], t_vec3(3.0f, 9.0f, 5.0f));
  // Truncated toward zero, then the cell's lower corner plus half a cell, without wrapping.
  EXPECT_EQ(p[1], t_vec3(-3.0f, 1.0f, 1.0f));
  EXPECT_EQ(w.clip->snap_to_cells(nullptr, 5), 2);
}

TEST(ClipMapTest, ShiftIsTakenModulo32AndNeverLeavesTheMapWithoutCells) {
  struct t_case {
    uint32_t shift;
    int32_t cells, cell_size;
  } cases[] = {{0, 64, 1}, {1, 32, 2}, {33, 32, 2}, {6, 1, 64}, {7, 1, 64}, {31, 1, 64}, {32, 64, 1}};
  for (const t_case& c : cases) {
    t_clip_world w(64, c.shift);
    int32_t size = 0;
    ASSERT_NE(w.clip->get_clip_map(&size), nullptr) << c.shift;
    EXPECT_EQ(size, c.cells) << c.shift;
    EXPECT_EQ(w.clip->snap_to_cells(nullptr, 0), c.cell_size) << c.shift;
    // Every coordinate still lands in the grid.
    t_vec3 far(1e6f, 0, -1e6f);
    EXPECT_EQ(w.clip->stamp_cells(&far, 9, 1), 1) << c.shift;
  }
}

TEST(ClipMapTest, ADividerThatLeavesNoCellIsLoggedAndReplaced) {
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  {
    t_clip_world w(64, 9);
    int32_t size = 0;
    w.clip->get_clip_map(&size);
    EXPECT_EQ(size, 1);
  }
  core::SetLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "i_clipman:clipman: clip map: a scale divider of 9 leaves no cell on a map of 64; 6 is used");
}

TEST(ClipMapTest, CellsWrapAroundTheMap) {
  t_clip_world w;
  t_vec3 p(10.5f, 0, 20.9f);
  ASSERT_EQ(w.clip->stamp_cells(&p, 4, 1), 1);
  EXPECT_EQ(w.Cell(11.9f, 21.0f), 4);                // the same 2 x 2 cell
  EXPECT_EQ(w.Cell(10.0f + 1024, 20.0f - 2048), 4);  // a map away
  EXPECT_EQ(w.Cell(12.0f, 20.0f), 0);
  // Negative coordinates wrap through the mask: -1 lies in the last cell, -0.5 truncates to 0.
  t_vec3 corner(-1.0f, 0, -1.0f);
  w.clip->stamp_cells(&corner, 6, 1);
  EXPECT_EQ(w.Cell(1023.0f, 1022.0f), 6);
  EXPECT_EQ(w.Cell(-0.5f, -0.5f), 0);
  EXPECT_EQ(w.clip->get_clip_map(nullptr)[511 * 512 + 511], 6);
}

TEST(ClipMapTest, StampWritesOnlyEmptyCellsAndZeroClearsEvery) {
  t_clip_world w;
  t_vec3 a(0, 0, 0), both[2] = {{0, 0, 0}, {100, 0, 100}};
  EXPECT_EQ(w.clip->stamp_cells(&a, 3, 1), 1);
  EXPECT_EQ(w.clip->stamp_cells(&a, 7, 1), 0);  // holds 3: left, not counted
  EXPECT_EQ(w.Cell(0, 0), 3);
  EXPECT_EQ(w.clip->stamp_cells(both, 0x105, 2), 1);  // the low byte of the value
  EXPECT_EQ(w.Cell(100, 100), 5);
  EXPECT_EQ(w.clip->stamp_cells(both, 0, 2), 2);  // clears and counts every point
  EXPECT_EQ(w.clip->stamp_cells(both, 0, 2), 2);
  EXPECT_EQ(w.Cell(0, 0), 0);
  EXPECT_EQ(w.Cell(100, 100), 0);
}

TEST(ClipMapTest, RectanglesVisitEveryIntegerCoordinate) {
  t_clip_world w;
  const t_clip_rect fill{4, 4, 5, 7};  // two cells: (2, 2) and (2, 3)
  EXPECT_EQ(w.clip->fill_rect(&fill, 0x309), 0);
  EXPECT_EQ(w.Cell(4, 6), 9);
  EXPECT_EQ(w.Cell(6, 6), 0);

  struct t_seen {
    std::vector<std::array<int32_t, 3>> calls;
  } seen;
  auto record = [](void* user, int32_t x, int32_t z, uint32_t v) {
    static_cast<t_seen*>(user)->calls.push_back({x, z, int32_t(v)});
  };
  const t_clip_rect rects[2] = {{2, 4, 7, 5}, {4, 6, 4, 6}};
  EXPECT_EQ(w.clip->enum_cells(rects, record, &seen, CLIP_MATCH_ANY, 2), 0);
  // Cell (2, 2) four times, rows outer, then one coordinate of cell (2, 3).
  const std::vector<std::array<int32_t, 3>> expected = {{4, 4, 9}, {5, 4, 9}, {4, 5, 9}, {5, 5, 9}, {4, 6, 9}};
  EXPECT_EQ(seen.calls, expected);
  seen.calls.clear();
  EXPECT_EQ(w.clip->enum_cells(rects, record, &seen, 0, 1), 0);  // the empty cells of the first
  EXPECT_EQ(seen.calls.size(), 8u);
  seen.calls.clear();
  EXPECT_EQ(w.clip->enum_cells(rects, record, &seen, 3, 2), 1);  // nothing holds 3
  EXPECT_TRUE(seen.calls.empty());
  EXPECT_EQ(w.clip->enum_cells(rects, nullptr, nullptr, 9, 2), 0);

  EXPECT_EQ(w.clip->any_set_in_rects(rects, 2), 1);
  const t_clip_rect empty[2] = {{6, 6, 20, 20}, {9, 9, 8, 9}};  // the second holds no coordinate
  EXPECT_EQ(w.clip->any_set_in_rects(empty, 2), 0);
  const t_clip_rect wrapped{1028, 4, 1028, 4};
  EXPECT_EQ(w.clip->any_set_in_rects(&wrapped, 1), 1);
}

TEST(ClipMapTest, SegmentAsksTheFloraAtMarkedCellsWithRoundedCoordinates) {
  t_clip_world w;
  t_vec3 marks[2] = {{10, 0, 0}, {20, 0, 0}};
  w.clip->stamp_cells(marks, 1, 2);
  w.flora->weights = {0.0f, 1.0f};  // the first cell answers 0 without weight: the walk goes on
  t_flora_query q;
  q.from = t_vec3(0.4f, 5, 0.6f);
  q.to = t_vec3(40.4f, 5, 0.6f);
  q.weight = 9;
  EXPECT_EQ(w.clip->trace_segment(&q), 0);
  const std::vector<std::pair<int32_t, int32_t>> asked = {{10, 1}, {20, 1}};
  EXPECT_EQ(w.flora->asked, asked);
  EXPECT_EQ(q.cell_x, 20);
  EXPECT_EQ(q.weight, 1.0f);

  // A manager that answers 1 everywhere: the whole segment is walked, the answer is 1.
  w.flora->asked.clear();
  w.flora->weights = {-1.0f, -1.0f};
  EXPECT_EQ(w.clip->trace_segment(&q), 1);
  EXPECT_EQ(w.flora->asked.size(), 2u);
  EXPECT_EQ(q.weight, 0.0f);
  EXPECT_EQ(q.kind, 0u);
}

TEST(ClipMapTest, SegmentsThatCannotBeWalkedAskNothing) {
  t_clip_world w;
  t_vec3 mark(0, 0, 0);
  w.clip->stamp_cells(&mark, 1, 1);
  w.flora->weights = {1.0f, 1.0f, 1.0f};
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const t_vec3 ends[] = {{0, 0, 0}, {inf, 0, 0}, {0, nan, 0}, {-inf, inf, 0}};
  for (const t_vec3& to : ends) {
    t_flora_query q;
    q.to = to;
    q.weight = 3;
    EXPECT_EQ(w.clip->trace_segment(&q), 1);
    EXPECT_EQ(q.weight, 0.0f);
  }
  EXPECT_TRUE(w.flora->asked.empty());
  // Without a flora manager no segment meets flora.
  w.man.RemoveObject(w.flora, nullptr);
  w.clip->Message(MSG_LINK, nullptr);
  t_flora_query q;
  q.to = t_vec3(4, 0, 0);
  EXPECT_EQ(w.clip->trace_segment(&q), 1);
}

TEST(ClipMapTest, WithoutATerrainSizeThereAreNoCellsUntilItHasOne) {
  t_clip_world w(1024, 1, false);
  int32_t size = -1;
  t_vec3 p(1, 0, 1);
  uint8_t v = 77;
  const t_clip_rect r{0, 0, 3, 3};
  EXPECT_EQ(w.clip->get_clip_map(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(w.clip->stamp_cells(&p, 1, 1), 0);
  EXPECT_EQ(w.clip->get_cells(&p, &v, 1), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(w.clip->enum_cells(&r, nullptr, nullptr, 0, 1), 1);
  EXPECT_EQ(w.clip->any_set_in_rects(&r, 1), 0);
  EXPECT_EQ(w.clip->snap_to_cells(&p, 1), 0);
  t_flora_query q;
  q.to = t_vec3(5, 0, 5);
  EXPECT_EQ(w.clip->trace_segment(&q), 1);
  EXPECT_EQ(w.clip->Message(MSG_ENABLE, nullptr), 0);
  // The terrain gets its map: the next call builds the grid.
  w.land->set_map(64, 1.0f, std::vector<uint16_t>(64 * 64, 0));
  EXPECT_EQ(w.clip->stamp_cells(&p, 1, 1), 1);
  EXPECT_NE(w.clip->get_clip_map(&size), nullptr);
  EXPECT_EQ(size, 32);
}

TEST(ClipMapTest, GenerationStepBuildsTheEmptyGrid) {
  t_clip_world w(128, 2);
  h_object* gp = nullptr;
  w.man.FindObject("i_generprior:generprior", &gp);
  EXPECT_EQ(dynamic_cast<i_generprior*>(gp)->generate(), 1);  // the clip map's step
  int32_t size = 0;
  const uint8_t* grid = w.clip->get_clip_map(&size);
  ASSERT_EQ(size, 32);
  EXPECT_EQ(std::count(grid, grid + 32 * 32, 0), 32 * 32);
}

TEST(ClipMapTest, ParametersSaveLoadAndDefault) {
  t_land_world world;
  h_object* fresh = world.Create("i_clipman", "fresh");
  EXPECT_EQ(fresh->GetName(), "i_clipman:fresh");
  EXPECT_EQ(world.man.FindObject("i_clipman:fresh, land", nullptr), 0);
  EXPECT_EQ(SaveBytes(fresh), ClipData(1, 3500));

  const std::string data = ClipData(3, 42, "i_floraman:other");
  h_object* loaded = world.Create("i_clipman", "loaded", &data);
  EXPECT_EQ(world.man.FindObject("i_clipman:loaded, land", nullptr), 1);
  EXPECT_EQ(SaveBytes(loaded), data);
  EXPECT_EQ(loaded->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(SaveBytes(loaded), ClipData(1, 3500, "i_floraman:other"));
  // The terrain and the scheduler must resolve; the flora manager may not.
  world.Land();
  EXPECT_THROW(loaded->Message(MSG_LINK, nullptr), errors::h_except_sync);
  world.Create("i_generprior", "generprior");
  EXPECT_NO_THROW(loaded->Message(MSG_LINK, nullptr));
}

}  // namespace
