// The script-block editor started by the host in a game folder with the shipped library.
#include "tool_fixture.h"

TEST_F(ToolTest, HostRunsTheScriptEditorOnTheShippedLibrary) {
  test_support::copy_file(CORE_BIN_DIR "/outside.so", game + "/bin/outside.so");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/scripts/scrblock.sb", game + "/data/scripts/scrblock.sb");
  const std::string library = test_support::read_file(Path("data/scripts/scrblock.sb"));
  ASSERT_FALSE(library.empty());
  // The headless user closes the editor; the library is read and left as it was.
  const t_tool_run run = RunHost({"i_script:script, bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("last_bug.txt")));
  EXPECT_EQ(test_support::read_file(Path("data/scripts/scrblock.sb")), library);
}
