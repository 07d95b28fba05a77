// What the host's menu adds to a level for a network game of two on this computer, for the tests
// that start game hosts on their own net caches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "h_objman.h"
#include "loopback.h"
#include "t_menu_records.h"
#include "world_fixture.h"

// Adds the network object (server: 1 on the host's computer, 0 on the player's; player: the name
// this computer plays under; two players; keys: the seats' join keys, "<key> <player>" lines) and
// the stand server to the world, and saves it as the net cache at path, started by its window.
inline void SaveNetCache(h_objman& world, const std::string& path, uint32_t server, const std::string& host,
                         const std::string& player, const std::string& keys = {}) {
  h_object* net = CreateWith(world, "i_netclient:netclient");
  ASSERT_NE(net, nullptr);
  t_msg_netclient record;
  record.net_cache = "cache\\net.ca";
  record.server = server;
  record.active = 1;
  record.host_name = host;
  record.player = player;
  record.players = 2;
  record.keys = keys;
  ASSERT_EQ(net->Message(MSG_SET_EDIT, &record), 0);
  ASSERT_NE(CreateWith(world, "i_standserver:standserver"), nullptr);
  ASSERT_EQ(world.SaveCache(path, "i_window:window", nullptr), 0);
}

// The environment two game hosts of this computer are started under: the loopback network on a
// free port, a settings store of their own and no game window, whatever display the test has.
// The port is taken back by release() once both have started (each has read it); the window
// setting the test had is put back then too.
class t_host_pair_env {
 public:
  t_host_pair_env() {
    setenv("FERRUM_NET_LOOPBACK", "1", 1);
    setenv("FERRUM_NET_PORT", std::to_string(test_support::free_port()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
    const char* headless = std::getenv("CORE_HEADLESS");
    m_had_headless = headless != nullptr;
    if (headless) m_headless = headless;
    setenv("CORE_HEADLESS", "1", 1);
  }
  ~t_host_pair_env() { release(); }
  t_host_pair_env(const t_host_pair_env&) = delete;
  t_host_pair_env& operator=(const t_host_pair_env&) = delete;

  void release() {
    if (m_released) return;
    m_released = true;
    unsetenv("FERRUM_NET_PORT");
    if (m_had_headless)
      setenv("CORE_HEADLESS", m_headless.c_str(), 1);
    else
      unsetenv("CORE_HEADLESS");
  }

 private:
  bool m_had_headless = false;
  bool m_released = false;
  std::string m_headless;
};
