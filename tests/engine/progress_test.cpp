// The progress lines of long steps: their text, and that they come only once the interval has
// passed, to standard error and to the owner's log alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress.h"

namespace {

TEST(ProgressTest, LinesSayTheShareDoneAndTheTimeLeft) {
  // The time left is elapsed * (1 - done) / done, so 3 s at 25% gives 3 * 0.75 / 0.25 = 9 s. A
  // share of 0 has no rate to project from, so the line gives the elapsed time instead. Shares
  // outside 0 to 1 are clamped: -1 reads as 0%, 2 as 100%.
  struct t_case {
    double done, elapsed;
    const char* line;
  } const cases[] = {
      {0.25, 3.0, "radiosity: 25% done, about 9 s left"}, {0.5, 10.0, "radiosity: 50% done, about 10 s left"},
      {1.0, 7.0, "radiosity: 100% done, about 0 s left"}, {0.0, 4.0, "radiosity: 0% done after 4 s"},
      {-1.0, 4.0, "radiosity: 0% done after 4 s"},        {2.0, 4.0, "radiosity: 100% done, about 0 s left"},
  };
  for (const t_case& c : cases) EXPECT_EQ(t_progress::line("radiosity", c.done, c.elapsed), c.line);
}

TEST(ProgressTest, AStepShorterThanTheIntervalSaysNothing) {
  std::vector<std::string> logged;
  testing::internal::CaptureStderr();
  {
    t_progress quiet("quick", [&](const std::string& l) { logged.push_back(l); });
    for (int i = 0; i < 100; ++i) quiet.update(i / 100.0);
    EXPECT_EQ(quiet.lines(), 0u);
    // An interval of 0 makes each update due at once, so two updates give two lines.
    t_progress every(
        "long", [&](const std::string& l) { logged.push_back(l); }, 0.0);
    every.update(0.5);
    every.update(0.75);
    EXPECT_EQ(every.lines(), 2u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(logged.size(), 2u);
  // rfind from position 0 tests for a prefix; the seconds after it depend on the real clock.
  EXPECT_EQ(logged[0].rfind("long: 50% done, about ", 0), 0u) << logged[0];
  EXPECT_NE(err.find("core: " + logged[0] + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("core: " + logged[1] + "\n"), std::string::npos) << err;
}

}  // namespace
