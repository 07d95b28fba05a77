// The outside world services: generation order, physics and timer ticks, the headless window,
// and program caches of such a world.
#include <gtest/gtest.h>

#include <algorithm>

#include "h_factory.h"
#include "i_generprior.h"
#include "i_physprior.h"
#include "i_timer.h"
#include "i_window.h"
#include "t_bin_reader.h"
#include "ui_user.h"
#include "world_fixture.h"
#include "worldprobe.h"

namespace {

std::vector<std::string> Lines(const std::vector<std::string>& journal, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& l : journal)
    if (l.find(" " + kind) != std::string::npos) out.push_back(l);
  return out;
}

i_worldprobe* Probe(i_objman& man, const std::string& instance, const t_probe_params& p) {
  return dynamic_cast<i_worldprobe*>(CreateWith(man, "i_worldprobe:" + instance, p.Stream()));
}

int32_t RunWorld(i_objman& man) {
  h_object* window = nullptr;
  if (man.FindObject("i_window:window", &window) != 0) return -1;
  return window->Message(MSG_RUN, nullptr);
}

TEST(WorldTest, GenerationStepsRunInAscendingPriorityWithNegativeLast) {
  h_objman man("", MakeWorldBin());
  CreateServices(man);
  ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 1, 0)), nullptr);
  t_probe_params a, b, c, d;
  a.priorities = {1000, 7600};
  b.priorities = {3000, 7700, -1};
  c.priorities = {3500};
  d.priorities = {3000};  // the same priority as b's first step: registration order decides
  i_worldprobe* pa = Probe(man, "a", a);
  ASSERT_NE(pa, nullptr);
  Probe(man, "b", b);
  Probe(man, "c", c);
  Probe(man, "d", d);
  pa->clear_journal();
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  auto* gen = Find<i_generprior>(man, "i_generprior:generprior");
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->pending(), 7u);

  EXPECT_EQ(RunWorld(man), 0);
  EXPECT_EQ(Lines(pa->journal(), "enable"), (std::vector<std::string>{"a enable", "b enable", "d enable", "c enable",
                                                                      "a enable", "b enable", "b enable"}));
  // Each registration is one step: nothing is left to run a second time.
  EXPECT_EQ(gen->pending(), 0u);
  EXPECT_EQ(gen->generate(), 0);
  // A name that is no object in the world is skipped.
  std::string gone = "i_worldprobe:gone";
  gen->add(&gone, 5);
  EXPECT_EQ(gen->generate(), 0);
  EXPECT_EQ(gen->add(nullptr, 1), 1);
}

TEST(WorldTest, SharedGroupNameIsTickedOncePerStepInPriorityOrder) {
  struct t_case {
    float physics_step;
    uint32_t frames;
    std::vector<std::string> step_ticks;  // journal of one frame's physics part, or empty
    size_t physics_steps;
  };
  const t_case cases[] = {
      {0.025f, 3, {"q tick 0.025", "p tick 0.025", "r tick 0.025"}, 3},
      // A physics step of two frames: the physics groups are ticked every other frame.
      {0.05f, 4, {"q tick 0.050", "p tick 0.050", "r tick 0.050"}, 2},
  };
  for (const t_case& tc : cases) {
    SCOPED_TRACE(tc.physics_step);
    h_objman man("", MakeWorldBin());
    CreateServices(man, tc.physics_step);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, tc.frames, 0)), nullptr);
    t_probe_params p, q, r, s, f;
    p.phys_group = "";
    p.answer = 10;
    p.answers = true;
    q.phys_group = "";
    q.answer = 500;
    q.answers = true;
    r.timer_group = "";  // the name the physics scheduler drives too: ticked there only
    s.timer_group = "t";
    f.window_group = "w";
    f.frame_group = "f";
    i_worldprobe* pp = Probe(man, "p", p);
    ASSERT_NE(pp, nullptr);
    Probe(man, "q", q);
    i_worldprobe* pr = Probe(man, "r", r);
    i_worldprobe* ps = Probe(man, "s", s);
    Probe(man, "f", f);
    pp->clear_journal();
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    EXPECT_EQ(RunWorld(man), 0);

    std::vector<std::string> expected;
    expected.push_back("f window 32769");  // the window exists, before the first frame
    for (uint32_t frame = 0; frame < tc.frames; ++frame) {
      if (frame % (tc.frames / tc.physics_steps) == tc.frames / tc.physics_steps - 1)
        expected.insert(expected.end(), tc.step_ticks.begin(), tc.step_ticks.end());
      expected.push_back("s tick 0.025");
      expected.push_back("f frame");
    }
    expected.push_back("f window 16");  // the frame limit closes the window as a user would
    EXPECT_EQ(pp->journal(), expected);
    EXPECT_EQ(pr->ticks(), tc.physics_steps);
    EXPECT_EQ(ps->ticks(), tc.frames);
    auto* window = Find<i_window>(man, "i_window:window");
    EXPECT_EQ(window->get_frames(), tc.frames);
    EXPECT_NEAR(window->get_time(), 0.025 * tc.frames, 1e-6);
  }
}

