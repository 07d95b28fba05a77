// The missions editor's own program cache: shipped in data/demo/cache and made by the recipe
// below (run this test with CORE_WRITE_DEMO=1 to write it anew after a class changes what it
// saves), and run by the real host for its hundred frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../outside/world_fixture.h"
#include "host_fixture.h"

namespace {

const std::string EDITOR_CACHE = CORE_SOURCE_DIR "/data/demo/cache/missionseditor.ca";

// The editor's world: the editor in the groups the per-frame programs drive, a 640 x 480 renderer
// whose last frame goes to out/missionseditor.bmp, a headless window of 100 frames and the other
// thirteen objects the editor links.
void BuildEditorWorld(h_objman& man) {
  h_object* editor = CreateWith(man, "i_missionseditor:missionseditor");
  ASSERT_NE(editor, nullptr);
  man.AddToGroup(editor, "p_missioned");
  man.AddToGroup(editor, "r_missioned");
  ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(640, 480, 0, "out/missionseditor.bmp")), nullptr);
  t_stream_builder window({"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"});
  window.Float(0.025f).Dword(100).Float(0.0f).Dword(0).String("Missions Editor");
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
  for (const char* spec : {"i_timer:timer", "i_sysfont:sysfont", "i_texman:texman", "i_meshman:meshman", "i_text:text",
                           "i_effman:effman", "i_crossman:crossman", "i_resman:resman", "i_effprior:effprior",
                           "i_env:env", "i_treegen:treegen", "i_program:render", "i_program:physic"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
}

class MissionsEditorCacheTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
  }
};

TEST_F(MissionsEditorCacheTest, ShippedCacheIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made") + "/missionseditor.ca";
  {
    h_objman man("", bin);
    BuildEditorWorld(man);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  if (std::getenv("CORE_WRITE_DEMO")) {
    std::filesystem::create_directories(std::filesystem::path(EDITOR_CACHE).parent_path());
    test_support::copy_file(made, EDITOR_CACHE);
  }
  EXPECT_EQ(test_support::read_file(made), test_support::read_file(EDITOR_CACHE))
      << "data/demo/cache/missionseditor.ca is out of date: run this test with CORE_WRITE_DEMO=1";
}

TEST_F(MissionsEditorCacheTest, HostRunsTheEditorForItsHundredFrames) {
  std::filesystem::create_directories(game + "/cache");
  std::filesystem::create_directories(game + "/out");
  test_support::copy_file(EDITOR_CACHE, game + "/cache/missionseditor.ca");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:cache/missionseditor.ca"}), 0) << test_support::read_file(Err());
  // The renderer framed the editor's render group and wrote its last frame.
  EXPECT_FALSE(Read("out/missionseditor.bmp").empty());
}

}  // namespace
