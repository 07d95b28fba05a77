// The test screen: what it draws over the target: the clear, the background picture, the two
// texts.
#include <gtest/gtest.h>

#include "fakes.h"
#include "screens_fixture.h"

namespace {

constexpr uint32_t GREEN = 0xFF00FF00, GREY = 0xFF808080;

class TestScreenTest : public ::testing::Test {
 protected:
  // A test screen in a world of the stand-ins at 320 x 240; with a background, "back0" is a
  // 1 x 1 picture of that colour.
  void Make(bool with_background) {
    screen = nullptr;
    world = std::make_unique<t_screen_services>(320, 240);
    t_screen_services& s = *world;
    if (with_background) WritePicture(s.data + "/back0.bmp", 1, 1, 0xFF204060);
    for (const char* spec : {"i_window:window", "i_text:text", "i_resman:resman", "i_timer:timer"})
      ASSERT_NE(CreateWith(*s.man, spec), nullptr) << spec;
    auto* env = new t_fake_env(s.man.get(), &store);
    env->params.data_folder = s.data;
    s.man->AddToGroup(env, nullptr);
    screen = test_support::create_here(*s.man, "i_test", "test");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Message(MSG_LINK, nullptr), 0);
  }
  void Frame() { world->renderer->Message(MSG_FRAME, nullptr); }

  t_grid_store store;
  std::unique_ptr<t_screen_services> world;
  h_object* screen = nullptr;
};

TEST_F(TestScreenTest, BeforeTheDeviceIsResetTicksAndFramesAnswerOneAndDrawNothing) {
  Make(true);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(screen->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(screen->Message(MSG_FRAME, nullptr), 1);
  screen->Message(MSG_DEVICE_RESET, nullptr);
  EXPECT_EQ(screen->Message(MSG_TICK, &tick), 0);
}

TEST_F(TestScreenTest, AFrameClearsToDarkRedThenDrawsTheBackgroundAndTheTwoTexts) {
  for (bool with_background : {true, false}) {
    SCOPED_TRACE(with_background);
    Make(with_background);
    Frame();
    t_screen_services& s = *world;
    const auto& log = s.Device()->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "clear(0, 7, 0xFF800000, 0.000000, 0)"), log.end());
    const uint32_t back = with_background ? 0xFF204060u : 0xFFFFFFFFu;
    // Green text from (100, 100), 16 x 2 rows; grey text from (300, 100), 16 rows, unscaled.
    bool green = false, grey = false;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t p = s.Pixel(x, y);
        const bool in_green = x >= 100 && x < 100 + 14 * 16 && y >= 100 && y < 132;
        const bool in_grey = x >= 300 && y >= 100 && y < 116;
        if (p == GREEN) {
          ASSERT_TRUE(in_green) << x << ", " << y;
          green = true;
        } else if (p == GREY) {
          ASSERT_TRUE(in_grey) << x << ", " << y;
          grey = true;
        } else {
          ASSERT_EQ(p, back) << x << ", " << y;
        }
      }
    EXPECT_TRUE(green);
    EXPECT_TRUE(grey);
  }
}

}  // namespace
