// The headless device: pictures drawn by the rasteriser, checked against goldens and by their
// pixels, and the record of calls with its refusals.
#include <vector>

#include "gfx_fixture.h"

using namespace gfx_test;

namespace {

// Checks a software-drawn graphics device through its public calls. Tests that draw set transforms
// and states first, since a draw uses whatever the device holds at that moment, then read the
// target back with Pixel and Count or compare it with a stored picture. Tests of refusals pair the
// returned code with the newest line of the device's log. The target is 64 by 48 pixels, so a
// count of 3072 means full cover. The draw watcher and the forced failures are set by free
// functions rather than on the device, so a test must not leave them armed.
constexpr uint32_t COLOR_FVF = FVF_XYZ | FVF_DIFFUSE;

// The identity world, and vertices with a position and a colour drawn in that colour.
void VertexColours(t_device* device) {
  const t_matrix id;
  device->set_transform(TS_WORLD, &id._11);
  device->set_fvf(COLOR_FVF);
  // Selecting the first argument and pointing it at the diffuse colour passes the vertex colour
  // straight through, so no texture or factor can tint the pixels a test counts.
  device->set_texture_stage_state(0, TSS_COLOR_OP, TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, TSS_COLOR_ARG1, TA_DIFFUSE);
}

TEST_F(GfxFixture, TheUnitQuadFillsTheTargetWithTheFactorColourAndHalfWidthFillsColumns0To31) {
  ScreenTransforms();
  QuadWorld(0, 0, WIDTH, HEIGHT);
  DrawFactorQuad(0xFF3366CC);
  EXPECT_EQ(Count(0xFF3366CC), 3072u);
  CheckGolden("unit_quad");

  // Wipes the first quad, which had the same colour over the full width; without this, columns 32
  // to 63 could not show that the half quad leaves them alone.
  device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, CLEAR_COLOR, 1.0f, 0);
  QuadWorld(0, 0, WIDTH / 2, HEIGHT);
  DrawFactorQuad(0xFF3366CC);
  // ASSERT ends the test at the first wrong pixel, so one fault does not print up to 3072
  // messages.
  for (int y = 0; y < int(HEIGHT); ++y)
    for (int x = 0; x < int(WIDTH); ++x) ASSERT_EQ(Pixel(x, y), x < 32 ? 0xFF3366CC : CLEAR_COLOR) << x << "," << y;
  CheckGolden("unit_quad_half");
}

