// The schedulers' kept member lists: order, joins and leaves between passes, priorities asked
// only when the members change, and members that leave the world during a pass.
#include <gtest/gtest.h>

#include <functional>

#include "i_physprior.h"
#include "i_timer.h"
#include "world/world_groups.h"
#include "world_fixture.h"

namespace {

// A member made by the test: notes each tick in a shared journal, counts the priority asks,
// and may act on the world when ticked.
class h_member : public h_object {
 public:
  h_member(i_objman* owner, const std::string& name, std::vector<std::string>* journal, int32_t priority = 0)
      : h_object(owner, name, 0), m_journal(journal), m_priority(priority) {
    static const t_handler_entry table[] = {
        {MSG_TICK, Handler(&h_member::OnTick), 0},
        {MSG_GET_PRIORITY, Handler(&h_member::OnPriority), 0},
    };
    AddHandlers(table, std::size(table));
  }
  std::function<void()> on_tick;  // what the next tick does besides being noted
  int asks = 0;
  std::vector<std::string>* ahead = nullptr;  // where a scheduler's PrefetchTick is noted, if anywhere

  void PrefetchTick() const override {
    if (ahead) ahead->push_back("ahead " + GetName());
  }

 private:
  // The action runs once, from the stack: it may remove this object, after which nothing of it
  // is touched (the chain stops).
  int32_t OnTick(t_msg*) {
    m_journal->push_back(GetName());
    std::function<void()> act = std::move(on_tick);
    on_tick = nullptr;
    if (act) act();
    return MSG_RESULT_STOP;
  }
  int32_t OnPriority(t_msg* msg) {
    ++asks;
    AsData(msg, 1)->word[0] = static_cast<uint32_t>(m_priority);
    return 0;
  }
  std::vector<std::string>* m_journal;
  int32_t m_priority;
};

struct t_world {
  h_objman man{"", MakeWorldBin()};
  std::vector<std::string> journal;

