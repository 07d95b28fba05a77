// The object manager: modules, creation by spec, groups, lookup, broadcast and removal.
#include <gtest/gtest.h>

#include <functional>

#include "core_result.h"
#include "fixtures.h"
#include "h_except.h"
#include "h_objman.h"
#include "probe.h"

namespace {

// Exercises an object manager through its public calls, most of them on modules copied into a
// temporary folder, the rest on an empty folder with objects the tests define themselves. Create
// sends a creation message and hands back the object and the result code; Probe looks an object up
// by name and casts it to the module's test interface. Each test then reads the effect back
// through lookups, listings, the removal count or a group's stamp. The group "all" is the world: a
// null group name stands for it, and leaving it destroys an object, while leaving a named group
// does not.
i_probe* Probe(i_objman& man, const std::string& name) {
  h_object* o = nullptr;
  if (man.FindObject(name, &o) != 0) return nullptr;
  return dynamic_cast<i_probe*>(o);
}

// The outcome comes back in two ways: the message's reply goes to result, if given, and the object
// is read from the message's created field. With an owner, the last constructor argument, 1, makes
// the object join the group named after that owner, even when the object already existed.
h_object* Create(i_objman& man, const std::string& spec, h_object* owner = nullptr, int32_t* result = nullptr) {
  t_msg_create c(spec, owner, nullptr, 1);
  int32_t r = man.Message(MSG_CREATE, &c);
  if (result) *result = r;
  return c.created;
}

TEST(ObjmanTest, LoadsModulesSkipsBadFilesAndLaterNameWins) {
  // "testmod.so" and "testmod.x.so" agree before their first '.': the later file wins.
  std::string bin = MakeBin({{"testmod.so", "testmod.so"},
                             {"testmod2.so", "testmod.x.so"},
                             {"nofactory.so", "nofactory.so"},
                             {"testmod.so", "sub/other.so"}});  // not searched: "sub" does not match
  test_support::write_file(bin + "/garbage.so", "not a library");
  h_objman man("", bin);
  t_strings classes;
  man.ListClasses(classes);
  // One "i_dup" shows that a single module is left. When both files keep their own names, as in
  // TwoModulesRegisteringOneNameKeepSeparateFactories, the class is listed twice.
  EXPECT_EQ(classes, (t_strings{"i_dup", "i_other"}));

  // Loading from the folder passes over bad files without a result to look at, so each is offered
  // again by message. A file that is no library and a library without a factory give different
  // codes.
  t_msg_file bad("garbage", bin + "/garbage.so", nullptr);
  EXPECT_EQ(man.Message(MSG_FILE_FOUND, &bad), core::RES_UNAVAILABLE);
  t_msg_file nofactory("nofactory", bin + "/nofactory.so", nullptr);
  EXPECT_EQ(man.Message(MSG_FILE_FOUND, &nofactory), core::RES_FAIL);
}

TEST(ObjmanTest, CreateBySpecWithGroupsAndRemoveFromAll) {
  h_objman man("", MakeTestBin());
  int32_t r = -1;
  // The uneven blanks and the tab are deliberate: the groups must come out as plain "g1" and "g2"
  // in the listing below.
  h_object* a = Create(man, "i_mark:a, g1,  g2\t", nullptr, &r);
  ASSERT_EQ(r, core::RES_OK);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetName(), "i_mark:a");
  EXPECT_EQ(a->GetOwner(), &man);

  h_object* found = nullptr;
  EXPECT_EQ(man.FindObject("i_mark:a", &found), 0);
  EXPECT_EQ(found, a);
  // One matching group is enough: "nope" does not exist, and the object is found in "g2".
  EXPECT_EQ(man.FindObject("i_mark:a, nope, g2", &found), 0);
  EXPECT_EQ(found, a);
  EXPECT_EQ(man.FindObject("i_mark:zzz, g1, g2", &found), 1);
  // A failed lookup clears the output, which still held the object from the call before.
  EXPECT_EQ(found, nullptr);
  // A blank name in the list (names from files may hold one) names no group.
  EXPECT_EQ(man.FindObject("i_mark:a,", &found), 1);
  EXPECT_EQ(man.FindObject("i_mark:a, \t, g1", &found), 0);
  EXPECT_EQ(found, a);

  t_strings groups;
  man.ListGroups(groups);
  EXPECT_EQ(groups, (t_strings{"all", "g1", "g2"}));

