// The intro movie: the player over FFmpeg (frames by the clock, sound renderer only with sound,
// damaged files refused) and "i_movies" (full-screen window, the menu host started at the end
// of the movie or at a key, the window closed without a host on every failure).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "../outside/world_fixture.h"
#include "audio_fixture.h"
#include "dialog_fixture.h"
#include "movie.h"
#include "movie_fixture.h"
#include "net_fixture.h"
#include "saved_bytes.h"
#include "temp_dir.h"
#include "world_objects.h"

namespace {

// The exact text the world's log must hold once the menu host has been started. Its cache name is
// the one that Stream() gives every movie object, so the two must change together.
const std::string MENU_HOST_LINE = "bin\\core.exe|0|i_startmode:startmode, bin,-p:cache\\menu.ca";

// Movies made for the suite: the intro's recipe, one without sound and one with sound only (made
// again when an earlier test's folder was emptied).
struct t_recipe_movies {
  // Declared before the three paths because their initialisers read it, and members are
  // initialised in the order of declaration.
  std::string folder = test_support::make_temp_dir("movies");
  std::string intro = folder + "/intro.avi", silent = folder + "/silent.avi", sound = folder + "/sound.avi";
  t_recipe_movies() {
    t_movie_recipe r;
    EXPECT_TRUE(WriteRecipeMovie(intro, r));
    r.sound = false;
    EXPECT_TRUE(WriteRecipeMovie(silent, r));
    // The recipe is reused, so the sound has to be switched on again before the picture goes off;
    // otherwise the third movie would have neither.
    r.sound = true;
    r.picture = false;
    EXPECT_TRUE(WriteRecipeMovie(sound, r));
  }
};
// The set is made on the first call and kept for later tests. It is made anew when intro.avi is
// gone, and that destroys the old set, so a reference must not be held across a later call.
const t_recipe_movies& Movies() {
  static std::unique_ptr<t_recipe_movies> movies;
  if (!movies || !std::filesystem::exists(movies->intro)) movies = std::make_unique<t_recipe_movies>();
  return *movies;
}

// Gives the movie code a clock that stands still until a test moves it, so frame counts do not
// depend on the speed of the machine.
class MovieClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    plat::set_movie_clock([this] { return now; });
  }
  void TearDown() override {
    // The installed clock reads this fixture's member through a captured pointer, so it has to go
    // before the fixture does.
    plat::set_movie_clock(nullptr);
    // Restored here too, for a test that stops early with the movie system switched off.
    plat::set_movie_system_available(true, true);
    plat::reset_ui();
  }
  // Movie time in seconds. The intro has ten frames in one second, 0.1 s each.
  double now = 0.0;
};

using MoviePlayerTest = MovieClockTest;

TEST_F(MoviePlayerTest, FramesFollowTheClockAndTheEndIsOneEvent) {
  plat::t_movie_player player;
  ASSERT_TRUE(player.open(Movies().intro)) << player.error();
  int32_t w = 0, h = 0;
  EXPECT_EQ(player.native_size(&w, &h), plat::MOVIE_OK);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_TRUE(player.has_sound_renderer());
  ASSERT_EQ(player.run(), plat::MOVIE_OK);
  // Running shows the first frame at once, with the clock still at 0.
  EXPECT_EQ(player.frames_shown(), 1u);
  // The mask keeps one byte of the pixel, so the later comparison is of a single colour channel.
  const uint32_t first = player.frame().at(40, 30) & 0xFF00;
  // Frames begin at 0.0, 0.1 and so on up to 0.5 by this time, which makes six. One poll has to
  // catch up from one to six.
  now = 0.55;
  player.poll();
  EXPECT_EQ(player.frames_shown(), 6u);
  // The picture brightens from frame to frame.
  EXPECT_GT(player.frame().at(40, 30) & 0xFF00, first);
  plat::t_movie_event e;
  EXPECT_FALSE(player.get_event(e));
  now = 1.0;
  // The second poll at the same time must not add another completion event: one is taken below and
  // the queue is then empty.
  player.poll();
  player.poll();
  EXPECT_EQ(player.frames_shown(), 10u);
  ASSERT_TRUE(player.get_event(e));
  EXPECT_EQ(e.code, plat::MOVIE_EC_COMPLETE);
  EXPECT_FALSE(player.get_event(e));
}

