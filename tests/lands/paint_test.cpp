// Painting the ground: discs and cells on the material field and colour map, the triangle
// rasteriser and stamp, the texture refresh of painted regions, and the change log.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "colour.h"
#include "i_timer.h"
#include "log.h"
#include "mat_world.h"
#include "materials/t_scan_triangle.h"

namespace {

constexpr uint32_t WHITE = 0xffffffff;

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FillMap(mat, 64, MAT_GRASS, WHITE)); }
  // The cell under grid (column, row).
  uint32_t Color(int32_t column, int32_t row) const { return mat->get_color_map()[row * 64 + column]; }
  uint8_t Id(int32_t column, int32_t row) const { return mat->get_material_map(nullptr)[row * 64 + column]; }
  void SetId(int32_t column, int32_t row, uint8_t id) { mat->get_material_map(nullptr)[row * 64 + column] = id; }

  t_mat_world w;
  h_matman* mat = w.mat;
};

TEST_F(PaintTest, PaintDiscScorchesFromTheCentreToTheRim) {
  const t_vec3 origin(0, 0, 0);
  EXPECT_EQ(mat->paint_disc(&origin, 2.5f, 15, 0xff000000), 0);
  EXPECT_EQ(Color(32, 32), 0xfe000000u);
  EXPECT_EQ(Color(33, 32) & 0xffffff, 0x575757u);  // one cell off
  EXPECT_EQ(Color(32, 30) & 0xffffff, 0xe5e5e5u);  // two off
  EXPECT_EQ(Color(35, 32), WHITE);                 // outside the disc
  EXPECT_EQ(Color(30, 30) & 0xffffff, Color(34, 34) & 0xffffff);
  for (int32_t i = 0; i < 64 * 64; ++i) EXPECT_EQ(mat->get_material_map(nullptr)[i], MAT_GRASS);  // id 15: no change
  ASSERT_EQ(mat->dirty().pending().size(), 1u);
  EXPECT_EQ(mat->dirty().pending()[0], (t_dirty_rect{29, 29, 34, 34}));

  // An id inside the table takes the disc; -1 changes colours only.
  const t_vec3 east(10, 0, 0);
  mat->paint_disc(&east, 1.5f, MAT_BLACKDIRT, 0xff808080);
  EXPECT_EQ(Id(42, 32), MAT_BLACKDIRT);
  EXPECT_EQ(Id(41, 31), MAT_BLACKDIRT);
  EXPECT_EQ(Id(44, 32), MAT_GRASS);
  const t_vec3 west(-10, 0, 0);
  mat->paint_disc(&west, 1.5f, -1, 0xff808080);
  EXPECT_EQ(Id(22, 32), MAT_GRASS);
  EXPECT_NE(Color(22, 32), WHITE);
}

TEST_F(PaintTest, PaintingWrapsAtTheMapEdge) {
  const t_vec3 corner(-32, 0, -32);
  mat->paint_disc(&corner, 2.5f, MAT_SAND, 0xff000000);
  EXPECT_EQ(Id(0, 0), MAT_SAND);
  EXPECT_EQ(Id(63, 63), MAT_SAND);
  EXPECT_EQ(Id(63, 1), MAT_SAND);
  EXPECT_EQ(Color(0, 0), 0xfe000000u);
}

