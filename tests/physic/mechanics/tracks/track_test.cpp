// One caterpillar track: the belt polyline around the wheel chain (closed and open), the texture
// offset, breaking, unrolling, dropped pieces and repair, the dust emitter and the friction
// pass's edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chassis.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "physic_test_util.h"

using namespace physic_fakes;

namespace {

// A level hull at the origin with one track of n wheels in a row along z (the chain runs from
// front to rear), every wheel of radius 0.3 and the rear one raised like a sprocket.
struct Belt {
  h_tracked_hull hull;
  h_track track;
  std::vector<h_road_wheel> wheels;
  t_matrix world;

  explicit Belt(int n, int open = 0) : wheels(static_cast<size_t>(n)) {
    track.hull = &hull;
    track.open_chain = open;
    for (int i = 0; i < n; ++i) {
      h_road_wheel& w = wheels[static_cast<size_t>(i)];
      w.hull = &hull;
      w.track = &track;
      w.radius = 0.3f;
      w.mount = {-1.4f, i == n - 1 && !open ? -0.2f : -0.7f, 3.0f - static_cast<float>(i)};
      track.add_wheel({&w, w.mount, 0, 4, 0});
    }
    world = hull.world_matrix();
  }
  t_track_segment* build(int32_t* count, float* offset) { return track.build_contour(0, &world, count, offset); }
  // The wheels the belt goes round, in order: one entry per run of points about the same wheel.
  std::vector<int32_t> arcs(int32_t count) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t w = track.contour[static_cast<size_t>(i)].wheel_index;
      if (out.empty() || out.back() != w) out.push_back(w);
    }
    return out;
  }
};

}  // namespace

TEST(TrackTest, ClosedBeltGoesRoundEveryWheelAndCloses) {
  Belt b(6);
  int32_t count = -1;
  float offset = -1;
  t_track_segment* p = b.build(&count, &offset);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, b.track.contour.data());
  ASSERT_EQ(static_cast<size_t>(count), b.track.contour.size());
  // The closing point equals the first.
  EXPECT_TRUE(VecNear(p[count - 1].point, p[0].point, 0));
  EXPECT_TRUE(VecNear(p[count - 1].direction, p[0].direction, 0));
  EXPECT_EQ(b.arcs(count - 1), (std::vector<int32_t>{1, 2, 3, 4, 5, 0}));
  for (int32_t i = 0; i < count; ++i) {
    const t_track_segment& s = p[i];
    // Every point lies on its wheel's rim (0.02 outside) or, at an inside corner, under it.
    const h_road_wheel& w = b.wheels[static_cast<size_t>(s.wheel_index)];
    const float d = (s.point - w.mount).length();
    EXPECT_GE(d, 0.3f) << i;
    EXPECT_LE(d, 0.32f + 1e-5f) << i;
    EXPECT_NEAR(s.direction.length(), 1.0f, 1e-5f);
    EXPECT_TRUE(VecNear(s.lateral, {1, 0, 0}, 0));
    EXPECT_EQ(s.point.x, -1.4f);
  }
  // The run under the road wheels is below their centres: the belt faces outwards there.
  EXPECT_LT(p[0].point.y, -0.7f);
}

TEST(TrackTest, OpenChainTurnsBackBeforeItsLastWheel) {
  Belt b(6, 1);
  int32_t count = 0;
  float offset = 0;
  ASSERT_NE(b.build(&count, &offset), nullptr);
  EXPECT_EQ(static_cast<size_t>(count), b.track.contour.size());  // closed as well
  EXPECT_EQ(b.arcs(count - 1), (std::vector<int32_t>{1, 2, 3, 4, 3, 2, 1, 0, 5, 0}));
}

// The head of the belt, counted without building it: its first point and its count must be those of the
// full polyline, for closed and open chains, a sprocket, sprung wheels and a broken belt.
TEST(TrackTest, ContourHeadMatchesTheFullPolyline) {
  const struct {
    int wheels, open, sprocket;
    float lift;  // travel of every second wheel
    bool broken;
  } cases[] = {{6, 0, -1, 0, false},    {6, 1, -1, 0, false}, {6, 0, 5, 0, false}, {8, 0, 6, 0.12f, false},
               {8, 1, 6, -0.2f, false}, {3, 0, -1, 0, false}, {6, 0, -1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wheels << " wheels, open " << c.open << ", lift " << c.lift);
    Belt head(c.wheels, c.open), full(c.wheels, c.open);
    for (Belt* b : {&head, &full}) {
      b->track.sprocket_index = c.sprocket;
      for (size_t i = 1; i < b->wheels.size(); i += 2) b->wheels[i].travel = c.lift;
      if (c.broken) b->track.break_track(2);
    }
    int32_t count = 0;
    float offset = 0;
    const t_track_segment* p = full.build(&count, &offset);
    ASSERT_NE(p, nullptr);
    t_track_segment first;
    EXPECT_EQ(head.track.contour_head(&head.world, &first), count);
    EXPECT_TRUE(VecNear(first.point, p[0].point, 0));
    EXPECT_TRUE(VecNear(first.direction, p[0].direction, 0));
  }
  Belt two(2);
  t_track_segment first;
  EXPECT_EQ(two.track.contour_head(&two.world, &first), 0);
}

