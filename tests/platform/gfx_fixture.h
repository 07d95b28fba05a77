// A headless device of 64 x 48 for the graphics tests, with helpers for the pictures they draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx.h"
#include "gfx_picture.h"
#include "t_math.h"

namespace gfx_test {

using namespace plat;

// These dimensions size the device's target, the projection in ScreenTransforms and the picture
// CheckGolden accepts, so changing them invalidates the stored golden bitmaps.
constexpr uint32_t WIDTH = 64, HEIGHT = 48;
constexpr uint32_t CLEAR_COLOR = 0xFF101010;

// Position and one pair of texture coordinates: the unit quad of the in-game screens.
struct t_pos_tex {
  // The layout must match the elements declared in DrawFactorQuad: u starts at byte 12, and the
  // stride is 20.
  float x, y, z, u, v;
};
// Position and colour.
struct t_pos_color {
  float x, y, z;
  uint32_t color;
};

// A test normally calls ScreenTransforms and QuadWorld before DrawFactorQuad, then reads the
// target through Pixel, Count or CheckGolden.
class GfxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_adapter();
    graphics = create_graphics(GFX_SDK_VERSION);
    ASSERT_NE(graphics, nullptr);
    t_present_params p;
    p.width = WIDTH;
    p.height = HEIGHT;
    ASSERT_EQ(graphics->create_device(0, DEVICE_HARDWARE, nullptr, 0, &p, &device), GFX_OK);
    device->set_render_state(RS_LIGHTING, 0);
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, CLEAR_COLOR, 1.0f, 0);
    // Emptied last, so the setup's own calls are not left in the log a test looks at.
    device->clear_log();
  }
  void TearDown() override {
    gfx_fail_creates(0);
    gfx_fail_locks(0);
    // Newest first, and all before the device. The null checks below matter because TearDown also
    // runs after a failed assertion in SetUp.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->release();
    if (device) device->release();
    if (graphics) graphics->release();
  }

  // A texture of the given texels (0xAARRGGBB, rows from the top).
  t_texture* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels, uint32_t pool = POOL_MANAGED) {
    t_texture* t = nullptr;
    EXPECT_EQ(device->create_texture(w, h, 1, 0, FMT_A8R8G8B8, pool, &t), GFX_OK);
    t_locked_rect r;
    EXPECT_EQ(t->lock_rect(0, &r, nullptr, 0), GFX_OK);
    // Copied row by row because the pitch may exceed w * 4; texels must hold at least w * h
    // values.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch, &texels[y * w], w * 4);
    t->unlock_rect(0);
    return Own(t);
  }

  template <class T>
  t_vertex_buffer* MakeBuffer(const std::vector<T>& vertices, uint32_t pool = POOL_MANAGED) {
    t_vertex_buffer* vb = nullptr;
    const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(T));
    EXPECT_EQ(device->create_vertex_buffer(bytes, USAGE_WRITE_ONLY, 0, pool, &vb), GFX_OK);
    void* data = nullptr;
    EXPECT_EQ(vb->lock(0, 0, &data, 0), GFX_OK);
    std::memcpy(data, vertices.data(), bytes);
    vb->unlock();
    return Own(vb);
  }

  // Pixel coordinates with y down onto the screen, depth 1 to 100 (the in-game screens' view).
  void ScreenTransforms() {
    t_matrix s, t, o, vp;
    matrix_scaling(&s, 1, -1, 1);
    matrix_translation(&t, -float(WIDTH) / 2, float(HEIGHT) / 2, 0);
    matrix_ortho_lh(&o, float(WIDTH), float(HEIGHT), 1, 100);
    // Applied left to right: pixel (0, 0) moves to (-32, 24) and lands at the top left (-1, 1),
    // while (64, 48) becomes (32, -24) and lands at (1, -1).
    vp = s * t * o;
    const t_matrix id;
    device->set_transform(TS_VIEW, &id._11);
    device->set_transform(TS_PROJECTION, &vp._11);
  }
  // The unit quad scaled to w x h pixels at (x, y), depth 1.001.
  void QuadWorld(float x, float y, float w, float h) {
    t_matrix s, t;
    matrix_scaling(&s, w, h, 1);
    // Just beyond the near plane at 1, so the quad stays inside the depth range.
    matrix_translation(&t, x, y, 1.001f);
    // Scaling comes first so that the position isn't scaled too: a 10 x 5 quad at (3, 4) ends at
    // (13, 9).
    const t_matrix world = s * t;
    device->set_transform(TS_WORLD, &world._11);
  }
  // Draws the unit quad with a white texture modulated by the texture factor.
  void DrawFactorQuad(uint32_t factor) {
    // Built on the first draw and reused; the one check covers the buffer, the declaration and the
    // texture.
    if (!quad) {
      quad = MakeBuffer<t_pos_tex>({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}});
      const t_vertex_element elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                           {0, 12, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                           VERTEX_ELEMENT_END};
      ASSERT_EQ(device->create_vertex_declaration(elements, &declaration), GFX_OK);
      Own(declaration);
      white = MakeTexture(1, 1, {0xFFFFFFFF});
    }
    device->set_vertex_declaration(declaration);
    device->set_stream_source(0, quad, 0, sizeof(t_pos_tex));
    device->set_texture(0, white);
    device->set_render_state(RS_TEXTURE_FACTOR, factor);
    // White times the factor is the factor itself, in colour and in alpha, so 0x80FF0000 leaves
    // this stage unchanged.
    device->set_texture_stage_state(0, TSS_COLOR_OP, TOP_MODULATE);
    device->set_texture_stage_state(0, TSS_COLOR_ARG1, TA_TEXTURE);
    device->set_texture_stage_state(0, TSS_COLOR_ARG2, TA_TFACTOR);
    device->set_texture_stage_state(0, TSS_ALPHA_OP, TOP_MODULATE);
    device->set_texture_stage_state(0, TSS_ALPHA_ARG1, TA_TEXTURE);
    device->set_texture_stage_state(0, TSS_ALPHA_ARG2, TA_TFACTOR);
    ASSERT_EQ(device->draw_primitive(PT_TRIANGLE_STRIP, 0, 2), GFX_OK);
  }

  uint32_t Pixel(int x, int y) { return device->target().at(x, y); }
  // Alpha is compared too, unlike in CheckGolden.
  size_t Count(uint32_t color) {
    size_t n = 0;
    for (uint32_t p : device->target().pixels) n += p == color;
    return n;
  }

  // Compares the picture with its golden bitmap in the test data; CORE_UPDATE_GOLDENS=1 writes
  // the golden instead.
  void CheckGolden(const std::string& name) {
    const std::string path = std::string(CORE_TEST_DATA_DIR) + "/gfx/" + name + ".bmp";
    // Being set is enough, whatever the value, even 0; nothing is compared in that run.
    if (std::getenv("CORE_UPDATE_GOLDENS")) {
      ASSERT_TRUE(write_bmp_file(path, device->target())) << path;
      return;
    }
    t_picture golden;
    ASSERT_TRUE(read_picture_file(path, golden)) << path;
    // Checked before the loop, which indexes the golden's texels by the fixture's size.
    ASSERT_EQ(golden.width, WIDTH);
    ASSERT_EQ(golden.height, HEIGHT);
    int differ = 0;
    for (uint32_t y = 0; y < HEIGHT; ++y)
      for (uint32_t x = 0; x < WIDTH; ++x) {
        const uint8_t* g = &golden.texels[y * golden.pitch() + x * 4];
        // Texels are stored blue, green, red: bytes 10 20 30 (hex) give 0xFF302010. Alpha is
        // forced to opaque on both sides, so it never counts as a difference.
        const uint32_t want = 0xFF000000u | (g[2] << 16) | (g[1] << 8) | g[0];
        const uint32_t got = Pixel(int(x), int(y)) | 0xFF000000u;
        // The counter advances only on a mismatch: eight wrong pixels give five messages here and
        // a final count of 8.
        if (want != got && differ++ < 5) ADD_FAILURE() << name << " differs at " << x << "," << y;
      }
    EXPECT_EQ(differ, 0) << name;
  }

  // Released before the device.
  template <class T>
  T* Own(T* object) {
    // A null from a failed creation is passed through but not recorded. A recorded object's
    // reference belongs to the fixture, so the test must not release it as well.
    if (object) owned.push_back(object);
    return object;
  }

  std::vector<t_gfx_object*> owned;
  t_graphics* graphics = nullptr;
  t_device* device = nullptr;
  // Borrowed from the owned list, which releases them.
  t_vertex_buffer* quad = nullptr;
  t_vertex_declaration* declaration = nullptr;
  t_texture* white = nullptr;
};

}  // namespace gfx_test
