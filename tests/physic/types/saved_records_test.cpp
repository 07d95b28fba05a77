// The creation records of every chassis, to the byte: each vehicle record of the demo level's
// program caches loads whole into its vehicle and saves back to the same bytes, and a new
// vehicle of each of the sixteen types saves a record that loads and saves to the same bytes
// again. The three chassis share the record's common part, so a change to it shows here for
// every type at once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "all_models.h"
#include "h_factory.h"
#include "saved_bytes.h"
#include "temp_dir.h"
#include "tracked_world.h"

namespace {

using tracked_test::t_tracked_world;

constexpr const char* TYPES[] = {"i_btm", "i_leo",   "i_mtlb", "i_shera", "i_shturm", "i_su100", "i_t34", "i_t55",
                                 "i_ze9", "i_2a45m", "i_b11",  "i_benz",  "i_iveco",  "i_brdm",  "i_def", "i_mi8"};

bool IsVehicleType(const std::string& type) {
  for (const char* t : TYPES)
    if (type == t) return true;
  return false;
}

// One record of a program cache: the object's interface and instance names and its creation
// stream.
struct t_cache_record {
  std::string type, instance, stream;
};

// The records of a program cache (the layout of docs/formats.md); empty when the file is cut
// short.
std::vector<t_cache_record> ReadCache(const std::string& path) {
  const std::string bytes = test_support::read_file(path);
  size_t at = 0;
  bool ok = true;
  const auto word = [&]() {
    uint32_t w = 0;
    if (at + 4 > bytes.size()) {
      ok = false;
      return w;
    }
    std::memcpy(&w, bytes.data() + at, 4);
    at += 4;
    return w;
  };
  const auto text = [&](uint32_t n) {
    if (!ok || n > bytes.size() - at) {
      ok = false;
      return std::string();
    }
    std::string s = bytes.substr(at, n);
    at += n;
    return s;
  };
  std::vector<t_cache_record> out;
  word();  // magic
  word();  // version
  const uint32_t count = word();
  text(word());  // the run object
  for (uint32_t i = 0; ok && i < count; ++i) {
    const std::string spec = text(word());
    word();  // flags
    const std::string stream = text(word());
    const std::string name = spec.substr(0, spec.find(','));
    const size_t colon = name.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({name.substr(0, colon), name.substr(colon + 1), stream});
  }
  return ok ? out : std::vector<t_cache_record>();
}

using physic_test::AllModels;

// Creates a vehicle from a stream as a cache load does; *left gets the bytes it did not read.
h_object* Load(t_tracked_world& w, const t_cache_record& r, size_t* left) {
  t_bin_reader reader(r.stream);
  t_create_ctx ctx(r.instance, &w.man, nullptr, &reader);
  h_object* o = GetFactory()->Create(r.type, &ctx);
  if (o) w.man.AddToGroup(o, nullptr);
  *left = reader.remaining();
  return o;
}

TEST(SavedRecordsTest, EveryVehicleOfTheDemoCachesSavesTheBytesItWasLoadedFrom) {
  std::set<std::string> seen;
  std::vector<std::string> caches;
  for (const char* folder : {CORE_SOURCE_DIR "/data/demo", CORE_SOURCE_DIR "/data/demo/cache"})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".ca") caches.push_back(entry.path().string());
  ASSERT_FALSE(caches.empty());
  for (const std::string& cache : caches) {
    SCOPED_TRACE(cache);
    const std::vector<t_cache_record> records = ReadCache(cache);
    ASSERT_FALSE(records.empty());
    t_tracked_world w(AllModels());
    for (const t_cache_record& r : records) {
      if (!IsVehicleType(r.type)) continue;
      SCOPED_TRACE(r.type + ":" + r.instance);
      seen.insert(r.type);
      size_t left = 0;
      h_object* v = Load(w, r, &left);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(left, 0u);
      EXPECT_EQ(SavedBytes(v), r.stream);
    }
  }
  // The demo level has vehicles of all three chassis.
  for (const char* type : {"i_t34", "i_ze9", "i_brdm", "i_2a45m", "i_mi8"}) EXPECT_TRUE(seen.count(type)) << type;
}

TEST(SavedRecordsTest, ANewVehicleOfEveryTypeReloadsToTheSameBytes) {
  t_tracked_world w(AllModels());
  for (const char* type : TYPES) {
    SCOPED_TRACE(type);
    h_object* v = w.Create(type, std::string("new_") + (type + 2));
    ASSERT_NE(v, nullptr);
    const t_cache_record saved{type, std::string("again_") + (type + 2), SavedBytes(v)};
    size_t left = 0;
    h_object* again = Load(w, saved, &left);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(left, 0u);
    // A loaded vehicle takes its part table's values over the record's (the armour of some
    // types); saving it twice more gives the same bytes each time.
    const std::string once = SavedBytes(again);
    const t_cache_record reloaded{type, std::string("third_") + (type + 2), once};
    h_object* third = Load(w, reloaded, &left);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(SavedBytes(third), once);
  }
}

}  // namespace
