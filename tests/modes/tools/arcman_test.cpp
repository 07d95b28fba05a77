// The archive manager: its command line, every line it writes, and what its keys do to packs,
// run as a real bin/core process; its argument texts inside a world, created by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "h_archive.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "tool_fixture.h"
#include "tools/h_arcman.h"
#include "tools/i_arcman.h"

namespace {

namespace fs = std::filesystem;

const std::string HELP =
    "Process:\t?\n"
    "\nUsage: bin/core i_arcman:arcman, bin, -<keys> -<packname> -<params>\n"
    "\nKEY LIST:\n"
    "h, ?\t-\thelp\n"
    "l\t-\tlist -<dir> -<mask>\n"
    "e\t-\textract -<dir> -<mask> -<outdir> -<ext>\n"
    "d\t-\tdelete -<dir> -<mask>\n"
    "a\t-\tadd -<directory>\n"
    "o\t-\toptimize\n"
    "c\t-\tdelta\n"
    "b\t-\tbit delta\n"
    "r\t-\tRLE\n"
    "x\t-\tXOR <key>\n";

std::string Bytes(size_t n, uint32_t seed, bool text) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = text ? static_cast<char>("abc def\n0123"[rng() % 12]) : static_cast<char>(rng());
  return s;
}

std::vector<std::string> Names(const std::string& pack) {
  h_archive a;
  a.Open(pack);
  std::vector<std::string> names;
  a.List(names, nullptr);
  return names;
}

std::string LoadRecord(const std::string& pack, const std::string& name) {
  h_archive a;
  a.Open(pack);
  t_archive_entry e(name, 0, 0, 0, nullptr, 0);
  a.IsPresent(e);
  std::string out(static_cast<size_t>(e.width) * e.height * e.element_size, '\0');
  e.data = out.data();
  a.LoadData(e);
  return out;
}

TEST(ArcmanTextTest, MasksArePrefixPatterns) {
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"ab", "ab", true},   {"abc", "ab", true},    {"abzz", "ab", true},  {"a", "ab", false},
               {"abc", "a?c", true}, {"axcd", "a?c", true},  {"ac", "a?c", false},  {"ab", "ab*", true},
               {"abc", "ab*", true}, {"x", "*", true},       {"", "*", false},      {"", "", true},
               {"Ab", "ab", false},  {"abq", "ab*zz", true}, {"anything", "", true}};
  for (auto& c : cases) EXPECT_EQ(mask_match(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST(ArcmanTextTest, OptionsBeginAtTheFirstDashThatBeginsAWordOfTheParameters) {
  struct {
    const char* line;
    size_t program;  // the program path's length
    size_t at;
  } cases[] = {{"bin/core i_arcman:arcman, bin, -l -p", 8, 31},
               {"/x/build-debug/bin/core i_arcman:arcman, bin,-l", 23, 45},
               {"/x/build-debug/bin/core i_arcman:arcman, bin", 23, std::string::npos},
               {"core i_arcman:arcman, my-bin, \t-l", 4, 31},
               {"-core", 5, std::string::npos},
               // A game folder, a start object or a bin folder holding " -" gives no keys.
               {"odd -dir/bin/core i_arcman:arcman, bin, -l", 17, 40},
               {"odd -dir/bin/core i_arcman:arcman, bin", 17, std::string::npos},
               {"a,b -x/core i_arcman:arcman -q, odd -bin, -l", 11, 42},
               {"odd -dir/core i_arcman:arcman -d -o, bin", 13, std::string::npos}};
  for (auto& c : cases) EXPECT_EQ(find_tool_options(c.line, c.program), c.at) << c.line;
}

// ---- inside a world ----------------------------------------------------------------------

class ArcmanWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test_support::make_temp_dir("world");
    man.emplace("", test_support::make_temp_dir("emptybin"));
    t_create_ctx ctx("arcman", &*man, nullptr, nullptr);
    tool = dynamic_cast<i_arcman*>(GetFactory()->Create("i_arcman", &ctx));
    ASSERT_NE(tool, nullptr);
  }
  void TearDown() override {
    if (tool) tool->Message(MSG_DELETE, nullptr);
    man.reset();
  }

  std::string folder;
  std::optional<h_objman> man;
  i_arcman* tool = nullptr;
};

