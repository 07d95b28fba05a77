// The renderer stand-in: its device, the reset and frames its render groups receive from the
// window's frames, a lost and reset device, its slots, the snapshot, and the texture manager's
// device textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gfx.h"
#include "gfx_picture.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "world_fixture.h"
#include "worldprobe.h"

namespace {

std::vector<std::string> Without(const std::vector<std::string>& journal, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& l : journal)
    if (l.find(" " + kind) == std::string::npos) out.push_back(l);
  return out;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_adapter();
    man = std::make_unique<h_objman>("", MakeWorldBin());
    CreateServices(*man);
    window = dynamic_cast<i_window*>(CreateWith(*man, "i_window:window", WindowStream(0.025f, 3, 0)));
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    man.reset();
    plat::reset_adapter();
  }

  i_renderman* Renderer(const t_stream_builder& stream = RendererStream(64, 48)) {
    return dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", stream));
  }
  i_worldprobe* Probe(const std::string& instance, const std::string& render_group) {
    t_probe_params p;
    p.render_group = render_group;
    return dynamic_cast<i_worldprobe*>(CreateWith(*man, "i_worldprobe:" + instance, p.Stream()));
  }
  int32_t Run() { return window->Message(MSG_RUN, nullptr); }

  std::unique_ptr<h_objman> man;
  i_window* window = nullptr;
};

TEST_F(RendererTest, AGroupIsResetOnceBeforeItsFirstFrameThenDrawsEveryFrame) {
  i_renderman* r = Renderer();
  ASSERT_NE(r, nullptr);
  i_worldprobe* a = Probe("a", "r_main");
  Probe("b", "r_main");
  ASSERT_NE(a, nullptr);
  a->clear_journal();
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Without(a->journal(), "window"), (std::vector<std::string>{"a reset", "b reset", "a frame", "b frame",
                                                                       "a frame", "b frame", "a frame", "b frame"}));
  EXPECT_EQ(r->get_frames(), 3u);
  EXPECT_EQ(r->get_groups(), std::vector<std::string>{"r_main"});

  // Lost: the groups hear of it and no frame is drawn; reset: the next frame resets them first.
  a->clear_journal();
  r->lose_device();
  EXPECT_FALSE(r->is_device_ready());
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Without(a->journal(), "window"), (std::vector<std::string>{"a lost", "b lost"}));
  EXPECT_EQ(r->get_frames(), 3u);
  a->clear_journal();
  ASSERT_EQ(r->reset_device(), 0);
  ASSERT_EQ(Run(), 0);
  const auto seen = Without(a->journal(), "window");
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0], "a reset");
  EXPECT_EQ(seen[1], "b reset");
  EXPECT_EQ(r->get_frames(), 6u);
}

// The member list is kept between frames: one that joins is reset before its first frame and
// the others are not reset again; one that leaves the group is drawn no more.
TEST_F(RendererTest, MembersJoiningAndLeavingBetweenFrames) {
  i_renderman* r = Renderer();
  ASSERT_NE(r, nullptr);
  i_worldprobe* a = Probe("a", "r_main");
  i_worldprobe* b = Probe("b", "r_main");
  ASSERT_NE(b, nullptr);
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  ASSERT_EQ(Run(), 0);
  i_worldprobe* c = Probe("c", "r_main");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Message(MSG_LINK, nullptr), 0);
  ASSERT_EQ(man->RemoveObject(b, "r_main"), 0);
  a->clear_journal();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Without(a->journal(), "window"),
            (std::vector<std::string>{"c reset", "a frame", "c frame", "a frame", "c frame", "a frame", "c frame"}));
  EXPECT_EQ(r->get_frames(), 6u);
}

