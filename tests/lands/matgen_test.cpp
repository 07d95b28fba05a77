// The material object's generation: the steps in the scheduler's order with every grid cached and
// loaded again, the error colour noise loop and the lit colour map.
#include <gtest/gtest.h>

#include "colour.h"
#include "gen_world.h"
#include "materials/t_material_table.h"

namespace {

const char* const GRIDS[] = {"i_landman:landman_roughts", "i_landman:landman_height", "i_landman:landman_normals",
                             "i_matman:matman_matcolors", "i_matman:matman_matfield", "i_matman:matman_errcolors",
                             "i_matman:matman_litcolors", "i_matman:matman_radiosity"};

std::vector<std::string> Names(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

bool SameGrids(const t_grid_store& a, const t_grid_store& b) {
  if (a.grids.size() != b.grids.size()) return false;
  for (const auto& [name, g] : a.grids) {
    auto it = b.grids.find(name);
    if (it == b.grids.end() || it->second.bytes != g.bytes || it->second.flags != g.flags) return false;
  }
  return true;
}

TEST(MaterialGenerationTest, StepsRunInTheSchedulersOrderAndASecondRunLoadsEveryGrid) {
  t_grid_store store;
  std::vector<uint32_t> first_colors;
  {
    t_gen_level w(&store);
    w.Generate();
    // Terrain 1000, materials 3000, terrain 7600, materials 7700, radiosity last: the saves show it.
    EXPECT_EQ(w.env->saves, std::vector<std::string>(std::begin(GRIDS), std::end(GRIDS)));
    first_colors = w.Colors();
    ASSERT_EQ(first_colors.size(), 64u * 64u);
  }
  EXPECT_EQ(store.grids.at("i_matman:matman_errcolors").flags, 0u);
  for (const char* packed : {"i_matman:matman_matcolors", "i_matman:matman_matfield", "i_matman:matman_radiosity"})
    EXPECT_EQ(store.grids.at(packed).flags, 7u) << packed;

  const t_grid_store before = store;
  t_gen_level again(&store);
  again.Generate();
  EXPECT_TRUE(again.env->saves.empty());
  std::vector<std::string> loads = again.env->loads;
  std::sort(loads.begin(), loads.end());
  std::vector<std::string> all(std::begin(GRIDS), std::end(GRIDS));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(loads, all);
  EXPECT_TRUE(SameGrids(store, before));
  EXPECT_EQ(again.Colors(), first_colors);
}

TEST(MaterialGenerationTest, AMissingFieldRegeneratesFieldAndColoursAndEqualSeedsGiveEqualGrids) {
  t_grid_store store, other;
  std::vector<uint32_t> colors;
  {
    t_gen_level w(&store);
    w.Generate();
    colors = w.Colors();
  }
  {
    t_gen_level w(&other);
    w.Generate();
  }
  EXPECT_TRUE(SameGrids(store, other));

  store.grids.erase("i_matman:matman_matfield");
  t_gen_level w(&store);
  w.Generate();
  EXPECT_EQ(w.env->saves,
            Names({"i_matman:matman_matcolors", "i_matman:matman_matfield", "i_matman:matman_litcolors"}));
  EXPECT_EQ(w.Colors(), colors);
  EXPECT_TRUE(SameGrids(store, other));
}

// The lit colour map kept in the cache serves only the light it was made under: another light
// lights the map again, as a fresh level under that light would be lit.
TEST(MaterialGenerationTest, TheKeptLitColoursServeOnlyTheirOwnLight) {
  t_grid_store store, fresh;
  {
    t_gen_level w(&store);
    w.Generate();
  }
  t_gen_level again(&store);
  again.env->params.lit_color = 0xff406080u;
  again.Generate();
  EXPECT_EQ(again.env->saves, Names({"i_matman:matman_litcolors"}));
  t_gen_level other(&fresh);
  other.env->params.lit_color = 0xff406080u;
  other.Generate();
  EXPECT_EQ(again.Colors(), other.Colors());
}

TEST(MaterialGenerationTest, CachedFieldIdsOutsideTheTableBecomeGrass) {
  t_grid_store store;
  {
    t_gen_level w(&store);
    w.Generate();
  }
  std::vector<uint8_t>& field = store.grids.at("i_matman:matman_matfield").bytes;
  field[0] = 15;
  field[1] = 200;
  field[2] = MAT_CLAY;
  t_gen_level w(&store);
  w.Generate();
  const uint8_t* ids = w.mat->get_material_map(nullptr);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids[0], MAT_GRASS);
  EXPECT_EQ(ids[1], MAT_GRASS);
  EXPECT_EQ(ids[2], MAT_CLAY);
}

TEST(MaterialGenerationTest, WithoutTerrainGridsTheStepsDoNothing) {
  t_mat_world w;  // the terrain has no map
  w.Link();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.mat->Message(MSG_ENABLE, nullptr), 0);
  EXPECT_EQ(w.mat->get_material_map(nullptr), nullptr);
  EXPECT_TRUE(w.env->saves.empty());
}

