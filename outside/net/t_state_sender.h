// The host's side of a network game's state: each network tick it asks the objects of the
// roster for their state records (MSG_PACK_STATE) and writes one state packet (t_game_packet.h),
// each record coded against what the same object's last two records predict (EncodeStateRecord),
// the packet deflated against the bodies of the packets before it (t_state_dictionary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_game_packet.h"

namespace outside {

class t_state_sender {
 public:
  // Packs the objects (null: gone, an empty record) and appends the packet to `out`. With
  // `names` (the roster, as many as the objects) the records are coded against nothing and the
  // packet names the objects; without, the roster must be the one of the last packet. Returns
  // the bytes of the records before coding; a record longer than a packet may hold goes empty,
  // its object's name in *too_long.
  size_t pack(const std::vector<h_object*>& objects, const std::vector<std::string>* names, uint32_t sequence,
              float time, std::vector<uint8_t>& out, std::string* too_long = nullptr);

  // The records of the last packet, by roster place, as the objects packed them.
  const std::vector<std::vector<uint8_t>>& records() const { return m_sent; }

 private:
  std::vector<std::vector<uint8_t>> m_sent;   // the records of the last packet, by roster place
  std::vector<std::vector<uint8_t>> m_older;  // those of the packet before it (empty after the names)
  t_state_dictionary m_dictionary;            // the bodies of the packets since the names
};

}  // namespace outside
