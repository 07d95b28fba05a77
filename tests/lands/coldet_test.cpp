// The collision service in a world of the real terrain, materials, clip map and flora manager
// with test units: saving, the tick and its idle phase, smoke clouds, object contacts, the
// contact reaction and trigger zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "coldet_world.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_buildingseff.h"
#include "i_coldet.h"
#include "i_tactics.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "temp_dir.h"
#include "testunit.h"

namespace {

// The words after the fourteen link names.
std::vector<uint32_t> TailWords(const std::string& saved, std::string* group) {
  t_bin_reader s(saved);
  uint32_t count = 0;
  s.read_u32(count);
  EXPECT_EQ(count, 14u);
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    s.read_string(name);
  }
  s.read_string(*group);
  std::vector<uint32_t> words(3);
  for (uint32_t& w : words) s.read_u32(w);
  EXPECT_TRUE(s.ok()) << s.error();
  return words;
}

TEST(Coldet, SavesGroupPriorityRemainingSkipTicksAndSeed) {
  t_col_world w;
  w.Start(nullptr, false);
  std::string group;
  EXPECT_EQ(TailWords(w.Save(), &group), (std::vector<uint32_t>{5000, 3, 0}));
  EXPECT_EQ(group, "tech");
  for (int i = 0; i < 3; ++i) w.Tick(0.1f);
  EXPECT_EQ(TailWords(w.Save(), &group), (std::vector<uint32_t>{5000, 0, 0}));
}

TEST(Coldet, NegativeSkipTicksFromACacheCountAsZero) {
  t_col_world w;
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(s, 0);
  WriteString(s, "tech");
  WriteDword(s, 7);
  WriteDword(s, 0xfffffffeu);
  WriteDword(s, 0x1234);
  auto* u = w.Unit("u1", t_vec3(0, 0, 0));
  const std::string bytes = s.str();
  w.Start(&bytes, false);
  w.Tick(0.1f);
  EXPECT_EQ(u->calls_of("describe_body").size(), 1u);
  std::string group;
  EXPECT_EQ(TailWords(w.Save(), &group), (std::vector<uint32_t>{7, 0, 0x1234}));
}

TEST(Coldet, IdleTicksThenOneContactPassWithEachPairOnce) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0));
  auto* b = w.Unit("u2", t_vec3(1, 0, 1));
  w.Start(nullptr, false);
  Clear({a, b});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_TRUE(a->calls().empty());
  EXPECT_TRUE(b->calls().empty());
  // Vehicles always count the flora manager's touches, so the pass reports contacts.
  EXPECT_EQ(w.Tick(0.05f), 0);
  auto contacts_a = a->calls_of("on_contact");
  ASSERT_EQ(contacts_a.size(), 1u);
  EXPECT_TRUE(b->calls_of("on_contact").empty());
  const t_colhit& r = contacts_a[0].record;
  EXPECT_EQ(r.user, Bits(0.05f));
  EXPECT_EQ(r.object_a, a);
  EXPECT_EQ(r.object_b, b);
  EXPECT_EQ(r.kind, COLHIT_VEHICLE);
  EXPECT_FLOAT_EQ(r.factor, 1.1f);
  EXPECT_EQ(contacts_a[0].pointer, b);
}

TEST(Coldet, ModeOneCallsNoHandlerWhileCloudsAge) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0));
  auto* b = w.Unit("u2", t_vec3(1, 0, 1));
  w.Start();
  t_msg_data mode = t_msg_data::One(1);
  w.coldet->Message(MSG_SET_MODE, &mode);
  w.coldet->add_smoke_cloud({t_vec3(0, 0, 0), 5000, 0.05f});
  Clear({a, b});
  EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_EQ(w.coldet->smoke_clouds().size(), 1u);
  EXPECT_NEAR(w.coldet->smoke_clouds().front().remaining, -0.05f, 1e-6);
  EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_TRUE(w.coldet->smoke_clouds().empty());
  EXPECT_TRUE(a->calls().empty());
  EXPECT_TRUE(b->calls().empty());
  // The node of an expired cloud serves the next one.
  w.coldet->add_smoke_cloud({t_vec3(1, 2, 3), 10, 1});
  ASSERT_EQ(w.coldet->smoke_clouds().size(), 1u);
  EXPECT_FLOAT_EQ(w.coldet->smoke_clouds().front().centre.y, 2);
}