TEST_F(GfxFixture, TheMapPerspectivePutsMapPointZeroAtTheCentre) {
  t_matrix proj, view, world;
  // A field of view of 60 degrees with the target's own 4:3 shape, so a map unit spans as many
  // pixels across as down.
  matrix_perspective_fov_lh(&proj, 1.0471976f, 1.3333334f, 1.0f, 10000.0f);
  matrix_translation(&view, 0, 0, 250);
  // The map lies flat in x and z. A pitch of minus 90 degrees turns its z axis to point up the
  // screen, so north is up, and the view then moves it 250 units in front of the eye.
  matrix_rotation_yaw_pitch_roll(&world, 0, -1.5707964f, 0);
  device->set_transform(TS_PROJECTION, &proj._11);
  device->set_transform(TS_VIEW, &view._11);
  device->set_transform(TS_WORLD, &world._11);
  device->set_render_state(RS_CULL_MODE, CULL_NONE);
  device->set_fvf(COLOR_FVF);
  device->set_texture_stage_state(0, TSS_COLOR_OP, TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, TSS_COLOR_ARG1, TA_DIFFUSE);
  // Builds a flat square at height 0 as a strip of four corners. The ASSERT inside returns from
  // the lambda only, so the test goes on after a failed draw.
  auto square = [&](float x0, float z0, float x1, float z1, uint32_t c) {
    const t_pos_color v[] = {{x0, 0, z0, c}, {x0, 0, z1, c}, {x1, 0, z0, c}, {x1, 0, z1, c}};
    ASSERT_EQ(device->draw_primitive_up(PT_TRIANGLE_STRIP, 2, v, sizeof(t_pos_color)), GFX_OK);
  };
  square(-20, -20, 20, 20, 0xFFFF0000);  // around map point (0, 0)
  square(40, -10, 60, 10, 0xFF00FF00);   // to the east: right of the centre
  square(-10, 40, 10, 60, 0xFF0000FF);   // to the north: above it
  // The bounds start outside the target. If no red pixel is found each pair still sums to 99 - 1 =
  // 98, which fails both sums checked below.
  int minx = 99, maxx = -1, miny = 99, maxy = -1;
  for (int y = 0; y < int(HEIGHT); ++y)
    for (int x = 0; x < int(WIDTH); ++x) {
      const uint32_t p = Pixel(x, y);
      if (p == 0xFFFF0000) {
        minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
      if (p == 0xFF00FF00) {
        EXPECT_GT(x, 32);
      }
      if (p == 0xFF0000FF) {
        EXPECT_LT(y, 24);
      }
    }
  // Twenty units at distance 250 come to about 20 * 1.732 / 250 * 24 = 3.3 pixels. Red therefore
  // spans columns 29 to 34 and rows 21 to 26, giving 29 + 34 = 63 and 21 + 26 = 47.
  EXPECT_EQ(minx + maxx, 63);  // centred on the line between columns 31 and 32
  EXPECT_EQ(miny + maxy, 47);
  EXPECT_GT(maxx - minx, 2);
  // The position checks in the loop run only for pixels that exist, so they would pass on an empty
  // picture; these counts rule that out.
  EXPECT_GT(Count(0xFF00FF00), 0u);
  EXPECT_GT(Count(0xFF0000FF), 0u);
  CheckGolden("map_perspective");
}

TEST_F(GfxFixture, AlphaTestGreater160DropsAlpha160) {
  ScreenTransforms();
  QuadWorld(0, 0, WIDTH, HEIGHT);
  device->set_render_state(RS_ALPHA_TEST, 1);
  device->set_render_state(RS_ALPHA_REF, 160);
  // The comparison is strict: 160 (0xA0) is not greater than 160 and is dropped, while 161 (0xA1)
  // passes.
  device->set_render_state(RS_ALPHA_FUNC, CMP_GREATER);
  // Left half alpha 160, right half alpha 161.
  t_texture* halves = MakeTexture(2, 1, {0xA0FFFFFF, 0xA1FFFFFF});
  DrawFactorQuad(0xFFFFFFFF);
  device->set_texture(0, halves);
  // Clears away what the helper drew, so the pixels checked come from the textured draw alone and
  // a dropped pixel shows the clear colour.
  device->clear(0, nullptr, CLEAR_TARGET, CLEAR_COLOR, 1.0f, 0);
  ASSERT_EQ(device->draw_primitive(PT_TRIANGLE_STRIP, 0, 2), GFX_OK);
  EXPECT_EQ(Pixel(10, 10), CLEAR_COLOR);
  EXPECT_EQ(Pixel(31, 47), CLEAR_COLOR);
  EXPECT_EQ(Pixel(32, 0), 0xA1FFFFFFu);
  EXPECT_EQ(Count(0xA1FFFFFFu), 32u * 48u);
  CheckGolden("alpha_test");
}

TEST_F(GfxFixture, BlendingOneWithInverseSourceColourAdds) {
  ScreenTransforms();
  QuadWorld(0, 0, WIDTH, HEIGHT / 2);
  device->clear(0, nullptr, CLEAR_TARGET, 0xFF402000, 1.0f, 0);
  device->set_render_state(RS_ALPHA_BLEND, 1);
  device->set_render_state(RS_SRC_BLEND, BLEND_ONE);
  // The sum s + d * (255 - s) / 255 cannot pass 255, because d is at most 255. For 0x40 the scaled
  // part is 64 * 127 / 255 = 31.9, which has to round to 32; cutting it off would give 0x9F
  // instead of 0xA0.
  device->set_render_state(RS_DEST_BLEND, BLEND_INV_SRC_COLOR);
  DrawFactorQuad(0xFF808080);
  // 0x80 + d (255 - 0x80) / 255 per channel: 0x40 -> 0xA0, 0x20 -> 0x90, 0 -> 0x80.
  EXPECT_EQ(Pixel(5, 5), 0xFFA09080u);
  // The quad covers rows 0 to 23 only, so row 30 keeps the cleared colour.
  EXPECT_EQ(Pixel(5, 30), 0xFF402000u);
  // Black adds nothing.
  DrawFactorQuad(0xFF000000);
  EXPECT_EQ(Pixel(5, 5), 0xFFA09080u);
  CheckGolden("blend_add");
}

TEST_F(GfxFixture, WireframeDrawsOnlyTheEdges) {
  ScreenTransforms();
  const t_matrix id;
  device->set_transform(TS_WORLD, &id._11);
  device->set_render_state(RS_FILL_MODE, FILL_WIREFRAME);
  device->set_render_state(RS_Z_ENABLE, 0);
  device->set_fvf(COLOR_FVF);
  device->set_texture_stage_state(0, TSS_COLOR_OP, TOP_SELECT_ARG1);
  device->set_texture_stage_state(0, TSS_COLOR_ARG1, TA_DIFFUSE);
  const uint32_t c = 0xFFFFFF00;
  // Wound clockwise on the screen like the front triangle of the culling test, so
  // counter-clockwise culling does not drop it.
  const t_pos_color v[] = {{4, 4, 2, c}, {60, 4, 2, c}, {4, 44, 2, c}};
  ASSERT_EQ(device->draw_primitive_up(PT_TRIANGLE_LIST, 1, v, sizeof(t_pos_color)), GFX_OK);
  EXPECT_EQ(Pixel(20, 4), c);             // top edge
  EXPECT_EQ(Pixel(4, 20), c);             // left edge
  EXPECT_EQ(Pixel(15, 15), CLEAR_COLOR);  // inside
  EXPECT_EQ(Pixel(2, 2), CLEAR_COLOR);
  // The edges are about 56, 40 and 56 pixels long, some 150 in all. A filled triangle would have
  // about 56 * 40 / 2 = 1120, so the upper limit tells outlines from filling.
  EXPECT_GT(Count(c), 100u);
  EXPECT_LT(Count(c), 200u);
  CheckGolden("wireframe");
}

TEST_F(GfxFixture, CounterClockwiseCullingDropsAReversedTriangle) {
  ScreenTransforms();
  VertexColours(device);
  uint32_t cull = 0;
  device->get_render_state(RS_CULL_MODE, &cull);
  EXPECT_EQ(cull, CULL_CCW);
  // Clockwise on the screen (y down): drawn.
  const t_pos_color front[] = {{4, 4, 2, 0xFF00FF00}, {30, 4, 2, 0xFF00FF00}, {4, 40, 2, 0xFF00FF00}};
  // The same order reversed: dropped.
  const t_pos_color back[] = {{34, 4, 2, 0xFFFF0000}, {34, 40, 2, 0xFFFF0000}, {60, 4, 2, 0xFFFF0000}};
  device->draw_primitive_up(PT_TRIANGLE_LIST, 1, front, sizeof(t_pos_color));
  device->draw_primitive_up(PT_TRIANGLE_LIST, 1, back, sizeof(t_pos_color));
  // Each triangle has an area of 26 * 36 / 2 = 468 pixels, so 300 leaves room for edge rules yet
  // still demands a filled shape.
  EXPECT_GT(Count(0xFF00FF00), 300u);
  EXPECT_EQ(Count(0xFFFF0000), 0u);
  // Drawing the same vertices with the opposite culling proves that the red triangle was missing
  // because of its winding, not its position.
  device->set_render_state(RS_CULL_MODE, CULL_CW);
  device->draw_primitive_up(PT_TRIANGLE_LIST, 1, back, sizeof(t_pos_color));
  EXPECT_GT(Count(0xFFFF0000), 300u);
  CheckGolden("cull");
}

TEST_F(GfxFixture, DepthTestKeepsTheNearerAndTrianglesBeforeTheNearPlaneAreClipped) {
  ScreenTransforms();
  VertexColours(device);
  auto quad = [&](float z, uint32_t c) {
    const t_pos_color v[] = {{0, 0, z, c}, {64, 0, z, c}, {0, 48, z, c}, {64, 48, z, c}};
    device->draw_primitive_up(PT_TRIANGLE_STRIP, 2, v, sizeof(t_pos_color));
  };
  // The nearer quad goes first, so a device that merely painted in call order would show red and
  // fail.
  quad(10, 0xFF0000FF);
  quad(20, 0xFFFF0000);  // behind: hidden
  EXPECT_EQ(Count(0xFF0000FF), 3072u);
  // At 0.5 this quad is nearer than the blue one and a depth test alone would let it through, so
  // blue staying whole shows that clipping works.
  quad(0.5f, 0xFF00FF00);  // before the near plane (depth 1): clipped away
  EXPECT_EQ(Count(0xFF0000FF), 3072u);
  quad(5, 0xFF00FF00);
  EXPECT_EQ(Count(0xFF00FF00), 3072u);
}

TEST_F(GfxFixture, TexturesSampleLevelZeroByPointOrBilinearAndWrap) {
  ScreenTransforms();
  QuadWorld(0, 0, WIDTH, HEIGHT);
  // Two texels stretch over 64 columns, 32 each. With point sampling, column 31 gives 31.5 / 32 =
  // 0.98, texel 0, and column 32 gives 1.02, texel 1.
  t_texture* bw = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  DrawFactorQuad(0xFFFFFFFF);
  device->set_texture(0, bw);
  ASSERT_EQ(device->draw_primitive(PT_TRIANGLE_STRIP, 0, 2), GFX_OK);
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(31, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(32, 0), 0xFFFFFFFFu);
  // The texture is enlarged here, so the magnifying filter is the one that decides the result.
  device->set_sampler_state(0, SAMP_MAG_FILTER, TEXF_LINEAR);
  ASSERT_EQ(device->draw_primitive(PT_TRIANGLE_STRIP, 0, 2), GFX_OK);
  // Bilinear: the texel centres at columns 16 and 48 are pure; between them a ramp; at the
  // left edge the wrap blends in the white texel.
  EXPECT_EQ(Pixel(15, 0) & 0xFF, 0x04u);
  // The position between texels is (x + 0.5) / 32 - 0.5. Column 32 gives 0.516 of white, 131 or
  // 0x83. Column 15 gives -0.016, so the wrapped white texel adds 4, and column 0 gives -0.484,
  // which adds 124 or 0x7C.
  EXPECT_EQ(Pixel(32, 0) & 0xFF, 0x83u);
  EXPECT_EQ(Pixel(0, 0) & 0xFF, 0x7Cu);
  uint32_t filter = 0;
  device->get_sampler_state(0, SAMP_MAG_FILTER, &filter);
  EXPECT_EQ(filter, TEXF_LINEAR);
}

TEST_F(GfxFixture, EveryCallIsRecordedAsText) {
  t_vertex_buffer* vb = MakeBuffer<t_pos_color>({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  // Drops the entries made so far, such as creating the buffer, because the whole log is compared
  // below and one extra line would fail it.
  device->clear_log();
  device->set_fvf(COLOR_FVF);
  device->set_stream_source(0, vb, 0, sizeof(t_pos_color));
  device->set_render_state(RS_TEXTURE_FACTOR, 0xFF3366CC);
  device->set_texture_stage_state(1, TSS_COLOR_OP, TOP_DISABLE);
  device->set_sampler_state(0, SAMP_MIN_FILTER, TEXF_LINEAR);
  device->draw_primitive(PT_TRIANGLE_LIST, 0, 1);
  device->clear(0, nullptr, 7, 0, 1.0f, 0);
  const std::vector<std::string> want = {
      "set_fvf(0x00000042)",
      "set_stream_source(0, vb1, 0, 16)",
      "set_render_state(60, 0xFF3366CC)",
      "set_texture_stage_state(1, 1, 1)",
      "set_sampler_state(0, 6, 2)",
      "draw_primitive(4, 0, 1)",
      "clear(0, 7, 0x00000000, 1.000000, 0)",
  };
  EXPECT_EQ(device->log(), want);
}

TEST_F(GfxFixture, StatesAreSetAndGotForStagesZeroAndOneOnly) {
  uint32_t v = 0;
  // Read before the test sets anything, so these are the starting values: stage 0 modulates and
  // stage 1 is off.
  device->get_texture_stage_state(0, TSS_COLOR_OP, &v);
  EXPECT_EQ(v, TOP_MODULATE);
  device->get_texture_stage_state(1, TSS_COLOR_OP, &v);
  EXPECT_EQ(v, TOP_DISABLE);
  EXPECT_EQ(device->set_texture_stage_state(1, TSS_TEXTURE_TRANSFORM, TTF_COUNT2), GFX_OK);
  device->get_texture_stage_state(1, TSS_TEXTURE_TRANSFORM, &v);
  EXPECT_EQ(v, TTF_COUNT2);
  EXPECT_EQ(device->set_texture_stage_state(2, TSS_COLOR_OP, TOP_DISABLE), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->set_render_state(1000, 1), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "set_render_state(1000, 1) refused: unknown state");
  t_matrix m;
  matrix_translation(&m, 1, 2, 3);
  device->set_transform(TS_TEXTURE1, &m._11);
  t_matrix back;
  device->get_transform(TS_TEXTURE1, &back._11);
  // The translation keeps its y move in _42, so 2 must come back. The world transform read next
  // still has 0 there, which shows that the two are stored apart.
  EXPECT_EQ(back._42, 2.0f);
  device->get_transform(TS_WORLD, &back._11);
  EXPECT_EQ(back._42, 0.0f);
  EXPECT_EQ(device->set_vertex_shader(nullptr), GFX_OK);
}

TEST_F(GfxFixture, DrawsAndLocksBeyondABufferAreRefusedAndLogged) {
  ScreenTransforms();
  const t_matrix id;
  device->set_transform(TS_WORLD, &id._11);
  const uint32_t c = 0xFFFFFFFF;
  // Four vertices of 16 bytes, 64 bytes in all, set the limits the refusals below are measured
  // against.
  t_vertex_buffer* vb = MakeBuffer<t_pos_color>({{0, 0, 2, c}, {64, 0, 2, c}, {0, 48, 2, c}, {64, 48, 2, c}});
  device->set_fvf(COLOR_FVF);
  device->set_stream_source(0, vb, 0, sizeof(t_pos_color));
  // The calls are stored as functions so that each runs inside the loop, right before its log line
  // is read as the newest one.
  struct t_case {
    const char* what;
    std::function<int32_t()> call;
    const char* line;
  } cases[] = {
      {"three triangles from four vertices", [&] { return device->draw_primitive(PT_TRIANGLE_STRIP, 0, 3); },
       "draw_primitive(5, 0, 3) refused: beyond the buffer"},
      {"a start past the end", [&] { return device->draw_primitive(PT_POINT_LIST, 4, 1); },
       "draw_primitive(1, 4, 1) refused: beyond the buffer"},
      {"a huge count", [&] { return device->draw_primitive(PT_TRIANGLE_LIST, 0, 0xFFFFFFFF); },
       "draw_primitive(4, 0, 4294967295) refused: bad primitive count"},
      {"no primitives", [&] { return device->draw_primitive(PT_TRIANGLE_LIST, 0, 0); },
       "draw_primitive(4, 0, 0) refused: bad primitive count"},
      {"a lock past the end",
       [&] {
         // Bytes 60 to 67 are asked for but the buffer ends at 64, so a start inside the buffer is
         // not enough.
         void* d;
         return vb->lock(60, 8, &d, 0);
       },
       "lock(vb1, 60, 8, 0) refused: beyond the buffer"},
  };
  for (const t_case& k : cases) {
    EXPECT_EQ(k.call(), GFX_ERR_INVALID_CALL) << k.what;
    EXPECT_EQ(device->log().back(), k.line) << k.what;
  }
  // Indices naming a vertex beyond the buffer: nothing is drawn.
  t_index_buffer* ib = nullptr;
  ASSERT_EQ(device->create_index_buffer(6, 0, FMT_INDEX16, POOL_MANAGED, &ib), GFX_OK);
  Own(ib);
  void* d = nullptr;
  ASSERT_EQ(ib->lock(0, 0, &d, 0), GFX_OK);
  // The draw below declares vertices 0 to 3, which fits, but index 9 does not. The refusal must
  // therefore come from the indices themselves, not the declared range.
  const uint16_t idx[3] = {0, 1, 9};
  std::memcpy(d, idx, 6);
  ib->unlock();
  device->set_indices(ib);
  EXPECT_EQ(device->draw_indexed_primitive(PT_TRIANGLE_LIST, 0, 0, 4, 0, 1), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "draw_indexed_primitive(4, 0, 0, 4, 0, 1) refused: beyond the buffer");
  // Starting at index 1, a triangle needs indices 1 to 3, but the six bytes hold only 0 to 2.
  EXPECT_EQ(device->draw_indexed_primitive(PT_TRIANGLE_LIST, 0, 0, 4, 1, 1), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "draw_indexed_primitive(4, 0, 0, 4, 1, 1) refused: beyond the indices");
  EXPECT_EQ(Count(CLEAR_COLOR), 3072u);
  // A base vertex that brings the indices back inside draws.
  EXPECT_EQ(device->draw_indexed_primitive(PT_TRIANGLE_LIST, -1, 0, 4, 1, 0), GFX_ERR_INVALID_CALL);
  const uint16_t good[3] = {0, 1, 2};
  ASSERT_EQ(ib->lock(0, 0, &d, 0), GFX_OK);
  std::memcpy(d, good, 6);
  ib->unlock();
  EXPECT_EQ(device->draw_indexed_primitive(PT_TRIANGLE_LIST, 0, 0, 3, 0, 1), GFX_OK);
  EXPECT_LT(Count(CLEAR_COLOR), 3072u);
}

TEST_F(GfxFixture, ALostDeviceDropsItsDefaultPoolResources) {
  const uint32_t c = 0xFFFFFFFF;
  // One buffer in each pool, made in this order, because the log names the default one vb2.
  t_vertex_buffer* managed = MakeBuffer<t_pos_color>({{0, 0, 2, c}, {64, 0, 2, c}, {0, 48, 2, c}}, POOL_MANAGED);
  t_vertex_buffer* dflt = MakeBuffer<t_pos_color>({{0, 0, 2, c}, {64, 0, 2, c}, {0, 48, 2, c}}, POOL_DEFAULT);
  t_texture* tex = MakeTexture(1, 1, {c}, POOL_DEFAULT);
  device->lose();
  EXPECT_EQ(device->test_cooperative_level(), GFX_ERR_DEVICE_NOT_RESET);
  EXPECT_EQ(device->draw_primitive(PT_TRIANGLE_LIST, 0, 1), GFX_ERR_DEVICE_LOST);
  void* d = nullptr;
  EXPECT_EQ(dflt->lock(0, 0, &d, 0), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "lock(vb2, 0, 0, 0) refused: lost with the device");
  t_locked_rect r;
  EXPECT_EQ(tex->lock_rect(0, &r, nullptr, 0), GFX_ERR_INVALID_CALL);
  // A managed buffer outlives the loss and can be locked even before the reset.
  EXPECT_EQ(managed->lock(0, 0, &d, LOCK_READ_ONLY), GFX_OK);
  managed->unlock();

  // Starting from the device's current parameters changes only the size; the target must then take
  // the new one.
  t_present_params p = device->params();
  p.width = 32;
  p.height = 16;
  ASSERT_EQ(device->reset(&p), GFX_OK);
  EXPECT_EQ(device->test_cooperative_level(), GFX_OK);
  EXPECT_EQ(device->target().width, 32);
  EXPECT_EQ(device->target().height, 16);
  // The dropped buffer stays dropped: drawing from it is refused, never read.
  ScreenTransforms();
  device->set_fvf(COLOR_FVF);
  device->set_stream_source(0, dflt, 0, sizeof(t_pos_color));
  EXPECT_EQ(device->draw_primitive(PT_TRIANGLE_LIST, 0, 1), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "draw_primitive(4, 0, 1) refused: stream source lost with the device");
  // Only the stream source changes between the refused draw and this one, so the lost buffer was
  // the cause.
  device->set_stream_source(0, managed, 0, sizeof(t_pos_color));
  EXPECT_EQ(device->draw_primitive(PT_TRIANGLE_LIST, 0, 1), GFX_OK);
}

// What a watcher of draws was handed, draw by draw.
struct t_watched_draw {
  t_device* device;
  uint32_t type, count;
  // Kept for comparing addresses only; it points into the caller's array and is not read through.
  const void* vertices;
  uint32_t stride;
  float world_42;  // the world transform's y move as the draw found it
};

void KeepWatchedDraw(void* context, t_device* device, uint32_t type, uint32_t count, const void* vertices,
                     uint32_t stride) {
  t_matrix world;
  // Runs while the draw is being made, so it reads the transform that draw uses.
  device->get_transform(TS_WORLD, &world._11);
  // The context must be the address of a vector of exactly this type, and that vector must live as
  // long as the watcher is set.
  static_cast<std::vector<t_watched_draw>*>(context)->push_back({device, type, count, vertices, stride, world._42});
}

TEST_F(GfxFixture, AWatcherIsHandedEveryAcceptedDrawFromTheCallersMemoryWithItsStatesUntilItIsRemoved) {
  std::vector<t_watched_draw> watched;
  gfx_watch_draws(&KeepWatchedDraw, &watched);
  // Removes the watcher on every way out, including an ASSERT that returns early. Declared after
  // the vector, it is destroyed first, so no later draw can reach a dead vector.
  struct t_unwatch {
    ~t_unwatch() { gfx_watch_draws(nullptr, nullptr); }
  } unwatch;
  ScreenTransforms();
  VertexColours(device);
  t_matrix move;
  matrix_translation(&move, 0, 3, 0);
  device->set_transform(TS_WORLD, &move._11);
  const t_pos_color v[3] = {{2, 2, 2, 0xFFFFFFFF}, {20, 2, 2, 0xFFFFFFFF}, {2, 20, 2, 0xFFFFFFFF}};
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLE_LIST, 1, v, sizeof(t_pos_color)), GFX_OK);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLE_LIST, 1, v, 0), GFX_ERR_INVALID_CALL);  // refused: not handed
  EXPECT_EQ(device->draw_primitive_up(PT_LINE_LIST, 1, v, sizeof(t_pos_color)), GFX_OK);
  // Three draws were made and one had a stride of 0, so two are expected. ASSERT is needed because
  // the lines below index both entries.
  ASSERT_EQ(watched.size(), 2u);
  EXPECT_EQ(watched[0].device, device);
  EXPECT_EQ(watched[0].type, uint32_t(PT_TRIANGLE_LIST));
  EXPECT_EQ(watched[0].count, 1u);
  // The same address shows that the watcher gets the caller's own array and not a copy.
  EXPECT_EQ(watched[0].vertices, static_cast<const void*>(v));
  EXPECT_EQ(watched[0].stride, sizeof(t_pos_color));
  EXPECT_EQ(watched[0].world_42, 3.0f);
  EXPECT_EQ(watched[1].type, uint32_t(PT_LINE_LIST));
  gfx_watch_draws(nullptr, nullptr);
  EXPECT_EQ(device->draw_primitive_up(PT_TRIANGLE_LIST, 1, v, sizeof(t_pos_color)), GFX_OK);
  EXPECT_EQ(watched.size(), 2u);
}

