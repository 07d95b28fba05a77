// The career stand-in: its missions and rivals from career.txt, its players in the state file
// (pinned to the byte, and every damaged file refused with its reason), the current player taken
// from the menu's working profile, the result of a mission recorded from the end menu's page
// (the next mission opened, the kills counted), a damaged state kept until a mission is played,
// and file names that lead out of the data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "h_unit.h"
#include "i_career.h"
#include "i_endmenueff.h"
#include "i_statistic.h"
#include "log.h"
#include "saved_bytes.h"
#include "temp_dir.h"
#include "ui/t_career_data.h"
#include "ui/t_career_state.h"
#include "world_fixture.h"

namespace {

// Three missions: the first opens the third, the third opens none.
const char* const CAREER =
    "# a career of three missions\n"
    "mission\tlevel01.ca\tbrief01\tThe first mission.\t2\n"
    "mission\tlevel02.ca\tdummy\tThe second\\nmission.\n"
    "mission\tlevel03.ca\t\tThe third.\t-\n"
    "rating\t120\tSgt. Orlov\n"
    "mission\tlevel04.ca\tx\ttext\tnext\n"
    "player\tanna\t3\t1\t0\n"
    "rating\tmany\tnobody\r\n";

TEST(CareerDataTest, ReadsMissionsWithTheMissionAWinOpensAndRivalsSkippingBadLinesWithReasons) {
  std::vector<std::string> skipped;
  const t_career_data data = read_career_data(CAREER, &skipped);
  ASSERT_EQ(data.missions.size(), 3u);
  EXPECT_EQ(data.missions[0].next, 2);
  EXPECT_EQ(data.missions[1].next, 2);  // absent: the following mission
  EXPECT_EQ(data.missions[2].next, CAREER_NO_NEXT);
  EXPECT_EQ(data.missions[1].text, "The second\nmission.");
  EXPECT_EQ(data.missions[2].picture, "");
  ASSERT_EQ(data.rivals.size(), 1u);
  EXPECT_EQ(data.rivals[0].score, 120);
  EXPECT_EQ(data.rivals[0].name, "Sgt. Orlov");
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "line 6 skipped: the mission a win opens is not \"-\" or an index",
                         "line 7 skipped: unknown keyword",
                         "line 8 skipped: a rating takes a score and a name",
                     }));
  EXPECT_EQ(career_cache_key("cache\\LEVEL02.CA"), "level02.ca");
}

