// The buildings editor's own program cache and the demo's block pictures: shipped in data/demo and
// made by the recipe below (run this test with CORE_WRITE_DEMO=1 to write them anew after a class
// changes what it saves), and run by the real host with a building handed over as the missions
// editor hands one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "gfx.h"
#include "gfx_picture.h"
#include "host_fixture.h"
#include "settings.h"

namespace {

const std::string BUILDINGS_DEMO = CORE_SOURCE_DIR "/data/demo";
const std::string BUILDINGS_EDITOR_CACHE = BUILDINGS_DEMO + "/cache/buildingseditor.ca";

// The editor's world: the editor in the groups the per-frame programs drive, a 320 x 240 renderer
// whose last frame goes to out/buildingseditor.bmp, the demo's blocks mesh (folder "models") and
// pictures (the game folder), the block shader, a headless window of 200 frames and the other
// objects the editor links.
void BuildBuildingsEditorWorld(h_objman& man) {
  h_object* editor = CreateWith(man, "i_buildingseditor:buildingseditor");
  ASSERT_NE(editor, nullptr);
  man.AddToGroup(editor, "p_builded");
  man.AddToGroup(editor, "r_builded");
  ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(320, 240, 0, "out/buildingseditor.bmp")), nullptr);
  t_stream_builder window({"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"});
  window.Float(0.025f).Dword(200).Float(0.0f).Dword(0).String("Buildings Editor");
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
  ASSERT_NE(CreateWith(man, "i_meshman:meshman", t_stream_builder().String("models")), nullptr);
  ASSERT_NE(CreateWith(man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("buildings")),
            nullptr);
  for (const char* spec :
       {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_sysfont:sysfont", "i_texman:texman",
        "i_text:text", "i_camera:camera", "i_crossman:crossman", "i_resman:resman", "i_effprior:effprior", "i_env:env",
        "i_program:render", "i_program:physic"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
}

// The demo's block pictures: five block textures, each an 8 x 8 atlas of cells in shades of its
// own colour; the detail texture, a light grey weave; the map objects' picture.
std::vector<std::pair<std::string, plat::t_image>> BuildingsDemoPictures() {
  std::vector<std::pair<std::string, plat::t_image>> pictures;
  const uint32_t bases[5] = {0x00B05030u, 0x0060A040u, 0x004070C0u, 0x00A0A0A0u, 0x00C0A060u};
  for (int t = 0; t < 5; ++t) {
    plat::t_image image;
    image.width = image.height = 64;
    image.pixels.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int cell = (y / 8) * 8 + x / 8;
        const uint32_t shade = 0x30u + static_cast<uint32_t>(cell % 8) * 0x18u;
        const bool edge = x % 8 == 0 || y % 8 == 0;
        uint32_t c = 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel) {
          const uint32_t v = (bases[t] >> (8 * channel)) & 0xFFu;
          const uint32_t mixed = edge ? v / 2 : std::min<uint32_t>(255u, (v * shade) / 0x80u);
          c |= mixed << (8 * channel);
        }
        image.pixels[static_cast<size_t>(y * 64 + x)] = c;
      }
    pictures.push_back({"blocks" + std::to_string(t) + ".bmp", image});
  }
  plat::t_image detail;
  detail.width = detail.height = 32;
  detail.pixels.resize(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      detail.pixels[static_cast<size_t>(y * 32 + x)] = ((x + y) % 4) ? 0xFFE0E0E0u : 0xFFC8C8C8u;
  pictures.push_back({"detail.bmp", detail});
  plat::t_image objects;
  objects.width = objects.height = 32;
  objects.pixels.assign(32 * 32, 0xFF708050u);
  pictures.push_back({"mapobjs_0.bmp", objects});
  return pictures;
}

class BuildingsEditorCacheTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
  }
};

TEST_F(BuildingsEditorCacheTest, ShippedCacheAndPicturesAreMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made");
  {
    h_objman man("", bin);
    BuildBuildingsEditorWorld(man);
    ASSERT_EQ(man.SaveCache(made + "/buildingseditor.ca", "i_window:window", nullptr), 0);
  }
  const auto pictures = BuildingsDemoPictures();
  for (const auto& [name, image] : pictures) ASSERT_TRUE(plat::write_bmp_file(made + "/" + name, image)) << name;
  const bool write = std::getenv("CORE_WRITE_DEMO") != nullptr;
  if (write) {
    std::filesystem::create_directories(std::filesystem::path(BUILDINGS_EDITOR_CACHE).parent_path());
    test_support::copy_file(made + "/buildingseditor.ca", BUILDINGS_EDITOR_CACHE);
    for (const auto& [name, image] : pictures) test_support::copy_file(made + "/" + name, BUILDINGS_DEMO + "/" + name);
  }
  EXPECT_EQ(test_support::read_file(made + "/buildingseditor.ca"), test_support::read_file(BUILDINGS_EDITOR_CACHE))
      << "data/demo/cache/buildingseditor.ca is out of date: run this test with CORE_WRITE_DEMO=1";
  for (const auto& [name, image] : pictures)
    EXPECT_EQ(test_support::read_file(made + "/" + name), test_support::read_file(BUILDINGS_DEMO + "/" + name))
        << "data/demo/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
}

TEST_F(BuildingsEditorCacheTest, HostShowsAHandedOverBuildingAndConsumesTheHandOver) {
  for (const char* folder : {"/cache", "/out", "/models", "/data/buildings"})
    std::filesystem::create_directories(game + folder);
  test_support::copy_file(BUILDINGS_EDITOR_CACHE, game + "/cache/buildingseditor.ca");
  test_support::copy_file(BUILDINGS_DEMO + "/models/blocks.mdl", game + "/models/blocks.mdl");
  test_support::copy_file(BUILDINGS_DEMO + "/data/buildings/box01.bld", game + "/data/buildings/box01.bld");
  for (const char* picture : {"blocks0", "blocks1", "blocks2", "blocks3", "blocks4", "detail", "mapobjs_0"})
    test_support::copy_file(BUILDINGS_DEMO + "/" + picture + ".bmp", game + "/" + picture + ".bmp");
  const std::string key = "SOFTWARE\\Ferrum\\BuildingsEditor";
  ASSERT_TRUE(plat::settings_set_string(key, "Building", "data/buildings/box01.bld"));
  ASSERT_TRUE(plat::settings_set_string(key, "Rotation angle Y", "1.57"));
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:cache/buildingseditor.ca"}), 0) << test_support::read_file(Err());
  const std::string picture = Read("out/buildingseditor.bmp");
  ASSERT_GT(picture.size(), 26u);
  EXPECT_EQ(static_cast<uint8_t>(picture[18]) | static_cast<uint8_t>(picture[19]) << 8, 320);
  EXPECT_EQ(static_cast<uint8_t>(picture[22]) | static_cast<uint8_t>(picture[23]) << 8, 240);
  // The window's limit closed it as a user would: the editor wrote its settings.
  std::string value = "x";
  ASSERT_TRUE(plat::settings_get_string(key, "Building", value));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(plat::settings_get_string(key, "Scale", value));
  EXPECT_EQ(value, "1.00");
  ASSERT_TRUE(plat::settings_get_string(key, "Rotation angle Y", value));
  EXPECT_EQ(value, "1.57");
}

}  // namespace
