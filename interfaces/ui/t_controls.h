// A player's profile as the user-profile service keeps it and the main menu exchanges it: the
// user section and the key bindings of the four crew seats and the common keys.
#pragma once

#include <cstdint>
#include <list>
#include <string>

struct t_user_info {
  std::string name;
  uint32_t avail_missions = 0;

  bool operator==(const t_user_info&) const = default;
};

// Binding kinds.
enum : uint32_t {
  BIND_KEY = 0,
  BIND_ANALOG_KEY = 1,
  BIND_ANALOG_2KEY = 2,
  BIND_ANALOG = 3,
  BIND_ANALOG_NORANGE = 4,
};

// Modifier flags of a binding.
enum : uint32_t {
  KEYBIND_LCTRL = 0x01,
  KEYBIND_RCTRL = 0x02,
  KEYBIND_LSHIFT = 0x04,
  KEYBIND_RSHIFT = 0x08,
  KEYBIND_LALT = 0x10,
  KEYBIND_RALT = 0x20,
  KEYBIND_KEYUP = 0x40,
  KEYBIND_LMOUSE = 0x80,
  KEYBIND_RMOUSE = 0x100,
  KEYBIND_RAW = 0x200,  // the key is written as a number
};

// One binding line of a seat block.
struct t_key_binding {
  std::string name;    // action name; the part before "_1", "_0", "_stop_1", "_stop_0" names the group
  uint32_t kind = 0;   // BIND_*
  uint32_t key = 0;    // virtual-key code
  uint32_t param = 0;  // kept and written unchanged
  uint32_t flags = 0;  // KEYBIND_*
  float range_from = 0;
  float range_to = 0;
  float sensitivity = 0;
  uint32_t device = 0;
  uint32_t mask = 0;  // modifier mask
  std::string label;  // what the menu shows for the binding

  bool operator==(const t_key_binding&) const = default;
};

using t_key_group = std::list<t_key_binding>;  // one action's bindings
using t_seat_list = std::list<t_key_group>;    // one seat's actions, in file order

// The seats in the order of the file.
enum : uint32_t { SEAT_COMMON, SEAT_DRIVER, SEAT_GUNNER, SEAT_COMMANDER, SEAT_AAMG, SEAT_COUNT };

struct t_controls {
  t_seat_list seats[SEAT_COUNT];

  bool operator==(const t_controls&) const = default;
};