t_career_state SmallState() {
  t_career_state state;
  t_career_player p;
  p.name = "Al";
  p.open_mask = 3;
  p.done_mask = 1;
  p.current = 1;
  p.score = -5;
  p.word[16] = 7;
  p.statistics.push_back({1, 2, "T34"});
  state.players.push_back(p);
  return state;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

TEST(CareerStateTest, AStateIsWrittenToTheByteAndReadBack) {
  const std::string bytes = write_career_state(SmallState());
  std::string words;
  for (int i = 0; i < 35; ++i) words += i == 16 ? "07000000" : "00000000";
  EXPECT_EQ(Hex(bytes),
            "46434152"
            "01000000"
            "01000000"  // magic, version, one player
            "02000000"
            "416C"  // "Al"
            "03000000"
            "01000000"
            "01000000"
            "FBFFFFFF" +  // masks, current, score
                words +
                "01000000"
                "01000000"
                "02000000"
                "03000000"
                "543334");  // one line: 1, 2, "T34"
  t_career_state back;
  std::string reason;
  ASSERT_TRUE(read_career_state(bytes, &back, &reason)) << reason;
  EXPECT_EQ(write_career_state(back), bytes);
}

// Every bound of the file at its limit is read back; one past it is refused, naming the field
// and the limit, though the bytes are all there.
TEST(CareerStateTest, CountsAndLengthsAtTheirLimitAreReadAndOnePastIsRefused) {
  auto players = [](uint32_t n) {
    t_career_state state;
    state.players.resize(n);
    return state;
  };
  auto statistics = [](uint32_t n) {
    t_career_state state = SmallState();
    state.players[0].statistics.assign(n, t_career_stat{0, 1, "T34"});
    return state;
  };
  auto named = [](size_t length) {
    t_career_state state = SmallState();
    state.players[0].name.assign(length, 'n');
    return state;
  };
  struct t_case {
    const char* what;
    t_career_state state;
    const char* reason;  // nullptr: read back whole
  } cases[] = {
      {"players at the limit", players(CAREER_MAX_PLAYERS), nullptr},
      {"one player past it", players(CAREER_MAX_PLAYERS + 1), "player count: 1025 (at most 1024"},
      {"statistics at the limit", statistics(CAREER_MAX_STATISTICS), nullptr},
      {"one line past it", statistics(CAREER_MAX_STATISTICS + 1), "statistics count: 4097 (at most 4096"},
      {"a name at the limit", named(CAREER_MAX_NAME), nullptr},
      {"one byte past it", named(CAREER_MAX_NAME + 1), "player name"},
  };
  for (t_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = write_career_state(c.state);
    t_career_state back;
    std::string reason;
    EXPECT_EQ(read_career_state(bytes, &back, &reason), c.reason == nullptr) << reason;
    if (c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    } else {
      EXPECT_EQ(write_career_state(back), bytes);
    }
  }
}

TEST(CareerStateTest, EveryDamagedFileIsRefusedWithItsReason) {
  const std::string good = write_career_state(SmallState());
  auto with_word = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  const size_t stat_count_at = 12 + 4 + 2 + 16 + 35 * 4;
  struct t_case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "magic"},
      {"another file", with_word(0, 0x20202020), "not a career state file (magic word)"},
      {"a later version", with_word(4, 2), "version 2, this build reads 1"},
      {"huge player count", with_word(8, 0xFFFFFFFF), "player count: 4294967295 (at most 1024"},
      {"more players than bytes", with_word(8, 2), "player count: 2 (at most 1024, 181 bytes left)"},
      {"a name longer than the file", with_word(12, 1000), "player name"},
      {"huge statistics count", with_word(stat_count_at, 0x7FFFFFFF), "statistics count: 2147483647"},
      {"trailing bytes", good + "x", "1 bytes after the last player"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_career_state state = SmallState();
    std::string reason;
    EXPECT_FALSE(read_career_state(c.bytes, &state, &reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_TRUE(state.players.empty());
  }
  // Cut short anywhere, the file is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    std::string reason;
    EXPECT_FALSE(read_career_state(good.substr(0, n), nullptr, &reason)) << n;
    EXPECT_FALSE(reason.empty()) << n;
  }
}

// An end menu whose page the test sets.
class t_page_menu final : public i_endmenueff {
 public:
  explicit t_page_menu(i_objman* man) : i_endmenueff(man, "i_endmenueff:endmenueff", 0) {}
  uint32_t set_mode(uint32_t p) override {
    const uint32_t old = page;
    if (p < ENDMENU_PAGES) page = p;
    return old;
  }
  uint32_t page = ENDMENU_WAIT;
};

class CareerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named from the current folder: the career takes its files inside the game folder.
    data = test_support::make_relative_temp_dir("data");
    test_support::write_file(data + "/career.txt", CAREER);
    test_support::write_file(data + "/env.pd", "{i_env:env;\n  data_folder = " + data + ";\n}\n");
    const std::string bin = MakeWorldBin();
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
    core::SetLogSink([this](std::string_view line) { log.append(line).append("\n"); });
    man = std::make_unique<h_objman>("", bin);
    env = CreateEnv(*man, data + "/env.pd", "");
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override {
    man.reset();
    core::SetLogSink(nullptr);
  }
  void SetPlayer(const std::string& name) {
    test_support::write_file(data + "/user_.pd", "{_user;\r\nname = " + name + ";\r\n}\r\n");
  }
  i_career* Make() {
    auto* c = dynamic_cast<i_career*>(CreateWith(*man, "i_career:career" + std::to_string(++made),
                                                 t_stream_builder({"i_env:env"}).String("career.txt")));
    if (c) c->Message(MSG_LINK, nullptr);
    return c;
  }
  std::string State() { return test_support::read_file(data + "/career.dat"); }
  t_career_record Record(i_career* c) {
    t_career_record r;
    c->get_record(&r);
    return r;
  }

  std::string log;
  std::string data;
  std::unique_ptr<h_objman> man;
  i_env* env = nullptr;
  int made = 0;
};

