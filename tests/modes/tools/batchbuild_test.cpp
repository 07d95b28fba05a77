// The batch builder: its options and work files, every work's lines, and a level generated in a
// client host, run as real bin/core processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "batch_fixture.h"
#include "h_archive.h"
#include "h_pdfile.h"
#include "named_semaphore.h"
#include "settings.h"
#include "tools/batch_works.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number is read with C prefixes, so "0x3" gives 3 and "012" gives 10. Both 0 and 23 are
// refused just outside the accepted operations, as is a statement that starts with no number. The
// argument is what follows the first comma, with outer blanks and a trailing comma cut: " i_a:a,
// more ," becomes "i_a:a, more", and the comma inside it stays.
TEST(BatchTextTest, WorkStatements) {
  h_pdfile pd;
  struct {
    const char* statement;
    bool kept;
    uint32_t op;
    const char* argument;
  } cases[] = {
      {"0, x", false, 0, ""},
      {"23, x", false, 0, ""},
      {"0x3, levels\\a", true, BBOP_GENERATE, "levels\\a"},
      {"012, a.txt", true, BBOP_DELFILE, "a.txt"},  // octal
      {"4, i_a:a, more ,", true, BBOP_REC, "i_a:a, more"},
      {"9", true, BBOP_FORCEEXIT, ""},
      {"x, y", false, 0, ""},
  };
  for (const auto& c : cases) {
    t_bbop_work work;
    EXPECT_EQ(parse_work(pd, c.statement, work), c.kept) << c.statement;
    // For a refused statement the zero and the empty argument in the table are fillers, so they
    // are not compared.
    if (!c.kept) continue;
    EXPECT_EQ(work.op, c.op) << c.statement;
    EXPECT_EQ(work.argument, c.argument) << c.statement;
  }
  // The name table reaches one further than the parser: 23 has a name here although parse_work
  // refuses it above.
  EXPECT_STREQ(bbop_name(22), "BBOP_ARC_COMP");
  EXPECT_STREQ(bbop_name(23), "BBOP_DUMMY");
}

// A value runs to the next comma, not to the next blank. Without the comma in the second case "
// -pr:main" becomes part of the file name, while the block is still found by its own search.
// Trimming takes blanks and stray dots but keeps a leading path step: " ..\works.pd." becomes
// "..\works.pd" and "./a.pd" stays, whereas "...pd" shrinks to "pd".
TEST(BatchTextTest, CommandLineOptions) {
  struct {
    const char* line;
    bool found;
    const char* file;
    const char* block;
  } cases[] = {
      {" i_batchbuild:b, bin, -b:works.pd, -pr:main", true, "works.pd", "main"},
      {" i_batchbuild:b, bin, -b:works.pd -pr:main", true, "works.pd -pr:main", "main"},
      {" x, bin, -b:works.pd", true, "works.pd", ""},
      {" x, bin, -b: ..\\works.pd.", true, "..\\works.pd", ""},
      {" x, bin, -b:./a.pd,", true, "./a.pd", ""},
      {" x, bin, -b:...pd", true, "pd", ""},
      {" x, bin, -pr:main", false, "", ""},
  };
  for (const auto& c : cases) {
    t_build_options o;
    EXPECT_EQ(parse_build_options(c.line, o), c.found) << c.line;
    if (!c.found) continue;
    EXPECT_EQ(o.work_file, c.file) << c.line;
    EXPECT_EQ(o.block, c.block) << c.line;
  }
}

