// The traverse channels of the three chassis on a model whose turret and sights are tilted
// against the hull: each turret mount turns about the up axis of the node its rows name (the
// turret node for mount 0, the gunner's sight node for the stabilised sight, the commander's
// sight node on the helicopter), never about the hull's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fake_meshtech.h"
#include "helicopter/h_helicopter.h"
#include "tracked/h_tracked.h"
#include "tracked_world.h"
#include "wheeled/h_wheeled.h"

namespace {

using tracked_test::t_tracked_world;

// Chassis leaves without a part table: the test places the nodes itself.
class t_plain_tracked final : public h_tracked {
 public:
  explicit t_plain_tracked(t_create_ctx* ctx) : h_tracked(ctx, "i_plain") {}
  void setup() override {}
};
class t_plain_wheeled final : public h_wheeled {
 public:
  explicit t_plain_wheeled(t_create_ctx* ctx) : h_wheeled(ctx, "i_plain") {}
  void setup() override {}
};
class t_plain_helicopter final : public h_helicopter {
 public:
  explicit t_plain_helicopter(t_create_ctx* ctx) : h_helicopter(ctx, "i_plain") {}
  void setup() override {}
};

constexpr uint32_t HULL = 100, TURRET = 101, GUNNER_SIGHT = 102, COMMANDER_SIGHT = 103;

// The hull stands upright; the turret rolls 0.3 rad against it, the gunner's sight -0.2 rad and
// the commander's sight pitches 0.25 rad, so that every frame has its own up axis.
void Tilt(physic_fakes::t_fake_meshtech& mesh, uint32_t node, float roll, float pitch) {
  mesh.add_node(node, t_vec3(0, 2, 0));
  matrix_rotation_yaw_pitch_roll(&mesh.nodes[node].matrix, 0, pitch, roll);
}

t_vec3 UpOf(const physic_fakes::t_fake_meshtech& mesh, uint32_t node) {
  return vec3_transform_normal(t_vec3(0, 1, 0), mesh.nodes.at(node).matrix);
}

bool Near(const t_vec3& a, const t_vec3& b) { return (a - b).length() < 1e-5f; }

struct t_case {
  const char* name;
  std::function<h_vehicle*(h_objman&)> make;
  int32_t channel;
  bool sight_stabilised;   // turret mount 1 tracks (the gunner's stabilised sight)
  bool commander_control;  // the commander lays the gun through his sight
  size_t mount;            // the turret mount whose axis is checked
  uint32_t node;           // the node whose up axis it must take (0: upright)
};

template <class T>
std::function<h_vehicle*(h_objman&)> Maker() {
  return [](h_objman& man) -> h_vehicle* {
    static int made = 0;
    t_create_ctx ctx("v" + std::to_string(++made), &man, nullptr, nullptr);
    auto* v = new T(&ctx);
    man.AddToGroup(v, nullptr);
    return v;
  };
}

TEST(ChassisTraverseTest, EachMountTurnsAboutTheUpAxisOfTheNodeItsRowNames) {
  const auto tracked = Maker<t_plain_tracked>();
  const auto wheeled = Maker<t_plain_wheeled>();
  const auto helicopter = Maker<t_plain_helicopter>();
  const t_case cases[] = {
      {"tracked turret", tracked, CH_GUNNER_TRAVERSE, false, false, 0, TURRET},
      {"tracked gunner's sight", tracked, CH_GUNNER_TRAVERSE, true, false, 1, GUNNER_SIGHT},
      {"tracked turret under the commander", tracked, CH_COMMANDER_TRAVERSE, false, true, 0, TURRET},
      {"tracked commander's sight", tracked, CH_COMMANDER_TRAVERSE, false, true, 2, 0},
      {"wheeled turret", wheeled, CH_GUNNER_TRAVERSE, false, false, 0, TURRET},
      {"wheeled gunner's sight", wheeled, CH_GUNNER_TRAVERSE, true, false, 1, GUNNER_SIGHT},
      {"wheeled turret under the commander", wheeled, CH_COMMANDER_TRAVERSE, false, true, 0, TURRET},
      {"wheeled commander's sight", wheeled, CH_COMMANDER_TRAVERSE, false, true, 2, 0},
      {"helicopter turret", helicopter, CH_GUNNER_TRAVERSE, false, false, 0, TURRET},
      {"helicopter gunner's sight", helicopter, CH_GUNNER_TRAVERSE, true, false, 1, GUNNER_SIGHT},
      {"helicopter turret under the commander", helicopter, CH_COMMANDER_TRAVERSE, false, true, 0, TURRET},
      {"helicopter commander's sight", helicopter, CH_COMMANDER_TRAVERSE, false, true, 2, COMMANDER_SIGHT},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_tracked_world w;
    physic_fakes::t_fake_meshtech mesh;
    mesh.add_node(HULL, t_vec3(0, 1, 0));
    Tilt(mesh, TURRET, 0.3f, 0);
    Tilt(mesh, GUNNER_SIGHT, -0.2f, 0);
    Tilt(mesh, COMMANDER_SIGHT, 0, 0.25f);

    h_vehicle* v = c.make(w.man);
    v->m_meshtech = &mesh;
    v->m_part_nodes[ROLE_HULL] = HULL;
    v->m_part_nodes[ROLE_TURRET] = TURRET;
    v->m_part_nodes[ROLE_GUNNER_SIGHT] = GUNNER_SIGHT;
    v->m_part_nodes[ROLE_COMMANDER_SIGHT] = COMMANDER_SIGHT;
    v->bind_mounts();
    v->m_turret_mounts[1].tracking = c.sight_stabilised ? 1 : 0;
    v->m_commander_control = c.commander_control ? 1 : 0;

    t_unit_value value;
    value.set_float(0.01f);
    EXPECT_EQ(v->command(c.channel, &value, 0), 0);
    const t_vec3 up = c.node ? UpOf(mesh, c.node) : t_vec3(0, 1, 0);
    EXPECT_TRUE(Near(v->m_turret_mounts[c.mount].up_axis, up))
        << v->m_turret_mounts[c.mount].up_axis.x << " " << v->m_turret_mounts[c.mount].up_axis.y << " "
        << v->m_turret_mounts[c.mount].up_axis.z;
  }
}

}  // namespace