TEST_F(PaintTest, SetMaterialDiscAndItsProtection) {
  // Asphalt and concrete in the disc around the centre.
  SetId(32, 32, MAT_ASPHALT);
  SetId(33, 32, MAT_CONCRETE);
  const t_vec3 c(0.2f, 0, 0.2f);
  struct {
    int32_t id;
    int32_t protect;
    uint8_t asphalt, concrete, grass;
  } cases[] = {
      {MAT_SAND, 1, MAT_ASPHALT, MAT_CONCRETE, MAT_SAND},
      {MAT_CONCRETE, 1, MAT_CONCRETE, MAT_CONCRETE, MAT_CONCRETE},
      {MAT_SAND, 0, MAT_SAND, MAT_SAND, MAT_SAND},
  };
  for (const auto& k : cases) {
    SetId(32, 32, MAT_ASPHALT);
    SetId(33, 32, MAT_CONCRETE);
    SetId(31, 32, MAT_GRASS);
    EXPECT_EQ(mat->set_material_disc(&c, 2.0f, k.id, k.protect), 0);
    EXPECT_EQ(Id(32, 32), k.asphalt) << k.id << " " << k.protect;
    EXPECT_EQ(Id(33, 32), k.concrete) << k.id << " " << k.protect;
    EXPECT_EQ(Id(31, 32), k.grass) << k.id << " " << k.protect;
  }
  // The disc: offsets from -R to R - 1 shorter than the radius; colours and texture untouched.
  EXPECT_EQ(Id(30, 32), MAT_GRASS);  // -2 is not shorter than 2
  EXPECT_EQ(Id(33, 33), MAT_SAND);
  EXPECT_EQ(Id(34, 32), MAT_GRASS);  // +2 is beyond R - 1
  EXPECT_EQ(Id(31, 31), MAT_SAND);
  EXPECT_EQ(Color(32, 32), WHITE);
  EXPECT_TRUE(mat->dirty().pending().empty());
  // An id outside the table changes no cell.
  for (int32_t id : {15, 200, -1}) {
    EXPECT_EQ(mat->set_material_disc(&c, 3.0f, id, 0), 0);
    EXPECT_EQ(Id(32, 32), MAT_SAND) << id;
  }
}

TEST_F(PaintTest, PaintCellRoundsHalvesAwayFromZero) {
  struct {
    float x, z;
    int32_t column, row;
  } cases[] = {
      {0.5f, 0.5f, 33, 33},    // 32.5 rounds up
      {0.49f, -0.5f, 32, 32},  // 31.5 rounds up too
      {-32.5f, 0.0f, 63, 32},  // -0.5 rounds to -1, which wraps
      {-31.6f, 1.2f, 0, 33},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FillMap(mat, 64, MAT_GRASS, WHITE));
    const t_vec3 p(c.x, 0, c.z);
    EXPECT_EQ(mat->paint_cell(&p, 0xff000000, 1.0f), 0);
    EXPECT_EQ(Color(c.column, c.row), 0xff000000u) << c.x << "," << c.z;
  }
  // The marked rectangle: a cell around it, outside the map where the cell is at its edge.
  t_mat_world fresh;
  ASSERT_TRUE(FillMap(fresh.mat, 64, MAT_GRASS, WHITE));
  const t_vec3 edge(-31.6f, 0, 1.2f);
  fresh.mat->paint_cell(&edge, 0, 1);
  ASSERT_EQ(fresh.mat->dirty().pending().size(), 1u);
  EXPECT_EQ(fresh.mat->dirty().pending()[0], (t_dirty_rect{-1, 32, 1, 34}));
  // Amount 0 leaves the colour, a half blends it.
  const t_vec3 p(5, 0, 5);
  mat->paint_cell(&p, 0xff000000, 0.0f);
  EXPECT_EQ(Color(37, 37), WHITE);
  mat->paint_cell(&p, 0xff000000, 0.5f);
  EXPECT_EQ(Color(37, 37), 0xff7f7f7fu);
}

TEST_F(PaintTest, BlendCellBlendsOrModulatesWithoutMarking) {
  const t_vec3 p(1, 0, 1);
  mat->blend_cell(&p, 0, 0xff000000, 0.25f);
  EXPECT_EQ(Color(33, 33), 0xffbfbfbfu);
  mat->blend_cell(&p, 0, 0x80808080, 0.0f);
  EXPECT_EQ(Color(33, 33), 0x7f5f5f5fu);
  EXPECT_TRUE(mat->dirty().pending().empty());
}

TEST_F(PaintTest, BadPositionsAndRadiiChangeNothing) {
  const std::vector<uint32_t> before(mat->get_color_map(), mat->get_color_map() + 64 * 64);
  const float nan = std::nanf(""), inf = INFINITY;
  for (const t_vec3& p : {t_vec3(nan, 0, 0), t_vec3(0, 0, inf), t_vec3(0, nan, 0)}) {
    EXPECT_EQ(mat->paint_disc(&p, 3, MAT_SAND, 0xff000000), 1);
    EXPECT_EQ(mat->set_material_disc(&p, 3, MAT_SAND, 0), 1);
    EXPECT_EQ(mat->paint_cell(&p, 0xff000000, 1), 1);
  }
  const t_vec3 o(0, 0, 0);
  for (float r : {nan, inf, 1e9f}) {
    EXPECT_EQ(mat->paint_disc(&o, r, MAT_SAND, 0xff000000), 1);
    EXPECT_EQ(mat->set_material_disc(&o, r, MAT_SAND, 0), 1);
  }
  EXPECT_EQ(std::vector<uint32_t>(mat->get_color_map(), mat->get_color_map() + 64 * 64), before);
  EXPECT_EQ(Id(32, 32), MAT_GRASS);
  EXPECT_EQ(mat->paint_disc(nullptr, 3, 0, 0), 1);
  // Far away but finite: the map repeats.
  const t_vec3 far(64 * 1000 + 0.2f, 0, 0.2f);
  EXPECT_EQ(mat->set_material_disc(&far, 1.0f, MAT_SAND, 0), 0);
  EXPECT_EQ(Id(32, 32), MAT_SAND);
}

