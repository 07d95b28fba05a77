// The demo level that the main job runs: its program cache is shipped in data/demo and is made
// by the recipe below, so the shipped file always matches the classes that read it. Run this
// test with CORE_WRITE_DEMO=1 to write the cache anew after a class changes what it saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../host/host_fixture.h"
#include "h_archive.h"
#include "world_fixture.h"

namespace {

const std::string kDemoDir = CORE_SOURCE_DIR "/data/demo";

// The world: the outside services, the environment, the terrain with its texture manager and
// height generator, and the window that runs 200 frames of 25 ms.
void BuildDemo(h_objman& man) {
  CreateServices(man);
  ASSERT_NE(CreateWith(man, "i_env:env"), nullptr);
  ASSERT_NE(CreateWith(man, "i_texman:texman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_landgen:landgen"), nullptr);
  ASSERT_NE(CreateWith(man, "i_landman:landman"), nullptr);
  ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 200, 0)), nullptr);
}

std::string DemoBin() {
  std::string bin = test_support::make_temp_dir("demo") + "/bin";
  for (const char* m : {"modes.so", "outside.so", "lands.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  return bin;
}

TEST(DemoLevelTest, ShippedCacheIsMadeByTheRecipe) {
  std::string made = test_support::make_temp_dir("made") + "/world.ca";
  {
    h_objman man("", DemoBin());
    BuildDemo(man);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  if (std::getenv("CORE_WRITE_DEMO")) test_support::copy_file(made, kDemoDir + "/world.ca");
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(kDemoDir + "/world.ca"))
      << "data/demo/world.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

class DemoRunTest : public HostTest {};

TEST_F(DemoRunTest, HostGeneratesTheLevelAndCachesItsGrids) {
  for (const char* m : {"outside.so", "lands.so"}) test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  test_support::copy_file(kDemoDir + "/world.ca", game + "/world.ca");
  test_support::copy_file(kDemoDir + "/env.pd", game + "/env.pd");
  std::filesystem::create_directories(game + "/levels/level01");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());

  h_archive pack;
  ASSERT_EQ(pack.Open(game + "/levels/level01/levpack.cd"), 0);
  std::vector<std::string> names;
  pack.List(names, nullptr);
  EXPECT_EQ(names.size(), 3u);
  t_archive_entry heights("i_landman:landman_height", 0, 0, 0, nullptr, 0);
  EXPECT_NE(pack.IsPresent(heights), 2);
  EXPECT_EQ(heights.width, 1024);
  pack.Close();

  // A second run loads the grids instead of generating them, and leaves the pack as it was.
  const std::string before = Read("levels/level01/levpack.cd");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  EXPECT_EQ(Read("levels/level01/levpack.cd"), before);
}

}  // namespace
