// Turret and gun mounts: the traverse through pi, limits, jitter, tracking a model node, holds,
// manual commands and aiming at a world direction from a tilted hull.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "h_factory.h"
#include "h_objman.h"
#include "i_meshtech.h"
#include "i_random.h"
#include "mechanics/mounts/h_gun_mount.h"
#include "phys_math.h"
#include "physic_test_util.h"
#include "temp_dir.h"

namespace {

// A model service that hands back the matrices a test sets.
class t_fake_meshtech final : public i_meshtech {
 public:
  explicit t_fake_meshtech(i_objman* man) : i_meshtech(man, "i_meshtech:meshtech", OF_CACHED) {}
  int32_t get_node_matrix(uint32_t instance, uint32_t node, t_matrix* out, int32_t) override {
    auto it = nodes.find({instance, node});
    if (it == nodes.end()) return 1;
    *out = it->second;
    return 0;
  }
  int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* m, h_object*, int32_t) override {
    nodes[{instance, node}] = *m;
    return 0;
  }
  // The mounts use no other operation of the service.
  uint32_t create_instance(const std::string*, int32_t, int32_t) override { return 0; }
  uint32_t find_node(uint32_t, const std::string*) override { return 0; }
  int32_t get_node_position(uint32_t, uint32_t, t_node_box*, int32_t) override { return 1; }
  int32_t get_node_info(uint32_t, uint32_t, t_node_info*, int32_t) override { return 1; }
  int32_t get_node_name(uint32_t, uint32_t, std::string*) override { return 1; }
  uint32_t has_node(uint32_t, uint32_t) override { return 0; }
  uint32_t get_root_node(uint32_t) override { return 0; }
  int32_t set_node_flags(uint32_t, uint32_t, uint32_t) override { return 1; }
  int32_t ray_test(uint32_t, int32_t, const t_vec3*, const t_vec3*, float, t_mesh_ray_hit*, int32_t, int32_t) override {
    return 1;
  }
  int32_t add_decal(uint32_t, int32_t, const t_mesh_decal*) override { return 1; }
  int32_t collect_nodes(uint32_t, uint32_t, uint32_t, std::vector<uint32_t>*) override { return 1; }
  int32_t get_node_world(uint32_t, uint32_t, t_node_box*, int32_t) override { return 1; }
  std::map<std::pair<uint32_t, uint32_t>, t_matrix> nodes;
};

// An object manager with the random service of the outside stand-ins and a fake model service.
struct t_mount_world {
  h_objman man{"", test_support::make_temp_dir("bin")};
  i_random* random = nullptr;
  t_fake_meshtech* mesh = nullptr;

  t_mount_world() {
    t_create_ctx ctx("random", &man, nullptr, nullptr);
    h_object* o = GetFactory()->Create("i_random", &ctx);
    man.AddToGroup(o, nullptr);
    random = dynamic_cast<i_random*>(o);
    mesh = new t_fake_meshtech(&man);
    man.AddToGroup(mesh, nullptr);
  }
  // A stream whose next draws are the given values.
  int32_t Stream(const std::string& name, std::initializer_list<float> values) {
    random->script(name, values.begin(), static_cast<uint32_t>(values.size()));
    return random->open_stream(&name, 1);
  }
};

t_matrix Yaw(float yaw) {
  t_matrix m;
  matrix_rotation_y(&m, yaw);
  return m;
}

TEST(TurretMountTest, StartsLevelWithItsDrive) {
  h_turret_mount t;
  EXPECT_EQ(t.h_rigid_body::turn, t_vec3());
  EXPECT_EQ(t.rotation.row(0), t_vec3(1, 0, 0));
  EXPECT_EQ(t.rotation.row(2), t_vec3(0, 0, 1));
  EXPECT_EQ(t.powered, 1u);
  EXPECT_EQ(t.rate, 0.4f);
  EXPECT_EQ(t.aim_direction, t_vec3(0, 0, 1));
  EXPECT_FALSE(t.step(0.1f));  // nothing to do
  EXPECT_FALSE(t.refresh_axes());
}

TEST(TurretMountTest, TraversesTheShortWayThroughPi) {
  h_turret_mount t;
  t.yaw() = 3.1f;
  t.commanded_yaw = -3.1f;
  struct t_expect {
    float yaw;
    uint8_t moving;  // more than 0.1 x dt
  };
  for (const t_expect& e : {t_expect{3.14f, 1}, t_expect{-3.1031857f, 1}, t_expect{-3.1f, 0}}) {
    ASSERT_TRUE(t.step(0.1f));
    EXPECT_NEAR(t.yaw(), e.yaw, 1e-6f);
    EXPECT_EQ(t.moving, e.moving);
  }
  EXPECT_FALSE(t.step(0.1f));
  EXPECT_EQ(t.yaw_error, 0.0f);
  EXPECT_EQ(t.moving, 0);
  EXPECT_NEAR(t.prev_yaw, -3.1031857f, 1e-6f);

  t_matrix m;
  t.yaw_matrix(&m);
  EXPECT_TRUE(VecNear(vec3_transform_normal({0, 0, 1}, m), {std::sin(-3.1f), 0, std::cos(-3.1f)}));
}

