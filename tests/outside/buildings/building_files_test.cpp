// Building files: the .bld bytes (re-centred, sorted, the type word), the text form and its
// import, the refusals of counts that do not fit, and the check with the user's answers.
#include <gtest/gtest.h>

#include <cstring>

#include "building_fixture.h"
#include "log.h"
#include "ui_user.h"

namespace {

// Copies the bytes out because an offset into the string need not be aligned for a float. Nothing
// checks that at + 4 lies inside the string, so assert the size first.
float FloatAt(const std::string& bytes, size_t at) {
  float f;
  std::memcpy(&f, bytes.data() + at, 4);
  return f;
}
uint32_t WordAt(const std::string& bytes, size_t at) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}
std::string Words(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words) s.append(reinterpret_cast<const char*>(&w), 4);
  return s;
}

// The message box log and the log sink outlive a test, and a test's sink may hold a reference to
// its local vector, so TearDown drops it. The building is declared after the world so that it is
// destroyed first.
class BuildingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::reset_ui(); }
  void TearDown() override { core::SetLogSink({}); }
  t_building_world w;
  t_owned_building b;
};

// Part 7 spans 0 to 1 in x and z, so the bounds are 10 to 20 and -4 to 0. Their centre, (15, -2),
// is taken off each saved position: x 10 and 19 become -5 and 4, z -4 and -1 become -2 and 1.
TEST_F(BuildingFilesTest, ABuildingIsSavedReCentredOnXAndZAndReadsBackToTheSameBytes) {
  b.Add(t_building_world::Block(7, {10, 0, -4}), 0);
  b.Add(t_building_world::Block(7, {19, 0, -1}), 1);
  update_bounds(&b);
  const std::string path = w.dir + "/house.bld";
  ASSERT_TRUE(save_building(&b, path));
  EXPECT_EQ(plat::ui_shown_log().back(), "message_box: Save: The building was saved.");
  const std::string bytes = test_support::read_file(path);
  // The 8-byte header holds the texture and block counts; each record without links takes 52
  // bytes, its last word being the link count. Records start at 8 and 60, with x at 24 and z at 32
  // in each.
  ASSERT_EQ(bytes.size(), 112u);
  EXPECT_EQ(bytes.substr(32, 4), std::string("\x00\x00\xa0\xc0", 4));
  EXPECT_EQ(FloatAt(bytes, 8 + 24), -5.0f);
  EXPECT_EQ(FloatAt(bytes, 8 + 32), -2.0f);
  EXPECT_EQ(FloatAt(bytes, 60 + 24), 4.0f);
  EXPECT_EQ(FloatAt(bytes, 60 + 32), 1.0f);
  EXPECT_EQ(WordAt(bytes, 8), 7u);
  EXPECT_EQ(b.blocks->position.x, 10.0f);  // the building in memory is not moved

  t_owned_building again;
  ASSERT_TRUE(building_load(path, &again));
  EXPECT_EQ(again.block_count, 2u);
  EXPECT_EQ(again.blocks->colour, BLOCK_COLOUR_LOADED);
  // The loaded blocks span -5 to 5 and -2 to 2, so their centre is already zero and saving again
  // shifts nothing.
  EXPECT_EQ(building_bytes(&again), bytes);
}

TEST_F(BuildingFilesTest, OneLinklessBlockIsSixtyBytesAndTheTypeWordCarriesTheShading) {
  t_building_block block = t_building_world::Block(4, {0, 0, 0}, 0, 3);
  block.shade_in_engine = 1;
  b.Add(block, 0);
  update_bounds(&b);
  const std::string bytes = building_bytes(&b);
  ASSERT_EQ(bytes.size(), 60u);
  // The low 16 bits hold the type and the high 16 the shading flag, so type 3 with shading is
  // 0x00010003. Read as one number the type would be 65539.
  EXPECT_EQ(bytes.substr(8 + 44, 4), std::string("\x03\x00\x01\x00", 4));
  t_owned_building again;
  ASSERT_EQ(building_read(bytes, &again, nullptr), t_building_read::LOADED);
  EXPECT_EQ(again.blocks->type, 3u);
  EXPECT_EQ(again.blocks->shade_in_engine, 1u);
}