TEST_F(RendererTest, TheSlotsServeTheDeviceItsTargetAndItsStates) {
  i_renderman* r = Renderer(RendererStream(64, 48, plat::FMT_A8R8G8B8));
  ASSERT_NE(r, nullptr);
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  plat::t_device* d = r->add_group(nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(r->get_groups().empty());
  plat::t_surface_desc desc;
  ASSERT_EQ(r->get_target_desc(&desc), 0);
  EXPECT_EQ(desc.width, 64u);
  EXPECT_EQ(desc.height, 48u);
  t_render_mode mode;
  mode.format = plat::FMT_DXT1;
  ASSERT_EQ(r->get_display_mode(&mode), 0);
  EXPECT_EQ(mode.format, uint32_t(plat::FMT_A8R8G8B8));

  EXPECT_EQ(r->set_render_state(plat::RS_TEXTURE_FACTOR, 0xFFFFFFFF), 0);
  uint32_t v = 0;
  d->get_render_state(plat::RS_TEXTURE_FACTOR, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(r->clear(7, 0xFF00FF00, 1.0f, 0), 0);
  EXPECT_EQ(d->target().at(5, 5), 0xFF00FF00u);
  EXPECT_EQ(r->set_color(0, 0xFF000000), 0);
  EXPECT_EQ(r->get_color(), 0xFF000000u);
  EXPECT_EQ(r->show_loading_text(6800), 0);
  EXPECT_EQ(r->get_loading_text(), 6800);

  // Drawing through the renderer: a line list from the caller's memory in pixel coordinates.
  struct t_v {
    float x, y, z, rhw;
    uint32_t c;
  } line[2] = {{0, 10.5f, 0.5f, 1, 0xFFFF0000}, {64, 10.5f, 0.5f, 1, 0xFFFF0000}};
  d->set_fvf(plat::FVF_XYZRHW | plat::FVF_DIFFUSE);
  d->set_render_state(plat::RS_LIGHTING, 0);
  d->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
  EXPECT_EQ(r->draw_primitive_up(plat::PT_LINE_LIST, 1, line, sizeof(t_v), nullptr), 0);
  EXPECT_EQ(d->target().at(30, 10), 0xFFFF0000u);
  EXPECT_EQ(r->draw_primitive(plat::PT_TRIANGLE_LIST, 0, 1, nullptr), 1);  // no stream source
  EXPECT_EQ(r->get_draw_count(), 2u);
  EXPECT_EQ(r->get_device_log().back(), "draw_primitive(4, 0, 1) refused: no stream source");
}

TEST_F(RendererTest, NoGraphicsMeansNoDeviceAndNoFrames) {
  plat::set_graphics_available(false);
  i_renderman* r = Renderer();
  i_worldprobe* a = Probe("a", "r_main");
  a->clear_journal();
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  EXPECT_EQ(r->add_group(nullptr, nullptr), nullptr);
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(Without(a->journal(), "window").empty());
  EXPECT_EQ(r->get_frame(), nullptr);
  EXPECT_EQ(r->clear(7, 0, 1.0f, 0), 1);
}

TEST_F(RendererTest, TheSnapshotHoldsTheLastFrameAndTheCacheKeepsTheParameters) {
  const std::string path = test_support::make_relative_temp_dir("snap") + "/last.bmp";
  i_renderman* r = Renderer(RendererStream(32, 16, 0, path));
  ASSERT_NE(r, nullptr);
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  r->set_color(0, 0xFF123456);
  ASSERT_EQ(Run(), 0);
  ASSERT_NE(r->get_frame(), nullptr);
  EXPECT_EQ(r->get_frame()->at(0, 0), 0xFF123456u);
  const std::string cache = test_support::make_temp_dir("cache") + "/world.ca";
  ASSERT_EQ(man->SaveCache(cache, "i_window:window", nullptr), 0);
  man.reset();  // the world goes: the snapshot is written
  plat::t_picture p;
  ASSERT_TRUE(plat::read_picture_file(path, p));
  EXPECT_EQ(p.width, 32u);
  EXPECT_EQ(p.height, 16u);
  EXPECT_EQ(p.texels[0], 0x56);

  h_objman again("", MakeWorldBin());
  ASSERT_EQ(again.LoadCache(cache, nullptr, false, nullptr), 0);
  h_object* o = nullptr;
  ASSERT_EQ(again.FindObject("i_renderman:renderman", &o), 0);
  auto* loaded = dynamic_cast<i_renderman*>(o);
  ASSERT_NE(loaded, nullptr);
  plat::t_surface_desc desc;
  loaded->get_target_desc(&desc);
  EXPECT_EQ(desc.width, 32u);
  EXPECT_EQ(desc.height, 16u);
}

// The snapshot's path comes from the cache: one that is absolute or climbs out of the game folder
// is refused, and one that cannot be written is said; each with a line on standard error.
TEST_F(RendererTest, ASnapshotOutsideTheGameFolderOrUnwritableIsRefusedAndSaid) {
  const std::string outside = test_support::make_temp_dir("outside") + "/victim.bmp";
  test_support::write_file(outside, "keep");
  struct t_case {
    std::string snapshot;
    std::string notice;
  } const cases[] = {
      {outside, "core: renderman: the \"Snapshot\" path " + outside + " is absolute or leaves the game folder"},
      {"sub/../../victim.bmp", "core: renderman: the \"Snapshot\" path sub/../../victim.bmp is absolute"},
      {"no/such/folder/last.bmp", "core: renderman: the snapshot no/such/folder/last.bmp cannot be written"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.snapshot);
    SetUp();
    ASSERT_NE(Renderer(RendererStream(32, 16, 0, c.snapshot)), nullptr);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    ASSERT_EQ(Run(), 0);
    testing::internal::CaptureStderr();
    man.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.notice), std::string::npos) << err;
  }
  EXPECT_EQ(test_support::read_file(outside), "keep");
}