TEST_F(ArcmanWorldTest, ArgumentTextsWorkUnderTheFolderPrefixAndFlagsStay) {
  EXPECT_EQ(tool->GetName(), "i_arcman:arcman");
  EXPECT_EQ(tool->GetFlags(), static_cast<uint32_t>(OF_CACHED));
  EXPECT_EQ(tool->Message(MSG_LINK, nullptr), 0);
  EXPECT_EQ(tool->process(nullptr, nullptr), 1);

  std::string dir = folder + "/files";
  test_support::write_file(dir + "/one.txt", std::string(100, 'a'));
  ASSERT_EQ(SaveRecord(folder + "/data.pk", "seed", "s", 1, 1, 1), 0);
  // The flag keys of one text stay in force for the next ones; lines go nowhere without a console.
  EXPECT_EQ(tool->process("r -data.pk", (folder + "/").c_str()), 0);
  EXPECT_EQ(tool->process("a -data.pk -files/*.*", (folder + "/").c_str()), 0);
  // The add key's folder is not taken relative to the prefix: only the pack name is.
  h_archive a;
  ASSERT_EQ(a.Open(folder + "/data.pk"), 0);
  std::vector<std::string> names;
  a.List(names, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"seed"}));
  a.Close();

  std::string params = "a -data.pk -" + dir + "/*.*";
  EXPECT_EQ(tool->process(params.c_str(), (folder + "/").c_str()), 0);
  ASSERT_EQ(a.Open(folder + "/data.pk"), 0);
  t_archive_entry e("one", 100, 1, 1, nullptr, 0);
  EXPECT_EQ(a.IsPresent(e), 0);
  EXPECT_EQ(e.flags, static_cast<uint32_t>(AF_RLE));
  EXPECT_EQ(e.folder, dir + "/");
}

// ---- as the host's start object ----------------------------------------------------------

TEST_F(ToolTest, HelpForEmptyKeysOrPackOrNoOptions) {
  struct {
    const char* options;
    std::string expect;
  } cases[] = {
      {"- -data.pk", Head("", "data.pk", "") + HELP},
      {"-l", Head("l", "", "") + HELP},
      {"-h? -data.pk", Head("h?", "data.pk", "") + "Process:\th" + HELP.substr(10) + HELP},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.options);
    t_tool_run run = RunTool(c.options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expect + END_PROMPT);
  }
  t_tool_run none = RunHost({"i_arcman:arcman,", "bin"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, Head("", "", "") + HELP + END_PROMPT);

  // A "-" in the program's own path is not taken for the options: a folder "build-debug", and
  // one whose name holds " -" (its letters would be keys).
  for (const char* folder : {"build-debug", "odd -dir"}) {
    SCOPED_TRACE(folder);
    const std::string host = Path(std::string(folder) + "/core");
    test_support::copy_host(Path(folder));
    fs::permissions(host, fs::perms::owner_all);
    t_tool_run dashed = RunHost({"i_arcman:arcman, bin"}, "", host);
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.out, Head("", "", "") + HELP + END_PROMPT);
    t_tool_run dashed_options = RunHost({"i_arcman:arcman, bin, -zq -p.pk"}, "", host);
    EXPECT_EQ(dashed_options.out, Head("zq", "p.pk", "") + "Process:\tz\nWARNING: Undefined operation!\n" +
                                      "Process:\tq\nWARNING: Undefined operation!\n" + END_PROMPT);
    EXPECT_EQ(dashed_options.err,
              "core: arcman: WARNING: Undefined operation! (no key z)\n"
              "core: arcman: WARNING: Undefined operation! (no key q)\n");
  }
}

