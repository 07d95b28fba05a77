// Destroying blocks: what falls with a block (stacks, rigid ties, supported blocks) and the
// fragments that mark the hole in a wall.
#include <gtest/gtest.h>
#include <pthread.h>

#include "building_fixture.h"

namespace {

// Each test builds a small building with Add and Link, destroys one block and compares what
// Numbers lists with the blocks that should be left.
class BuildingDestructionTest : public ::testing::Test {
 protected:
  // Blocks are numbered 0, 1, 2 in the order of the calls, and Link and find_block use these
  // numbers. The default type is a ceiling, which leaves no fragment when destroyed.
  t_building_block* Add(uint32_t part, t_vec3 position, float yaw = 0, uint32_t type = BLOCK_CEILING) {
    t_building_block* block = b.Add(t_building_world::Block(part, position, yaw, type), next++);
    update_bounds(&b);
    return block;
  }
  // Both directions of the tie get the same inflexibility: 1 is a rigid tie, 0.5 one that does not
  // drag its neighbour down.
  void Link(uint32_t a, uint32_t c, float inflexibility) {
    link_blocks(&b, find_block(&b, a), a, find_block(&b, c), c, inflexibility, inflexibility);
  }
  // Lists the blocks in list order, so the expected values also fix that order: survivors first,
  // then the new fragments.
  std::vector<uint32_t> Numbers() const {
    std::vector<uint32_t> out;
    for (const t_building_block* block = b.blocks; block; block = block->next) out.push_back(block->index);
    return out;
  }
  t_building_world w;
  // Declared after the world, so it is destroyed first and releases its blocks while the model is
  // still bound.
  t_owned_building b;
  uint32_t next = 0;
};

// Part 6 is a unit cube, so the cubes at y 0, 1 and 2 stand on each other, while block 3 only
// touches the side of block 0.
TEST_F(BuildingDestructionTest, AStackFallsWithItsBottomAndABlockBesideStays) {
  Add(6, {0, 0, 0});
  Add(6, {0, 1, 0});
  Add(6, {0, 2, 0});
  Add(6, {1, 0, 0});
  Link(0, 1, 0.5f);
  Link(1, 2, 0.5f);
  Link(0, 3, 0.5f);
  destroy_block(&b, find_block(&b, 0), nullptr, 0, false);
  EXPECT_EQ(Numbers(), std::vector<uint32_t>{3});
  EXPECT_EQ(find_block(&b, 3)->neighbour_count, 0u);
  EXPECT_EQ(find_block(&b, 3)->links, nullptr);
  EXPECT_EQ(b.block_count, 1u);
}

// Block 2 lies two units under block 1 without touching it; the link to a lower block is enough to
// hold block 1 up.
TEST_F(BuildingDestructionTest, ABlockThatAlsoRestsOnAnotherBlockBelowStays) {
  Add(6, {0, 0, 0});
  Add(6, {0, 1, 0});
  Add(6, {0, -1, 0});
  Link(0, 1, 0.5f);
  Link(1, 2, 0.5f);
  destroy_block(&b, find_block(&b, 0), nullptr, 0, false);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{1, 2}));
}

// The gaps between the cubes leave only the ties to carry the fall, and the third tie leads back
// to the block already being destroyed.
TEST_F(BuildingDestructionTest, RigidTiesFallTogetherOnceEachAlsoInACycle) {
  Add(6, {0, 0, 0});
  Add(6, {5, 0, 0});
  Add(6, {9, 0, 0});
  Add(6, {20, 0, 0});
  Link(0, 1, 1.0f);
  Link(1, 2, 1.0f);
  Link(2, 0, 1.0f);
  destroy_block(&b, find_block(&b, 0), nullptr, 0, false);
  EXPECT_EQ(Numbers(), std::vector<uint32_t>{3});
}

