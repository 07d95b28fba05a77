// The script-block library file: reading it into blocks, rewriting it without a block, storing
// one block, and refusing a file it cannot read whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "child_process.h"
#include "log.h"
#include "script/script_library.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using t_names = std::vector<std::string>;

const std::string TWO_BLOCKS = "#BLOCK a\r\nX;\r\nY;\r\n#BLOCK b\r\nW;\r\n";

class ScriptLibrary : public testing::Test {
 protected:
  std::string folder = test_support::make_temp_dir("scrblock");
  std::string path = folder + "/data/scripts/scrblock.sb";

  void Write(const std::string& bytes) { test_support::write_file(path, bytes); }
  std::string Read() { return test_support::read_file(path); }
  t_names Load() { return load_library(library, path); }
  // The file after save_blocks(name) of what it held.
  std::string SavedWithout(const std::string& bytes, const std::string& name) {
    Write(bytes);
    Load();
    EXPECT_TRUE(save_blocks(library, name, path));
    return Read();
  }
  std::string Stored(const std::string& bytes, const std::string& text) {
    Write(bytes);
    EXPECT_TRUE(save_block(text, path));
    return Read();
  }

  t_script_library library;
};

TEST_F(ScriptLibrary, HeadersStartBlocksAndBodyLinesJoin) {
  Write(TWO_BLOCKS);
  EXPECT_EQ(Load(), (t_names{"a", "b"}));
  ASSERT_EQ(library.blocks.size(), 2u);
  EXPECT_EQ(library.blocks[0].body, "X;Y;");
  EXPECT_EQ(library.blocks[1].body, "W;");
  EXPECT_FALSE(library.refused);
}

TEST_F(ScriptLibrary, LinesEndAtCrLfOrLoneLfAndALoneCrIsText) {
  struct t_case {
    const char* bytes;
    t_names names;
    std::vector<std::string> bodies;
  };
  const t_case cases[] = {
      {"#BLOCK a\nX;\nY;\n#BLOCK b\nW;", {"a", "b"}, {"X;Y;", "W;"}},
      {"#BLOCK a\r\nX;\rY;\r\n\r\n", {"a"}, {"X;\rY;"}},
      {"#BLOCK a\rX;\r\n", {"a\rX;"}, {""}},
      {"#BLOCK a\r\n#block b\r\nZ;",
       {"a"},
       {"#block b"
        "Z;"}},                             // "#block" is no header
      {"#BLOCKxname\r\n", {"name"}, {""}},  // the seventh character is skipped
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Write(c.bytes);
    EXPECT_EQ(Load(), c.names);
    ASSERT_EQ(library.blocks.size(), c.bodies.size());
    for (size_t i = 0; i < c.bodies.size(); ++i) EXPECT_EQ(library.blocks[i].body, c.bodies[i]);
  }
}

TEST_F(ScriptLibrary, EmptyNameEndsTheListingButItsBlocksAreWrittenBack) {
  const std::string bytes = "#BLOCK a\r\nX;\r\n#BLOCK \r\nQ;\r\n#BLOCK c\r\nZ;\r\n#BLOCK\r\nR;\r\n";
  Write(bytes);
  EXPECT_EQ(Load(), (t_names{"a"}));
  EXPECT_EQ(library.blocks.size(), 4u);
  EXPECT_EQ(listed_count(library), 1u);
  EXPECT_EQ(SavedWithout(bytes, "a"), "#BLOCK \r\nQ;\r\n#BLOCK c\r\nZ;\r\n#BLOCK \r\nR;\r\n");
  // Unlisted blocks are not left out, and an empty name leaves out nothing.
  EXPECT_EQ(SavedWithout(bytes, "c"), "#BLOCK a\r\nX;\r\n#BLOCK \r\nQ;\r\n#BLOCK c\r\nZ;\r\n#BLOCK \r\nR;\r\n");
  EXPECT_EQ(SavedWithout(bytes, ""), SavedWithout(bytes, "none"));
}