// ---- the error colours ------------------------------------------------------------------------

TEST(ErrorColoursTest, TheNoiseLoopSquaresTheLatticeUntilItPassesTheMap) {
  struct t_case {
    int32_t power;
    std::vector<int32_t> octaves;
  };
  const t_case cases[] = {
      {5, {32}},             // 32, then 1024 > 512
      {1, {2, 4, 16, 256}},  // then 65536
      {8, {256}},            // then 65536
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.power);
    t_lit_world w(512);
    w.mat = RemakeMat(w, w.mat, {{W_POWER, uint32_t(c.power)}});
    w.Steps(2);
    EXPECT_EQ(w.noise->octaves, c.octaves);
    EXPECT_EQ(w.noise->seed, 0x23091981);
    EXPECT_EQ(w.noise->generated, 2);  // after the first octave, and with the filter
    EXPECT_EQ(w.noise->released, 1);
    // The error grid is saved, then the lit colours made with it.
    ASSERT_GE(w.env->saves.size(), 2u);
    EXPECT_EQ(w.env->saves[w.env->saves.size() - 2], "i_matman:matman_errcolors");
    EXPECT_EQ(w.env->saves.back(), "i_matman:matman_litcolors");
  }
}

// ---- the lit colour map -----------------------------------------------------------------------

// The colour of a cell after step two, from its generator colour, error colour and the sun.
// F: level ground's light, blend_color(lit, unlit, clamp(L.y x k, 0, 1)^2).
uint32_t LevelLight(const t_lit_world& w) {
  const t_env_params& p = w.env->params;
  const t_vec3 L = t_vec3(std::sin(p.sun_a), -std::sin(p.sun_b), std::cos(p.sun_a)).normalized();
  const float t = std::clamp(L.y * p.light_factor, 0.0f, 1.0f);
  return blend_color(p.lit_color, p.unlit_color, t * t) | 0xff000000u;
}

uint32_t LitColour(const t_lit_world& w, uint32_t error, uint32_t generated, uint32_t highlight) {
  return colour_scale2(colour_scale2(colour_scale2(error, generated), LevelLight(w)), highlight);
}

TEST(LitColoursTest, LevelGroundUnderASunAboveTheHorizonIsLit) {
  t_lit_world w;
  w.pal->color = 0xffc0a080;
  w.matgen->color = 0xff706050;
  w.Steps(2);
  // The error palette: blend with white by the amount, then the modulation.
  const uint32_t E = colour_modulate(blend_color(0xffc0a080, 0xffffffff, 0.5f), 0xffffffff);
  const uint32_t expected = LitColour(w, E, 0xff706050, 0xff808080);
  const std::vector<uint32_t> colors(w.mat->get_color_map(), w.mat->get_color_map() + 32 * 32);
  EXPECT_EQ(colors, std::vector<uint32_t>(32 * 32, expected));
  // Not the unlit colour: level ground faces a sun above the horizon.
  const uint32_t unlit = colour_scale2(colour_scale2(E, 0xff706050), w.env->params.unlit_color | 0xff000000u);
  EXPECT_NE(expected, unlit);
}