TEST_F(ToolTest, FlagKeysUndefinedKeysAndPacksThatCannotBeOpened) {
  t_tool_run run = RunTool("-cBrXt\t -missing.pk -key 7");
  EXPECT_EQ(run.out, Head("cBrXt", "missing.pk", "key 7") +
                         "Process:\tc\nSet flag: DELTA\n"
                         "Process:\tB\nSet flag: BITDELTA\n"
                         "Process:\tr\nSet flag: RLE\n"
                         "Process:\tX\nSet flag: XOR  key 7\n"
                         "Process:\tt\nWARNING: Undefined operation!\n" +
                         END_PROMPT);

  run = RunTool("-ledao -missing.pk -d -m");
  EXPECT_EQ(run.out, Head("ledao", "missing.pk", "d -m") +
                         "Process:\tl\nERROR:Unable to open archive!\n"
                         "Process:\te\nExtract files  d -m\nERROR:Unable to open archive!\n"
                         "Process:\td\nDelete files  d -m\nERROR:Unable to open archive!\n"
                         "Process:\ta\nAdd files  d -m\nERROR:Unable to open archive!\n"
                         "Process:\to\nOptimize\nERROR:Unable to open archive!\n" +
                         END_PROMPT);
  EXPECT_FALSE(fs::exists(Path("missing.pk")));  // the add key never creates a pack
}

// A key that fails ends the host with status 2 and repeats its line on standard error with the
// pack and the reason; a run whose keys all did their work ends with 0 and says nothing there
// but the line that ends every run, which says whether the run reported a failure.
TEST_F(ToolTest, FailedKeysEndTheHostWithStatusTwoAndSayWhyOnStandardError) {
  ASSERT_EQ(SaveRecord(Path("good.pk"), "rec", "abcd", 4, 1, 1), 0);
  test_support::write_file(Path("text.pk"), "just some text, no pack");
  struct {
    const char* options;
    int status;
    std::string err;  // the whole of standard error
  } cases[] = {
      {"-l -missing.pk", 2, "core: arcman: ERROR:Unable to open archive! (missing.pk: No such file or directory)\n"},
      {"-l -text.pk", 2, "core: arcman: ERROR:Unable to open archive! (text.pk: not a pack archive)\n"},
      {"-q -good.pk", 2, "core: arcman: WARNING: Undefined operation! (no key q)\n"},
      {"-lq -good.pk", 2, "core: arcman: WARNING: Undefined operation! (no key q)\n"},
      {"-l -good.pk", 0, ""},
      {"-cx -good.pk", 0, ""},
      {"- -good.pk", 0, ""},  // help
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    t_tool_run run = RunTool(c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.summary.rfind("core: i_arcman:arcman ended after ", 0), 0u) << run.summary;
    EXPECT_EQ(run.summary.find(", reporting a failure;") != std::string::npos, c.status == 2) << run.summary;
    // Standard output keeps the tool's own lines.
    EXPECT_EQ(run.out.substr(run.out.size() - END_PROMPT.size()), END_PROMPT);
  }
  EXPECT_FALSE(fs::exists(Path("last_bug.txt")));
}

// One line of the record list, as printf lays it out.
std::string ListLine(const char* name, const char* folder, unsigned w, unsigned h, unsigned es, unsigned flags) {
  char line[512];
  std::snprintf(line, sizeof line, "%-20s%-35s%10ux%5ux%2u %3x\n", name, folder, w, h, es, flags);
  return line;
}

TEST_F(ToolTest, ListLinesFilteredByFolderAndMask) {
  std::string pack = Path("data.pk");
  ASSERT_EQ(SaveRecord(pack, "alpha, tex", std::string(64, 'a'), 8, 4, 2, AF_RLE | AF_DELTA | AF_BITDELTA), 0);
  ASSERT_EQ(SaveRecord(pack, "abc", "xyz", 3, 1, 1, AF_XOR), 0);
  ASSERT_EQ(SaveRecord(pack, "a_very_long_record_name_here, Textures/with/a/rather/long/folder/name", "q", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "beta, tan", std::string(4000, 'b'), 1000, 1, 4, AF_RLE | AF_INVERT), 0);

  t_tool_run run = RunTool("-L -data.pk");
  EXPECT_EQ(run.out,
            Head("L", "data.pk", "") + "Process:\tL\nRecords list:\n" +
                ListLine("a_very_long_record_name_here", "Textures/with/a/rather/long/folder/name", 1, 1, 1, 0) +
                ListLine("abc", "", 3, 1, 1, 8) + ListLine("alpha", "tex", 8, 4, 2, 7) +
                ListLine("beta", "tan", 1000, 1, 4, 0x12) + END_PROMPT);
  EXPECT_EQ(ListLine("abc", "", 3, 1, 1, 8),
            "abc" + std::string(17 + 35 + 9, ' ') + "3x    1x 1   8\n");  // the widths, spelt out once
  run = RunTool("-l -data.pk -TEX -a?c");
  EXPECT_EQ(run.out, Head("l", "data.pk", "TEX -a?c") + "Process:\tl\nRecords list:\n" +
                         ListLine("abc", "", 3, 1, 1, 8) + END_PROMPT);
}

