// The scripted user's file: the waits for what another host writes ("until") beside the other
// actions of a section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/user_script.h"

namespace {

using outside::t_user_action;

// Script text is parsed in memory: a section header, the line under test and, in the first test, a
// closing wait that shows parsing goes on after an until line. A line that lacks its file gives a
// problem and no action.
TEST(UserScript, UntilNamesAFileAndTheTextItMustHold) {
  struct t_case {
    const char* line;
    const char* file;
    const char* awaited;
  };
  // The first space ends the file name; the run of three spaces is dropped, while those inside
  // "Create player pc_beta" stay. With no text after the file, awaited is empty.
  const t_case cases[] = {
      {"until run.log Create player pc_beta", "run.log", "Create player pc_beta"},
      {"until ../beta/run.log   load_techn()", "../beta/run.log", "load_techn()"},
      {"until out\\beta.bmp", "out\\beta.bmp", ""},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> problems;
    const std::vector<t_user_action> actions =
        outside::ParseUserScript(std::string("[menu.ca]\n") + c.line + "\nwait 2\n", "cache\\menu.ca", &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].kind, t_user_action::UNTIL);
    EXPECT_FALSE(actions[0].is_dialog());
    EXPECT_EQ(actions[0].text, c.file);
    EXPECT_EQ(actions[0].awaited, c.awaited);
    EXPECT_EQ(actions[1].kind, t_user_action::WAIT);
  }
}

TEST(UserScript, UntilWithoutAFileIsSkippedWithAProblem) {
  std::vector<std::string> problems;
  EXPECT_TRUE(outside::ParseUserScript("[*]\nuntil\n", "cache\\menu.ca", &problems).empty());
  // Comparing the whole vector also pins that the line is reported once.
  EXPECT_EQ(problems, std::vector<std::string>{"user script: cannot read \"until\""});
}

}  // namespace