TEST(MaterialQueryTest, GetMaterialsReadsTheFieldUnderEachPoint) {
  t_mat_world w;
  std::vector<uint8_t> field(16 * 16);
  for (size_t i = 0; i < field.size(); ++i) field[i] = uint8_t(i % MAT_COUNT);
  ASSERT_TRUE(w.mat->set_map(16, field, std::vector<uint32_t>(16 * 16, 0)));
  const t_vec3 points[] = {{0, 0, 0}, {-8, 5, -8}, {7.9f, 0, 7.9f}, {8, 0, 0}, {-8.5f, 0, 0}, {-0.5f, 0, 0.5f}};
  const size_t cells[] = {8 * 16 + 8, 0, 15 * 16 + 15, 8 * 16 + 0, 8 * 16 + 0, 8 * 16 + 7};
  uint8_t out[6] = {};
  EXPECT_EQ(w.mat->get_materials(points, out, 6), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], field[cells[i]]) << i;
  // A size the grids refuse, or grids of another length, are not taken.
  EXPECT_FALSE(w.mat->set_map(12, std::vector<uint8_t>(144), std::vector<uint32_t>(144)));
  EXPECT_FALSE(w.mat->set_map(16, std::vector<uint8_t>(256), std::vector<uint32_t>(255)));
  int32_t size = 0;
  EXPECT_NE(w.mat->get_material_map(&size), nullptr);
  EXPECT_EQ(size, 16);
  // Before any field, points read as the first material.
  t_mat_world empty;
  out[0] = 9;
  EXPECT_EQ(empty.mat->get_materials(points, out, 1), 1);
  EXPECT_EQ(out[0], MAT_GRASS);
  EXPECT_EQ(empty.mat->paint_disc(points, 2, 0, 0), 1);
}

// ---- the rasteriser ------------------------------------------------------------------------

std::vector<std::tuple<float, float, float, float>> Scan(const float (&v)[3][4]) {
  std::vector<std::tuple<float, float, float, float>> points;
  scan_triangle(v, [&](const t_scan_point& p) { points.emplace_back(p.x, p.u, p.z, p.v); });
  return points;
}

TEST(ScanTriangleTest, RowsAndSpans) {
  // A right triangle with its corner at the origin: rows of 2 and 1 points.
  const float right[3][4] = {{0, 0, 0, 0}, {0, 0, 2, 8}, {2, 4, 0, 0}};
  const auto points = Scan(right);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], std::make_tuple(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(points[1], std::make_tuple(1.0f, 2.0f, 0.0f, 0.0f));
  EXPECT_EQ(points[2], std::make_tuple(0.0f, 0.0f, 1.0f, 4.0f));
  // The vertex order does not matter.
  const float shuffled[3][4] = {{2, 4, 0, 0}, {0, 0, 2, 8}, {0, 0, 0, 0}};
  EXPECT_EQ(Scan(shuffled).size(), 3u);
  // Three vertices on one z draw nothing; so does a triangle with no width.
  const float flat[3][4] = {{0, 0, 5, 0}, {4, 0, 5, 0}, {9, 0, 5, 0}};
  EXPECT_TRUE(Scan(flat).empty());
  const float thin[3][4] = {{3, 0, 0, 0}, {3, 0, 4, 0}, {3, 0, 9, 0}};
  EXPECT_TRUE(Scan(thin).empty());
  // A triangle whose lower two vertices share a z: no rows below B, then up to C.
  const float top[3][4] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {2, 0, 3, 0}};
  const auto t = Scan(top);
  // The span between the edges BC and AC narrows from 4 by 4/3 per row.
  ASSERT_EQ(t.size(), 4u + 3u + 1u);
  EXPECT_EQ(std::get<0>(t[0]), 0.0f);
  EXPECT_FLOAT_EQ(std::get<2>(t[4]), 1.0f);
  // Halves of a row count away from zero: 2.5 rows are 3.
  const float half[3][4] = {{0, 0, 0, 0}, {0, 0, 2.5f, 0}, {5, 0, 0, 0}};
  float max_z = -1;
  for (const auto& p : Scan(half)) max_z = std::max(max_z, std::get<2>(p));
  EXPECT_FLOAT_EQ(max_z, 2.0f);
}

