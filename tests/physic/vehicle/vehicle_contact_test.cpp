// The vehicle's contact handler: units pushing each other (the hard-push flag, the soldier's
// larger share, the separation push at rest, a refused contact) and a unit pushing a building
// (impulses against the normals and away from the obstacle, the building damaged by a hard hit).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "byte_order.h"
#include "h_objman.h"
#include "shell_fakes.h"
#include "temp_dir.h"
#include "test_vehicle.h"

namespace vehicle_contact_test {
namespace {

using physic_fakes::t_test_vehicle;
using shell_fakes::t_recording_buildings;

// A test chassis that records the impulses it receives and answers the contact questions as set.
class t_party_unit final : public t_test_vehicle {
 public:
  explicit t_party_unit(t_create_ctx* ctx) : t_test_vehicle(ctx) {}

  struct t_push {
    t_vec3 impulse;
    uint32_t flag;
    h_unit* other;
    uint32_t user;
  };
  std::vector<t_push> pushes;
  bool infantry = false;
  bool user = false;
  int32_t accepts = 1;

  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t flag, h_unit* other,
                        uint32_t word) override {
    pushes.push_back({*impulse, flag, other, word});
    return t_test_vehicle::apply_impulse(point, impulse, flag, other, word);
  }
  bool is_infantry() override { return infantry; }
  bool is_user_controlled() override { return user; }
  int32_t accept_contact(h_unit*) override { return accepts; }
};

struct t_contact_world {
  h_objman man{"", test_support::make_temp_dir("bin")};