TEST_F(ToolTest, AddExtractDeleteAndOptimize) {
  std::string pack = Path("data.pk");
  ASSERT_EQ(SaveRecord(pack, "seed", "s", 1, 1, 1), 0);
  // Paths relative to the game folder, where the tool runs.
  const std::string src = "src";
  test_support::write_file(Path(src) + "/grid.raw", std::string(5000, '\x07'));
  test_support::write_file(Path(src) + "/note.txt", "hello");
  test_support::write_file(Path(src) + "/sub/deep.bin", Bytes(3000, 1, false));
  test_support::write_file(Path(src) + "/empty.dat", "");

  // A flag placed after "a" does not affect that add; placed before it, it does.
  t_tool_run run = RunTool("-rac -data.pk -" + src + "/*.*");
  EXPECT_EQ(run.out, Head("rac", "data.pk", src + "/*.*") + "Process:\tr\nSet flag: RLE\nProcess:\ta\nAdd files  " +
                         src + "/*.*\nProcess:\tc\nSet flag: DELTA\n" + END_PROMPT);
  EXPECT_EQ(Names(pack), (std::vector<std::string>{"deep", "empty", "grid", "note", "seed"}));
  {
    h_archive a;
    a.Open(pack);
    t_archive_entry grid("grid", 5000, 1, 1, nullptr, 0), note("note", 5, 1, 1, nullptr, 0);
    EXPECT_EQ(a.IsPresent(grid), 0);
    EXPECT_EQ(grid.flags, static_cast<uint32_t>(AF_RLE));
    EXPECT_EQ(grid.folder, src + "/");
    EXPECT_EQ(a.IsPresent(note), 0);
    EXPECT_EQ(note.flags, 0u);  // fewer than 8 elements
  }

  // Extract into another folder with another extension.
  run = RunTool("-e -data.pk - -g -out -raw");
  EXPECT_EQ(run.out, Head("e", "data.pk", " -g -out -raw") + "Process:\te\nExtract files   -g -out -raw\n" +
                         "Extract out/grid.raw\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path("out/grid.raw")), std::string(5000, '\x07'));

  // Without outdir each record goes back to its own folder, as name.exr.
  run = RunTool("-e -data.pk -" + src + "/ -");
  EXPECT_EQ(run.out, Head("e", "data.pk", src + "/ -") + "Process:\te\nExtract files  " + src + "/ -\n" + "Extract " +
                         src + "/sub/deep.exr\nExtract " + src + "/empty.exr\nExtract " + src + "/grid.exr\nExtract " +
                         src + "/note.exr\nExtract seed.exr\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path(src) + "/sub/deep.exr"), test_support::read_file(Path(src) + "/sub/deep.bin"));
  EXPECT_EQ(test_support::read_file(Path(src) + "/note.exr"), "hello");
  EXPECT_EQ(test_support::read_file(Path("seed.exr")), "s");
  EXPECT_TRUE(fs::exists(Path(src) + "/empty.exr"));
  EXPECT_EQ(fs::file_size(Path(src) + "/empty.exr"), 0u);

  // Delete by mask; closing the pack compacts it.
  uintmax_t before = fs::file_size(pack);
  run = RunTool("-dl -data.pk - -g*");
  EXPECT_EQ(run.out, Head("dl", "data.pk", " -g*") + "Process:\td\nDelete files   -g*\nDelete grid\n" +
                         "Process:\tl\nRecords list:\n" + END_PROMPT);
  EXPECT_EQ(Names(pack), (std::vector<std::string>{"deep", "empty", "note", "seed"}));
  EXPECT_LT(fs::file_size(pack), before);
  EXPECT_EQ(LoadRecord(pack, "deep"), Bytes(3000, 1, false));

  // Two adds of the same files shadow the older records; optimize drops them.
  RunTool("-a -data.pk -" + src + "/*.txt");
  before = fs::file_size(pack);
  run = RunTool("-o -data.pk");
  EXPECT_EQ(run.out, Head("o", "data.pk", "") + "Process:\to\nOptimize\n" + END_PROMPT);
  EXPECT_LT(fs::file_size(pack), before);
  EXPECT_EQ(LoadRecord(pack, "note"), "hello");
  std::string bytes = test_support::read_file(pack);
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 4u);  // four records are left
}

TEST_F(ToolTest, ExtractionNeverLeavesItsFolder) {
  std::string pack = Path("evil.pk");
  ASSERT_EQ(SaveRecord(pack, "up, safe/../../", "1", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "sl/ash, ok", "2", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "back\\slash, ok", "3", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "fine, ok", "4", 1, 1, 1), 0);
  fs::create_directories(Path("work"));
  // Run from a sub-folder so that "../.." would still land inside the test's folder.
  std::string game_root = game;
  game = Path("work");
  fs::create_directories(game + "/bin");
  test_support::copy_file(game_root + "/bin/modes.so", game + "/bin/modes.so");
  t_tool_run run = RunTool("-e -../evil.pk");
  EXPECT_EQ(run.out, Head("e", "../evil.pk", "") + "Process:\te\nExtract files  \n" +
                         "ERROR:Record back\\slash would be written outside its folder, skipped!\n" +
                         "Extract ok/fine.exr\n" +
                         "ERROR:Record sl/ash would be written outside its folder, skipped!\n" +
                         "ERROR:Record up would be written outside its folder, skipped!\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(game + "/ok/fine.exr"), "4");
  EXPECT_FALSE(fs::exists(game + "/ok/sl"));
  EXPECT_FALSE(fs::exists(game_root + "/up.exr"));
  EXPECT_FALSE(fs::exists(fs::path(game_root).parent_path() / "up.exr"));
}

TEST_F(ToolTest, DamagedRecordsAreReported) {
  std::string pack = Path("bad.pk");
  ASSERT_EQ(SaveRecord(pack, "good", "abcd", 4, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "huge", "efgh", 4, 1, 1), 0);
  std::string bytes = test_support::read_file(pack);
  uint32_t last = static_cast<uint8_t>(bytes[16]);
  bytes[last + 20 + 3] = '\x7F';  // the width of "huge": far beyond what the payload holds
  test_support::write_file(pack, bytes);
  t_tool_run run = RunTool("-e -bad.pk - - -out");
  EXPECT_EQ(run.out, Head("e", "bad.pk", " - -out") + "Process:\te\nExtract files   - -out\n" +
                         "Extract out/good.exr\nERROR:Record huge is damaged, skipped!\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path("out/good.exr")), "abcd");

  // A checksum failure while extracting reaches the host, which reports it; the prompt still ends the run.
  ASSERT_EQ(SaveRecord(Path("crc.pk"), "rec", "abcd", 4, 1, 1), 0);
  bytes = test_support::read_file(Path("crc.pk"));
  bytes[20 + 4 + 3] = 'X';
  test_support::write_file(Path("crc.pk"), bytes);
  run = RunTool("-e -crc.pk - - -out");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Head("e", "crc.pk", " - -out") + "Process:\te\nExtract files   - -out\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path("last_bug.txt")).substr(0, 4), "0012");
}

TEST_F(ToolTest, KeyWaitEndsAtAKeyOrAtTheEndOfInput) {
  // Zero bytes are not keys; the end of the input ends the wait as a key would.
  for (const std::string& input : {std::string(), std::string("\0\0\0", 3), std::string("\0\0x\n", 4)}) {
    t_tool_run run = RunTool("-x -p.pk", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Head("x", "p.pk", "") + "Process:\tx\nSet flag: XOR  \n" + END_PROMPT);
  }
}

// A generated tree of text and binary files, nested folders included, goes into a pack and comes
// back out byte for byte under the names the tool gives its records.
TEST_F(ToolTest, TreeOfNestedFoldersComesBackWhole) {
  const std::string root = "tree";           // relative to the game folder, where the tool runs
  std::map<std::string, std::string> files;  // relative folder + base name -> contents
  std::mt19937 rng(42);
  int index = 0;
  for (const char* dir : {"", "a/", "a/b/", "a/b/c/", "d/", "d/e e/"}) {
    for (int k = 0; k < 6; ++k, ++index) {
      bool text = index % 2 == 0;
      // Empty files, small ones, and some beyond the 65535 elements of one run length.
      size_t size = index % 7 == 0 ? 0 : (rng() % 20000 + (index % 5 == 0 ? 70000 : 1));
      std::string base = std::string(text ? "t" : "b") + std::to_string(index);
      std::string contents = Bytes(size, static_cast<uint32_t>(index), text);
      files[std::string(dir) + base] = contents;
      test_support::write_file(Path(root) + "/" + dir + base + (text ? ".txt" : ".bin"), contents);
    }
  }
  size_t total = 0;
  for (auto& [name, contents] : files) total += contents.size();
  ASSERT_GT(total, 500000u);

  std::string pack = Path("tree.pk");
  ASSERT_EQ(SaveRecord(pack, "seed", "s", 1, 1, 1), 0);
  t_tool_run run = RunTool("-cra -tree.pk -" + root + "/*.*");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(Names(pack).size(), files.size() + 1);

  // The source is moved away: extraction makes the recorded folders again.
  fs::rename(Path(root), Path("orig"));
  run = RunTool("-e -tree.pk - - - -out");
  ASSERT_EQ(run.status, 0);
  for (auto& [name, contents] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test_support::read_file(Path(root) + "/" + name + ".out"), contents);
  }
}

// Record names and folders are the pack's, not the user's: a NUL (which would cut the forced
// extension off), another control byte, an absolute folder or a drive letter never chooses where
// a file goes, with or without an output folder. The refused records get the line of a record
// that would leave its folder, with their control bytes shown escaped.
TEST_F(ToolTest, HostileRecordNamesAndFoldersExtractNothingOutsideTheFolder) {
  const std::string outside = test_support::make_temp_dir("outside");
  std::string pack = Path("hostile.pk");
  ASSERT_EQ(SaveRecord(pack, std::string("evil.sh\0", 8) + ", " + outside, "1", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "abs, " + outside, "2", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "back, \\" + outside.substr(1), "3", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "drive, C:" + outside, "4", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "bell\a, ok", "5", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, std::string("ctl, o\0k", 8), "6", 1, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "fine, ok", "7", 1, 1, 1), 0);
  auto refused = [](const std::string& shown) {
    return "ERROR:Record " + shown + " would be written outside its folder, skipped!\n";
  };
  t_tool_run run = RunTool("-e -hostile.pk");
  EXPECT_EQ(run.out, Head("e", "hostile.pk", "") + "Process:\te\nExtract files  \n" + refused("abs") + refused("back") +
                         refused("bell\\x07") + refused("ctl") + refused("drive") + refused("evil.sh\\x00") +
                         "Extract ok/fine.exr\n" + END_PROMPT);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(test_support::read_file(Path("ok/fine.exr")), "7");
  // With an output folder the folders no longer matter, but the names still do.
  run = RunTool("-e -hostile.pk - - -out");
  EXPECT_EQ(run.out, Head("e", "hostile.pk", " - -out") + "Process:\te\nExtract files   - -out\n" +
                         "Extract out/abs.exr\nExtract out/back.exr\n" + refused("bell\\x07") +
                         "Extract out/ctl.exr\nExtract out/drive.exr\n" + refused("evil.sh\\x00") +
                         "Extract out/fine.exr\n" + END_PROMPT);
  EXPECT_TRUE(fs::is_empty(outside));
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(Path("out"))) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"abs.exr", "back.exr", "ctl.exr", "drive.exr", "fine.exr"}));
}

