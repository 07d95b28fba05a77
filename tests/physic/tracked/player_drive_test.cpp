// The player's driving keys on the player's tank itself: the bindings take the driver's seat of a
// crewed ze9, start its engine and, with the forward key held, change gears as the engine turns
// up, so that 3 s of the key take the 44-tonne tank well off its mark; the turning keys turn it.
#include <gtest/gtest.h>

#include <cmath>

#include "tank_port.h"
#include "tracked_world.h"
#include "ui/t_player_bindings.h"

namespace player_drive_test {
namespace {

using tracked_test::t_tracked_world;

using physic_test::t_tank_port;

t_key_binding Key(const char* name, uint32_t key) {
  t_key_binding b;
  b.name = name;
  b.kind = BIND_KEY;
  b.key = key;
  return b;
}

struct t_driven {
  t_tracked_world w;
  h_tracked* tank = nullptr;
  outside::t_player_bindings bindings;
  std::unique_ptr<t_tank_port> port;

  t_driven() {
    tank = w.Ready();
    w.Board(tank);
    t_controls c;
    for (auto [name, key] : {std::pair{"forward_1", 'W'}, {"left_1", 'A'}, {"gear_up_1", 'R'}})
      c.seats[SEAT_DRIVER].push_back(t_key_group{Key(name, static_cast<uint32_t>(key))});
    bindings.set_controls(c);
    port = std::make_unique<t_tank_port>(*tank);
    bindings.take_seat(outside::PLAYER_DRIVER, *port);
    // The starter turns the heavy engine over in about 3 s, while the hull settles.
    Run(3.5f);
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / 0.025f + 0.5f); ++i) {
      bindings.tick(0.025f, *port);
      tank->tick(0.025f);
    }
  }
};

TEST(PlayerDriveTest, ThreeSecondsOfTheForwardKeyTakeTheTankFiveMetres) {
  t_driven d;
  ASSERT_TRUE(d.port->query(CH_ENGINE).as_bool());
  const t_vec3 start = d.tank->hull.position;
  d.bindings.key('W', true, *d.port);
  uint32_t top = 0;
  for (int i = 0; i < 120; ++i) {
    d.Run(0.025f);
    top = std::max(top, d.tank->m_engine.gear);
  }
  const t_vec3 moved = d.tank->hull.position - start;
  EXPECT_GE(std::sqrt(moved.x * moved.x + moved.z * moved.z), 5.0f);
  EXPECT_GE(top, 4u);  // first, second and third at least
  // A turn key held on the way keeps the gear the tank is in.
  const uint32_t gear = d.tank->m_engine.gear;
  d.bindings.key('A', true, *d.port);
  EXPECT_EQ(d.tank->m_engine.gear, gear);
  d.bindings.key('A', false, *d.port);
  // Let go, the tank rolls out; ahead again from standing starts in first gear.
  d.bindings.key('W', false, *d.port);
  d.Run(15.0f);
  d.bindings.key('W', true, *d.port);
  EXPECT_EQ(d.tank->m_engine.gear, 2u);
}

TEST(PlayerDriveTest, AGearKeyTakesTheGearsIntoTheDriversHands) {
  t_driven d;
  d.bindings.key('W', true, *d.port);
  d.Run(1.0f);
  const uint32_t gear = d.tank->m_engine.gear;
  d.bindings.key('R', true, *d.port);
  EXPECT_EQ(d.tank->m_engine.gear, gear + 1);  // the gearbox is not automatic: the request holds
  d.Run(3.0f);
  EXPECT_EQ(d.tank->m_engine.gear, gear + 1);  // and the driver's own changes have stopped
}

}  // namespace
}  // namespace player_drive_test
