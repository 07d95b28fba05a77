// The video capture effect: a recording writes the renderer's frames to the next free
// capture_NNNN.avi of its folder, which the movie player reads back frame for frame; a folder it
// cannot write into, or one that leaves the game folder, is logged and the recording only counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx.h"
#include "h_objman.h"
#include "i_renderman.h"
#include "i_videoeff.h"
#include "log.h"
#include "movie.h"
#include "saved_bytes.h"
#include "temp_dir.h"
#include "world_fixture.h"

namespace {

class VideoCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_adapter();
    core::SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    man = std::make_unique<h_objman>("", MakeWorldBin());
    CreateServices(*man);
    renderer = dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(64, 48)));
  }
  void TearDown() override {
    man.reset();
    core::SetLogSink({});
  }

  i_videoeff* Capture(const std::string& folder) {
    auto* video = dynamic_cast<i_videoeff*>(
        CreateWith(*man, "i_videoeff:videoeff", t_stream_builder({"i_renderman:renderman"}).String(folder)));
    if (video) video->Message(MSG_LINK, nullptr);
    return video;
  }

  // Lines logged that hold the text.
  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }

  std::unique_ptr<h_objman> man;
  i_renderman* renderer = nullptr;
  std::vector<std::string> lines;
};

// Plays the whole file at once: its frame count, its size and its last frame's centre.
struct t_played {
  uint32_t frames = 0;
  int32_t width = 0, height = 0;
  uint32_t centre = 0;
};
t_played Play(const std::string& path) {
  double now = 0.0;
  plat::set_movie_clock([&now] { return now; });
  t_played p;
  plat::t_movie_player player;
  EXPECT_TRUE(player.open(path)) << player.error();
  player.native_size(&p.width, &p.height);
  player.run();
  now = 1e6;
  player.poll();
  plat::set_movie_clock(nullptr);
  p.frames = player.frames_shown();
  p.centre = player.frame().at(p.width / 2, p.height / 2);
  return p;
}

TEST_F(VideoCaptureTest, EachRecordingWritesItsFramesToTheNextFreeFile) {
  ASSERT_NE(renderer, nullptr);
  const std::string folder = test_support::make_relative_temp_dir("video") + "/captures";
  i_videoeff* video = Capture(folder);
  ASSERT_NE(video, nullptr);
  // Before the renderer has drawn there is no picture: the frame is counted, nothing is made.
  ASSERT_EQ(video->start(0, 25), 0);
  EXPECT_EQ(video->take_frame(), 0);
  EXPECT_EQ(video->stop(), 0);
  EXPECT_EQ(video->last_path(), "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/capture_0000.avi"));

  renderer->set_color(0, 0xFF0000FF);  // blue
  renderer->Message(MSG_FRAME, nullptr);
  test_support::write_file(folder + "/capture_0001.avi", "made before");
  for (uint32_t frames : {12u, 3u}) {
    SCOPED_TRACE(frames);
    ASSERT_EQ(video->start(0, 30), 0);
    for (uint32_t i = 0; i < frames; ++i) EXPECT_EQ(video->take_frame(), 0);
    EXPECT_EQ(video->stop(), 0);
    const t_played p = Play(video->last_path());
    EXPECT_EQ(p.frames, frames);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 48);
    EXPECT_GT(p.centre & 0xFF, 0xC0u);          // blue
    EXPECT_LT(p.centre & 0xFF0000, 0x400000u);  // hardly red
  }
  EXPECT_EQ(video->last_path(), folder + "/capture_0002.avi");
  EXPECT_EQ(test_support::read_file(folder + "/capture_0001.avi"), "made before");
  EXPECT_EQ(Logged("video: wrote " + folder + "/capture_0000.avi: 12 frames of 64 x 48"), 1u);
  EXPECT_EQ(video->recordings(), (std::vector<uint32_t>{1, 12, 3}));
}

// The world that ends during a recording closes its file whole.
TEST_F(VideoCaptureTest, TheEndOfTheWorldClosesTheRecording) {
  const std::string folder = test_support::make_relative_temp_dir("video");
  i_videoeff* video = Capture(folder);
  ASSERT_NE(video, nullptr);
  renderer->Message(MSG_FRAME, nullptr);
  video->start(0, 25);
  for (int i = 0; i < 5; ++i) video->take_frame();
  man.reset();
  EXPECT_EQ(Logged("video: recording 1 ended with the world: 5 frames"), 1u);
  EXPECT_EQ(Play(folder + "/capture_0000.avi").frames, 5u);
}

// A folder that cannot be made, one that climbs out of the game folder, a frame rate of 0: one
// line says so, the recording counts its frames, and no file is left.
TEST_F(VideoCaptureTest, ARecordingThatCannotWriteLogsOnceAndCounts) {
  const std::string base = test_support::make_relative_temp_dir("video");
  test_support::write_file(base + "/plain", "a file, not a folder");
  struct t_case {
    std::string folder;
    uint32_t rate;
    const char* reason;
  };
  const t_case cases[] = {
      {base + "/plain/sub", 25, "cannot make the file"},
      {"../elsewhere", 25, "leaves the game folder"},
      {base, 0, "cannot be recorded"},
  };
  renderer->Message(MSG_FRAME, nullptr);
  int n = 0;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.folder);
    auto* video = dynamic_cast<i_videoeff*>(CreateWith(*man, "i_videoeff:v" + std::to_string(n++),
                                                       t_stream_builder({"i_renderman:renderman"}).String(c.folder)));
    ASSERT_NE(video, nullptr);
    video->Message(MSG_LINK, nullptr);
    lines.clear();
    ASSERT_EQ(video->start(0, c.rate), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(video->take_frame(), 0);
    EXPECT_EQ(video->stop(), 0);
    EXPECT_EQ(Logged("video: cannot record into"), 1u);
    EXPECT_EQ(Logged(c.reason), 1u);
    EXPECT_EQ(video->recordings(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(video->last_path(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(base + "/capture_0000.avi"));
  EXPECT_FALSE(std::filesystem::exists(base + "/plain/sub"));
}

// The folder comes from the program cache and goes to the video writer, which takes it as a local
// folder whatever it looks like: "file:<absolute path>" records below the game folder under that
// very name, and nothing is written at the absolute path.
TEST_F(VideoCaptureTest, AFolderThatLooksLikeAUrlIsAFolderOfTheGameFolder) {
  ASSERT_NE(renderer, nullptr);
  const std::string outside = test_support::make_temp_dir("outside");
  const std::string folder = "file:" + outside;
  i_videoeff* video = Capture(folder);
  ASSERT_NE(video, nullptr);
  renderer->Message(MSG_FRAME, nullptr);
  ASSERT_EQ(video->start(0, 25), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(video->take_frame(), 0);
  EXPECT_EQ(video->stop(), 0);
  EXPECT_EQ(video->last_path(), folder + "/capture_0000.avi");
  EXPECT_EQ(Play(std::filesystem::absolute(video->last_path()).string()).frames, 3u);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

}  // namespace