TEST(TurretMountTest, ManualRateWithoutPower) {
  h_turret_mount t;
  t.powered = 0;
  t.commanded_yaw = 1.0f;
  ASSERT_TRUE(t.step(0.1f));
  EXPECT_FLOAT_EQ(t.yaw(), 0.02f);
  EXPECT_EQ(t.rate, 0.2f);
  EXPECT_FLOAT_EQ(t.yaw_error, 0.98f);
}

TEST(TurretMountTest, LimitsSnapToTheMaximumAndRefuseFurtherTurns) {
  h_turret_mount t;
  t.limits_on[1] = 1;
  t.commanded_yaw = 1.0f;
  int steps = 0;
  while (!t.upper_limit_hit && steps < 20) {
    t.step(0.1f);
    ++steps;
  }
  ASSERT_EQ(t.upper_limit_hit, 1);
  EXPECT_EQ(t.yaw(), t.yaw_max);
  EXPECT_EQ(t.lower_limit_hit, 0);

  const float commanded = t.commanded_yaw;
  const t_vec3 aim = t.aim_direction;
  t.turn(0.05f, nullptr);  // toward the raised flag: refused
  EXPECT_EQ(t.commanded_yaw, commanded);
  EXPECT_EQ(t.aim_direction, aim);
  t.turn(-0.05f, nullptr);  // away from it
  EXPECT_NE(t.commanded_yaw, commanded);
  EXPECT_NE(t.aim_direction, aim);

  // The lower limit likewise snaps to the minimum.
  h_turret_mount low;
  low.limits_on[0] = 1;
  low.commanded_yaw = -1.0f;
  for (int i = 0; i < 20 && !low.lower_limit_hit; ++i) low.step(0.1f);
  EXPECT_EQ(low.lower_limit_hit, 1);
  EXPECT_EQ(low.yaw(), low.yaw_min);
}