// A folder inside the extraction folder that is a link to elsewhere is not written through, and
// a link standing at an output file's name is replaced by the file, its target left alone.
TEST_F(ToolTest, ExtractionNeverWritesThroughLinks) {
  const std::string outside = test_support::make_temp_dir("outside");
  const std::string victim = outside + "/victim.txt";
  test_support::write_file(victim, "precious");
  std::string pack = Path("links.pk");
  ASSERT_EQ(SaveRecord(pack, "grid, out", "new bytes", 9, 1, 1), 0);
  ASSERT_EQ(SaveRecord(pack, "other, away", "elsewhere", 9, 1, 1), 0);
  fs::create_directories(Path("out"));
  ASSERT_EQ(symlink(victim.c_str(), Path("out/grid.exr").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), Path("away").c_str()), 0);
  t_tool_run run = RunTool("-e -links.pk");
  EXPECT_EQ(run.out, Head("e", "links.pk", "") + "Process:\te\nExtract files  \nExtract out/grid.exr\n" +
                         "ERROR:Record other would be written outside its folder, skipped!\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(Path("out/grid.exr")));
  EXPECT_EQ(test_support::read_file(Path("out/grid.exr")), "new bytes");
  EXPECT_FALSE(fs::exists(outside + "/other.exr"));
}

