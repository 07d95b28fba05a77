// The demo's text table (data/demo/data/texts.txt) holds every text the game shows by number (the
// main menu, the crew's messages on the dashboard, the encyclopedia and the missions the menu
// lists), so no screen of the demo shows a bare "#number".
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "screens/h_encyceff.h"
#include "temp_dir.h"

namespace {

// The table's texts by number: lines "<number><tab><text>".
std::map<int, std::string> DemoTexts() {
  std::map<int, std::string> texts;
  std::istringstream in(test_support::read_file(CORE_SOURCE_DIR "/data/demo/data/texts.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Name lines ("i_t34<tab>#1000") give objects their shown names, not numbered texts.
    if (line.find_first_not_of("0123456789") < tab) continue;
    texts[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return texts;
}

TEST(MenuDemoTextsTest, TheCreditsPagesTheHostsCheckBoxesAndTheCaptionsHaveTheirTexts) {
  const std::map<int, std::string> texts = DemoTexts();
  struct t_range {
    const char* what;
    int first, last;
  };
  // The credits cycle through twelve pages; the sound choices, the host's two options and the
  // network game's failure boxes; the polygon buttons' and the titles' captions.
  const t_range ranges[] = {{"credits page", 8000, 8011},
                            {"check box or failure box", 7600, 7607},
                            {"polygon button's caption", 9400, 9404},
                            {"screen title", 9414, 9418}};
  for (const t_range& r : ranges)
    for (int n = r.first; n <= r.last; ++n) {
      auto it = texts.find(n);
      ASSERT_NE(it, texts.end()) << r.what << " " << n;
      EXPECT_FALSE(it->second.empty()) << r.what << " " << n;
    }
}

// The crew's and the game's messages the units send to the message service (kind 2): a unit the
// player destroyed (19) or hit (20), the crew's vehicle hit (24), pierced (25) or holding (26),
// the hatches opened (34) and closed (35), the driver too fast over rough ground (37). The
// dashboard shows each by its number.
constexpr uint32_t CREW_MESSAGES[] = {19, 20, 24, 25, 26, 34, 35, 37};

// The numbers the shipped missions file names: each mission's title and brief.
std::vector<uint32_t> MissionTexts() {
  std::vector<uint32_t> out;
  const std::string file = test_support::read_file(CORE_SOURCE_DIR "/data/demo/data/miss_desc.pd");
  const std::regex mission(R"((\d+), [^,]+, [^,]+, (\d+);)");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), mission); it != std::sregex_iterator(); ++it) {
    out.push_back(static_cast<uint32_t>(std::stoul((*it)[1])));
    out.push_back(static_cast<uint32_t>(std::stoul((*it)[2])));
  }
  return out;
}

TEST(MenuDemoTextsTest, EveryNumberTheGameAsksForHasItsText) {
  const std::map<int, std::string> texts = DemoTexts();
  const std::vector<uint32_t> missions = MissionTexts();
  ASSERT_FALSE(missions.empty());
  struct t_asker {
    const char* what;
    std::vector<uint32_t> numbers;
  };
  const t_asker askers[] = {{"crew message", {std::begin(CREW_MESSAGES), std::end(CREW_MESSAGES)}},
                            {"encyclopedia", encyc_text_numbers()},
                            {"mission", missions}};
  for (const t_asker& asker : askers)
    for (uint32_t n : asker.numbers) {
      auto it = texts.find(static_cast<int>(n));
      EXPECT_TRUE(it != texts.end() && !it->second.empty()) << asker.what << " text " << n << " is not shipped";
    }
}

}  // namespace