// A tiny or denormal physics step from a cache is floored at a millisecond: a frame of 25 ms runs
// 25 steps, not the cap of steps per frame.
TEST(WorldTest, ATinyPhysicsStepIsFlooredAtAMillisecond) {
  for (const float step : {1e-40f, 1e-9f, 0.0005f}) {
    SCOPED_TRACE(step);
    h_objman man("", MakeWorldBin());
    auto* p = dynamic_cast<i_physprior*>(CreateWith(man, "i_physprior:physprior", t_stream_builder().Float(step)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_step(), 0.001f);
    EXPECT_EQ(p->advance(0.025f), 25);
  }
}

TEST(WorldTest, WindowRunsUntilClosedOrUntilItsLimits) {
  {
    // No limit: the run ends when a member posts the close message.
    h_objman man("", MakeWorldBin());
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 0, 0)), nullptr);
    t_probe_params c;
    c.timer_group = "t";
    c.window_group = "w";
    c.close_after = 3;
    i_worldprobe* pc = Probe(man, "c", c);
    pc->clear_journal();
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    EXPECT_EQ(RunWorld(man), 0);
    EXPECT_EQ(pc->ticks(), 3u);
    EXPECT_EQ(pc->journal().back(), "c window 16");  // the close message reaches the group too
    auto* window = Find<i_window>(man, "i_window:window");
    EXPECT_EQ(window->get_frames(), 3u);
    // A closed window takes no more messages.
    EXPECT_EQ(window->post(plat::WM_CLOSE, 0, 0), 1);
  }
  struct t_case {
    float step;
    uint32_t frames;
    float seconds;
    uint64_t expected;
  };
  const t_case cases[] = {
      {0.025f, 5, 0.0f, 5},  {0.025f, 0, 0.1f, 4},  // a whole number of steps: exactly that many frames
      {0.025f, 0, 0.11f, 5},                        // partial step: the frame that passes the limit runs
      {0.05f, 10, 0.2f, 4},                         // the first limit reached ends the run
      {0.0f, 2, 0.0f, 2},                           // a step of 0 falls back to the default
  };
  for (const t_case& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.step << " " << tc.frames << " " << tc.seconds);
    h_objman man("", MakeWorldBin());
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(tc.step, tc.frames, tc.seconds)), nullptr);
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    EXPECT_EQ(RunWorld(man), 0);
    EXPECT_EQ(Find<i_window>(man, "i_window:window")->get_frames(), tc.expected);
  }
}

