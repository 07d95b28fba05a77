// The viewer mode: the device's fill and cull modes from its keys, and the video capture keys
// (the timer's frame time and one frame a tick while recording).
#include <gtest/gtest.h>

#include <memory>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "h_objman.h"
#include "i_videoeff.h"
#include "i_window.h"
#include "overlay_fixture.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

// The names go at the head of the mode's stream, before its three numbers. SetUp makes no
// i_scrshoteff, i_lines or i_videoeff, and linking is still expected to answer 0, so a missing one
// of these must not make the link fail.
const char* const LINKS[] = {
    "i_renderman:renderman",   "i_timer:timer",       "i_sysfont:sysfont", "i_texman:texman",
    "i_meshman:meshman",       "i_text:text",         "i_camera:camera",   "i_window:window",
    "i_effman:effman",         "i_landman:landman",   "i_landeff:landeff", "i_matman:matman",
    "i_explgen:explgen",       "i_env:env",           "i_weapons:weapons", "i_meshtech:meshtech",
    "i_scrshoteff:scrshoteff", "i_effprior:effprior", "i_lines:lines",     "i_videoeff:videoeff"};

// Drives a viewer mode through messages alone and reads the outcome from the fakes: render states
// from the renderer's device, frame times from the timer. The capture effect is not part of the
// fixture; a test that wants it makes it before calling Mode.
class WorkmodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    renderer = Add(new t_overlay_renderer(man.get(), 640, 480));
    timer = Add(new t_fake_timer(man.get()));
    Add(new t_fake_window(man.get()));
    for (const char* name :
         {"i_sysfont:sysfont", "i_texman:texman", "i_meshman:meshman", "i_text:text", "i_camera:camera",
          "i_effman:effman", "i_landman:landman", "i_landeff:landeff", "i_matman:matman", "i_explgen:explgen",
          "i_env:env", "i_weapons:weapons", "i_meshtech:meshtech"})
      Add(new test_support::t_named(man.get(), name));
    ASSERT_NE(CreateWith(*man, "i_effprior:effprior"), nullptr);
  }
  void TearDown() override { man.reset(); }

  // Puts an object in the manager and returns it under its own type, so that a test can keep using
  // the members of the fake.
  template <class T>
  T* Add(T* object) {
    man->AddToGroup(object, nullptr);
    return object;
  }

  // Builds the stream, makes and links the mode, then resets the device so that frames take
  // effect. The last number, 10000, is the priority the mode later reports. The result is null
  // when creation fails, so callers must check it before sending messages.
  h_object* Mode(uint32_t rate) {
    std::vector<std::string> links(std::begin(LINKS), std::end(LINKS));
    const std::string bytes = t_stream_builder(links).Dword(0).Dword(rate).Dword(10000).Bytes();
    h_object* o = test_support::create_here(*man, "i_workmode", "workmode", bytes);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    EXPECT_EQ(o->Message(MSG_LINK, nullptr), 0);
    renderer->add_group(nullptr, nullptr);
    o->Message(MSG_DEVICE_RESET, nullptr);
    return o;
  }

  // Also checks that a key press is answered with 0, which holds for keys that have no effect at
  // that moment too.
  static void Key(h_object* o, uint32_t key) {
    t_msg_window w(nullptr, plat::WM_KEYDOWN, key, 0);
    EXPECT_EQ(o->Message(MSG_WINDOW, &w), 0);
  }

  // Reads the state back from the device that add_group returns, the same device a frame writes
  // to.
  uint32_t State(uint32_t state) {
    uint32_t value = 0;
    renderer->add_group(nullptr, nullptr)->get_render_state(state, &value);
    return value;
  }

  std::unique_ptr<h_objman> man;
  t_overlay_renderer* renderer = nullptr;
  t_fake_timer* timer = nullptr;
};

