// The missions editor's symbol texture "me": an atlas of 8 x 8 cells of 16 x 16 texels, one
// small picture for each thing the map view marks (the cursors, the hover and selection markers,
// the footprints, the points of roads, trenches and zones, labels, buildings, trees, bushes, mesh
// objects, each kind of vehicle, soldiers and AI objects). data/demo/me.bmp is made by the recipe
// below (run this test with CORE_WRITE_DEMO=1 to write it anew).
//
// A symbol is a small opaque picture on a clear ground (alpha 0, black): the map view's alpha
// test cuts the ground away, so the map shows around each symbol. Black is also what the markers
// (added to the picture) and the footprints (blended as source plus destination times one minus
// source) leave unchanged, so they show only their shapes. Labels, zone points and AI objects
// are tinted by the map view (label colour, side), so their pictures are white.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "gfx_picture.h"
#include "temp_dir.h"

namespace {

const std::string SHIPPED_SYMBOLS = CORE_SOURCE_DIR "/data/demo/me.bmp";

constexpr int SYMBOL_CELL = 16;
constexpr int SYMBOL_CELLS = 8;

// Drawing into one cell of the atlas: cell coordinates, 0 to 15 from the top left.
class t_cell_painter {
 public:
  t_cell_painter(plat::t_image& image, int column, int row)
      : m_image(image), m_x(column * SYMBOL_CELL), m_y(row * SYMBOL_CELL) {}

