// The outside stand-ins the terrain generates with: the height-map generator and the texture
// manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "i_landgen.h"
#include "i_texman.h"
#include "land_fixture.h"
#include "streams.h"

namespace {

// A generator with the given seed, from a creation stream as a level would hold it.
i_landgen* Generator(t_land_world& world, const std::string& instance, uint32_t seed) {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(s, 0);  // no links
  WriteDword(s, seed);
  WriteFloat(s, 0.5f);
  const std::string bytes = s.str();
  return dynamic_cast<i_landgen*>(world.Create("i_landgen", instance, &bytes));
}

TEST(LandgenTest, SeededTileableReliefOverTheWholeRange) {
  t_land_world world;
  i_landgen* a = Generator(world, "a", 1);
  i_landgen* b = Generator(world, "b", 1);
  i_landgen* c = Generator(world, "c", 2);
  const uint32_t n = 256;
  std::vector<uint16_t> ha(n * n), hb(n * n), hc(n * n);
  ASSERT_EQ(a->generate(ha.data(), 64, n), 0);
  ASSERT_EQ(b->generate(hb.data(), 64, n), 0);
  ASSERT_EQ(c->generate(hc.data(), 64, n), 0);
  EXPECT_EQ(ha, hb);
  EXPECT_NE(ha, hc);
  const auto [lo, hi] = std::minmax_element(ha.begin(), ha.end());
  EXPECT_EQ(*lo, 0);
  EXPECT_EQ(*hi, 65535);
  // Smooth: neighbouring cells differ far less than the range, across the wrap as well.
  int worst = 0, worst_wrap = 0;
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) {
      const int here = ha[z * n + x];
      const int d = std::abs(here - ha[z * n + (x + 1) % n]);
      (x + 1 == n ? worst_wrap : worst) = std::max(x + 1 == n ? worst_wrap : worst, d);
    }
  EXPECT_LT(worst, 6000);
  EXPECT_LT(worst_wrap, 6000);
  // A smaller base gives smoother ground.
  std::vector<uint16_t> smooth(n * n);
  a->generate(smooth.data(), 8, n);
  int worst_smooth = 0;
  for (uint32_t i = 0; i + 1 < n * n; ++i)
    if ((i + 1) % n) worst_smooth = std::max(worst_smooth, std::abs(int(smooth[i]) - int(smooth[i + 1])));
  EXPECT_LT(worst_smooth, worst);
}

TEST(LandgenTest, RefusesWhatItCannotFill) {
  t_land_world world;
  i_landgen* g = Generator(world, "g", 5);
  std::vector<uint16_t> map(64, 77);
  EXPECT_EQ(g->generate(nullptr, 4, 8), 1);
  EXPECT_EQ(g->generate(map.data(), 4, 6), 1);
  EXPECT_EQ(g->generate(map.data(), 4, 0), 1);
  EXPECT_EQ(g->generate(map.data(), 4, -8), 1);
  EXPECT_EQ(map, std::vector<uint16_t>(64, 77));
  // Bases outside 1..size are brought into it; a base of 1 is level ground.
  EXPECT_EQ(g->generate(map.data(), 0, 8), 0);
  EXPECT_EQ(map, std::vector<uint16_t>(64, 0));
  EXPECT_EQ(g->generate(map.data(), 1000, 8), 0);
}

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// An uncompressed bitmap of the given bits per texel with the rows given top-down.
std::string Bmp(int32_t w, int32_t h, uint16_t bits, const std::vector<std::string>& rows_top_down) {
  std::string pixels;
  for (size_t r = rows_top_down.size(); r-- > 0;) {
    std::string row = rows_top_down[r];
    while (row.size() % 4) row.push_back('\0');
    pixels += row;
  }
  const uint32_t palette = bits == 8 ? 256 * 4 : 0;
  std::string s = "BM" + Le32(uint32_t(54 + palette + pixels.size())) + Le32(0) + Le32(54 + palette);
  s += Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + std::string{1, 0, char(bits), 0} + Le32(0) +
       Le32(uint32_t(pixels.size())) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
  s += std::string(palette, '\0');
  return s + pixels;
}

