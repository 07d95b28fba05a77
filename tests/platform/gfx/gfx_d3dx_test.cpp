// Sprites, textures made from pictures, picture files, and meshes with the ray test.
#include <fstream>

#include "gfx_fixture.h"

using namespace gfx_test;

namespace {

// A 4 x 4 texture whose texels all differ.
std::vector<uint32_t> Checker() {
  std::vector<uint32_t> t(16);
  // Red rises by 15 with each texel and stays within a byte (15 * 15 = 225), which alone makes all
  // sixteen differ. Texel 9, for example, has red 135, green 120 and blue 64, giving 0xFF877840.
  for (uint32_t i = 0; i < 16; ++i) t[i] = 0xFF000000u | (i * 0x0F) << 16 | (255 - i * 0x0F) << 8 | (i % 4) * 0x40;
  return t;
}

TEST_F(GfxFixture, ASpriteComesOutTexelForPixelAndScaleTwoDoublesEachTexel) {
  const auto texels = Checker();
  t_texture* tex = MakeTexture(4, 4, texels);
  t_sprite* sprite = nullptr;
  ASSERT_EQ(create_sprite(device, &sprite), GFX_OK);
  Own(sprite);
  const float at[3] = {10, 10, 0};
  ASSERT_EQ(sprite->begin(SPRITE_ALPHA_BLEND), GFX_OK);
  ASSERT_EQ(sprite->draw(tex, nullptr, nullptr, at, 0xFFFFFFFF), GFX_OK);
  ASSERT_EQ(sprite->end(), GFX_OK);
  // The scan takes in a border of two pixels around the 4 x 4 sprite, so an offset or a spill over
  // the edge shows up. The texels are opaque, so alpha blending leaves their colours unchanged.
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) {
      const bool inside = x >= 10 && x < 14 && y >= 10 && y < 14;
      ASSERT_EQ(Pixel(x, y), inside ? texels[(y - 10) * 4 + (x - 10)] : CLEAR_COLOR) << x << "," << y;
    }

  // The scaled sprite covers the place of the first one, so the old pixels must go before the
  // count below means anything.
  device->clear(0, nullptr, CLEAR_TARGET, CLEAR_COLOR, 1.0f, 0);
  t_matrix scale;
  matrix_scaling(&scale, 2, 2, 1);
  const float origin[3] = {5, 5, 0};  // then scaled: (10, 10)
  sprite->begin(0);
  sprite->set_transform(&scale._11);
  sprite->draw(tex, nullptr, nullptr, origin, 0xFFFFFFFF);
  sprite->end();
  // The target has 3072 pixels, and four texels doubled each way cover 8 x 8 = 64 of them.
  EXPECT_EQ(Count(CLEAR_COLOR), 3072u - 64u);
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 18; ++x) ASSERT_EQ(Pixel(x, y), texels[((y - 10) / 2) * 4 + (x - 10) / 2]) << x << "," << y;
  CheckGolden("sprite_scaled");

  // A source rectangle and a colour: the texel modulated by it.
  device->clear(0, nullptr, CLEAR_TARGET, CLEAR_COLOR, 1.0f, 0);
  // The right and bottom edges are exclusive, so this rectangle holds the single texel in column
  // 1, row 2, which is index 2 * 4 + 1 = 9.
  const t_gfx_rect one{1, 2, 2, 3};
  const t_matrix id;
  sprite->begin(0);
  // The default matrix is the identity and takes the place of the doubling, so one texel covers
  // one pixel; with no position given it lands at (0, 0).
  sprite->set_transform(&id._11);
  sprite->draw(tex, &one, nullptr, nullptr, 0xFF808080);
  sprite->end();
  EXPECT_EQ(Count(CLEAR_COLOR), 3071u);
  const uint32_t t = texels[9];
  // Multiplies one channel by 128/255, adding 127 to round to nearest. For texel 9, red 135 gives
  // (17280 + 127) / 255 = 68, green 120 gives 60 and blue 64 gives 32.
  auto half = [](uint32_t c, int s) { return ((((c >> s) & 0xFF) * 128 + 127) / 255) << s; };
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u | half(t, 16) | half(t, 8) | half(t, 0));
  EXPECT_EQ(sprite->draw(tex, nullptr, nullptr, nullptr, 0), GFX_ERR_INVALID_CALL);  // not begun
}

