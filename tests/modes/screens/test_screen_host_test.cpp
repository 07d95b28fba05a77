// The test screen in a real host: bin/core runs a world of the test screen and the stand-ins it
// draws through, a scripted user takes a picture of its third frame, and the picture matches the
// golden one. Run with CORE_WRITE_GOLDEN=1 to write the golden picture anew.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx_picture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "t_bin_reader.h"
#include "world_objects.h"

namespace {

const std::string GOLDEN = CORE_SOURCE_DIR "/tests/modes/data/screens/test_screen.bmp";

// A game folder whose world is the test screen at 320 x 136, five frames long.
std::string MakeWorld() {
  const std::string game = test_support::make_temp_dir("game"), bin = game + "/bin";
  test_support::copy_file(CORE_BIN_DIR "/modes.so", bin + "/modes.so");
  test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
  plat::t_image back(2, 2);
  back.pixels = {0xFF203048, 0xFF304860, 0xFF304860, 0xFF203048};
  EXPECT_TRUE(plat::write_bmp_file(game + "/back0.bmp", back));
  test_support::write_file(game + "/env.pd", "{i_env:env;\n}\n");
  h_objman man("", bin);
  for (const char* spec :
       {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_resman:resman", "i_env:env",
        "i_texman:texman", "i_effman:effman", "i_fastfont:fastfont", "i_text:text", "i_test:test"})
    EXPECT_NE(test_support::create(man, spec), nullptr) << spec;
  const std::string renderer_bytes = test_support::renderer_record(320, 136);
  const std::string window_bytes = test_support::window_record(0.025f, 5, 0.0f, 0, "test screen", 320, 136);
  EXPECT_NE(test_support::create(man, "i_renderman:renderman", &renderer_bytes), nullptr);
  EXPECT_NE(test_support::create(man, "i_window:window", &window_bytes), nullptr);
  EXPECT_EQ(man.SaveCache(game + "/test.ca", "i_window:window", nullptr), 0);
  test_support::write_file(game + "/user.script", "# the third frame\n[test.ca]\nwait 3\npicture shot.bmp\n");
  return game;
}

TEST(TestScreenHost, APictureOfItsFrameMatchesTheGoldenOne) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  const std::string game = MakeWorld();
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  const pid_t host = StartHost({"i_startmode:startmode, bin,-p:test.ca"}, game, game + "/err.txt");
  const int status = WaitHost(host, 60000);
  unsetenv("CORE_USER_SCRIPT");
  ASSERT_EQ(status, 0) << test_support::read_file(game + "/err.txt");
  const std::string shot = test_support::read_file(game + "/shot.bmp");
  ASSERT_FALSE(shot.empty());
  if (std::getenv("CORE_WRITE_GOLDEN")) test_support::write_file(GOLDEN, shot);
  // Compared whole; a picture is too large to print when it differs.
  EXPECT_TRUE(shot == test_support::read_file(GOLDEN)) << "the test screen's picture differs from " << GOLDEN;
}

}  // namespace
