// The player at the game window: the vehicle the level's user object seats him in, the current
// user's bindings (read from the profile the user object's prefix names, "user_.pd" in the data
// folder, which the main menu keeps as the current user's), the seat's view on the world's camera
// and what he reads over the world. The input object hands it the keys and the mouse that no
// screen holds; the physics scheduler's ticks and the renderer's frames reach it through the
// input object.
#pragma once

#include <cstdint>
#include <string>

#include "h_unit.h"
#include "i_netclient.h"
#include "i_objman.h"
#include "t_player_bindings.h"

namespace outside {

class t_player {
 public:
  // Reads the user object: true when it seats the player in a vehicle of the world. The log lines
  // go out under the name of `self` (the input object): at each seat taken and once a simulated
  // second, where the vehicle is, its heading, the gunner's line of sight and the main gun's shots.
  bool link(i_objman* world, h_object* self, const std::string& user_object);
  bool active() const { return !m_vehicle.empty(); }
  // The vehicle, or null when it has left the world.
  h_unit* vehicle();

  bool key(uint32_t code, bool pressed);
  void axis(uint32_t axis, float motion);
  // A tick of the frame: the first one reads the bindings and takes the user object's seat; while
  // the input is free (no screen holds it), each turns the mounts held by keys, holds the starter
  // and puts the world's camera at the seat's eye.
  void tick(float dt, bool input_free);
  // A renderer frame: the seat's texts and the dashboard over the world, while the input is free.
  void draw(bool input_free);

  const t_player_bindings& bindings() const { return m_bindings; }

 private:
  class t_port;
  h_object* Find(const std::string& name) const;
  // The network object when this world follows a host, else null.
  i_netclient* Host() const;
  void LoadBindings();
  void PlaceCamera();
  void Report(h_unit& unit);
  std::string Text(uint32_t number);

  i_objman* m_world = nullptr;
  h_object* m_self = nullptr;
  std::string m_vehicle;  // full name
  std::string m_seat;     // the user object's seat
  std::string m_profile;  // the profile's prefix
  t_player_bindings m_bindings;
  bool m_started = false;
  float m_clock = 0.0f;
  float m_next_report = 1.0f;
  uint32_t m_notices_logged = 0;
  size_t m_messages_seen = 0;
  float m_messages_at = -1.0f;  // when the last message came
  uint64_t m_drawn_frame = ~uint64_t{0};
};

}  // namespace outside
