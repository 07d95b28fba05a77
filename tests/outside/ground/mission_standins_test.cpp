// The world objects of a mission as the missions editor meets them: each keeps what MSG_SET_EDIT
// hands it, gives it back on MSG_GET_EDIT, and carries it through its creation record; a record
// whose count runs past its bytes is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "i_aicommander.h"
#include "log.h"
#include "saved_bytes.h"
#include "t_map_records.h"
#include "world_fixture.h"

namespace {

// Fills n records with a byte pattern that differs by position and by record: record 0 starts 1,
// 2, 3 and record 1 starts 8, 9, 10, wrapping past 255. A dropped, shifted or swapped field then
// shows up in a memcmp. T needs a link member and must tolerate raw bytes.
template <class T>
std::vector<T> Records(size_t n) {
  std::vector<T> out(n);
  for (size_t i = 0; i < n; ++i) {
    auto* bytes = reinterpret_cast<uint8_t*>(&out[i]);
    for (size_t b = 0; b < sizeof(T); ++b) bytes[b] = static_cast<uint8_t>(7 * i + b + 1);
    // Zeroed after the fill, because the point tests expect the link word to come back as 0.
    out[i].link = 0;
  }
  return out;
}

// Creates the object anew from what it saved: the world's own way back from a cache.
h_object* Reloaded(h_objman& man, h_object* from, const std::string& spec) {
  // The bytes are copied out before the object is removed. The caller's old pointer is dead
  // afterwards, so callers overwrite it with the result.
  const std::string bytes = SavedBytes(from);
  man.RemoveObject(from, nullptr);
  return CreateWith(man, spec, &bytes);
}

// A test parameter is a value and cannot carry a type, so the size of the record stands for it and
// picks the CheckPoints instance.
struct t_points_case {
  const char* spec;
  size_t point_size;
};

class PointGeneratorStandIn : public ::testing::TestWithParam<t_points_case> {};

// Sends three points, reloads the generator from its saved bytes and compares what it answers bit
// by bit, then tries a creation record with a false count. P must be the record type that the
// generator named by spec exchanges.
template <class P>
void CheckPoints(const char* spec) {
  h_objman man("", MakeWorldBin());
  h_object* gen = CreateWith(man, spec);
  ASSERT_NE(gen, nullptr);
  std::vector<P> given = Records<P>(3);
  given[1].link = 0xDEADBEEF;  // a link word means nothing in the exchange
  // In this exchange word 0 carries the number of points and word 1 the address of the first.
  t_msg_data set(given.size(), reinterpret_cast<uintptr_t>(given.data()));
  ASSERT_EQ(gen->Message(MSG_SET_EDIT, &set), 0);
  // Cleared before the expected copy is taken, so the comparison demands that the 0xDEADBEEF sent
  // comes back as 0.
  given[1].link = 0;
  std::vector<P> sent = given;
  // Changed after the expected copy but before the save: an object that held on to the caller's
  // pointer would save 1e6 here and fail the memcmp.
  given[0].PosX = 1e6f;  // the object keeps its own copy

  gen = Reloaded(man, gen, spec);
  ASSERT_NE(gen, nullptr);
  t_msg_data got(0, 0);
  ASSERT_EQ(gen->Message(MSG_GET_EDIT, &got), 0);
  ASSERT_EQ(got.word[0], 3u);
  // Compared as bytes, since the pattern may form floats such as NaN, which do not equal
  // themselves.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(got.word[1]), sent.data(), 3 * sizeof(P)), 0);

  // A count of points that the record's bytes cannot hold: none are taken.
  const std::string bad = t_stream_builder().Dword(1000).Bytes() + std::string(2 * sizeof(P), '\0');
  // The added "2" gives a second object beside the first, such as "i_roadgen:roadgen2". Its record
  // claims 1000 points and carries bytes for two. The object must still be created; the refusal
  // shows only as an empty list.
  h_object* refused = CreateWith(man, std::string(spec) + "2", &bad);
  ASSERT_NE(refused, nullptr);
  // The count starts at 7 so that the 0 expected below has to be written by the answer.
  t_msg_data none(7, 0);
  ASSERT_EQ(refused->Message(MSG_GET_EDIT, &none), 0);
  EXPECT_EQ(none.word[0], 0u);
}

TEST_P(PointGeneratorStandIn, KeepsItsPointsThroughItsCreationRecordAndRefusesOverlongCounts) {
  const std::string spec = GetParam().spec;
  // The three record sizes must differ from one another, or one parameter would run more than one
  // of these checks, with the wrong type.
  if (GetParam().point_size == sizeof(t_road_point)) CheckPoints<t_road_point>(GetParam().spec);
  if (GetParam().point_size == sizeof(t_zone_point)) CheckPoints<t_zone_point>(GetParam().spec);
  if (GetParam().point_size == sizeof(t_trench_point)) CheckPoints<t_trench_point>(GetParam().spec);
}

// The last argument names each case by four letters of its spec from the third on:
// "i_roadgen:roadgen" gives "road" and "i_trenchgen:trenchgen" gives "tren". GoogleTest needs
// these names to be unique and free of punctuation such as the colon.
INSTANTIATE_TEST_SUITE_P(Generators, PointGeneratorStandIn,
                         ::testing::Values(t_points_case{"i_roadgen:roadgen", sizeof(t_road_point)},
                                           t_points_case{"i_zonegen:zonegen", sizeof(t_zone_point)},
                                           t_points_case{"i_trenchgen:trenchgen", sizeof(t_trench_point)}),
                         [](const auto& info) { return std::string(info.param.spec).substr(2, 4); });

TEST(ObjeffStandIn, KeepsWordCommonNameAndEntries) {
  h_objman man("", MakeWorldBin());
  h_object* objeff = CreateWith(man, "i_objeff:objeff");
  ASSERT_NE(objeff, nullptr);
  std::vector<t_map_object> entries = Records<t_map_object>(2);
  // Replaces only six bytes of the pattern, the text and its end. The memcmp below covers the
  // whole record, so what follows the text must survive too.
  std::strcpy(entries[0].Texture, "house");
  t_msg_objeff set;
  set.word = 32;
  set.common_name = "houses";
  set.count = entries.size();
  set.first = entries.data();
  ASSERT_EQ(objeff->Message(MSG_SET_EDIT, &set), 0);
  objeff = Reloaded(man, objeff, "i_objeff:objeff");
  ASSERT_NE(objeff, nullptr);
  t_msg_objeff got;
  ASSERT_EQ(objeff->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.word, 32u);
  EXPECT_EQ(got.common_name, "houses");
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(std::memcmp(got.first, entries.data(), 2 * sizeof(t_map_object)), 0);
  // A record of another kind is refused.
  t_msg_data small(0, 0);
  EXPECT_NE(objeff->Message(MSG_GET_EDIT, &small), 0);
}

TEST(MapeffStandIn, KeepsLabelsAndMapImage) {
  h_objman man("", MakeWorldBin());
  h_object* mapeff = CreateWith(man, "i_mapeff:mapeff");
  ASSERT_NE(mapeff, nullptr);
  // Labels start zeroed, so each one sets just the fields that are checked after the reload.
  std::vector<t_map_label> labels(2, t_map_label{});
  std::strcpy(labels[0].Text, "north gate");
  labels[0].Color = 0xFF00FF00;
  labels[1].PosX = 100.0f;
  t_msg_mapeff set;
  set.count = 2;
  set.first = labels.data();
  // The name holds a single backslash and must come back with it, not turned into a forward slash.
  set.map_image = "level01\\hei_map.bmp";
  ASSERT_EQ(mapeff->Message(MSG_SET_EDIT, &set), 0);
  mapeff = Reloaded(man, mapeff, "i_mapeff:mapeff");
  ASSERT_NE(mapeff, nullptr);
  t_msg_mapeff got;
  ASSERT_EQ(mapeff->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.map_image, "level01\\hei_map.bmp");
  ASSERT_EQ(got.count, 2u);
  EXPECT_STREQ(got.first[0].Text, "north gate");
  EXPECT_EQ(got.first[0].Color, 0xFF00FF00u);
  EXPECT_EQ(got.first[1].PosX, 100.0f);
}

TEST(GeneratorEditRecords, LandgenAnswersItsOwnSeedAndKeepsTheRestErrosgenKeepsElevenWords) {
  h_objman man("", MakeWorldBin());
  h_object* landgen = CreateWith(man, "i_landgen:landgen", t_stream_builder().Dword(77).Float(0.5f));
  ASSERT_NE(landgen, nullptr);
  t_msg_landgen_edit land;
  ASSERT_EQ(landgen->Message(MSG_GET_EDIT, &land), 0);
  EXPECT_EQ(land.seed, 77);
  // The record just answered is edited in place, so fields not touched here go back as the object
  // gave them.
  land.smooth = 3;
  land.tex_size = 512;
  land.blur = 0.25f;
  land.seed = 78;
  ASSERT_EQ(landgen->Message(MSG_SET_EDIT, &land), 0);
  landgen = Reloaded(man, landgen, "i_landgen:landgen");
  ASSERT_NE(landgen, nullptr);
  t_msg_landgen_edit back;
  ASSERT_EQ(landgen->Message(MSG_GET_EDIT, &back), 0);
  EXPECT_EQ(back.seed, 78);
  EXPECT_EQ(back.smooth, 3);
  EXPECT_EQ(back.tex_size, 512);
  // Exact comparison works because 0.25 has an exact binary form and is only stored, not computed
  // with.
  EXPECT_EQ(back.blur, 0.25f);
  // A landgen record made before the edit words still loads.
  EXPECT_NE(CreateWith(man, "i_landgen:old", t_stream_builder().Dword(5).Float(0.5f)), nullptr);

  h_object* erosion = CreateWith(man, "i_errosgen:errosgen");
  ASSERT_NE(erosion, nullptr);
  t_msg_errosgen_edit eros;
  eros.pass = 4;
  eros.pass_length = 9;
  eros.m2rad = 1.5f;
  ASSERT_EQ(erosion->Message(MSG_SET_EDIT, &eros), 0);
  erosion = Reloaded(man, erosion, "i_errosgen:errosgen");
  ASSERT_NE(erosion, nullptr);
  t_msg_errosgen_edit got;
  ASSERT_EQ(erosion->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.pass, 4);
  EXPECT_EQ(got.pass_length, 9);
  EXPECT_EQ(got.m2rad, 1.5f);
  EXPECT_EQ(got.size, sizeof(t_msg_errosgen_edit));
}

// Builds a record zeroed before the texts go in, so unused bytes are known and whole records can
// be compared with memcmp. The copies check no length: each text and its terminator must fit its
// field.
t_ai_object AiRecord(const char* name, const char* link, const char* script) {
  t_ai_object r{};
  std::strcpy(r.Name, name);
  std::strcpy(r.LinkName, link);
  std::strcpy(r.Script, script);
  r.Leadership = 0.25f;
  r.Side = 2;
  return r;
}

TEST(AiStandIns, JoinGroupAiAndKeepTheirRecordThroughTheCache) {
  h_objman man("", MakeWorldBin());
  // Each reloaded object stays in the manager after its turn, which is what the listing after the
  // loop relies on.
  for (const char* spec : {"i_aicommander:boss", "i_aiobserver:watch", "i_aiexecutor:crew"}) {
    h_object* ai = CreateWith(man, spec);
    ASSERT_NE(ai, nullptr) << spec;
    // A new object answers with its own name.
    t_msg_ai_object fresh;
    ASSERT_EQ(ai->Message(MSG_GET_EDIT, &fresh), 0) << spec;
    EXPECT_STREQ(fresh.object.Name, spec);
    t_msg_ai_object set;
    set.object = AiRecord(spec, "", "data/scripts/none.pd");
    ASSERT_EQ(ai->Message(MSG_SET_EDIT, &set), 0);
    ai = Reloaded(man, ai, spec);
    ASSERT_NE(ai, nullptr) << spec;
    t_msg_ai_object got;
    ASSERT_EQ(ai->Message(MSG_GET_EDIT, &got), 0);
    EXPECT_EQ(std::memcmp(&got.object, &set.object, sizeof(t_ai_object)), 0) << spec;
  }
  t_strings ai;
  man.ListObjects(ai, "ai");
  // The list is expected in name order, not creation order: the executor was made last but comes
  // second.
  EXPECT_EQ(ai, (t_strings{"i_aicommander:boss", "i_aiexecutor:crew", "i_aiobserver:watch"}));
}

TEST(AiStandIns, ACommandersSideIsItsRecordsSideWord) {
  h_objman man("", MakeWorldBin());
  auto* boss = dynamic_cast<i_aicommander*>(CreateWith(man, "i_aicommander:boss"));
  ASSERT_NE(boss, nullptr);
  // An argument of -1 reads the side without changing it.
  EXPECT_EQ(boss->side(-1), 0);  // made without a record
  t_msg_ai_object set;
  set.object = AiRecord("i_aicommander:boss", "", "");  // side 2
  ASSERT_EQ(boss->Message(MSG_SET_EDIT, &set), 0);
  // A level cache brings the side back; a side set later is the record's too.
  boss = dynamic_cast<i_aicommander*>(Reloaded(man, boss, "i_aicommander:boss"));
  ASSERT_NE(boss, nullptr);
  // Setting a side returns the one before it: side(1) answers 2 from the record, and the following
  // side(-1) answers the new 1.
  EXPECT_EQ(boss->side(1), 2);
  EXPECT_EQ(boss->side(-1), 1);
  t_msg_ai_object got;
  ASSERT_EQ(boss->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.object.Side, 1);
}

TEST(AiStandIns, AnExecutorsLinkNameBecomesItsVehicleLink) {
  h_objman man("", MakeWorldBin());
  h_object* crew = CreateWith(man, "i_aiexecutor:crew");
  ASSERT_NE(crew, nullptr);
  t_msg_ai_object set;
  // The linked object is not created in this test; the name alone has to be enough for the link to
  // be listed.
  set.object = AiRecord("i_aiexecutor:crew", "i_ze9:ze9", "");
  ASSERT_EQ(crew->Message(MSG_SET_EDIT, &set), 0);
  t_strings links;
  man.ListLinks(crew, links, false);
  EXPECT_NE(std::find(links.begin(), links.end(), "i_ze9:ze9"), links.end());
  // An executor made from a record without one starts with its vehicle link as LinkName.
  crew = Reloaded(man, crew, "i_aiexecutor:crew");
  t_msg_ai_object got;
  ASSERT_EQ(crew->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_STREQ(got.object.LinkName, "i_ze9:ze9");
}

TEST(AiStandIns, ANamedScriptIsReadWhenTheWorldLinks) {
  const std::string folder = test_support::make_temp_dir("aiscript");
  const std::string script = "data/m.pd";  // from the game folder, as missions name them
  std::filesystem::create_directories(folder + "/data");
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so the old one is kept and put back below.
  // Until then both script names resolve inside the temporary folder, where missing.pd does not
  // exist.
  std::filesystem::current_path(folder);
  // The text defines two orders, mv1 and mv2, and one block named after the commander. The log
  // line expected below counts these as 2 orders and 1 AI block, so _orders and _vars do not count
  // as AI blocks.
  test_support::write_file(
      script,
      "{_orders;\r\n\tmv1\t=\tot_movemod, 1;\r\n\tmv2\t=\tot_movemod, 2;\r\n}\r\n{i_aicommander:boss;\r\n"
      "\tmv1;\r\n}\r\n{_vars;\r\n}\r\n");
  std::string lines;
  // The sink holds a reference to lines, so it is taken out before lines goes out of scope. The
  // inner block ends first, which means the manager is destroyed while logging is still captured.
  core::SetLogSink([&](std::string_view line) { lines.append(line).append("\n"); });
  {
    h_objman man("", MakeWorldBin());
    h_object* boss = CreateWith(man, "i_aicommander:boss");
    h_object* watch = CreateWith(man, "i_aiobserver:watch");
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(watch, nullptr);
    t_msg_ai_object set;
    set.object = AiRecord("i_aicommander:boss", "", "");
    std::strcpy(set.object.Script, script.c_str());
    ASSERT_EQ(boss->Message(MSG_SET_EDIT, &set), 0);
    set.object = AiRecord("i_aiobserver:watch", "", "missing.pd");
    ASSERT_EQ(watch->Message(MSG_SET_EDIT, &set), 0);
    // Both records must be set before this message, since linking is the step that makes the
    // objects read their scripts and log the outcome.
    man.Broadcast(MSG_LINK, nullptr, nullptr);
  }
  core::SetLogSink(nullptr);
  std::filesystem::current_path(before);
  EXPECT_NE(lines.find("i_aicommander:boss: script " + script + ": 2 orders, 1 AI blocks"), std::string::npos) << lines;
  EXPECT_NE(lines.find("i_aiobserver:watch: script missing.pd: cannot be read"), std::string::npos) << lines;
}

TEST(FloraStandIn, KeepsEntriesAndParametersThroughItsCreationRecord) {
  h_objman man("", MakeWorldBin());
  h_object* kind = CreateWith(man, "i_floraeff:main");
  ASSERT_NE(kind, nullptr);
  std::vector<t_map_object> entries(1, t_map_object{});
  entries[0].Radius = 10.0f;
  entries[0].Density = 0.5f;
  // Filled by position, so the order must follow the struct: the fifth value, 8, is read back as
  // variants and the last, 4, as shadow.
  const t_flora_params params{16, "trees", 0.125f, 0.25f, 8, 2, 0.125f, 4};
  t_msg_flora set;
  set.count = 1;
  set.first = entries.data();
  set.params = &params;
  ASSERT_EQ(kind->Message(MSG_SET_EDIT, &set), 0);
  // Taken before the reload, which removes the object. Saving the new object must give the same
  // bytes, which also covers the parameters not checked one by one below.
  const std::string saved = SavedBytes(kind);
  kind = Reloaded(man, kind, "i_floraeff:main");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(SavedBytes(kind), saved);
  t_msg_flora got;
  ASSERT_EQ(kind->Message(MSG_GET_EDIT, &got), 0);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(got.first[0].Radius, 10.0f);
  // Asserted rather than expected, because the checks after it read through the pointer.
  ASSERT_NE(got.params, nullptr);
  EXPECT_EQ(got.params->kind_name, "trees");
  EXPECT_EQ(got.params->variants, 8);
  EXPECT_EQ(got.params->shadow, 4);
}

}  // namespace
