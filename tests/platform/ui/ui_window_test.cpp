// The window model: classes, procedures, sent and posted messages, subclassing, destruction,
// focus, activation, geometry, timers and the simulated user's turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_user.h"

using namespace plat;

namespace {

// Checks the window model by recording what windows receive: recording_proc appends every message
// to g_seen before answering it, and messages_of picks out one window's messages in order of
// arrival. Sent messages reach the procedure within the call, posted ones after a peek and a
// dispatch, while timers and user steps come up as the queue is polled. Tests that compare message
// lists clear g_seen right before the action they examine, to leave out the traffic of creation.
// Time moves only through advance_ui_clock in the timer test, so nothing there waits.
struct t_seen {
  t_window window;
  uint32_t message;
  t_wparam wparam;
};
std::vector<t_seen> g_seen;

t_lresult recording_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  g_seen.push_back({w, msg, wp});
  // Doubling gives the sender a result that only this procedure produces: 21 comes back as 42.
  if (msg == WM_USER + 1) return static_cast<t_lresult>(wp) * 2;
  return def_window_proc(w, msg, wp, lp);
}

// Holds the procedure that sub_proc passes messages on to. It is filled from the result of
// set_window_long, so no message may reach sub_proc before that assignment is done.
t_window_proc g_prev = nullptr;
t_lresult sub_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  // The added one proves that both procedures ran: 20 becomes 21 here and is doubled to 42 by
  // recording_proc.
  if (msg == WM_USER + 1) return call_window_proc(g_prev, w, msg, wp + 1, lp);
  return call_window_proc(g_prev, w, msg, wp, lp);
}

std::vector<uint32_t> messages_of(t_window w) {
  std::vector<uint32_t> out;
  for (const t_seen& s : g_seen)
    if (s.window == w) out.push_back(s.message);
  return out;
}

class UiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_ui();
    g_seen.clear();
    register_class("test_rec", &recording_proc);
  }
  void TearDown() override { reset_ui(); }
};

TEST_F(UiWindowTest, ClassesAreFoundIgnoringCaseAndUnknownOnesFail) {
  // The fixture has already registered this name in lower case, so this counts as a duplicate and
  // is refused.
  EXPECT_FALSE(register_class("TEST_REC", &recording_proc));
  t_window w = create_window("Test_Rec", "title", WS_POPUP, 10, 20, 100, 50, nullptr, 7);
  ASSERT_TRUE(is_window(w));
  EXPECT_EQ(messages_of(w).front(), WM_CREATE);
  EXPECT_EQ(get_window_text(w), "title");
  // The last argument of create_window is kept as the control identifier, even for a popup.
  EXPECT_EQ(get_dlg_ctrl_id(w), 7u);
  EXPECT_EQ(create_window("no_such_class", "", 0, 0, 0, 1, 1, nullptr, 0), nullptr);
  // A child needs a parent.
  EXPECT_EQ(create_window("test_rec", "", WS_CHILD, 0, 0, 1, 1, nullptr, 0), nullptr);
}

