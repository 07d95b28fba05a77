// The adapter: headless defaults, an injected adapter enumerated as given, and no graphics.
#include <gtest/gtest.h>

#include "gfx.h"

using namespace plat;

namespace {

// The adapter settings outlive a single test, so they are restored in a destructor, which also
// runs when a failed ASSERT leaves the test early.
struct t_adapter_guard {
  ~t_adapter_guard() { reset_adapter(); }
};

// Every mode of one format, in enumeration order.
std::vector<t_adapter_mode> ModesOf(t_graphics* g, uint32_t format) {
  std::vector<t_adapter_mode> out;
  const uint32_t n = g->get_adapter_mode_count(0, format);
  for (uint32_t i = 0; i < n; ++i) {
    t_adapter_mode m;
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // list.
    EXPECT_EQ(g->enum_adapter_modes(0, format, i, &m), GFX_OK);
    out.push_back(m);
  }
  // The index equal to the count is the first one past the end and must be refused. For a format
  // without modes that is index 0, so an empty list is checked as well.
  t_adapter_mode past;
  EXPECT_EQ(g->enum_adapter_modes(0, format, n, &past), GFX_ERR_INVALID_CALL);
  return out;
}

TEST(GfxAdapterTest, TheHeadlessDefaultsListTheirModesDepthsAndCaps) {
  t_adapter_guard guard;
  t_graphics* g = create_graphics(GFX_SDK_VERSION);
  ASSERT_NE(g, nullptr);
  t_adapter_identifier id;
  ASSERT_EQ(g->get_adapter_identifier(0, 0, &id), GFX_OK);
  EXPECT_EQ(id.description, "Headless raster device");
  EXPECT_EQ(g->get_adapter_identifier(1, 0, &id), GFX_ERR_INVALID_CALL);

  const auto x8 = ModesOf(g, FMT_X8R8G8B8);
  ASSERT_EQ(x8.size(), 5u);
  EXPECT_EQ(x8[2].width, 1024u);
  EXPECT_EQ(x8[2].height, 768u);
  EXPECT_EQ(x8[2].refresh, 60u);
  EXPECT_EQ(x8[2].format, FMT_X8R8G8B8);
  EXPECT_EQ(ModesOf(g, FMT_R5G6B5).size(), 5u);
  EXPECT_TRUE(ModesOf(g, FMT_X1R5G5B5).empty());
  EXPECT_TRUE(ModesOf(g, FMT_A2R10G10B10).empty());

  // The depth list in its order: D24S8, D24X8, D32, D15S1, D24X4S4, D16.
  const uint32_t depths[] = {FMT_D24S8, FMT_D24X8, FMT_D32, FMT_D15S1, FMT_D24X4S4, FMT_D16};
  // Each entry belongs to the depth format at the same index above: D24S8, D24X8 and D16 match,
  // the other three do not.
  const bool matches[] = {true, true, false, false, false, true};
  for (size_t i = 0; i < std::size(depths); ++i)
    EXPECT_EQ(g->check_depth_stencil_match(0, DEVICE_HARDWARE, FMT_X8R8G8B8, FMT_X8R8G8B8, depths[i]) == GFX_OK,
              matches[i])
        << depths[i];
  EXPECT_EQ(g->check_device_multisample_type(0, DEVICE_HARDWARE, FMT_X8R8G8B8, 0, MULTISAMPLE_NONE, nullptr), GFX_OK);
  EXPECT_EQ(g->check_device_multisample_type(0, DEVICE_HARDWARE, FMT_X8R8G8B8, 0, MULTISAMPLE_NONMASKABLE, nullptr),
            GFX_OK);
  // Error codes are negative, so this accepts any failure and does not tie the test to one code.
  EXPECT_LT(g->check_device_multisample_type(0, DEVICE_HARDWARE, FMT_X8R8G8B8, 0, MULTISAMPLE_2_SAMPLES, nullptr), 0);

  t_device_caps caps;
  ASSERT_EQ(g->get_device_caps(0, DEVICE_HARDWARE, &caps), GFX_OK);
  // The version is in the low sixteen bits, where 0x0200 means 2.0; the mask drops the upper half
  // before comparing.
  EXPECT_EQ(caps.pixel_shader_version & 0xFFFF, 0x0200u);
  EXPECT_EQ(caps.vertex_shader_version & 0xFFFF, 0x0200u);
  EXPECT_NE(caps.texture_caps & TEXTURE_CAPS_CUBEMAP, 0u);
  // These are lower limits, so an adapter that offers more still passes.
  EXPECT_GE(caps.max_texture_blend_stages, 6u);
  EXPECT_GE(caps.max_simultaneous_textures, 4u);
  EXPECT_GE(caps.num_simultaneous_rts, 2u);
  // release() returns the references that are left, so 0 shows that nothing above kept the root
  // object alive.
  EXPECT_EQ(g->release(), 0u);
}

TEST(GfxAdapterTest, AnInjectedAdapterIsEnumeratedAsGiven) {
  t_adapter_guard guard;
  t_adapter a;
  a.description = "Test card";
  // R5G6B5 only, in an order of its own.
  a.modes = {{800, 600, 75, FMT_R5G6B5}, {640, 480, 60, FMT_R5G6B5}, {800, 600, 60, FMT_R5G6B5}};
  // Only the pairs listed here are granted. D24S8 and the nonmaskable type, which the headless
  // defaults accept, must be refused further down because they are missing from these lists.
  a.depth_matches = {{FMT_R5G6B5, FMT_D16}};
  a.multisample = {{FMT_R5G6B5, MULTISAMPLE_2_SAMPLES}};
  a.caps.max_simultaneous_textures = 1;
  set_adapter(a);

  t_graphics* g = create_graphics(GFX_SDK_VERSION);
  ASSERT_NE(g, nullptr);
  set_adapter(t_adapter{});  // a root object keeps the adapter it was made with
  t_adapter_identifier id;
  g->get_adapter_identifier(0, 0, &id);
  EXPECT_EQ(id.description, "Test card");
  EXPECT_TRUE(ModesOf(g, FMT_X8R8G8B8).empty());
  const auto modes = ModesOf(g, FMT_R5G6B5);
  ASSERT_EQ(modes.size(), 3u);
  // The 75 Hz mode comes first and 640 wide second, as given; sorting by size or refresh rate
  // would break this.
  EXPECT_EQ(modes[0].refresh, 75u);
  EXPECT_EQ(modes[1].width, 640u);
  EXPECT_EQ(g->check_depth_stencil_match(0, DEVICE_HARDWARE, FMT_R5G6B5, FMT_R5G6B5, FMT_D16), GFX_OK);
  EXPECT_LT(g->check_depth_stencil_match(0, DEVICE_HARDWARE, FMT_R5G6B5, FMT_R5G6B5, FMT_D24S8), 0);
  // The headless defaults refuse two samples, so success here shows that the answer comes from the
  // injected list.
  EXPECT_EQ(g->check_device_multisample_type(0, DEVICE_HARDWARE, FMT_R5G6B5, 0, MULTISAMPLE_2_SAMPLES, nullptr),
            GFX_OK);
  EXPECT_LT(g->check_device_multisample_type(0, DEVICE_HARDWARE, FMT_R5G6B5, 0, MULTISAMPLE_NONMASKABLE, nullptr), 0);
  t_device_caps caps;
  g->get_device_caps(0, DEVICE_HARDWARE, &caps);
  EXPECT_EQ(caps.max_simultaneous_textures, 1u);
  g->release();
}

TEST(GfxAdapterTest, NoGraphicsMakesCreationFail) {
  t_adapter_guard guard;
  set_graphics_available(false);
  EXPECT_EQ(create_graphics(GFX_SDK_VERSION), nullptr);
  // Resetting the adapter also makes graphics available again; without it the creation with the
  // right version below would fail too.
  reset_adapter();
  EXPECT_EQ(create_graphics(31), nullptr);  // another runtime version is not ours
  // The right version succeeds under the same settings, so the null just above is due to the
  // version number alone.
  t_graphics* g = create_graphics(GFX_SDK_VERSION);
  ASSERT_NE(g, nullptr);
  g->release();
}

}  // namespace