TEST_F(GfxFixture, TestsCanMakeACreateOrALockFail) {
  t_vertex_buffer* vb = nullptr;
  // Arms one failure: the first create fails and leaves the pointer null, and the identical call
  // after it succeeds.
  gfx_fail_creates(1);
  EXPECT_EQ(device->create_vertex_buffer(64, 0, 0, POOL_MANAGED, &vb), GFX_ERR_OUT_OF_VIDEO_MEMORY);
  EXPECT_EQ(vb, nullptr);
  ASSERT_EQ(device->create_vertex_buffer(64, 0, 0, POOL_MANAGED, &vb), GFX_OK);
  Own(vb);
  void* d = nullptr;
  gfx_fail_locks(1);
  EXPECT_EQ(vb->lock(0, 0, &d, 0), GFX_ERR_INVALID_CALL);
  EXPECT_EQ(device->log().back(), "lock(vb1, 0, 0, 0) refused: made to fail");
  // Succeeding here shows that the forced failure did not leave the buffer locked. The next lock
  // is refused because this one is still held, so a single unlock is enough.
  EXPECT_EQ(vb->lock(0, 0, &d, 0), GFX_OK);
  EXPECT_EQ(vb->lock(0, 0, &d, 0), GFX_ERR_INVALID_CALL);  // locked already
  EXPECT_EQ(vb->unlock(), GFX_OK);
}

}  // namespace
