// Starting programs through the object manager, reports for the user, the settings store and
// Esc during the start-up wait.
#include <pty.h>

#include <filesystem>

#include "h_objman.h"
#include "host_fixture.h"
#include "i_window.h"
#include "keyboard.h"
#include "process.h"
#include "settings.h"
#include "start/h_startmode.h"

namespace {

// Runs in the game folder, with a copy of the host in its bin folder, as a mode does.
class ExecuteTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_host(bin);
    // The current folder belongs to the whole process, so it is saved before the change and put
    // back by TearDown. The tests depend on the change: relative names such as "bin\\core.exe" and
    // "cache/next.ca" are looked up from the game folder.
    saved = std::filesystem::current_path();
    std::filesystem::current_path(game);
  }
  void TearDown() override { std::filesystem::current_path(saved); }
  std::filesystem::path saved;
};

TEST_F(ExecuteTest, StartsTheHostByItsWindowsName) {
  h_objman man("", "");
  const std::string line = "i_mark:mark, bin";
  const std::string open = "open";
  plat::t_process handle = man.Execute("bin\\core.exe", 1, &line, nullptr, nullptr, &open, 3);
  ASSERT_NE(handle, 0);
  int status = -1;
  // The status starts at -1, so a wait that never filled it in could not pass for a clean exit
  // with 0.
  ASSERT_TRUE(plat::wait_process(handle, 60000, &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=null\n");

  // Without flag 0 no handle is kept: the host runs on its own.
  EXPECT_EQ(man.Execute("bin\\core.exe", 0, &line, nullptr, nullptr, &open, 3), 0);
  // The log is appended to, so the first run's line is still there and the text is expected twice.
  // With no handle to wait on, the test has to poll the file.
  EXPECT_TRUE(WaitForText(game + "/host.log", "mark i_mark:mark peer=null\nmark i_mark:mark peer=null\n"));

  // A working folder: the program is still found from here, and runs there.
  std::filesystem::create_directories(game + "/sub");
  const std::string folder = game + "/sub";
  // The host resolves its module folder from where it runs. Started in game/sub, it needs "../bin"
  // to reach the folder that plain "bin" names from the game folder.
  const std::string up = "i_mark:mark, ../bin";
  handle = man.Execute("bin/core", 1, &up, nullptr, &folder, nullptr, 3);
  ASSERT_TRUE(plat::wait_process(handle, 60000, &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test_support::read_file(folder + "/host.log"), "mark i_mark:mark peer=null\n");

  // A program that does not exist starts nothing.
  EXPECT_EQ(man.Execute("bin\\nothing.exe", 1, &line, nullptr, nullptr, &open, 3), 0);
}

TEST_F(ExecuteTest, ParametersReachTheProgramAsOneArgumentWithoutAShell) {
  // A program that writes its arguments, one per line.
  const std::string program = game + "/args.sh";
  // Looping over "$@" gives each argument its own line, so a parameter string split at its blanks
  // would leave several lines in args.txt instead of one.
  test_support::write_file(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  h_objman man("", "");
  // The double blank, the semicolon, the quotes, $HOME and the backticks would each be changed or
  // acted on by a shell. The program must receive them unaltered, quotes included.
  const std::string params = "i_startmode:startmode, bin,-p:cache\\my  world.ca; rm -rf x \"$HOME\" `id`";
  plat::t_process handle = man.Execute(program, 1, &params, nullptr, nullptr, nullptr, 3);
  ASSERT_TRUE(plat::wait_process(handle, 60000));
  EXPECT_EQ(Read("args.txt"), params + "\n");
}

TEST_F(ExecuteTest, NotepadAndDocumentsOpenInTheViewer) {
  h_objman man("", "");
  const std::string report = "report.txt";
  test_support::write_file(game + "/report.txt", "text\n");
  // No viewer set: the report's path is shown on standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(man.Execute("notepad", 0, &report, nullptr, nullptr, nullptr, 3), 0);
  // Here the document itself is the program and there are no parameters. It must end in the same
  // place as notepad given the report: both calls print the full path, though both were given a
  // relative name.
  EXPECT_EQ(man.Execute("report.txt", 0, nullptr, nullptr, nullptr, nullptr, 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), game + "/report.txt\n" + game + "/report.txt\n");

  const std::string viewer = game + "/viewer.sh";
  test_support::write_file(viewer, "#!/bin/sh\ncat \"$1\" >> viewed.txt\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  ASSERT_TRUE(plat::settings_set_string(plat::REPORT_VIEWER_KEY, plat::REPORT_VIEWER_VALUE, viewer));
  // The upper-case name with its extension must be taken for the same program as "notepad" above.
  // The call returns no handle, so the viewer's output is polled for.
  EXPECT_EQ(man.Execute("NOTEPAD.EXE", 0, &report, nullptr, nullptr, nullptr, 3), 0);
  EXPECT_TRUE(WaitForText(game + "/viewed.txt", "text\n"));
}

// A game window that records what is posted to it.
class h_window_probe : public i_window {
 public:
  explicit h_window_probe(i_objman* owner) : i_window(owner, "i_window:window", 0) {}
  plat::t_window add_group(const std::string*, void*) override { return nullptr; }
  void set_title(const char*) override {}
  // Only the message number is kept, which lets the restart test compare the whole list and so
  // notice an extra or missing post.
  int32_t post(uint32_t message, uintptr_t, intptr_t) override {
    posted.push_back(message);
    return 0;
  }
  int32_t add_frame_group(const std::string*) override { return 0; }
  uint64_t get_frames() override { return 0; }
  double get_time() override { return 0; }
  const std::string& get_title() override { return title; }
  std::vector<uint32_t> posted;
  std::string title;
};

TEST_F(ExecuteTest, RestartRunsTheNextWorldInANewHostAndClosesTheWindow) {
  h_objman man("", bin);
  t_msg_create c("i_mark:mark", nullptr, nullptr, 1);
  man.Message(MSG_CREATE, &c);
  // SaveCache reports the missing folder with 1 and does not create it, so the same call returns 0
  // once the test has made the folder.
  ASSERT_EQ(man.SaveCache("cache/next.ca", "i_mark:mark", nullptr), 1);  // no such folder yet
  std::filesystem::create_directories(game + "/cache");
  ASSERT_EQ(man.SaveCache("cache/next.ca", "i_mark:mark", nullptr), 0);

  EXPECT_EQ(StartLine("cache\\next.ca"), "i_startmode:startmode, bin,-p:cache\\next.ca");
  h_window_probe window(&man);
  RestartHost(&man, StartLine("cache\\next.ca"), &window);
  EXPECT_EQ(window.posted, std::vector<uint32_t>{WINDOW_MSG_CLOSE});
  EXPECT_TRUE(WaitForText(game + "/host.log", "mark i_mark:mark peer=null\n"));
}

TEST(SettingsTest, ValuesRoundTripThroughTheStoreFile) {
  const std::string config = test_support::make_temp_dir("config");
  // A fresh folder keeps the test away from the user's own settings and makes the store start
  // empty, which the first two lookups rely on.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(plat::settings_path(), config + "/ferrum/settings.reg");
  const std::string key = "SOFTWARE\\Ferrum\\BuildingsEditor";
  EXPECT_FALSE(plat::settings_key_exists(key));
  std::string text;
  EXPECT_FALSE(plat::settings_get_string(key, "Folder", text));

  // The backslash, the quotes and the line break all need escaping in the file. Written raw, the
  // line break would cut the entry in two.
  const std::string odd = "C:\\data \"quoted\"\nsecond line";
  ASSERT_TRUE(plat::settings_set_string(key, "Folder", odd));
  ASSERT_TRUE(plat::settings_set_dword(key, "Width", 640));
  ASSERT_TRUE(plat::settings_set_string(key, "", "default"));
  ASSERT_TRUE(plat::settings_create_key("SOFTWARE\\Ferrum\\Empty"));
  // Values stand in the order they were set: 640 is 0x280, padded to eight hex digits, and the
  // value with the empty name is written as @. A key without values still gets its header, so it
  // exists when read back.
  EXPECT_EQ(test_support::read_file(plat::settings_path()),
            "[SOFTWARE\\Ferrum\\BuildingsEditor]\n"
            "\"Folder\"=\"C:\\\\data \\\"quoted\\\"\\nsecond line\"\n"
            "\"Width\"=dword:00000280\n"
            "@=\"default\"\n"
            "\n"
            "[SOFTWARE\\Ferrum\\Empty]\n"
            "\n");

  // Names match without regard to case; a value is read only as its own kind.
  EXPECT_TRUE(plat::settings_get_string("software\\ferrum\\buildingseditor", "FOLDER", text));
  EXPECT_EQ(text, odd);
  uint32_t width = 0;
  EXPECT_TRUE(plat::settings_get_dword(key, "width", width));
  EXPECT_EQ(width, 640u);
  EXPECT_FALSE(plat::settings_get_dword(key, "Folder", width));
  EXPECT_TRUE(plat::settings_get_string(key, "", text));
  EXPECT_EQ(text, "default");
  EXPECT_TRUE(plat::settings_key_exists("SOFTWARE\\Ferrum\\Empty"));

  // Setting "WIDTH" replaces "Width" instead of adding a second entry, which is why the second
  // delete below finds nothing. The number is the largest a dword holds.
  ASSERT_TRUE(plat::settings_set_dword(key, "WIDTH", 0xFFFFFFFFu));
  EXPECT_TRUE(plat::settings_get_dword(key, "Width", width));
  EXPECT_EQ(width, 0xFFFFFFFFu);
  EXPECT_TRUE(plat::settings_delete_value(key, "Width"));
  EXPECT_FALSE(plat::settings_delete_value(key, "Width"));
  EXPECT_FALSE(plat::settings_get_dword(key, "Width", width));

  // Lines of no known form are passed over.
  test_support::write_file(plat::settings_path(), "junk\n[K]\r\n\"A\"=dword:zz\n\"B\"=\"b\"\r\nnot a value\n");
  // "zz" is not a hex number, so A has no value, yet the bad line does not stop B from being read.
  // The carriage returns after [K] and "b" must not become part of the key or the value.
  EXPECT_FALSE(plat::settings_get_dword("K", "A", width));
  EXPECT_TRUE(plat::settings_get_string("K", "B", text));
  EXPECT_EQ(text, "b");
}

TEST(KeyReaderTest, NoKeyIsHeldWithoutATerminal) {
  int saved = dup(0);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  {
    // The inner block destroys the reader while descriptor 0 is still /dev/null, before the real
    // standard input is put back.
    plat::t_key_reader keys;
    EXPECT_FALSE(keys.active());
    EXPECT_FALSE(keys.esc_held());
  }
  dup2(saved, 0);
  close(saved);
  close(null);
}

TEST_F(HostTest, EscOnTheTerminalEndsTheWaitForThePreviousHost) {
  pid_t first = StartHost({"i_mark:wait, bin"}, game, game + "/err1.txt");
  ASSERT_TRUE(WaitForText(game + "/host.log", "wait begin\n"));

  // The second host runs on a terminal of its own.
  std::string program = HOST, arg = "i_mark:mark, bin";
  char* argv[] = {program.data(), arg.data(), nullptr};
  int master = -1;
  // The child gets the new terminal as its standard input, output and error, and the test types
  // into it through master. A failed chdir or execv leaves by _exit, so the copied test program
  // does not carry on in the child.
  pid_t second = forkpty(&master, nullptr, nullptr, nullptr);
  if (second == 0) {
    if (chdir(game.c_str()) != 0) _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  ASSERT_GT(second, 0);
  // It reads keys once it waits: its terminal then leaves canonical mode.
  termios mode{};
  // The poll lasts at most 30000 × 10 ms, five minutes, and stops early if the terminal can no
  // longer be queried.
  for (int i = 0; i < 30000 && tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(mode.c_lflag & ICANON);
  // The pause gives a host that did not really wait time to show it, by exiting or by adding its
  // mark to the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(Running(second));
  EXPECT_EQ(Read("host.log"), "wait begin\n");
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  EXPECT_EQ(WaitHost(second), 0);
  EXPECT_EQ(Read("host.log"), "wait begin\nmark i_mark:mark peer=null\n");
  // The first host is still running, so it was Esc that ended the wait. The release file that lets
  // it finish must therefore be written only after this check.
  EXPECT_TRUE(Running(first));
  test_support::write_file(game + "/release", "");
  EXPECT_EQ(WaitHost(first), 0);
  close(master);
}

}  // namespace
