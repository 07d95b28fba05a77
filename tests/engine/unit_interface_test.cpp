// The unit interface across module libraries: the test unit is created by name in its module,
// found through the object manager, linked by a typed link in another module and called there as
// an h_unit; the test also calls it directly and checks what it logged and how its body answers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "fixtures.h"
#include "h_objman.h"
#include "probe.h"
#include "t_state_buffer.h"
#include "testunit.h"
#include "world_objects.h"

namespace {

std::string MakeUnitBin() { return MakeBin({{"testunit.so", "testunit.so"}, {"testunituser.so", "testunituser.so"}}); }

std::vector<std::string> Ops(i_test_unit* u) {
  std::vector<std::string> ops;
  for (const t_unit_call& c : u->calls()) ops.push_back(c.op);
  return ops;
}

TEST(UnitInterfaceTest, AnotherModuleFindsTheUnitByNameAndCallsIt) {
  h_objman man("", MakeUnitBin());
  h_object* obj = test_support::create(man, "i_testunit:unit");
  h_object* user_obj = test_support::create(man, "i_unituser:user");
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(user_obj, nullptr);
  ASSERT_EQ(man.Broadcast(MSG_LINK, nullptr, nullptr), 0);

  // Seen from this executable, a third image: the same object as a unit and as the test unit.
  h_unit* unit = dynamic_cast<h_unit*>(obj);
  i_test_unit* test = dynamic_cast<i_test_unit*>(obj);
  i_probe* user = dynamic_cast<i_probe*>(user_obj);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(test, nullptr);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetPeer(), obj);  // the typed link resolved through dynamic_cast

  test->set_body({10, 1, 20}, {1.5f, 1, 3}, 1000);
  test->clear_calls();
  ASSERT_EQ(user_obj->Message(MSG_RUN, nullptr), 0);
  EXPECT_EQ(user->GetText(), "");
  EXPECT_EQ(user->GetValue(), 23u);

  // Every call the other module made reached the unit, in order.
  EXPECT_EQ(Ops(test),
            (std::vector<std::string>{"describe_body", "get_position", "get_part_node_info", "get_part_node_info",
                                      "test_shot", "test_shot", "test_shot", "point_velocity", "apply_impulse",
                                      "point_velocity", "hit", "get_status_block", "side", "side", "state_word",
                                      "state_word", "is_infantry", "contact_unit", "on_contact"}));
  std::vector<t_unit_call> hits = test->calls_of("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].hit.kind, HIT_CUMULATIVE);
  EXPECT_EQ(hits[0].hit.energy, 5.0f);
  EXPECT_EQ(hits[0].hit.extra, 123.0f);
  EXPECT_EQ(hits[0].hit.end, t_vec3(10, 1, 17));
  std::vector<t_unit_call> pushes = test->calls_of("apply_impulse");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].values, (std::vector<double>{10, 1, 20, 0, 0, 1000, 0, 0}));
  EXPECT_EQ(test->calls_of("contact_unit")[0].values, std::vector<double>{3});

  // The unit's module is unloaded only after the objects are gone.
}

TEST(UnitInterfaceTest, AnUnresolvedLinkLeavesTheUserWithoutAUnit) {
  h_objman man("", MakeUnitBin());
  h_object* user_obj = test_support::create(man, "i_unituser:user");
  ASSERT_NE(user_obj, nullptr);
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  i_probe* user = dynamic_cast<i_probe*>(user_obj);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetPeer(), nullptr);
  EXPECT_EQ(user_obj->Message(MSG_RUN, nullptr), 1);
  EXPECT_NE(user->GetText(), "");
}

class TestUnitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    obj = test_support::create(man, "i_testunit:a");
    ASSERT_NE(obj, nullptr);
    unit = dynamic_cast<h_unit*>(obj);
    test = dynamic_cast<i_test_unit*>(obj);
    ASSERT_NE(test, nullptr);
  }
  h_objman man{"", MakeUnitBin()};
  h_object* obj = nullptr;
  h_unit* unit = nullptr;
  i_test_unit* test = nullptr;
};

TEST_F(TestUnitFixture, BoxBodyAnswersImpulsesLikeARigidBody) {
  test->set_body({0, 0, 0}, {1, 1, 1}, 6);  // inertia m/3 (1 + 1) = 4 about every axis
  // A push through the centre only moves the body.
  t_vec3 centre(0, 0, 0), j(12, 0, 0), v;
  unit->apply_impulse(&centre, &j, 0, nullptr, 0);
  EXPECT_EQ(test->velocity(), t_vec3(2, 0, 0));
  EXPECT_EQ(test->spin(), t_vec3(0, 0, 0));
  // A push at a lever also turns it: spin = r x J / I.
  t_vec3 corner(0, 1, 0), side_push(4, 0, 0);
  unit->apply_impulse(&corner, &side_push, 0, nullptr, 0);
  EXPECT_EQ(test->spin(), t_vec3(0, 0, -1));
  unit->point_velocity(&corner, &v);
  EXPECT_FLOAT_EQ(v.x, 2 + 4.0f / 6 + 1);  // linear plus spin x r

  // The stop impulse at a point cancels the velocity there.
  t_vec3 stop;
  unit->stop_impulse(&corner, &stop);
  unit->apply_impulse(&corner, &stop, 0, nullptr, 0);
  unit->point_velocity(&corner, &v);
  EXPECT_NEAR(v.length(), 0.0f, 1e-5f);
  t_vec3 x(1, 0, 0);
  EXPECT_FLOAT_EQ(unit->effective_mass(&centre, &x), 6.0f);
}