TEST_F(MoviePlayerTest, SoundRendererOnlyWhenTheFileHasSound) {
  struct t_case {
    std::string file;
    bool sound;
    int32_t size_result;
  };
  const t_case cases[] = {
      {Movies().intro, true, plat::MOVIE_OK},
      {Movies().silent, false, plat::MOVIE_OK},
      {Movies().sound, true, plat::MOVIE_NO_INTERFACE},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.file);
    plat::t_movie_player player;
    ASSERT_TRUE(player.open(c.file)) << player.error();
    EXPECT_EQ(player.has_sound_renderer(), c.sound);
    // Starting from -1 shows that the refusing call still writes the sizes: left untouched, the
    // sum would be -2, not 0.
    int32_t w = -1, h = -1;
    EXPECT_EQ(player.native_size(&w, &h), c.size_result);
    if (c.size_result == plat::MOVIE_NO_INTERFACE) {
      EXPECT_EQ(w + h, 0);
    }
  }
}

TEST_F(MoviePlayerTest, CutAndBitFlippedCopiesNeverCrashAndCutOnesAreRefusedWithAReason) {
  const std::string bytes = test_support::read_file(Movies().intro);
  // Keeps the cuts below distinct and rising: a quarter of more than 1000 bytes lies beyond the
  // fixed cut at 100.
  ASSERT_GT(bytes.size(), 1000u);
  const std::string copy = Movies().folder + "/damaged.avi";
  for (size_t cut : {size_t{0}, size_t{12}, size_t{100}, bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4}) {
    SCOPED_TRACE(cut);
    test_support::write_file(copy, bytes.substr(0, cut));
    plat::t_movie_player player;
    EXPECT_FALSE(player.open(copy));
    EXPECT_FALSE(player.error().empty());
  }
  // Flipped bits anywhere: the file is refused or plays to its end, nothing else.
  for (size_t at = 0; at < bytes.size(); at += 331) {
    SCOPED_TRACE(at);
    std::string flipped = bytes;
    // The step of 331 leaves 3 when divided by 8, so the flipped bit goes 0, 3, 6, 1, 4, 7, 2, 5
    // and each bit position gets its turn.
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    test_support::write_file(copy, flipped);
    plat::t_movie_player player;
    if (!player.open(copy)) {
      EXPECT_FALSE(player.error().empty());
      continue;
    }
    // The round before left the clock at 100, so it goes back to the start before the movie runs.
    // The result of running is not checked, since a damaged movie may open and still fail here.
    now = 0.0;
    player.run();
    now = 100.0;
    player.poll();
  }
}

