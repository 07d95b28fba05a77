// The relative mouse: readings of the simulated user's moves, wheel and buttons, the window
// messages they post, and the reading loop of the 3-D editors against an inactive window.
#include <gtest/gtest.h>

#include "ui_mouse.h"
#include "ui_user.h"
#include "ui_window.h"

using namespace plat;

namespace {

t_lresult quiet_proc(t_window w, uint32_t m, t_wparam wp, t_lparam lp) { return def_window_proc(w, m, wp, lp); }

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_ui();
    reset_mouse();
    register_class("mouse_test", &quiet_proc);
    window = create_window("mouse_test", "editor", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 320, 240, nullptr, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(get_active_window(), window);
    set_cursor_pos(200, 200);
    // The editors' creation steps.
    ASSERT_EQ(create_input(INPUT_VERSION, &input), MOUSE_OK);
    ASSERT_EQ(input->create_mouse(&mouse), MOUSE_OK);
    ASSERT_EQ(mouse->set_data_format(MOUSE_FORMAT_EXTENDED), MOUSE_OK);
    ASSERT_EQ(mouse->set_cooperative_level(window, COOP_FOREGROUND | COOP_NON_EXCLUSIVE), MOUSE_OK);
  }
  void TearDown() override {
    if (mouse) mouse->release();
    if (input) input->release();
    reset_mouse();
    reset_ui();
  }

  // The editors' reading: the state zeroed, one reading; on failure acquire for as long as the
  // answer is "input lost". 1 with a fresh reading.
  int Read() {
    state = t_mouse_state{};
    if (mouse->get_state(sizeof state, &state) == MOUSE_OK) return 1;
    int32_t r;
    do {
      r = mouse->acquire();
      ++acquires;
    } while (r == MOUSE_ERR_INPUT_LOST);
    return 0;
  }

  // The queued messages of a kind, taken from the queue.
  std::vector<t_message> Take(uint32_t kind) {
    std::vector<t_message> out, rest;
    t_message m;
    while (queued_message_count() && peek_message(m, nullptr, PM_REMOVE)) (m.message == kind ? out : rest).push_back(m);
    return out;
  }

  t_window window = nullptr;
  t_input* input = nullptr;
  t_mouse* mouse = nullptr;
  t_mouse_state state;
  int acquires = 0;
};

TEST_F(MouseTest, MovesAddUpUntilTheyAreRead) {
  ASSERT_EQ(mouse->acquire(), MOUSE_OK);
  user_mouse_move(5, -3);
  user_mouse_move(2, 0);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(state.x, 7);
  EXPECT_EQ(state.y, -3);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  // The cursor moved with them and the window was told where it is in its client area.
  t_point at;
  get_cursor_pos(at);
  EXPECT_EQ(at.x, 207);
  EXPECT_EQ(at.y, 197);
  const auto moves = Take(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].window, window);
  EXPECT_EQ(moves[1].lparam, make_lparam(107, 97));
}

TEST_F(MouseTest, TheWheelAndButtonsAreReadAndPosted) {
  ASSERT_EQ(mouse->acquire(), MOUSE_OK);
  set_focus(window);
  user_mouse_wheel(120);
  user_mouse_wheel(-240);
  user_mouse_button(1, true);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(state.z, -120);
  EXPECT_EQ(state.buttons[0], 0);
  EXPECT_EQ(state.buttons[1], 0x80);
  EXPECT_NE(get_async_key_state(VK_RBUTTON) & 0x8000, 0);
  user_mouse_button(1, false);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(state.buttons[1], 0);
  const auto wheels = Take(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(static_cast<int16_t>(wheels[1].wparam >> 16), -240);
  user_mouse_button(0, true);
  user_mouse_button(0, false);
  EXPECT_EQ(Take(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(MouseTest, AnInactiveWindowFailsTheReadingAndTheEditorsLoopEnds) {
  ASSERT_EQ(mouse->acquire(), MOUSE_OK);
  user_mouse_move(4, 4);
  set_active_window(nullptr);
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(acquires, 1);  // "input lost" once, then the acquire is refused: the loop returns
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(mouse->get_state(sizeof state, &state), MOUSE_ERR_NOT_ACQUIRED);
  EXPECT_EQ(mouse->acquire(), MOUSE_ERR_OTHER_APP_HAS_PRIO);
  // Active again: acquired on the next tick, and motion from then on is read.
  set_active_window(window);
  EXPECT_EQ(Read(), 0);
  user_mouse_move(1, 0);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(state.x, 1);
}

TEST_F(MouseTest, CreationChecksItsArgumentsAndCanBeMadeToFail) {
  t_input* other = nullptr;
  EXPECT_EQ(create_input(0x0700, &other), MOUSE_ERR_INVALID_PARAM);
  mouse_fail_creates(1);
  EXPECT_EQ(create_input(INPUT_VERSION, &other), MOUSE_ERR_GENERIC);
  EXPECT_EQ(other, nullptr);
  t_mouse* m = nullptr;
  mouse_fail_creates(1);
  EXPECT_EQ(input->create_mouse(&m), MOUSE_ERR_GENERIC);
  ASSERT_EQ(input->create_mouse(&m), MOUSE_OK);
  EXPECT_EQ(m->acquire(), MOUSE_ERR_NOT_INITIALIZED);
  EXPECT_EQ(m->set_cooperative_level(nullptr, COOP_FOREGROUND | COOP_NON_EXCLUSIVE), MOUSE_ERR_INVALID_PARAM);
  t_mouse_state s;
  EXPECT_EQ(m->get_state(16, &s), MOUSE_ERR_INVALID_PARAM);
  m->release();
}

}  // namespace