TEST_F(CareerTest, AnUnknownPlayerHasTheFirstMissionOpenAndTheCurrentMissionIsStoredForTheNextWorld) {
  SetPlayer("anna");
  i_career* c = Make();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->get_open_mask("anna"), 1u);
  EXPECT_EQ(c->get_done_mask("anna"), 0u);
  EXPECT_EQ(Record(c).word[CAREER_WORD_MISSIONS], 3u);
  std::string text, picture;
  EXPECT_EQ(c->get_mission(1, &text, &picture), 0);
  EXPECT_EQ(text, "The second\nmission.");
  EXPECT_EQ(c->get_mission(3, &text, &picture), 1);
  EXPECT_EQ(text + picture, "");
  // Queries write nothing; a level cache makes its mission current, and storing it writes.
  EXPECT_FALSE(std::filesystem::exists(data + "/career.dat"));
  const std::string level = "cache\\LEVEL02.CA", unknown = "cache\\level09.ca";
  EXPECT_EQ(c->select_level(0, &unknown), 1);
  EXPECT_EQ(c->select_level(0, &level), 0);
  EXPECT_EQ(Record(c).word[CAREER_WORD_CURRENT], 1u);
  ASSERT_EQ(c->set_current(7), 0);  // past the last mission: the last
  i_career* next = Make();
  EXPECT_EQ(Record(next).word[CAREER_WORD_CURRENT], 2u);
  std::vector<t_career_rating> rating;
  next->get_rating(&rating);
  ASSERT_EQ(rating.size(), 2u);
  EXPECT_EQ(rating[1].name, "anna");
  // Another user selected in the menu: another player; a removed player is gone from the file.
  SetPlayer("boris");
  EXPECT_EQ(Record(Make()).word[CAREER_WORD_CURRENT], 0u);
  EXPECT_EQ(next->remove_player("anna"), 0);
  EXPECT_EQ(Make()->get_open_mask("anna"), 1u);
  EXPECT_EQ(State().find("anna"), std::string::npos);
}