TEST(TexmanTest, LoadsGreyMapsAndBitmaps) {
  t_land_world world;
  const std::string dir = test_support::make_temp_dir("tex");
  test_support::write_file(dir + "/grey.pgm", "P5\n# a comment\n3 2\n255\n\x01\x02\x03\x04\x05\x06");
  test_support::write_file(dir + "/index.bmp", Bmp(3, 2, 8, {"\x0a\x0b\x0c", "\x0d\x0e\x0f"}));
  test_support::write_file(dir + "/colour.bmp", Bmp(1, 1, 24, {"\x11\x22\x33"}));
  test_support::write_file(dir + "/short.pgm", "P5 4 4 255\n\x01\x02");
  test_support::write_file(dir + "/huge.bmp", Bmp(3, 2, 8, {"abc", "def"}).replace(18, 4, Le32(0x7fffffff)));
  test_support::write_file(dir + "/text.pgm", "P2 1 1 255\n7");
  auto* tex = dynamic_cast<i_texman*>(world.Create("i_texman", "texman"));
  ASSERT_NE(tex, nullptr);

  const int32_t grey = tex->load_texture(dir + "/grey", 0, 1);
  ASSERT_NE(grey, 0);
  EXPECT_EQ(tex->load_texture(dir + "/grey", 0, 1), grey);  // loaded once
  t_texture_desc d;
  ASSERT_EQ(tex->get_info(grey, &d, 0), 0);
  EXPECT_EQ(d.width, 3u);
  EXPECT_EQ(d.height, 2u);
  EXPECT_EQ(d.format, TF_L8);
  EXPECT_EQ(tex->get_info(grey, &d, 1), 1);
  int32_t pitch = 0;
  const auto* t = static_cast<const uint8_t*>(tex->lock(grey, 0, &pitch, TL_READONLY, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(pitch, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), 6), "\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(tex->lock(grey, 0, &pitch, TL_READONLY, nullptr), nullptr);  // already locked
  EXPECT_EQ(tex->unlock(grey, 0), 0);
  EXPECT_EQ(tex->unlock(grey, 0), 1);

  const int32_t index = tex->load_texture(dir + "/index.bmp", 0, 1);
  ASSERT_NE(index, 0);
  t = static_cast<const uint8_t*>(tex->lock(index, 0, &pitch, TL_READONLY, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), 6), "\x0a\x0b\x0c\x0d\x0e\x0f");  // top row first
  tex->unlock(index, 0);
  const int32_t colour = tex->load_texture(dir + "/colour", 0, 1);
  ASSERT_NE(colour, 0);
  t = static_cast<const uint8_t*>(tex->lock(colour, 0, &pitch, 0, nullptr));
  uint32_t texel;
  std::memcpy(&texel, t, 4);
  EXPECT_EQ(texel, 0xff332211u);
  tex->unlock(colour, 0);

  // Files that do not hold what their headers say are refused.
  for (const char* bad : {"/short", "/huge.bmp", "/text", "/missing"})
    EXPECT_EQ(tex->load_texture(dir + bad, 0, 1), 0) << bad;
}

TEST(TexmanTest, CreatedTexturesTakeUpdatesInsideTheirBounds) {
  t_land_world world;
  auto* tex = dynamic_cast<i_texman*>(world.Create("i_texman", "texman"));
  const int32_t h = tex->create_texture("colours", 101, 0, -1);
  t_texture_desc d;
  ASSERT_EQ(tex->get_info(h, &d, 0), 0);
  EXPECT_EQ(d.format, TF_X8R8G8B8);
  const uint32_t block[4] = {1, 2, 3, 4};  // 2 x 2, pitch 8 bytes
  const t_tex_rect src{0, 0, 2, 2}, dst{10, 20, 12, 22};
  EXPECT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 8, 0, &dst, 0, -1), 0);
  EXPECT_EQ(tex->commit(h, 0, -1), 0);
  int32_t pitch = 0;
  const t_tex_rect at{10, 20, 12, 22};
  const auto* t = static_cast<const uint32_t*>(tex->lock(h, 0, &pitch, TL_READONLY, &at));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 1u);
  EXPECT_EQ(t[1], 2u);
  EXPECT_EQ(t[pitch / 4], 3u);
  EXPECT_EQ(t[pitch / 4 + 1], 4u);
  tex->unlock(h, 0);
  // Outside the texture, another texel size or a short pitch: refused.
  const t_tex_rect edge{int32_t(d.width) - 1, 0, int32_t(d.width) + 1, 2},
      far{0x7ffffff0, 0x7ffffff0, 0x7ffffff2, 0x7ffffff2}, reversed{12, 22, 10, 20};
  EXPECT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 8, 0, &edge, 0, -1), 1);
  EXPECT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 8, 0, &far, 0, -1), 1);
  EXPECT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 8, 0, &reversed, 0, -1), 1);
  EXPECT_EQ(tex->update(h, &src, block, TF_L8, 8, 0, &dst, 0, -1), 1);
  EXPECT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 4, 0, &dst, 0, -1), 1);
  EXPECT_EQ(tex->update(99, &src, block, TF_X8R8G8B8, 8, 0, &dst, 0, -1), 1);
  EXPECT_EQ(tex->release_texture(h), 0);
  EXPECT_EQ(tex->get_info(h, &d, 0), 1);
  EXPECT_EQ(tex->set_texture(h, 0), 1);
  EXPECT_EQ(tex->set_texture(0, 0), 0);
}