TEST_F(BuildingFilesTest, CountsThatDoNotFitTheBytesAreRefusedWithTheBound) {
  std::vector<std::string> lines;
  core::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
  const std::string block = Words({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  struct t_case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The bounds come from the bytes that are left: 52 bytes hold one record, and the 8 bytes after
  // a link count hold one link. The 65536 records are all present so that only the fixed limit can
  // refuse them.
  const t_case cases[] = {
      {"six textures", Words({6, 1}) + block + Words({0}), "texture_count 6 above 5"},
      {"more blocks than bytes", Words({1, 2}) + block + Words({0}), "block_count 2 above 1"},
      {"above 65535 blocks", Words({1, 65536}) + std::string(65536 * 52, '\0'), "block_count 65536 above 65535"},
      {"more links than bytes", Words({1, 1}) + block + Words({2, 0, 0}), "block 0: link count 2 above 1"},
      {"above 64 MiB", std::string(BUILDING_FILE_MAX + 1, '\0'), "67108865 bytes, at most 67108864"},
  };
  for (const t_case& c : cases) {
    t_owned_building out;
    std::string reason;
    EXPECT_EQ(building_read(c.bytes, &out, &reason), t_building_read::REFUSED) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(out.block_count, 0u) << c.name;
    EXPECT_EQ(out.blocks, nullptr) << c.name;
  }
  // The file's path and the reason reach the diagnostics sink.
  test_support::write_file(w.dir + "/bad.bld", cases[0].bytes);
  t_owned_building out;
  EXPECT_FALSE(building_load(w.dir + "/bad.bld", &out));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("bad.bld: refused: texture_count 6 above 5"), std::string::npos) << lines.back();
  // A short file keeps zeros where it ends.
  t_owned_building short_file;
  ASSERT_EQ(building_read(Words({1, 1, 4, 0, 0}) + std::string(40, '\0'), &short_file, nullptr),
            t_building_read::LOADED);
  EXPECT_EQ(short_file.block_count, 1u);
}

TEST_F(BuildingFilesTest, TheTextFormRoundTrips) {
  t_building_block first = t_building_world::Block(7, {1.5f, 0, -2}, 1.5707964f, 3, 0);
  first.tu = 0.127f;
  first.tv = 0.252f;
  first.mirror_flags = 256;
  t_building_block second = t_building_world::Block(4, {-0.5f, 2, 0}, 0, 4, 2);
  second.tu = second.tv = 0.002f;
  b.Add(first, 0);
  t_building_block* s = b.Add(second, 1);
  // Chained by hand, so the count has to be set to match. Block 0 gets no link back, and the round
  // trip must not add one.
  s->links = new t_block_link{0.5f, 0, nullptr};
  s->neighbour_count = 1;
  const std::string path = w.dir + "/house.txt";
  ASSERT_TRUE(export_building(&b, path));
  EXPECT_EQ(plat::ui_shown_log().back(), "message_box: Export: The building was exported.");
  const std::string text = test_support::read_file(path);
  EXPECT_EQ(text.size(), 478u) << text;
  EXPECT_EQ(text.rfind("Building text file\n\nBlocks=2\nTextures=3\n----------\n\n0: block07\n", 0), 0u) << text;
  // The first block has no links, so nothing follows its last label, not even a line break, and
  // the next block's heading continues that line.
  EXPECT_NE(text.find("Neighbours info: 1: block04\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 8), "0, 0.5\n\n");

  t_owned_building imported;
  ASSERT_TRUE(import_building(path, &imported, nullptr));
  ASSERT_EQ(imported.block_count, 2u);
  EXPECT_EQ(imported.texture_count, 3u);
  const t_building_block* a = imported.blocks;
  const t_building_block* c = a->next;
  EXPECT_EQ(a->position, t_vec3(1.5f, 0, -2));
  // With four decimals the text holds 1.5708, so an exact match needs the import to bring the yaw
  // back to the float of a quarter turn.
  EXPECT_EQ(a->yaw, 1.5707964f);
  EXPECT_NEAR(a->tu, 0.127f, 1e-6);
  EXPECT_NEAR(a->tv, 0.252f, 1e-6);
  EXPECT_EQ(a->mirror_flags, 256u);
  EXPECT_EQ(a->type, 3u);
  EXPECT_EQ(a->neighbour_count, 0u);
  EXPECT_EQ(block_part_number(a), 7);
  EXPECT_EQ(c->position, t_vec3(-0.5f, 2, 0));
  EXPECT_EQ(c->texture, 2u);
  EXPECT_EQ(c->type, 4u);
  EXPECT_EQ(block_part_number(c), 4);
  ASSERT_EQ(c->neighbour_count, 1u);
  EXPECT_EQ(c->links->neighbour, 0u);
  EXPECT_EQ(c->links->inflexibility, 0.5f);
  EXPECT_EQ(building_text(&imported), text);
}

// The name is 18 characters long and its case counts. A letter after it leaves the name matching
// but hides the counts, giving an empty building; a small b at the start is refused.
TEST_F(BuildingFilesTest, OnlyTheFirstEighteenBytesNameTheTextForm) {
  const std::string body =
      "\n\nBlocks=1\nTextures=1\n----------\n\n0: block04\nPosition: x=1.0000, y=0.0000, "
      "z=0.0000\nRotation: x=0.0000, y=0.0000, z=0.0000\nTexCoords offset: tu=0.0020, "
      "tv=0.0020\nTexture number: 0\nMirror flags: 0\nBlock type: 3\nNeighbours: 0\nNeighbours "
      "info: ";
  // The extra letter stops the header's scan: accepted, with no blocks.
  EXPECT_TRUE(building_from_text("Building text files" + body, &b));
  EXPECT_EQ(b.block_count, 0u);
  EXPECT_TRUE(plat::ui_shown_log().empty());
  EXPECT_TRUE(building_from_text("Building text file" + body, &b));
  EXPECT_EQ(b.block_count, 1u);
  EXPECT_FALSE(building_from_text("building text file" + body, &b));
  EXPECT_EQ(plat::ui_shown_log().back(), "message_box: Import Error: Wrong file type");
  EXPECT_EQ(b.block_count, 1u);
  // Counts out of range are refused and the building stays.
  EXPECT_FALSE(building_from_text("Building text file\n\nBlocks=65536\nTextures=1\n", &b));
  EXPECT_FALSE(building_from_text("Building text file\n\nBlocks=1\nTextures=6\n", &b));
  EXPECT_EQ(b.block_count, 1u);
  // A text that ends early keeps the blocks read so far.
  EXPECT_TRUE(building_from_text("Building text file" + body.substr(0, body.find("Neighbours")), &b));
  // Cut at the first "Neighbours", the label of the link count, the text ends after the block's
  // type. The import tells the user and still returns true, unlike a refusal.
  EXPECT_EQ(plat::ui_shown_log().back(), "message_box: Import.: An error occured while importing blocks.");
  EXPECT_EQ(b.block_count, 1u);
}

// The check repairs the building and tells its listener of each problem in order, with the
// text the user is told; it shows nothing itself (the editor asks the user).
TEST_F(BuildingFilesTest, TheCheckTruncatesInvalidLinksAndDeletesDuplicatesTheListenerAccepts) {
  for (uint32_t i = 0; i < 5; ++i) b.Add(t_building_world::Block(4, {float(i) * 2, 0, 0}), i);
  t_building_block* third = block_at(&b, 2);
  third->links = new t_block_link{0.5f, 7, nullptr};
  third->neighbour_count = 1;
  t_building_block* first = block_at(&b, 0);
  first->links = new t_block_link{0.5f, 1, new t_block_link{0.5f, 1, nullptr}};
  first->neighbour_count = 2;
  // Without this link back the check would also tell of a missing one, and more than two problems
  // would be heard.
  block_at(&b, 1)->links = new t_block_link{0.5f, 0, nullptr};
  block_at(&b, 1)->neighbour_count = 1;
  std::vector<t_building_problem> heard;
  check_building(&b, [&](const t_building_problem& problem) {
    heard.push_back(problem);
    // Deleting takes effect during the walk, so the pair is told once and block 0 ends with one
    // link.
    return true;  // delete the duplicate
  });
  EXPECT_TRUE(plat::ui_shown_log().empty());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].fault, t_building_fault::DUPLICATE_LINK);
  EXPECT_EQ(heard[0].text, "Block=0\niNeighbour=1\nfInflexibility=0.50\n\nDelete this neighbour?");
  EXPECT_EQ(heard[1].fault, t_building_fault::INVALID_NEIGHBOUR);
  EXPECT_EQ(heard[1].text,
            "Block=2\niNeighbour=7\n\nThe number of neighbour is invalid.\nThis builing has only 5 "
            "blocks\nBlock links'll be truncated.\n");
  EXPECT_EQ(first->neighbour_count, 1u);
  EXPECT_EQ(first->links->next, nullptr);
  EXPECT_EQ(third->neighbour_count, 0u);
  EXPECT_EQ(third->links, nullptr);
}

// Collected, the problems are the same; a duplicate is kept (nobody said to delete it), so the
// check meets it again from the other link, and a link without one back is told too.
TEST_F(BuildingFilesTest, TheCollectedCheckKeepsDuplicatesAndTellsMissingBackLinks) {
  for (uint32_t i = 0; i < 3; ++i) b.Add(t_building_world::Block(4, {float(i) * 2, 0, 0}), i);
  t_building_block* first = block_at(&b, 0);
  first->links = new t_block_link{0.5f, 1, new t_block_link{0.5f, 1, nullptr}};
  first->neighbour_count = 2;
  block_at(&b, 2)->links = new t_block_link{1.0f, 0, nullptr};
  block_at(&b, 2)->neighbour_count = 1;
  const std::vector<t_building_problem> problems = check_building(&b);
  EXPECT_TRUE(plat::ui_shown_log().empty());
  // Both links of block 0 name block 1, which has no links, so each is told as missing its link
  // back and then as a duplicate: four problems. The fifth is block 2's link to 0, which neither
  // of those links returns.
  const t_building_fault expected[] = {t_building_fault::MISSING_BACK_LINK, t_building_fault::DUPLICATE_LINK,
                                       t_building_fault::MISSING_BACK_LINK, t_building_fault::DUPLICATE_LINK,
                                       t_building_fault::MISSING_BACK_LINK};
  ASSERT_EQ(problems.size(), std::size(expected));
  for (size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i].fault, expected[i]) << i;
  EXPECT_EQ(problems[0].text, "Block=0\niNeighbour=1\n\nBlock 1 has no neighbour with number 0.");
  EXPECT_EQ(problems[4].text, "Block=2\niNeighbour=0\n\nBlock 0 has no neighbour with number 2.");
  EXPECT_EQ(first->neighbour_count, 2u);
}

