// The editors' views as the host shows them, headless: the missions editor on the demo level and
// the buildings editor on a building handed over to it, each run from its own program cache with
// the demo's pictures. A scripted user pictures the view, turns the text off (T) and pictures it
// again: the text's pixels are where the two pictures differ. The missions editor's map marks each
// kind of unit with its own picture from the symbol texture "me".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx_picture.h"
#include "host_fixture.h"

namespace {

const std::string VIEWS_DEMO = CORE_SOURCE_DIR "/data/demo";

// The pixels of a rectangle (left, top, right, bottom; right and bottom excluded) whose colour
// differs between the two pictures by more than a faint difference.
int ChangedPixels(const plat::t_picture& a, const plat::t_picture& b, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + static_cast<size_t>(x)) * 4;
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += std::abs(a.texels[at + k] - b.texels[at + k]);
      count += sum > 60;
    }
  return count;
}

uint32_t Texel(const plat::t_picture& p, uint32_t x, uint32_t y) {
  const size_t at = (static_cast<size_t>(y) * p.width + x) * 4;
  return p.texels[at] | p.texels[at + 1] << 8 | p.texels[at + 2] << 16;
}

// The colours of a 16-texel cell of the symbol texture that no other cell of the technics' row
// and the buildings' cell holds.
std::set<uint32_t> OwnColours(const plat::t_picture& atlas, std::pair<int, int> cell) {
  const std::pair<int, int> kinds[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {3, 2}};
  auto colours = [&](std::pair<int, int> c) {
    std::set<uint32_t> out;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) out.insert(Texel(atlas, c.first * 16 + x, c.second * 16 + y));
    return out;
  };
  std::set<uint32_t> own = colours(cell);
  for (const auto& other : kinds)
    if (other != cell)
      for (uint32_t c : colours(other)) own.erase(c);
  return own;
}

// The pixels of a picture whose colour is one of these.
int PixelsOf(const plat::t_picture& p, const std::set<uint32_t>& colours) {
  int count = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) count += colours.count(Texel(p, x, y)) ? 1 : 0;
  return count;
}

class EditorViewsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    for (const char* m : {"outside.so", "lands.so", "physic.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
    for (const char* f : {"world.ca", "env.pd", "weapons.tbl", "me.bmp", "blocks0.bmp", "blocks1.bmp", "blocks2.bmp",
                          "blocks3.bmp", "blocks4.bmp", "detail.bmp", "mapobjs_0.bmp"})
      test_support::copy_file(VIEWS_DEMO + "/" + f, game + "/" + f);
    for (const char* f : {"missionseditor.ca", "buildingseditor.ca"})
      test_support::copy_file(VIEWS_DEMO + "/cache/" + f, game + "/cache/" + f);
    std::filesystem::copy(VIEWS_DEMO + "/models", game + "/models");
    std::filesystem::create_directories(game + "/data");
    std::filesystem::copy(VIEWS_DEMO + "/data/buildings", game + "/data/buildings");
    std::filesystem::create_directories(game + "/out");
  }

  // Runs the editor's cache under a user who pictures the view with its text and without.
  void PictureWithAndWithoutText(const std::string& cache, const std::string& settings) {
    test_support::write_file(config + "/ferrum/settings.reg", settings);
    test_support::write_file(game + "/user.script", "[" + cache +
                                                        "]\nwait 40\npicture out/text.bmp\nkey 84\nwait 3\n"
                                                        "picture out/plain.bmp\nclose\n");
    setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
    const int status = Run({"i_startmode:startmode, bin,-p:" + cache});
    unsetenv("CORE_USER_SCRIPT");
    ASSERT_EQ(status, 0) << test_support::read_file(Err());
    ASSERT_TRUE(plat::read_picture_file(game + "/out/text.bmp", with_text)) << test_support::read_file(Err());
    ASSERT_TRUE(plat::read_picture_file(game + "/out/plain.bmp", without_text));
    ASSERT_EQ(with_text.width, without_text.width);
    ASSERT_EQ(with_text.height, without_text.height);
  }

  plat::t_picture with_text, without_text;
};

TEST_F(EditorViewsTest, TheMissionsEditorsMapShowsItsStatusTextAndTellsTheUnitKindsApart) {
  PictureWithAndWithoutText("cache/missionseditor.ca",
                            "[SOFTWARE\\Ferrum\\MissionsEditor]\n\"Last cache\"=\"world.ca\"\n");
  ASSERT_EQ(with_text.width, 640u);
  // The status text from (50, 30): help, scale, grid step and coordinates, four lines.
  EXPECT_GT(ChangedPixels(with_text, without_text, 50, 30, 50 + 8 * 40, 30 + 16 * 4), 300);
  // The map itself is the same in both pictures.
  EXPECT_EQ(ChangedPixels(with_text, without_text, 200, 240, 640, 480), 0);

  // The demo level's tanks, carriers and other vehicles each show their kind's own picture.
  plat::t_picture atlas;
  ASSERT_TRUE(plat::read_picture_file(game + "/me.bmp", atlas));
  std::vector<int> shown;
  for (int column = 0; column < 6; ++column)
    if (PixelsOf(with_text, OwnColours(atlas, {column, 3})) >= 6) shown.push_back(column);
  EXPECT_GE(shown.size(), 2u) << "technic kinds shown: " << testing::PrintToString(shown);
  EXPECT_NE(std::find(shown.begin(), shown.end(), 0), shown.end()) << "no tank symbol";
}

TEST_F(EditorViewsTest, TheBuildingsEditorsViewShowsItsStatusText) {
  PictureWithAndWithoutText("cache/buildingseditor.ca",
                            "[SOFTWARE\\Ferrum\\BuildingsEditor]\n\"Building\"=\"data/buildings/box01.bld\"\n");
  // "Buildings Editor", "H - help", the fill mode and the camera from (10, 10).
  EXPECT_GT(ChangedPixels(with_text, without_text, 10, 10, 10 + 8 * 30, 10 + 16 * 6), 300);
}

}  // namespace
