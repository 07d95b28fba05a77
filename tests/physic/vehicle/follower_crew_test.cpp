// A network game's two worlds: the host's vehicle (the source, object mode 2) and a player's copy
// of it (the follower, mode 1) fed only with the source's state records. Both have the same crew
// in their seats, since each world boards its own soldiers; the follower must report the same
// live crew as the source, whether its record carries the count (tracked) or not (wheeled,
// towed gun, helicopter).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fire_world.h"
#include "shipped_sounds.h"
#include "t_state_buffer.h"
#include "vehicle/chassis/h_chassis.h"

namespace {

void SetMode(h_object* o, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  o->Message(MSG_SET_MODE, &m);
}

// One network tick: the source's record into the follower, then both worlds' ticks.
void NetTick(h_chassis* source, h_chassis* follower) {
  t_state_buffer buffer;
  t_msg_data msg = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  source->Message(MSG_PACK_STATE, &msg);
  follower->Message(MSG_UNPACK_STATE, &msg);
  for (int i = 0; i < 4; ++i) {
    source->tick(0.025f);
    follower->tick(0.025f);
  }
}

TEST(FollowerCrewTest, TheFollowersLiveCrewIsTheSourcesAsTheCrewDies) {
  for (const char* type : {"i_brdm", "i_2a45m", "i_iveco", "i_mi8", "i_ze9"}) {
    SCOPED_TRACE(type);
    fire_world::t_fire_world host(physic_test::SHIPPED_MODELS);
    fire_world::t_fire_world player(physic_test::SHIPPED_MODELS);
    auto* source = host.Vehicle<h_chassis>("v", 0, 0, type);
    auto* follower = player.Vehicle<h_chassis>("v", 0, 0, type);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(follower, nullptr);
    host.Board(source);
    player.Board(follower);
    ASSERT_GE(host.crew.size(), 3u);
    ASSERT_EQ(host.crew.size(), player.crew.size());
    SetMode(source, 2);
    SetMode(follower, 1);

    const auto agree = [&](int32_t expected, const char* when) {
      for (int i = 0; i < 60; ++i) NetTick(source, follower);  // 1.5 s: past the source's crew watch
      EXPECT_EQ(source->is_alive(), expected) << when;
      EXPECT_EQ(follower->is_alive(), source->is_alive()) << when;
    };
    const auto crew = static_cast<int32_t>(host.crew.size());
    agree(crew, "whole crew");
    // A crew man dies: each world's soldier dies by its own record.
    host.crew[1]->m_integrity = 0.0f;
    player.crew[1]->m_integrity = 0.0f;
    agree(crew - 1, "one dead");
    // Every other one dies too: no live crew on either side.
    for (size_t i = 0; i < host.crew.size(); ++i) {
      host.crew[i]->m_integrity = 0.0f;
      player.crew[i]->m_integrity = 0.0f;
    }
    agree(0, "all dead");
  }
}

}  // namespace