TEST_F(ScriptLibrary, SaveBlocksLeavesOutEveryBlockOfTheName) {
  EXPECT_EQ(SavedWithout(TWO_BLOCKS, "b"), "#BLOCK a\r\nX;Y;\r\n");
  EXPECT_EQ(SavedWithout("#BLOCK a\r\n1;\r\n#BLOCK b\r\n2;\r\n#BLOCK a\r\n3;\r\n", "a"), "#BLOCK b\r\n2;\r\n");
  EXPECT_EQ(SavedWithout(TWO_BLOCKS, "none"), "#BLOCK a\r\nX;Y;\r\n#BLOCK b\r\nW;\r\n");
}

TEST_F(ScriptLibrary, SaveBlocksKeepsTheTextBeforeTheFirstHeader) {
  const std::string lead = "; library of the first campaign\r\n\r\nstray;\n";
  EXPECT_EQ(SavedWithout(lead + TWO_BLOCKS, "a"), lead + "#BLOCK b\r\nW;\r\n");
  EXPECT_EQ(library.lead, lead);
  Write("no header at all");
  EXPECT_TRUE(Load().empty());
  EXPECT_TRUE(save_blocks(library, "", path));
  EXPECT_EQ(Read(), "no header at all");
}

// A body is written on one line; one that would read as a header there is broken after its '#'
// and reads back whole.
TEST_F(ScriptLibrary, BodyThatBeginsLikeAHeaderSurvivesARewrite) {
  const std::string bytes = "#BLOCK a\r\n#BLOC\r\nK x;\r\n";
  EXPECT_EQ(SavedWithout(bytes, ""), "#BLOCK a\r\n#\r\nBLOCK x;\r\n");
  EXPECT_EQ(Load(), (t_names{"a"}));
  ASSERT_EQ(library.blocks.size(), 1u);
  EXPECT_EQ(library.blocks[0].body, "#BLOCK x;");
}

TEST_F(ScriptLibrary, SaveBlockReplacesTheBlockOfItsNameAndPutsItLast) {
  struct t_case {
    std::string old_text;
    std::string text;
    std::string stored;
  };
  const t_case cases[] = {
      {TWO_BLOCKS, "#BLOCK a\r\nZ;", "#BLOCK b\r\nW;\r\n\r\n#BLOCK a\r\nZ;\r\n"},
      {TWO_BLOCKS, "#BLOCK a\nZ;\nV;", "#BLOCK b\r\nW;\r\n\r\n#BLOCK a\nZ;\nV;\r\n"},
      // A '#' in the old body does not end the old block.
      {"#BLOCK a\r\nX #1;\r\n#BLOCK b\r\nW;\r\n", "#BLOCK a\r\nZ;", "#BLOCK b\r\nW;\r\n\r\n#BLOCK a\r\nZ;\r\n"},
      // A new header appends; so does a longer name or a header in the middle of a line.
      {TWO_BLOCKS, "#BLOCK c\r\nV;", TWO_BLOCKS + "\r\n#BLOCK c\r\nV;\r\n"},
      {"#BLOCK ab\r\nX;\r\n", "#BLOCK a\r\nZ;", "#BLOCK ab\r\nX;\r\n\r\n#BLOCK a\r\nZ;\r\n"},
      {"#BLOCK c\r\nQ #BLOCK a\r\n", "#BLOCK a\r\nZ;", "#BLOCK c\r\nQ #BLOCK a\r\n\r\n#BLOCK a\r\nZ;\r\n"},
      // Only the first block of the name goes; the text before the first header stays.
      {"lead\r\n#BLOCK a\r\n1;\r\n#BLOCK a\r\n2;\r\n", "#BLOCK a\r\nZ;",
       "lead\r\n#BLOCK a\r\n2;\r\n\r\n#BLOCK a\r\nZ;\r\n"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.old_text + " + " + c.text);
    EXPECT_EQ(Stored(c.old_text, c.text), c.stored);
  }
  Stored(TWO_BLOCKS, "#BLOCK a\r\nZ;");
  EXPECT_EQ(Load(), (t_names{"b", "a"}));
  EXPECT_EQ(library.blocks[1].body, "Z;");
}

