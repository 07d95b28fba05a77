// What the host's menu adds to a level for a network game of two on this computer, for the tests
// that start game hosts on their own net caches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "h_objman.h"
#include "t_menu_records.h"
#include "world_fixture.h"

// Adds the network object (server: 1 on the host's computer, 0 on the player's; player: the name
// this computer plays under; two players) and the stand server to the world, and saves it as the
// net cache at path, started by its window.
inline void SaveNetCache(h_objman& world, const std::string& path, uint32_t server, const std::string& host,
                         const std::string& player) {
  h_object* net = CreateWith(world, "i_netclient:netclient");
  ASSERT_NE(net, nullptr);
  t_msg_netclient record;
  record.net_cache = "cache\\net.ca";
  record.server = server;
  record.active = 1;
  record.host_name = host;
  record.player = player;
  record.players = 2;
  ASSERT_EQ(net->Message(MSG_SET_EDIT, &record), 0);
  ASSERT_NE(CreateWith(world, "i_standserver:standserver"), nullptr);
  ASSERT_EQ(world.SaveCache(path, "i_window:window", nullptr), 0);
}