TEST_F(UiWindowTest, SentMessagesRunAtOncePostedOnesWaitForTheLoop) {
  t_window w = create_window("test_rec", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
  EXPECT_EQ(send_message(w, WM_USER + 1, 21, 0), 42);
  g_seen.clear();
  EXPECT_TRUE(post_message(w, WM_USER + 2, 1, 0));
  EXPECT_TRUE(post_message(w, WM_USER + 3, 2, 0));
  EXPECT_TRUE(g_seen.empty());
  t_message m;
  // PM_NOREMOVE leaves the message queued, so the plain peek that follows gets WM_USER + 2 again
  // and the order is not disturbed.
  ASSERT_TRUE(peek_message(m, nullptr, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(peek_message(m));
  dispatch_message(m);
  ASSERT_TRUE(peek_message(m));
  dispatch_message(m);
  EXPECT_EQ(messages_of(w), (std::vector<uint32_t>{WM_USER + 2, WM_USER + 3}));
  EXPECT_FALSE(peek_message(m));
  post_quit_message(3);
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.message, WM_QUIT);
  // The exit code given to post_quit_message travels in wparam.
  EXPECT_EQ(m.wparam, 3u);
  // Messages to a window that is gone are neither sent nor queued.
  destroy_window(w);
  EXPECT_EQ(send_message(w, WM_USER + 1, 1, 0), 0);
  EXPECT_FALSE(post_message(w, WM_USER, 0, 0));
}

TEST_F(UiWindowTest, SubclassingReplacesTheProcedureAndCallsThePreviousOne) {
  t_window w = create_window("test_rec", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
  g_prev = reinterpret_cast<t_window_proc>(set_window_long(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&sub_proc)));
  EXPECT_EQ(g_prev, &recording_proc);
  EXPECT_EQ(send_message(w, WM_USER + 1, 20, 0), 42);
  EXPECT_EQ(get_window_long(w, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&sub_proc));
}

TEST_F(UiWindowTest, DestroyingAWindowDestroysItsChildrenAndOwnedWindowsAndForgetsTheirMessages) {
  t_window top = create_window("test_rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
  t_window child = create_window("test_rec", "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, top, 1);
  t_window owned = create_window("test_rec", "", WS_POPUP, 0, 0, 10, 10, top, 0);
  // The posted message, the timer and the focus each refer to a window about to go; none of them
  // may outlive it.
  post_message(child, WM_USER, 0, 0);
  set_timer(top, 1, 10);
  set_focus(child);
  // Cleared after the focus change, so that the first entry of each window below stems from the
  // destruction.
  g_seen.clear();
  EXPECT_TRUE(destroy_window(top));
  EXPECT_FALSE(is_window(top));
  EXPECT_FALSE(is_window(child));
  EXPECT_FALSE(is_window(owned));
  EXPECT_EQ(get_focus(), nullptr);
  EXPECT_EQ(queued_message_count(), 0u);
  // Owned windows go first; a parent hears WM_DESTROY before its children.
  ASSERT_GE(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].window, owned);
  EXPECT_EQ(messages_of(top).front(), WM_DESTROY);
  EXPECT_EQ(messages_of(child).front(), WM_DESTROY);
  EXPECT_FALSE(destroy_window(top));
}

TEST_F(UiWindowTest, FocusMovesWithKillAndSetFocusAndActivatesTheTopLevelWindow) {
  t_window a = create_window("test_rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
  t_window b = create_window("test_rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
  t_window a1 = create_window("test_rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 1);
  EXPECT_EQ(get_active_window(), b);
  g_seen.clear();
  set_focus(a1);
  EXPECT_EQ(get_focus(), a1);
  EXPECT_EQ(get_active_window(), a);
  // b was active without holding the focus, so it hears of the deactivation but gets no
  // WM_KILLFOCUS. The activation goes to a, which is why a1 sees WM_SETFOCUS alone.
  EXPECT_EQ(messages_of(b), (std::vector<uint32_t>{WM_ACTIVATE}));
  EXPECT_EQ(messages_of(a1), (std::vector<uint32_t>{WM_SETFOCUS}));
  g_seen.clear();
  set_focus(b);
  EXPECT_EQ(messages_of(a1), (std::vector<uint32_t>{WM_KILLFOCUS}));
  // A disabled window loses the focus.
  enable_window(b, false);
  EXPECT_FALSE(is_window_enabled(b));
  EXPECT_EQ(get_focus(), nullptr);
  EXPECT_TRUE(enable_window(b, true));  // it was disabled
}

TEST_F(UiWindowTest, ChildGeometryIsRelativeToTheParentsClientArea) {
  t_window top = create_window("test_rec", "", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, 0);
  t_window child = create_window("test_rec", "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top, 1);
  t_window grand = create_window("test_rec", "", WS_CHILD | WS_VISIBLE, 1, 2, 5, 5, child, 2);
  t_rect r;
  ASSERT_TRUE(get_window_rect(grand, r));
  // Offsets add up along the parents: 100 + 10 + 1 = 111 across and 50 + 20 + 2 = 72 down. The
  // popup has no frame that would shift its client area.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 72);
  ASSERT_TRUE(get_client_rect(child, r));
  // A client rectangle starts at 0, 0, so right and bottom equal the width and height.
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 40);
  t_point p{0, 0};
  client_to_screen(child, p);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 70);
  screen_to_client(child, p);
  EXPECT_EQ(p.x, 0);
  // The point lies in all three windows and the innermost wins. The next one is below child, which
  // ends at y 110, but still inside top.
  EXPECT_EQ(window_from_point(t_point{112, 73}), grand);
  EXPECT_EQ(window_from_point(t_point{150, 150}), top);
  EXPECT_EQ(window_from_point(t_point{5, 5}), nullptr);
  EXPECT_EQ(get_dlg_item(top, 1), child);
  EXPECT_EQ(get_dlg_item(top, 2), nullptr);  // only direct children
}

TEST_F(UiWindowTest, TimersAreQueuedWhenDueAndOnlyOnceUntilTaken) {
  t_window w = create_window("test_rec", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
  set_timer(w, 5, 100);
  t_message m;
  EXPECT_FALSE(peek_message(m));
  // Two periods of 100 have passed by 250, yet a single WM_TIMER waits, and peeking without
  // removal does not add another.
  advance_ui_clock(250);
  ASSERT_TRUE(peek_message(m, nullptr, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wparam, 5u);
  EXPECT_EQ(queued_message_count(), 1u);
  ASSERT_TRUE(peek_message(m));
  EXPECT_FALSE(peek_message(m));  // not due again yet
  advance_ui_clock(100);
  EXPECT_TRUE(peek_message(m));
  EXPECT_TRUE(kill_timer(w, 5));
  advance_ui_clock(1000);
  EXPECT_FALSE(peek_message(m));
}

TEST_F(UiWindowTest, UserStepsRunWhenTheQueueIsEmptyAndKeysTranslateToCharacters) {
  t_window w = create_window("test_rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0);
  set_focus(w);
  std::vector<int> order;
  // A peek that finds the queue empty runs one step and then looks again. The first peek therefore
  // returns the message its step posted, while the second runs step 2 and still comes back empty.
  set_user_steps({[&] {
                    order.push_back(1);
                    post_message(w, WM_USER, 0, 0);
                  },
                  [&] { order.push_back(2); }});
  t_message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_FALSE(peek_message(m));  // step 2 queued nothing
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(pending_user_steps(), 0u);

  g_seen.clear();
  set_key_down(VK_SHIFT, true);
  EXPECT_NE(get_async_key_state(VK_SHIFT) & 0x8000, 0);
  // user_key delivers its messages by itself, with no loop here. The key code is the capital
  // letter in both cases; whether Shift is down decides the character, giving 'A' and then 'b'.
  user_key('A');
  set_key_down(VK_SHIFT, false);
  user_key('B');
  std::vector<uint32_t> chars;
  for (const t_seen& s : g_seen)
    if (s.message == WM_CHAR) chars.push_back(static_cast<uint32_t>(s.wparam));
  EXPECT_EQ(chars, (std::vector<uint32_t>{'A', 'b'}));
  // user_key also releases the key, so nothing stays held.
  EXPECT_EQ(get_async_key_state('B'), 0);
}

TEST_F(UiWindowTest, WindowPositionsKeyboardClipboardCursorAndRegisteredMessages) {
  t_window w = create_window("test_rec", "", WS_POPUP, 10, 10, 100, 100, nullptr, 0);
  // SWP_NOSIZE makes the two zeros for the size count for nothing, so the width stays 100. Showing
  // the window, which was created hidden, also activates it.
  set_window_pos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  t_rect r;
  get_window_rect(w, r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.width(), 100);
  EXPECT_TRUE(is_window_visible(w));
  EXPECT_EQ(get_active_window(), w);
  set_screen_size(800, 600);
  EXPECT_EQ(get_system_metrics(SM_CXSCREEN), 800);
  EXPECT_EQ(get_system_metrics(SM_CYSCREEN), 600);

  uint32_t video = register_window_message("VideoPlayback");
  // Registered messages are numbered from 0xC000 up, clear of WM_USER and its offsets. The same
  // name in another case yields the same number.
  EXPECT_GE(video, 0xC000u);
  EXPECT_EQ(register_window_message("videoplayback"), video);
  EXPECT_NE(register_window_message("Other"), video);

  uint8_t state[256];
  set_key_down(VK_LSHIFT, true);
  // The array is a snapshot, so it has to be fetched again after every key change before to_ascii
  // can see it. A held key has its high bit set, 0x80.
  get_keyboard_state(state);
  EXPECT_EQ(state[VK_LSHIFT], 0x80);
  char c = 0;
  EXPECT_EQ(to_ascii('Q', 0x10, state, &c, 0, get_keyboard_layout(0)), 1);
  EXPECT_EQ(c, 'Q');
  set_key_down(VK_LSHIFT, false);
  get_keyboard_state(state);
  EXPECT_EQ(to_ascii('Q', 0x10, state, &c, 0, get_keyboard_layout(0)), 1);
  EXPECT_EQ(c, 'q');
  // A function key has no character, so the count is 0.
  EXPECT_EQ(to_ascii(VK_F1, 0x3B, state, &c, 0, 0), 0);
  // The US layout's punctuation keys and digit row, plain and with Shift.
  struct t_punctuation {
    uint32_t vkey;
    char plain, shifted;
  };
  for (const t_punctuation& k :
       {t_punctuation{0xBA, ';', ':'}, t_punctuation{0xDB, '[', '{'}, t_punctuation{0xDD, ']', '}'},
        t_punctuation{'5', '5', '%'}, t_punctuation{0xBF, '/', '?'}, t_punctuation{0xDE, '\'', '"'}}) {
    for (const bool shift : {false, true}) {
      set_key_down(VK_LSHIFT, shift);
      get_keyboard_state(state);
      // Reset so that a character left over from the previous key cannot satisfy the check.
      c = 0;
      EXPECT_EQ(to_ascii(k.vkey, 0, state, &c, 0, get_keyboard_layout(0)), 1) << k.vkey;
      EXPECT_EQ(c, shift ? k.shifted : k.plain) << k.vkey;
    }
  }
  // The loop ends with Shift held down.
  set_key_down(VK_LSHIFT, false);

  EXPECT_FALSE(empty_clipboard());  // not open
  ASSERT_TRUE(open_clipboard(w));
  // An open clipboard refuses a second opening, even by the window that holds it.
  EXPECT_FALSE(open_clipboard(w));
  EXPECT_TRUE(set_clipboard_text("copied"));
  std::string text;
  EXPECT_TRUE(get_clipboard_text(text));
  EXPECT_EQ(text, "copied");
  EXPECT_TRUE(empty_clipboard());
  EXPECT_TRUE(close_clipboard());
  EXPECT_FALSE(get_clipboard_text(text));

  // The result is the display count after the change: up from 0 to 1, then back to 0.
  EXPECT_EQ(show_cursor(true), 1);
  EXPECT_EQ(show_cursor(false), 0);
  t_paint paint;
  ASSERT_TRUE(begin_paint(w, paint));
  // The area is in client coordinates: 100 is the window's width, not its right edge on the
  // screen, which is 150.
  EXPECT_EQ(paint.area.right, 100);
  EXPECT_TRUE(end_paint(w, paint));
}

}  // namespace