TEST_F(PaintTest, PaintTrianglesStampsWithoutMarking) {
  // A 4 x 4 stamp, its texels 255 in the first column and 0 elsewhere.
  uint8_t texels[16] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  const t_paint_stamp stamp{0xff000000, texels, 1, 4};
  const t_stamp_triangle tri{{{0, 0, 0, 0}, {0, 0, 3, 3}, {3, 3, 0, 0}}};
  EXPECT_EQ(mat->paint_triangles(&tri, 1, &stamp), 0);
  // (0, 0): texel 255 blends fully to the stamp's colour; (1, 0): texel 0 leaves white.
  const uint32_t full = colour_modulate(WHITE, blend_color(0xff000000, WHITE, 255 * 0.003921569f));
  EXPECT_EQ(Color(32, 32) & 0xffffff, 0u);
  EXPECT_EQ(Color(32, 32), full);
  EXPECT_EQ(Color(33, 32), colour_modulate(WHITE, WHITE));
  EXPECT_EQ(Color(32, 33), full);
  EXPECT_EQ(Color(32, 35), WHITE);  // below the last row
  EXPECT_TRUE(mat->dirty().pending().empty());
  EXPECT_EQ(mat->paint_triangles(&tri, 1, nullptr), 1);
  EXPECT_EQ(mat->paint_triangles(&tri, 0, &stamp), 0);
  EXPECT_TRUE(w.tex->updates.empty());
}

// ---- the texture refresh -------------------------------------------------------------------

class RefreshTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    w.Link();
    ASSERT_EQ(mat->create_color_texture(), 7);
  }
};

TEST_F(RefreshTest, ATickPastTheDelayCopiesWidenedBlocksAndCommits) {
  const t_vec3 origin(0, 0, 0);
  mat->paint_disc(&origin, 2.5f, 15, 0xff000000);  // {29, 29, 34, 34}
  EXPECT_EQ(Tick(mat, 0.2f), 1);
  EXPECT_TRUE(w.tex->updates.empty());  // 0.2 s: not yet
  EXPECT_EQ(w.tex->commits, 0);
  // The next tick comes through the timer, whose group the object joined.
  h_object* timer = nullptr;
  ASSERT_EQ(w.man.FindObject("i_timer:timer", &timer), 0);
  EXPECT_EQ(dynamic_cast<i_timer*>(timer)->tick(0.3f), 1);
  ASSERT_EQ(w.tex->updates.size(), 1u);
  const auto& u = w.tex->updates[0];
  // Widened to {24, 24, 40, 40}; the texture has the map's size.
  EXPECT_EQ(u.source.left, 0);
  EXPECT_EQ(u.source.top, 0);
  EXPECT_EQ(u.source.right, 16);
  EXPECT_EQ(u.source.bottom, 16);
  EXPECT_EQ(u.destination.left, 24);
  EXPECT_EQ(u.destination.top, 24);
  EXPECT_EQ(u.destination.right, 40);
  EXPECT_EQ(u.destination.bottom, 40);
  EXPECT_EQ(u.data, mat->get_color_map() + 24 * 64 + 24);
  EXPECT_EQ(u.format, TF_X8R8G8B8);
  EXPECT_EQ(u.pitch, 64 * 4);
  EXPECT_EQ(w.tex->commits, 1);
  EXPECT_TRUE(mat->dirty().pending().empty());
  // Nothing pending: a tick copies and commits nothing.
  Tick(mat, 0.3f);
  EXPECT_EQ(w.tex->commits, 1);
}

