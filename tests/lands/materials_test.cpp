// The material object: its table and queries, its saved parameters, its links and the level's
// material parameters.
#include <gtest/gtest.h>

#include <algorithm>

#include "log.h"

#include "colour.h"
#include "h_except.h"
#include "h_pdfile.h"
#include "mat_world.h"
#include "materials/t_material_table.h"

namespace {

TEST(ColourTest, ChannelArithmetic) {
  struct {
    uint32_t a, b;
    float t;
    uint32_t blend;
  } blends[] = {
      {0x11223344, 0xaabbccdd, 1.0f, 0x11223344},       {0x11223344, 0xaabbccdd, 0.0f, 0xaabbccdd},
      {0x00ffffff, 0x00000000, 0.3454915f, 0x00585858},  // 255 x 0.345 = 88.1: truncated
      {0x00000000, 0x000000ff, 0.5f, 0x0000007f},        // 127.5 truncated toward zero
      {0x000000ff, 0x00000000, 2.0f, 0x000000fe},        // 510: the low 8 bits, nothing clamped
  };
  for (const auto& c : blends) EXPECT_EQ(blend_color(c.a, c.b, c.t), c.blend) << std::hex << c.a << " " << c.b;
  EXPECT_EQ(colour_modulate(0xffffffff, 0xff585858), 0xfe575757u);
  EXPECT_EQ(colour_modulate(0x80808080, 0x40ff0010), 0x207f0008u);
  EXPECT_EQ(colour_scale2(0x80808080, 0x12345678), 0x12345678u);  // 0x80 leaves the other as it is
  EXPECT_EQ(colour_scale2(0xff20ff00, 0xff40c0ff), 0xff10ff00u);  // saturates at 255
  // A factor that is not a number gives defined bytes.
  EXPECT_EQ(blend_color(0xffffffff, 0xffffffff, std::nanf("")), 0u);
}

TEST(MaterialTableTest, DefaultsAndRecordQueries) {
  t_mat_world w;
  h_matman* m = w.mat;
  for (uint32_t id = 0; id < MAT_COUNT; ++id) EXPECT_EQ(m->get_material(int32_t(id))->id, id);
  const t_material* grass = m->get_material(MAT_GRASS);
  EXPECT_FLOAT_EQ(grass->rotation_resistance, 1.3f);
  EXPECT_FLOAT_EQ(grass->erosion_min, -0.02f);
  EXPECT_EQ(grass->color, 0xff406525u);
  EXPECT_EQ(grass->flags, 3u);
  const t_material* concrete = m->get_material(MAT_CONCRETE);
  EXPECT_FLOAT_EQ(concrete->friction_strength, 0.004f);
  EXPECT_EQ(concrete->detail_mask, 0x80008000u);
  EXPECT_FLOAT_EQ(m->get_material(MAT_FLESH)->burny, 1.2f);
  EXPECT_FLOAT_EQ(m->get_material(MAT_SAND)->gradient_max, 0.1f);
  // Ids outside the table give the first record; copies refuse them.
  EXPECT_EQ(m->get_material(15), grass);
  EXPECT_EQ(m->get_material(-1), grass);
  t_material out{};
  out.id = 77;
  EXPECT_EQ(m->copy_material(15, &out), 1);
  EXPECT_EQ(out.id, 77u);
  EXPECT_EQ(m->copy_material(-1, &out), 1);
  EXPECT_EQ(m->copy_material(14, &out), 0);
  EXPECT_EQ(std::memcmp(&out, m->get_material(14), sizeof out), 0);
}

TEST(MaterialTableTest, MaterialAtHeightNearWater) {
  t_mat_world w;
  w.env->params.water_level = 0.0f;
  w.env->params.shore_width = 1.0f;
  w.Link();
  struct {
    int32_t id;
    float height;
    float moving, friction, dusty, burny;
  } cases[] = {
      {MAT_GRASS, 0.0f, 0.255f, 0.0075f, 0.0f, 0.0f},      // halfway down the band: at the water
      {MAT_GRASS, 0.5f, 0.1325f, 0.00875f, 0.05f, 0.55f},  // a quarter down
      {MAT_GRASS, 1.0f, 0.01f, 0.01f, 0.1f, 1.1f},         // the top of the band: plain
      {MAT_SAND, 0.5f, 0.03f, 0.03f, 0.8f, 0.2f},          // only grass blends in the band
      {MAT_SAND, -0.5f, 0.5f, 0.015f, 0.0f, 0.0f},         // under water
  };
  for (const auto& c : cases) {
    t_material out{};
    EXPECT_EQ(w.mat->get_material_at_height(&out, c.id, c.height), 1);
    EXPECT_FLOAT_EQ(out.moving_resistance, c.moving) << c.id << " at " << c.height;
    EXPECT_FLOAT_EQ(out.friction_strength, c.friction) << c.id << " at " << c.height;
    EXPECT_FLOAT_EQ(out.dusty, c.dusty) << c.id << " at " << c.height;
    EXPECT_FLOAT_EQ(out.burny, c.burny) << c.id << " at " << c.height;
    EXPECT_FLOAT_EQ(out.rotation_resistance, w.mat->get_material(c.id)->rotation_resistance);
  }
  t_material out{};
  out.id = 99;
  EXPECT_EQ(w.mat->get_material_at_height(&out, 15, 0.0f), 1);
  EXPECT_EQ(out.id, 99u);  // nothing written

  // Without a band every record under the water takes water's values and none above does.
  w.env->params.shore_width = 0.0f;
  w.mat->get_material_at_height(&out, MAT_GRASS, -0.01f);
  EXPECT_FLOAT_EQ(out.moving_resistance, 0.5f);
  w.mat->get_material_at_height(&out, MAT_GRASS, 0.0f);
  EXPECT_FLOAT_EQ(out.moving_resistance, 0.01f);

  // Water's live record counts at once; the others' edits wait for the next link.
  w.mat->get_material(MAT_WATER)->moving_resistance = 0.25f;
  w.mat->get_material(MAT_SAND)->friction_strength = 0.5f;
  w.mat->get_material_at_height(&out, MAT_SAND, -1.0f);
  EXPECT_FLOAT_EQ(out.moving_resistance, 0.25f);
  EXPECT_FLOAT_EQ(out.friction_strength, 0.5f * 0.03f);
}

TEST(MaterialObjectTest, SavesTheTableKeyColoursAndTwentyTwoWords) {
  t_mat_world w;
  const std::string params = MatParams(w.mat);
  ASSERT_EQ(params.size(), 1080u);
  t_material table[MAT_COUNT];
  default_materials(table);
  EXPECT_EQ(params.substr(0, 960), std::string(reinterpret_cast<const char*>(table), 960));
  uint32_t keys[8];
  std::memcpy(keys, params.data() + 960, 32);
  EXPECT_EQ(keys[0], 0xffffffffu);
  EXPECT_EQ(keys[3], 0xff806030u);
  EXPECT_EQ(keys[7], 0xffffffffu);
  uint32_t words[22];
  std::memcpy(words, params.data() + 992, 88);
  auto f = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  };
  const uint32_t expected[22] = {f(0.5f),   0x23091981, 0xffffffff, f(0.5f),  5,       f(0.5f),    f(1.5f),
                                 f(0.25f),  100,        0,          3000,     7700,    0xffffffff, 1,
                                 8,         0x12345678, f(100.0f),  f(0.75f), f(0.9f), 2,          f(1.5707964f),
                                 0xff808080};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;

