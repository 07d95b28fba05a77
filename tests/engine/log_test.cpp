// The diagnostics sink: off by default, lines with their source when a sink is set, and the
// object manager's log going there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "h_objman.h"
#include "log.h"
#include "temp_dir.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
  }
  void TearDown() override { core::SetLogSink({}); }
  std::vector<std::string> m_lines;
};

TEST_F(LogTest, LinesCarryTheirSource) {
  EXPECT_TRUE(core::LogEnabled());
  core::LogLine("i_env:env", "grid cache: damaged record height");
  core::LogLine("", "bare");
  EXPECT_EQ(m_lines, (std::vector<std::string>{"i_env:env: grid cache: damaged record height", "bare"}));
  core::SetLogSink({});
  EXPECT_FALSE(core::LogEnabled());
  core::LogLine("x", "dropped");
  EXPECT_EQ(m_lines.size(), 2u);
}

TEST_F(LogTest, ObjectLogGoesToTheSinkAndStillAnswersOne) {
  h_objman objman("", test_support::make_temp_dir("bin"));
  EXPECT_EQ(objman.Log("hello", &objman, 0), 1);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"i_objman:obj_man: hello"}));
}

}  // namespace