// The head counts most arcs without their runs' angles: over many sets of wheel travels, on a
// running gear like a tank's (road wheels low, a raised rear sprocket and front idler), on the
// same chain walked the other way round, on a tall one whose runs turn through every direction
// and on one that climbs straight up (its runs' normals on either side of the angles' wrap), its
// count and first point must stay those of the full polyline.
TEST(TrackTest, ContourHeadMatchesTheFullPolylineOverManyTravels) {
  struct t_layout {
    const char* name;
    float y[8], z[8];  // wheel centres in chain order
    int32_t sprocket;
    float spread;  // travels drawn from [-spread, spread]
  };
  // Six road wheels front to rear, then the sprocket (rear) and the idler (front).
  const t_layout layouts[] = {
      {"tank",
       {-0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.35f, -0.35f},
       {2.5f, 1.5f, 0.5f, -0.5f, -1.5f, -2.5f, -3.3f, 3.3f},
       6,
       0.25f},
      {"tank reversed",
       {-0.35f, -0.35f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f},
       {3.3f, -3.3f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f},
       1,
       0.25f},
      {"tall",
       {-0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f, 1.15f, 1.15f},
       {2.5f, 1.5f, 0.5f, -0.5f, -1.5f, -2.5f, -3.3f, 3.3f},
       6,
       0.6f},
      {"tall reversed",
       {1.15f, 1.15f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f},
       {3.3f, -3.3f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f},
       1,
       0.6f},
      {"nearly level",
       {-0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.7f, -0.35f, -0.35f},
       {2.5f, 1.5f, 0.5f, -0.5f, -1.5f, -2.5f, -3.3f, 3.3f},
       6,
       0.0005f},
      {"climbing", {0, 1, 2, 3, 3, 2, 1, 0}, {0, 0, 0, 0, -2, -2, -2, -2}, -1, 0.05f},
      {"climbing reversed", {0, 1, 2, 3, 3, 2, 1, 0}, {-2, -2, -2, -2, 0, 0, 0, 0}, -1, 0.05f},
  };
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);  // [0, 1)
  };
  for (const t_layout& l : layouts) {
    SCOPED_TRACE(l.name);
    for (int trial = 0; trial < 300; ++trial) {
      Belt head(8), full(8);
      float travel[8];
      for (float& t : travel) t = (2.0f * next() - 1.0f) * l.spread;
      for (Belt* b : {&head, &full}) {
        b->track.sprocket_index = l.sprocket;
        for (size_t i = 0; i < 8; ++i) {
          h_road_wheel& w = b->wheels[i];
          w.mount = {-1.4f, l.y[i], l.z[i]};
          w.radius = static_cast<int32_t>(i) == l.sprocket ? 0.32f : 0.35f;
          w.travel = travel[i];
        }
      }
      int32_t count = 0;
      float offset = 0;
      const t_track_segment* p = full.build(&count, &offset);
      ASSERT_NE(p, nullptr);
      t_track_segment first;
      ASSERT_EQ(head.track.contour_head(&head.world, &first), count) << "trial " << trial;
      ASSERT_TRUE(VecNear(first.point, p[0].point, 0)) << "trial " << trial;
      ASSERT_TRUE(VecNear(first.direction, p[0].direction, 0)) << "trial " << trial;
    }
  }
}

TEST(TrackTest, SprocketArcIsDrawnTighter) {
  Belt b(6);
  b.track.sprocket_index = 5;
  int32_t count = 0;
  float offset = 0;
  b.build(&count, &offset);
  for (int32_t i = 0; i < count; ++i) {
    const t_track_segment& s = b.track.contour[static_cast<size_t>(i)];
    const float d = (s.point - b.wheels[static_cast<size_t>(s.wheel_index)].mount).length();
    if (s.wheel_index == 5) {
      EXPECT_NEAR(d, 0.28f, 1e-5f);
    }
  }
}