// A side the stream brings outside 1 to 8192 takes the default size; the other side stays.
TEST_F(RendererTest, ASideOutsideTheDevicesRangeTakesTheDefault) {
  struct t_case {
    uint32_t width, height, want_width, want_height;
  };
  const t_case cases[] = {{0, 48, 640, 48}, {9000, 48, 640, 48}, {64, 0, 64, 480}, {8192, 1, 8192, 1}};
  int n = 0;
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    auto* r = dynamic_cast<i_renderman*>(
        CreateWith(*man, "i_renderman:r" + std::to_string(n++), RendererStream(c.width, c.height)));
    ASSERT_NE(r, nullptr);
    plat::t_surface_desc desc;
    ASSERT_EQ(r->get_target_desc(&desc), 0);
    EXPECT_EQ(desc.width, c.want_width);
    EXPECT_EQ(desc.height, c.want_height);
  }
}

TEST_F(RendererTest, TheTextureManagerHandsOutDeviceTexturesThatFollowItsTexels) {
  i_renderman* r = Renderer();
  auto* tex = dynamic_cast<i_texman*>(CreateWith(*man, "i_texman:texman"));
  ASSERT_NE(tex, nullptr);
  man->Broadcast(MSG_LINK, nullptr, nullptr);
  const int32_t h = tex->create_texture("made", 0, 0, 1);
  ASSERT_NE(h, 0);
  auto* dt = static_cast<plat::t_texture*>(tex->get_texture(h));
  ASSERT_NE(dt, nullptr);
  plat::t_surface_desc desc;
  dt->get_level_desc(0, &desc);
  t_texture_desc info;
  tex->get_info(h, &info, 0);
  EXPECT_EQ(desc.width, info.width);
  EXPECT_EQ(desc.format, uint32_t(plat::FMT_X8R8G8B8));
  // New texels reach the device texture on the next use.
  int32_t pitch = 0;
  auto* texels = static_cast<uint8_t*>(tex->lock(h, 0, &pitch, 0, nullptr));
  ASSERT_NE(texels, nullptr);
  texels[0] = 0x11;
  tex->unlock(h, 0);
  ASSERT_EQ(tex->set_texture(h, 0), 0);
  plat::t_locked_rect lr;
  ASSERT_EQ(dt->lock_rect(0, &lr, nullptr, plat::LOCK_READ_ONLY), plat::GFX_OK);
  EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0x11);
  dt->unlock_rect(0);
  const auto log = r->get_device_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "set_texture(0, tex1)"), log.end());
}

// The shipped pictures' alpha reaches the device through the texture manager: the menu's frame
// sprite (35) shows the mission's brief picture through its middle, and a map symbol is cut out
// by the map view's alpha test, so the map shows at its corners.
class TextureAlphaTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    renderer = Renderer(RendererStream(W, H));
    ASSERT_NE(renderer, nullptr);
    texman = dynamic_cast<i_texman*>(CreateWith(*man, "i_texman:texman"));
    ASSERT_NE(texman, nullptr);
    man->Broadcast(MSG_LINK, nullptr, nullptr);
    device = renderer->add_group(nullptr, nullptr);
    ASSERT_NE(device, nullptr);
    device->clear(0, nullptr, plat::CLEAR_TARGET, UNDER, 1.0f, 0);
  }
  // A shipped picture through the texture manager.
  int32_t Shipped(const std::string& name) {
    return texman->load_texture(std::string(CORE_SOURCE_DIR) + "/data/demo/" + name, 0, 1);
  }
  uint32_t Pixel(int32_t x, int32_t y) { return device->target().pixels[size_t(y) * W + size_t(x)] & 0xFFFFFFu; }

  static constexpr int32_t W = 128, H = 96;
  static constexpr uint32_t UNDER = 0xFF3080C0u;  // what lies under: the brief picture, the map
  i_renderman* renderer = nullptr;
  i_texman* texman = nullptr;
  plat::t_device* device = nullptr;
};

