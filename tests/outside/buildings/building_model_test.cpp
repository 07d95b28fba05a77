// The building block model over the mesh service's box parts: the part cache, snapping, bounds,
// rotation, links, removal, sorting by texture, render buffers and atlas coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include "building_fixture.h"

#include "gfx.h"
#include "ui_user.h"

namespace {

// A headless device for the render buffers.
struct t_device_holder {
  plat::t_graphics* graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
  plat::t_device* device = nullptr;
  t_device_holder() {
    plat::t_present_params params;
    params.width = 16;
    params.height = 16;
    if (graphics) graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &params, &device);
  }
  // The device came from the graphics object, so it is released first. A test declares its
  // building after this holder, so the building goes before the device its buffers were made on.
  ~t_device_holder() {
    if (device) device->release();
    if (graphics) graphics->release();
  }
};

std::string LeBytes(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) s.push_back(char((w >> (8 * i)) & 0xFF));
  return s;
}

// A .bld block record of part n at x with no links.
std::string BlockRecord(uint32_t part, float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  // Thirteen words, 52 bytes: the part is word 0, x is word 6 (byte 24) and the link count is the
  // last.
  return LeBytes({part, 0, 0, 0, 0, 0, bits, 0, 0, 0, 0, 0, 0});
}

TEST(BuildingModel, TheCacheHoldsTheConsecutivePartsAndAMissingPartEndsABuilding) {
  std::vector<t_block_part_box> parts = BlockParts();
  // The cache stops at the first gap, so parts 0 to 5 are held and block07 is out of reach
  // although the mesh has it.
  parts.erase(parts.begin() + 6);  // no block06
  t_building_world w(parts);
  EXPECT_EQ(buildings_part_count(), 6u);
  ASSERT_NE(buildings_part_geometry(0), nullptr);
  EXPECT_EQ(buildings_part_geometry(0)->vertex_count, 8u);
  EXPECT_EQ(buildings_part_geometry(0)->face_count, 12u);
  // The second record names the missing part 7. Reading ends there, so the third record is lost
  // too, although part 0 exists: past a cut only the blocks before it are kept.
  const std::string bytes = LeBytes({1, 3}) + BlockRecord(5, 1) + BlockRecord(7, 2) + BlockRecord(0, 3);
  t_owned_building b;
  std::string reason;
  // The read says it was cut short, and where.
  ASSERT_EQ(building_read(bytes, &b, &reason), t_building_read::CUT) << reason;
  EXPECT_EQ(reason, "block 1 of 3 names part 7, which the buildings mesh lacks: the blocks from it on are left out");
  EXPECT_EQ(b.block_count, 1u);
  EXPECT_EQ(b.blocks->position.x, 1.0f);
  EXPECT_EQ(b.blocks->next, nullptr);
}

TEST(BuildingModel, AnglesSnapInsideTheirHalfOpenWindowsOnly) {
  struct t_case {
    float in, out;
  };
  // A window leaves out its lower edge and takes in its upper one. For a quarter turn the lower
  // edge is 1.5707864, which stays, while 1.57079 just above it snaps; about zero, -0.00001 stays
  // and 0.00001 becomes 0.
  const t_case cases[] = {
      {1.57079f, 1.5707964f}, {1.5707864f, 1.5707864f}, {-1.5707964f, -1.5707964f},
      {-0.00001f, -0.00001f}, {0.00001f, 0.0f},         {3.14159f, 3.141593f},
      {4.71239f, 4.712389f},  {6.28318f, 6.2831855f},   {0.5f, 0.5f},
  };
  for (const t_case& c : cases) EXPECT_EQ(snap_angle(c.in), c.out) << c.in;
}