// A listener on the loopback that takes every connection and closes it at once, counting them.
class t_counting_listener {
 public:
  t_counting_listener() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0 from the initialiser, so the system picks a free one; getsockname below
    // reads which.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(m_fd, 8), 0);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, when the descriptor and the port are set, as the thread uses the members
    // straight away.
    m_thread = std::thread([this] {
      while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // Waits at most 20 ms at a time, so the loop sees the stop flag even when nobody connects.
        if (poll(&p, 1, 20) <= 0) continue;
        const int peer = accept(m_fd, nullptr, nullptr);
        if (peer < 0) continue;
        ++m_connections;
        close(peer);
      }
    });
  }
  ~t_counting_listener() {
    m_stop = true;
    // The thread must have ended before the socket is closed, or it could poll a descriptor number
    // that no longer belongs to it.
    m_thread.join();
    close(m_fd);
  }
  uint16_t port() const { return m_port; }
  int connections() const { return m_connections; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

// The name of the movie comes from a program cache: one that is a URL is refused without a
// connection being made; a local file still plays.
TEST_F(MoviePlayerTest, OnlyLocalFilesAreOpened) {
  t_counting_listener listener;
  const std::string at = "127.0.0.1:" + std::to_string(listener.port());
  for (const std::string& url : {"http://" + at + "/x.avi", "tcp://" + at, "concat:http://" + at + "/x.avi"}) {
    SCOPED_TRACE(url);
    plat::t_movie_player player;
    EXPECT_FALSE(player.open(url));
    EXPECT_FALSE(player.error().empty());
  }
  EXPECT_EQ(listener.connections(), 0);
  plat::t_movie_player player;
  ASSERT_TRUE(player.open(Movies().intro)) << player.error();
  ASSERT_EQ(player.run(), plat::MOVIE_OK);
  now = 2.0;
  player.poll();
  player.poll();
  plat::t_movie_event e;
  ASSERT_TRUE(player.get_event(e));
  EXPECT_EQ(e.code, plat::MOVIE_EC_COMPLETE);
  EXPECT_EQ(player.frames_shown(), 10u);
}

// "i_movies" in a world of a fake window object, driven with the messages of a real window.
class MoviesTest : public MovieClockTest {
 protected:
  void SetUp() override {
    MovieClockTest::SetUp();
    // Made after the base set-up, which resets the window system.
    window = dialog_test::make_app_window(0, 0, 320, 240);
    man.Add(&fake_window);
  }
  void TearDown() override {
    // The object goes while its window and the test clock still exist. A test that deleted it
    // earlier has set the pointer to null.
    if (object) object->Message(MSG_DELETE, nullptr);
    object = nullptr;
    MovieClockTest::TearDown();
  }

  static std::string Stream(const std::string& video, uint32_t auto_play = 1) {
    // The order is that of the object's saved parameters: movie, auto play, menu cache.
    // ParametersSaveInTheirOrder compares saved bytes with this.
    return t_stream_builder({"i_window:window"}).String(video).Dword(auto_play).String("cache\\menu.ca").Bytes();
  }
  void Make(const std::string& video, uint32_t auto_play = 1) {
    object = test_support::create_here(man, "i_movies", "movies", Stream(video, auto_play));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Message(MSG_LINK, nullptr), 0);
  }
  // Hands the message straight to the object, past the window's queue.
  void Send(uint32_t message) {
    t_msg_window m(window, message, 0, 0);
    object->Message(MSG_WINDOW, &m);
  }
  // Takes the window's queue as its procedure would: timers run, every other message reaches
  // the movie; returns the messages in order.
  std::vector<uint32_t> Pump() {
    std::vector<uint32_t> got;
    plat::t_message m;
    // Runs until the queue is empty, so messages posted while one is being handled are taken in
    // the same call.
    while (plat::peek_message(m, window, plat::PM_REMOVE)) {
      if (m.message == plat::WM_TIMER) {
        plat::dispatch_message(m);
        continue;
      }
      got.push_back(m.message);
      // A close request is recorded but not passed on, so tests can see that it was posted.
      if (m.message != plat::WM_CLOSE) Send(m.message);
    }
    return got;
  }
  bool Closed(const std::vector<uint32_t>& got) {
    return std::find(got.begin(), got.end(), plat::WM_CLOSE) != got.end();
  }

  // Declared before the fake window, which is built with its address and so must be destroyed
  // first.
  t_log_objman man;
  t_fake_window fake_window{&man};
  plat::t_window window = nullptr;
  h_object* object = nullptr;
};

TEST_F(MoviesTest, AKeyStartsTheMenuHostOnceAndClosesTheWindow) {
  Make(Movies().intro);
  Send(WINDOW_MSG_READY);
  EXPECT_FALSE(Closed(Pump()));
  now = 0.5;
  Send(plat::WM_KEYDOWN);
  // The second key arrives after the host was started; the list of executed lines must still hold
  // one entry.
  Send(plat::WM_KEYDOWN);
  const std::vector<std::string> order = {"WM_KEYDOWN. calling CloseInterfaces()", "ok. calling StartMenuAndExit()",
                                          "i_startmode:startmode, bin,-p:cache\\menu.ca", " before shellexecute()",
                                          " before PostMessage()"};
  // Looks for the lines as one unbroken run, so another log line between them fails the test as
  // well.
  auto at = std::search(man.log.begin(), man.log.end(), order.begin(), order.end());
  EXPECT_NE(at, man.log.end());
  EXPECT_EQ(man.executed, std::vector<std::string>{MENU_HOST_LINE});
  EXPECT_TRUE(Closed(Pump()));
}

TEST_F(MoviesTest, PlayedToItsEndItStartsTheMenuHost) {
  Make(Movies().intro);
  Send(WINDOW_MSG_READY);
  now = 0.95;
  // Two clocks are at work: the movie's time is set in seconds, while this one moves the window
  // system by 50 ms so that the movie's timer falls due and Pump() runs it. At 0.95 the tenth
  // frame is still showing, so nothing may close yet.
  plat::advance_ui_clock(50);
  EXPECT_FALSE(Closed(Pump()));
  EXPECT_TRUE(man.executed.empty());
  now = 1.0;
  plat::advance_ui_clock(50);
  EXPECT_TRUE(Closed(Pump()));
  EXPECT_TRUE(man.Has("EC_COMPLETE. calling CloseInterfaces()"));
  EXPECT_TRUE(man.Has("ok. calling StartMenuAndExit()"));
  EXPECT_EQ(man.executed, std::vector<std::string>{MENU_HOST_LINE});
}