// Record names reach the terminal with their control bytes escaped: an escape sequence in a name
// is shown, never obeyed.
TEST_F(ToolTest, ListingShowsControlBytesEscaped) {
  std::string pack = Path("ctl.pk");
  ASSERT_EQ(SaveRecord(pack, "red\x1b[31m, f\r", "x", 1, 1, 1), 0);
  t_tool_run run = RunTool("-ld -ctl.pk");
  EXPECT_EQ(run.out, Head("ld", "ctl.pk", "") + "Process:\tl\nRecords list:\n" +
                         ListLine("red\\x1B[31m", "f\\x0D", 1, 1, 1, 0) + "Process:\td\nDelete files  \n" +
                         "Delete red\\x1B[31m\n" + END_PROMPT);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// Adding walks a folder whose links lead back into it once, and skips what is not a regular file
// (a pipe would block the reader for ever) with a line saying so.
TEST_F(ToolTest, AddingEntersEachFolderOnceAndSkipsPipes) {
  test_support::write_file(Path("src/a.txt"), "alpha");
  test_support::write_file(Path("src/sub/b.txt"), "beta");
  ASSERT_EQ(symlink(".", Path("src/loop1").c_str()), 0);
  ASSERT_EQ(symlink("..", Path("src/sub/up").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("src/pipe.dat").c_str(), 0600), 0);
  std::string pack = Path("walk.pk");
  ASSERT_EQ(SaveRecord(pack, "seed", "s", 1, 1, 1), 0);
  t_tool_run run = RunTool("-a -walk.pk -src/*");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Head("a", "walk.pk", "src/*") + "Process:\ta\nAdd files  src/*\n" +
                         "WARNING:File src/pipe.dat is not a regular file, skipped!\n" + END_PROMPT);
  EXPECT_EQ(Names(pack), (std::vector<std::string>{"a", "b", "seed"}));
  EXPECT_EQ(LoadRecord(pack, "b"), "beta");
}

}  // namespace