TEST(Coldet, ContactRecordsOfPlaceTestAndPairTestAreSwapped) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0));
  auto* b = w.Unit("u2", t_vec3(1, 0, 1));
  a->set_parts({7}, {});
  b->set_parts({9}, {});
  w.Start();
  t_colhit q;
  a->describe_body(&q);
  q.user = 42;
  Clear({a, b});
  EXPECT_EQ(w.coldet->is_place_free(&q, a, 0), 0);
  auto c = a->calls_of("on_contact");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].record.node1, 7u);
  EXPECT_EQ(c[0].record.node2, 9u);
  EXPECT_EQ(c[0].record.user, 42u);
  const t_vec3 normal = c[0].record.vector1, depth = c[0].record.vector2;
  EXPECT_NEAR(normal.length(), 1.0f, 1e-5);
  EXPECT_GT(depth.x, 0);

  t_colhit t;
  t.object_a = a;
  t.object_b = b;
  t.on_contact = q.on_contact;
  t.user = 5;
  Clear({a, b});
  EXPECT_EQ(w.coldet->test_contacts(&t), 0);
  c = a->calls_of("on_contact");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].record.node1, 9u);
  EXPECT_EQ(c[0].record.node2, 7u);
  EXPECT_EQ(c[0].record.kind, COLHIT_VEHICLE);
  EXPECT_FLOAT_EQ(c[0].record.factor, 1.0f);
  EXPECT_FLOAT_EQ(c[0].record.mass, 1.0f);
  EXPECT_EQ(c[0].record.user, 5u);
  EXPECT_NEAR(c[0].record.vector2.length(), 1.0f, 1e-5);
  EXPECT_GT(c[0].record.vector1.x, 0);

  // Apart: nothing reported.
  b->set_body(t_vec3(50, 0, 50), t_vec3(1.5f, 1, 3), 1000);
  Clear({a, b});
  EXPECT_EQ(w.coldet->test_contacts(&t), 1);
  EXPECT_TRUE(a->calls_of("on_contact").empty());
}

TEST(Coldet, HeadOnVehiclesAreToldOppositeSides) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0), 0);
  auto* b = w.Unit("u2", t_vec3(1, 0, 8), 3.14159265f);
  a->set_motion(t_vec3(0, 0, 5), t_vec3());
  b->set_motion(t_vec3(0, 0, -5), t_vec3());
  w.Start();
  Clear({a, b});
  w.Tick(0.1f);
  EXPECT_TRUE(a->calls_of("on_contact").empty());
  auto ca = a->calls_of("contact_unit"), cb = b->calls_of("contact_unit");
  ASSERT_EQ(ca.size(), 1u);
  ASSERT_EQ(cb.size(), 1u);
  EXPECT_EQ(ca[0].values[0], 3);
  EXPECT_EQ(cb[0].values[0], 2);
  EXPECT_EQ(ca[0].pointer, b);
}

TEST(Coldet, StandingVehicleLooksThreeMetresAhead) {
  struct t_case {
    float other_z;
    size_t told;
  };
  for (t_case c : {t_case{8.5f, 1}, t_case{9.5f, 0}}) {
    t_col_world w;
    auto* a = w.Unit("u1", t_vec3(0, 0, 0));
    auto* b = w.Unit("u2", t_vec3(0, 0, c.other_z));
    w.Start();
    Clear({a, b});
    w.Tick(0.1f);
    EXPECT_EQ(a->calls_of("contact_unit").size(), c.told) << c.other_z;
    EXPECT_TRUE(b->calls_of("contact_unit").empty());
  }
}

// The tick's pass looks only at pairs near enough for a contact reaction: at the farthest a
// reaction reaches, it must still come. A vehicle (half extents 1.5, 1, 3) at 5 m/s looks 10 m
// ahead with its box stretched 10 m: its front reaches 23 m, a standing vehicle's back (3 m behind
// its centre) 26 m. A soldier walking at 3 m/s and a vehicle coming at 5 m/s react while they are
// within three half extents (10.5 m) of each other two seconds on: 16 m of travel, 26.5 m now.
TEST(Coldet, ReactionsComeAtTheFarthestTheyReach) {
  struct t_case {
    const char* what;
    bool a_soldier, b_soldier;
    float b_z, a_speed, b_speed;
    size_t told_a, told_b;
  };
  const t_case cases[] = {
      {"look-ahead within reach", false, false, 25.9f, 5, 0, 1, 0},
      {"look-ahead beyond", false, false, 26.1f, 5, 0, 0, 0},
      {"soldier, then vehicle, within reach", true, false, 26.4f, 3, -5, 1, 0},
      {"soldier, then vehicle, beyond", true, false, 26.6f, 3, -5, 0, 0},
      {"vehicle, then soldier, within reach", false, true, 26.4f, 5, -3, 0, 1},
      {"vehicle, then soldier, beyond", false, true, 26.6f, 5, -3, 0, 0},
  };
  for (const t_case& c : cases) {
    t_col_world w;
    auto* a = w.Unit("u1", t_vec3(0, 0, 0), 0, c.a_soldier);
    auto* b = w.Unit("u2", t_vec3(0, 0, c.b_z), c.b_speed < 0 ? 3.14159265f : 0.0f, c.b_soldier);
    a->set_motion(t_vec3(0, 0, c.a_speed), t_vec3());
    b->set_motion(t_vec3(0, 0, c.b_speed), t_vec3());
    w.Start();
    Clear({a, b});
    w.Tick(0.1f);
    EXPECT_EQ(a->calls_of("contact_unit").size(), c.told_a) << c.what;
    EXPECT_EQ(b->calls_of("contact_unit").size(), c.told_b) << c.what;
  }
}