TEST(WorldTest, PlatformMessagesReachTheWindowGroupsAndCloseEndsTheRun) {
  // The window of this executable's own classes: it shares the executable's platform layer.
  std::string bin = test_support::make_temp_dir("bin");
  test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/worldprobe.so", bin + "/worldprobe.so");
  h_objman man("", bin);
  const std::string bytes = WindowStream(0.025f, 0, 0).Bytes();
  t_bin_reader reader(bytes);
  t_create_ctx ctx("window", &man, nullptr, &reader);
  h_object* created = GetFactory()->Create("i_window", &ctx);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(man.AddToGroup(created, nullptr), 0);
  auto* window = dynamic_cast<i_window*>(created);
  t_probe_params p;
  p.window_group = "w";
  i_worldprobe* probe = Probe(man, "p", p);
  ASSERT_NE(probe, nullptr);
  probe->clear_journal();
  man.Broadcast(MSG_LINK, nullptr, nullptr);

  plat::t_window handle = window->add_group(nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(window->add_group(nullptr, nullptr), handle);
  ASSERT_TRUE(plat::post_message(handle, plat::WM_USER, 7, 9));
  // Once the queue runs dry the user closes the game window.
  plat::set_user_steps({[handle] { plat::post_message(handle, plat::WM_CLOSE, 0, 0); }});
  EXPECT_EQ(RunWorld(man), 0);
  // The close is put to the group first (WINDOW_MSG_QUERY_CLOSE), then delivered.
  EXPECT_EQ(probe->journal(),
            (std::vector<std::string>{"p window 1024", "p window 32769", "p window 32770", "p window 16"}));
  EXPECT_EQ(window->get_frames(), 0u);
  EXPECT_FALSE(plat::is_window(handle));
  EXPECT_EQ(window->add_group(nullptr, nullptr), nullptr);
}

// A member of the window's group that asks its user before a close: it keeps the window open
// the first given number of times it is asked.
class t_asking_member final : public h_object {
 public:
  t_asking_member(i_objman* man, int refusals) : h_object(man, "i_asking:asking", 0), m_refusals(refusals) {
    static const t_handler_entry table[] = {{MSG_WINDOW, Handler(&t_asking_member::OnWindow), 0}};
    AddHandlers(table, std::size(table));
  }
  int32_t OnWindow(t_msg* msg) {
    const auto* w = AsRecord<t_msg_window>(msg);
    if (w && w->message == WINDOW_MSG_QUERY_CLOSE) {
      ++asked;
      return asked <= m_refusals ? WINDOW_KEEP_OPEN : 0;
    }
    if (w && w->message == plat::WM_CLOSE) ++closes;
    return 0;
  }
  int asked = 0, closes = 0;

 private:
  int m_refusals;
};

// A close the user asks for goes to the window's groups first: a member that keeps the window open
// keeps the run going, and the next close it agrees to ends it. A limit's close asks nobody.
TEST(WorldTest, AMemberThatKeepsTheWindowOpenRefusesAUsersCloseButNotALimit) {
  struct t_case {
    const char* what;
    uint32_t frame_limit;
    int refusals;
    int closes_posted;
    int asked, closes;
    uint64_t frames;
  };
  const t_case cases[] = {
      {"refused once, then agreed", 0, 1, 2, 2, 1, 2},
      {"agreed at once", 0, 0, 1, 1, 1, 1},
      {"the limit asks nobody", 3, 5, 0, 0, 1, 3},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    h_objman man("", MakeWorldBin());
    CreateServices(man);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, c.frame_limit, 0)), nullptr);
    auto* member = new t_asking_member(&man, c.refusals);
    ASSERT_EQ(man.AddToGroup(member, nullptr), 0);
    ASSERT_EQ(man.AddToGroup(member, "w"), 0);
    auto* window = Find<i_window>(man, "i_window:window");
    const std::string group = "w";
    window->add_group(&group, nullptr);
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    // Each close comes when the queue has run dry, as a click on the close box would.
    std::vector<plat::t_user_step> steps;
    for (int i = 0; i < c.closes_posted; ++i) steps.push_back([window] { window->post(plat::WM_CLOSE, 0, 0); });
    plat::set_user_steps(std::move(steps));
    EXPECT_EQ(RunWorld(man), 0);
    EXPECT_EQ(member->asked, c.asked);
    EXPECT_EQ(member->closes, c.closes);
    if (c.frame_limit) {
      EXPECT_EQ(window->get_frames(), c.frames);
    }
    plat::set_user_steps({});
  }
}

TEST(WorldTest, ProgramCacheOfAWorldRunsAgainWithTheSameParameters) {
  std::string bin = MakeWorldBin();
  std::string cache = test_support::make_temp_dir("cache") + "/world.ca";
  {
    h_objman man("", bin);
    CreateServices(man, 0.025f);
    ASSERT_NE(CreateWith(man, "i_window:window", WindowStream(0.025f, 2, 0)), nullptr);
    t_probe_params p;
    p.priorities = {7600, 1000};
    p.phys_group = "";
    p.frame_group = "f";
    Probe(man, "p", p);
    ASSERT_EQ(man.SaveCache(cache, "i_window:window", nullptr), 0);
  }
  h_objman man("", bin);
  std::string run;
  ASSERT_EQ(man.LoadCache(cache, &run, true, nullptr), 0);
  EXPECT_EQ(run, "i_window:window");
  auto* p = Find<i_worldprobe>(man, "i_worldprobe:p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->journal(),
            (std::vector<std::string>{"p enable", "p enable", "p tick 0.025", "p frame", "p tick 0.025", "p frame"}));
  EXPECT_EQ(Find<i_window>(man, "i_window:window")->get_title(), "world");
}

}  // namespace
