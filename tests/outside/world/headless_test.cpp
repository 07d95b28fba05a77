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

TEST_F(HeadlessTest, TheRunsLogSaysEveryTenSecondsOfGameTimeWhereTheFramesTimeWent) {
  {
    h_objman man("", bin);
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 1000, 0)), nullptr);  // 25 s
    t_probe_params p;
    p.timer_group = "t";
    p.log_file = "probe.txt";
    ASSERT_NE(CreateWith(man, "i_worldprobe:p", p.Stream()), nullptr);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
  setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  const int result = Run({"i_startmode:startmode, bin,-p:world.ca"});
  unsetenv("CORE_LOG");
  ASSERT_EQ(result, 0) << test_support::read_file(Err());
  const std::string log = Read("run.log");
  // Two lines, at 10 s and 20 s of game time, each over its 400 frames: the world's ticks, the
  // drawing, presenting and sound, the wait for the clock (none: unpaced), the slowest frame.
  size_t at = 0;
  for (const char* t : {"t=10.0 s: 400 frames", "t=20.0 s: 400 frames"}) {
    at = log.find(std::string("window: frames to ") + t + ", each in ms: world ticks ", at);
    ASSERT_NE(at, std::string::npos) << t << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    for (const char* part : {", drawing ", ", presenting ", ", sound ", ", waiting 0.00; slowest frame ",
                             " ms; 0 frames late by 0.00 ms each"})
      EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
    ++at;
  }
  EXPECT_EQ(log.find("window: frames to t=30.0 s"), std::string::npos) << log;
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