TEST(LitColoursTest, AsphaltAndConcreteTakeTheHalvedModulationAndTheDefaultHighlightChangesNothing) {
  for (uint8_t id : {uint8_t(MAT_ASPHALT), uint8_t(MAT_CONCRETE), uint8_t(MAT_GRASS)}) {
    SCOPED_TRACE(int(id));
    t_lit_world w;
    w.pal->color = 0xff102030;
    w.matgen->id = id;
    w.Steps(2);
    const uint32_t palette = colour_modulate(blend_color(0xff102030, 0xffffffff, 0.5f), 0xffffffff);
    // The modulation 0xffffffff halved: colour bytes (255 x 128) >> 8, alpha (255 x 255) >> 8.
    const uint32_t E = id == MAT_GRASS ? palette : 0xfe7f7f7f;
    // The highlight 0xff808080 scales by one: the colour is that of the two inner products.
    const uint32_t expected = colour_scale2(colour_scale2(E, 0xff808080), LevelLight(w));
    EXPECT_EQ(w.mat->get_color_map()[5], expected);
  }
}

TEST(LitColoursTest, ATacticalGridThatDoesNotDivideTheMapIsIgnored) {
  for (uint32_t cells : {3u, 4u}) {
    SCOPED_TRACE(cells);
    t_lit_world w;
    t_bin_writer b;
    b.write_u32(0);  // no links
    b.write_u32(cells);
    b.write_u32(0xff112233);
    t_bin_reader reader(b.view());
    t_create_ctx ctx("tactics", &w.man, nullptr, &reader);
    w.Add(GetFactory()->Create("i_tactics", &ctx));
    w.mat = RemakeMat(w, w.mat, {{W_DRAW_NORMALS, 1}, {W_USE_RADIOSITY, 0}});
    w.Steps(3);
    const uint32_t c = w.mat->get_color_map()[0];
    if (cells == 4)
      EXPECT_EQ(c, 0xff112233u);
    else
      EXPECT_NE(c, 0xff112233u);
  }
}

}  // namespace

namespace {

// The material generator stand-in: the first soil whose height and gradient ranges hold the cell.
TEST(MaterialGeneratorStandIn, GivesEachCellTheFirstSoilThatHoldsItsHeightAndSlope) {
  t_land_world w;
  h_landman* land = w.Land();
  // Two level plateaus, low (x < 16) and high: flat cells far from the step.
  ASSERT_TRUE(land->set_map(32, 0.01f, MakeHeights(32, [](uint32_t x, uint32_t) { return x < 16 ? 0 : 5000; })));
  auto* gen = dynamic_cast<i_matgen*>(w.Create("i_matgen", "matgen"));
  ASSERT_NE(gen, nullptr);
  gen->Message(MSG_LINK, nullptr);
  t_material table[MAT_COUNT];
  default_materials(table);
  std::vector<uint8_t> field(32 * 32, 99);
  std::vector<uint32_t> colors(32 * 32, 0);
  ASSERT_EQ(gen->generate(field.data(), 32, colors.data(), table, MAT_COUNT), 0);
  const size_t low = 10 * 32 + 8, high = 10 * 32 + 24;
  EXPECT_EQ(field[low], MAT_SAND);  // relative height 0: only sand's range starts at 0
  EXPECT_EQ(colors[low], table[MAT_SAND].color);
  EXPECT_EQ(field[high], MAT_GRASS);  // relative height 1, level
  EXPECT_EQ(colors[high], table[MAT_GRASS].color);
  for (uint8_t id : field) ASSERT_LE(id, MAT_BLACKDIRT);
  // Another size than the terrain's: nothing filled.
  EXPECT_EQ(gen->generate(field.data(), 16, colors.data(), table, MAT_COUNT), 1);
}

}  // namespace
