// A career played in real hosts by a scripted user, through the shipped menu and notebook
// worlds: three small missions in a row, each won by its end entry, each with a kill the
// statistics service was told of. The career's file carries the results from world to world and
// across a restart of the menu.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "h_unit.h"
#include "host_fixture.h"
#include "i_career.h"
#include "i_env.h"
#include "saved_bytes.h"
#include "world_fixture.h"

namespace {

const std::string PLAY_DEMO = CORE_SOURCE_DIR "/data/demo";

// Three career missions on three small levels; block 0 and 1 hold a single mission.
const char* const PLAY_MISSIONS =
    "{block_0;\r\n{description;\r\nSingle, , , s;\r\n}\r\n{missions;\r\n5100, level01.ca, none.bmp, 5101;\r\n}\r\n}\r\n"
    "{block_1;\r\n{description;\r\nFree, , , f;\r\n}\r\n{missions;\r\n5100, level01.ca, none.bmp, 5101;\r\n}\r\n}\r\n"
    "{block_2;\r\n{description;\r\nCareer, , , c;\r\n}\r\n{missions;\r\n5102, level01.ca, none.bmp, 5101;\r\n"
    "5103, level02.ca, none.bmp, 5101;\r\n5104, level03.ca, none.bmp, 5101;\r\n}\r\n}\r\n";
const char* const PLAY_CAREER =
    "mission\tlevel01.ca\tdummy\tFirst.\nmission\tlevel02.ca\tdummy\tSecond.\nmission\tlevel03.ca\tdummy\tThird.\n";
// The end menu's win page: M returns to the menu, Q quits.
const char* const PLAY_END_MENU =
    "{i_endmenueff:endmenueff;\n{sprites;\n}\n{menu_wait;\n}\n{menu_pause;\n}\n{menu_defeat;\n3, menu, 0x4D;\n}\n"
    "{menu_win;\n3, menu, 0x4D;\n3, windows, 0x51;\n}\n{menu_mo;\n}\n}\n";

// The scripted user: in the menu the career (the main page's second row) and Start, which starts
// the first mission not yet won; in the notebook Start (Enter); on the win page M, but Q after
// the third mission.
const char* const CHAIN_SCRIPT =
    "[cache\\menu.ca]\nwait 3\nmove 600 242\ndown left\nwait 1\nup left\nwait 3\nmove 500 552\ndown left\nwait 1\n"
    "up left\nwait 40\n"
    "[cache\\notebook.ca]\nwait 30\nkey 13\nwait 40\n"
    "[cache\\level01.ca]\nwait 80\nkey 77\nwait 40\n"
    "[cache\\level02.ca]\nwait 80\nkey 77\nwait 40\n"
    "[cache\\level03.ca]\nwait 80\nkey 81\nwait 40\n";
// After the restart: the career's second row (the second mission, open and won) and Start; the
// notebook starts it and the user quits its win page.
const char* const RESTART_SCRIPT =
    "[cache\\menu.ca]\nwait 3\nmove 600 242\ndown left\nwait 1\nup left\nwait 3\nmove 475 139\ndown left\nwait 1\n"
    "up left\nwait 3\nmove 500 552\ndown left\nwait 1\nup left\nwait 40\n"
    "[cache\\notebook.ca]\nwait 30\nkey 13\nwait 40\n"
    "[*]\nwait 80\nkey 81\nwait 40\n";

class CareerPlayTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
    test_support::copy_file(CORE_TEST_BIN_DIR "/testunit.so", bin + "/testunit.so");
    // The host the worlds start ("bin\core.exe"), which finds its libraries beside the build's.
    std::filesystem::create_symlink(CORE_BIN_DIR "/core", bin + "/core");
    for (const char* folder : {"cache", "data", "out"}) std::filesystem::create_directories(game + "/" + folder);
    for (const char* f : {"menu.ca", "notebook.ca"})
      test_support::copy_file(PLAY_DEMO + "/cache/" + f, game + "/cache/" + f);
    for (const char* f : {"notebook.pd", "texts.txt", "user_temp.pd"})
      test_support::copy_file(PLAY_DEMO + "/data/" + f, game + "/data/" + f);
    for (const char* f : {"defs.pd", "vars.pd"})
      test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + f, game + "/data/" + f);
    test_support::copy_file(PLAY_DEMO + "/cursor_0.bmp", game + "/cursor_0.bmp");
    test_support::write_file(game + "/data/miss_desc.pd", PLAY_MISSIONS);
    test_support::write_file(game + "/data/career.txt", PLAY_CAREER);
    test_support::write_file(game + "/data/endmenu.pd", PLAY_END_MENU);
    // Start in the career's missions goes through the notebook.
    test_support::write_file(game + "/env.pd", "{i_env:env;\n  notebook_mode = 1;\n}\n");
    for (int level = 1; level <= 3; ++level) WriteLevel(game + "/cache/level0" + std::to_string(level) + ".ca");
    setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CORE_USER_SCRIPT");
    unsetenv("CORE_LOG");
  }

  // A mission: the player's unit and an enemy it destroyed (told by the kill probe), an end entry
  // that shows the win page after a second (its target is not in the world) and hands the end
  // menu the input, the in-game services the end menu draws through, and the career.
  void WriteLevel(const std::string& path) {
    std::string env_record;
    {
      h_objman scratch("", bin);
      h_object* env = CreateWith(scratch, "i_env:env");
      ASSERT_NE(env, nullptr);
      env_record = SavedBytes(env);
      env_record.resize(env_record.size() - 8);  // the empty player unit and the stat word
      env_record += t_stream_builder().String("i_testunit:player").Dword(1).Bytes().substr(4);
    }
    h_objman man("", bin);
    for (const char* spec : {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"})
      ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
    ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(320, 240)), nullptr);
    ASSERT_NE(CreateWith(man, "i_env:env", &env_record), nullptr);
    ASSERT_NE(CreateWith(man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("endmenu")),
              nullptr);
    for (const char* spec :
         {"i_texman:texman", "i_fastfont:fastfont", "i_text:text", "i_camera:camera", "i_resman:resman",
          "i_effprior:effprior", "i_program:render", "i_program:physic", "i_cursor:cursor", "i_endmenueff:endmenueff",
          "i_keybinp:keybinp", "i_statistic:statistic", "i_testunit:player", "i_career:career"})
      ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
    auto* enemy = dynamic_cast<h_unit*>(CreateWith(man, "i_testunit:enemy"));
    ASSERT_NE(enemy, nullptr);
    enemy->side(2);
    ASSERT_NE(CreateWith(man, "i_killprobe:kill",
                         t_stream_builder({"i_statistic:statistic", "i_testunit:player", "i_testunit:enemy"})),
              nullptr);
    t_stream_builder executor({"i_physprior:physprior", "i_testunit:player"});
    executor.Dword(0).Float(0.0f).Dword(0);         // no report, no script
    executor.Dword(0xFFFFFFFFu).Dword(0).Dword(0);  // its own side, no controller, no records
    executor.Dword(0).Dword(0).Dword(0);            // no orders, no camera, no boarding
    executor.Float(1.0f).String("i_testunit:gone").String("i_endmenueff:endmenueff").String("i_keybinp:keybinp");
    ASSERT_NE(CreateWith(man, "i_aiexecutor:player", executor), nullptr);
    t_stream_builder window = WindowStream(0.025f, 2000, 0.0f, false);
    window.Dword(320).Dword(240);
    ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
    ASSERT_EQ(man.SaveCache(path, "i_window:window", nullptr), 0);
  }

  // Waits until no host holds the start-up lock (the last of a chain of hosts has ended).
  bool WaitForLastHost() {
    const std::string lock = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/MAM2_RSAJ_HULA";
    for (int i = 0; i < 1200; ++i) {
      const int fd = ::open(lock.c_str(), O_RDONLY);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::close(fd);
        return true;
      }
      if (fd >= 0) ::close(fd);
      usleep(100000);
    }
    return false;
  }

  // What the career of the game folder holds for the player, as the notebook reads it.
  struct t_seen {
    t_career_record record;
    std::vector<t_career_stat> statistics;
    uint32_t open = 0, done = 0;
  };
  t_seen Career(const std::string& player) {
    t_seen seen;
    h_objman man("", bin);
    // Named from the current folder: the settings file and its data folder are taken inside it.
    const std::string here = std::filesystem::relative(game).string();
    test_support::write_file(here + "/env_here.pd", "{i_env:env;\n  data_folder = " + here + "/data;\n}\n");
    CreateEnv(man, here + "/env_here.pd", "");
    auto* career = dynamic_cast<i_career*>(CreateWith(man, "i_career:career"));
    if (!career) return seen;
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    career->get_record(&seen.record);
    career->get_statistics(&seen.statistics);
    seen.open = career->get_open_mask(player);
    seen.done = career->get_done_mask(player);
    return seen;
  }
};

