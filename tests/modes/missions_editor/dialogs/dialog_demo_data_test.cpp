// The demo files the map-record dialogs use: a sound to preview (data/sounds/wind.wav) and a
// mesh object with its model (data/meshes/mapobjs/shouse.x, meshes/house.mdl). Made by the
// recipe below; run with CORE_WRITE_DEMO=1 to write them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "wav_file.h"

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo/";

struct t_demo_file {
  const char* path;
  std::string bytes;
};

TEST(DialogDemoDataTest, ShippedFilesAreMadeByTheRecipe) {
  const t_demo_file files[] = {
      // Two seconds of a low 8-bit tone at 8 HZ: small, and long enough to hear in the preview.
      {"data/sounds/wind.wav", plat::make_tone_wav(110.0, 2.0, 8000, 8)},
      // The mesh catalogue lists the .x files; the mesh "house" itself is the model below.
      {"data/meshes/mapobjs/shouse.x", "# a mesh object of the map: its model is meshes/house.mdl\n"},
      {"meshes/house.mdl",
       "# a small house: an 8 x 5 x 6 m collision box standing on the ground\n"
       "house - 1 -4 0 -3 4 5 3 0 0 0 0 0 0\n"},
  };
  for (const t_demo_file& f : files) {
    const std::string path = DEMO + f.path;
    if (std::getenv("CORE_WRITE_DEMO")) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      test_support::write_file(path, f.bytes);
    }
    EXPECT_EQ(test_support::read_file(path), f.bytes)
        << f.path << " is out of date: run this test with CORE_WRITE_DEMO=1";
  }
}

}  // namespace