// The end menu shows the win or defeat page: the career records the mission once, with the units
// the player's unit destroyed, and a win opens the mission the career's data names.
TEST_F(CareerTest, TheEndMenusPageRecordsTheMissionOnceAndAWinOpensTheNextMission) {
  SetPlayer("anna");
  auto* menu = new t_page_menu(man.get());
  man->AddToGroup(menu, nullptr);
  auto* stat = dynamic_cast<i_statistic*>(CreateWith(*man, "i_statistic:statistic"));
  auto* own = dynamic_cast<h_unit*>(CreateWith(*man, "i_testunit:own"));
  auto* enemy = dynamic_cast<h_unit*>(CreateWith(*man, "i_testunit:enemy"));
  auto* friendly = dynamic_cast<h_unit*>(CreateWith(*man, "i_testunit:friend"));
  ASSERT_TRUE(stat && own && enemy && friendly);
  enemy->side(2);
  std::string record = SavedBytes(env);
  record.resize(record.size() - 8);  // the empty player unit and the stat word
  record += t_stream_builder().String("i_testunit:own").Dword(1).Bytes().substr(4);
  man->RemoveObject(env, nullptr);
  env = dynamic_cast<i_env*>(CreateWith(*man, "i_env:env", &record));
  ASSERT_NE(env, nullptr);
  env->Message(MSG_LINK, nullptr);
  for (int i = 0; i < 4; ++i) stat->add_shot(own, nullptr, nullptr);
  stat->add_killer(own, enemy, 1);
  stat->add_killer(own, friendly, 1);

  i_career* c = Make();
  c->Message(MSG_FRAME, nullptr);
  EXPECT_FALSE(std::filesystem::exists(data + "/career.dat"));  // the mission runs
  menu->page = ENDMENU_WIN;
  c->Message(MSG_FRAME, nullptr);
  c->Message(MSG_FRAME, nullptr);  // recorded once
  // The first mission opens the third, which becomes current.
  EXPECT_EQ(c->get_open_mask("anna"), 0x5u);
  EXPECT_EQ(c->get_done_mask("anna"), 0x1u);
  i_career* later = Make();
  const t_career_record r = Record(later);
  EXPECT_EQ(r.word[CAREER_WORD_CURRENT], 2u);
  EXPECT_EQ(r.word[16], 1u);  // flown
  EXPECT_EQ(r.word[17], 1u);  // won
  EXPECT_EQ(r.word[18], 0u);  // lost
  EXPECT_EQ(r.word[23], 4u);  // shots
  EXPECT_EQ(r.word[29], 2u);  // killing hits
  float rank = 0;
  std::memcpy(&rank, &r.word[CAREER_WORD_RANK], sizeof rank);
  EXPECT_FLOAT_EQ(rank, 0.2f);
  std::vector<t_career_stat> stats;
  later->get_statistics(&stats);
  ASSERT_EQ(stats.size(), 2u);  // one a side: the enemy's and the own side's
  EXPECT_EQ(stats[0].kind + stats[1].kind, 1u);
  EXPECT_EQ(stats[0].name, "TESTUNIT");
  EXPECT_EQ(stats[0].count, 1u);
  std::vector<t_career_rating> rating;
  later->get_rating(&rating);
  EXPECT_EQ(rating.back().score, 100 + 2 * 10);
  // A defeat counts as lost and opens nothing.
  menu->page = ENDMENU_DEFEAT;
  later->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(later->get_open_mask("anna"), 0x5u);
  EXPECT_EQ(later->get_done_mask("anna"), 0x1u);
  EXPECT_EQ(Record(later).word[18], 1u);
  EXPECT_NE(log.find("anna lost level03.ca (mission 3), 2 destroyed"), std::string::npos) << log;
}

// A state file the career cannot read (cut short, a count out of bounds or changed, another
// version, a trailing byte, over 1 MiB) is refused with a log line; the career starts fresh and
// leaves the file alone. It is never written over: the next result first keeps it under a name
// that says so, the first free of "career.dat.refused", "career.dat.refused-2" and on, and the
// log says where; every other player's progress stays in it.
TEST_F(CareerTest, ARefusedStateIsNeverWrittenOverButKeptAsideByTheNextResult) {
  SetPlayer("anna");
  t_career_state state = SmallState();
  state.players[0].name = "anna";
  t_career_player boris = state.players[0];
  boris.name = "boris";
  boris.done_mask = 0x7;
  state.players.push_back(boris);
  const std::string good = write_career_state(state);
  auto with_byte = [&](size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::string huge = good;
  huge[8] = '\xFF';
  huge[9] = '\xFF';
  const std::string oversized = good + std::string((1u << 20) + 1 - good.size(), '\0');
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)}, {"a huge player count", huge},
      {"a newer version", with_byte(4, 2)},           {"one trailing byte", good + "x"},
      {"one player fewer counted", with_byte(8, 1)},  {"over 1 MiB", oversized},
  };
  const std::string first_aside = data + "/career.dat.refused";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(data + "/career.dat", c.bytes);
    log.clear();
    auto* menu = new t_page_menu(man.get());
    man->AddToGroup(menu, nullptr);
    i_career* career = Make();
    EXPECT_NE(log.find("career.dat refused ("), std::string::npos) << log;
    EXPECT_EQ(career->get_open_mask("anna"), 1u);  // fresh
    EXPECT_EQ(career->get_done_mask("anna"), 0u);
    career->set_current(1);
    EXPECT_EQ(State(), c.bytes);
    menu->page = ENDMENU_WIN;
    career->Message(MSG_FRAME, nullptr);
    const std::string aside = first_aside + (n++ == 0 ? std::string() : "-" + std::to_string(n));
    EXPECT_EQ(test_support::read_file(aside), c.bytes);
    EXPECT_NE(log.find("career: the refused " + data + "/career.dat is kept as " + aside), std::string::npos) << log;
    EXPECT_EQ(Make()->get_done_mask("anna"), 0x2u);  // the current mission, set before, was won
    man->RemoveObject(menu, nullptr);
  }
  // Every name taken: the refused file stays where it is and the result is not recorded.
  for (int i = 1; i <= 100; ++i) {
    const std::string name = first_aside + (i == 1 ? std::string() : "-" + std::to_string(i));
    if (!std::filesystem::exists(name)) test_support::write_file(name, "taken");
  }
  test_support::write_file(data + "/career.dat", huge);
  log.clear();
  auto* menu = new t_page_menu(man.get());
  man->AddToGroup(menu, nullptr);
  i_career* c = Make();
  menu->page = ENDMENU_WIN;
  c->Message(MSG_FRAME, nullptr);
  EXPECT_EQ(State(), huge);
  EXPECT_NE(log.find("cannot be kept aside"), std::string::npos) << log;
  man->RemoveObject(menu, nullptr);
}

