// The host's side of a network game's state.
#include "t_state_sender.h"

#include "t_game_packet.h"
#include "t_state_buffer.h"
#include "t_state_delta.h"

namespace outside {

// Codes each object's new record against its last two, kept by place in `objects`, so the order
// must hold until names are sent again. Returns the records' total size before coding.
size_t t_state_sender::pack(const std::vector<h_object*>& objects, const std::vector<std::string>* names,
                            uint32_t sequence, float time, std::vector<uint8_t>& out, std::string* too_long) {
  // With empty histories every record codes against zeros, as a receiver decodes a packet with
  // names.
  if (names || m_sent.size() != objects.size()) {
    m_sent.assign(objects.size(), {});
    m_older.assign(objects.size(), {});
  }
  std::vector<std::vector<uint8_t>> coded(objects.size());
  std::vector<size_t> sizes(objects.size());
  size_t raw = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    t_state_buffer buffer;
    if (objects[i]) {
      t_msg_data pack = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
      objects[i]->Message(MSG_PACK_STATE, &pack);
    }
    std::vector<uint8_t> now = buffer.bytes();
    if (now.size() > GAME_MAX_RECORD) {
      if (too_long) *too_long = objects[i]->GetName();
      // The empty record keeps the object's place in the packet, and its next one codes against
      // zeros.
      now.clear();
    }
    EncodeStateRecord(m_older[i], m_sent[i], now, coded[i]);
    sizes[i] = now.size();
    raw += now.size();
    // Shifted only after encoding, as the receiver does after decoding, so both predict from the
    // same bytes.
    m_older[i] = std::move(m_sent[i]);
    m_sent[i] = std::move(now);
  }
  WriteGameState(out, sequence, time, names ? *names : std::vector<std::string>{}, coded, sizes, true, &m_dictionary);
  return raw;
}

}  // namespace outside