// A block and a rectangle of different sizes: each destination texel takes the nearest source
// texel, growing or shrinking; without a rectangle the block fills the whole texture.
TEST(TexmanTest, UpdateScalesTheBlockIntoTheRectangle) {
  t_land_world world;
  auto* tex = dynamic_cast<i_texman*>(world.Create("i_texman", "texman"));
  const int32_t h = tex->create_texture("colours", 101, 0, -1);
  t_texture_desc d;
  ASSERT_EQ(tex->get_info(h, &d, 0), 0);
  const uint32_t block[3 * 4] = {1, 2, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0};  // 2 x 2 inside a 3-wide block
  const t_tex_rect src{0, 0, 2, 2};
  struct t_case {
    t_tex_rect dst;
    std::vector<uint32_t> rows;  // the destination rectangle's texels, row by row
  } cases[] = {
      {{4, 6, 8, 8}, {1, 1, 2, 2, 3, 3, 4, 4}},  // twice as wide, as tall
      {{0, 0, 1, 1}, {1}},                       // shrunk to one texel
      {{5, 5, 8, 6}, {1, 1, 2}},                 // three columns from two, one row from two
  };
  for (const t_case& c : cases) {
    ASSERT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 12, 0, &c.dst, 0, -1), 0);
    int32_t bytes = 0;
    const auto* t = static_cast<const uint8_t*>(tex->lock_rect(h, &c.dst, &bytes, TL_READONLY));
    ASSERT_NE(t, nullptr);
    const int32_t w = c.dst.right - c.dst.left;
    EXPECT_EQ(bytes, w * 4);
    std::vector<uint32_t> got;
    for (int32_t y = 0; y < c.dst.bottom - c.dst.top; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, t + size_t(y) * d.width * 4 + size_t(x) * 4, 4);
        got.push_back(v);
      }
    EXPECT_EQ(got, c.rows) << c.dst.left << "," << c.dst.top;
    EXPECT_EQ(tex->unlock_rect(h), 0);
  }
  // The whole level: the 2 x 2 block spread over it, quarter by quarter.
  ASSERT_EQ(tex->update(h, &src, block, TF_X8R8G8B8, 12, 0, nullptr, 0, -1), 0);
  const int32_t w = int32_t(d.width), ht = int32_t(d.height);
  const std::pair<t_tex_rect, uint32_t> corners[] = {{{0, 0, 1, 1}, 1u},
                                                     {{w - 1, 0, w, 1}, 2u},
                                                     {{0, ht - 1, 1, ht}, 3u},
                                                     {{w / 2, ht / 2, w / 2 + 1, ht / 2 + 1}, 4u}};
  for (const auto& [rect, value] : corners) {
    int32_t bytes = 0;
    const void* t = tex->lock_rect(h, &rect, &bytes, TL_READONLY);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(bytes, 4);
    uint32_t v;
    std::memcpy(&v, t, 4);
    EXPECT_EQ(v, value);
    tex->unlock_rect(h);
  }
}

TEST(TexmanTest, LockRectRefusesWhatItCannotHand) {
  t_land_world world;
  auto* tex = dynamic_cast<i_texman*>(world.Create("i_texman", "texman"));
  const int32_t h = tex->create_texture("colours", 101, 0, -1);
  t_texture_desc d;
  ASSERT_EQ(tex->get_info(h, &d, 0), 0);
  const int32_t w = int32_t(d.width);
  int32_t bytes = -1;
  for (const t_tex_rect& bad :
       {t_tex_rect{w - 1, 0, w + 1, 1}, t_tex_rect{-1, 0, 1, 1}, t_tex_rect{3, 3, 3, 4}, t_tex_rect{4, 4, 3, 5}}) {
    EXPECT_EQ(tex->lock_rect(h, &bad, &bytes, TL_READONLY), nullptr);
    EXPECT_EQ(bytes, -1);
  }
  EXPECT_EQ(tex->lock_rect(h, nullptr, &bytes, TL_READONLY), nullptr);
  EXPECT_EQ(tex->lock_rect(99, nullptr, &bytes, TL_READONLY), nullptr);
  const t_tex_rect row{2, 3, 7, 4};
  ASSERT_NE(tex->lock_rect(h, &row, &bytes, TL_READONLY), nullptr);
  EXPECT_EQ(bytes, 20);
  EXPECT_EQ(tex->lock_rect(h, &row, &bytes, TL_READONLY), nullptr);  // already locked
  EXPECT_EQ(tex->unlock_rect(h), 0);
  EXPECT_EQ(tex->unlock_rect(h), 1);
  EXPECT_EQ(tex->unlock_rect(99), 1);
}

// A texture name comes from a program cache (the terrain's height map): one naming a device or a
// pipe is refused at once, never read without end or waited on.
TEST(TexmanTest, DevicesAndPipesAreRefusedAtOnce) {
  t_land_world world;
  const std::string dir = test_support::make_temp_dir("tex");
  ASSERT_EQ(mkfifo((dir + "/pipe.pgm").c_str(), 0600), 0);
  auto* tex = dynamic_cast<i_texman*>(world.Create("i_texman", "texman"));
  ASSERT_NE(tex, nullptr);
  for (const std::string& name :
       {std::string("/dev/zero"), std::string("/dev/urandom"), dir + "/pipe.pgm", dir + "/pipe"})
    EXPECT_EQ(tex->load_texture(name, 0, 1), 0) << name;
}

}  // namespace