TEST_F(ScriptLibrary, SaveBlockCreatesAMissingFile) {
  fs::create_directories(folder + "/data/scripts");
  EXPECT_TRUE(save_block("#BLOCK a\r\nZ;", path));
  EXPECT_EQ(Read(), "\r\n#BLOCK a\r\nZ;\r\n");
  EXPECT_EQ(Load(), (t_names{"a"}));
}

// A store holds the library's lock from its read to its write: a store in another process waits
// for the holder and keeps the block the holder added meanwhile.
TEST_F(ScriptLibrary, AStoreWaitsForTheLockAndKeepsTheOtherWritersBlock) {
  Write(TWO_BLOCKS);
  ASSERT_TRUE(test_support::write_against_held_lock(
      path, [&] { return save_block("#BLOCK c\r\nV;", path); },
      [&] { Write(TWO_BLOCKS + "#BLOCK d\r\nU;\r\n"); }));  // another writer's block, under the lock
  EXPECT_EQ(Load(), (t_names{"a", "b", "d", "c"}));
}

TEST_F(ScriptLibrary, MissingFileLoadsEmpty) {
  library.blocks.push_back({"old", "x;"});
  EXPECT_TRUE(Load().empty());
  EXPECT_TRUE(library.blocks.empty());
  EXPECT_FALSE(library.refused);
}

// No block is lost to a size: names are kept whole, long lines and many blocks are held.
TEST_F(ScriptLibrary, LongNamesLinesAndManyBlocksAreHeld) {
  const std::string name(150, 'n');
  const std::string line(6000, 'x');
  std::string bytes = "#BLOCK " + name + "\r\n" + line + "\r\n";
  for (int i = 0; i < 600; ++i) bytes += "#BLOCK b" + std::to_string(i) + "\r\nW;\r\n";
  Write(bytes);
  t_names names = Load();
  ASSERT_EQ(names.size(), 601u);
  EXPECT_EQ(names[0], name);
  EXPECT_EQ(library.blocks[0].body, line);
  EXPECT_EQ(names[600], "b599");
}

TEST_F(ScriptLibrary, FileNotReadWholeIsRefusedAndNeverRewritten) {
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  Write(TWO_BLOCKS);
  fs::resize_file(path, SCRIPT_LIBRARY_MAX_BYTES + 1);
  library.blocks.push_back({"old", "x;"});
  EXPECT_TRUE(Load().empty());
  EXPECT_TRUE(library.refused);
  EXPECT_TRUE(library.blocks.empty());
  EXPECT_FALSE(save_blocks(library, "a", path));
  EXPECT_FALSE(save_block("#BLOCK c\r\nV;", path));
  EXPECT_EQ(fs::file_size(path), SCRIPT_LIBRARY_MAX_BYTES + 1);
  EXPECT_EQ(Read().substr(0, TWO_BLOCKS.size()), TWO_BLOCKS);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("scrblock.sb: refused: 16777217 bytes, over the limit of 16777216"), std::string::npos);

  // A folder in the file's place is refused too.
  lines.clear();
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_TRUE(Load().empty());
  EXPECT_TRUE(library.refused);
  EXPECT_FALSE(save_block("#BLOCK c\r\nV;", path));
  EXPECT_TRUE(fs::is_directory(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("not a regular file"), std::string::npos);
  core::SetLogSink({});
}

TEST_F(ScriptLibrary, PathIsBelowTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  EXPECT_EQ(script_library_path(), fs::current_path().string() + "/data/scripts/scrblock.sb");
  Write(TWO_BLOCKS);
  EXPECT_EQ(load_library(library), (t_names{"a", "b"}));
  EXPECT_TRUE(save_blocks(library, "a"));
  fs::current_path(before);
  EXPECT_EQ(Read(), "#BLOCK b\r\nW;\r\n");
}

}  // namespace
