// The career stand-in: what it reads from career.txt, the record it fills, the mission a level
// cache makes current, and the current mission written back for the next world; a file name that
// leads out of the data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "i_career.h"
#include "temp_dir.h"
#include "world_fixture.h"

namespace {

const char* const CAREER =
    "# a career of two missions\n"
    "mission\tlevel01.ca\tbrief01\tThe first mission.\n"
    "mission\tlevel02.ca\tdummy\tThe second\\nmission.\n"
    "player\tanna\t3\t1\t0\n"
    "player\tboris\t1\t0\t1\n"
    "stat\t0\t4\ttank\n"
    "stat\t1\t2\tgun\n"
    "rating\t120\tanna\n"
    "rating\t-5\tboris\n"
    "word\t14\t0.75\n"
    "word\t23\t10\n"
    "word\t35\t99\n"
    "stat\tx\t1\tbroken\n"
    "player\tcarl\n";

class CareerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named from the current folder: the career takes its file inside the game folder.
    path = test_support::make_relative_temp_dir("career") + "/career.txt";
    test_support::write_file(path, CAREER);
    man = std::make_unique<h_objman>("", MakeWorldBin());
  }
  i_career* Make() {
    auto* c = dynamic_cast<i_career*>(
        CreateWith(*man, "i_career:career" + std::to_string(++made), t_stream_builder().String(path)));
    if (c) c->Message(MSG_LINK, nullptr);
    return c;
  }

  std::string path;
  std::unique_ptr<h_objman> man;
  int made = 0;
};

TEST_F(CareerTest, ReadsMissionsPlayersListsAndRecordWordsSkippingBadLines) {
  i_career* c = Make();
  ASSERT_NE(c, nullptr);
  t_career_record r;
  ASSERT_EQ(c->get_record(&r), 0);
  float rank = 0;
  std::memcpy(&rank, &r.word[CAREER_WORD_RANK], sizeof rank);
  EXPECT_FLOAT_EQ(rank, 0.75f);
  EXPECT_EQ(r.word[23], 10u);
  // The mission count and the current mission come from the missions and the first player,
  // not from word lines.
  EXPECT_EQ(r.word[CAREER_WORD_MISSIONS], 2u);
  EXPECT_EQ(r.word[CAREER_WORD_CURRENT], 0u);
  std::vector<t_career_stat> stats;
  c->get_statistics(&stats);
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[1].kind, 1u);
  EXPECT_EQ(stats[1].name, "gun");
  std::vector<t_career_rating> rating;
  c->get_rating(&rating);
  ASSERT_EQ(rating.size(), 2u);
  EXPECT_EQ(rating[1].score, -5);
  std::string text, picture;
  EXPECT_EQ(c->get_mission(1, &text, &picture), 0);
  EXPECT_EQ(text, "The second\nmission.");
  EXPECT_EQ(picture, "dummy");
  EXPECT_EQ(c->get_mission(2, &text, &picture), 1);
  EXPECT_EQ(text + picture, "");
  EXPECT_EQ(c->get_open_mask("boris"), 1u);
  EXPECT_EQ(c->get_done_mask("anna"), 1u);
  EXPECT_EQ(c->get_open_mask("nobody"), ~0u);
  EXPECT_EQ(c->get_done_mask("nobody"), 0u);
}

TEST_F(CareerTest, ALevelCacheMakesItsMissionCurrentAndTheStoredIndexReachesTheNextWorld) {
  i_career* c = Make();
  const std::string level = "cache\\LEVEL02.CA", unknown = "cache\\level09.ca";
  EXPECT_EQ(c->select_level(0, &unknown), 1);
  EXPECT_EQ(c->select_level(0, nullptr), 1);
  EXPECT_EQ(c->select_level(0, &level), 0);
  t_career_record r;
  c->get_record(&r);
  EXPECT_EQ(r.word[CAREER_WORD_CURRENT], 1u);
  // Past the last mission the index stops at it; the player's line is written back.
  ASSERT_EQ(c->set_current(7), 0);
  EXPECT_NE(test_support::read_file(path).find("player\tanna\t3\t1\t1\n"), std::string::npos);
  i_career* next = Make();
  next->get_record(&r);
  EXPECT_EQ(r.word[CAREER_WORD_CURRENT], 1u);
  // A removed player is gone from the file too.
  EXPECT_EQ(next->remove_player("anna"), 0);
  EXPECT_EQ(test_support::read_file(path).find("anna\t3"), std::string::npos);
  next->get_record(&r);
  EXPECT_EQ(r.word[CAREER_WORD_CURRENT], 1u);  // boris is the current player now
}

// The file's name comes from the program cache: one that is absolute or climbs out of the data
// folder is neither read nor, by the notebook's Menu command (set_current), rewritten.
TEST_F(CareerTest, ANameThatLeavesTheDataFolderIsNeitherReadNorWritten) {
  const std::string data = test_support::make_relative_temp_dir("data");
  test_support::write_file(data + "/career.txt", CAREER);
  test_support::write_file(data + "/env.pd", "{i_env:env;\n  data_folder = " + data + ";\n}\n");
  ASSERT_NE(CreateEnv(*man, data + "/env.pd", ""), nullptr);
  const std::string outside = test_support::make_relative_temp_dir("outside");
  test_support::write_file(outside + "/career.txt", CAREER);
  const std::string absolute = std::filesystem::absolute(outside + "/career.txt").string();
  struct {
    std::string file;
    uint32_t missions;
  } cases[] = {
      {"career.txt", 2},
      {"../" + outside + "/career.txt", 0},
      {"sub/../../" + outside + "/career.txt", 0},
      {absolute, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto* career = dynamic_cast<i_career*>(
        CreateWith(*man, "i_career:career" + std::to_string(++made), t_stream_builder({"i_env:env"}).String(c.file)));
    ASSERT_NE(career, nullptr);
    career->Message(MSG_LINK, nullptr);
    t_career_record r;
    ASSERT_EQ(career->get_record(&r), 0);
    EXPECT_EQ(r.word[CAREER_WORD_MISSIONS], c.missions);
    EXPECT_EQ(career->set_current(1), c.missions ? 0 : 1);
    EXPECT_EQ(test_support::read_file(outside + "/career.txt"), CAREER);
  }
}

}  // namespace
