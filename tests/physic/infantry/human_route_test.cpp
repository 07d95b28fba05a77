// The soldier and the tactics service: defence points held and handed back, the walk on from a
// point to its next position, routes walked point by point, and the steering answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "human_world.h"
#include "i_tactics.h"
#include "log.h"
#include "streams.h"

// One named namespace for the helpers and the tests: the test area is compiled in batches of
// files, and names of other files' anonymous namespaces must not meet these.
namespace human_route {

using human_test::CommandBool;
using human_test::Horizontal;
using human_test::Order;
using human_test::Query;
using human_test::t_human_world;

// The tactics stand-in with the given defence points {point, next}.
i_tactics* Tactics(t_human_world& w, const std::vector<std::pair<t_vec3, t_vec3>>& points) {
  const std::string bytes = tracked_test::TacticsStream(points);
  return dynamic_cast<i_tactics*>(w.Create("i_tactics", "tactics", &bytes));
}

// A tactics service that counts its questions, steers every report along one direction and
// answers every route question with the points it holds.
class t_counting_tactics final : public i_tactics {
 public:
  explicit t_counting_tactics(i_objman* man) : i_tactics(man, "i_tactics:tactics", OF_CACHED) {}
  int32_t trigger(const t_node_box*, uint32_t, uint32_t, uint32_t) override { return 0; }
  const uint32_t* get_color_grid(int32_t* size) override {
    if (size) *size = 1;
    return &m_colour;
  }
  int32_t find_route(std::vector<t_route_point>* route, const t_vec3*, const t_vec3*, t_route_request*, h_unit*,
                     uint32_t flags) override {
    ++routes;
    last_flags = flags;
    *route = points;
    return points.empty() ? 1 : 0;
  }
  int32_t report(t_formation_request* req) override {
    ++reports;
    req->answer = answer;
    req->steered = 1;
    return 0;
  }
  int routes = 0, reports = 0;
  uint32_t last_flags = 0;
  std::vector<t_route_point> points;
  t_vec3 answer{1, 0, 0};