TEST_F(GfxFixture, ASpriteWithAlphaBlendBlendsBySourceAlpha) {
  t_texture* tex = MakeTexture(1, 1, {0x80FFFFFF});
  t_sprite* sprite = nullptr;
  ASSERT_EQ(create_sprite(device, &sprite), GFX_OK);
  Own(sprite);
  sprite->begin(SPRITE_ALPHA_BLEND);
  sprite->draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite->end();
  // The blue channel is white at alpha 0x80 over the background's 0x10: (32640 + 2032 + 127) / 255
  // = 136.
  EXPECT_EQ(Pixel(0, 0) & 0xFF, (0xFFu * 0x80 + 0x10u * 0x7F + 127) / 255);
  sprite->begin(0);
  sprite->draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite->end();
  // Without the blend flag the texel replaces the pixel as it is, including its alpha of 0x80.
  EXPECT_EQ(Pixel(0, 0), 0x80FFFFFFu);
}

// Writes the bytes of a bitmap with the given header values and 24-bit rows.
std::string Bmp24(int32_t w, int32_t h, const std::vector<uint32_t>& rows_bottom_up) {
  std::string b = "BM";
  // Appends the low n bytes of v, lowest first, which is the byte order of bitmap headers and
  // pixels. A pixel 0xRRGGBB therefore comes out as blue, green, red.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  // Bitmap rows are padded to a multiple of four bytes. A width of 3 gives (72 + 31) / 32 = 3
  // words, so 12 bytes: 9 of pixels and 3 of padding.
  const uint32_t row = ((uint32_t(w) * 24 + 31) / 32) * 4;
  // The comma runs these calls from left to right, so their order is the file layout: 14 bytes of
  // file header, then the 40-byte info header, which makes the data offset 54.
  put(54 + row * uint32_t(h), 4), put(0, 4), put(54, 4), put(40, 4), put(uint32_t(w), 4), put(uint32_t(h), 4);
  put(1, 2), put(24, 2), put(0, 4), put(row * uint32_t(h), 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) put(rows_bottom_up[size_t(y * w + x)], 3);
    for (uint32_t pad = uint32_t(w) * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

TEST_F(GfxFixture, ATexturePictureLoadsAtItsSizeAndATruncatedOneFails) {
  // The first three colours form the bottom row, so the top left pixel is the fourth. The streams
  // written below are temporaries that close at the end of their statements, so both files are
  // complete before they are loaded.
  const std::string bmp = Bmp24(3, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x111111, 0x222222, 0x333333});
  { std::ofstream("pic.bmp", std::ios::binary) << bmp; }
  { std::ofstream("cut.bmp", std::ios::binary) << bmp.substr(0, bmp.size() - 3); }
  t_texture* tex = nullptr;
  ASSERT_EQ(create_texture_from_file(device, "pic.bmp", &tex), GFX_OK);
  Own(tex);
  t_surface_desc desc;
  ASSERT_EQ(tex->get_level_desc(0, &desc), GFX_OK);
  EXPECT_EQ(desc.width, 3u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(desc.format, FMT_X8R8G8B8);
  t_locked_rect r;
  ASSERT_EQ(tex->lock_rect(0, &r, nullptr, LOCK_READ_ONLY), GFX_OK);
  uint32_t top_left;
  std::memcpy(&top_left, r.bits, 4);
  EXPECT_EQ(top_left & 0xFFFFFF, 0x111111u);  // rows are stored bottom-up
  tex->unlock_rect(0);

  t_texture* none = nullptr;
  EXPECT_EQ(create_texture_from_file(device, "cut.bmp", &none), GFX_ERR_INVALID_DATA);
  // A failed load must leave the caller's pointer null and not hand out a half-made texture.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(create_texture_from_file(device, "missing.bmp", &none), GFX_ERR_INVALID_DATA);

  // The block-compressed preset keeps 32-bit texels and reports the format it was given.
  t_image_info info;
  ASSERT_EQ(create_texture_from_file_ex(device, "pic.bmp", GFX_FROM_FILE, GFX_FROM_FILE, 2, 0, FMT_DXT1, POOL_MANAGED,
                                        GFX_DEFAULT, GFX_DEFAULT, 0, &info, &tex),
            GFX_OK);
  Own(tex);
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(tex->get_level_count(), 2u);
  tex->get_level_desc(0, &desc);
  EXPECT_EQ(desc.format, FMT_DXT1);
  tex->get_level_desc(1, &desc);
  // Halving 3 x 2 and rounding down gives 1 x 1 for the second level.
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  ASSERT_EQ(tex->lock_rect(0, &r, nullptr, LOCK_READ_ONLY), GFX_OK);
  // Three texels of four bytes make 12. Real DXT1 storage would need only one 8-byte block for
  // this width, so the pitch shows that the texels are kept uncompressed.
  EXPECT_EQ(r.pitch, 12);
  tex->unlock_rect(0);
}

TEST(GfxPictureTest, HeadersMustFitTheFile) {
  t_picture p;
  // Most cases below change a single thing in these 78 bytes, so each refusal can be traced to one
  // header field or to the length.
  const std::string good = Bmp24(3, 2, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(decode_picture(good, p));
  EXPECT_EQ(p.width, 3u);
  EXPECT_EQ(p.height, 2u);
  struct t_case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated rows", good.substr(0, good.size() - 1)},
      {"no header", good.substr(0, 20)},
      {"huge width",
       [&] {
         std::string b = good;
         // The width takes bytes 18 to 21, lowest first, so this sets its top byte and the width
         // becomes 0x7F000003.
         b[21] = 0x7F;
         return b;
       }()},
      {"data offset past the end",
       [&] {
         std::string b = good;
         // The data offset starts at byte 10, so changing its second byte turns 54 into 0x7F36, or
         // 32566, far beyond the file.
         b[11] = 0x7F;
         return b;
       }()},
      {"compressed",
       [&] {
         std::string b = good;
         b[30] = 1;
         return b;
       }()},
      {"16 bits",
       [&] {
         std::string b = good;
         b[28] = 16;
         return b;
       }()},
      {"grey map without rows", std::string("P5 4 4 255 ")},
      {"grey map maximum 0", std::string("P5 1 1 0 x")},
      {"not a picture", std::string("GIF89a")},
  };
  for (const t_case& c : cases) EXPECT_FALSE(decode_picture(c.bytes, p)) << c.what;
  // One blank ends the header and each texel is then a single byte, so the second texel is 2.
  ASSERT_TRUE(decode_picture("P5 2 1 255 \x01\x02", p));
  EXPECT_EQ(p.format, uint32_t(PICTURE_L8));
  EXPECT_EQ(p.texels[1], 2);
}

TEST(GfxPictureTest, ABitmapWrittenReadsBack) {
  t_image im(3, 2);
  im.pixels = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF000000};
  const std::string bytes = encode_bmp(im);
  // Six pixels of four bytes make 24, so the writer stores 32 bits a pixel and its rows need no
  // padding.
  EXPECT_EQ(bytes.size(), 54u + 24u);
  t_picture p;
  ASSERT_TRUE(decode_picture(bytes, p));
  ASSERT_EQ(p.width, 3u);
  ASSERT_EQ(p.height, 2u);
  uint32_t v;
  std::memcpy(&v, &p.texels[4 * 4], 4);  // row 1, column 1
  EXPECT_EQ(v, 0xFFDDEEFFu);
  EXPECT_TRUE(write_bmp_file("out.bmp", im));
  // The writer does not create missing folders; it reports failure by returning false.
  EXPECT_FALSE(write_bmp_file("no/such/folder/out.bmp", im));
}

// A 32-bit bitmap's fourth byte: alpha where it says something, else no alpha (opaque), as the
// writers that leave it 0 or 255 mean it; a texture made from the file takes the same format.
TEST_F(GfxFixture, A32BitPictureKeepsItsAlphaWhereItHasOne) {
  struct t_case {
    const char* what;
    std::vector<uint32_t> pixels;  // 2 x 1, 0xAARRGGBB
    uint32_t format, texture_format;
    std::vector<uint32_t> read;  // the texels as read
  } cases[] = {
      {"clear and opaque", {0x00102030, 0xFF405060}, PICTURE_A8R8G8B8, FMT_A8R8G8B8, {0x00102030, 0xFF405060}},
      {"half", {0x80102030, 0x80405060}, PICTURE_A8R8G8B8, FMT_A8R8G8B8, {0x80102030, 0x80405060}},
      {"every byte 0: no alpha", {0x00102030, 0x00405060}, PICTURE_X8R8G8B8, FMT_X8R8G8B8, {0xFF102030, 0xFF405060}},
      {"every byte 255", {0xFF102030, 0xFF405060}, PICTURE_X8R8G8B8, FMT_X8R8G8B8, {0xFF102030, 0xFF405060}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_image image(2, 1);
    image.pixels = c.pixels;
    t_picture p;
    ASSERT_TRUE(decode_picture(encode_bmp(image), p));
    EXPECT_EQ(p.format, c.format);
    for (size_t i = 0; i < 2; ++i) {
      uint32_t v;
      std::memcpy(&v, &p.texels[4 * i], 4);
      // Where the fourth byte is 0 throughout, the texels must read back as 0xFF there, or the
      // picture would be fully transparent when blended.
      EXPECT_EQ(v, c.read[i]);
    }
    ASSERT_TRUE(write_bmp_file("alpha.bmp", image));
    t_texture* tex = nullptr;
    ASSERT_EQ(create_texture_from_file(device, "alpha.bmp", &tex), GFX_OK);
    Own(tex);
    t_surface_desc desc;
    ASSERT_EQ(tex->get_level_desc(0, &desc), GFX_OK);
    EXPECT_EQ(desc.format, c.texture_format);
  }
  // A 24-bit bitmap has no alpha.
  t_picture p;
  ASSERT_TRUE(decode_picture(Bmp24(1, 1, {0x123456}), p));
  EXPECT_EQ(p.format, uint32_t(PICTURE_X8R8G8B8));
  // The file has no fourth byte for this pixel, so the decoder has to fill it in as opaque.
  EXPECT_EQ(p.texels[3], 0xFF);
}

struct t_mesh_vertex {
  float x, y, z, nx, ny, nz;
  uint32_t color;
  float u, v;
};
// The tests copy whole arrays of this struct into the vertex buffer, so its size must equal the
// mesh's stride or every vertex after the first would be misplaced.
static_assert(sizeof(t_mesh_vertex) == MESH_VERTEX_SIZE);

TEST_F(GfxFixture, ARayMeetsATwoTriangleSquareAtItsDistanceWithEitherWinding) {
  const t_mesh_vertex square[4] = {{-1, -1, 5, 0, 0, -1, 0, 0, 0},
                                   {1, -1, 5, 0, 0, -1, 0, 1, 0},
                                   {-1, 1, 5, 0, 0, -1, 0, 0, 1},
                                   {1, 1, 5, 0, 0, -1, 0, 1, 1}};
  // The second row lists the same two triangles with their corners in the opposite order, so a
  // test that ignored faces turned away from the ray would fail one of the two.
  const uint16_t windings[2][6] = {{0, 2, 1, 1, 2, 3}, {0, 1, 2, 2, 1, 3}};
  for (const auto& faces : windings) {
    t_mesh* mesh = nullptr;
    ASSERT_EQ(create_mesh(2, 4, 0, MESH_FVF, device, &mesh), GFX_OK);
    Own(mesh);
    void* data = nullptr;
    ASSERT_EQ(mesh->lock_vertex_buffer(0, &data), GFX_OK);
    std::memcpy(data, square, sizeof square);
    mesh->unlock_vertex_buffer();
    ASSERT_EQ(mesh->lock_index_buffer(0, &data), GFX_OK);
    std::memcpy(data, faces, sizeof faces[0] * 6);
    mesh->unlock_index_buffer();

    const float from[3] = {0, 0, 0}, along[3] = {0, 0, 2};
    int32_t hit = 0;
    uint32_t face = 99;
    float u = 0, v = 0, dist = 0;
    ASSERT_EQ(intersect_mesh(mesh, from, along, &hit, &face, &u, &v, &dist), GFX_OK);
    EXPECT_EQ(hit, 1);
    // The distance is counted in lengths of the direction vector, which is not normalised: the
    // square at z = 5 is reached after 5 / 2 = 2.5 of them.
    EXPECT_FLOAT_EQ(dist, 2.5f);
    // Pointing the other way puts the square behind the start of the ray, and that must not count
    // as a hit.
    const float away[3] = {0, 0, -2};
    ASSERT_EQ(intersect_mesh(mesh, from, away, &hit, &face, &u, &v, &dist), GFX_OK);
    EXPECT_EQ(hit, 0);
    const float aside[3] = {3, 0, 0};
    // The outputs for face, position and distance are optional. This ray meets the square again,
    // so hit goes back to 1 and the miss checked next has to be written by its own call.
    ASSERT_EQ(intersect_mesh(mesh, from, along, &hit, nullptr, nullptr, nullptr, nullptr), GFX_OK);
    // The ray runs parallel to z at x = 3, outside the square, which spans -1 to 1.
    const float from_aside[3] = {3, 0, 0};
    (void)aside;
    ASSERT_EQ(intersect_mesh(mesh, from_aside, along, &hit, &face, &u, &v, &dist), GFX_OK);
    EXPECT_EQ(hit, 0);
  }
  // A face naming a vertex beyond the mesh is skipped, never read.
  t_mesh* broken = nullptr;
  ASSERT_EQ(create_mesh(1, 3, 0, MESH_FVF, device, &broken), GFX_OK);
  Own(broken);
  void* data = nullptr;
  broken->lock_index_buffer(0, &data);
  // The mesh has three vertices, so 500 lies far outside its vertex buffer.
  const uint16_t bad[3] = {0, 1, 500};
  std::memcpy(data, bad, sizeof bad);
  broken->unlock_index_buffer();
  const float from[3] = {0, 0, 0}, along[3] = {0, 0, 1};
  // Starting from 1 shows that the call writes 0 itself when every face has been skipped.
  int32_t hit = 1;
  EXPECT_EQ(intersect_mesh(broken, from, along, &hit, nullptr, nullptr, nullptr, nullptr), GFX_OK);
  EXPECT_EQ(hit, 0);
  t_mesh* none = nullptr;
  // Meshes are made only in the MESH_FVF layout here; a format with positions alone is refused at
  // creation.
  EXPECT_EQ(create_mesh(1, 3, 0, FVF_XYZ, device, &none), GFX_ERR_INVALID_CALL);
}

}  // namespace
