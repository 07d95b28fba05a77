// The program editor as the host's default start object, in a game folder.
#include "tool_fixture.h"

TEST_F(ToolTest, HostWithoutArgumentsOpensTheProgramEditor) {
  test_support::copy_file(CORE_BIN_DIR "/outside.so", game + "/bin/outside.so");
  // The headless user closes the editor's window; nothing was changed, so nothing is asked.
  const t_tool_run run = RunHost({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("last_bug.txt")));
}