TEST_F(TextureAlphaTest, TheFrameSpriteShowsThePictureUnderItsMiddleAndItsRimOverIt) {
  const int32_t frame = Shipped("menu_35.bmp");
  ASSERT_NE(frame, 0);
  t_texture_desc desc;
  ASSERT_EQ(texman->get_info(frame, &desc, 0), 0);
  EXPECT_EQ(desc.format, TF_A8R8G8B8);
  plat::t_sprite* sprite = nullptr;
  ASSERT_EQ(plat::create_sprite(device, &sprite), plat::GFX_OK);
  // Drawn over the whole target as the menu draws its sprites: scaled, alpha blended.
  float m[16] = {};
  m[0] = float(W) / float(desc.width), m[5] = float(H) / float(desc.height), m[10] = 1, m[15] = 1;
  ASSERT_EQ(sprite->begin(plat::SPRITE_ALPHA_BLEND), plat::GFX_OK);
  sprite->set_transform(m);
  sprite->draw(static_cast<plat::t_texture*>(texman->get_texture(frame)), nullptr, nullptr, nullptr, 0xFFFFFFFFu);
  sprite->end();
  sprite->release();
  EXPECT_EQ(Pixel(W / 2, H / 2), UNDER & 0xFFFFFFu) << "the middle hides the picture";
  EXPECT_EQ(Pixel(W / 4, H / 3), UNDER & 0xFFFFFFu);
  EXPECT_NE(Pixel(0, 0), UNDER & 0xFFFFFFu) << "the rim is not drawn";
  EXPECT_NE(Pixel(W - 1, H / 2), UNDER & 0xFFFFFFu);
}

TEST_F(TextureAlphaTest, AMapSymbolIsCutOutByTheAlphaTestAndTheMapShowsAtItsCorners) {
  const int32_t symbols = Shipped("me.bmp");
  ASSERT_NE(symbols, 0);
  ASSERT_EQ(texman->set_texture(symbols, 0), 0);
  // The map view's symbol state: the texture's colour and alpha, alpha test GREATER 160.
  device->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  device->set_texture_stage_state(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
  device->set_render_state(plat::RS_LIGHTING, 0);
  device->set_render_state(plat::RS_Z_ENABLE, 0);
  device->set_render_state(plat::RS_CULL_MODE, plat::CULL_NONE);
  device->set_render_state(plat::RS_ALPHA_TEST, 1);
  device->set_render_state(plat::RS_ALPHA_REF, 160);
  device->set_render_state(plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
  device->set_fvf(plat::FVF_XYZRHW | plat::FVF_TEX1);
  // The tank's cell (column 0, row 3 of 8 x 8) over 64 x 64 pixels from (32, 16).
  struct t_screen_vertex {
    float x, y, z, rhw, u, v;
  };
  const float u0 = 0, u1 = 0.125f, v0 = 0.375f, v1 = 0.5f;
  const t_screen_vertex quad[6] = {{32, 16, 0.5f, 1, u0, v0}, {96, 16, 0.5f, 1, u1, v0}, {32, 80, 0.5f, 1, u0, v1},
                                   {32, 80, 0.5f, 1, u0, v1}, {96, 16, 0.5f, 1, u1, v0}, {96, 80, 0.5f, 1, u1, v1}};
  ASSERT_EQ(device->draw_primitive_up(plat::PT_TRIANGLE_LIST, 2, quad, sizeof(t_screen_vertex)), plat::GFX_OK);
  for (const auto& [x, y] : {std::pair{33, 17}, {94, 17}, {33, 78}, {94, 78}})
    EXPECT_EQ(Pixel(x, y), UNDER & 0xFFFFFFu) << "corner (" << x << ", " << y << ") hides the map";
  EXPECT_NE(Pixel(64, 56), UNDER & 0xFFFFFFu) << "the tank is not drawn";
}

}  // namespace
