// The player's bindings at work: the current user's t_controls (t_controls.h) turned into the
// command channels of the unit he crews (t_unit_channel.h), seat by seat.
//
// A binding acts by its group's base name (the name before "_1", "_0", "_stop_1" or "_stop_0")
// in the list of the seat the player holds, or in the common keys: the action table of
// t_player_bindings.cpp says what each name does there. A key binding (BIND_KEY) acts when its
// key goes down with the modifiers its mask asks for, or when it goes up if its flags hold
// KEYBIND_KEYUP; an action that lasts while the key is held (driving, triggers, turning a mount
// by keys) ends when the key goes up. An analog binding (BIND_ANALOG*) takes a mouse axis, key 1
// for x and 2 for y: the motion in pixels times its sensitivity turns the seat's mount, in
// radians.
//
// The unit is reached through t_player_unit, so that the rules are the same for a vehicle of any
// class: each channel goes to the unit, which answers those of its class and ignores the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t_controls.h"
#include "t_unit_records.h"

namespace outside {

// A row of the action table (t_player_bindings.cpp).
struct t_player_action;

// The unit the bindings drive.
class t_player_unit {
 public:
  virtual ~t_player_unit() = default;
  virtual void command(int32_t channel, const t_unit_value& value) = 0;
  // The channel's answer; a record the unit leaves untouched reads 0.
  virtual t_unit_value query(int32_t channel) = 0;
};

// Seat numbers: those of the seat lists of t_controls.
enum : uint32_t {
  PLAYER_DRIVER = SEAT_DRIVER,
  PLAYER_GUNNER = SEAT_GUNNER,
  PLAYER_COMMANDER = SEAT_COMMANDER,
  PLAYER_AAMG = SEAT_AAMG,
};

// The seat a user object names ("driver", "gunner", "commander"; "aamg" too); the driver's for
// any other text.
uint32_t SeatFromName(const std::string& name);

// The text number of a seat's name (the key-bindings screen's tab texts).
uint32_t SeatText(uint32_t seat);

// Whether a player in the seat sends the channel: the channels of the seat's actions and of the
// common keys, and those the seat's taking and leaving send. A network game's host takes from a
// player only the commands of the seat he holds.
bool SeatSendsChannel(uint32_t seat, int32_t channel);

class t_player_bindings {
 public:
  void set_controls(const t_controls& controls) { m_controls = controls; }
  const t_controls& controls() const { return m_controls; }

  // Hands the seat the player leaves back to the crew and takes the new one.
  void take_seat(uint32_t seat, t_player_unit& unit);
  uint32_t seat() const { return m_seat; }
  // Keeps the player in the seat he has (a network game's player crews the seat the lobby gave
  // him): the seat keys are taken and do nothing.
  void lock_seat(bool locked) { m_seat_locked = locked; }

  // A key or mouse button (its virtual-key code) went down or up. True when a binding took it.
  bool key(uint32_t code, bool pressed, t_player_unit& unit);
  // Mouse motion along axis 1 (x) or 2 (y), in pixels.
  void axis(uint32_t axis, float motion, t_player_unit& unit);
  // Once a physics tick of dt seconds: mounts turned by held keys, and the starter held while the
  // driver asks to move or start and the engine does not run yet.
  void tick(float dt, t_player_unit& unit);

  // The view the player asked for: the chase camera (at the start, and on its key) instead of the
  // seat's sight, and the zoom of the seat's sight (1, 2, 4 or 8).
  bool chase_view() const { return m_chase; }
  float zoom() const;
  // The text number of the last thing the player should read (a seat's name), and a count that
  // grows each time a new one comes.
  uint32_t notice() const { return m_notice; }
  uint32_t notice_count() const { return m_notice_count; }

 private:
  static const t_player_action* Find(uint32_t seat, const std::string& base);
  bool Act(const t_player_action& a, bool on, t_player_unit& unit);
  void Drive(t_player_unit& unit);
  void Shift(float dt, t_player_unit& unit);
  void Leave(t_player_unit& unit);
  void Enter(t_player_unit& unit);
  bool ModifiersMatch(const t_key_binding& b) const;

  t_controls m_controls;
  uint32_t m_seat = 0;   // 0: none taken yet
  uint32_t m_drive = 0;  // DRIVE_* bits held
  bool m_starting = false;
  bool m_parked = false;  // braked since the driver's seat was taken, until a driving key
  bool m_chase = true;
  bool m_seat_locked = false;
  bool m_auto_shift = true;    // the driver changes gears as he drives ahead (Shift)
  float m_shift_clock = 0.0f;  // seconds since the last gear change
  uint32_t m_zoom_steps[SEAT_COUNT] = {};
  uint32_t m_modifiers = 0;         // KEYBIND_* bits of the modifier keys held
  std::vector<uint32_t> m_toggled;  // actions switched on, by row index
  std::vector<float> m_rates;       // per row: the rate of a held turning key, 0 when up
  uint32_t m_notice = 0;
  uint32_t m_notice_count = 0;
};

}  // namespace outside
