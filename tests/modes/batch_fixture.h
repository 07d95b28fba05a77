// The batch builder's and the patch manager's tests: a game folder whose bin holds the host
// itself (works start "bin\core.exe"), the modes module and, for generation, the outside and
// lands modules.
#pragma once

#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "h_objman.h"
#include "tool_fixture.h"

class BatchTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    test_support::copy_host(game + "/bin");
    for (const char* m : {"outside.so", "lands.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
  }

  // Runs the game folder's own host.
  t_tool_run RunGame(const std::vector<std::string>& args, const std::string& input = "") {
    return RunHost(args, input, game + "/bin/core");
  }

  // Runs the builder on a work file written into the game folder.
  t_tool_run RunWorks(const std::string& works, const std::string& options = "-b:works.pd") {
    test_support::write_file(Path("works.pd"), works);
    return RunGame({"i_batchbuild:batchbuild, bin, " + options});
  }

  // A level world saved as level.ca with the run object "i_window:window": scheduler, random,
  // environment (a 64-cell map read from env.pd), textures, height generator, terrain and a
  // window that would run 50 frames.
  void SaveLevel(const std::string& file = "level.ca") {
    test_support::write_file(Path("env.pd"), "{i_env:env;\n  map_size = 64;\n}\n");
    h_objman man("", game + "/bin");
    for (const char* spec : {"i_generprior:generprior", "i_random:random", "i_env:env", "i_texman:texman",
                             "i_landgen:landgen", "i_landman:landman"})
      ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 50, 0)), nullptr);
    ASSERT_EQ(man.SaveCache(Path(file), "i_window:window", nullptr), 0);
  }
};