  h_member* Add(const std::string& name, std::vector<const char*> groups, int32_t priority = 0,
                h_object* owner = nullptr) {
    auto* m = new h_member(&man, name, &journal, priority);
    man.AddToGroup(m, nullptr);
    for (const char* g : groups) man.AddToGroup(m, g);
    if (owner) man.AddToOwnerGroup(m, owner);
    return m;
  }
  std::vector<std::string> Pass(outside::t_member_list& list, const std::vector<std::string>& groups) {
    journal.clear();
    list.ForEach(&man, groups, [](const outside::t_member& m) { outside::SendTick(m.object, 0.025f); });
    return journal;
  }
};

using t_names = std::vector<std::string>;

TEST(MemberListTest, GroupOrderEachObjectOnceAndChangesBetweenPasses) {
  t_world w;
  w.Add("i_m:c", {"g1"});
  w.Add("i_m:b", {"g2", "g1"});
  h_member* a = w.Add("i_m:a", {"g1"});
  w.Add("i_m:x", {"other"});
  outside::t_member_list list;
  const std::vector<std::string> groups{"g2", "g1", "nosuch"};
  EXPECT_EQ(w.Pass(list, groups), (t_names{"i_m:b", "i_m:a", "i_m:c"}));
  EXPECT_EQ(w.Pass(list, groups), (t_names{"i_m:b", "i_m:a", "i_m:c"}));

  w.Add("i_m:d", {"g1"});
  w.man.RemoveObject(a, "g1");
  EXPECT_EQ(w.Pass(list, groups), (t_names{"i_m:b", "i_m:c", "i_m:d"}));
  w.Add("i_m:e", {"nosuch"});  // a group that did not exist
  EXPECT_EQ(w.Pass(list, groups), (t_names{"i_m:b", "i_m:c", "i_m:d", "i_m:e"}));
  EXPECT_EQ(w.Pass(list, {"g1"}), (t_names{"i_m:b", "i_m:c", "i_m:d"}));  // other groups asked for
  w.man.Broadcast(MSG_DELETE, nullptr, "g1");
  EXPECT_EQ(w.Pass(list, {"g1"}), (t_names{}));
}

TEST(MemberListTest, PrioritiesAreAskedWhenTheMembersChange) {
  t_world w;
  h_member* low = w.Add("i_m:a", {"p"}, 10);
  h_member* high = w.Add("i_m:b", {"p"}, 500);
  h_member* tie = w.Add("i_m:c", {"p"}, 10);
  outside::t_member_list list(true);
  EXPECT_EQ(w.Pass(list, {"p"}), (t_names{"i_m:b", "i_m:a", "i_m:c"}));
  w.Pass(list, {"p"});
  w.Add("i_m:x", {"other"});  // another group: the list stands
  w.Pass(list, {"p"});
  EXPECT_EQ(low->asks, 1);
  EXPECT_EQ(high->asks, 1);
  w.Add("i_m:d", {"p"}, 600);
  EXPECT_EQ(w.Pass(list, {"p"}), (t_names{"i_m:d", "i_m:b", "i_m:a", "i_m:c"}));
  EXPECT_EQ(tie->asks, 2);
}

// A member that removes others, or itself, while a scheduler ticks its group: those removed
// are not ticked (and their pointers not used), the rest are, through the timer and the physics
// scheduler alike.
TEST(MemberListTest, MembersRemovedDuringAPassAreSkipped) {
  struct t_case {
    const char* what;
    const char* remover;            // the member that acts when ticked
    std::vector<const char*> gone;  // the objects it removes from the world
    t_names ticked;
  };
  const t_case cases[] = {
      {"a later member", "i_m:a", {"i_m:c"}, {"i_m:a", "i_m:b", "i_m:d"}},
      {"itself", "i_m:c", {"i_m:c"}, {"i_m:a", "i_m:b", "i_m:c", "i_m:d"}},
      {"an owner: its group goes with it", "i_m:a", {"i_m:b"}, {"i_m:a"}},
      {"an earlier member and a later", "i_m:c", {"i_m:a", "i_m:d"}, {"i_m:a", "i_m:b", "i_m:c"}},
  };
  for (bool physics : {false, true}) {
    for (const t_case& tc : cases) {
      SCOPED_TRACE(std::string(physics ? "physics: " : "timer: ") + tc.what);
      t_world w;
      h_object* scheduler = CreateWith(w.man, physics ? "i_physprior:physprior" : "i_timer:timer");
      ASSERT_NE(scheduler, nullptr);
      w.Add("i_m:a", {"s"});
      h_member* b = w.Add("i_m:b", {"s"});
      w.Add("i_m:c", {"s"}, 0, b);  // created on b's behalf
      w.Add("i_m:d", {"s"}, 0, b);
      std::vector<h_object*> gone;
      for (const char* name : tc.gone) gone.push_back(Find<h_object>(w.man, name));
      h_member* remover = Find<h_member>(w.man, tc.remover);
      ASSERT_NE(remover, nullptr);
      remover->on_tick = [&w, gone] {
        for (h_object* o : gone) w.man.RemoveObject(o, nullptr);
      };
      const std::string group = "s";
      auto tick = [&] {
        if (physics) {
          auto* p = dynamic_cast<i_physprior*>(scheduler);
          p->add_group(&group);
          p->advance(p->get_step());
        } else {
          auto* t = dynamic_cast<i_timer*>(scheduler);
          t->add_group(nullptr, &group);
          t->tick(0.025f);
        }
      };
      w.journal.clear();
      tick();
      EXPECT_EQ(w.journal, tc.ticked);
      // The next pass has what is left.
      w.journal.clear();
      tick();
      t_names left;
      for (const char* n : {"i_m:a", "i_m:b", "i_m:c", "i_m:d"})
        if (Find<h_object>(w.man, n)) left.push_back(n);
      EXPECT_EQ(w.journal, left);
    }
  }
}

// The physics scheduler asks each member's successor for its state just before the member's tick,
// and never one that a tick earlier in the pass removed from the world.
TEST(MemberListTest, ThePhysicsSchedulerAsksTheNextMemberAheadOfEachTick) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "a removes c" : "nothing removed");
    t_world w;
    h_object* scheduler = CreateWith(w.man, "i_physprior:physprior");
    ASSERT_NE(scheduler, nullptr);
    h_member* a = w.Add("i_m:a", {"s"});
    for (h_member* m : {a, w.Add("i_m:b", {"s"}), w.Add("i_m:c", {"s"})}) m->ahead = &w.journal;
    h_object* c = Find<h_object>(w.man, "i_m:c");
    if (remove) a->on_tick = [&w, c] { w.man.RemoveObject(c, nullptr); };
    auto* p = dynamic_cast<i_physprior*>(scheduler);
    const std::string group = "s";
    p->add_group(&group);
    p->advance(p->get_step());
    EXPECT_EQ(w.journal, remove ? (t_names{"ahead i_m:b", "i_m:a", "i_m:b"})
                                : (t_names{"ahead i_m:b", "i_m:a", "ahead i_m:c", "i_m:b", "i_m:c"}));
  }
}

}  // namespace