TEST(BuildingModel, BoundsTakeFiveCornersOfEachTurnedBox) {
  t_building_world w;
  t_owned_building b;
  t_building_block block = t_building_world::Block(7, {0, 0, 0});
  // An eighth of a turn about x takes the unit box's corner at y 1, z 1 to y 0, z 1.4142 and the
  // one at y 0, z 1 to y -0.7071. The corner at y 1, z 0 would reach y 0.7071 but is not among the
  // five, so the upper y stays 0.
  block.pitch = 0.7853982f;
  add_block_copy(&b, &block, false, false);
  EXPECT_NEAR(b.bounds_min.x, 0, 1e-5);
  EXPECT_NEAR(b.bounds_max.x, 1, 1e-5);
  EXPECT_NEAR(b.bounds_min.y, -0.7071, 1e-4);
  EXPECT_NEAR(b.bounds_max.y, 0, 1e-5);
  EXPECT_NEAR(b.bounds_min.z, 0, 1e-5);
  EXPECT_NEAR(b.bounds_max.z, 1.4142, 1e-4);
  t_owned_building empty;
  update_bounds(&empty);
  EXPECT_EQ(empty.bounds_min, t_vec3(66666, 66666, 66666));
  EXPECT_EQ(empty.bounds_max, t_vec3(-66666, -66666, -66666));
}

TEST(BuildingModel, RotatingABuildingTurnsPositionsAndYaws) {
  t_building_world w;
  t_owned_building b;
  const t_building_block block = t_building_world::Block(6, {1, 0, 0});
  add_block_copy(&b, &block, false, false);
  rotate_building(&b, 1.5707964f);
  // The float nearest a quarter turn is slightly above it, so its cosine is about -4.4e-8 rather
  // than 0 and x keeps that trace.
  EXPECT_NEAR(b.blocks->position.x, -4.4e-8, 1e-8);
  EXPECT_EQ(b.blocks->position.y, 0.0f);
  EXPECT_NEAR(b.blocks->position.z, -1, 1e-7);
  EXPECT_EQ(b.blocks->yaw, 1.5707964f);
  // A full turn wraps back into 0 .. 2 pi.
  rotate_building(&b, 4.712389f);
  // 1.5707964 + 4.712389 makes a full turn, which has to come out as exactly 0 and not as
  // 6.2831855.
  EXPECT_EQ(b.blocks->yaw, 0.0f);
}

TEST(BuildingModel, LinkingTwiceAddsNothingAndRemovingTheOnlyBlockLeavesNone) {
  t_building_world w;
  t_owned_building b;
  t_building_block* a = b.Add(t_building_world::Block(4, {0, 0, 0}), 0);
  t_building_block* c = b.Add(t_building_world::Block(4, {2, 0, 0}), 1);
  // The two strengths cross over: the first, 0.3, goes into c's link and the second, 0.7, into
  // a's. The call is repeated unchanged to show that a pair already linked gets no second link.
  link_blocks(&b, a, 0, c, 1, 0.3f, 0.7f);
  link_blocks(&b, a, 0, c, 1, 0.3f, 0.7f);
  EXPECT_EQ(a->neighbour_count, 1u);
  EXPECT_EQ(c->neighbour_count, 1u);
  EXPECT_EQ(a->links->inflexibility, 0.7f);
  EXPECT_EQ(c->links->inflexibility, 0.3f);
  set_link(&b, 0, 1, 1.0f);
  EXPECT_EQ(a->links->inflexibility, 1.0f);
  EXPECT_EQ(c->links->inflexibility, 0.3f);
  // Removing with unlinking drops the link back.
  EXPECT_EQ(remove_block(&b, c, true), a);
  EXPECT_EQ(a->neighbour_count, 0u);
  EXPECT_EQ(a->links, nullptr);
  EXPECT_EQ(remove_block(&b, a, true), nullptr);
  EXPECT_EQ(b.block_count, 0u);
  // A block linked to itself (a file may say so) is removed with its links.
  t_building_block* self = b.Add(t_building_world::Block(4, {0, 0, 0}), 0);
  append_block_link(self, 0, 0.5f);
  append_block_link(self, 0, 1.0f);
  EXPECT_EQ(remove_block(&b, self, true), nullptr);
}

