// Program caches: saving and loading worlds, running them, damaged files; and build.txt.
#include <gtest/gtest.h>

#include <sstream>

#include "core_result.h"
#include "fixtures.h"
#include "h_except.h"
#include "h_objman.h"
#include "kernel.h"
#include "log.h"
#include "probe.h"
#include "streams.h"
#include "t_bin_reader.h"

namespace {

// Saves object worlds to cache files, loads them into fresh object managers and compares objects,
// return codes, log lines and bytes. Small helpers build the same format by hand: a 12-byte
// header, the run spec, then records of spec, flags and sized data. Tests of damaged input join
// these pieces with wrong counts, lengths or cuts. Probe looks an object up by name and gives null
// when it is absent or of another type, so it also serves to show that a record created nothing.
// The files are written under relative names, and some tests load a file that an earlier step of
// the same test left.
i_probe* Probe(i_objman& man, const std::string& name) {
  h_object* o = nullptr;
  if (man.FindObject(name, &o) != 0) return nullptr;
  return dynamic_cast<i_probe*>(o);
}

std::string Dword(uint32_t v) {
  std::ostringstream s;
  WriteDword(s, v);
  return s.str();
}

// The prefix counts bytes, not characters up to a zero, so "z\0z" is stored as 3 and all three
// bytes. Records also uses this to wrap a whole data block in its size.
std::string Str(const std::string& text) { return Dword(static_cast<uint32_t>(text.size())) + text; }

// The saved data of an i_mark: one link name, a dword and a string.
std::string TestData(const std::string& link, uint32_t value, const std::string& text) {
  // The leading 1 is the link count. The fixed part is four dwords (link count, link length,
  // value, text length), 16 bytes, so "i_mark:y" with "x" gives 16 + 8 + 1 = 25.
  return Dword(1) + Str(link) + Dword(value) + Str(text);
}

// data holds the bare bytes; Records puts the size in front of them.
struct t_record {
  std::string spec;
  std::string data;
};

// The defaults give a header that loads; tests override the version or magic to be refused. Its
// three dwords are the 12 bytes that later offsets and substr calls count on.
std::string Header(uint32_t count, uint32_t version = CACHE_VERSION, uint32_t magic = CACHE_MAGIC) {
  return Dword(magic) + Dword(version) + Dword(count);
}

std::string Records(const std::vector<t_record>& records) {
  std::string out;
  for (const t_record& r : records) out += Str(r.spec) + Dword(OF_CACHED) + Str(r.data);
  return out;
}

// A cache file made by hand.
std::string Cache(const std::string& run, const std::vector<t_record>& records) {
  // The count is taken from the list, so it matches the records. Tests that need a wrong count
  // call Header themselves.
  return Header(static_cast<uint32_t>(records.size())) + Str(run) + Records(records);
}

// The reader only has to live for this call, since the object takes its saved data while
// MSG_CREATE is handled. Without data the message gets a null reader, not an empty one.
h_object* Create(i_objman& man, const std::string& spec, h_object* owner = nullptr, const std::string& data = "") {
  t_bin_reader reader(data);
  t_msg_create c(spec, owner, data.empty() ? nullptr : &reader, 1);
  man.Message(MSG_CREATE, &c);
  return c.created;
}

// A world of test objects: two in groups, one created on behalf of another, one linked
// critically, and one single object that is not cached.
void MakeWorld(i_objman& man) {
  // a must come first because c is created with a as its owner. a and b name each other, which
  // works in either order because peers are stored as names and linked later. i_mark:peer is
  // created nowhere, so c has a link that cannot resolve.
  h_object* a = Create(man, "i_mark:a, g1, g2", nullptr, TestData("i_mark:b", 5, "alpha"));
  Create(man, "i_mark:b", nullptr, TestData("i_mark:a", 6, ""));
  Create(man, "i_mark:c, g2", a, TestData("i_mark:peer", 0xFFFFFFFF, std::string("z\0z", 3)));
  Create(man, "i_critical:d, g1", nullptr, TestData("i_mark:c", 8, "delta"));
  Create(man, "i_single:s");
}

TEST(CacheTest, SaveLoadSaveIsByteIdentical) {
  const std::string bin = MakeTestBin();
  h_objman first("", bin);
  MakeWorld(first);
  ASSERT_EQ(first.SaveCache("world.ca", "i_mark:a", nullptr), 0);
  const std::string saved = test_support::read_file("world.ca");
  // Four cached objects; the single object has no record. Records in name order, groups listed.
  EXPECT_EQ(saved.substr(0, 12), Header(4));
  // "i_mark:a" is 4 bytes of length and 8 of text, so the run spec fills bytes 12 to 23.
  EXPECT_EQ(saved.substr(12, 12), Str("i_mark:a"));
  // The owner's name follows the groups in the saved spec, which lets a load restore the relation.
  EXPECT_NE(saved.find(Str("i_mark:c, g2, i_mark:a") + Dword(OF_CACHED) +
                       Str(TestData("i_mark:peer", 0xFFFFFFFF, std::string("z\0z", 3)))),
            std::string::npos);
  EXPECT_NE(saved.find(Str("i_mark:a, g1, g2")), std::string::npos);

  h_objman second("", bin);
  std::string run;
  t_strings skipped;
  ASSERT_EQ(second.LoadCache("world.ca", &run, false, &skipped), core::RES_OK);
  EXPECT_EQ(run, "i_mark:a");
  EXPECT_TRUE(skipped.empty());
  t_strings all, g2;
  second.ListObjects(all, nullptr);
  second.ListObjects(g2, "g2");
  EXPECT_EQ(all, (t_strings{"i_critical:d", "i_mark:a", "i_mark:b", "i_mark:c"}));
  EXPECT_EQ(g2, (t_strings{"i_mark:a", "i_mark:c"}));
  ASSERT_NE(Probe(second, "i_mark:c"), nullptr);
  EXPECT_EQ(Probe(second, "i_mark:c")->GetValue(), 0xFFFFFFFFu);
  EXPECT_EQ(Probe(second, "i_mark:c")->GetText(), std::string("z\0z", 3));
  EXPECT_EQ(Probe(second, "i_mark:a")->GetPeer(), nullptr);  // loaded without the run flag: not linked
  EXPECT_EQ(Probe(second, "i_mark:a")->GetRuns(), 0);
  std::string name;
  second.GetCacheName(name);
  EXPECT_EQ(name, "");

  // Equal bytes show that specs, groups, owners, flags and data all survived the load, and that
  // the order of records does not depend on the order of creation.
  ASSERT_EQ(second.SaveCache("again.ca", "i_mark:a", nullptr), 0);
  EXPECT_EQ(test_support::read_file("again.ca"), saved);
}

TEST(CacheTest, RunFlagLinksTheWorldAndRunsItsRunObject) {
  const std::string bin = MakeTestBin();
  {
    h_objman maker("", bin);
    MakeWorld(maker);
    ASSERT_EQ(maker.SaveCache("world.ca", "i_mark:a", nullptr), 0);
    ASSERT_EQ(maker.SaveCache("norun.ca", nullptr, nullptr), 0);
    ASSERT_EQ(maker.SaveCache("lost.ca", "i_mark:nobody", nullptr), 0);
    // Group g1 holds a and d only, so d's critical link to c has no target in this file.
    ASSERT_EQ(maker.SaveCache("g1.ca", "i_mark:a", "g1"), 0);
  }
  h_objman man("", bin);
  // The load succeeds although c names the missing i_mark:peer: an unresolved link is fatal for
  // i_critical, not for i_mark.
  ASSERT_EQ(man.LoadCache("world.ca", nullptr, true, nullptr), core::RES_OK);
  i_probe* a = Probe(man, "i_mark:a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetRuns(), 1);
  EXPECT_EQ(a->GetPeer(), Probe(man, "i_mark:b"));
  EXPECT_EQ(Probe(man, "i_mark:b")->GetRuns(), 0);
  std::string name;
  man.GetCacheName(name);
  // The manager takes the file's name as its cache name on a load with the run flag; the load
  // without it in the test above left the name empty.
  EXPECT_EQ(name, "world.ca");

  // No run spec: everything is linked, then the load fails. An unknown run object: unavailable.
  h_objman norun("", bin);
  EXPECT_EQ(norun.LoadCache("norun.ca", nullptr, true, nullptr), core::RES_FAIL);
  EXPECT_EQ(Probe(norun, "i_mark:a")->GetPeer(), Probe(norun, "i_mark:b"));
  h_objman lost("", bin);
  EXPECT_EQ(lost.LoadCache("lost.ca", nullptr, true, nullptr), core::RES_UNAVAILABLE);

  // A critical link that does not resolve (d names c, which g1 lacks) reaches the caller as a
  // sync error.
  h_objman partial("", bin);
  // A call that returns normally reaches FAIL, so an ordinary error code would not satisfy this
  // test.
  try {
    partial.LoadCache("g1.ca", nullptr, true, nullptr);
    FAIL() << "no exception";
  } catch (const errors::h_except_sync& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
  }
}

TEST(CacheTest, RecordsWhoseSizeDiffersAreSkippedOnlyWithASkipListAndNoRun) {
  const std::string bin = MakeTestBin();
  // x's data holds four bytes its class does not read.
  test_support::write_file("skip.ca", Cache("i_mark:y", {{"i_mark:x", TestData("i_mark:y", 1, "x") + "pad!"},
                                                         {"i_mark:y", TestData("i_mark:x", 2, "y")}}));
  {
    h_objman man("", bin);
    t_strings skipped;
    // The loader has to go on from the declared end of x's data, not from where x stopped reading;
    // otherwise "pad!" would be taken as the length of y's spec.
    ASSERT_EQ(man.LoadCache("skip.ca", nullptr, false, &skipped), core::RES_OK);
    EXPECT_EQ(skipped, (t_strings{"i_mark:x"}));
    ASSERT_NE(Probe(man, "i_mark:y"), nullptr);
    EXPECT_EQ(Probe(man, "i_mark:y")->GetValue(), 2u);  // read from its own record
    EXPECT_EQ(Probe(man, "i_mark:y")->GetText(), "y");

    // The same cache again: every object exists, so no constructor consumes its record.
    skipped.clear();
    // Both records now count as read 0 bytes of their declared size, which is a mismatch like x's
    // padding, so both are listed.
    ASSERT_EQ(man.LoadCache("skip.ca", nullptr, false, &skipped), core::RES_OK);
    EXPECT_EQ(skipped, (t_strings{"i_mark:x", "i_mark:y"}));
  }
  // The two passes each lack one condition for skipping: the first has no skip list, the second
  // has one but sets the run flag.
  for (bool run : {false, true}) {
    h_objman man("", bin);
    t_strings skipped;
    EXPECT_EQ(man.LoadCache("skip.ca", nullptr, run, run ? &skipped : nullptr), core::RES_FAIL);
    EXPECT_NE(Probe(man, "i_mark:x"), nullptr);  // created before the load ended
  }
}

TEST(CacheTest, BadFilesAndHeaders) {
  const std::string bin = MakeTestBin();
  const std::string one = Str("") + Records({{"i_mark:x", TestData("i_mark:y", 1, "x")}});
  struct t_case {
    const char* what;
    std::string bytes;
    int32_t expected;
  };
  // An older version is accepted and a newer one refused. An unknown class gives RES_UNAVAILABLE,
  // unlike the format errors, which give RES_FAIL.
  const t_case cases[] = {
      {"wrong magic", Header(1, 256, 0x41435251) + one, core::RES_FAIL},
      {"version 257", Header(1, 257) + one, core::RES_FAIL},
      {"version 0", Header(1, 0) + one, core::RES_OK},
      {"no records", Header(0) + Str(""), core::RES_FAIL},
      {"short header", Header(1).substr(0, 7), core::RES_FAIL},
      {"empty file", "", core::RES_FAIL},
      {"unknown class", Header(1) + Str("") + Records({{"i_nothing:x", ""}}), core::RES_UNAVAILABLE},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file("bad.ca", c.bytes);
    h_objman man("", bin);
    EXPECT_EQ(man.LoadCache("bad.ca", nullptr, false, nullptr), c.expected);
  }
  h_objman man("", bin);
  EXPECT_EQ(man.LoadCache("", nullptr, false, nullptr), core::RES_UNAVAILABLE);
  EXPECT_EQ(man.LoadCache("missing.ca", nullptr, false, nullptr), core::RES_UNAVAILABLE);
  EXPECT_EQ(man.LoadCache(test_support::make_temp_dir("folder"), nullptr, false, nullptr), core::RES_UNAVAILABLE);

  // A save of a group that does not exist writes no record; such a file does not load.
  EXPECT_EQ(man.SaveCache("empty.ca", nullptr, "nogroup"), 0);
  EXPECT_EQ(test_support::read_file("empty.ca"), Header(0) + Str(""));
  EXPECT_EQ(man.LoadCache("empty.ca", nullptr, false, nullptr), core::RES_FAIL);
  // A file that cannot be created.
  EXPECT_EQ(man.SaveCache("no/such/folder/x.ca", nullptr, nullptr), 1);
}

// The run spec is read from a cache's head alone, with the header checks LoadCache makes.
TEST(CacheTest, TheRunSpecIsReadFromTheHeadAlone) {
  const std::string cache = Cache("i_window:window", {{"i_mark:x", TestData("i_mark:y", 1, "x")}});
  // Header 12, length 4 and the 15 characters of "i_window:window" make 31 bytes; the cut case
  // below drops the last one, leaving 14 of 15.
  const std::string head = cache.substr(0, 12 + 4 + 15);
  struct t_case {
    const char* what;
    std::string bytes;
    std::string run;     // when read
    std::string reason;  // when refused
  } const cases[] = {
      {"a whole cache", cache, "i_window:window", ""},
      {"its head", head, "i_window:window", ""},
      {"no run object", Header(1) + Str(""), "", ""},
      {"a run spec cut short", head.substr(0, head.size() - 1), "",
       "run spec: string of 15 bytes at offset 12, 14 left"},
      {"wrong magic", Header(1, 256, 0x41435251) + Str("i_window:window"), "", "not a program cache (magic word)"},
      {"version 257", Header(1, 257) + Str("i_window:window"), "", "version 257 is newer than 256"},
      {"no records", Header(0) + Str("i_window:window"), "", "no records"},
      {"empty", "", "", "header: needs 4 bytes at offset 0, 0 left"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both strings start with old text to prove that both are overwritten: a success clears the
    // reason and a refusal clears the run spec.
    std::string run = "old", reason = "old";
    EXPECT_EQ(ReadCacheRunSpec(c.bytes, &run, &reason), c.reason.empty());
    EXPECT_EQ(run, c.run);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(CacheTest, LengthsBeyondTheFileFailTheRecord) {
  const std::string bin = MakeTestBin();
  const std::string good = Records({{"i_mark:good", TestData("i_mark:y", 1, "x")}});
  const std::string huge = Dword(0xFFFFFFF0u);
  struct t_case {
    const char* what;
    std::string bytes;
  };
  // In the data size cases the spec and flags of b are intact, so b's absence shows that the size
  // is compared with the bytes left before the object is created. The one-byte case declares 17
  // with 16 present.
  const t_case cases[] = {
      {"run spec", Header(2) + huge + "i_mark:a"},
      {"record spec", Header(2) + Str("") + good + huge + "i_mark:b"},
      {"data size", Header(2) + Str("") + good + Str("i_mark:b") + Dword(OF_CACHED) + huge + TestData("", 1, "")},
      {"data one byte short", Header(2) + Str("") + good + Str("i_mark:b") + Dword(OF_CACHED) +
                                  Dword(static_cast<uint32_t>(TestData("", 1, "").size() + 1)) + TestData("", 1, "")},
      {"flags cut off", Header(2) + Str("") + good + Str("i_mark:b") + Dword(OF_CACHED).substr(0, 2)},
      {"spec length cut off", Header(2) + Str("") + good + Dword(3).substr(0, 3)},
      {"fewer records than counted", Header(3) + Str("") + good},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file("damaged.ca", c.bytes);
    h_objman man("", bin);
    t_strings skipped;
    // A skip list is passed on purpose: it forgives data a class did not read, not a file that
    // ends too early.
    EXPECT_EQ(man.LoadCache("damaged.ca", nullptr, false, &skipped), core::RES_FAIL);
    EXPECT_EQ(Probe(man, "i_mark:b"), nullptr);
  }
  // The records before the damaged one stay created.
  h_objman man("", bin);
  // The file is the one from the last pass of the loop, with one good record where three are
  // counted. Reordering the cases would change what is loaded here.
  EXPECT_EQ(man.LoadCache("damaged.ca", nullptr, false, nullptr), core::RES_FAIL);
  EXPECT_NE(Probe(man, "i_mark:good"), nullptr);
}

// A refused cache says why in one line: the file, the record and the reason.
TEST(CacheTest, RefusalReasonGoesToTheLog) {
  const std::string bin = MakeTestBin();
  const std::string good = Records({{"i_mark:good", TestData("i_mark:y", 1, "x")}});
  const std::string data = TestData("", 1, "");
  struct t_case {
    const char* what;
    std::string bytes;
    std::string line;
  };
  // Offset 64 is header 12, the run spec's 4 bytes and a first record of 48: spec 4 + 11, flags 4,
  // size 4 and data 25. Record numbers in the messages start at 1.
  const t_case cases[] = {
      {"wrong magic", Header(1, 256, 0x41435251) + Str("") + good, ": not a program cache (magic word)"},
      {"short header", Header(1).substr(0, 7), ": header: needs 4 bytes at offset 4, 3 left"},
      {"data size", Header(2) + Str("") + good + Str("i_mark:b") + Dword(OF_CACHED) + Dword(0xFFFFFFF0u) + data,
       ": record 2 of 2 (i_mark:b): declares 4294967280 bytes of data, 16 left"},
      {"fewer records than counted", Header(3) + Str("") + good,
       ": record 2 of 3: spec: needs 4 bytes at offset 64, 0 left"},
      {"data longer than the class reads", Header(1) + Str("") + Str("i_mark:b") + Dword(OF_CACHED) + Str(data + "!"),
       ": record 1 of 1 (i_mark:b): read 16 of 17 bytes"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file("damaged.ca", c.bytes);
    std::vector<std::string> lines;
    // The sink is set before the manager is constructed, so a line logged during construction
    // would also count against the single one expected.
    core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    h_objman man("", bin);
    EXPECT_EQ(man.LoadCache("damaged.ca", nullptr, false, nullptr), core::RES_FAIL);
    // The sink refers to lines, which dies with this pass, and ASSERT_EQ can leave the test early,
    // so it is removed before the checks.
    core::SetLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "i_objman:obj_man: cache damaged.ca" + c.line);
  }
}

TEST(CacheTest, ReadOnlyCacheIsOverwrittenAndStaysReadOnly) {
  const std::string bin = MakeTestBin();
  h_objman man("", bin);
  Create(man, "i_mark:a", nullptr, TestData("i_mark:b", 1, "one"));
  ASSERT_EQ(man.SaveCache("ro.ca", "i_mark:a", nullptr), 0);
  ASSERT_TRUE(plat::set_file_attributes("ro.ca", plat::FA_READONLY));
  // The second object makes the new file differ from the old: a count of 2 proves that the
  // read-only file was really replaced.
  Create(man, "i_mark:b", nullptr, TestData("i_mark:a", 2, "two"));
  ASSERT_EQ(man.SaveCache("ro.ca", "i_mark:a", nullptr), 0);
  EXPECT_EQ(plat::get_file_attributes("ro.ca"), plat::FA_READONLY);
  EXPECT_EQ(test_support::read_file("ro.ca").substr(0, 12), Header(2));
}

TEST(CacheTest, BuildFileHoldsTitleVersionAndBuild) {
  // The old text is longer than the new, so a rewrite that did not truncate the file would leave a
  // tail and fail the full comparison below. Unlike a cache, build.txt does not get its read-only
  // attribute back.
  test_support::write_file("build.txt", "old text that is longer than the new one\n");
  ASSERT_TRUE(plat::set_file_attributes("build.txt", plat::FA_READONLY));
  h_objman man("", test_support::make_temp_dir("empty"));
  std::string build;
  EXPECT_EQ(man.GetVersion(build), 0x1034u);
  EXPECT_EQ(build.rfind("Build ", 0), 0u);
  EXPECT_EQ(test_support::read_file("build.txt"), "Ferrum DID_1 engine ver 1.3 RELEASE\n" + build + "\n");
  EXPECT_EQ(plat::get_file_attributes("build.txt"), plat::FA_NORMAL);
}

}  // namespace
