// The environment object: grid cache, settings file, edit record and level parameter file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <tuple>

#include "h_archive.h"
#include "h_pdfile.h"
#include "i_env.h"
#include "world_fixture.h"

namespace {

// Builds a repeatable test pattern of w * h cells that mixes the cell index, its block of 32 cells
// and the salt. With salt 3, cell 0 is 3 and cell 33 is 33 * 7 + 3 + 131 = 365. Two grids of equal
// size but different salt differ in every cell, so a stale or mixed-up grid cannot pass for the
// expected one.
std::vector<uint16_t> Grid(int w, int h, uint16_t salt) {
  std::vector<uint16_t> g(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint16_t>(i * 7 + salt + (i >> 5) * 131);
  return g;
}

// A world with the environment over a fresh level folder.
struct t_env_level {
  std::string bin = MakeWorldBin();
  // The folder is relative because the environment refuses a level folder that is absolute or
  // leaves the game folder, and then neither reads nor writes a grid cache there.
  std::string level = test_support::make_relative_temp_dir("level");
};

const char* const HEIGHT = "i_landman:landman_height";

// The grid of that name and size (two-byte elements) is in the cache and loads back as expected.
void ExpectLoadsBack(i_env* env, const std::string& name, int32_t width, int32_t height, uint32_t flags,
                     const std::vector<uint16_t>& expected) {
  // The buffer takes its size from the expected grid, so width * height must equal
  // expected.size(); the entry itself carries only a bare pointer.
  std::vector<uint16_t> back(expected.size());
  t_archive_entry load(name, width, height, 2, back.data(), flags);
  // A failed ASSERT leaves only this helper, not the calling test. A caller that has more to do
  // afterwards wraps the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(env->IsPresent(&load), 0);
  env->LoadData(&load);
  EXPECT_EQ(back, expected);
}

TEST(EnvTest, SavedGridIsPresentAndLoadsBackIdentical) {
  t_env_level w;
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  const std::vector<uint16_t> grid = Grid(64, 32, 3);
  t_archive_entry absent(HEIGHT, 64, 32, 2, nullptr, 7);
  // IsPresent answers 0 for a usable grid, 1 for a grid stored under that name with other
  // dimensions, and 2 when there is none to use, which includes a damaged one.
  EXPECT_EQ(env->IsPresent(&absent), 2);
  // The entry's data pointer is not const because the same type serves loading, where the buffer
  // is written to; hence the cast for a const grid.
  t_archive_entry save(HEIGHT, 64, 32, 2, const_cast<uint16_t*>(grid.data()), 7);
  EXPECT_EQ(env->SaveData(&save), 0);
  ExpectLoadsBack(env, HEIGHT, 64, 32, 7, grid);
}

// IsPresent checks a grid by decoding it, straight into the caller's buffer: the LoadData that
// follows has nothing left to do. Without a buffer, or with another one, LoadData still fills it.
TEST(EnvTest, TheCheckedGridIsDecodedIntoTheCallersBuffer) {
  t_env_level w;
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  const std::vector<uint16_t> grid = Grid(64, 32, 5);
  t_archive_entry save(HEIGHT, 64, 32, 2, const_cast<uint16_t*>(grid.data()), 7);
  ASSERT_EQ(env->SaveData(&save), 0);

  // The filler shows whether the buffer was written at all: the largest cell of this grid is
  // 22587, below 0x7777 (30583), so no cell of the grid equals it.
  std::vector<uint16_t> into(grid.size(), 0x7777);
  t_archive_entry load(HEIGHT, 64, 32, 2, into.data(), 7);
  ASSERT_EQ(env->IsPresent(&load), 0);
  // Compared before LoadData is called, so the match can only come from the decoding done by
  // IsPresent.
  EXPECT_EQ(into, grid);
  EXPECT_EQ(env->LoadData(&load), 0);
  EXPECT_EQ(into, grid);

  std::vector<uint16_t> later(grid.size(), 0x7777);
  t_archive_entry probe(HEIGHT, 64, 32, 2, nullptr, 7);  // no buffer yet
  ASSERT_EQ(env->IsPresent(&probe), 0);
  // The buffer is attached only after the check, so the check had nowhere to put the cells and
  // LoadData has to deliver them itself.
  probe.data = later.data();
  EXPECT_EQ(env->LoadData(&probe), 0);
  EXPECT_EQ(later, grid);

  std::vector<uint16_t> other(grid.size(), 0x7777);
  // This check fills the buffer named in load, while the next LoadData names another one. Were the
  // earlier decoding taken as enough without regard to the buffer, other would keep its filler.
  ASSERT_EQ(env->IsPresent(&load), 0);
  t_archive_entry elsewhere(HEIGHT, 64, 32, 2, other.data(), 7);
  EXPECT_EQ(env->LoadData(&elsewhere), 0);
  EXPECT_EQ(other, grid);
}

TEST(EnvTest, AGridOfOtherDimensionsIsAbsentAndTheCallersEntryIsLeftAlone) {
  t_env_level w;
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  std::vector<uint16_t> grid = Grid(64, 32, 3);
  t_archive_entry save(HEIGHT, 64, 32, 2, grid.data(), 7);
  ASSERT_EQ(env->SaveData(&save), 0);
  // It must be generated again; the entry keeps the dimensions of the grid it holds, so what it
  // saves next fits its buffer.
  uint16_t cell = 0;
  // The stored grid is 64 x 32 with two-byte elements. The cases differ from it in width alone, in
  // element size alone, and in both width and height.
  for (auto [wd, h, es] : {std::tuple{32, 32, 2}, std::tuple{64, 32, 4}, std::tuple{128, 64, 2}}) {
    // The buffer is a single two-byte cell, far smaller than the grids described, so the
    // dimensions have to be compared before anything is decoded into it.
    t_archive_entry other(HEIGHT, wd, h, es, &cell, 7);
    other.folder = "mine";
    EXPECT_EQ(env->IsPresent(&other), 1);
    EXPECT_EQ(other.width, wd);
    EXPECT_EQ(other.height, h);
    EXPECT_EQ(other.element_size, es);
    EXPECT_EQ(other.flags, 7u);
    EXPECT_EQ(other.folder, "mine");
    EXPECT_EQ(other.data, &cell);
  }
}

TEST(EnvTest, GridsOutliveTheRunAndTheLaterSaveWins) {
  t_env_level w;
  std::vector<uint16_t> grid = Grid(64, 32, 3);
  {
    // The inner scope ends this manager before the next one is made, so the second environment has
    // only the cache file to get the grids from.
    h_objman man("", w.bin);
    i_env* env = CreateEnv(man, "none.pd", w.level);
    ASSERT_NE(env, nullptr);
    t_archive_entry save(HEIGHT, 64, 32, 2, grid.data(), 7);
    EXPECT_EQ(env->SaveData(&save), 0);
    // A second grid, stored raw (codec flags 0), and the first one saved again with new data.
    std::vector<uint16_t> raw = Grid(16, 16, 9);
    t_archive_entry errcolors("i_matman:matman_errcolors", 16, 16, 2, raw.data(), 0);
    EXPECT_EQ(env->SaveData(&errcolors), 0);
    grid = Grid(64, 32, 5);
    // The same entry is saved under the same name and size with salt 5 in place of 3, so each cell
    // is 2 higher than before. The load after the restart must return these values, not the first
    // ones.
    save.data = grid.data();
    EXPECT_EQ(env->SaveData(&save), 0);
  }
  EXPECT_TRUE(plat::file_exists(w.level + "/levpack.cd"));
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectLoadsBack(env, HEIGHT, 64, 32, 7, grid));
  ExpectLoadsBack(env, "i_matman:matman_errcolors", 16, 16, 0, Grid(16, 16, 9));
}

TEST(EnvTest, ALevelFolderWithBackslashesIsFoundRelativeToTheCurrentFolder) {
  t_env_level w;
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  std::vector<uint16_t> grid = Grid(64, 32, 3);
  t_archive_entry save(HEIGHT, 64, 32, 2, grid.data(), 7);
  ASSERT_EQ(env->SaveData(&save), 0);
  t_msg_env edit;
  // The record is fetched first so that the fields not changed here go back with the values they
  // had.
  ASSERT_EQ(env->Message(MSG_GET_EDIT, &edit), 0);
  edit.level_dir = ".\\" + w.level + "\\";
  ASSERT_EQ(env->Message(MSG_SET_EDIT, &edit), 0);
  std::vector<uint16_t> again(grid.size());
  t_archive_entry relative(HEIGHT, 64, 32, 2, again.data(), 7);
  const bool present = env->IsPresent(&relative) == 0;
  if (present) env->LoadData(&relative);
  EXPECT_TRUE(present);
  EXPECT_EQ(again, grid);
}

TEST(EnvTest, MissingEntriesAndDimensionsAreRefused) {
  t_env_level w;
  h_objman man("", w.bin);
  i_env* env = CreateEnv(man, "none.pd", w.level);
  ASSERT_NE(env, nullptr);
  // This entry has both a zero width and no buffer. SaveData answers 1 for it and for a null
  // entry, while IsPresent answers a null entry with 2, the same as for an absent grid.
  t_archive_entry bad_args(HEIGHT, 0, 32, 2, nullptr, 7);
  EXPECT_EQ(env->SaveData(&bad_args), 1);
  EXPECT_EQ(env->SaveData(nullptr), 1);
  EXPECT_EQ(env->IsPresent(nullptr), 2);
}

TEST(EnvTest, DamagedGridCountsAsAbsentAndIsSavedAgain) {
  std::string bin = MakeWorldBin();
  std::string level = test_support::make_relative_temp_dir("level");
  const std::string name = "i_landman:landman_normals";
  std::vector<uint16_t> grid = Grid(32, 32, 1);
  {
    h_objman man("", bin);
    i_env* env = CreateEnv(man, "none.pd", level);
    // Codec flags 0 store the grid raw, so a byte changed in the payload is a byte changed in a
    // cell.
    t_archive_entry save(name, 32, 32, 2, grid.data(), 0);
    ASSERT_EQ(env->SaveData(&save), 0);
  }
  // Spoil one payload byte: the checksum no longer matches.
  std::string bytes = test_support::read_file(level + "/levpack.cd");
  // For this 25-character name the offset is 20 + 4 + 25 + 100 = 149. The raw payload is 32 * 32 *
  // 2 = 2048 bytes long, so a spot 100 bytes into it is well inside.
  size_t payload = 20 + 4 + name.size() + 100;
  ASSERT_LT(payload, bytes.size());
  // XOR with a nonzero value changes the byte whatever it held before.
  bytes[payload] = static_cast<char>(bytes[payload] ^ 0x5A);
  test_support::write_file(level + "/levpack.cd", bytes);

  h_objman man("", bin);
  i_env* env = CreateEnv(man, "none.pd", level);
  // The nonzero filler makes the later comparison with zeros meaningful: a buffer left untouched
  // would still hold 0x7777.
  std::vector<uint16_t> back(grid.size(), 0x7777);
  t_archive_entry load(name, 32, 32, 2, back.data(), 0);
  EXPECT_EQ(env->IsPresent(&load), 2);
  // The check decoded into the caller's buffer: what it wrote is cleared again, as a fresh grid.
  EXPECT_EQ(back, std::vector<uint16_t>(grid.size(), 0));
  t_archive_entry save(name, 32, 32, 2, grid.data(), 0);
  ASSERT_EQ(env->SaveData(&save), 0);
  // The load entry that was just refused is used again, so the new save must take precedence over
  // the damaged record of the same name.
  ASSERT_EQ(env->IsPresent(&load), 0);
  env->LoadData(&load);
  EXPECT_EQ(back, grid);
}

// The grid cache is the environment's own file: one whose header is damaged, or that was cut
// short, is replaced by a fresh cache at the next save, and the grid is found there afterwards.
TEST(EnvTest, DamagedOrCutCacheIsReplacedByAFreshOne) {
  std::string bin = MakeWorldBin();
  const std::string name = "i_landman:landman_height";
  std::vector<uint16_t> grid = Grid(32, 32, 4);
  struct {
    const char* what;
    // Takes the bytes of a sound cache file and returns what is written back in their place.
    std::function<std::string(const std::string&)> spoil;
  } cases[] = {
      {"text in place of a pack", [](const std::string&) { return std::string("not a pack, only some text"); }},
      {"damaged file header", [](const std::string& b) { return "XXXX" + b.substr(4); }},
      {"cut inside its last record", [](const std::string& b) { return b.substr(0, b.size() - 20); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so a cache repaired in one case cannot help the next.
    std::string level = test_support::make_relative_temp_dir("level");
    {
      h_objman man("", bin);
      i_env* env = CreateEnv(man, "none.pd", level);
      std::vector<uint16_t> other = Grid(16, 16, 2);
      // A different grid is saved first, only so that there is a real cache file to spoil. Its raw
      // payload is 512 bytes, so cutting 20 bytes off the end falls inside that record.
      t_archive_entry first("i_matman:matman_colors", 16, 16, 2, other.data(), 0);
      ASSERT_EQ(env->SaveData(&first), 0);
    }
    const std::string file = level + "/levpack.cd";
    test_support::write_file(file, c.spoil(test_support::read_file(file)));
    {
      h_objman man("", bin);
      i_env* env = CreateEnv(man, "none.pd", level);
      t_archive_entry probe(name, 32, 32, 2, nullptr, 0);
      // A cache that cannot be read counts as holding no grid, so the caller is told to generate
      // it just as for a missing file.
      EXPECT_EQ(env->IsPresent(&probe), 2);
      t_archive_entry save(name, 32, 32, 2, grid.data(), 0);
      ASSERT_EQ(env->SaveData(&save), 0);
    }
    // A third environment does the reading, so the grid must come from the replaced file and not
    // from anything the saving one still held.
    h_objman man("", bin);
    i_env* env = CreateEnv(man, "none.pd", level);
    ExpectLoadsBack(env, name, 32, 32, 0, grid);
  }
}

TEST(EnvTest, SettingsComeFromItsFileOverDefaultsAndTheEditRecordCarriesTheLevel) {
  std::string dir = test_support::make_relative_temp_dir("settings");
  // The text mixes both line endings, decimal and hexadecimal numbers, and a comment. The second
  // block belongs to another object name, so its near_plane = 9 must not reach this environment.
  test_support::write_file(dir + "/env.pd",
                           "// environment settings\r\n"
                           "{i_env:env;\r\n"
                           "  view_distance = 900;\r\n"
                           "  data_folder = mydata;\r\n"
                           "  map_size = 0x400;\n"
                           "  sound_off = 1;\n"
                           "  color_12 = 0xFF00FF00;\n"
                           "}\r\n"
                           "{i_env:other; near_plane = 9; }\r\n");
  h_objman man("", MakeWorldBin());
  i_env* env = CreateEnv(man, dir + "/env.pd", "levels\\level07");
  ASSERT_NE(env, nullptr);
  const t_env_params* p = env->get_params();
  EXPECT_FLOAT_EQ(p->view_distance, 900.0f);
  EXPECT_EQ(p->data_folder, "mydata");
  EXPECT_EQ(p->map_size, 1024u);
  EXPECT_EQ(p->sound_off, 1u);
  EXPECT_FLOAT_EQ(p->near_plane, 0.5f);  // not in its block: the default
  EXPECT_FLOAT_EQ(p->master_volume, 1.0f);
  EXPECT_EQ(p->level_path, "levels\\level07");
  EXPECT_EQ(env->get_color(12), 0xFF00FF00u);
  EXPECT_EQ(env->get_color(13), 0xFFFFFFFFu);
  // An index far beyond the colors gives the same value as a color that was not set, so callers
  // get a usable answer without checking the range.
  EXPECT_EQ(env->get_color(100000), 0xFFFFFFFFu);

  // The edit record: fetched, changed and handed back; the settings it carries follow it.
  t_msg_env edit;
  ASSERT_EQ(env->Message(MSG_GET_EDIT, &edit), 0);
  edit.water_h = 12.5f;
  edit.max_hei = 321.0f;
  edit.horizont = 2500.0f;
  edit.shad_color = 0x11223344;
  edit.seed = 4242;
  edit.net_flags = ENV_NET_KIND_SECOND | ENV_NET_OPTION_B;
  ASSERT_EQ(env->Message(MSG_SET_EDIT, &edit), 0);
  // Handing the record back also updates the settings under other names: water_h becomes
  // water_level, max_hei max_height, horizont view_range and shad_color shade_color. The pointer p
  // was taken before the change and must show the new values.
  EXPECT_FLOAT_EQ(p->water_level, 12.5f);
  EXPECT_FLOAT_EQ(p->max_height, 321.0f);
  EXPECT_FLOAT_EQ(p->view_range, 2500.0f);
  EXPECT_EQ(p->shade_color, 0x11223344u);
  EXPECT_EQ(env->get_params(), p);  // the record stays where it was for the whole level

  // A record of another size is refused and changes nothing.
  t_msg short_record(nullptr, sizeof(t_msg));
  EXPECT_EQ(env->Message(MSG_GET_EDIT, &short_record), 1);
  EXPECT_EQ(env->Message(MSG_SET_EDIT, &short_record), 1);

  // The edit record travels in the program cache; the settings file is read again.
  std::string cache = dir + "/level.ca";
  ASSERT_EQ(man.SaveCache(cache, "i_env:env", nullptr), 0);
  h_objman again("", MakeWorldBin());
  ASSERT_EQ(again.LoadCache(cache, nullptr, false, nullptr), 0);
  auto* env2 = Find<i_env>(again, "i_env:env");
  ASSERT_NE(env2, nullptr);
  t_msg_env back;
  ASSERT_EQ(env2->Message(MSG_GET_EDIT, &back), 0);
  EXPECT_EQ(back.seed, 4242);
  EXPECT_EQ(back.net_flags, edit.net_flags);
  // The test did not set this field: it was filled by MSG_GET_EDIT from the level given to
  // CreateEnv, handed back unchanged and then carried through the cache.
  EXPECT_EQ(back.level_dir, "levels\\level07");
  EXPECT_FLOAT_EQ(back.water_h, 12.5f);
  EXPECT_FLOAT_EQ(env2->get_params()->water_level, 12.5f);
  EXPECT_EQ(env2->get_params()->data_folder, "mydata");
}

// The vehicle settings: each has its default, and the settings file may change it.
TEST(EnvTest, VehicleSettingsHaveDefaultsTheFileMayChange) {
  std::string dir = test_support::make_relative_temp_dir("vehicle");
  test_support::write_file(
      dir + "/env.pd", "{i_env:env; recover = 0; track_repair_time = 12.5; dust_marks = 0; simple_kill_off = 1; }\n");
  test_support::write_file(dir + "/empty.pd", "{i_env:env; }\n");
  h_objman man("", MakeWorldBin());
  // Both settings pointers refer to records held by their environments, so each environment has
  // its own manager and both managers stay alive while the table is filled.
  const t_env_params* set = CreateEnv(man, dir + "/env.pd", "levels\\a")->get_params();
  h_objman man2("", MakeWorldBin());
  const t_env_params* plain = CreateEnv(man2, dir + "/empty.pd", "levels\\a")->get_params();
  // Four of the nine keys are set in the first file; the other five show that a setting missing
  // from the block keeps its default even when its neighbors are changed.
  const struct {
    const char* key;
    double value_set, value_default;
    double got_set, got_default;
  } cases[] = {
      {"recover", 0, 1, double(set->recover), double(plain->recover)},
      {"recover_after", 10, 10, set->recover_after, plain->recover_after},
      {"unlimited_fuel", 0, 0, double(set->unlimited_fuel), double(plain->unlimited_fuel)},
      {"unlimited_charge", 0, 0, double(set->unlimited_charge), double(plain->unlimited_charge)},
      {"dust_marks", 0, 1, double(set->dust_marks), double(plain->dust_marks)},
      {"probe_distance", 20, 20, set->probe_distance, plain->probe_distance},
      {"track_repair_time", 12.5, 30, set->track_repair_time, plain->track_repair_time},
      {"engine_no_stall", 1, 1, double(set->engine_no_stall), double(plain->engine_no_stall)},
      {"simple_kill_off", 1, 0, double(set->simple_kill_off), double(plain->simple_kill_off)},
  };
  for (const auto& c : cases) {
    // Exact comparison works here because the values, 12.5 included, have exact binary forms and
    // survive the conversion to double.
    EXPECT_EQ(c.got_set, c.value_set) << c.key;
    EXPECT_EQ(c.got_default, c.value_default) << c.key;
  }
}

TEST(EnvTest, LevelParameterFileComesFromTheLevelFolder) {
  std::string level = test_support::make_relative_temp_dir("level");
  test_support::write_file(level + "/level.pd", "{i_audioman:audioman; {patterns; 1, 2, 3, 4, 1; } }\r\n");
  h_objman man("", MakeWorldBin());
  i_env* env = CreateEnv(man, "none.pd", level);
  ASSERT_NE(env, nullptr);
  h_pdfile* pd = env->get_level_params(0);
  ASSERT_NE(pd, nullptr);
  t_pd_handle block;
  EXPECT_TRUE(pd->FindBlock("i_audioman:audioman", nullptr, &block));
  // A second call returns the same reader, so callers may ask for it repeatedly while the level
  // stays the same.
  EXPECT_EQ(env->get_level_params(0), pd);

  // A level without the file: an empty reader, never null.
  t_msg_env edit;
  env->Message(MSG_GET_EDIT, &edit);
  // Changing the level folder must also change the parameter reader: the block found in the first
  // folder may not show up once the level points to a folder without the file.
  edit.level_dir = test_support::make_relative_temp_dir("empty");
  env->Message(MSG_SET_EDIT, &edit);
  ASSERT_NE(env->get_level_params(0), nullptr);
  EXPECT_FALSE(env->get_level_params(0)->FindBlock("i_audioman:audioman", nullptr, nullptr));
}

}  // namespace