namespace {

// A bin folder copied elsewhere runs on its own: the host and the modules find the shared
// libraries of its lib/ subfolder through their run paths, not in the build tree.
TEST_F(ToolTest, CopiedBinFolderRunsOnItsOwn) {
  const std::string copy = Path("elsewhere");
  fs::create_directories(copy);
  fs::copy(CORE_BIN_DIR, copy + "/bin", fs::copy_options::recursive);
  // The dynamic loader resolves every binary's libraries inside the copy.
  for (const char* binary : {"core", "modes.so"}) {
    SCOPED_TRACE(binary);
    const std::string listing = Path(std::string("ldd-") + binary + ".txt");
    ASSERT_EQ(test_support::wait_process(test_support::start_process({"/usr/bin/ldd", copy + "/bin/" + binary}, copy,
                                                                     "/dev/null", listing, listing),
                                         60000),
              0);
    std::string text = test_support::read_file(listing);
    EXPECT_NE(text.find("libplatform_ui.so => " + copy + "/bin/lib/libplatform_ui.so"), std::string::npos) << text;
  }
  const std::string out = Path("copy-out.txt");
  int status = test_support::wait_process(
      test_support::start_process({copy + "/bin/core", "i_arcman:arcman, bin, -?"}, copy, "/dev/null", out, out),
      120000);
  EXPECT_EQ(status, 0);
  std::string text = test_support::read_file(out);
  EXPECT_NE(text.find("\nKEY LIST:\n"), std::string::npos) << text;
  EXPECT_NE(text.find(END_PROMPT), std::string::npos) << text;
}

}  // namespace