  void Pixel(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= SYMBOL_CELL || y >= SYMBOL_CELL) return;
    m_image.pixels[static_cast<size_t>((m_y + y) * m_image.width + m_x + x)] = c;
  }
  void Rect(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Pixel(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, uint32_t c) {
    Rect(x0, y0, x1, y0, c);
    Rect(x0, y1, x1, y1, c);
    Rect(x0, y0, x0, y1, c);
    Rect(x1, y0, x1, y1, c);
  }
  // Texels whose centre lies within the radius of the point (cell coordinates of texel centres).
  void Disc(float cx, float cy, float r, uint32_t c) { Ring(cx, cy, -1.0f, r, c); }
  void Ring(float cx, float cy, float inner, float outer, uint32_t c) {
    for (int y = 0; y < SYMBOL_CELL; ++y)
      for (int x = 0; x < SYMBOL_CELL; ++x) {
        const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        if (d <= outer && d > inner) Pixel(x, y, c);
      }
  }
  // A diamond: texels within the distance of the centre along both axes together.
  void Diamond(float cx, float cy, float r, uint32_t c) {
    for (int y = 0; y < SYMBOL_CELL; ++y)
      for (int x = 0; x < SYMBOL_CELL; ++x)
        if (std::fabs(static_cast<float>(x) - cx) + std::fabs(static_cast<float>(y) - cy) <= r) Pixel(x, y, c);
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const float t = steps ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
      Pixel(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }

 private:
  plat::t_image& m_image;
  int m_x, m_y;
};

constexpr uint32_t SYMBOL_WHITE = 0xFFFFFFFFu;
constexpr uint32_t SYMBOL_BLACK = 0xFF000000u;
constexpr uint32_t SYMBOL_CLEAR = 0x00000000u;  // the ground around the symbols

// The atlas: (column, row) cells as the map view selects them; the cells it does not use stay
// clear.
plat::t_image MapSymbols() {
  plat::t_image image;
  image.width = image.height = SYMBOL_CELL * SYMBOL_CELLS;
  image.pixels.assign(static_cast<size_t>(image.width * image.height), SYMBOL_CLEAR);
  auto cell = [&](int column, int row) { return t_cell_painter(image, column, row); };
  {  // (0,0) the cursor: a cross with an open centre
    t_cell_painter p = cell(0, 0);
    p.Rect(0, 7, 5, 8, SYMBOL_WHITE), p.Rect(10, 7, 15, 8, SYMBOL_WHITE), p.Rect(7, 0, 8, 5, SYMBOL_WHITE),
        p.Rect(7, 10, 8, 15, SYMBOL_WHITE);
    p.Rect(7, 7, 8, 8, 0xFFFF4040u);
  }
  {  // (2,0) the cursor while the map is dragged: four arrow heads
    t_cell_painter p = cell(2, 0);
    p.Rect(7, 2, 8, 13, SYMBOL_WHITE), p.Rect(2, 7, 13, 8, SYMBOL_WHITE);
    for (int k = 0; k < 3; ++k) {
      p.Rect(7 - k, 1 + k, 8 + k, 1 + k, SYMBOL_WHITE), p.Rect(7 - k, 14 - k, 8 + k, 14 - k, SYMBOL_WHITE);
      p.Rect(1 + k, 7 - k, 1 + k, 8 + k, SYMBOL_WHITE), p.Rect(14 - k, 7 - k, 14 - k, 8 + k, SYMBOL_WHITE);
    }
  }
  cell(3, 0).Ring(7.5f, 7.5f, 5.5f, 7.5f, 0xFFD0D000u);  // the hover marker, added: a yellow ring
  {                                                      // (4,0) the selection marker, added: red corners
    t_cell_painter p = cell(4, 0);
    for (int x : {0, 11})
      for (int y : {0, 14}) p.Rect(x, y, x + 4, y + 1, 0xFFFF3030u);
    for (int x : {0, 14})
      for (int y : {0, 11}) p.Rect(x, y, x + 1, y + 4, 0xFFFF3030u);
  }
  // Footprints, stretched over the radius or the building: dim fills with a brighter rim.
  auto footprint_disc = [&](int column, int row, uint32_t fill, uint32_t rim) {
    t_cell_painter p = cell(column, row);
    p.Disc(7.5f, 7.5f, 8.0f, fill);
    p.Ring(7.5f, 7.5f, 7.0f, 8.0f, rim);
  };
  footprint_disc(5, 0, 0xFF102040u, 0xFF3070D0u);  // sound-source radius: blue
  footprint_disc(6, 0, 0xFF301030u, 0xFFB040B0u);  // script-point radius: magenta
  footprint_disc(1, 1, 0xFF0C280Cu, 0xFF30A030u);  // map-object radius: green
  {                                                // (0,1) building footprint: brown
    t_cell_painter p = cell(0, 1);
    p.Rect(0, 0, 15, 15, 0xFF2C1C0Cu);
    p.Frame(0, 0, 15, 15, 0xFFA06830u);
  }
  {  // (2,1) sound source: a loudspeaker and its waves
    t_cell_painter p = cell(2, 1);
    const uint32_t blue = 0xFF50A8FFu;
    p.Rect(2, 6, 4, 9, blue);
    for (int x = 5; x <= 8; ++x) p.Rect(x, 8 - (x - 3), x, 7 + (x - 3), blue);
    p.Rect(11, 5, 11, 10, blue), p.Rect(13, 3, 13, 12, blue);
  }
  cell(4, 1).Diamond(7.5f, 7.5f, 4.0f, 0xFFE8D060u);  // road point, a line's end point: ochre
  cell(5, 1).Diamond(7.5f, 7.5f, 4.0f, 0xFF40E040u);  // a line's start point: green
  {                                                   // (6,1) trench point: a brown cross
    t_cell_painter p = cell(6, 1);
    for (int k = 0; k < 2; ++k) p.Line(3 + k, 3, 11 + k, 12, 0xFFC87830u), p.Line(12 - k, 3, 4 - k, 12, 0xFFC87830u);
  }
  {  // (7,1) zone point, tinted: a white diamond with a black eye
    t_cell_painter p = cell(7, 1);
    p.Diamond(7.5f, 7.5f, 5.5f, SYMBOL_WHITE);
    p.Rect(7, 7, 8, 8, SYMBOL_BLACK);
  }
  {  // (0,2) label, tinted: a white flag
    t_cell_painter p = cell(0, 2);
    p.Rect(3, 1, 4, 14, SYMBOL_WHITE);
    p.Rect(5, 2, 12, 7, SYMBOL_WHITE);
    p.Rect(2, 14, 6, 14, SYMBOL_WHITE);
  }
  {  // (2,2) script point: a magenta target
    t_cell_painter p = cell(2, 2);
    p.Ring(7.5f, 7.5f, 5.0f, 6.8f, 0xFFFF50FFu);
    p.Rect(7, 7, 8, 8, 0xFFFF50FFu);
  }
  {  // (3,2) building: a house with a red roof
    t_cell_painter p = cell(3, 2);
    for (int y = 1; y <= 6; ++y) p.Rect(8 - y - 1, y, 7 + y + 1, y, 0xFFB83A22u);
    p.Rect(3, 7, 12, 14, 0xFFD8D0C0u);
    p.Rect(7, 10, 8, 14, 0xFF583018u);
  }
  {  // (4,2) tree: a green crown on a brown trunk
    t_cell_painter p = cell(4, 2);
    p.Rect(7, 9, 8, 14, 0xFF805020u);
    p.Disc(7.5f, 6.0f, 5.2f, 0xFF2EA82Eu);
  }
  {  // (5,2) bush: three small light green clumps
    t_cell_painter p = cell(5, 2);
    p.Disc(4.5f, 10.0f, 3.2f, 0xFF80C848u), p.Disc(10.5f, 10.0f, 3.2f, 0xFF80C848u);
    p.Disc(7.5f, 6.0f, 3.2f, 0xFF98DC58u);
  }
  {  // (6,2) mesh object: a steel box seen from above at an angle
    t_cell_painter p = cell(6, 2);
    p.Rect(3, 5, 11, 13, 0xFF7888A0u);
    for (int k = 0; k < 3; ++k)
      p.Rect(4 + k, 4 - k, 12 + k, 4 - k, 0xFFA8B8D0u), p.Rect(12 + k, 4 - k, 12 + k, 12 - k, 0xFF506078u);
  }
  // Vehicles and soldiers, each kind in its own colours, pointing up (the map view turns them by
  // their heading).
  {  // (0,3) tank: olive hull and tracks, turret, the gun forward
    t_cell_painter p = cell(0, 3);
    p.Rect(3, 4, 12, 14, 0xFF5E7C20u);
    p.Rect(3, 4, 4, 14, 0xFF2E3C10u), p.Rect(11, 4, 12, 14, 0xFF2E3C10u);
    p.Disc(7.5f, 9.5f, 2.9f, 0xFFA8D040u);
    p.Rect(7, 0, 8, 8, 0xFFA8D040u);
  }
  {  // (1,3) carrier: a long teal hull on wheels, a small turret
    t_cell_painter p = cell(1, 3);
    p.Rect(4, 1, 11, 14, 0xFF2A8C8Cu);
    for (int y : {2, 6, 10, 13}) p.Rect(2, y, 3, y + 1, 0xFF103838u), p.Rect(12, y, 13, y + 1, 0xFF103838u);
    p.Disc(7.5f, 6.0f, 1.8f, 0xFF80E0E0u);
  }
  {  // (2,3) truck: a tan cab before a brown load bed
    t_cell_painter p = cell(2, 3);
    p.Rect(4, 1, 11, 5, 0xFFE0C490u);
    p.Rect(5, 2, 10, 2, 0xFF404858u);
    p.Rect(4, 7, 11, 14, 0xFF8C6C40u);
    for (int y : {3, 9, 12}) p.Rect(2, y, 3, y + 1, 0xFF282018u), p.Rect(12, y, 13, y + 1, 0xFF282018u);
  }
  {  // (3,3) towed gun: a long barrel over a shield, two trails behind
    t_cell_painter p = cell(3, 3);
    p.Rect(7, 0, 8, 9, 0xFFC8C8C8u);
    p.Rect(3, 8, 12, 9, 0xFF909090u);
    p.Line(6, 10, 2, 15, 0xFF909090u), p.Line(9, 10, 13, 15, 0xFF909090u);
  }
  {  // (4,3) helicopter: a light blue body and tail under the rotor's blades
    t_cell_painter p = cell(4, 3);
    p.Rect(7, 9, 8, 15, 0xFF70B8E8u);
    p.Disc(7.5f, 6.5f, 3.2f, 0xFF70B8E8u);
    p.Line(0, 0, 15, 15, 0xFFF0F0F0u), p.Line(15, 0, 0, 15, 0xFFF0F0F0u);
  }
  {  // (5,3) soldier: head, khaki body and legs, a rifle
    t_cell_painter p = cell(5, 3);
    p.Disc(7.5f, 3.0f, 2.0f, 0xFFE8B888u);
    p.Rect(5, 6, 10, 10, 0xFFB0A060u);
    p.Rect(5, 11, 6, 15, 0xFF706838u), p.Rect(9, 11, 10, 15, 0xFF706838u);
    p.Rect(12, 2, 12, 11, 0xFF505050u);
  }
  {  // (6,3) AI object, tinted by its side: a white ring around a white dot
    t_cell_painter p = cell(6, 3);
    p.Ring(7.5f, 7.5f, 5.2f, 7.2f, SYMBOL_WHITE);
    p.Disc(7.5f, 7.5f, 2.2f, SYMBOL_WHITE);
  }
  return image;
}

// The colours of one cell.
std::set<uint32_t> CellColours(const plat::t_picture& p, int column, int row) {
  std::set<uint32_t> out;
  for (int y = 0; y < SYMBOL_CELL; ++y)
    for (int x = 0; x < SYMBOL_CELL; ++x) {
      const size_t at =
          (static_cast<size_t>(row * SYMBOL_CELL + y) * p.width + static_cast<size_t>(column * SYMBOL_CELL + x)) * 4;
      out.insert(p.texels[at] | p.texels[at + 1] << 8 | p.texels[at + 2] << 16);
    }
  return out;
}

TEST(EditorSymbolsTest, ShippedSymbolTextureIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("symbols") + "/me.bmp";
  ASSERT_TRUE(plat::write_bmp_file(made, MapSymbols()));
  if (std::getenv("CORE_WRITE_DEMO")) test_support::copy_file(made, SHIPPED_SYMBOLS);
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(SHIPPED_SYMBOLS))
      << "data/demo/me.bmp is out of date: run this test with CORE_WRITE_DEMO=1";
}

// Every cell the map view draws holds a picture, and no two of them are alike: the kinds read
// apart on the map.
TEST(EditorSymbolsTest, EveryCellTheMapDrawsIsAPictureOfItsOwn) {
  plat::t_picture atlas;
  ASSERT_TRUE(plat::read_picture_file(SHIPPED_SYMBOLS, atlas));
  ASSERT_EQ(atlas.width, static_cast<uint32_t>(SYMBOL_CELL * SYMBOL_CELLS));
  ASSERT_EQ(atlas.height, static_cast<uint32_t>(SYMBOL_CELL * SYMBOL_CELLS));
  const std::pair<int, int> used[] = {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 1}, {1, 1}, {2, 1},
                                      {4, 1}, {5, 1}, {6, 1}, {7, 1}, {0, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2},
                                      {6, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}};
  std::set<std::string> seen;
  for (const auto& [column, row] : used) {
    std::string texels;
    for (int y = 0; y < SYMBOL_CELL; ++y) {
      const size_t at =
          (static_cast<size_t>(row * SYMBOL_CELL + y) * atlas.width + static_cast<size_t>(column * SYMBOL_CELL)) * 4;
      texels.append(reinterpret_cast<const char*>(&atlas.texels[at]), SYMBOL_CELL * 4);
    }
    EXPECT_GT(CellColours(atlas, column, row).size(), 1u) << "cell (" << column << "," << row << ") is empty";
    EXPECT_TRUE(seen.insert(texels).second) << "cell (" << column << "," << row << ") repeats another";
  }
  // The vehicles and soldiers each have a colour no other kind of them has.
  for (int a = 0; a < 6; ++a) {
    std::set<uint32_t> own = CellColours(atlas, a, 3);
    for (int b = 0; b < 6; ++b)
      if (b != a)
        for (uint32_t c : CellColours(atlas, b, 3)) own.erase(c);
    EXPECT_FALSE(own.empty()) << "technic column " << a;
  }
}

}  // namespace
