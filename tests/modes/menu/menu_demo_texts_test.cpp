// The demo's text table (data/demo/data/texts.txt) holds every text the main menu shows by
// number, so no screen of the demo shows a bare "#number".
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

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

}  // namespace
