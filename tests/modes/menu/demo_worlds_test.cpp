// The worlds between others that the demo ships: the notebook world before a career mission and
// the intro world before the menu. Their program caches and the intro movie are made by the
// recipes below (run these tests with CORE_WRITE_DEMO=1 to write them anew after a class changes
// what it saves), and real hosts run them with a scripted user: each ends by starting a host on
// the menu's cache (which, until the main menu ships, is that host's notice that it has none).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../outside/world_fixture.h"
#include "host_fixture.h"
#include "movie_fixture.h"

namespace {

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";
const std::string NOTEBOOK_CACHE = DEMO + "/cache/notebook.ca";
const std::string INTRO_CACHE = DEMO + "/cache/intro.ca";
const std::string INTRO_MOVIE = DEMO + "/data/video/intro.avi";
// What the host started on the menu's cache says while there is no menu cache.
const std::string MENU_HOST_NOTICE = "the program cache \"cache\\menu.ca\" was not loaded";

void CreateSchedulers(h_objman& man) {
  for (const char* spec : {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
}

// The notebook world: the notebook in an 800 x 600 window and the services it draws and reads
// input through, the career of the data folder among them.
void BuildNotebookWorld(h_objman& man) {
  CreateSchedulers(man);
  ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(800, 600)), nullptr);
  for (const char* spec :
       {"i_env:env", "i_texman:texman", "i_effman:effman", "i_fastfont:fastfont", "i_fastfont:fastfont_c",
        "i_text:text", "i_resman:resman", "i_program:render", "i_program:physic", "i_cursor:cursor",
        "i_keybinp:keybinp", "i_career:career", "i_notebook:notebook"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  // A frame limit of 100 s keeps a world whose user never leaves from running for ever.
  t_stream_builder window = WindowStream(0.025f, 4000, 0.0f, false);
  window.Dword(800).Dword(600);
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
}

// The intro world: the movie in a window whose frames keep pace with the clock (the movie plays
// by the clock), ten seconds at most.
void BuildIntroWorld(h_objman& man) {
  CreateSchedulers(man);
  t_stream_builder window = WindowStream(0.025f, 400, 0.0f, true);
  window.Dword(640).Dword(480);
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
  ASSERT_NE(CreateWith(man, "i_movies:movies"), nullptr);
}

class DemoWorldsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
    // The host the worlds start ("bin\core.exe"), which finds its libraries beside the build's.
    std::filesystem::create_symlink(CORE_BIN_DIR "/core", bin + "/core");
  }
  // A recipe's cache compared with the shipped one (written over it with CORE_WRITE_DEMO).
  void Compare(void (*build)(h_objman&), const std::string& shipped) {
    const std::string made = test_support::make_temp_dir("made") + "/world.ca";
    {
      h_objman man("", bin);
      build(man);
      ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
    }
    if (std::getenv("CORE_WRITE_DEMO")) {
      std::filesystem::create_directories(std::filesystem::path(shipped).parent_path());
      test_support::copy_file(made, shipped);
    }
    EXPECT_EQ(test_support::read_file(made), test_support::read_file(shipped))
        << shipped << " is out of date: run this test with CORE_WRITE_DEMO=1";
  }
  // The shipped world and what it reads, in the game folder, and the scripted user.
  void Install(const std::string& cache, const std::string& script) {
    std::filesystem::create_directories(game + "/cache");
    std::filesystem::create_directories(game + "/data/video");
    std::filesystem::create_directories(game + "/out");
    test_support::copy_file(cache, game + "/cache/" + std::filesystem::path(cache).filename().string());
    for (const char* f : {"notebook.pd", "career.txt", "texts.txt", "video/intro.avi"})
      test_support::copy_file(DEMO + "/data/" + f, game + "/data/" + f);
    for (const char* f : {"ingamemenu.bmp", "cursor_0.bmp", "back0.bmp"})
      test_support::copy_file(DEMO + "/" + f, game + "/" + f);
    test_support::write_file(game + "/env.pd", "{i_env:env;\n}\n");
    test_support::write_file(game + "/user.script", script);
    setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
    setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  }
  int RunHost(const std::string& cache) {
    const int status = Run({"i_startmode:startmode, bin,-p:cache\\" + cache});
    unsetenv("CORE_USER_SCRIPT");
    unsetenv("CORE_LOG");
    return status;
  }
};

TEST_F(DemoWorldsTest, ShippedIntroMovieIsMadeByTheRecipe) {
  // 64 x 48, 10 frames a second for 1 s, with a 440 Hz tone: MPEG-4 part 2 pictures in AVI.
  const std::string made = test_support::make_temp_dir("made") + "/intro.avi";
  ASSERT_TRUE(WriteRecipeMovie(made, t_movie_recipe{}));
  if (std::getenv("CORE_WRITE_DEMO")) {
    std::filesystem::create_directories(std::filesystem::path(INTRO_MOVIE).parent_path());
    test_support::copy_file(made, INTRO_MOVIE);
  }
  EXPECT_TRUE(test_support::read_file(made) == test_support::read_file(INTRO_MOVIE))
      << INTRO_MOVIE << " is out of date: run this test with CORE_WRITE_DEMO=1";
}

TEST_F(DemoWorldsTest, ShippedNotebookCacheIsMadeByTheRecipe) { Compare(&BuildNotebookWorld, NOTEBOOK_CACHE); }

TEST_F(DemoWorldsTest, ShippedIntroCacheIsMadeByTheRecipe) { Compare(&BuildIntroWorld, INTRO_CACHE); }

TEST_F(DemoWorldsTest, TheNotebookTakesNextStatisticRatingAndMenuAndStartsTheMenuHost) {
  // N next, S statistic, R rating, M menu; a picture after each once the capture delay is over.
  Install(NOTEBOOK_CACHE,
          "[notebook.ca]\nwait 30\npicture out/briefing.bmp\nkey 78\nwait 3\npicture out/next.bmp\nkey 83\nwait 3\n"
          "picture out/statistics.bmp\nkey 82\nwait 3\npicture out/rating.bmp\nkey 77\n");
  ASSERT_EQ(RunHost("notebook.ca"), 0) << Read("err.txt");
  const std::string log = Read("run.log");
  for (const char* line : {"ui_next()", "ui_stat()", "ui_rating()", "ui_menu()", "ui_windows()"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  const std::string briefing = Read("out/briefing.bmp"), next = Read("out/next.bmp");
  const std::string statistics = Read("out/statistics.bmp"), rating = Read("out/rating.bmp");
  ASSERT_FALSE(briefing.empty());
  ASSERT_FALSE(rating.empty());
  // Each step changed what the notebook shows.
  EXPECT_NE(briefing, next);
  EXPECT_NE(next, statistics);
  EXPECT_NE(statistics, rating);
  // "menu" stored the mission it showed (the second) in the career's state for the next world:
  // one player (no user was selected: nameless), the first mission open, none done, current 1.
  const std::string state = Read("data/career.dat");
  ASSERT_GE(state.size(), 28u);
  EXPECT_EQ(state.substr(0, 28), std::string("FCAR\1\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0", 28));
  EXPECT_TRUE(WaitForText(Err(), MENU_HOST_NOTICE)) << Read("err.txt");
}

TEST_F(DemoWorldsTest, TheIntroPlaysToItsEndOrToAKeyAndStartsTheMenuHost) {
  struct t_case {
    std::string script;
    const char* ending;
  };
  const t_case cases[] = {
      {"[intro.ca]\nwait 5\nkey 32\n", "WM_KEYDOWN. calling CloseInterfaces()"},
      {"[intro.ca]\n", "EC_COMPLETE. calling CloseInterfaces()"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.ending);
    std::filesystem::remove(Err());
    std::filesystem::remove(game + "/run.log");
    Install(INTRO_CACHE, c.script);
    ASSERT_EQ(RunHost("intro.ca"), 0) << Read("err.txt");
    const std::string log = Read("run.log");
    EXPECT_NE(log.find(c.ending), std::string::npos) << log;
    EXPECT_NE(log.find(" before shellexecute()"), std::string::npos);
    EXPECT_TRUE(WaitForText(Err(), MENU_HOST_NOTICE)) << Read("err.txt");
  }
}

}  // namespace