 private:
  uint32_t m_colour = 0;
};

// The lines the soldier logs while the function runs.
template <class F>
std::vector<std::string> Logged(F&& f) {
  std::vector<std::string> lines;
  core::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  f();
  core::SetLogSink({});
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HumanTactics, FindDefencePointTakesTheNearestFreePointOrElseARandomOneUnderCover) {
  struct t_case {
    const char* what;
    std::vector<std::pair<t_vec3, t_vec3>> points;
    float radius;
    int32_t held;  // -1: the random point
  };
  const t_case cases[] = {
      {"one point in reach", {{{5, 0, 0}, {5, 0, 5}}}, 10, 0},
      {"the nearer of two", {{{8, 0, 0}, {8, 0, 5}}, {{0, 0, 4}, {0, 0, 9}}}, 10, 1},
      {"out of reach", {{{50, 0, 0}, {50, 0, 5}}}, 10, -1},
      {"no points", {}, 10, -1},
  };
  for (const t_case& c : cases) {
    t_human_world w;
    i_tactics* tactics = Tactics(w, c.points);
    ASSERT_NE(tactics, nullptr);
    h_human* s = w.Ready();
    const t_order o = Order(ORD_FIND_HULL_DOWN_POINT, {}, c.radius);
    const auto lines = Logged([&] { s->order(&o); });
    EXPECT_EQ(s->m_defence_point, c.held) << c.what;
    EXPECT_EQ(Has(lines, s->GetName() + ": find_def_point"), c.held >= 0) << c.what;
    EXPECT_TRUE(s->m_destination_set) << c.what;
    if (c.held >= 0) {
      EXPECT_EQ(tactics->get_unit(c.held)->taken, 1u) << c.what;
      EXPECT_EQ(s->m_goal, c.points[static_cast<size_t>(c.held)].first) << c.what;
      EXPECT_FALSE(s->m_take_cover) << c.what;
    } else {
      EXPECT_TRUE(s->m_take_cover) << c.what;
      EXPECT_LE(Horizontal(s->m_goal, s->m_body.position), c.radius + 1e-4f) << c.what;
    }
    for (size_t i = 0; i < c.points.size(); ++i) {
      if (static_cast<int32_t>(i) != c.held) {
        EXPECT_EQ(tactics->get_unit(static_cast<int32_t>(i))->taken, 0u) << c.what;
      }
    }
  }
}

TEST(HumanTactics, OrdersThatLeaveAPointHandItBackAndATakenPointIsNotLent) {
  for (uint32_t type : {ORD_SET_STOP, ORD_SET_MOVE_TO, ORD_SET_DIR, ORD_SET_FOLLOW, ORD_FIND_HULL_DOWN_POINT}) {
    t_human_world w;
    i_tactics* tactics = Tactics(w, {{{5, 0, 0}, {5, 0, 5}}});
    h_human* s = w.Ready();
    h_human* other = w.Ready("other", {8, 0, 0});
    const t_order hold = Order(ORD_FIND_HULL_DOWN_POINT, {}, 10);
    s->order(&hold);
    ASSERT_EQ(s->m_defence_point, 0);
    // A second soldier finds the point taken.
    other->order(&hold);
    EXPECT_EQ(other->m_defence_point, -1);
    t_order o = Order(type, {20, 0, 20}, 0.5f);
    o.unit = other;
    s->order(&o);
    // A new search asks before it hands the held point back, so it finds none.
    EXPECT_EQ(s->m_defence_point, -1) << type;
    EXPECT_EQ(tactics->get_unit(0)->taken, 0u) << type;
  }
}

TEST(HumanTactics, HeldPointSendsTheSoldierOnToItsNextPosition) {
  struct t_case {
    t_vec3 point, next;
  };
  for (const t_case c : {t_case{{6, 0, 0}, {6, 0, 8}}, t_case{{-4, 0, 5}, {-10, 0, 5}}}) {
    t_human_world w;
    Tactics(w, {{c.point, c.next}});
    h_human* s = w.Ready();
    CommandBool(s, CH_AI_DRIVER, true);
    const t_order o = Order(ORD_FIND_HULL_DOWN_POINT, {}, 20);
    s->order(&o);
    ASSERT_EQ(s->m_defence_point, 0);
    w.Run(s, 25);
    EXPECT_EQ(s->m_goal, c.next);
    EXPECT_LT(Horizontal(s->m_body.position, c.next), 1.5f) << c.next.x << ", " << c.next.z;
    EXPECT_TRUE(Query(s, CH_ARRIVED).as_bool());
  }
}

TEST(HumanTactics, RoutesAreWalkedPointByPoint) {
  struct t_case {
    int32_t trace;
    size_t points_after_first_tick;  // the stand-in: a point every 20 m, then the goal
  };
  const t_vec3 goal{0, 0, 70};
  for (const t_case c : {t_case{3, 4}, t_case{2, 0}, t_case{0, 0}}) {
    t_human_world w;
    Tactics(w, {});
    h_human* s = w.Ready();
    CommandBool(s, CH_AI_DRIVER, true);
    t_order trace = Order(ORD_MOD_TRACE);
    trace.trace = static_cast<uint32_t>(c.trace);
    s->order(&trace);
    const t_order o = Order(ORD_SET_MOVE_TO, goal, 0.5f, 3);
    s->order(&o);
    s->tick(0.05f);
    EXPECT_EQ(s->m_path.size(), c.points_after_first_tick) << c.trace;
    if (c.points_after_first_tick) {
      // The point walked to first is the last of the route, 20 m on.
      EXPECT_EQ(s->m_path_index, c.points_after_first_tick - 1) << c.trace;
      EXPECT_NEAR(Horizontal(s->m_requested, s->m_body.position), 20.0f, 0.5f) << c.trace;
    } else {
      EXPECT_EQ(s->m_requested, goal) << c.trace;
    }
    w.Run(s, 40);
    EXPECT_LT(Horizontal(s->m_body.position, goal), 1.5f) << c.trace;
    EXPECT_TRUE(Query(s, CH_ARRIVED).as_bool()) << c.trace;
  }
}

TEST(HumanTactics, TheServiceSteersOrRoutesByTraceId) {
  struct t_case {
    int32_t trace;
    int32_t move_mode;
    int reports, routes;
    uint32_t flags;
  };
  const t_case cases[] = {{0, 0, 0, 0, 0}, {2, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {3, 0, 0, 1, 17}, {3, 1, 0, 1, 19}};
  for (const t_case& c : cases) {
    t_human_world w;
    auto* tactics = new t_counting_tactics(&w.man);
    w.man.AddToGroup(tactics, nullptr);
    tactics->points = {{{0, 0, 30}, 5, 0}, {{0, 0, 15}, 5, 0}, {{3, 0, 4}, 5, 0}};
    h_human* s = w.Ready();
    CommandBool(s, CH_AI_DRIVER, true);
    CommandBool(s, CH_HIDDEN_MOVE, c.move_mode != 0);
    t_order trace = Order(ORD_MOD_TRACE);
    trace.trace = static_cast<uint32_t>(c.trace);
    s->order(&trace);
    const t_order o = Order(ORD_SET_MOVE_TO, {0, 0, 30}, 0.5f, 2);
    s->order(&o);
    s->tick(0.05f);
    EXPECT_EQ(tactics->reports, c.reports) << c.trace;
    EXPECT_EQ(tactics->routes, c.routes) << c.trace;
    if (c.routes) {
      EXPECT_EQ(tactics->last_flags, c.flags) << c.trace;
      EXPECT_EQ(s->m_requested, t_vec3(3, 0, 4)) << c.trace;
    }
    if (c.reports) {
      // Turned along the answer, as long as it was.
      EXPECT_NEAR(s->m_move.x, Horizontal(s->m_goal, s->m_body.position), 0.1f) << c.trace;
      EXPECT_NEAR(s->m_move.z, 0.0f, 1e-4f) << c.trace;
    } else {
      EXPECT_NEAR(s->m_move.x, 0.0f, 1e-4f) << c.trace;
    }
  }
}

}  // namespace human_route