TEST_F(MoviesTest, TheWindowBecomesAFullScreenPopupAndTakesItsOwnPlaceBackAfter) {
  // Taken before the object exists, to compare with after the movie.
  const intptr_t own_style = plat::get_window_long(window, plat::GWL_STYLE);
  plat::t_rect own;
  ASSERT_TRUE(plat::get_window_rect(window, own));
  Make(Movies().silent);
  Send(WINDOW_MSG_READY);
  EXPECT_EQ(static_cast<uint32_t>(plat::get_window_long(window, plat::GWL_STYLE)),
            plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CLIPCHILDREN);
  plat::t_rect r;
  ASSERT_TRUE(plat::get_window_rect(window, r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, plat::get_system_metrics(plat::SM_CXSCREEN));
  EXPECT_EQ(r.bottom, plat::get_system_metrics(plat::SM_CYSCREEN));
  EXPECT_FALSE(Closed(Pump()));
  // A key ends the movie: the window has its own style and place again as it closes.
  Send(plat::WM_KEYDOWN);
  // Checked before the queue is pumped: the style and place must be back by the time the key has
  // been handled, not only when the close message is taken.
  EXPECT_EQ(plat::get_window_long(window, plat::GWL_STYLE), own_style);
  ASSERT_TRUE(plat::get_window_rect(window, r));
  EXPECT_EQ(r.left, own.left);
  EXPECT_EQ(r.top, own.top);
  EXPECT_EQ(r.width(), own.width());
  EXPECT_EQ(r.height(), own.height());
  EXPECT_TRUE(Closed(Pump()));
}

TEST_F(MoviesTest, FailuresCloseTheWindowWithoutAHost) {
  const std::string cut = Movies().folder + "/cut.avi";
  const std::string bytes = test_support::read_file(Movies().intro);
  // Half of the file, a cut that the player itself refuses.
  test_support::write_file(cut, bytes.substr(0, bytes.size() / 2));
  struct t_case {
    const char* what;
    std::string video;
    uint32_t auto_play;
    bool system, renderer;
    bool names_file;  // a "cannot play" line names the file
  };
  // The file is named only when the file is at fault. The sound-only movie opens in the player,
  // yet here it counts as one that cannot be played.
  const t_case cases[] = {
      {"auto play off", Movies().intro, 0, true, true, false},
      {"sound only", Movies().sound, 1, true, true, true},
      {"missing file", Movies().folder + "/none.avi", 1, true, true, true},
      {"name of 260 characters", std::string(260, 'a'), 1, true, true, true},
      {"no movie system", Movies().intro, 1, false, true, false},
      {"no renderer", Movies().intro, 1, true, false, false},
      {"cut file", cut, 1, true, true, true},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one log, so an earlier "cannot play" line must not be found again.
    man.log.clear();
    plat::set_movie_system_available(c.system, c.renderer);
    Make(c.video, c.auto_play);
    Send(WINDOW_MSG_READY);
    // Well past the end of the movie, so a host wrongly started at the end would show up in the
    // list of executed lines.
    now = 5.0;
    plat::advance_ui_clock(50);
    EXPECT_TRUE(Closed(Pump()));
    EXPECT_TRUE(man.executed.empty());
    const bool named = std::any_of(man.log.begin(), man.log.end(), [&](const std::string& l) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test.
      return l.rfind("cannot play " + c.video + ": ", 0) == 0;
    });
    EXPECT_EQ(named, c.names_file);
    // Deleted before the next case overwrites the pointer, which is the only handle on the object
    // kept here.
    object->Message(MSG_DELETE, nullptr);
    object = nullptr;
    plat::set_movie_system_available(true, true);
  }
}

TEST_F(MoviesTest, ParametersSaveInTheirOrder) {
  // Both values differ from the defaults, so the second comparison proves that MSG_DEFAULTS sets
  // them. The menu cache name is the same in both streams.
  Make("data\\video\\other.avi", 0);
  EXPECT_EQ(SavedBytes(object), Stream("data\\video\\other.avi", 0));
  object->Message(MSG_DEFAULTS, nullptr);
  EXPECT_EQ(SavedBytes(object), Stream("data\\video\\intro.avi", 1));
}

}  // namespace