  // The same full name again: the existing object; the spec's other groups are not joined.
  EXPECT_EQ(Create(man, "i_mark:a, g3", nullptr, &r), a);
  EXPECT_EQ(r, core::RES_OK);
  EXPECT_EQ(man.FindObject("i_mark:a, g3", nullptr), 1);

  // The object entered the world when it was created, so joining it a second time is refused.
  EXPECT_EQ(man.AddToGroup(a, nullptr), core::RES_UNAVAILABLE);
  EXPECT_EQ(man.RemoveObject(a, "g1"), core::RES_OK);
  // "g1" still exists but no longer holds the object, which gives RES_FAIL; a group that does not
  // exist gives RES_UNAVAILABLE.
  EXPECT_EQ(man.RemoveObject(a, "g1"), core::RES_FAIL);
  EXPECT_EQ(man.RemoveObject(a, "nosuch"), core::RES_UNAVAILABLE);
  EXPECT_EQ(man.RemovalCount(), 0u);  // leaving a group is no removal from the world
  // Removal from the world also takes the object out of its remaining group "g2", which the
  // lookups below confirm. The pointer must not be used after this.
  EXPECT_EQ(man.RemoveObject(a, nullptr), core::RES_OK);
  EXPECT_EQ(man.RemovalCount(), 1u);
  EXPECT_EQ(man.FindObject("i_mark:a, g2", nullptr), 1);
  EXPECT_EQ(man.FindObject("i_mark:a", nullptr), 1);

  EXPECT_EQ(Create(man, "i_unknown:x", nullptr, &r), nullptr);
  EXPECT_EQ(r, core::RES_UNAVAILABLE);
  EXPECT_EQ(Create(man, "i_temp:t", nullptr, &r), nullptr);
  EXPECT_EQ(r, core::RES_UNAVAILABLE);
  // A refused creation must leave nothing registered under the name.
  EXPECT_EQ(man.FindObject("i_temp:t", nullptr), 1);
  EXPECT_EQ(Create(man, "nocolon", nullptr, &r), nullptr);
  EXPECT_EQ(r, core::RES_UNAVAILABLE);
}

TEST(ObjmanTest, NameParts) {
  // No modules are needed here, since these calls only take the text of a spec apart.
  h_objman man("", test_support::make_temp_dir("empty"));
  std::string s;
  EXPECT_EQ(man.InterfaceOf(s, "i_a:b, g"), "i_a");
  EXPECT_EQ(man.InstanceOf(s, "i_a:b, g"), "b");
  EXPECT_EQ(man.InstanceOf(s, "noname"), "");
  EXPECT_EQ(man.InterfaceOf(s, "noname"), "");
  // Without a colon both parts are empty, so only the separator remains. In the next case the
  // split is at the first colon, giving "i_a" and "b:c", and the group list after the comma is
  // dropped.
  EXPECT_EQ(man.ComposeName(s, "noname"), ":");
  EXPECT_EQ(man.ComposeName(s, "i_a:b:c, g1"), "i_a:b:c");
}

TEST(ObjmanTest, OwnerGroupCascadeAndJoinFlag) {
  h_objman man("", MakeTestBin());
  h_object* owner = Create(man, "i_mark:owner");
  h_object* child = Create(man, "i_mark:child", owner);  // joins group "i_mark:owner"
  h_object* grandchild = Create(man, "i_mark:grand", child);
  h_object* other = Create(man, "i_mark:other");
  ASSERT_TRUE(owner && child && grandchild && other);
  // An existing object asked for again with the join flag joins the new owner's group.
  EXPECT_EQ(Create(man, "i_mark:other, gx", child), other);
  EXPECT_EQ(man.FindObject("i_mark:other, i_mark:child", nullptr), 0);

  EXPECT_EQ(man.RemoveObject(owner, nullptr), core::RES_OK);
  EXPECT_EQ(man.RemovalCount(), 4u);  // the owner and the three that went with it
  t_strings left;
  man.ListObjects(left, nullptr);
  EXPECT_EQ(left, (t_strings{}));  // child, grandchild and other (in child's group) went with it
  t_strings groups;
  man.ListGroups(groups);
  // The groups named after the owner and the child are gone from the list before RemoveEmptyGroups
  // is called. "gx" is absent too, since asking for an existing object does not join the spec's
  // groups.
  EXPECT_EQ(groups, (t_strings{"all"}));
  // The result is true once no object is left; RemoveEmptyGroupsKeepsOccupied gets false while one
  // remains.
  EXPECT_TRUE(man.RemoveEmptyGroups());
}