TEST_F(BuildingDestructionTest, ALongRigidChainFallsOnASmallCallStack) {
  // Each block tied rigidly to the one after it: the walk goes through the whole chain, which a
  // call per block would not fit into the 128 KB stack of the thread that destroys it.
  constexpr uint32_t CHAIN = 4000;
  const t_building_block source = t_building_world::Block(6, {0, 0, 0});
  // The list is built by hand through a tail pointer, so the number, the link to the next block
  // and the block count must be kept right here.
  t_building_block** tail = &b.blocks;
  for (uint32_t i = 0; i < CHAIN; ++i) {
    auto* block = new t_building_block(source);
    block->index = i;
    block->position.x = float(i);
    *tail = block;
    tail = &block->next;
    ++b.block_count;
  }
  t_building_block* block = b.blocks;
  for (uint32_t i = 0; i + 1 < CHAIN; ++i, block = block->next) link_blocks(&b, block, i, block->next, i + 1, 1, 1);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Spread over 4000 blocks, 128 KB is about 32 bytes for each.
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  auto run = [](void* building) -> void* {
    auto* target = static_cast<t_building*>(building);
    destroy_block(target, target->blocks, nullptr, 0, false);
    return nullptr;
  };
  // The pointer is cast to the base before it becomes void*, because the thread casts it back to
  // exactly that type.
  ASSERT_EQ(pthread_create(&thread, &attr, run, static_cast<t_building*>(&b)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(b.block_count, 0u);
  EXPECT_EQ(b.blocks, nullptr);
}

// Part 4 is 2 wide, so the hole spans x -1 to 1. Part 0 is the strip at its low end, beside block
// 0, and part 2 the one at its high end, beside block 2.
TEST_F(BuildingDestructionTest, AHoleInAWallAlongXGetsFragmentsTiedToBothSides) {
  Add(4, {-2, 0, 0}, 0, BLOCK_WALL1);
  Add(4, {0, 0, 0}, 0, BLOCK_WALL1);
  Add(4, {2, 0, 0}, 0, BLOCK_WALL1);
  Link(1, 0, 0.5f);
  Link(1, 2, 0.5f);
  destroy_block(&b, find_block(&b, 1), nullptr, 0, false);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 2, 3, 4}));
  struct t_expected {
    uint32_t fragment, part, neighbour;
  };
  for (const t_expected& e : {t_expected{3, 0, 0}, t_expected{4, 2, 2}}) {
    const t_building_block* f = find_block(&b, e.fragment);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(block_part_number(f), int32_t(e.part));
    EXPECT_NEAR(f->tu, 0.002f, 1e-7);
    EXPECT_NEAR(f->tv, 0.002f, 1e-7);
    EXPECT_EQ(f->colour, 0x50505050u);
    EXPECT_EQ(f->type, uint32_t(BLOCK_OTHER));
    ASSERT_NE(f->links, nullptr);
    EXPECT_EQ(f->links->neighbour, e.neighbour);
    EXPECT_EQ(f->links->inflexibility, 1.0f);
    const t_building_block* n = find_block(&b, e.neighbour);
    EXPECT_EQ(n->colour, 0xA0A0A0A0u);
    // The tie to the destroyed block is gone, and the rigid one to the fragment has taken its
    // place.
    ASSERT_EQ(n->neighbour_count, 1u);
    EXPECT_EQ(n->links->neighbour, e.fragment);
    EXPECT_EQ(n->links->inflexibility, 1.0f);
  }
}

// The quarter turn makes the wall run along z. Block 2 rests on the hole and falls; block 3 is
// level with it and stays.
TEST_F(BuildingDestructionTest, AHoleInAWallAlongZDropsWhatHungOnItAndMarksBelowAndSide) {
  Add(4, {0, 0, 0}, 1.5707964f, BLOCK_WALL2);
  Add(4, {0, 2, 0}, 1.5707964f, BLOCK_WALL2);
  Add(4, {0, 4, 0}, 1.5707964f, BLOCK_WALL2);
  Add(4, {0, 2, 2}, 1.5707964f, BLOCK_WALL2);
  Link(0, 1, 0.5f);
  Link(2, 1, 0.5f);
  Link(3, 1, 0.5f);
  destroy_block(&b, find_block(&b, 1), nullptr, 0, false);
  EXPECT_EQ(Numbers(), (std::vector<uint32_t>{0, 3, 4, 5}));
  const t_building_block* below = find_block(&b, 4);
  EXPECT_EQ(block_part_number(below), 3);
  // This is 0.375 plus the inset of 0.002; the side fragment has 0.25 plus the same inset.
  EXPECT_NEAR(below->tu, 0.377f, 1e-6);
  EXPECT_EQ(below->links->neighbour, 0u);
  const t_building_block* side = find_block(&b, 5);
  EXPECT_EQ(block_part_number(side), 0);
  EXPECT_NEAR(side->tu, 0.252f, 1e-6);
  EXPECT_EQ(side->links->neighbour, 3u);
  EXPECT_EQ(side->yaw, 1.5707964f);
}

TEST_F(BuildingDestructionTest, ACeilingBlockLeavesNoFragment) {
  Add(5, {0, 2, 0});
  Add(4, {2, 0, 0}, 0, BLOCK_WALL1);
  Link(0, 1, 0.5f);
  destroy_block(&b, find_block(&b, 0), nullptr, 0, false);
  EXPECT_EQ(Numbers(), std::vector<uint32_t>{1});
  // The unchanged colour shows that the neighbour was not marked either.
  EXPECT_EQ(find_block(&b, 1)->colour, BLOCK_COLOUR_LOADED);
}

}  // namespace