TEST(BuildingModel, AutoLinkingTiesTouchingBlocksAtOneHalf) {
  t_building_world w;
  t_owned_building b;
  b.Add(t_building_world::Block(4, {0, 0, 0}), 0);
  b.Add(t_building_world::Block(4, {2, 0, 0}), 1);   // touches at x 1
  b.Add(t_building_world::Block(4, {10, 0, 0}), 2);  // apart
  // Part 4 reaches 1 to either side in x, so the blocks span -1 to 1, 1 to 3 and 9 to 11. A shared
  // face is enough, and the tie is made in both directions.
  relink_all(&b);
  EXPECT_EQ(block_at(&b, 0)->neighbour_count, 1u);
  EXPECT_EQ(block_at(&b, 1)->neighbour_count, 1u);
  EXPECT_EQ(block_at(&b, 2)->neighbour_count, 0u);
  EXPECT_EQ(block_at(&b, 0)->links->neighbour, 1u);
  EXPECT_EQ(block_at(&b, 0)->links->inflexibility, 0.5f);
}

TEST(BuildingModel, SortingByTextureRenumbersLinksAndRenderRangesSkipUnusedTextures) {
  t_building_world w;
  t_device_holder d;
  ASSERT_NE(d.device, nullptr);
  t_owned_building b;
  // Texture 3 comes first and texture 0 second, so sorting has to swap them and rewrite both
  // links: the old numbers 0 and 1 become 1 and 0.
  t_building_block* a = b.Add(t_building_world::Block(4, {0, 0, 0}, 0, 3, 3), 0);
  t_building_block* c = b.Add(t_building_world::Block(6, {3, 0, 0}, 0, 0, 0), 1);
  link_blocks(&b, a, 0, c, 1, 0.5f, 0.25f);
  ASSERT_TRUE(BuildingSortByTexture(&b));
  EXPECT_EQ(b.texture_count, 4u);
  ASSERT_EQ(b.block_count, 2u);
  EXPECT_EQ(b.blocks->texture, 0u);  // the texture-0 block first, now number 0
  EXPECT_EQ(b.blocks->index, 0u);
  EXPECT_EQ(b.blocks->links->neighbour, 1u);
  EXPECT_EQ(b.blocks->next->links->neighbour, 0u);
  EXPECT_EQ(b.blocks->next->links->inflexibility, 0.25f);
  build_render_buffers(&b, d.device);
  ASSERT_NE(b.vertex_buffer, nullptr);
  EXPECT_EQ(b.vertex_total, 16u);
  EXPECT_EQ(b.face_total, 24u);
  ASSERT_EQ(b.draw_ranges.size(), 4u);
  // Each box has 8 vertices and 12 faces, 36 indices. The texture 3 block therefore starts at
  // index 36 and vertex 8, and the unused textures 1 and 2 keep empty ranges so that a range can
  // be found by texture number.
  const t_draw_range expected[4] = {{0, 12, 0, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, {36, 12, 8, 8}};
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(b.draw_ranges[t].first_index, expected[t].first_index) << t;
    EXPECT_EQ(b.draw_ranges[t].face_count, expected[t].face_count) << t;
    EXPECT_EQ(b.draw_ranges[t].first_vertex, expected[t].first_vertex) << t;
    EXPECT_EQ(b.draw_ranges[t].vertex_count, expected[t].vertex_count) << t;
  }
  // The second block's indices point into the whole buffer.
  void* data = nullptr;
  ASSERT_EQ(b.index_buffer->lock(0, 0, &data, plat::LOCK_READ_ONLY), plat::GFX_OK);
  const auto* indices = static_cast<const uint16_t*>(data);
  for (int i = 36; i < 72; ++i) EXPECT_GE(indices[i], 8) << i;
  b.index_buffer->unlock();
}

TEST(BuildingModel, SortingRefusesATextureOutsideTheFiveAndKeepsTheBuilding) {
  t_building_world w;
  plat::reset_ui();
  t_owned_building b;
  b.Add(t_building_world::Block(4, {0, 0, 0}, 0, 3, 1), 0);
  b.Add(t_building_world::Block(4, {2, 0, 0}, 0, 3, 7), 1);
  EXPECT_FALSE(BuildingSortByTexture(&b));
  EXPECT_EQ(b.block_count, 2u);
  EXPECT_EQ(block_at(&b, 1)->texture, 7u);
  ASSERT_EQ(plat::ui_shown_log().size(), 1u);
  EXPECT_EQ(plat::ui_shown_log()[0],
            "message_box: BuildingSortByTexture() error!: Block number 1 wasn't found in building");
}