TEST_F(BuildingFilesTest, TheCheckResetsWrongTexturesTypesAndParts) {
  t_building_block* block = b.Add(t_building_world::Block(4, {0, 0, 0}), 0);
  // Textures run from 0 to 4, so 9 is out of range. The check tells of texture, type and part in
  // that order and repairs the block in place, so this pointer stays good.
  block->texture = 9;
  block->type = 12;
  block->part = nullptr;
  const std::vector<t_building_problem> problems = check_building(&b);
  EXPECT_TRUE(plat::ui_shown_log().empty());
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].fault, t_building_fault::WRONG_TEXTURE);
  EXPECT_EQ(problems[0].text, "Block=0\n has wrong texture number.\nNumber was reset to zero.");
  EXPECT_EQ(problems[1].fault, t_building_fault::WRONG_TYPE);
  EXPECT_EQ(problems[1].text, "Block=0\n has wrong block type.\nType was reset to 'basement'.");
  EXPECT_EQ(problems[2].fault, t_building_fault::WRONG_PART);
  EXPECT_EQ(problems[2].text,
            "Block=0\n has wrong block number (No such block in mesh-file).\nNumber was reset to zero.");
  EXPECT_EQ(block->texture, 0u);
  EXPECT_EQ(block->type, 2u);
  EXPECT_EQ(block_part_number(block), 0);
  // Resetting the part must also renew the extents kept in the block, or its bounds would still be
  // those of the old part.
  EXPECT_EQ(block->part_max, t_vec3(-0.8f, 2, 0.1f));
}

}  // namespace
