// The host program, run as real processes: command lines, fatal-error reports, the start mode
// and the start-up lock between two hosts.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core_result.h"
#include "h_objman.h"
#include "host_fixture.h"

namespace {

TEST_F(HostTest, RunsTheStartObjectOfItsBinFolder) {
  // One argument, the words of an unquoted shell line, and blanks and tabs around the parts.
  const std::vector<std::vector<std::string>> lines = {
      {"i_mark:mark, " + bin},
      {"i_mark:mark,", "bin"},
      {" \ti_mark:mark  ,\t bin , the rest, is not read"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line[0]);
    std::filesystem::remove(game + "/host.log");
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=null\n");
  }
  EXPECT_EQ(Read("build.txt").rfind("Ferrum DID_1 engine ver 1.3 RELEASE\nBuild ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(game + "/last_bug.txt"));
}

TEST_F(HostTest, EmptyCommandLineRunsTheDefaultStartSpecFromBin) {
  // The test module's stand-in under the default start spec, without the program editor of the
  // modes module, which would be asked first.
  std::filesystem::remove(bin + "/modes.so");
  for (const auto& line : std::vector<std::vector<std::string>>{{}, {" \t "}}) {
    std::filesystem::remove(game + "/host.log");
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(Read("host.log"), "mark i_editmode:editmode peer=null\n");
  }
}

TEST_F(HostTest, FatalErrorsAreReportedInLastBug) {
  const std::string pol =
      "0010:  Error:\nImpossible to find POL.\n1 Some .dll in BIN folder is missing.\n2 Re-install the game.\n"
      "3 Wrong path.\n\n";
  struct t_case {
    std::string line;
    std::string report;
  };
  const t_case cases[] = {
      {"i_nothing:x, bin", pol},
      {"nocolon, bin", pol},
      {",bin", pol},             // an empty start spec followed by more text creates nothing
      {"i_mark:mark, ,x", pol},  // an empty bin folder followed by text: the game folder, no modules
      {"i_mark:throw99, bin", "0016:  Error:\nUnknown error code.\n\n"},
      {"i_mark:throw-3, bin", "0016:  Error:\nUnknown error code.\n\n"},
      {"i_mark:throwstd, bin", "0000:  Error:\nUnknown error\n"},
      {"i_mark:throw7, bin",
       "0007:  Error:\nProgram cache damaged, objects linked incorrectly.\n1 Re-install the game.\n\n"},
      {"i_mark:ctorthrow11, bin",
       "0011:  Error:\nError when generating or loading level.\n1 Re-install the game.\n"
       "2 Delete all files in LEVELS folder.\n\n"},
      {"i_startmode:startmode, bin",
       "0008:  Error:\nImpossible to run the game. Perhaps program cache is damaged.\n"
       "1 Re-install the game.\n\n"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(game + "/last_bug.txt");
    EXPECT_EQ(Run({c.line}), 1);
    EXPECT_EQ(Read("last_bug.txt"), c.report);
    // Without a viewer the report's path is shown on standard error.
    EXPECT_NE(test_support::read_file(Err()).find(game + "/last_bug.txt\n"), std::string::npos);
  }
}

TEST_F(HostTest, FatalReportOpensInTheViewerOfTheSettings) {
  const std::string viewer = game + "/viewer.sh";
  test_support::write_file(viewer, "#!/bin/sh\ncp \"$1\" \"$1.viewed\"\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  test_support::write_file(config + "/ferrum/settings.reg",
                           "[SOFTWARE\\Ferrum]\n\"ReportViewer\"=\"" + viewer + "\"\n");
  EXPECT_EQ(Run({"i_nothing:x, bin"}), 1);
  ASSERT_TRUE(WaitForText(game + "/last_bug.txt.viewed", "0010:  Error:"));
  EXPECT_EQ(test_support::read_file(Err()).find("last_bug.txt"), std::string::npos);
}

class StartModeTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    h_objman maker("", bin);
    for (const char* spec : {"i_mark:mark", "i_mark:other"}) {
      t_msg_create c(spec, nullptr, nullptr, 1);
      maker.Message(MSG_CREATE, &c);
    }
    // i_mark:mark links "i_mark:peer" by default: point it at the other object.
    t_strings instances{"other"}, interfaces{"i_mark"};
    h_object* mark = nullptr;
    maker.FindObject("i_mark:mark", &mark);
    maker.SetLinks(instances, interfaces, mark);
    ASSERT_EQ(maker.SaveCache(game + "/world.ca", "i_mark:mark", nullptr), 0);
    t_msg_create c("i_critical:broken", nullptr, nullptr, 1);
    maker.Message(MSG_CREATE, &c);
    ASSERT_EQ(maker.SaveCache(game + "/broken.ca", "i_mark:mark", nullptr), 0);
  }
  const std::string linked_run = "mark i_mark:mark peer=i_mark:other\n";
};

TEST_F(StartModeTest, LoadsLinksAndRunsTheWorldOfACache) {
  std::filesystem::create_directories(game + "/sub");
  struct t_case {
    std::vector<std::string> line;
    std::string folder;
  };
  const t_case cases[] = {
      {{"i_startmode:startmode, bin,-p:world.ca"}, game},
      {{"i_startmode:startmode, bin, -p: world.ca."}, game},  // blank after -p:, full stop at the end
      {{"i_startmode:startmode,", "bin,", "-p:./world.ca"}, game},
      {{"i_startmode:startmode, bin,-p:.\\world.ca"}, game},
      {{"i_startmode:startmode, ../bin,-p:../world.ca"}, game + "/sub"},
      {{"i_startmode:startmode, bin,-p:" + game + "/world.ca,"}, game},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.line.back());
    std::filesystem::remove(c.folder + "/host.log");
    EXPECT_EQ(Run(c.line, c.folder), 0);
    EXPECT_EQ(test_support::read_file(c.folder + "/host.log"), linked_run);
  }
}

TEST_F(StartModeTest, CacheThatCannotRunEndsTheHostQuietlyOrReportsItsLinkError) {
  // No name, or a name of no file: nothing runs and the host ends normally.
  for (const char* line : {"i_startmode:startmode, bin,-p:", "i_startmode:startmode, bin,-p:missing.ca"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run({line}), 0);
    EXPECT_FALSE(std::filesystem::exists(game + "/host.log"));
    EXPECT_FALSE(std::filesystem::exists(game + "/last_bug.txt"));
  }
  // A critical link that does not resolve.
  EXPECT_EQ(Run({"i_startmode:startmode, bin,-p:broken.ca"}), 1);
  EXPECT_EQ(Read("last_bug.txt").substr(0, 14), "0007:  Error:\n");
  EXPECT_FALSE(std::filesystem::exists(game + "/host.log"));
}

TEST_F(StartModeTest, RefusedCacheSaysWhyOnStandardErrorWhenTheLogIsOn) {
  // A damaged cache still ends the host quietly; with CORE_LOG=- the reason is one line on
  // standard error naming the file.
  const std::string good = Read("world.ca");
  ASSERT_GT(good.size(), 40u);
  struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {{"magic.ca", "XXXX" + good.substr(4), "not a program cache (magic word)"},
               {"cut.ca", good.substr(0, good.size() - 3), "record "}};
  setenv("CORE_LOG", "-", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_file(game + "/" + c.name, c.bytes);
    EXPECT_EQ(Run({std::string("i_startmode:startmode, bin,-p:") + c.name}), 0);
    const std::string err = test_support::read_file(Err());
    EXPECT_NE(err.find(std::string("cache ") + c.name + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(game + "/host.log"));
  }
  unsetenv("CORE_LOG");
  // Without the setting nothing is said.
  EXPECT_EQ(Run({"i_startmode:startmode, bin,-p:magic.ca"}), 0);
  EXPECT_EQ(test_support::read_file(Err()).find("magic word"), std::string::npos);
}

TEST_F(HostTest, SecondHostWaitsUntilTheFirstHasEnded) {
  pid_t first = StartHost({"i_mark:wait, bin"}, game, game + "/err1.txt");
  ASSERT_TRUE(WaitForText(game + "/host.log", "wait begin\n"));
  pid_t second = StartHost({"i_mark:mark, bin"}, game, game + "/err2.txt");
  // The waiting host says why it does not start, and waits.
  EXPECT_TRUE(WaitForText(game + "/err2.txt", "core: waiting for the host that holds the start-up lock", 300000));
  EXPECT_TRUE(Running(second));
  EXPECT_EQ(Read("host.log"), "wait begin\n");
  test_support::write_file(game + "/release", "");
  EXPECT_EQ(WaitHost(first), 0);
  EXPECT_EQ(WaitHost(second), 0);
  EXPECT_EQ(Read("host.log"), "wait begin\nwait end\nmark i_mark:mark peer=null\n");
  EXPECT_EQ(Read("err1.txt").find("start-up lock"), std::string::npos);
}

TEST_F(HostTest, KilledFirstHostDoesNotBlockTheNext) {
  pid_t first = StartHost({"i_mark:wait, bin"}, game, game + "/err1.txt");
  ASSERT_TRUE(WaitForText(game + "/host.log", "wait begin\n"));
  pid_t second = StartHost({"i_mark:mark, bin"}, game, game + "/err2.txt");
  EXPECT_TRUE(WaitForText(game + "/err2.txt", "core: waiting for the host that holds the start-up lock", 300000));
  EXPECT_TRUE(Running(second));
  kill(first, SIGKILL);
  EXPECT_EQ(WaitHost(first), 128 + SIGKILL);
  EXPECT_EQ(WaitHost(second), 0);
  EXPECT_EQ(Read("host.log"), "wait begin\nmark i_mark:mark peer=null\n");
  // And a host started afterwards does not wait at all.
  EXPECT_EQ(Run({"i_mark:mark, bin"}), 0);
}

TEST_F(HostTest, HostStartedByARunningHostWaitsForItsEnd) {
  // The way a mode switches worlds: start a new host, then end its own run.
  test_support::copy_host(bin);
  EXPECT_EQ(Run({"i_mark:restart, bin"}), 0);
  EXPECT_TRUE(WaitForText(game + "/host.log", "restart end\nmark i_mark:mark peer=null\n"));
}

// The bin folder is walked for modules once per folder, however many links lead back into it, and
// a pipe with a module's name is not opened (it would block the host before it loads anything).
TEST_F(HostTest, ModulesAreFoundThroughLinksAndPipesOnceWithoutBlocking) {
  ASSERT_EQ(symlink(".", (bin + "/loop1.so").c_str()), 0);
  ASSERT_EQ(symlink(".", (bin + "/loop2.so").c_str()), 0);
  ASSERT_EQ(mkfifo((bin + "/pipe.so").c_str(), 0600), 0);
  EXPECT_EQ(WaitHost(StartHost({"i_mark:mark, bin"}, game, Err())), 0);
  EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=null\n");
}

// Without a runtime folder the lock lives in a folder of the user's own in the temporary folder.
// Another user's file standing at that name can neither block the host silently nor be used:
// the host runs without the lock and says so.
TEST_F(HostTest, WithoutARuntimeFolderTheLockIsTheUsersOwnAndAFailureIsSaid) {
  const std::string temp = test_support::make_temp_dir("tmp");
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string saved_tmp = old_tmp ? old_tmp : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", temp.c_str(), 1);
  const std::string own = temp + "/ferrum-" + std::to_string(getuid());
  EXPECT_EQ(Run({"i_mark:mark, bin"}), 0);
  struct stat st;
  ASSERT_EQ(lstat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Read("err.txt").find("start-up lock"), std::string::npos);

  // A folder at that name that others may write is not the user's own.
  chmod(own.c_str(), 0777);
  EXPECT_EQ(Run({"i_mark:mark, bin"}), 0);
  EXPECT_NE(Read("err.txt").find("core: no start-up lock can be taken"), std::string::npos);
  EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=null\nmark i_mark:mark peer=null\n");
  if (old_tmp)
    setenv("TMPDIR", saved_tmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// build.txt is replaced by rename: a link planted at its name is replaced, and the file it
// pointed to keeps its bytes and its read-only bit.
TEST_F(HostTest, BuildFileIsNeverWrittenThroughALink) {
  const std::string victim = test_support::make_temp_dir("victim") + "/victim.txt";
  test_support::write_file(victim, "precious");
  chmod(victim.c_str(), 0444);
  ASSERT_EQ(symlink(victim.c_str(), (game + "/build.txt").c_str()), 0);
  EXPECT_EQ(Run({"i_mark:mark, bin"}), 0);
  EXPECT_EQ(test_support::read_file(victim), "precious");
  struct stat st;
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(lstat((game + "/build.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Read("build.txt").rfind("Ferrum DID_1 engine ver 1.3 RELEASE\n", 0), 0u);
}

// Without HOME and XDG_CONFIG_HOME the settings are not looked for in the current folder: a
// settings file planted there does not choose the program that shows the fatal-error report.
TEST_F(HostTest, SettingsAreNeverTakenFromTheCurrentFolder) {
  const std::string marker = game + "/planted_viewer_ran";
  const std::string viewer = game + "/viewer.sh";
  test_support::write_file(viewer, "#!/bin/sh\ntouch \"" + marker + "\"\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  test_support::write_file(game + "/.config/ferrum/settings.reg",
                           "[SOFTWARE\\Ferrum]\n\"ReportViewer\"=\"" + viewer + "\"\n");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Run({"i_nothing:x, bin"}), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(std::filesystem::exists(game + "/last_bug.txt"));
}

// A fatal error says its cause in one line on standard error, just before the report's path:
// which start spec created nothing from which bin folder, or which start object failed. The
// report itself keeps its fixed text (above).
TEST_F(HostTest, FatalErrorSaysItsCauseBeforeTheReportsPath) {
  struct t_case {
    std::string line;
    std::vector<std::string> says;  // lines, or parts of lines, standard error must hold
  };
  const std::string pol = "core: fatal error 10 (unable to find any object): ";
  const t_case cases[] = {
      {"i_nothing:x, bin",
       {"core: no loaded module library offers the class \"i_nothing\" of \"i_nothing:x\" (2 module libraries loaded)",
        pol + "the start spec \"i_nothing:x\" created nothing from the bin folder \"" + bin + "\"\n"}},
      {"nocolon, bin", {"core: the spec \"nocolon\" names no class (it has no ':')"}},
      {",bin", {pol + "the start spec is empty, so nothing was created\n"}},
      {"i_mark:mark, ,x",
       {pol + "the start spec \"i_mark:mark\" created nothing from the bin folder \"" + game +
        "\", where no module library (*.so) loaded\n"}},
      {"i_mark:mark, nosuch",
       {pol + "the start spec \"i_mark:mark\" created nothing from the bin folder \"" + game +
        "/nosuch\", which is not a folder\n"}},
      {"i_mark:throw7, bin", {"core: fatal error 7 (", "): the start object \"i_mark:throw7\" failed in its run\n"}},
      {"i_mark:ctorthrow11, bin", {"): the start object \"i_mark:ctorthrow11\" failed while it was created\n"}},
      {"i_startmode:startmode, bin",
       {"core: the start mode found no \"-p:<program cache>\" on the command line\n",
        "core: fatal error 8 (unable to run program): the start object \"i_startmode:startmode\" failed in its run\n"}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run({c.line}), 1);
    const std::string err = test_support::read_file(Err());
    for (const std::string& part : c.says) EXPECT_NE(err.find(part), std::string::npos) << err;
    // The cause comes first, the report's path last.
    const size_t cause = err.find("core: fatal error ");
    ASSERT_NE(cause, std::string::npos) << err;
    EXPECT_EQ(err.substr(err.find('\n', cause) + 1), game + "/last_bug.txt\n");
  }
}

// Module libraries that do not load are named with the loader's reason; the run goes on with
// the others and ends as before.
TEST_F(HostTest, ModuleLibrariesThatDoNotLoadAreNamedWithTheReason) {
  test_support::write_file(bin + "/broken.so", "not a library");
  test_support::copy_file(CORE_TEST_BIN_DIR "/nofactory.so", bin + "/nofactory.so");
  EXPECT_EQ(Run({"i_mark:mark, bin"}), 0);
  EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=null\n");
  const std::string err = test_support::read_file(Err());
  EXPECT_NE(err.find("core: cannot load the module library bin/broken.so: "), std::string::npos) << err;
  EXPECT_NE(err.find("broken.so: file too short"), std::string::npos) << err;  // the loader's own words
  EXPECT_NE(err.find("core: the library bin/nofactory.so is not a module: it exports no GetFactory\n"),
            std::string::npos)
      << err;
}

// A program cache that cannot be loaded ends the host normally, as before, and says which and why.
TEST_F(StartModeTest, CacheThatIsNotLoadedIsNamedWithTheReason) {
  test_support::write_file(game + "/damaged.ca", "XXXX" + Read("world.ca").substr(4));
  std::filesystem::create_directories(game + "/folder.ca");
  struct {
    std::string cache;
    std::string says;
  } cases[] = {
      {"missing.ca",
       "core: the program cache \"missing.ca\" was not loaded, nothing was run: No such file or directory\n"},
      {"folder.ca", "core: the program cache \"folder.ca\" was not loaded, nothing was run: not a regular file\n"},
      {"damaged.ca", "core: the program cache \"damaged.ca\" was not loaded, nothing was run: refused (result 1: "},
      {"", "core: the start mode was given no program cache after \"-p:\"; nothing was run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cache);
    EXPECT_EQ(Run({"i_startmode:startmode, bin,-p:" + c.cache}), 0);
    const std::string err = test_support::read_file(Err());
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(game + "/last_bug.txt"));
  }
}

// A user who asks how the host is used gets the command line's form, the start objects the bin
// folder's modules offer with what each does, and where the README is; nothing runs. A bare host
// whose default start object no module offers says the same before its fatal report.
TEST_F(HostTest, HelpPrintsTheUsageWithTheStartObjectsTheModulesOffer) {
  for (const char* asked : {"--help", "-h", "-?", " -h\t"}) {
    SCOPED_TRACE(asked);
    EXPECT_EQ(Run({asked}), 0);
    const std::string out = Read("err.txt");
    EXPECT_EQ(out.rfind("Usage: bin/core \"<start object>, <bin folder>, <parameters>\"\n", 0), 0u) << out;
    for (const char* start :
         {"i_startmode: i_startmode:startmode, bin, -p:world.ca ", "i_arcman: i_arcman:arcman, bin, -<keys>",
          "i_batchbuild: i_batchbuild:batchbuild, bin, -b:", "i_patchman: i_patchman:patchman, bin "})
      EXPECT_NE(out.find(std::string("\n  ") + start), std::string::npos) << start;
    EXPECT_NE(out.find("\nMore in the README: /"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(game + "/last_bug.txt"));
    EXPECT_FALSE(std::filesystem::exists(game + "/host.log"));  // nothing ran
  }
  // A word beside the question is a start spec, not a question.
  EXPECT_EQ(Run({"-h, bin"}), 1);
  EXPECT_EQ(Read("err.txt").find("Usage:"), std::string::npos);

  std::filesystem::remove(bin + "/testmod.so");  // the module that offers i_editmode
  std::filesystem::remove(game + "/last_bug.txt");
  EXPECT_EQ(Run({}), 1);
  const std::string out = Read("err.txt");
  // The usage comes after the notice of the class no module offers, before the fatal cause.
  const size_t usage = out.find("Usage: bin/core");
  const size_t usage_end = out.find("More in the README: ");
  const size_t cause = out.find("core: fatal error");
  ASSERT_NE(usage, std::string::npos) << out;
  ASSERT_NE(usage_end, std::string::npos);
  ASSERT_NE(cause, std::string::npos);
  EXPECT_LT(usage_end, cause);
  EXPECT_NE(out.find("i_editmode", cause), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(game + "/last_bug.txt"));
}

}  // namespace
