// A player's side of a network game's state: each state packet of the host is checked whole,
// inflated against the bodies of the packets before it (t_state_dictionary), its records decoded
// against what the records of the two packets before it predict (DecodeStateRecord) and
// unpacked into the objects it names (MSG_UNPACK_STATE), in the packet's order. Packets follow each other by their
// sequence; after a packet that was lost or refused, the ones that code against it are refused too, until the next
// packet that names the objects (the player asks the host for it at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_game_packet.h"

namespace outside {

// What became of a state packet offered to the receiver.
enum class t_state_take {
  TAKEN,              // unpacked whole
  WAITING_FOR_NAMES,  // codes against packets this player does not hold: only the next names bring him in step
  REFUSED,            // does not read, names an object unknown here, or a record does not decode
};

class t_state_receiver {
 public:
  // Finds an object of this world by its full name (null when there is none).
  using t_find = std::function<h_object*(const std::string&)>;

  // Takes a state packet's payload. TAKEN when it was unpacked; otherwise *why says why it was
  // dropped (nothing of it was unpacked then), and the status whether it only waits for the next
  // names or was refused. `named` is called for each object of a packet that names them, before
  // anything is unpacked (a follower's mode is set there).
  t_state_take take(const uint8_t* data, size_t size, const t_find& find, std::string* why,
                    const std::function<void(h_object*)>& named = nullptr);

  const std::vector<std::string>& roster() const { return m_roster; }
  uint32_t sequence() const { return m_sequence; }
  float time() const { return m_time; }
  bool in_step() const { return m_in_step; }
  // The bodies the next packet without the names inflates against.
  const t_state_dictionary& dictionary() const { return m_dictionary; }

 private:
  std::vector<std::string> m_roster;
  std::vector<std::vector<uint8_t>> m_received;  // the records of the last packet, by roster place
  std::vector<std::vector<uint8_t>> m_older;     // those of the packet before it (empty after the names)
  t_state_dictionary m_dictionary;               // the bodies of the packets taken since the names
  uint32_t m_sequence = 0;
  float m_time = 0;
  bool m_in_step = false;
};

}  // namespace outside