TEST(Coldet, InfantryGetsNoReactionFromInfantryAndTouchesNoFlora) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0), 0, true);
  auto* b = w.Unit("u2", t_vec3(0, 0, 1.5f), 0, true);
  a->set_motion(t_vec3(0, 0, 1), t_vec3());
  w.Start();
  Clear({a, b});
  EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_TRUE(a->calls_of("contact_unit").empty());
  EXPECT_TRUE(b->calls_of("contact_unit").empty());
}

TEST(Coldet, BuildingContactReportsTheMidpoint) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(2, 0, 4), 0, true);
  w.Start();
  w.buildings->touch = true;
  w.buildings->point = t_vec3(4, 2, 0);
  Clear({a});
  EXPECT_EQ(w.Tick(0.1f), 0);
  auto c = a->calls_of("on_contact");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].pointer, w.buildings);
  EXPECT_FLOAT_EQ(c[0].record.point.x, 3);
  EXPECT_FLOAT_EQ(c[0].record.point.y, 1);
  EXPECT_FLOAT_EQ(c[0].record.point.z, 2);
  EXPECT_EQ(c[0].record.object_b, nullptr);
}

TEST(Coldet, TriggerZonesFollowTheClassWord) {
  struct t_case {
    uint32_t cls;
    uint32_t kind;
    size_t fired;
  };
  for (t_case c : {t_case{2, 0, 2}, t_case{1, 0, 0}, t_case{1, 1, 2}, t_case{4, 1, 0}}) {
    t_col_world w;
    auto* a = w.Unit("u1", t_vec3(3, 50, 4), 0, c.cls == 1);
    a->set_class_word(c.cls);
    w.Start();
    t_trigger_zone zone{c.kind, t_vec3(0, -100, 0), 5.0f, 11, 12};
    w.coldet->add_trigger_zone(&zone);
    t_trigger_zone far{c.kind, t_vec3(0, 0, 0), 4.9f, 1, 2};
    w.coldet->add_trigger_zone(&far);
    w.Tick(0.1f);
    w.Tick(0.1f);
    ASSERT_EQ(w.tactics->calls.size(), c.fired) << c.cls << " " << c.kind;
    if (c.fired) {
      EXPECT_EQ(w.tactics->calls[0].kind, c.kind == 0 ? 1u : 0u);
      EXPECT_EQ(w.tactics->calls[0].a, 11u);
      EXPECT_EQ(w.tactics->calls[0].b, 12u);
    }
  }
}

TEST(Coldet, ParticipantsAreTheGroupsUnitsAndRemovedUnitsAreDropped) {
  t_col_world w;
  auto* a = w.Unit("u1", t_vec3(0, 0, 0));
  auto* b = w.Unit("u2", t_vec3(100, 0, 0));
  w.man.AddToGroup(w.buildings, "tech");  // not a unit: left out
  w.Start();
  w.man.RemoveObject(b, nullptr);
  Clear({a});
  w.Tick(0.1f);
  EXPECT_EQ(a->calls_of("describe_body").size(), 1u);
  const std::string none = "no such group";
  w.coldet->set_object_group(&none);
  Clear({a});
  EXPECT_EQ(w.Tick(0.1f), 1);
  EXPECT_TRUE(a->calls().empty());
}

