// The lobby message the main menus of a network game send each other through the network
// session service, addressed to the menu object itself. A 272-byte little-endian head, zero-filled
// before the fields are set, and for the net cache the whole program cache after it:
//   0   u32 type                     136 u32 crew role (0 none, 1 driver, 2 gunner, 3 commander)
//   4   u32 mission index            140 char[128] sender (the sending player's name)
//   8   char[128] vehicle instance   268 u32 game kind
//   272 payload (net cache only)
// Name fields carry no terminator of their own: the zero fill ends them, and a reader stops at
// the first zero byte or at the field's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t { LOBBY_SESSION_INFO = 0, LOBBY_CREW_ROLE = 1, LOBBY_NET_CACHE = 2, LOBBY_START = 3 };

inline constexpr uint32_t LOBBY_HEAD_SIZE = 272;
inline constexpr size_t LOBBY_NAME_FIELD = 128;
// How much of each name a crew role carries, and of the sender's name the session info carries.
inline constexpr size_t LOBBY_CREW_NAME_MAX = 30;
inline constexpr size_t LOBBY_INFO_NAME_MAX = 127;

struct t_menu_net_msg {
  uint32_t type = LOBBY_SESSION_INFO;
  uint32_t mission = 0;
  std::string vehicle;
  uint32_t role = 0;
  std::string sender;
  uint32_t game_kind = 0;

  // The head, each name cut to at most `name_max` characters (and never past its field).
  std::vector<uint8_t> head(size_t name_max) const;
  // Reads a head from the first bytes of a message; false (out untouched) when fewer than
  // LOBBY_HEAD_SIZE bytes are given.
  static bool read(const uint8_t* data, size_t size, t_menu_net_msg* out);
};