TEST_F(RefreshTest, BlocksAcrossTheEdgeAreSplitAndScaled) {
  t_mat_world big(256);  // a texture four times the map's side
  ASSERT_TRUE(FillMap(big.mat, 64, MAT_GRASS, WHITE));
  big.Link();
  big.mat->create_color_texture();
  const t_vec3 p(-32, 0, 0);  // column 0: the rectangle {-1, 31, 1, 33}
  big.mat->paint_cell(&p, 0, 1);
  Tick(big.mat, 1);
  // Widened to {-8, 24, 8, 40}, wrapped to two pieces of 8 columns each.
  ASSERT_EQ(big.tex->updates.size(), 2u);
  const auto& a = big.tex->updates[0];
  const auto& b = big.tex->updates[1];
  EXPECT_EQ(std::make_tuple(a.destination.left, a.destination.top, a.destination.right, a.destination.bottom),
            std::make_tuple(56 * 4, 24 * 4, 64 * 4, 40 * 4));
  EXPECT_EQ(std::make_tuple(a.source.right, a.source.bottom), std::make_tuple(8, 16));
  EXPECT_EQ(a.data, big.mat->get_color_map() + 24 * 64 + 56);
  EXPECT_EQ(std::make_tuple(b.destination.left, b.destination.right), std::make_tuple(0, 8 * 4));
  EXPECT_EQ(big.tex->commits, 1);
}

TEST_F(RefreshTest, OverflowWaitsForTheNextRefresh) {
  // 101 cells that do not merge: 11 columns by 10 rows of cells 40 apart on a wrapped map.
  ASSERT_TRUE(FillMap(mat, 512, MAT_GRASS, WHITE));
  int marked = 0;
  for (int row = 0; row < 10 && marked < 101; ++row)
    for (int col = 0; col < 11 && marked < 101; ++col, ++marked) {
      const t_vec3 p(float(col * 40 - 220), 0, float(row * 40 - 200));
      mat->paint_cell(&p, 0xff000000, 1);
    }
  EXPECT_EQ(mat->dirty().pending().size(), 100u);
  EXPECT_EQ(mat->dirty().overflow().size(), 1u);
  Tick(mat, 0.3f);
  EXPECT_EQ(w.tex->updates.size(), 100u);
  EXPECT_EQ(mat->dirty().overflow().size(), 1u);  // the list was full: none taken
  Tick(mat, 0.3f);
  EXPECT_EQ(w.tex->updates.size(), 101u);
  EXPECT_EQ(w.tex->commits, 2);
  EXPECT_TRUE(mat->dirty().overflow().empty());
}

TEST(DirtyRectsTest, MergesNeighboursByTheirDiagonals) {
  t_dirty_rects d;
  // Two identical rectangles of diagonal 10: |0 - 20| >= 16, kept apart.
  d.mark({0, 0, 6, 8}, true, 100);
  d.mark({0, 0, 6, 8}, true, 100);
  EXPECT_EQ(d.pending().size(), 2u);
  // Centres 20 apart with diagonals 10 and 10: merged into their union with the first.
  d.mark({20, 0, 26, 8}, true, 100);
  ASSERT_EQ(d.pending().size(), 2u);
  EXPECT_EQ(d.pending()[0], (t_dirty_rect{0, 0, 26, 8}));
  // Small marks close together merge.
  t_dirty_rects s;
  s.mark({10, 10, 12, 12}, true, 100);
  s.mark({11, 10, 13, 12}, true, 100);
  ASSERT_EQ(s.pending().size(), 1u);
  EXPECT_EQ(s.pending()[0], (t_dirty_rect{10, 10, 13, 12}));
  // The overflow queue keeps the newest 30000.
  t_dirty_rects full;
  for (int i = 0; i < 30005; ++i) full.mark({i * 100, 0, i * 100 + 1, 1}, true, 0);
  EXPECT_EQ(full.overflow().size(), t_dirty_rects::MAX_OVERFLOW);
  EXPECT_EQ(full.overflow().front().x0, 500);
  // Widening to multiples of 8, away from zero at the upper ends.
  struct {
    t_dirty_rect r;
    t_grid_rect g;
  } widen[] = {
      {{29, 29, 34, 34}, {24, 24, 40, 40}},
      {{-1, -3, 1, 0}, {-8, -8, 8, 0}},
      {{8, 16, 8, 16}, {8, 16, 8, 16}},
      {{0, 0, -3, -9}, {0, 0, -16, -16}},  // away from zero: -10 and -16, cleared
  };
  for (const auto& c : widen) {
    const t_grid_rect g = t_dirty_rects::widen(c.r);
    EXPECT_EQ(std::make_tuple(g.x0, g.z0, g.x1, g.z1), std::make_tuple(c.g.x0, c.g.z0, c.g.x1, c.g.z1));
  }
}