// The tick's pass finds its pairs in a grid and leaves the pairs too far apart for anything: a
// field of vehicles of several sizes and speeds (some standing, some with a first part that takes
// no part, some with parts of their own) and soldiers, close enough for parts to touch and for
// reactions at every reach, must tell every unit the same as the plain pass (each participant
// through is_place_free against the later ones, in the service's order), call by call. Once more
// with a vehicle too large for the grid among them (tested against every other participant).
TEST(Coldet, TheTicksPassTellsEveryUnitWhatThePlainPassTells) {
  struct t_case {
    const char* what;
    uint32_t seed;
    float spacing;  // the field's side per unit, metres
    bool giant;     // the last unit is a vehicle 3 km across
  };
  const t_case cases[] = {{"crowded", 1, 4.0f, false},
                          {"close", 2, 9.0f, false},
                          {"spread", 3, 16.0f, false},
                          {"close again", 4, 9.0f, false},
                          {"close, with a giant", 5, 9.0f, true}};
  constexpr int UNITS = 90;
  for (const t_case& c : cases) {
    uint32_t state = c.seed * 2654435761u;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / 16777216.0f;
    };
    // Both worlds get the same units; the first runs the tick, the second the plain pass.
    struct t_side {
      t_col_world w;
      std::vector<i_test_unit*> units;
    } sides[2];
    const float side = c.spacing * std::sqrt(static_cast<float>(UNITS));
    for (int i = 0; i < UNITS; ++i) {
      const bool soldier = next() < 0.25f && !(c.giant && i == UNITS - 1);
      const t_vec3 at(next() * side, 0, next() * side);
      const float heading = next() * 6.2831853f;
      const float speed = next() < 0.2f ? 0.0f : next() * (soldier ? 3.0f : 9.0f);
      const t_vec3 velocity(std::sin(heading) * speed, 0, std::cos(heading) * speed);
      const bool giant = c.giant && i == UNITS - 1;
      const t_vec3 half = soldier ? t_vec3(0.3f, 0.9f, 0.3f)
                          : giant ? t_vec3(1500, 1, 1500)
                                  : t_vec3(0.8f + 2 * next(), 1, 1.5f + 4 * next());
      const float kind = next();
      for (t_side& s : sides) {
        i_test_unit* u = s.w.Unit("u" + std::to_string(i), at, heading, soldier);
        u->set_body(at, half, soldier ? 80.0f : 1000.0f);
        u->set_motion(velocity, t_vec3());
        if (giant) {
          // One part, the body.
        } else if (!soldier && kind < 0.15f) {
          // Its first part takes no part (no reaction), its second is a box beside it.
          t_node_box box;
          box.position = at + t_vec3(half.x + 1, 0, 0);
          box.half_extents = t_vec3(1, 1, 1);
          u->set_parts({0, 7}, {t_node_box{}, box});
        } else if (!soldier && kind < 0.3f) {
          // Its body and a box ahead of it, each a part.
          t_node_box front;
          front.position = at + t_vec3(std::sin(heading), 0, std::cos(heading)) * (half.z + 1.5f);
          front.half_extents = t_vec3(1, 0.5f, 1.5f);
          u->set_parts({1, 2}, {});
          t_colhit self;
          u->describe_body(&self);
          t_node_box body;
          u->get_part_node_info(0, &body);
          u->set_parts({1, 2}, {body, front});
        }
        s.units.push_back(u);
      }
    }
    for (t_side& s : sides) {
      s.w.Start();
      for (i_test_unit* u : s.units) u->clear_calls();
    }
    sides[0].w.Tick(0.1f);
    {
      t_col_world& w = sides[1].w;
      t_strings names;
      w.man.ListObjects(names, "tech");
      int32_t first = 1;
      for (const std::string& name : names) {
        auto* u = dynamic_cast<h_unit*>(w.Find(name));
        ASSERT_NE(u, nullptr);
        t_colhit record;
        u->describe_body(&record);
        record.user = Bits(0.1f);
        w.coldet->is_place_free(&record, u, first++);
      }
    }
    // What each unit was told, with the other units by their number.
    auto told = [](const t_side& s, size_t k) {
      auto number = [&s](const void* p) {
        for (size_t n = 0; n < s.units.size(); ++n)
          if (s.units[n] == p) return static_cast<int64_t>(n);
        return p ? int64_t{-2} : int64_t{-1};
      };
      std::vector<std::string> out;
      for (const t_unit_call& call : s.units[k]->calls()) {
        std::ostringstream line;
        if (call.op == "contact_unit") {
          line << "reaction from " << number(call.pointer) << " flags " << call.values.at(0);
        } else if (call.op == "on_contact") {
          const t_colhit& r = call.record;
          line << "contact with " << number(call.pointer) << " nodes " << r.node1 << "," << r.node2 << " point "
               << std::hexfloat << r.point.x << " " << r.point.y << " " << r.point.z << " a " << number(r.object_a)
               << " b " << number(r.object_b);
        } else {
          continue;
        }
        out.push_back(line.str());
      }
      return out;
    };
    size_t reactions = 0, contacts = 0;
    for (size_t k = 0; k < UNITS; ++k) {
      EXPECT_EQ(told(sides[0], k), told(sides[1], k)) << c.what << ", unit " << k;
      reactions += sides[1].units[k]->calls_of("contact_unit").size();
      contacts += sides[1].units[k]->calls_of("on_contact").size();
    }
    // The field holds both kinds of calls, or it tests little.
    EXPECT_GT(reactions, 0u) << c.what;
    if (c.spacing < 10) {
      EXPECT_GT(contacts, 0u) << c.what;
    }
  }
}

}  // namespace
