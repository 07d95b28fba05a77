// The wheels' dust puffs and ground marks of the three chassis: where a wheel's puff and mark
// stand, the countdowns it takes after each, which chassis also lays a track mark, that a tracked
// wheel without its model node raises nothing, that no mark is laid while the environment wants
// none, and that a follower's wheels raise nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "helicopter/h_helicopter.h"
#include "t_effect_req.h"
#include "tracked/h_tracked.h"
#include "tracked_world.h"
#include "wheeled/h_wheeled.h"

namespace chassis_wheel_effects_test {
namespace {

using tracked_test::t_tracked_world;

// Wheel 0 of a chassis: its two countdowns and the world point its effects stand at.
struct t_wheel_view {
  float* dust = nullptr;
  float* trace = nullptr;
  t_vec3 point;
};

t_wheel_view TrackedWheel(h_vehicle* v) {
  auto* t = dynamic_cast<h_tracked*>(v);
  h_road_wheel& w = t->road_wheels[0];
  return {&w.dust_distance, &w.trace_distance, t->hull.position + w.offset};
}
t_wheel_view WheeledWheel(h_vehicle* v) {
  auto* c = dynamic_cast<h_wheeled*>(v);
  h_wheel& w = c->wheels[0];
  return {&w.dust_distance, &w.trace_distance, c->hull.position + w.contact};
}
t_wheel_view GearWheel(h_vehicle* v) {
  auto* h = dynamic_cast<h_helicopter*>(v);
  h_gear_wheel& w = h->gear_wheels[0];
  return {&w.dust_distance, &w.trace_distance, h->body.position + w.contact};
}

// Every wheel's countdowns, in order.
std::vector<float*> Countdowns(h_vehicle* v) {
  std::vector<float*> out;
  const auto add = [&out](auto& wheels) {
    for (auto& w : wheels) out.insert(out.end(), {&w.dust_distance, &w.trace_distance});
  };
  if (auto* t = dynamic_cast<h_tracked*>(v)) add(t->road_wheels);
  if (auto* c = dynamic_cast<h_wheeled*>(v)) add(c->wheels);
  if (auto* h = dynamic_cast<h_helicopter*>(v)) add(h->gear_wheels);
  return out;
}

bool Near(const t_vec3& a, const t_vec3& b) { return (a - b).length() < 1e-4f; }

// The requests of `type` taken since `from` that stand at `at`.
template <class t_request>
std::vector<t_request> RequestsAt(i_explgen* e, size_t from, const t_vec3& at) {
  std::vector<t_request> out;
  const auto& all = e->spawned();
  for (size_t i = from; i < all.size(); ++i) {
    if (all[i].size() != sizeof(t_request)) continue;
    uint32_t type = 0;
    std::memcpy(&type, all[i].data() + 4, sizeof type);
    if (type != t_request::TYPE) continue;
    const auto* r = reinterpret_cast<const t_request*>(all[i].data());
    if (Near(r->position, at)) out.push_back(*r);
  }
  return out;
}

enum t_situation { RAISES, NO_MARKS_WANTED, NO_WHEEL_NODE, FOLLOWER };

struct t_chassis_case {
  const char* type;
  t_wheel_view (*wheel)(h_vehicle*);
  // The dust countdown after a puff, from the one that ran out and the draw r.
  float (*dust_after)(h_vehicle*, float left, float r);
  float (*mark_after)(h_vehicle*);
  bool needs_node;   // a wheel without its model node raises nothing
  bool track_marks;  // each mark also lays a track mark
};

const t_chassis_case CHASSIS[] = {
    {"i_ze9", TrackedWheel,
     // A shock reserve: refilled by 0.4 x the scale x r, never below -scale.
     [](h_vehicle* v, float left, float r) {
       const float scale = dynamic_cast<h_tracked*>(v)->wheel_shock_scale;
       return std::max(left + r * scale * 0.4f, -scale);
     },
     [](h_vehicle* v) { return dynamic_cast<h_tracked*>(v)->track_mark_spacing; }, true, true},
    {"i_brdm", WheeledWheel, [](h_vehicle* v, float, float r) { return r * dynamic_cast<h_wheeled*>(v)->dust_scale; },
     [](h_vehicle* v) { return dynamic_cast<h_wheeled*>(v)->mark_spacing; }, false, false},
    {"i_mi8", GearWheel, [](h_vehicle* v, float, float r) { return r * dynamic_cast<h_helicopter*>(v)->dust_scale; },
     [](h_vehicle* v) { return dynamic_cast<h_helicopter*>(v)->mark_spacing; }, false, false},
};

TEST(ChassisWheelEffectsTest, AWheelWhoseCountdownsRanOutRaisesDustAndAMark) {
  constexpr float DRAW = 0.5f;
  for (const t_chassis_case& c : CHASSIS) {
    for (t_situation situation : {RAISES, NO_MARKS_WANTED, NO_WHEEL_NODE, FOLLOWER}) {
      SCOPED_TRACE(std::string(c.type) + " situation " + std::to_string(situation));
      t_tracked_world w;
      auto* v = dynamic_cast<h_vehicle*>(w.Create(c.type, "unit"));
      ASSERT_NE(v, nullptr);
      v->Message(MSG_LINK, nullptr);
      v->Message(MSG_ENABLE, nullptr);
      for (int i = 0; i < 80; ++i) dynamic_cast<h_chassis*>(v)->tick(0.025f);  // set up and settled

      w.env->params.dust_marks = situation == NO_MARKS_WANTED ? 0 : 1;
      if (situation == NO_WHEEL_NODE) v->m_part_nodes[ROLE_WHEEL_FIRST] = 0;
      if (situation == FOLLOWER) {
        t_msg_data mode = t_msg_data::One(1);
        ASSERT_EQ(v->Message(MSG_SET_MODE, &mode), 0);
      }
      for (float* f : Countdowns(v)) *f = 1000.0f;
      *c.wheel(v).dust = -1.0f;
      *c.wheel(v).trace = -1.0f;
      const std::vector<float> draws(256, DRAW);
      w.random->script(v->GetName(), draws.data(), static_cast<uint32_t>(draws.size()));
      const size_t spawned = w.explgen->spawned().size();
      const size_t track_marks = w.trackeff->marks().size();

      dynamic_cast<h_chassis*>(v)->tick(0.025f);

      const t_wheel_view wheel = c.wheel(v);
      const bool raises = situation != FOLLOWER && !(situation == NO_WHEEL_NODE && c.needs_node);
      const bool marks = raises && situation != NO_MARKS_WANTED;
      const auto puffs = RequestsAt<t_effect_wheel_dust>(w.explgen, spawned, wheel.point);
      ASSERT_EQ(puffs.size(), raises ? 1u : 0u);
      if (raises) {
        EXPECT_EQ(puffs[0].a, 0u);
        EXPECT_EQ(puffs[0].b, 1u);
        EXPECT_NEAR(*wheel.dust, c.dust_after(v, -1.0f, DRAW), 1e-3f);
      } else {
        EXPECT_LT(*wheel.dust, 0.0f);
      }
      const auto ground = RequestsAt<t_effect_mark>(w.explgen, spawned, wheel.point);
      ASSERT_EQ(ground.size(), marks ? 1u : 0u);
      if (marks) {
        EXPECT_EQ(ground[0].colour, 0xff000000u);
        EXPECT_EQ(ground[0].size, 0.15f);
        EXPECT_EQ(*wheel.trace, c.mark_after(v));
      } else {
        EXPECT_LT(*wheel.trace, 0.0f);
      }
      const std::vector<t_track_mark> laid = w.trackeff->marks();
      ASSERT_EQ(laid.size() - track_marks, marks && c.track_marks ? 1u : 0u);
      if (marks && c.track_marks) {
        const float width = dynamic_cast<h_tracked*>(v)->caterpillar_width;
        EXPECT_TRUE(Near(laid.back().position, wheel.point));
        EXPECT_TRUE(Near(laid.back().half_sizes, t_vec3(0.75f * width, 0, 0.5f * width)));
      }
      // The other wheels' countdowns had not run out: they raised nothing.
      size_t wheel_puffs = 0;
      for (size_t i = spawned; i < w.explgen->spawned().size(); ++i) {
        const std::vector<uint8_t>& r = w.explgen->spawned()[i];
        if (r.size() == sizeof(t_effect_wheel_dust) && r[4] == EFFECT_WHEEL_DUST &&
            reinterpret_cast<const t_effect_wheel_dust*>(r.data())->a == 0)
          ++wheel_puffs;
      }
      EXPECT_EQ(wheel_puffs, puffs.size());
    }
  }
}

}  // namespace
}  // namespace chassis_wheel_effects_test
