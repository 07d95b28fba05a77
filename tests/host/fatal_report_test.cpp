// The host's command line and the bytes of last_bug.txt, in-process; host_test.cpp starts real
// hosts for the paths from a command line to a report.
#include <gtest/gtest.h>

#include "host.h"

namespace {

TEST(FatalReportTest, ReportIsTheCodeInFourDigitsThenItsAdviceAndABlankLine) {
  struct {
    int32_t code;
    const char* report;
  } cases[] = {
      {0, "0000:  Error:\nUnknown error\n"},  // the one advice text without a line end of its own
      {7, "0007:  Error:\nProgram cache damaged, objects linked incorrectly.\n1 Re-install the game.\n\n"},
      {16, "0016:  Error:\nUnknown error code.\n\n"},
      {17, "0016:  Error:\nUnknown error code.\n\n"},
      {99, "0016:  Error:\nUnknown error code.\n\n"},
      {-3, "0016:  Error:\nUnknown error code.\n\n"},
      {INT32_MIN, "0016:  Error:\nUnknown error code.\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(host::FatalReport(c.code), c.report);
  }
  // Every advice but the first is whole lines: a first line and numbered hints.
  for (uint32_t code = 1; code <= 16; ++code) {
    SCOPED_TRACE(code);
    const std::string& text = host::FatalErrorText(code);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
  }
  EXPECT_EQ(&host::FatalErrorText(1000), &host::FatalErrorText(16));
}

TEST(FatalReportTest, CommandLineSplitsIntoStartSpecAndBinFolder) {
  struct {
    const char* line;
    const char* spec;
    const char* bin;
  } cases[] = {
      {"", host::DEFAULT_START_SPEC, host::DEFAULT_BIN_FOLDER},
      {"i_mark:mark", "i_mark:mark", host::DEFAULT_BIN_FOLDER},
      {" \ti_mark:mark \t, \tmods\t ,-p:x.ca", "i_mark:mark", "mods"},
      {",bin", "", "bin"},                     // an empty spec followed by more text stays empty
      {"i_mark:mark, ,x", "i_mark:mark", ""},  // so does an empty bin folder
      {"i_mark:mark,", "i_mark:mark", host::DEFAULT_BIN_FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const host::t_command_line line = host::SplitCommandLine(c.line);
    EXPECT_EQ(line.start_spec, c.spec);
    EXPECT_EQ(line.bin_folder, c.bin);
  }
}

}  // namespace