TEST(TrackTest, TextureOffset) {
  const struct { float rolled, offset; } cases[] = {{25, 5}, {20, 10}, {-3, 3}, {-25, 5}, {0, 0}, {7.5f, 2.5f}};
  for (const auto& c : cases) {
    Belt b(4);
    b.track.rolled_distance = c.rolled;
    int32_t count = 0;
    float offset = -1;
    b.build(&count, &offset);
    EXPECT_NEAR(offset, c.offset, 1e-5f) << c.rolled;
    EXPECT_EQ(b.track.rolled_distance, c.rolled);  // never wrapped
  }
}

TEST(TrackTest, FewerThanThreeWheelsHaveNoBelt) {
  for (int n : {0, 1, 2}) {
    Belt b(n);
    int32_t count = 77;
    float offset = 77;
    EXPECT_EQ(b.build(&count, &offset), nullptr);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(offset, 77);
  }
}

TEST(TrackTest, BreakAndRepair) {
  Belt b(6);
  h_track& t = b.track;
  t.repair_time = 9;
  t.drop_distance = 3;
  t.loose_pieces.resize(2);
  t.break_track(2);
  EXPECT_EQ(t.broken, 1);
  EXPECT_EQ(t.break_cause, 2);
  EXPECT_EQ(t.contour_changed, 1);
  EXPECT_EQ(t.repair_time, 0);
  EXPECT_EQ(t.drop_distance, 0);
  EXPECT_TRUE(t.loose_pieces.empty());
  // A second break changes nothing, not even the cause.
  t.break_distance = 1.5f;
  t.contour_changed = 0;
  t.break_track(4);
  EXPECT_EQ(t.break_cause, 2);
  EXPECT_EQ(t.break_distance, 1.5f);
  EXPECT_EQ(t.contour_changed, 0);

  // Exactly the time needed does not repair; more does.
  t.repair_step(0.25f, 0.5f);
  t.repair_step(0.25f, 0.5f);
  EXPECT_EQ(t.repair_time, 0.5f);
  EXPECT_EQ(t.broken, 1);
  t.repair_step(0.25f, 0.5f);
  EXPECT_EQ(t.broken, 0);
  EXPECT_EQ(t.break_cause, 0);
  EXPECT_EQ(t.contour_changed, 1);
  EXPECT_EQ(t.repair_time, 0.75f);  // kept until the next break
  // An intact track counts no repair time.
  t.repair_step(1, 0.5f);
  EXPECT_EQ(t.repair_time, 0.75f);
}

TEST(TrackTest, BrokenBeltUnrollsDropsPiecesAndLeavesTheSprocket) {
  Belt b(6);
  h_track& t = b.track;
  t.sprocket_index = 3;
  int32_t count = 0;
  float offset = 0;
  b.build(&count, &offset);
  const int32_t intact = count;
  t.break_track(0);
  b.build(&count, &offset);
  EXPECT_GT(t.belt_length, 8.0f);
  EXPECT_EQ(t.contour_changed, 0);
  const float belt = t.belt_length;
  // Drawn open from the break point round to itself: one point fewer than the closed belt.
  EXPECT_EQ(count, intact - 1);

  // The hull rolls forward 0.05 m a tick; the pieces left behind lie 0.5 m apart in the world.
  float travelled = 0;
  int32_t ticks = 0;
  while (!t.off_sprocket && ticks < 400) {
    t.roll(0.05f, 0.025f);
    travelled += 0.05f;
    b.hull.position.z = travelled;
    b.world = b.hull.world_matrix();
    b.build(&count, &offset);
    ++ticks;
    ASSERT_EQ(t.belt_length, belt);
  }
  ASSERT_EQ(t.off_sprocket, 1);
  EXPECT_EQ(t.unrolled, 0);
  ASSERT_GE(t.loose_pieces.size(), 2u);
  for (size_t i = 1; i < t.loose_pieces.size(); ++i) {
    const float gap = (t.loose_pieces[i].point - t.loose_pieces[i - 1].point).length();
    EXPECT_GT(gap, 0.5f);
    EXPECT_LT(gap, 0.56f);
    EXPECT_EQ(t.loose_pieces[i].fall_speed, 0);
  }
  // The first piece was dropped after the first half metre.
  EXPECT_NEAR(static_cast<float>(t.loose_pieces.size()), travelled / 0.5f, 2.0f);

  // Off the sprocket the track hands back no drive and brakes at 0.25 whatever is asked.
  t_fake_matman mat;
  t.matman = &mat;
  b.hull.mass = 1000;
  t.load = t.load_moment = 1;
  std::vector<uint8_t> ids(t.wheels.size(), MAT_BLACKDIRT);
  uint8_t* cursor = ids.data();
  float drive = 500;
  EXPECT_EQ(t.friction_impulses(&cursor, {}, {}, &drive, -1, 1, 0.025f), 1);
  EXPECT_EQ(drive, 0);
  EXPECT_EQ(cursor, ids.data() + ids.size());

  // Off the sprocket only the sprocket turns with the track distance.
  const float sprocket_angle = b.wheels[3].turn.x, idle_angle = b.wheels[1].turn.x;
  t.roll(0.1f, 0.025f);
  EXPECT_NE(b.wheels[3].turn.x, sprocket_angle);
  EXPECT_EQ(b.wheels[1].turn.x, idle_angle);  // off the ground: keeps its angle
  EXPECT_EQ(t.track_speed, 0);

  // Once the whole belt has passed, the offset freezes.
  t.break_distance = 2 * belt;
  b.build(&count, &offset);
  EXPECT_EQ(t.unrolled, 1);
  const float frozen = t.frozen_offset;
  EXPECT_EQ(offset, frozen);
  t.rolled_distance += 3.3f;
  b.build(&count, &offset);
  EXPECT_EQ(offset, frozen);
  // Only pieces on the ground remain to draw, no more than the belt was long.
  EXPECT_LE(static_cast<size_t>(count), t.loose_pieces.size());

  t.repair();
  EXPECT_EQ(t.off_sprocket, 0);
  EXPECT_EQ(t.unrolled, 0);
  EXPECT_TRUE(t.loose_pieces.empty());
  b.build(&count, &offset);
  EXPECT_EQ(count, intact);
}