TEST_F(BatchTest, OptionsChooseTheBlock) {
  // The missing comma makes the file name "works.pd -pr:main", as the load line shows, so the
  // block main is not found although the text given here has one. The run still ends with status
  // 0.
  t_tool_run run = RunWorks("{main; 9;}\n", "-b:works.pd -pr:main");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "load_works() works.pd -pr:main ( main )\nNo block main\n" + END_PROMPT);

  // The block shown in the load line is the builder's own object name, and the work file names its
  // block to match.
  run = RunWorks("{i_batchbuild:batchbuild; 9;}\n");
  EXPECT_EQ(run.out, "load_works() works.pd ( i_batchbuild:batchbuild )\nWORK: BBOP_FORCEEXIT -> \nOk.\n");

  // Without "-b:" the host reports code 8 and writes nothing to standard output.
  run = RunGame({"i_batchbuild:batchbuild, bin, -pr:main"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The report opens with the code padded to four digits, so 8 reads "0008".
  EXPECT_EQ(test_support::read_file(Path("last_bug.txt")).substr(0, 4), "0008");
}

TEST_F(BatchTest, ANewPacksOpeningSaysFailYetItsFirstRecordMakesItAndTheBuildSucceeds) {
  test_support::write_file(Path("data/small.txt"), "abc");
  // The failed opening does not count against the exit status: "Fail!" is printed for new.pk1, yet
  // the process ends with 0.
  t_tool_run run = RunWorks("{b; 18, new.pk1; 20, data\\small.txt; 19; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "load_works() works.pd ( b )\n"
            "WORK: BBOP_ARC_OPEN -> new.pk1\nFail!\n"
            "WORK: BBOP_ARC_FADD -> data\\small.txt\nOk.\n"
            "WORK: BBOP_ARC_CLOSE -> \nOk.\n"
            "WORK: BBOP_FORCEEXIT -> \nOk.\n");
  EXPECT_TRUE(fs::exists(Path("new.pk1")));
}

TEST_F(BatchTest, WorksWriteTheirLinesAndResults) {
  test_support::write_file(Path("data/small.txt"), "abc");
  // The two sizes, 64 bytes here and 3 bytes above, lie on either side of the 8-byte limit for the
  // codec flags checked at the end.
  test_support::write_file(Path("data/big.bin"), std::string(64, 'x'));
  // The order matters. The check fails while i_patchman:patchman lacks its archive manager and
  // passes once that is added. The codec work has to come before the records it applies to, and
  // the second close, folder creation and folder removal each meet the state left by the first.
  const std::string works =
      "{b;\n"
      "  4, i_random:random;\n"      // REC of a missing object
      "  13;\n"                      // CHECK: nothing unlinked
      "  5, i_patchman:patchman;\n"  // its archive manager is missing
      "  13;\n"
      "  5, i_arcman:arcman;\n"
      "  13;\n"
      "  18, out.pk1;\n"  // ARC_OPEN of a new pack
      "  22, 0x3;\n"
      "  20, data\\big.bin, ignored;\n"  // ARC_FADD creates the pack
      "  20, data\\small.txt;\n"
      "  20, data\\missing.txt;\n"
      "  19;\n"
      "  19;\n"  // closing again
      "  17, made;\n"
      "  17, made;\n"  // an existing folder counts as made
      "  16, made;\n"
      "  16, made;\n"         // a missing one is not removed
      "  10, nothing.txt;\n"  // a missing file counts as deleted
      "  8, i_nosuch:thing;\n"
      "  18, data\\small.txt;\n"  // ARC_OPEN of a file that is no pack
      "  9;\n"
      "}\n";
  t_tool_run run = RunWorks(works, "-b:works.pd, -pr:b");
  EXPECT_EQ(run.status, 2);  // works failed
  // A work that runs others prints its own line first and its own result last. The REC lines
  // therefore enclose those of DEL and ADD, and REC still ends with "Ok." although its DEL failed
  // on the missing object.
  const std::string expected =
      "load_works() works.pd ( b )\n"
      "WORK: BBOP_REC -> i_random:random\n"
      "WORK: BBOP_DEL -> i_random:random\nFail!\n"
      "WORK: BBOP_ADD -> i_random:random\nOk.\n"
      "Ok.\n"
      "WORK: BBOP_CHECK -> \nOk.\n"
      "WORK: BBOP_ADD -> i_patchman:patchman\nOk.\n"
      "WORK: BBOP_CHECK -> \ni_patchman:patchman, i_arcman:arcman, CRITICAL\nFail!\n"
      "WORK: BBOP_ADD -> i_arcman:arcman\nOk.\n"
      "WORK: BBOP_CHECK -> \nOk.\n"
      "WORK: BBOP_ARC_OPEN -> out.pk1\nFail!\n"  // a new pack: its first record makes it
      "WORK: BBOP_ARC_COMP -> 0x3\nOk.\n"
      "WORK: BBOP_ARC_FADD -> data\\big.bin, ignored\nOk.\n"
      "WORK: BBOP_ARC_FADD -> data\\small.txt\nOk.\n"
      "WORK: BBOP_ARC_FADD -> data\\missing.txt\nFail!\n"
      "WORK: BBOP_ARC_CLOSE -> \nOk.\n"
      "WORK: BBOP_ARC_CLOSE -> \nFail!\n"
      "WORK: BBOP_FCREATEDIR -> made\nOk.\n"
      "WORK: BBOP_FCREATEDIR -> made\nOk.\n"
      "WORK: BBOP_FDELDIR -> made\nOk.\n"
      "WORK: BBOP_FDELDIR -> made\nFail!\n"
      "WORK: BBOP_DELFILE -> nothing.txt\nOk.\n"
      "WORK: BBOP_MAKEPROG -> i_nosuch:thing\nERROR:Unable to create i_nosuch:thing!\nFail!\n"
      "WORK: BBOP_ARC_OPEN -> data\\small.txt\nFail!\n"
      "WORK: BBOP_FORCEEXIT -> \nOk.\n";
  EXPECT_EQ(run.out, expected);
  // The records of 8 bytes or more carry the codec flags.
  h_archive pack;
  ASSERT_EQ(pack.Open(Path("out.pk1")), 0);
  // The entries carry just a name, and IsPresent fills in the rest from the pack, returning 2 when
  // there is no such record. The file data\big.bin is stored as name "big" in folder "data\", so
  // neither the folder nor the extension belongs in the name looked up.
  t_archive_entry big("big", 0, 0, 0, nullptr, 0), small("small", 0, 0, 0, nullptr, 0);
  ASSERT_NE(pack.IsPresent(big), 2);
  ASSERT_NE(pack.IsPresent(small), 2);
  EXPECT_EQ(big.width, 64);
  // The value 3 comes from the work "22, 0x3" that ran before the records were added. The 3-byte
  // record below keeps 0 under the same setting.
  EXPECT_EQ(big.flags, 3u);
  EXPECT_EQ(big.folder, "data\\");
  EXPECT_EQ(small.flags, 0u);
}

TEST_F(BatchTest, DeleteFileRemovesALinkItself) {
  test_support::write_file(Path("target.txt"), "keep");
  fs::create_symlink(Path("target.txt"), Path("link.txt"));
  ::chmod(Path("target.txt").c_str(), 0444);
  // The link goes first, while its target still exists, so a deletion that followed links would
  // hit target.txt. The second work then has to remove a file without write permission.
  t_tool_run run = RunWorks("{b; 10, link.txt; 10, target.txt; 9;}\n", "-b:works.pd,-pr:b");
  EXPECT_EQ(run.out,
            "load_works() works.pd ( b )\nWORK: BBOP_DELFILE -> link.txt\nOk.\n"
            "WORK: BBOP_DELFILE -> target.txt\nOk.\nWORK: BBOP_FORCEEXIT -> \nOk.\n");
  // The status of the link itself is asked for. A plain exists() follows links, and with the
  // target gone it would report false even for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link.txt"))));
  EXPECT_FALSE(fs::exists(Path("target.txt")));
}

TEST_F(BatchTest, GenerationRunsInAClientHost) {
  SaveLevel();
  // This text is no pack, so opening levpack.cd after the run succeeds only if the file was
  // deleted and made anew.
  test_support::write_file(Path("levels/level01/levpack.cd"), "stale");
  const std::string works = "{b; 1, level.ca; 3; 2; 9;}\n";
  test_support::write_file(Path("works.pd"), works);
  const std::string log = Path("client.log");
  // The variable is set in this process so that the processes it starts inherit it, and it is
  // removed after the run to keep later tests free of it.
  setenv("CORE_LOG", log.c_str(), 1);
  t_tool_run run = RunGame({"i_batchbuild:batchbuild, bin, -b:works.pd, -pr:b"});
  unsetenv("CORE_LOG");
  EXPECT_EQ(run.status, 0);
  // Generation is itself a series of works: delete the old grid cache, save the world, run the
  // client on the saved level, delete the objects. Its own "Ok." comes after theirs. The work has
  // no argument, so the folder levels\level01 comes from the loaded level.
  const std::string expected =
      "load_works() works.pd ( b )\n"
      "WORK: BBOP_LOAD -> level.ca\nOk.\n"
      "WORK: BBOP_GENERATE -> \n"
      "WORK: BBOP_DELFILE -> levels\\level01\\levpack.cd\nOk.\n"
      "WORK: BBOP_SAVE -> all\nlevel.ca, i_window:window, all\nOk.\n"
      "WORK: BBOP_RUN -> level.ca\ni_startmode:startmode, bin, -p:level.ca\nOk.\n"
      "start cache level.ca\n"
      "close mutex()\n"
      "WORK: BBOP_DELDIR -> all\nOk.\n"
      "Ok.\n"
      // The build world is empty now: the save writes no record.
      "WORK: BBOP_SAVE -> \nlevel.ca, i_window:window, all\n";
  // Just the beginning is compared, which leaves open what follows the last save line.
  EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
  // The client generated the level's grid cache (a 64-wide height grid) and ended.
  h_archive pack;
  ASSERT_EQ(pack.Open(Path("levels/level01/levpack.cd")), 0);
  std::vector<std::string> names;
  pack.List(names, nullptr);
  EXPECT_FALSE(names.empty());
  bool wide = false;
  for (const std::string& name : names) {
    // The names come from the pack's own list, so the return value of IsPresent needs no check
    // here.
    t_archive_entry e(name, 0, 0, 0, nullptr, 0);
    pack.IsPresent(e);
    wide = wide || e.width == 64 || e.width == 65;
  }
  EXPECT_TRUE(wide);
  const std::string logged = test_support::read_file(log);
  // The position is carried from one search to the next, so the lines must appear in this order.
  // The newline in the search text keeps "phase 1" from matching "phase 1.1". After a miss the
  // position is npos, and the lines that follow are reported as missing too.
  size_t at = 0;
  for (const char* line : {"phase 0", "start_client()", "phase 1", "phase 1.1", "close mutex()"}) {
    at = logged.find(std::string("i_batchbuild:batchbuild: ") + line + "\n", at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << logged;
  }
}

TEST_F(BatchTest, SavedLevelCarriesTheBuilder) {
  SaveLevel();
  t_tool_run run = RunWorks("{b; 1, level.ca; 3, levels\\level01; 1, level.ca; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_TRUE(Contains(run.out, "start cache level.ca\nclose mutex()\n")) << run.out;
  // The cache left by the run is loaded into a fresh manager in the test process, which shows what
  // was saved and not what the builder had in memory.
  h_objman man("", game + "/bin");
  std::string entry;
  ASSERT_EQ(man.LoadCache(Path("level.ca"), &entry, false, nullptr), 0);
  EXPECT_EQ(entry, "i_window:window");
  h_object* builder = nullptr;
  EXPECT_EQ(man.FindObject("i_batchbuild:batchbuild", &builder), 0);
}

TEST_F(BatchTest, GenerationFailures) {
  // No argument and no environment: nothing is deleted.
  test_support::write_file(Path("levels/level01/levpack.cd"), "keep");
  t_tool_run run = RunWorks("{b; 3; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_EQ(run.out, "load_works() works.pd ( b )\nWORK: BBOP_GENERATE -> \nFail!\nWORK: BBOP_FORCEEXIT -> \nOk.\n");
  EXPECT_TRUE(fs::exists(Path("levels/level01/levpack.cd")));

  // A semaphore of the builder's name that another process holds.
  SaveLevel();
  // CREATED confirms that the name was free before, so it is this process that holds it during the
  // run.
  plat::t_named_semaphore held;
  ASSERT_EQ(held.create("i_batchbuild:batchbuild"), plat::t_named_semaphore::t_create::CREATED);
  run = RunWorks("{b; 1, level.ca; 3, lv; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_TRUE(Contains(run.out, "Ok.\nclose mutex()\nGeneration already running!\nFail!\n")) << run.out;
  // The name must be free again, or the next generation would also stop with "Generation already
  // running!".
  held.close();

  // A client that never signals: its world has no generation scheduler, so the builder's copy
  // never runs; the client ends on its own.
  {
    h_objman man("", game + "/bin");
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 2, 0)), nullptr);
    ASSERT_NE(CreateWith(man, "i_generprior:generprior"), nullptr);
    ASSERT_EQ(man.SaveCache(Path("silent.ca"), "i_window:window", nullptr), 0);
  }
  // The cache is saved with i_generprior:generprior, and work 6 takes it out after loading, so the
  // world handed to the client lacks it.
  run = RunWorks("{b; 1, silent.ca; 6, i_generprior:generprior; 3, lv; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_TRUE(Contains(run.out, "start cache silent.ca\nclose mutex()\nClient host ended without signal!\nFail!\n"))
      << run.out;
}

TEST_F(BatchTest, GenerationTimesOut) {
  // A client that runs far longer than the limit of one second is ended.
  {
    h_objman man("", game + "/bin");
    // The same stream has 2 in place of 100000 in the test of the client that ends on its own.
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 100000, 0, true)), nullptr);
    ASSERT_EQ(man.SaveCache(Path("slow.ca"), "i_window:window", nullptr), 0);
  }
  // The builder runs in another process and reads the limit from the stored settings, so the value
  // must be there before the run starts.
  ASSERT_TRUE(plat::settings_set_dword("SOFTWARE\\Ferrum\\BatchBuilder", "Generation timeout", 1));
  t_tool_run run = RunWorks("{b; 1, slow.ca; 3, lv; 9;}\n", "-b:works.pd, -pr:b");
  EXPECT_TRUE(Contains(run.out, "start cache slow.ca\nclose mutex()\nGeneration timed out!\nFail!\n")) << run.out;
}

}  // namespace