TEST_F(RefreshTest, PaintsOutsideTheMarksReachTheTextureWithARebuild) {
  const t_vec3 p(0, 0, 0);
  mat->blend_cell(&p, 0, 0xff000000, 1);
  Tick(mat, 1);
  EXPECT_TRUE(w.tex->updates.empty());
  EXPECT_EQ(mat->rebuild_colors(), 0);
  Tick(mat, 1);
  ASSERT_EQ(w.tex->updates.size(), 1u);
  EXPECT_EQ(w.tex->updates[0].destination.right, 64);
  EXPECT_EQ(w.tex->updates[0].destination.bottom, 64);
}

// ---- the change log ------------------------------------------------------------------------

TEST_F(PaintTest, RecordsInModeTwoAndReplaysInModeZero) {
  SetMode(mat, 2);
  const t_vec3 a(3.5f, 1, -4), b(-10, 0, 12), c(0.5f, 0, 0.5f);
  mat->paint_disc(&a, 4, MAT_CLAY, 0xff204060);
  mat->set_material_disc(&b, 3, MAT_SAND, 1);
  mat->paint_cell(&c, 0xff0000ff, 0.75f);
  const t_vec3 q(20, 0, 20);
  mat->blend_cell(&q, 0, 0xff000000, 0.5f);  // not logged
  ASSERT_EQ(mat->change_log().size(), 3u);
  t_state_buffer block;
  EXPECT_EQ(SendState(mat, MSG_PACK_STATE, &block), 0);
  ASSERT_EQ(block.size(), 4u + 3 * 28u);
  uint32_t words[1 + 3 * 7];
  std::memcpy(words, block.bytes().data(), sizeof words);
  EXPECT_EQ(words[0], 3u);
  EXPECT_EQ(words[1], 1u);  // kind 1
  EXPECT_EQ(words[6], MAT_CLAY);
  EXPECT_EQ(words[7], 0xff204060u);
  EXPECT_EQ(words[8], 0u);   // kind 0
  EXPECT_EQ(words[14], 0u);  // no colour
  EXPECT_EQ(words[15], 2u);  // kind 2
  float amount;
  std::memcpy(&amount, &words[19], 4);
  EXPECT_EQ(amount, 0.75f);
  EXPECT_EQ(words[20], 0u);
  // Packed once: the log is empty after it, and an empty log packs nothing.
  t_state_buffer again;
  SendState(mat, MSG_PACK_STATE, &again);
  EXPECT_EQ(again.size(), 0u);

  // A second object in mode 0 replays the block to the same field and colours (the blend
  // aside, which travels with no record).
  h_matman* peer = w.Mat("peer");
  ASSERT_TRUE(FillMap(peer, 64, MAT_GRASS, WHITE));
  EXPECT_EQ(SendState(peer, MSG_UNPACK_STATE, &block), 0);
  peer->blend_cell(&q, 0, 0xff000000, 0.5f);
  EXPECT_TRUE(peer->change_log().empty());
  EXPECT_EQ(std::vector<uint8_t>(peer->get_material_map(nullptr), peer->get_material_map(nullptr) + 4096),
            std::vector<uint8_t>(mat->get_material_map(nullptr), mat->get_material_map(nullptr) + 4096));
  EXPECT_EQ(std::vector<uint32_t>(peer->get_color_map(), peer->get_color_map() + 4096),
            std::vector<uint32_t>(mat->get_color_map(), mat->get_color_map() + 4096));
  // An empty block replays nothing; in mode 2 or 3 a block is not replayed.
  t_state_buffer empty;
  EXPECT_EQ(SendState(peer, MSG_UNPACK_STATE, &empty), 0);
  block.rewind();
  SetMode(peer, 3);
  ASSERT_TRUE(FillMap(peer, 64, MAT_GRASS, WHITE));
  SendState(peer, MSG_UNPACK_STATE, &block);
  EXPECT_EQ(peer->get_color_map()[28 * 64 + 35], WHITE);  // the disc's centre
  EXPECT_EQ(peer->Message(MSG_UNPACK_STATE, nullptr), 1);
  // Modes other than 2 and 3 record nothing.
  SetMode(mat, 1);
  mat->paint_cell(&c, 0, 1);
  EXPECT_TRUE(mat->change_log().empty());
}