TEST_F(CareerPlayTest, ThreeMissionsWonInARowOpenOneAnotherAndARestartedMenuKeepsThem) {
  test_support::write_file(game + "/user.script", CHAIN_SCRIPT);
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:cache\\menu.ca"}), 0) << Read("err.txt");
  ASSERT_TRUE(WaitForText(game + "/run.log", "won level03.ca", 300000)) << Read("run.log") << Read("err.txt");
  ASSERT_TRUE(WaitForLastHost());
  std::string log = Read("run.log");
  // The menu started the notebook with the first mission not yet won, each time, and the
  // notebook started its level.
  size_t at = 0;
  for (const char* line : {"-p:cache\\notebook.ca", "ui_start()", "Player won level01.ca (mission 1), 1 destroyed",
                           "-p:cache\\notebook.ca", "ui_start()", "Player won level02.ca (mission 2), 1 destroyed",
                           "-p:cache\\notebook.ca", "ui_start()", "Player won level03.ca (mission 3), 1 destroyed"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  // The statistics page's career: three missions flown and won, three kills of the enemy's class.
  t_seen seen = Career("Player");
  EXPECT_EQ(seen.open, 0x7u);
  EXPECT_EQ(seen.done, 0x7u);
  EXPECT_EQ(seen.record.word[16], 3u);
  EXPECT_EQ(seen.record.word[17], 3u);
  EXPECT_EQ(seen.record.word[29], 3u);
  ASSERT_EQ(seen.statistics.size(), 1u);
  EXPECT_EQ(seen.statistics[0].name, "TESTUNIT");
  EXPECT_EQ(seen.statistics[0].count, 3u);
  EXPECT_EQ(seen.statistics[0].kind, 0u);  // the enemy's side

  // A restarted menu lists the won missions: its second row is the second mission, which the
  // notebook starts and which counts once more.
  test_support::write_file(game + "/user.script", RESTART_SCRIPT);
  const size_t before = log.size();
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:cache\\menu.ca"}), 0) << Read("err.txt");
  for (int i = 0; i < 3000 && Read("run.log").find("Player won", before) == std::string::npos; ++i) usleep(100000);
  ASSERT_TRUE(WaitForLastHost());
  log = Read("run.log").substr(before);
  EXPECT_NE(log.find("Player won level02.ca (mission 2)"), std::string::npos) << log;
  seen = Career("Player");
  EXPECT_EQ(seen.record.word[16], 4u);
  EXPECT_EQ(seen.statistics.at(0).count, 4u);
}

}  // namespace