  // The link names come first, eleven in their order.
  const std::string all = SavedBytes(w.mat);
  uint32_t count = 0;
  std::memcpy(&count, all.data(), 4);
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(all.substr(8, 17), "i_landman:landman");
  EXPECT_NE(all.find("i_tactics:tactics"), std::string::npos);
}

TEST(MaterialObjectTest, CreationStreamRoundTripAndDefaults) {
  t_mat_world w;
  h_matman* m = w.mat;
  m->get_material(MAT_CLAY)->strongness = 0.75f;
  m->get_material(MAT_ARMOR)->flags = 0x55;
  std::string bytes = SavedBytes(m);
  // The error seed and the radiosity seed are words 1 and 15; the key colour 5 at 960 + 16.
  const uint32_t seed = 0x0badf00d, key = 0xff123456;
  std::memcpy(&bytes[bytes.size() - 88 + 4], &seed, 4);
  std::memcpy(&bytes[bytes.size() - 88 + 15 * 4], &seed, 4);
  std::memcpy(&bytes[bytes.size() - 120 + 16], &key, 4);
  h_matman* copy = w.Mat("copy", &bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SavedBytes(copy), bytes);
  EXPECT_FLOAT_EQ(copy->get_material(MAT_CLAY)->strongness, 0.75f);
  EXPECT_FLOAT_EQ(copy->base_table()[MAT_CLAY].strongness, 0.75f);

  // MSG_DEFAULTS: the table, the key colours and every word, seeds included.
  EXPECT_EQ(copy->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(MatParams(copy), MatParams(w.Mat("fresh")));

  // Words the dialog bounds come back to their defaults when the stream holds others.
  std::string odd = bytes;
  const int32_t burns = -5, pow2 = 40;
  const float amount = std::nanf("");
  std::memcpy(&odd[odd.size() - 88 + 8 * 4], &burns, 4);
  std::memcpy(&odd[odd.size() - 88 + 4 * 4], &pow2, 4);
  std::memcpy(&odd[odd.size() - 88], &amount, 4);
  const std::string fixed = MatParams(w.Mat("odd", &odd));
  int32_t got_burns, got_pow2;
  float got_amount;
  std::memcpy(&got_burns, fixed.data() + 992 + 8 * 4, 4);
  std::memcpy(&got_pow2, fixed.data() + 992 + 4 * 4, 4);
  std::memcpy(&got_amount, fixed.data() + 992, 4);
  EXPECT_EQ(got_burns, 100);
  EXPECT_EQ(got_pow2, 5);
  EXPECT_EQ(got_amount, 0.5f);

  // A stream that ends early keeps the defaults of what it lacks, whole parts or nothing.
  const std::string short_bytes = bytes.substr(0, bytes.size() - 1080 + 500);
  h_matman* partial = w.Mat("partial", &short_bytes);
  EXPECT_EQ(MatParams(partial), MatParams(w.Mat("fresh2")));
}

TEST(MaterialObjectTest, LinksTimerSchedulerAndStream) {
  t_mat_world w;
  EXPECT_NO_THROW(w.Link());  // the tactics server may stay unresolved
  // Three generation steps: the field, the lit colours, the radiosity.
  h_object* o = nullptr;
  w.man.FindObject("i_generprior:generprior", &o);
  // The terrain registered two steps, the materials three.
  EXPECT_EQ(dynamic_cast<i_generprior*>(o)->pending(), 5u);
  // Created without a stream, the object joined the "land" group.
  EXPECT_EQ(w.man.FindObject("i_matman:matman, land", nullptr), 0);

  for (const char* critical : {"i_coldet:coldet", "i_pal:pal", "i_noise:noise", "i_matgen:matgen", "i_timer:timer"}) {
    t_mat_world missing;
    h_object* gone = nullptr;
    ASSERT_EQ(missing.man.FindObject(critical, &gone), 0);
    missing.man.RemoveObject(gone, nullptr);
    EXPECT_THROW(missing.mat->Message(MSG_LINK, nullptr), errors::h_except_sync) << critical;
  }
}

TEST(MaterialObjectTest, GenerationStepsSizeTheGridsAndMakeTheTexture) {
  t_mat_world w;
  std::vector<uint16_t> heights(32 * 32, 1000);
  h_object* land = nullptr;
  w.man.FindObject("i_landman:landman", &land);
  ASSERT_TRUE(dynamic_cast<h_landman*>(land)->set_map(32, 200.0f / 65535.0f, heights));
  w.Link();
  EXPECT_EQ(w.mat->get_material_map(nullptr), nullptr);
  EXPECT_EQ(w.mat->Message(MSG_ENABLE, nullptr), 0);
  int32_t size = 0;
  ASSERT_NE(w.mat->get_material_map(&size), nullptr);
  EXPECT_EQ(size, 32);
  EXPECT_NE(w.mat->get_color_map(), nullptr);
  w.mat->Message(MSG_ENABLE, nullptr);
  EXPECT_EQ(w.tex->created, std::vector<std::string>{"i_matman:matman_errcolor"});
  EXPECT_EQ(w.tex->created_kind, 101);
  EXPECT_EQ(w.tex->created_levels, -1);
  EXPECT_EQ(w.mat->get_color_texture(), 7);
  w.mat->Message(MSG_ENABLE, nullptr);
  w.mat->Message(MSG_ENABLE, nullptr);  // a fourth step does nothing
  EXPECT_EQ(w.tex->created.size(), 1u);
}

// A level whose parameter file is missing, or holds no "shadows" block for the object, runs on
// the radiosity's defaults, and the log says so with the values taken.
TEST(MaterialObjectTest, TheLogSaysWhichRadiosityDefaultsWereTaken) {
  const std::string folder = test_support::make_temp_dir("level");
  test_support::write_file(folder + "/other.pd", "{ i_matman:other; { shadows; 0, 4, 55.5, 3; } }\n");
  test_support::write_file(folder + "/empty.pd", "{ i_matman:matman; { shadows; } }\n");
  struct t_case {
    const char* what;
    std::string file;  // empty: no parameter file
    std::string why;
  } const cases[] = {
      {"no file", "", "the level's parameter file could not be read"},
      {"another object's block", folder + "/other.pd", "no block i_matman:matman"},
      {"an empty block", folder + "/empty.pd", "the \"shadows\" block of i_matman:matman is empty"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    h_pdfile pd;
    if (!c.file.empty()) {
      ASSERT_GT(pd.Load(c.file), 0);
    }
    std::vector<std::string> lines;
    core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    t_mat_world w;
    w.env->level = c.file.empty() ? nullptr : &pd;
    w.Link();
    core::SetLogSink({});
    const std::string expected = "i_matman:matman: level parameters: " + c.why +
                                 "; the radiosity takes its defaults: use 1, rays 8, range 100, window 2";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

TEST(MaterialObjectTest, ReadsTheLevelsMaterialParameters) {
  const std::string file = test_support::make_temp_dir("level") + "/level.pd";
  test_support::write_file(file,
                           "{ i_matman:matman;\n"
                           "  { mat_prop;\n"
                           "    8, 0.5, -2, 0.5, 0.1, 0.2, 0;\n"
                           "    2, -1, 0, 2 * 0.25, -1, -3, -1;\n"
                           "    15, 1, 1, 1, 1, 1, 1;\n"
                           "  }\n"
                           "  { mat_noise; 0, 1, 0.25; 3, 15, 0.5; 4, 2, 1; }\n"
                           "  { shadows; 0, 4, 55.5, 3; 1, 9, 9, 9; }\n"
                           "}\n"
                           "{ i_matman:other; { mat_prop; 0, 0, 0, 0, 0, 0, 0; } }\n");
  h_pdfile pd;
  ASSERT_GT(pd.Load(file), 0);
  t_mat_world w;
  w.env->level = &pd;
  w.Link();
  const t_material& water = *w.mat->get_material(MAT_WATER);
  EXPECT_FLOAT_EQ(water.rotation_resistance, 0.5f);
  EXPECT_FLOAT_EQ(water.moving_resistance, 1.0f);  // twice 0.5
  EXPECT_FLOAT_EQ(water.friction_strength, 0.5f);
  EXPECT_FLOAT_EQ(water.strongness, 0.1f);
  EXPECT_FLOAT_EQ(water.dusty, 0.2f);
  EXPECT_FLOAT_EQ(water.burny, 0.0f);
  const t_material& gravel = *w.mat->get_material(MAT_GRAVEL);
  EXPECT_FLOAT_EQ(gravel.rotation_resistance, 0.9f);                           // -1 keeps
  EXPECT_FLOAT_EQ(gravel.moving_resistance, 0.0f);                             // 0 sets
  EXPECT_FLOAT_EQ(gravel.friction_strength, 0.5f);                             // a calc expression
  EXPECT_FLOAT_EQ(gravel.dusty, 0.6f);                                         // three times
  EXPECT_FLOAT_EQ(w.mat->get_material(MAT_GRASS)->rotation_resistance, 1.3f);  // another block's
  // The base copy follows the table read at the link.
  EXPECT_FLOAT_EQ(w.mat->base_table()[MAT_WATER].moving_resistance, 1.0f);
  ASSERT_EQ(w.mat->noise_table().size(), 2u);  // the entry to id 15 is dropped
  EXPECT_EQ(w.mat->noise_table()[1].from, 4u);
  EXPECT_EQ(w.mat->noise_table()[1].to, 2u);
  EXPECT_FLOAT_EQ(w.mat->noise_table()[0].probability, 0.25f);
  // Only the first "shadows" statement: use radiosity, rays, range and window size.
  const std::string params = MatParams(w.mat);
  uint32_t words[22];
  std::memcpy(words, params.data() + 992, 88);
  EXPECT_EQ(words[13], 0u);
  EXPECT_EQ(words[14], 4u);
  float range;
  std::memcpy(&range, &words[16], 4);
  EXPECT_FLOAT_EQ(range, 55.5f);
  EXPECT_EQ(words[19], 3u);

  // A level file without the object's block changes nothing.
  h_pdfile empty;
  t_mat_world other;
  other.env->level = &empty;
  other.Link();
  EXPECT_EQ(MatParams(other.mat), MatParams(w.Mat("fresh")));
}

}  // namespace