// Writes one change record.
void Put(t_state_buffer& b, uint32_t kind, float x, float y, float z, float r, uint32_t id, uint32_t color) {
  b.write_dword(kind);
  b.write_float(x);
  b.write_float(y);
  b.write_float(z);
  b.write_float(r);
  b.write_dword(id);
  b.write_dword(color);
}

TEST_F(PaintTest, ReplayReadsOnlyWholeSoundRecords) {
  const std::vector<uint8_t> field(mat->get_material_map(nullptr), mat->get_material_map(nullptr) + 4096);
  t_state_buffer b;
  b.write_dword(1000);                           // far more than it holds
  Put(b, 0, 0, 0, 0, 2, MAT_SNOW, 0);            // replayed without protection
  Put(b, 0, NAN, 0, 0, 2, MAT_SAND, 0);          // not finite: skipped
  Put(b, 1, 5, 0, 5, 65, MAT_SAND, 0xff000000);  // wider than the map: skipped
  Put(b, 0, 10, 0, 10, 2, 200, 0);               // an id outside the table: no cell
  Put(b, 7, 0, 0, 0, 2, MAT_SAND, 0);            // unknown kind: skipped
  Put(b, 2, -5, 0, -5, INFINITY, 0, 0);          // an amount that is not finite: skipped
  b.write_dword(0);                              // part of a record
  SetId(32, 32, MAT_CONCRETE);
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(SendState(mat, MSG_UNPACK_STATE, &b), 0);
  core::SetLogSink(nullptr);
  // Why each record was left: the count, the two records off the map, the unknown kind, the
  // amount.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "i_matman:matman: a change block announces 1000 records but holds 6",
                       "i_matman:matman: a change record of kind 0 is not on this map",
                       "i_matman:matman: a change record of kind 1 is not on this map",
                       "i_matman:matman: bad order",
                       "i_matman:matman: a change record of kind 2 is not on this map",
                   }));
  EXPECT_EQ(Id(32, 32), MAT_SNOW);
  EXPECT_EQ(Id(37, 37), MAT_GRASS);
  EXPECT_EQ(Id(42, 42), MAT_GRASS);
  EXPECT_EQ(Color(37, 37), WHITE);
  EXPECT_EQ(Color(27, 27), WHITE);
  EXPECT_EQ(b.remaining(), 4u);  // the partial record is left unread
}

}  // namespace

namespace {

// With the texture stand-in, whose created textures are larger than this map: a painted cell
// reaches the texture as a block of texels scaled over its cells.
TEST(MaterialTextureTest, RefreshReachesAScaledTexture) {
  t_mat_world w;
  w.man.RemoveObject(w.tex, nullptr);
  auto* tex = dynamic_cast<i_texman*>(w.Create("i_texman", "texman"));
  ASSERT_NE(tex, nullptr);
  ASSERT_TRUE(FillMap(w.mat, 64, MAT_GRASS, WHITE));
  w.Link();
  const int32_t handle = w.mat->create_color_texture();
  t_texture_desc d;
  ASSERT_EQ(tex->get_info(handle, &d, 0), 0);
  const int32_t k = int32_t(d.width / 64);  // texels per cell
  ASSERT_GT(k, 1);
  const t_vec3 p(-20, 0, 10);  // cell (12, 42)
  w.mat->paint_cell(&p, 0xff102030, 1);
  Tick(w.mat, 0.3f);
  auto texel = [&](int32_t x, int32_t z) {
    const t_tex_rect r{x, z, x + 1, z + 1};
    int32_t bytes = 0;
    const void* t = tex->lock_rect(handle, &r, &bytes, TL_READONLY);
    uint32_t v = 0;
    if (t) std::memcpy(&v, t, 4);
    tex->unlock_rect(handle);
    return v;
  };
  EXPECT_EQ(texel(12 * k, 42 * k), 0xff102030u);
  EXPECT_EQ(texel(13 * k - 1, 43 * k - 1), 0xff102030u);
  EXPECT_EQ(texel(13 * k, 42 * k), WHITE);  // the next cell, copied white
  EXPECT_EQ(texel(8 * k, 40 * k), WHITE);   // inside the widened block
  EXPECT_EQ(texel(0, 0), 0u);               // never copied
}

}  // namespace