TEST(TrackTest, BreakAtAWheelOffTheContourDrawsItOpen) {
  Belt b(6);
  int32_t count = 0;
  float offset = 0;
  b.build(&count, &offset);
  const int32_t intact = count;
  b.track.break_track(42);
  b.build(&count, &offset);
  EXPECT_EQ(count, intact - 1);
}

TEST(TrackTest, PiecesFallAndRest) {
  t_fake_landman land(t_ground::flat(1.0f));
  t_fake_matman mat;
  t_chassis c(&land, &mat);
  t_track_segment piece{};
  piece.point = {0, 3.0f, 0};
  c.left.loose_pieces = {piece, piece};
  c.left.loose_pieces[1].point.y = 1.2f;  // exactly the rest height of 0.2 above the ground
  c.right.loose_pieces = {piece};
  land.calls.clear();
  c.hull.fit_tracks_to_ground(0.1f, 0.2f);
  EXPECT_EQ(land.calls.heights, 2);  // one query per track
  EXPECT_FLOAT_EQ(c.left.loose_pieces[0].fall_speed, 0.98f);
  EXPECT_FLOAT_EQ(c.left.loose_pieces[0].point.y, 3.0f - 0.098f);
  EXPECT_EQ(c.left.loose_pieces[1].point.y, 1.2f);
  EXPECT_EQ(c.left.loose_pieces[1].fall_speed, 0);
  c.hull.fit_tracks_to_ground(0.1f, 0.2f);
  EXPECT_FLOAT_EQ(c.left.loose_pieces[0].fall_speed, 1.96f);
  for (int i = 0; i < 40; ++i) c.hull.fit_tracks_to_ground(0.1f, 0.2f);
  EXPECT_EQ(c.left.loose_pieces[0].point.y, 1.2f);
  EXPECT_EQ(c.right.loose_pieces[0].point.y, 1.2f);
  // With no pieces, no query.
  c.left.loose_pieces.clear();
  c.right.loose_pieces.clear();
  land.calls.clear();
  c.hull.fit_tracks_to_ground(0.1f, 0.2f);
  EXPECT_EQ(land.calls.heights, 0);
}

