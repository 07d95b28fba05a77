// Edit records the main menu exchanges with the objects of the worlds it saves and starts
// (MSG_GET_EDIT fills a record, MSG_SET_EDIT takes one over). Each record's size word is the
// size of its own type: a receiver handed another size answers 1 and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "t_msg.h"

// The notebook's record ("i_notebook:notebook"): its six parameters.
struct t_msg_notebook : t_msg {
  std::string notebook_texture;  // "Notebook texture": the sprite atlas of its page
  std::string effect_name;       // "Effect name"
  std::string technique_name;    // "Technique name"
  // "Notebook mode": 1 when a level was handed over and "start" may run it, 0 for none.
  uint32_t notebook_mode = 0;
  std::string menu_cache;   // "Menu cache": the program cache "menu" returns to
  std::string level_cache;  // "Level cache": the program cache "start" runs

  explicit t_msg_notebook(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_notebook)) {}
};

// The network object "i_netclient:netclient" of a network game's world.
struct t_msg_netclient : t_msg {
  uint32_t reserved1 = 0;
  std::string net_cache;  // "cache\net.ca"
  uint32_t reserved2 = 0;
  // The seats' join keys, one line "<key> <player>" each: in the host's cache every player's, in a
  // player's cache his own. The host asks each player for his key at the join.
  std::string keys;
  uint32_t server = 0;     // 1 in the host's own cache, 0 in a cache made for another player
  uint32_t active = 0;     // set to 1 by the menu
  uint32_t reserved4 = 0;  // set to 0 by the menu
  std::string host_name;   // the session's host
  std::string player;      // the player the cache is made for
  uint32_t players = 0;    // players of the session
  uint32_t reserved5[2] = {0, 0};

  explicit t_msg_netclient(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_netclient)) {}
};

// A user object ("i_user:user", "i_user:" + player name).
struct t_msg_user : t_msg {
  uint32_t reserved1[2] = {0, 0};
  std::string vehicle;  // full name of the vehicle the player sits in, or empty
  std::string seat;     // "commander", "gunner", "driver" or empty
  std::string prefix;   // profile prefix, "user_"
  std::string reserved2;
  uint32_t reserved3 = 0;
  std::string player;  // the player the record is for

  explicit t_msg_user(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_user)) {}
};

// The key-binding input object "i_keybinp:keybinp".
struct t_msg_keybinp : t_msg {
  uint32_t reserved1 = 0;
  std::string user_object;  // the user object whose bindings apply
  std::string reserved2;
  uint32_t reserved3 = 0;

  explicit t_msg_keybinp(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_keybinp)) {}
};