TEST(TurretMountTest, ManualTurnLeadsTheTurretByATenthOfItsRate) {
  h_turret_mount t;
  t.turn(1.0f, nullptr);  // asks far ahead: the command is limited to 0.1 x 0.4 ahead
  EXPECT_FLOAT_EQ(t.commanded_yaw, 0.04f);
  EXPECT_TRUE(VecNear(t.aim_direction, {std::sin(0.04f), 0, std::cos(0.04f)}));
  EXPECT_EQ(t.up_axis, t_vec3(0, 1, 0));

  // A frame sets the up axis the aim turns about.
  t_matrix roll;
  matrix_rotation_z(&roll, 0.3f);
  h_turret_mount tilted;
  tilted.turn(0.02f, &roll);
  EXPECT_TRUE(VecNear(tilted.up_axis, vec3_transform_normal({0, 1, 0}, roll)));
  EXPECT_NEAR(vec3_dot(tilted.aim_direction, tilted.up_axis), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(tilted.commanded_yaw, 0.02f);
}

TEST(TurretMountTest, TheRestOfAQuickManualTurnIsTakenAsTheMountComesRound) {
  // A command of 1 rad leads by 0.04 rad at once; the steps take the rest as the turret turns,
  // and it ends 1 rad round. The gun's elevation likewise.
  h_turret_mount t;
  h_gun_mount g;
  g.turret = &t;
  g.pitch_min = -1.0f;
  g.pitch_max = 1.0f;
  t.turn(1.0f, nullptr);
  g.turn(-0.5f);
  EXPECT_FLOAT_EQ(t.commanded_yaw, 0.04f);
  for (int i = 0; i < 60; ++i) {
    t.step(0.1f);
    g.step(0.1f);
  }
  EXPECT_NEAR(t.yaw(), 1.0f, 1e-4f);
  EXPECT_EQ(t.carried_turn, 0.0f);
  EXPECT_NEAR(g.commanded_elevation, 0.1f + 0.5f, 1e-4f);
  EXPECT_EQ(g.carried_turn, 0.0f);
  // The rest of a command toward a raised limit flag is dropped.
  h_turret_mount limited;
  limited.turn(1.0f, nullptr);
  limited.upper_limit_hit = 1;
  limited.step(0.1f);
  EXPECT_EQ(limited.carried_turn, 0.0f);
}

TEST(TurretMountTest, HoldDrivesToZeroAndReportsArrival) {
  h_turret_mount t;
  t.yaw() = 0.2f;
  t.commanded_yaw = 0.2f;
  t.hold = 1;
  int steps = 0;
  while (!t.on_target && steps < 20) {
    t.step(0.1f);
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 0.16, 0.12, 0.08, then 0.04 is within 0.05
  EXPECT_NEAR(t.yaw(), 0.04f, 1e-6f);
  while (t.step(0.1f)) {}
  EXPECT_EQ(t.yaw(), 0.0f);
  EXPECT_EQ(t.on_target, 1u);  // a hold already reached still reports it
}

TEST(TurretMountTest, JitterSlowsTheDrive) {
  struct t_case {
    float jitter, r, rate;
  };
  for (const t_case& k : {t_case{0.5f, 1.0f, 0.2f}, t_case{0.5f, 0.0f, 0.4f}, t_case{0.25f, 0.5f, 0.35f}}) {
    t_mount_world world;
    h_turret_mount t;
    t.drive.random = world.random;
    t.drive.stream = world.Stream("turret", {0.3f, k.r});
    t.drive.jitter = k.jitter;
    t.commanded_yaw = 1.0f;
    ASSERT_TRUE(t.step(0.1f));
    EXPECT_FLOAT_EQ(t.rate, k.rate);
    EXPECT_FLOAT_EQ(t.yaw(), 0.1f * k.rate);
    EXPECT_FLOAT_EQ(t.drive.timer, 0.3f);  // the first draw sets the timer
    EXPECT_EQ(t.drive.request.value, k.r);
    // r holds until the timer runs out.
    ASSERT_TRUE(t.step(0.1f));
    EXPECT_FLOAT_EQ(t.rate, k.rate);
    EXPECT_FLOAT_EQ(t.drive.timer, 0.2f);
  }
}

TEST(TurretMountTest, TrackingAdoptsTheNodeAxisThenConvergesAtItsRate) {
  t_mount_world world;
  uint32_t node = 3;
  h_turret_mount t;
  t.model = world.mesh;
  t.model_instance = 7;
  t.node = &node;
  t.tracking = 1;
  t.yaw() = 0.5f;
  world.mesh->nodes[{7, 3}] = Yaw(0.5f);

  EXPECT_FALSE(t.step(0.1f));  // the aim starts where the node points
  EXPECT_EQ(t.tracking_active, 1u);
  EXPECT_TRUE(VecNear(t.aim_direction, {std::sin(0.5f), 0, std::cos(0.5f)}));
  EXPECT_TRUE(VecNear(t.forward_axis, t.aim_direction));

  t.aim_direction = {std::sin(1.0f), 0.2f, std::cos(1.0f)};  // the height is ignored
  for (int steps = 1; steps <= 13; ++steps) {
    ASSERT_TRUE(t.step(0.1f));
    EXPECT_NEAR(t.yaw(), std::min(0.5f + 0.04f * steps, 1.0f), 1e-5f);
    t_matrix m;
    t.yaw_matrix(&m);
    world.mesh->nodes[{7, 3}] = m;  // the owner places the node after a moving step
  }
  EXPECT_NEAR(t.yaw(), 1.0f, 1e-5f);
  t.step(0.1f);  // on the aim: what is left is rounding
  EXPECT_LT(float_abs(t.yaw_error), 1e-5f);
  EXPECT_EQ(t.moving, 0);

  // Tracking off: the turret stays where tracking left it.
  t.tracking = 0;
  EXPECT_FALSE(t.step(0.1f));
  EXPECT_EQ(t.commanded_yaw, t.yaw());
  EXPECT_EQ(t.tracking_active, 0u);
}

TEST(GunMountTest, HoldReportsArrivalWithinTheTolerance) {
  h_gun_mount g;
  g.hold = 1;
  g.commanded_elevation = 0.0f;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(g.step(0.1f));
    EXPECT_EQ(g.on_target, 0u) << i;
  }
  ASSERT_TRUE(g.step(0.1f));
  EXPECT_EQ(g.on_target, 1u);
  EXPECT_NEAR(g.pitch(), -0.2f, 1e-6f);
  EXPECT_EQ(g.moving, 1);
}

TEST(GunMountTest, PitchStopsAtItsLimits) {
  struct t_case {
    float commanded;
    float pitch;
    bool upper;
  };
  for (const t_case& k : {t_case{1.0f, -0.3f, false}, t_case{-1.0f, 0.15f, true}}) {
    h_gun_mount g;
    g.commanded_elevation = k.commanded;
    for (int i = 0; i < 20; ++i) g.step(0.1f);
    EXPECT_EQ(g.pitch(), k.pitch);
    EXPECT_EQ(g.upper_limit_hit, k.upper ? 1 : 0);
    EXPECT_EQ(g.lower_limit_hit, k.upper ? 0 : 1);
    EXPECT_EQ(g.moving, 0);
  }

  h_gun_mount g;
  g.pitch() = 0.4f;
  t_matrix m;
  g.elevation_matrix(&m);  // clamps the pitch first
  EXPECT_EQ(g.pitch(), 0.15f);
  EXPECT_TRUE(VecNear(vec3_transform_normal({0, 0, 1}, m), {0, -std::sin(0.15f), std::cos(0.15f)}));
}

TEST(GunMountTest, AimAtWaitsForTheHoldTime) {
  h_turret_mount t;
  h_gun_mount g;
  g.turret = &t;
  g.aim_hold_time = 0.15f;
  const t_vec3 dir(0, 0.1f, 1);
  const float commanded = g.commanded_elevation;
  g.aim_at(&dir, nullptr);
  EXPECT_EQ(t.aim_direction, t_vec3(0, 0, 1));
  EXPECT_EQ(g.commanded_elevation, commanded);
  g.step(0.1f);
  g.aim_at(&dir, nullptr);
  EXPECT_EQ(g.commanded_elevation, commanded);  // 0.05 s still to run
  g.step(0.1f);
  g.aim_at(&dir, nullptr);
  EXPECT_TRUE(VecNear(t.aim_direction, dir.normalized()));
  EXPECT_NEAR(g.commanded_elevation, std::atan2(0.1f, 1.0f) - g.pitch(), 1e-6f);
}

TEST(GunMountTest, ManualTurnIsBoundedToOne) {
  h_turret_mount t;
  h_gun_mount g;
  g.turret = &t;
  for (float r : {1.5f, -1.5f}) {
    g.turn(r);
    EXPECT_EQ(g.commanded_elevation, 0.1f);
    EXPECT_EQ(t.aim_direction, t_vec3(0, 0, 1));
  }
  // Within the bound the aim tips down with the command, by at most 0.1 x rate.
  g.turn(1.0f);
  EXPECT_FLOAT_EQ(g.commanded_elevation, 0.06f);
  EXPECT_TRUE(VecNear(t.aim_direction, {0, -std::sin(0.04f), std::cos(0.04f)}));
  // The turret's traverse has no such bound.
  t.turn(1.5f, nullptr);
  EXPECT_FLOAT_EQ(t.commanded_yaw, 0.04f);
}

TEST(GunMountTest, AimErrorAddsBothErrors) {
  h_turret_mount t;
  h_gun_mount g;
  g.turret = &t;
  t.commanded_yaw = -1.0f;
  g.commanded_elevation = 0.3f;
  t.step(0.1f);
  g.step(0.1f);
  EXPECT_FLOAT_EQ(g.aim_error(), 0.96f + 0.25f);
}

// The gun's world orientation: its pitch, then the turret's yaw, then the hull.
t_matrix GunFrame(const h_turret_mount& t, const h_gun_mount& g, const t_matrix& hull) {
  t_matrix pitch, yaw;
  matrix_rotation_x(&pitch, g.pitch());
  matrix_rotation_y(&yaw, t.yaw());
  return pitch * yaw * hull;
}

TEST(GunMountTest, AimAtPointsTheGunFromAnyHullAttitude) {
  struct t_case {
    float hull_yaw, hull_pitch, hull_roll;
    float bearing, elevation;  // of the world direction to aim at
  };
  const t_case cases[] = {
      {0, 0, 0, 0.7f, 0.05f},
      {0, 0, 0, -2.5f, 0.1f},
      {1.0f, 0.1f, 0, 1.5f, 0.0f},
      {-2.0f, -0.1f, 0.1f, 3.0f, 0.08f},
      {2.8f, 0.05f, -0.1f, -2.9f, 0.02f},
      {0.3f, 0.1f, 0.1f, -1.0f, 0.1f},
  };
  for (const t_case& k : cases) {
    t_matrix hull;
    matrix_rotation_yaw_pitch_roll(&hull, k.hull_yaw, k.hull_pitch, k.hull_roll);
    h_turret_mount t;
    h_gun_mount g;
    g.turret = &t;
    t.up_axis = vec3_transform_normal({0, 1, 0}, hull);
    const t_vec3 dir(std::sin(k.bearing) * std::cos(k.elevation), std::sin(k.elevation),
                     std::cos(k.bearing) * std::cos(k.elevation));
    for (int i = 0; i < 600; ++i) {
      const t_matrix frame = GunFrame(t, g, hull);
      g.aim_at(&dir, &frame);
      t.step(0.05f);
      g.step(0.05f);
    }
    const t_vec3 f = vec3_transform_normal({0, 0, 1}, GunFrame(t, g, hull));
    const float miss = std::acos(std::min(1.0f, vec3_dot(f, dir)));
    EXPECT_LT(miss, 1e-3f) << k.hull_yaw << " " << k.bearing;
  }
}

}  // namespace
