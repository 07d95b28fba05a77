// A world run headless by the host from a program cache: the start mode loads the cache, the
// window runs the generation steps and its frames, and the host ends.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "world_fixture.h"

namespace {

class HeadlessTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
    test_support::copy_file(CORE_TEST_BIN_DIR "/worldprobe.so", bin + "/worldprobe.so");
  }
};

TEST_F(HeadlessTest, HostRunsAWorldFromItsProgramCacheForTheGivenFrames) {
  {
    // The world: environment, schedulers, timer, random service, window and two probes.
    h_objman man("", bin);
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_env:env"), nullptr);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 5, 0)), nullptr);
    t_probe_params a, b;
    a.priorities = {7600, -1};
    a.phys_group = "";
    a.log_file = "probe.txt";  // in the host's current folder
    b.priorities = {1000};
    b.timer_group = "t";
    b.window_group = "w";
    b.log_file = "probe.txt";
    ASSERT_NE(CreateWith(man, "i_worldprobe:a", a.Stream()), nullptr);
    ASSERT_NE(CreateWith(man, "i_worldprobe:b", b.Stream()), nullptr);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  std::string expected = "b enable\na enable\na enable\nb window 32769\n";
  for (int frame = 0; frame < 5; ++frame) expected += "a tick 0.025\nb tick 0.025\n";
  expected += "b window 16\n";  // the frame limit closes the window as a user would
  EXPECT_EQ(Read("probe.txt"), expected);
}

TEST_F(HeadlessTest, WorldClosedByOneOfItsObjectsEndsTheHost) {
  {
    h_objman man("", bin);
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 0, 0)), nullptr);  // no limit
    t_probe_params c;
    c.timer_group = "t";
    c.close_after = 4;
    c.log_file = "probe.txt";
    ASSERT_NE(CreateWith(man, "i_worldprobe:c", c.Stream()), nullptr);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  EXPECT_EQ(Read("probe.txt"), "c tick 0.025\nc tick 0.025\nc tick 0.025\nc tick 0.025\n");
}

TEST_F(HeadlessTest, HostRunsAWorldWithTheRendererResettingItsGroupOnceThenDrawingEachFrame) {
  {
    h_objman man("", bin);
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 4, 0)), nullptr);
    ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(64, 48, 0, "last.bmp")), nullptr);
    t_probe_params p;
    p.render_group = "r_main";
    p.log_file = "probe.txt";
    ASSERT_NE(CreateWith(man, "i_worldprobe:p", p.Stream()), nullptr);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  EXPECT_EQ(Read("probe.txt"), "p reset\np frame\np frame\np frame\np frame\n");
  EXPECT_EQ(Read("last.bmp").size(), 54u + 64u * 48u * 4u);
}

}  // namespace