TEST(BuildingModel, AtlasCoordinatesTakeTheInsetAndMirrorInsideTheCell) {
  t_building_world w;
  t_building_block block;
  block.part_min = t_vec3(-1, 0, 0);
  block.part_max = t_vec3(1, 2, 0);
  block.tu = 0.25f;
  block.tv = 0.5f;
  block.colour = 0x12345678;
  const t_matrix m;
  auto vertex = [](float x, float y, float u, float v) {
    t_block_vertex s;
    s.position = t_vec3(x, y, 0);
    s.normal = t_vec3(0, 0, -2);
    s.u = u;
    s.v = v;
    return s;
  };
  const t_block_vertex bottom_left = vertex(-1, 0, 0, 1), top_right = vertex(1, 2, 1, 0);
  struct t_case {
    uint32_t mirror;
    float u_left, v_left, u_right, v_right;
  };
  // With the 0.002 inset at both sides a cell of 0.125 keeps 0.121, so u runs from 0.25 to 0.371
  // and v from 0.5 to 0.621. Mirroring u gives 0.375 on the left and 0.375 - 0.121 = 0.254 on the
  // right.
  const t_case cases[] = {
      {0, 0.25f, 0.621f, 0.371f, 0.5f},
      {BLOCK_MIRROR_U, 0.375f, 0.621f, 0.254f, 0.5f},
      {BLOCK_MIRROR_V, 0.25f, 0.504f, 0.371f, 0.625f},
  };
  for (const t_case& c : cases) {
    block.mirror_flags = c.mirror;
    const t_block_vertex l = place_block_vertex(bottom_left, &block, m, 0.002f);
    const t_block_vertex r = place_block_vertex(top_right, &block, m, 0.002f);
    EXPECT_NEAR(l.u, c.u_left, 1e-6) << c.mirror;
    EXPECT_NEAR(l.v, c.v_left, 1e-6) << c.mirror;
    EXPECT_NEAR(r.u, c.u_right, 1e-6) << c.mirror;
    EXPECT_NEAR(r.v, c.v_right, 1e-6) << c.mirror;
    EXPECT_EQ(l.colour, 0x12345678u);
    EXPECT_EQ(l.normal, t_vec3(0, 0, -1));
  }
  // A vertex on the centre is not moved.
  block.mirror_flags = BLOCK_MIRROR_U;
  // The side of the box's centre, not u, decides the mirroring. At x 0 the vertex is on neither
  // side and keeps 0.25 + 0.5 * 0.121 = 0.3105.
  EXPECT_NEAR(place_block_vertex(vertex(0, 1, 0.5f, 0.5f), &block, m, 0.002f).u, 0.25f + 0.0605f, 1e-6);
}

TEST(BuildingModel, AFolderLoadKeepsARefusedFileInItsPlaceEmpty) {
  t_building_world w;
  const std::string folder = w.dir + "/houses";
  std::filesystem::create_directories(folder);
  test_support::write_file(folder + "/a.bld", LeBytes({1, 1}) + BlockRecord(4, 0));
  test_support::write_file(folder + "/b.bld", LeBytes({1, 9}) + BlockRecord(4, 0));  // 9 blocks in 52 bytes
  test_support::write_file(folder + "/c.txt", "not a building");
  ASSERT_TRUE(buildings_load_folder(folder));
  ASSERT_EQ(buildings_loaded().size(), 2u);
  EXPECT_EQ(buildings_loaded_names()[1], "b.bld");
  // Names and buildings share their indices, so the refused b.bld has to keep slot 1; c.txt takes
  // none.
  EXPECT_EQ(buildings_loaded()[0]->block_count, 1u);
  EXPECT_EQ(buildings_loaded()[1]->block_count, 0u);
}

}  // namespace