TEST_F(WorkmodeTest, KeysSwitchTheFillAndCullModesOfEveryFrame) {
  h_object* o = Mode(30);
  ASSERT_NE(o, nullptr);
  o->Message(MSG_DEFAULTS, nullptr);
  // Sets a fill mode that the test expects from no frame, so finding solid fill afterwards shows
  // that the frame itself set it.
  renderer->add_group(nullptr, nullptr)->set_render_state(plat::RS_FILL_MODE, plat::FILL_POINT);
  // A frame answers 1 here and also while the device is lost, so the answer cannot tell the two
  // apart; the states have to be read.
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 1);
  EXPECT_EQ(State(plat::RS_FILL_MODE), uint32_t(plat::FILL_SOLID));
  EXPECT_EQ(State(plat::RS_CULL_MODE), uint32_t(plat::CULL_CCW));
  Key(o, '1');
  Key(o, 'C');
  Key(o, '2');  // toggles a flag nothing reads
  o->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(State(plat::RS_FILL_MODE), uint32_t(plat::FILL_WIREFRAME));
  EXPECT_EQ(State(plat::RS_CULL_MODE), uint32_t(plat::CULL_NONE));
  // A key released or another window message changes nothing.
  t_msg_window up(nullptr, plat::WM_KEYUP, '1', 0);
  // Sent directly because Key makes key-down messages only.
  o->Message(MSG_WINDOW, &up);
  o->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(State(plat::RS_FILL_MODE), uint32_t(plat::FILL_WIREFRAME));
  // While the device is lost nothing is set.
  o->Message(MSG_DEVICE_LOST, nullptr);
  Key(o, '1');
  // The press above was still answered with 0, but this frame leaves the device's fill mode as it
  // was.
  EXPECT_EQ(o->Message(MSG_FRAME, nullptr), 1);
  EXPECT_EQ(State(plat::RS_FILL_MODE), uint32_t(plat::FILL_WIREFRAME));
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(o->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 10000u);
}

TEST_F(WorkmodeTest, CaptureKeysStartPauseResumeAndStopARecordingOfOneFrameATick) {
  // Must exist before Mode sends the link message, since that is when the mode looks up the
  // objects it is linked to.
  auto* video = dynamic_cast<i_videoeff*>(CreateWith(*man, "i_videoeff:videoeff"));
  ASSERT_NE(video, nullptr);
  h_object* o = Mode(25);
  ASSERT_NE(o, nullptr);
  // Before F1 the other keys do nothing.
  for (uint32_t key : {0x71u, 0x72u, 0x73u}) Key(o, key);
  EXPECT_TRUE(timer->frame_times.empty());
  EXPECT_TRUE(video->recordings().empty());
  Key(o, 0x70);
  Key(o, 0x70);  // started once
  for (int i = 0; i < 3; ++i) EXPECT_EQ(o->Message(MSG_TICK, nullptr), 1);
  Key(o, 0x73);  // F4 while recording: nothing
  Key(o, 0x72);  // pause
  o->Message(MSG_TICK, nullptr);
  Key(o, 0x73);  // resume
  o->Message(MSG_TICK, nullptr);
  Key(o, 0x71);  // stop
  o->Message(MSG_TICK, nullptr);
  // One entry each for start, pause, resume and stop. The second F1 and the F4 pressed while
  // recording add none. With 25 passed as the rate the timer gets 0.025, not the 0.04 that 1 / 25
  // would give.
  EXPECT_EQ(timer->frame_times, (std::vector<float>{0.025f, 0.0f, 0.025f, 0.0f}));
  // Three ticks before the pause and one after the resume make 4; the ticks while paused and after
  // the stop are not counted. A single entry also shows that the second F1 began no new recording.
  EXPECT_EQ(video->recordings(), (std::vector<uint32_t>{4}));
  // The groups joined: the renderer's, the timer's and the window's (all empty names).
  EXPECT_EQ(renderer->groups, (std::vector<std::string>{""}));
  EXPECT_EQ(timer->groups, (std::vector<std::string>{""}));
}

TEST_F(WorkmodeTest, WithoutTheCaptureEffectTheCaptureKeysDoNothing) {
  h_object* o = Mode(25);
  ASSERT_NE(o, nullptr);
  // F1, F3, F4 and F2 in turn: start, pause, resume and stop. The timer must keep its own frame
  // time throughout, as no recording can begin.
  for (uint32_t key : {0x70u, 0x72u, 0x73u, 0x71u}) Key(o, key);
  EXPECT_EQ(o->Message(MSG_TICK, nullptr), 1);
  EXPECT_TRUE(timer->frame_times.empty());
}

}  // namespace
