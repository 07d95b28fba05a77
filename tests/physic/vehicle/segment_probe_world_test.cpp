// The collision service's segment tests in a battle on the demo ground, against the same tests
// asking every participant for its shot bounds: tanks with their crews, probed along the lines
// the tanks' chase cameras trace (from above each unit to below it) before and after something
// changes between two probes. Every answer (result, kind, point, unit) must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "battle_world.h"
#include "coldet/t_coldet_queries.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_crossman.h"
#include "i_matman.h"
#include "temp_dir.h"

namespace segment_probe_world_test {

using physic_fakes::t_battle_world;

// One answer of a segment test, its floats as bits.
struct t_answer {
  int32_t result = 1;
  uint8_t kind = 0;
  uint32_t x = 0, y = 0, z = 0;
  const void* unit = nullptr;
  bool operator==(const t_answer&) const = default;
};

void PrintTo(const t_answer& a, std::ostream* os) {
  *os << "result " << a.result << ", kind " << int(a.kind) << ", point bits " << a.x << " " << a.y << " " << a.z
      << ", unit " << a.unit;
}

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

t_answer Answer(int32_t result, const t_colhit& out) {
  return {result, out.kind, Bits(out.point.x), Bits(out.point.y), Bits(out.point.z), out.object_a};
}

struct t_probe_world {
  t_battle_world w;
  std::vector<h_vehicle*> crews;
  h_unit* shooter = nullptr;
  const t_weapon_data* weapon = nullptr;

  t_probe_world(const std::string& bin, const std::string& level)
      : w(bin, level, true, {{-200.0f, -200.0f, t_vec3(4, 4, 4), 0.0f}}) {}

  // The same tests over the same links and participants, each participant asked for its bounds.
  int32_t Asking(const t_segment& s, t_colhit* out) {
    std::vector<t_coldet_member> members;
    t_strings names;
    w.man->ListObjects(names, "tech");
    for (const std::string& name : names) {
      t_coldet_member m;
      m.name = name;
      m.unit = w.Find<h_unit>(name);
      if (m.unit) members.push_back(m);
    }
    t_coldet_queries q{w.land,
                       w.Find<i_matman>("i_matman:matman"),
                       w.Find<i_crossman>("i_crossman:crossman"),
                       w.Find<i_clipman>("i_clipman:clipman"),
                       w.Find<i_buildingseff>("i_buildingseff:buildingseff"),
                       w.env,
                       &members,
                       &w.coldet->smoke_clouds(),
                       0,
                       &shooter,
                       &weapon};
    return q.trace_segment(&s, out, nullptr, 0, 0);
  }

  // The chase camera's line over a point: from 100 m above it to 10 m below.
  static t_segment Over(const t_vec3& p) { return {p + t_vec3(0, 100, 10), p - t_vec3(0, 10, 1)}; }

  // Every unit's line and the lines over the given points, through the service and asking;
  // the unit each line meets (null for none).
  std::vector<const void*> Compare(const std::vector<t_vec3>& points, const std::string& what) {
    std::vector<t_segment> lines;
    for (h_tracked* t : w.tanks) lines.push_back(Over(t->hull.position));
    for (h_vehicle* c : crews) lines.push_back(Over(*c->m_body_position));
    for (const t_vec3& p : points) lines.push_back(Over(p));
    std::vector<const void*> units;
    for (size_t i = 0; i < lines.size(); ++i) {
      t_colhit asked, served;
      const t_answer a = Answer(Asking(lines[i], &asked), asked);
      const t_answer b = Answer(w.coldet->trace_segment(&lines[i], &served, nullptr, 0, 0), served);
      EXPECT_EQ(a, b) << what << ", line " << i;
      units.push_back(a.unit);
    }
    return units;
  }
};

TEST(SegmentProbeWorld, KeptShotBoundsAnswerAsAskingEveryUnitWhateverChangesBetweenProbes) {
  const t_vec3 empty_place(300, 0, 300);
  // Whether the units the lines meet differ between the two rounds.
  enum t_met { SAME, CHANGED, EITHER };
  struct t_case {
    const char* name;
    // Before the units join the collision service, and between the two rounds of probes.
    std::function<void(t_probe_world&)> before_join, change;
    t_met met;
  };
  const t_case cases[] = {
      {"the tanks drive on", nullptr,
       [](t_probe_world& p) {
         for (int i = 0; i < 40; ++i) p.w.Tick();
       },
       EITHER},
      {"a tank is put on an empty place", nullptr,
       [&](t_probe_world& p) { p.w.tanks[1]->hull.position = empty_place + t_vec3(0, 1.5f, 0); }, CHANGED},
      {"a tank's model binds after it joined", [](t_probe_world& p) { p.w.tanks[2]->m_meshtech = nullptr; },
       [](t_probe_world& p) {
         // Linking builds the running gear again, from the placement: the hull is put back.
         h_tracked* t = p.w.tanks[2];
         const t_vec3 at = t->hull.position;
         t->Message(MSG_LINK, nullptr);
         t->hull.position = at;
       },
       CHANGED},
      {"a crew unit's model binds after it joined", nullptr,
       [](t_probe_world& p) {
         h_vehicle* crew = p.crews[0];
         crew->Message(MSG_LINK, nullptr);
         ASSERT_NE(crew->m_meshtech, nullptr);
       },
       EITHER},
      {"a tank's coarse radius grows", nullptr, [](t_probe_world& p) { p.w.tanks[0]->m_coarse_radius = 200.0f; }, SAME},
      {"a tank loses its shape service", nullptr, [](t_probe_world& p) { p.w.tanks[3]->m_crossman = nullptr; }, SAME},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_probe_world p(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"));
    ASSERT_EQ(p.w.error, "");
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(p.w.Tank("t" + std::to_string(i), 12.0f * float(i), 0, i % 2 ? 3.14159f : 0.0f), nullptr);
      for (const t_seat& seat : p.w.tanks.back()->m_seats)
        if (auto* crew = dynamic_cast<h_vehicle*>(seat.occupant)) p.crews.push_back(crew);
    }
    ASSERT_FALSE(p.crews.empty());
    if (c.before_join) c.before_join(p);
    p.w.Join();
    const std::vector<const void*> before = p.Compare({empty_place}, "before");
    c.change(p);
    const std::vector<const void*> after = p.Compare({empty_place}, "after");
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const void* u) { return u != nullptr; }))
        << "no line met a unit";
    if (c.met != EITHER) {
      EXPECT_EQ(after != before, c.met == CHANGED)
          << testing::PrintToString(before) << " then " << testing::PrintToString(after);
    }
  }
}

}  // namespace segment_probe_world_test