TEST(ObjmanTest, OwnerGroupCyclesEnd) {
  h_objman man("", MakeTestBin());
  h_object* a = Create(man, "i_mark:a");
  h_object* b = Create(man, "i_mark:b", a);
  man.AddToOwnerGroup(a, b);  // a in b's group, b in a's group
  man.AddToOwnerGroup(a, a);  // and a in its own
  // Removing "a" first takes its group, which holds "b", whose own group holds "a" again. The
  // removal must notice objects already on their way out, or it would never return.
  EXPECT_EQ(man.RemoveObject(a, nullptr), core::RES_OK);
  EXPECT_EQ(man.FindObject("i_mark:b", nullptr), 1);
}

TEST(ObjmanTest, BroadcastReachesMembersAndMissingGroupGivesTwo) {
  h_objman man("", MakeTestBin());
  Create(man, "i_mark:a, g");
  Create(man, "i_mark:b");
  EXPECT_EQ(man.Broadcast(MSG_DEFAULTS, nullptr, "nosuch"), 2);
  EXPECT_EQ(man.Broadcast(MSG_DEFAULTS, nullptr, "g"), 0);
  // The broadcast sets 7 in the members it reaches; "b" is outside "g" and keeps 0.
  EXPECT_EQ(Probe(man, "i_mark:a")->GetValue(), 7u);
  EXPECT_EQ(Probe(man, "i_mark:b")->GetValue(), 0u);
  // A delete message to a group removes its members from the world, not merely from the group.
  EXPECT_EQ(man.Broadcast(MSG_DELETE, nullptr, "g"), 0);
  EXPECT_EQ(man.FindObject("i_mark:a", nullptr), 1);
  EXPECT_EQ(man.FindObject("i_mark:b", nullptr), 0);
}

TEST(ObjmanTest, ChainMessageThroughModuleObject) {
  h_objman man("", MakeTestBin());
  h_object* c = Create(man, "i_chain:c");
  t_msg_data tick(0, 0);
  // The message goes straight to the object, not through the manager, so 4 is the object's own
  // reply.
  EXPECT_EQ(c->Message(MSG_TICK, &tick), 4);
  EXPECT_EQ(tick.word[1], 2u);  // the third handler did not run
}

TEST(ObjmanTest, SingleInstanceCountsAreSharedByTwoManagers) {
  std::string bin = MakeTestBin();
  // Both managers load the same module files in one process, so a count kept by the module is seen
  // by both.
  h_objman first("", bin);
  h_objman second("", bin);
  int32_t r = -1;
  h_object* s = Create(first, "i_single:one", nullptr, &r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Create(second, "i_single:two", nullptr, &r), nullptr);
  EXPECT_EQ(r, core::RES_UNAVAILABLE);
  t_strings classes;
  second.ListClasses(classes);
  // While the single instance lives in the first manager, the second does not even list the class.
  EXPECT_EQ(std::count(classes.begin(), classes.end(), "i_single"), 0);
  // This has to come before the last creation: destroying the instance is what frees the class for
  // the other manager.
  EXPECT_EQ(first.RemoveObject(s, nullptr), core::RES_OK);
  EXPECT_NE(Create(second, "i_single:two"), nullptr);
}

TEST(ObjmanTest, TwoModulesRegisteringOneNameKeepSeparateFactories) {
  h_objman man("", MakeBin({{"testmod.so", "testmod.so"}, {"testmod2.so", "testmod2.so"}}));
  t_strings classes;
  man.ListClasses(classes);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), "i_dup"), 2);
  // Module-name order: "testmod" is asked first.
  EXPECT_STREQ(dynamic_cast<i_probe*>(Create(man, "i_dup:x"))->ModuleName(), "testmod");
  // "testmod" is asked first here as well but does not provide this class, so the request passes
  // on to "testmod2".
  EXPECT_STREQ(dynamic_cast<i_probe*>(Create(man, "i_other:y"))->ModuleName(), "testmod2");
}

TEST(ObjmanTest, StartObjectAndRun) {
  // The first argument is the spec of the start object, which is already there when the
  // constructor returns.
  h_objman man("i_mark:start, g", MakeTestBin());
  ASSERT_NE(man.GetStartObject(), nullptr);
  EXPECT_EQ(man.Message(MSG_RUN, nullptr), 0);
  EXPECT_EQ(dynamic_cast<i_probe*>(man.GetStartObject())->GetRuns(), 1);

  // A start spec that yields no object does not stop construction; the failure appears only when
  // the manager is told to run.
  h_objman none("nocolon", MakeTestBin());
  try {
    none.Message(MSG_RUN, nullptr);
    FAIL();
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_FIND_OBJECT);
  }
}