TEST_F(TestUnitFixture, ShotsMeetTheTurnedBoxAndNeverTheirShooter) {
  test->set_body({0, 0, 0}, {1, 1, 4}, 1000);
  test->set_heading(1.5707964f);  // the long axis now lies along x
  struct t_case {
    const char* what;
    t_segment segment;
    int32_t result;
    float hit_x;
  };
  const t_case cases[] = {
      {"along x", {{-10, 0, 0}, {10, 0, 0}}, 0, -4},         {"along z", {{0, 0, -10}, {0, 0, 10}}, 0, 0},
      {"short of the box", {{-10, 0, 0}, {-5, 0, 0}}, 1, 0}, {"beside the turned box", {{2, 0, -10}, {2, 0, 10}}, 0, 2},
      {"above", {{-10, 1.5f, 0}, {10, 1.5f, 0}}, 1, 0},      {"starting inside", {{0, 0, 0}, {10, 0, 0}}, 0, 0},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_colhit out;
    EXPECT_EQ(unit->test_shot(&c.segment, &out, nullptr, nullptr), c.result);
    if (c.result == 0) {
      EXPECT_NEAR(out.point.x, c.hit_x, 1e-4f);
      EXPECT_EQ(out.material, 12);
    }
  }
  t_segment through{{-10, 0, 0}, {10, 0, 0}};
  t_colhit out;
  EXPECT_EQ(unit->test_shot(&through, &out, unit, nullptr), 1);
}

TEST_F(TestUnitFixture, GetterSettersFollowTheirReturnRules) {
  EXPECT_EQ(unit->side(-1), 1);
  EXPECT_EQ(unit->side(2), 1);
  EXPECT_EQ(unit->side(-1), 2);
  EXPECT_EQ(unit->controller(1, obj), nullptr);
  EXPECT_EQ(unit->controller(0, obj), nullptr);
  EXPECT_EQ(unit->controller(1, nullptr), obj);
  EXPECT_EQ(unit->state_word(5), 5);
  EXPECT_EQ(unit->life_state(1), 1);
  EXPECT_EQ(unit->aux_state(-1), 0);
  t_status_block* s = unit->get_status_block();
  EXPECT_EQ(s->word[STATUS_STATE], 5u);
  EXPECT_EQ(s->word[STATUS_LIFE], 1u);
  EXPECT_EQ(s->word[STATUS_CLASS], UNIT_CLASS_VEHICLE);
  test->set_infantry(true);
  EXPECT_EQ(s->word[STATUS_CLASS], UNIT_CLASS_INFANTRY);

  unit->set_switch(3, 1);
  EXPECT_TRUE(unit->get_switch(2));  // indexes 2 and 3 share one bit
  EXPECT_FALSE(unit->get_switch(0));
  EXPECT_TRUE(unit->get_switch(9));  // any bit
  unit->set_switch(9, 0);            // above 3: no change
  EXPECT_TRUE(unit->get_switch(3));

  // A channel that the class does not answer leaves the record as the caller filled it.
  t_unit_value v;
  v.set_int(77);
  EXPECT_EQ(unit->query(500, &v, 0), 0);
  EXPECT_EQ(v.as_int(), 77);
  EXPECT_EQ(v.type, UV_INT);
}

TEST_F(TestUnitFixture, EditRecordStateBufferAndCacheRoundTrip) {
  t_unit_placement set(1.0f, 5, 6, 7);
  EXPECT_EQ(obj->Message(MSG_SET_EDIT, &set), 0);
  t_unit_placement got;
  EXPECT_EQ(obj->Message(MSG_GET_EDIT, &got), 0);
  EXPECT_EQ(got.heading, 1.0f);
  EXPECT_EQ(t_vec3(got.x, got.y, got.z), t_vec3(5, 6, 7));
  t_msg wrong;  // a record of another size is refused
  EXPECT_EQ(obj->Message(MSG_GET_EDIT, &wrong), 1);

  // A source in mode 2 packs; a follower in mode 0 takes its state; a follower packs nothing.
  h_object* other_obj = test_support::create(man, "i_testunit:b");
  i_test_unit* other = dynamic_cast<i_test_unit*>(other_obj);
  ASSERT_NE(other, nullptr);
  t_msg_data mode = t_msg_data::One(2);
  obj->Message(MSG_SET_MODE, &mode);
  test->set_motion({1, 2, 3}, {0, 0.5f, 0});
  t_state_buffer b;
  t_msg_data with_buffer = t_msg_data::One(reinterpret_cast<uintptr_t>(&b));
  EXPECT_EQ(other_obj->Message(MSG_PACK_STATE, &with_buffer), 0);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(obj->Message(MSG_PACK_STATE, &with_buffer), 0);
  EXPECT_EQ(b.size(), 40u);
  EXPECT_EQ(other_obj->Message(MSG_UNPACK_STATE, &with_buffer), 0);
  EXPECT_EQ(other->velocity(), t_vec3(1, 2, 3));
  EXPECT_EQ(other->spin(), t_vec3(0, 0.5f, 0));
  t_vec3 p;
  other->get_position(&p);
  EXPECT_EQ(p, t_vec3(5, 6, 7));
  EXPECT_EQ(b.underruns(), 0);

  // The creation stream brings the body back.
  std::string cache = test_support::make_temp_dir("cache") + "/units.ca";
  ASSERT_EQ(man.SaveCache(cache, nullptr, nullptr), 0);
  h_objman second("", MakeUnitBin());
  ASSERT_EQ(second.LoadCache(cache, nullptr, false, nullptr), 0);
  h_object* loaded = nullptr;
  ASSERT_EQ(second.FindObject("i_testunit:a", &loaded), 0);
  h_unit* back = dynamic_cast<h_unit*>(loaded);
  ASSERT_NE(back, nullptr);
  back->get_position(&p);
  EXPECT_EQ(p, t_vec3(5, 6, 7));
}

}  // namespace