  t_party_unit* Unit(const std::string& name, float mass, const t_vec3& position, const t_vec3& velocity = {}) {
    t_create_ctx ctx(name, &man, nullptr, nullptr);
    auto* u = new t_party_unit(&ctx);
    man.AddToGroup(u, nullptr);
    u->hull.mass = mass;
    u->hull.position = position;
    u->hull.velocity = velocity;
    return u;
  }
};

// A contact record of two units touching at p's position, lasting one sub-step.
t_colhit PairRecord(h_unit* p, h_unit* q, const t_vec3& point, const t_vec3& n1 = {}, const t_vec3& n2 = {}) {
  t_colhit r;
  r.kind = COLHIT_VEHICLE;
  r.object_a = p;
  r.object_b = q;
  r.point = point;
  r.vector1 = n1;
  r.vector2 = n2;
  r.factor = 1.0f;
  r.user = FloatBits(0.025f);
  return r;
}

void ExpectPush(const t_party_unit::t_push& push, const t_vec3& impulse, uint32_t flag) {
  const float tolerance = std::max(1e-3f, 1e-6f * impulse.length());
  EXPECT_NEAR(push.impulse.x, impulse.x, tolerance);
  EXPECT_NEAR(push.impulse.y, impulse.y, tolerance);
  EXPECT_NEAR(push.impulse.z, impulse.z, tolerance);
  EXPECT_EQ(push.flag, flag);
}

TEST(VehicleContactTest, UnitsAtRestGetTheSeparationPushWithTheirFlags) {
  // p at the origin, q 2 m ahead (+z), both 1500 kg: the reduced mass is 750, and the push is
  // min(3, 15) x 750 x 0.025 x 2 = 112.5 times each party's factor.
  struct t_case {
    const char* name;
    bool q_infantry;
    int32_t q_side;
    bool p_user;
    float p_speed;  // p drives at q along +z
    float q_push;
    uint32_t p_flag, q_flag;
  };
  const t_case cases[] = {
      {"two vehicles", false, 1, false, 0, 123.75f, 1, 1},
      {"two vehicles of other sides", false, 2, false, 0, 123.75f, 1, 1},
      {"soldier of the same side", true, 1, false, 0, 168.75f, 0, 0},
      {"soldier of another side", true, 2, false, 0, 168.75f, 0, 1},
      {"user's vehicle slowly at a soldier", true, 1, true, 0.4f, 0, 0, 0},
      {"user's vehicle at a soldier", true, 1, true, 0.6f, 0, 0, 1},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_contact_world w;
    t_party_unit* p = w.Unit("p", 1500, {0, 0, 0}, {0, 0, c.p_speed});
    t_party_unit* q = w.Unit("q", 1500, {0, 0, 2});
    q->infantry = c.q_infantry;
    q->side(c.q_side);
    p->user = c.p_user;
    t_colhit record = PairRecord(p, q, {0, 0, 0});
    EXPECT_EQ(h_vehicle::on_contact(p, q, &record), 0);
    ASSERT_EQ(p->pushes.size(), 1u);
    ASSERT_EQ(q->pushes.size(), 1u);
    EXPECT_EQ(p->pushes[0].other, q);
    EXPECT_EQ(q->pushes[0].other, p);
    EXPECT_EQ(p->pushes[0].user, c.p_user ? 1u : 0u);
    EXPECT_EQ(p->pushes[0].flag, c.p_flag);
    EXPECT_EQ(q->pushes[0].flag, c.q_flag);
    if (c.p_speed == 0) {
      ExpectPush(p->pushes[0], {0, 0, -123.75f}, c.p_flag);
      ExpectPush(q->pushes[0], {0, 0, c.q_push}, c.q_flag);
    }
    // Both keep the record for the next sub-step's re-test.
    EXPECT_EQ(p->m_collision_pending, 1);
    EXPECT_EQ(q->m_collision_pending, 1);
  }
}

TEST(VehicleContactTest, NormalsStopTheApproachBeforeTheSeparation) {
  // p runs into q at 2 m/s; the first normal points from q back to p: the impulse of 2 x 750
  // (x 1.1) takes 1.1 m/s from p and gives it to q, and the separation push is measured on the
  // new relative speed, 0.2 m/s apart: (3 - 0.2) x 750 x 0.05 = 105 (x 1.1). The second
  // normal no longer applies: the units already separate along it.
  t_contact_world w;
  t_party_unit* p = w.Unit("p", 1500, {0, 0, 0}, {0, 0, 2});
  t_party_unit* q = w.Unit("q", 1500, {0, 0, 2});
  t_colhit record = PairRecord(p, q, {0, 0, 0}, {0, 0, -1}, {0, 0, 1});
  EXPECT_EQ(h_vehicle::on_contact(p, q, &record), 0);
  ASSERT_EQ(p->pushes.size(), 2u);
  ASSERT_EQ(q->pushes.size(), 2u);
  ExpectPush(p->pushes[0], {0, 0, -1650}, 1);
  ExpectPush(q->pushes[0], {0, 0, 1650}, 1);
  ExpectPush(p->pushes[1], {0, 0, -115.5f}, 1);
  ExpectPush(q->pushes[1], {0, 0, 115.5f}, 1);
}

TEST(VehicleContactTest, ARefusedContactAppliesNothing) {
  for (int refuser = 0; refuser < 2; ++refuser) {
    t_contact_world w;
    t_party_unit* p = w.Unit("p", 1500, {0, 0, 0});
    t_party_unit* q = w.Unit("q", 1500, {0, 0, 2});
    (refuser == 0 ? p : q)->accepts = 0;
    t_colhit record = PairRecord(p, q, {0, 0, 0});
    EXPECT_EQ(h_vehicle::on_contact(p, q, &record), 1);
    EXPECT_TRUE(p->pushes.empty());
    EXPECT_TRUE(q->pushes.empty());
    EXPECT_EQ(p->m_collision_pending, 0);
    EXPECT_EQ(q->m_collision_pending, 0);
  }
}

TEST(VehicleContactTest, AUnitAgainstABuilding) {
  // A 1000 kg unit drives along +z at a building whose point lies 5 m ahead; the first normal
  // points back at it, the second across. Sizes: the first normal's speed x mass, the speed
  // along the obstacle direction x mass, and the push away mass x 0.025 x f x 10.
  struct t_case {
    const char* name;
    float speed;
    float friction;
    std::vector<t_vec3> impulses;
    size_t damage_calls;  // over two sub-steps
  };
  const t_case cases[] = {
      // f = 0 below 0.6: nothing moves, yet 20000 + 20000 add up past 30000.
      {"hard hit on slippery ground", 20, 0.5f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 2},
      {"slow hit on slippery ground", 10, 0.5f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
      // f = 1: the first impulse stops the unit; 10000 + 0 + 250.
      {"slow hit with friction", 10, 1.0f, {{0, 0, -10000}, {0, 0, 0}, {0, 0, -250}}, 0},
      // f is clamped to 2: the first impulse reverses the unit to -20 m/s. It then moves away
      // from the obstacle, so the obstacle direction pushes nothing (its 20000 still count
      // towards the damage), and the push away is 500.
      {"friction above the clamp", 20, 5.0f, {{0, 0, -40000}, {0, 0, -500}}, 2},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_contact_world w;
    auto* buildings = new t_recording_buildings(&w.man);
    w.man.AddToGroup(buildings, nullptr);
    for (int step = 0; step < 2; ++step) {
      t_party_unit* p = w.Unit("p" + std::to_string(step), 1000, {0, 0, 0}, {0, 0, c.speed});
      p->m_buildingseff = buildings;
      p->user = step == 1;
      t_colhit record = PairRecord(p, nullptr, {0, 0, 0}, {0, 0, -1}, {1, 0, 0});
      record.kind = COLHIT_BUILDING;
      record.word = 77;
      record.factor = c.friction;
      record.building_point = {0, 0, 5};
      EXPECT_EQ(h_vehicle::on_contact(p, buildings, &record), 0);
      ASSERT_EQ(p->pushes.size(), c.impulses.size());
      for (size_t i = 0; i < c.impulses.size(); ++i) {
        ExpectPush(p->pushes[i], c.impulses[i], 0);
        EXPECT_EQ(p->pushes[i].other, nullptr);
        // The push away from the obstacle never carries the user word.
        EXPECT_EQ(p->pushes[i].user, step == 1 && i + 1 < c.impulses.size() ? 1u : 0u);
      }
      EXPECT_EQ(p->m_collision_pending, 1);
    }
    ASSERT_EQ(buildings->damaged.size(), c.damage_calls);
    for (const auto& d : buildings->damaged) {
      EXPECT_EQ(d.building, 77u);
      EXPECT_EQ(d.amount, 0.0f);
    }
  }
}

// A unit that still touches a building while it moves away from it (a tank put inside one, or
// bouncing off a wall) leaves at its own speed and the push away: sub-step after sub-step, its
// speed grows by the push alone, not by itself.
TEST(VehicleContactTest, AUnitMovingAwayFromABuildingIsNotSpedUpByItsOwnSpeed) {
  t_contact_world w;
  auto* buildings = new t_recording_buildings(&w.man);
  w.man.AddToGroup(buildings, nullptr);
  t_party_unit* p = w.Unit("p", 1000, {0, 0, 0}, {0, 0, -10});
  p->m_buildingseff = buildings;
  for (int step = 0; step < 40; ++step) {
    t_colhit record = PairRecord(p, nullptr, p->hull.position, {0, 0, -1}, {1, 0, 0});
    record.kind = COLHIT_BUILDING;
    record.factor = 2.0f;
    record.building_point = p->hull.position + t_vec3(0, 0, 5);
    EXPECT_EQ(h_vehicle::on_contact(p, buildings, &record), 0);
  }
  // 40 pushes away of 2 x 10 x 0.025 m/s each.
  EXPECT_NEAR(p->hull.velocity.z, -10.0f - 40 * 0.5f, 1e-3f);
  EXPECT_NEAR(p->hull.velocity.x, 0.0f, 1e-4f);
}

TEST(VehicleContactTest, AnObstacleThatIsNoBuildingIsNeverDamaged) {
  t_contact_world w;
  auto* buildings = new t_recording_buildings(&w.man);
  w.man.AddToGroup(buildings, nullptr);
  t_party_unit* p = w.Unit("p", 1000, {0, 0, 0}, {0, 0, 20});
  p->m_buildingseff = buildings;
  // Only object_b set: the handler takes it as the unit.
  t_colhit record = PairRecord(nullptr, p, {0, 0, 0}, {0, 0, -1}, {1, 0, 0});
  record.factor = 0.5f;
  record.building_point = {0, 0, 5};
  EXPECT_EQ(h_vehicle::on_contact(p, nullptr, &record), 0);
  EXPECT_EQ(p->pushes.size(), 3u);
  EXPECT_TRUE(buildings->damaged.empty());
}

}  // namespace
}  // namespace vehicle_contact_test