TEST(TrackTest, DustEmitter) {
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis c(&land, &mat);
  h_track& t = c.left;
  for (size_t i = 0; i < t.wheels.size(); ++i) {
    t.wheels[i].wheel->contact = {-1.4f, -1.2f, 3.0f - static_cast<float>(i)};
    t.wheels[i].on_ground = 1;
    t.wheels[i].rolling = 0.5f;
    t.wheels[i].material = static_cast<uint8_t>(i);
  }
  const struct {
    float v;
    bool active;
    size_t from, to;
  } cases[] = {{0.1f, false, 0, 0}, {-0.1f, false, 0, 0}, {0.4f, true, 5, 6}, {-0.4f, true, 0, 7}, {0, false, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.v);
    t.emit_amount = 0;
    t.emit(k.v, 0.025f);
    EXPECT_EQ(t.emit_active, k.active ? 1 : 0);
    if (!k.active) {
      EXPECT_EQ(t.emit_amount, 0);
      continue;
    }
    const t_vec3 a = t.wheels[k.from].wheel->contact, b = t.wheels[k.to].wheel->contact;
    EXPECT_TRUE(VecNear(t.emit_point, c.hull.position + a));
    EXPECT_TRUE(VecNear(t.emit_velocity, (b - a).normalized() * (0.9f * std::sqrt(0.4f))));
    EXPECT_EQ(t.emit_material, k.from);
    EXPECT_FLOAT_EQ(t.emit_amount, 0.025f * 0.4f * 0.5f);
  }
  // The rear wheel off the ground: nothing.
  t.wheels[5].on_ground = 0;
  t.emit(1, 0.025f);
  EXPECT_EQ(t.emit_active, 0);
}

TEST(TrackTest, FrictionWithNoWheelOnTheGround) {
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis c(&land, &mat);
  std::vector<uint8_t> ids(8, MAT_SAND);
  uint8_t* cursor = ids.data();
  float drive = 1000;
  EXPECT_EQ(c.left.friction_impulses(&cursor, {100, 0, 0}, {}, &drive, -1, 1, 0.025f), 1);
  EXPECT_EQ(drive, 0);
  EXPECT_TRUE(c.hull.impulses.empty());
  // The materials are still read for every wheel.
  for (const t_track_wheel& e : c.left.wheels) {
    EXPECT_EQ(e.material, MAT_SAND);
    EXPECT_FLOAT_EQ(e.rolling, 1 - 0.01f);
  }
}

// The step's friction pass reuses the suspension forces of its load pass. A friction pass run
// on its own afterwards, the travels moved meanwhile, must use the forces of the travels it finds:
// the same impulses as a twin chassis whose forces were made afresh first.
TEST(TrackTest, AFrictionPassOnItsOwnTakesTheForcesOfTheTravelsItFinds) {
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis a(&land, &mat), b(&land, &mat);
  for (t_chassis* c : {&a, &b}) {
    c->place(0, 0);
    c->start_driving();
    for (int i = 0; i < 120; ++i) c->step();
  }
  ASSERT_GT(a.left.wheels_in_contact, 0);
  for (t_chassis* c : {&a, &b}) {
    c->hull.impulses.clear();
    for (t_track_wheel& e : c->left.wheels) e.wheel->travel += 0.03f;
  }
  for (t_track_wheel& e : b.left.wheels) e.wheel->suspension_force();
  float drive_a = 1000, drive_b = 1000;
  std::vector<uint8_t> ids(a.left.wheels.size(), MAT_SAND);
  uint8_t* cursor = ids.data();
  a.left.friction_impulses(&cursor, a.hull.momentum(), a.hull.angular_momentum(), &drive_a, 0, 0, 0.025f);
  cursor = ids.data();
  b.left.friction_impulses(&cursor, b.hull.momentum(), b.hull.angular_momentum(), &drive_b, 0, 0, 0.025f);
  ASSERT_FALSE(b.hull.impulses.empty());
  ASSERT_EQ(a.hull.impulses.size(), b.hull.impulses.size());
  for (size_t i = 0; i < a.hull.impulses.size(); ++i) {
    EXPECT_EQ(a.hull.impulses[i].force.x, b.hull.impulses[i].force.x) << i;
    EXPECT_EQ(a.hull.impulses[i].force.y, b.hull.impulses[i].force.y) << i;
    EXPECT_EQ(a.hull.impulses[i].force.z, b.hull.impulses[i].force.z) << i;
  }
  EXPECT_EQ(drive_a, drive_b);
}

TEST(TrackTest, UnknownMaterialIdReadsAsRecordZero) {
  // A field cell painted with an id the table does not have: the query writes nothing and the
  // wheel reads the first record.
  t_fake_landman land;
  t_fake_matman mat;
  t_chassis c(&land, &mat);
  mat.field_id = 200;
  c.place(0, 0);
  for (int i = 0; i < 80; ++i) c.step();
  for (const t_track_wheel& e : c.left.wheels) {
    EXPECT_EQ(e.material, 200);
    EXPECT_FLOAT_EQ(e.rolling, 1 - mat.table[0].strongness);
  }
  EXPECT_TRUE(Finite(c.hull.position));
}
