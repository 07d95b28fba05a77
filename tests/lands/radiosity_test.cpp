// The ground radiosity: rays traced through the collision service over generated ground, its
// cache, its mends for settings that would divide by zero, overrun or never end, and the bitmap.
#include <gtest/gtest.h>

#include <filesystem>

#include "gen_world.h"
#include "materials/t_radiosity.h"
#include "materials/write_bmp.h"

namespace {

const char* const RADIOSITY = "i_matman:matman_radiosity";

// A level of 1 m relief with the given material object words.
struct t_low_level {
  t_grid_store store;
  t_gen_level w{&store, 64, 1.0f};
  explicit t_low_level(std::initializer_list<std::pair<int, uint32_t>> words) { w.mat = RemakeMat(w, w.mat, words); }
  const std::vector<uint8_t>& Grid() { return store.grids.at(RADIOSITY).bytes; }
};

TEST(RadiosityTest, OpenGroundUnderANarrowConeIs191AndSoIsEveryAlphaByte) {
  t_low_level l({{W_ANGLE, Word(0.1f)}});
  l.w.Generate();
  EXPECT_EQ(l.Grid(), std::vector<uint8_t>(64 * 64, 191));
  for (uint32_t c : l.w.Colors()) ASSERT_EQ(c >> 24, 0xBFu);
}

TEST(RadiosityTest, AWindowWhoseSunRayMeetsABuildingIsAtLeast229) {
  t_low_level l({{W_ANGLE, Word(0.1f)}});
  l.w.buildings->boxes.push_back({t_vec3(-3, -5, -3), t_vec3(3, 20, 3)});
  l.w.Generate();
  const std::vector<uint8_t>& grid = l.Grid();
  // The sun's direction, as the windows trace it.
  const t_env_params& p = l.w.env->params;
  const t_vec3 L = t_vec3(std::sin(p.sun_a), -std::sin(p.sun_b), std::cos(p.sun_a)).normalized();
  const t_vec3 S(-L.x, L.y, -L.z);
  int shaded = 0, open = 0;
  for (int z = 0; z < 64; z += 2) {
    for (int x = 0; x < 64; x += 2) {
      t_vec3 at(float(x) - 32 + 1, 0, float(z) - 32 + 1);
      l.w.land->get_heights(&at, 1);
      at.y += 0.1f;
      t_segment sun{at, at + S * p.view_range};
      t_colhit r;
      const uint8_t v = grid[size_t(z) * 64 + size_t(x)];
      if (l.w.buildings->trace(&sun, &r) == 0) {
        ++shaded;
        EXPECT_GE(v, 229) << x << ", " << z;
      } else if (v == 191) {
        ++open;
      }
    }
  }
  EXPECT_GT(shaded, 0);
  EXPECT_GT(open, 0);
}

TEST(RadiosityTest, UseRadiosityZeroNeitherReadsNorWritesTheGrid) {
  t_low_level l({{W_USE_RADIOSITY, 0}});
  l.w.Generate();
  EXPECT_EQ(l.store.grids.count(RADIOSITY), 0u);
  for (const std::string& n : l.w.env->loads) EXPECT_NE(n, RADIOSITY);
  // The alpha bytes stay those of the lit colours.
  for (uint32_t c : l.w.Colors()) ASSERT_EQ(c >> 24, 0xFFu);
}

TEST(RadiosityTest, SettingsThatWouldDivideByZeroOverrunOrNeverEndAreMended) {
  struct t_case {
    const char* what;
    std::initializer_list<std::pair<int, uint32_t>> words;
    uint8_t expected;  // every cell
  };
  const t_case cases[] = {
      {"no rays", {{W_RAYS, 0}}, 0},
      {"negative rays", {{W_RAYS, uint32_t(-3)}}, 0},
      {"window 0 counts as 1", {{W_WINDOW, 0}, {W_ANGLE, Word(0.1f)}, {W_RAYS, 1}}, 191},
      {"window 3 is clipped at the edge", {{W_WINDOW, 3}, {W_ANGLE, Word(0.1f)}}, 191},
      {"window wider than the map", {{W_WINDOW, 1000}, {W_ANGLE, Word(0.1f)}}, 191},
      {"angle 0 is taken as a small cone", {{W_WINDOW, 32}, {W_ANGLE, Word(0.0f)}}, 191},
      {"negative angle", {{W_WINDOW, 32}, {W_ANGLE, Word(-1.0f)}}, 191},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_grid_store store;
    t_gen_level w(&store, 64, 1.0f);
    w.mat = RemakeMat(w, w.mat, c.words);
    w.Generate();
    EXPECT_EQ(store.grids.at(RADIOSITY).bytes, std::vector<uint8_t>(64 * 64, c.expected));
  }
}

TEST(RadiosityTest, HitWeightsByKind) {
  const float expected[] = {0, 0.25f, 0, 1, 0, 0.25f, 0.05f, 0.25f, 0, 0, 1, 1};
  for (uint8_t kind = 0; kind < 12; ++kind) EXPECT_EQ(t_radiosity::hit_weight(kind), expected[kind]) << int(kind);
  EXPECT_EQ(t_radiosity::hit_weight(255), 1.0f);
}

TEST(BitmapTest, OneBytePerPixelWritesAGreyPaletteAndTheRowsBottomUp) {
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};  // two rows of three
  const std::string dir = test_support::make_temp_dir("bmp");
  ASSERT_TRUE(write_bmp(dir + "/r.bmp", pixels, 3, 2, 1, nullptr, 0));
  const std::string b = test_support::read_file(dir + "/r.bmp");
  ASSERT_EQ(b.size(), 1078u + 3u * 2u);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 1084u);
  EXPECT_EQ(u32(10), 1078u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(u32(28) & 0xffff, 8u);
  EXPECT_EQ(u32(34), 6u);
  EXPECT_EQ(u32(38), 2835u);
  EXPECT_EQ(u32(42), 2835u);
  EXPECT_EQ(u32(54 + 4 * 0x40), 0x40404040u);
  EXPECT_EQ(b.substr(1078), std::string("\x04\x05\x06\x01\x02\x03", 6));

  // Four bytes a pixel: no palette, 54 bytes of headers; a pitch skips the rest of each row.
  const uint8_t wide[] = {1, 1, 1, 1, 9, 9, 9, 9, 2, 2, 2, 2, 9, 9, 9, 9};
  EXPECT_EQ(encode_bmp_rows(wide, 1, 2, 4, nullptr, 8).substr(54), std::string("\x02\x02\x02\x02\x01\x01\x01\x01", 8));
  // A size outside 1..4 counts as 1.
  EXPECT_EQ(encode_bmp_rows(pixels, 3, 2, 7, nullptr, 0).size(), 1084u);
}

// No folder means no picture is wanted: nothing is written and nothing said. A picture that
// cannot be written in its folder is named with the reason.
TEST(BitmapTest, AMissingFolderIsSilentAndAnyOtherFailureIsSaid) {
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
  const std::string dir = test_support::make_temp_dir("bmp");
  std::filesystem::create_directories(dir + "/taken.bmp");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(write_bmp(dir + "/missing/r.bmp", pixels, 3, 2, 1, nullptr, 0));
  EXPECT_FALSE(write_bmp(dir + "/taken.bmp", pixels, 3, 2, 1, nullptr, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  EXPECT_EQ(err.find("missing"), std::string::npos) << err;
  EXPECT_NE(err.find("core: the picture " + dir + "/taken.bmp cannot be written ("), std::string::npos) << err;
}

}  // namespace