TEST(ObjmanTest, LinkServices) {
  h_objman man("", MakeTestBin());
  h_object* a = Create(man, "i_mark:a");
  Create(man, "i_mark:peer");
  t_strings out;
  man.ListUnlinked(out, nullptr);
  // The link of "a" names "i_mark:peer", created after it, and still counts as linked.
  EXPECT_EQ(out, (t_strings{}));
  man.ListUnlinked(out, "nosuch");
  EXPECT_EQ(out, (t_strings{}));
  h_object* c = Create(man, "i_critical:c");
  man.ListUnlinked(out, nullptr);
  // Each entry holds the object, the link it lacks and a mark for a critical link.
  EXPECT_EQ(out, (t_strings{"i_critical:c, i_mark:missing, CRITICAL"}));

  out.clear();
  man.ListLinks(a, out, false);
  EXPECT_EQ(out, (t_strings{"i_mark:peer"}));
  out.clear();
  man.ListLinks(a, out, true);
  EXPECT_TRUE(out.empty());

  // "a" has one link of interface "i_mark". Two names are the wrong count, and "i_other" is the
  // wrong interface; both calls throw a result code by value.
  EXPECT_THROW(man.SetLinks({"x", "y"}, {"i_mark", "i_mark"}, a), core::t_result);
  EXPECT_THROW(man.SetLinks({"x"}, {"i_other"}, a), core::t_result);
  // Only the instance part changes, so "i_mark:peer" becomes "i_mark:renamed".
  man.SetLinks({"renamed"}, {"i_mark"}, a);
  out.clear();
  man.ListLinks(a, out, false);
  EXPECT_EQ(out, (t_strings{"i_mark:renamed"}));

  // CreateWithLinks follows critical links breadth first.
  t_strings failures;
  // With the first critical object gone, only "i_critical:c2" is left to need "i_mark:missing".
  man.RemoveObject(c, nullptr);
  man.CreateWithLinks("i_critical:c2", failures);
  EXPECT_EQ(failures, (t_strings{}));  // its link "i_mark:missing" is created
  EXPECT_EQ(man.FindObject("i_mark:missing", nullptr), 0);
  man.CreateWithLinks("i_unknown:z", failures);
  EXPECT_EQ(failures, (t_strings{"i_unknown:z"}));

  std::string build;
  EXPECT_EQ(man.GetVersion(build), 0x1034u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(build.rfind("Build ", 0), 0u);
}

// An object of the test itself that notes its destruction; it joins the manager's groups by
// AddToGroup.
class h_tracked : public h_object {
 public:
  h_tracked(i_objman* owner, const std::string& name, std::vector<std::string>* gone)
      : h_object(owner, name, 0), m_gone(gone) {}
  // The name is still readable here, because the base part is destroyed after this body has run.
  ~h_tracked() override {
    if (m_gone) m_gone->push_back(GetName());
  }

 private:
  // Not owned, and null for an object that records nothing. The list must outlive the object,
  // since the destructor writes to it.
  std::vector<std::string>* m_gone;
};

TEST(ObjmanTest, WorldIsRemovedInNameOrderWithOwnerGroupsFirst) {
  // Declared outside the inner block because the manager's destructor, at the end of that block,
  // destroys the objects that write to it.
  std::vector<std::string> gone;
  {
    h_objman man("", test_support::make_temp_dir("empty"));
    auto add = [&](const std::string& name, h_object* owner) {
      auto* o = new h_tracked(&man, name, &gone);
      man.AddToGroup(o, nullptr);
      if (owner) man.AddToOwnerGroup(o, owner);
      return o;
    };
    // The objects are added in the order b, z, c, a, d, e, so a manager that removed them in order
    // of creation would fail.
    h_object* b = add("i_x:b", nullptr);
    add("i_x:z", nullptr);
    h_object* c = add("i_x:c", b);
    add("i_x:a", b);
    add("i_x:d", c);
    add("i_x:e", b);
  }
  // "a" is first in "all"; "b" takes its group ("c", after "d" of its own group, then "e")
  // before itself.
  EXPECT_EQ(gone, (std::vector<std::string>{"i_x:a", "i_x:d", "i_x:c", "i_x:e", "i_x:b", "i_x:z"}));
}

// However the group named after an object came to be (before the object entered the world,
// after it, erased and made again), removing the object removes that group's members first,
// and only those it holds at the time.
TEST(ObjmanTest, OwnerGroupIsFoundHoweverItCameToBe) {
  struct t_case {
    const char* what;
    // Receives the manager and a helper that makes a recording object and puts it straight into
    // the world.
    std::function<void(h_objman&, std::function<h_object*(const char*)>)> build;
    std::vector<std::string> gone;  // removing "i_x:o": in this order
    t_strings left;
  };
  const t_case cases[] = {
      {"group made after its owner",
       [](h_objman& man, auto add) { man.AddToOwnerGroup(add("i_x:c"), add("i_x:o")); },
       {"i_x:c", "i_x:o"},
       {}},
      {"group made before its owner entered the world",
       [](h_objman& man, auto add) {
         // Joins by plain group name, since no object called "i_x:o" exists yet to pass as owner.
         man.AddToGroup(add("i_x:c"), "i_x:o");
         add("i_x:o");
       },
       {"i_x:c", "i_x:o"},
       {}},
      {"owner outside the world joins it after its group was made",
       [](h_objman& man, auto) {
         // Made by hand because the helper would put it into the world at once. Here the owner is
         // at first only in "g", gets its group, and enters the world last.
         auto* o = new h_tracked(&man, "i_x:o", nullptr);
         man.AddToGroup(o, "g");
         auto* c = new h_tracked(&man, "i_x:c", nullptr);
         man.AddToGroup(c, nullptr);
         man.AddToOwnerGroup(c, o);
         man.AddToGroup(o, nullptr);
       },
       {},
       {}},
      {"group emptied and erased, then made again",
       [](h_objman& man, auto add) {
         h_object* o = add("i_x:o");
         h_object* first = add("i_x:c1");
         man.AddToOwnerGroup(first, o);
         // The object leaves the group but stays in the world, so the now empty group can be
         // erased and "i_x:c1" must survive the owner's removal.
         man.RemoveObject(first, "i_x:o");
         man.RemoveEmptyGroups();
         man.AddToOwnerGroup(add("i_x:c2"), o);
       },
       {"i_x:c2", "i_x:o"},
       {"i_x:c1"}},
      {"group deleted, then made again",
       [](h_objman& man, auto add) {
         h_object* o = add("i_x:o");
         man.AddToOwnerGroup(add("i_x:c1"), o);
         // This destroys "i_x:c1" while the case is still being set up, so its name is in the
         // record before the owner is removed.
         man.Broadcast(MSG_DELETE, nullptr, "i_x:o");
         man.AddToOwnerGroup(add("i_x:c2"), o);
       },
       {"i_x:c2", "i_x:o"},
       {}},
      {"group erased and not made again",
       [](h_objman& man, auto add) {
         h_object* o = add("i_x:o");
         h_object* c = add("i_x:c");
         man.AddToOwnerGroup(c, o);
         // After this and the cleanup below, the owner has no group left, and its former member
         // must stay.
         man.RemoveObject(c, "i_x:o");
         man.RemoveEmptyGroups();
       },
       {"i_x:o"},
       {"i_x:c"}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the manager, so it is destroyed after it and can still take the names of
    // objects that go with the manager.
    std::vector<std::string> gone;
    h_objman man("", test_support::make_temp_dir("empty"));
    auto add = [&](const char* name) -> h_object* {
      auto* o = new h_tracked(&man, name, &gone);
      man.AddToGroup(o, nullptr);
      return o;
    };
    c.build(man, add);
    h_object* o = nullptr;
    ASSERT_EQ(man.FindObject("i_x:o", &o), 0);
    // Setting up a case may already have destroyed objects, so only names recorded from this index
    // on are compared.
    const size_t before = gone.size();
    EXPECT_EQ(man.RemoveObject(o, nullptr), core::RES_OK);
    if (c.gone.empty()) {
      // Objects of the test that note nothing: what is left tells.
      EXPECT_EQ(man.FindObject("i_x:c", nullptr), 1);
    } else {
      EXPECT_EQ(std::vector<std::string>(gone.begin() + static_cast<std::ptrdiff_t>(before), gone.end()), c.gone);
    }
    t_strings left;
    man.ListObjects(left, nullptr);
    EXPECT_EQ(left, c.left);
  }
}

TEST(ObjmanTest, RemovalLeavesANamesakeInOtherGroupsAlone) {
  h_objman man("", MakeTestBin());
  h_object* a = Create(man, "i_mark:a, g");
  ASSERT_NE(a, nullptr);
  // An object of the same name outside the world, in a group of its own.
  h_tracked namesake(&man, "i_mark:a", nullptr);
  // This object lives on the test's stack, so it must stay out of the world, whose members are
  // destroyed on removal.
  EXPECT_EQ(man.AddToGroup(&namesake, "h"), core::RES_OK);
  EXPECT_EQ(man.RemoveObject(&namesake, "g"), core::RES_FAIL);  // g's "i_mark:a" is another object
  // The world does hold an "i_mark:a", but not this one: removal goes by the object, not by its
  // name.
  EXPECT_EQ(man.RemoveObject(&namesake, nullptr), core::RES_FAIL);

  EXPECT_EQ(man.RemoveObject(a, nullptr), core::RES_OK);
  h_object* found = nullptr;
  // "g" no longer holds the name, so the search goes on to "h" and finds the other object there.
  EXPECT_EQ(man.FindObject("i_mark:a, g, h", &found), 0);
  EXPECT_EQ(found, &namesake);
  // Deleting the group cannot remove it from the world: it only leaves the group.
  EXPECT_EQ(man.Broadcast(MSG_DELETE, nullptr, "h"), 0);
  EXPECT_EQ(man.FindObject("i_mark:a, h", nullptr), 1);
  EXPECT_EQ(man.RemovalCount(), 1u);
  // Names come back: a new object of the old name is found, in its new groups only.
  h_object* again = Create(man, "i_mark:a, h");
  EXPECT_EQ(man.FindObject("i_mark:a, h", &found), 0);
  EXPECT_EQ(found, again);
  EXPECT_EQ(man.FindObject("i_mark:a, g", nullptr), 1);
}

TEST(ObjmanTest, GroupStampMovesWhenItsMembersChange) {
  h_objman man("", MakeTestBin());
  EXPECT_EQ(man.GroupStamp("g"), 0u);  // no such group
  h_object* a = Create(man, "i_mark:a, g");
  ASSERT_NE(a, nullptr);
  // Created outside the world, which it enters only in a later step; from then on the manager
  // destroys it.
  auto* outsider = new h_tracked(&man, "i_x:out", nullptr);
  // The steps run in order on one manager and build on each other: the outsider must join "g"
  // before it can enter the world as a member, and its removal at the end leaves "g" empty.
  struct t_step {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  const t_step steps[] = {
      {"another object joins another group", [&] { Create(man, "i_mark:b, k"); }, false},
      {"a failed join", [&] { man.AddToGroup(a, "g"); }, false},
      {"a message to the group", [&] { man.Broadcast(MSG_DEFAULTS, nullptr, "g"); }, false},
      {"an object joins", [&] { man.AddToGroup(outsider, "g"); }, true},
      {"that member enters the world", [&] { man.AddToGroup(outsider, nullptr); }, true},
      {"a member leaves the group", [&] { man.RemoveObject(a, "g"); }, true},
      {"a member leaves the world", [&] { man.RemoveObject(outsider, nullptr); }, true},
  };
  for (const t_step& step : steps) {
    SCOPED_TRACE(step.what);
    const uint64_t before = man.GroupStamp("g");
    step.change();
    EXPECT_NE(before, 0u);
    // Only a difference is checked; nothing is assumed about how far or in which direction the
    // stamp moves.
    EXPECT_EQ(man.GroupStamp("g") != before, step.moves);
  }
  // False because "i_mark:a" and "i_mark:b" are still in the world, though the empty "g" is erased
  // by the same call.
  EXPECT_FALSE(man.RemoveEmptyGroups());
  EXPECT_EQ(man.GroupStamp("g"), 0u);  // erased
}

TEST(ObjmanTest, RemoveEmptyGroupsKeepsOccupied) {
  h_objman man("", MakeTestBin());
  h_object* a = Create(man, "i_mark:a, g1, g2");
  // Empties "g1" while "g2" keeps its member, so the cleanup has one group to erase and one to
  // keep.
  man.RemoveObject(a, "g1");
  EXPECT_FALSE(man.RemoveEmptyGroups());
  t_strings groups;
  man.ListGroups(groups);
  EXPECT_EQ(groups, (t_strings{"all", "g2"}));
  man.RemoveObject(a, nullptr);
  EXPECT_TRUE(man.RemoveEmptyGroups());
}

}  // namespace