// The data folder comes from the environment's settings file, whose name comes from the program
// cache: a notebook world whose settings file names a data folder that is absolute or climbs out
// of the game folder has its career written in "data" of the game folder, never there.
TEST_F(CareerTest, ADataFolderOutsideTheGameFolderGivesWayToTheGamesOwn) {
  SetPlayer("anna");
  const std::string outside = test_support::make_temp_dir("elsewhere");
  const std::string climbing = data + "/../" + std::filesystem::relative(outside).string();
  std::filesystem::create_directories("data");
  for (const std::string& folder : {outside, climbing}) {
    SCOPED_TRACE(folder);
    test_support::write_file(data + "/far_env.pd", "{i_env:env;\n  data_folder = " + folder + ";\n}\n");
    man->RemoveObject(env, nullptr);
    env = CreateEnv(*man, data + "/far_env.pd", "");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->get_params()->data_folder, "data");
    i_career* c = Make();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->set_current(0), 0);
    EXPECT_FALSE(std::filesystem::exists(outside + "/career.dat"));
    EXPECT_TRUE(std::filesystem::exists("data/career.dat"));
    std::filesystem::remove("data/career.dat");
  }
}

// The file names come from the program cache: one that is absolute or climbs out of the data
// folder is neither read nor, by the notebook's Menu command (set_current), written.
TEST_F(CareerTest, ANameThatLeavesTheDataFolderIsNeitherReadNorWritten) {
  const std::string outside = test_support::make_relative_temp_dir("outside");
  test_support::write_file(outside + "/career.txt", CAREER);
  const std::string absolute = std::filesystem::absolute(outside + "/career.txt").string();
  struct {
    std::string file, state;
    uint32_t missions;
  } cases[] = {
      {"career.txt", "career.dat", 3},
      {"../" + outside + "/career.txt", "career.dat", 0},
      {"sub/../../" + outside + "/career.txt", "career.dat", 0},
      {absolute, "career.dat", 0},
      {"career.txt", "../" + outside + "/career.dat", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.state);
    auto* career = dynamic_cast<i_career*>(CreateWith(*man, "i_career:career" + std::to_string(++made),
                                                      t_stream_builder({"i_env:env"}).String(c.file).String(c.state)));
    ASSERT_NE(career, nullptr);
    career->Message(MSG_LINK, nullptr);
    EXPECT_EQ(Record(career).word[CAREER_WORD_MISSIONS], c.missions);
    EXPECT_EQ(career->set_current(1), c.missions ? 0 : 1);
    EXPECT_EQ(test_support::read_file(outside + "/career.txt"), CAREER);
    EXPECT_FALSE(std::filesystem::exists(outside + "/career.dat"));
  }
}

}  // namespace
