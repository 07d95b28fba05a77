// A player's side of a network game's state.
#include "t_state_receiver.h"

#include "t_game_packet.h"
#include "t_state_buffer.h"
#include "t_state_delta.h"

namespace outside {

t_state_take t_state_receiver::take(const uint8_t* data, size_t size, const t_find& find, std::string* why,
                                    const std::function<void(h_object*)>& named) {
  auto fail = [&](const std::string& text, t_state_take status = t_state_take::REFUSED) {
    if (why) *why = text;
    return status;
  };
  std::string error;
  uint32_t sequence = 0;
  bool roster = false;
  // A packet that does not read is a lost one: the next one codes against it.
  if (!ReadGameStateHead(data, size, &sequence, &roster, &error)) {
    m_in_step = false;
    return fail("state packet " + error);
  }
  const std::string which = "state packet " + std::to_string(sequence);
  // A packet without the names inflates and decodes only against the packets before it: one out
  // of step is not read.
  if (!roster && (!m_in_step || sequence != m_sequence + 1)) {
    const bool was = m_in_step;
    m_in_step = false;
    return fail(which + (was ? " out of step after " + std::to_string(m_sequence) : std::string(" before the names")) +
                    ": waiting for the next names",
                t_state_take::WAITING_FOR_NAMES);
  }
  // The dictionary changes with the packet taken whole, not with one refused.
  t_state_dictionary dictionary = m_dictionary;
  t_game_state state;
  if (!ReadGameState(data, size, state, &error, &dictionary)) {
    m_in_step = false;
    return fail("state packet " + error);
  }
  if (state.roster) {
    for (const std::string& name : state.names)
      if (!find(name)) {
        m_in_step = false;
        return fail(which + " names " + name + ", unknown here");
      }
  } else if (state.blocks.size() != m_roster.size()) {
    m_in_step = false;
    return fail(which + " has " + std::to_string(state.blocks.size()) + " records for " +
                    std::to_string(m_roster.size()) + " objects named: waiting for the next names",
                t_state_take::WAITING_FOR_NAMES);
  }
  // Every record is decoded before any is taken: a packet is taken whole or not at all.
  static const std::vector<uint8_t> nothing;
  std::vector<std::vector<uint8_t>> records(state.blocks.size());
  for (size_t i = 0; i < state.blocks.size(); ++i) {
    const t_game_state::t_block& block = state.blocks[i];
    const bool named = state.roster;
    if (!DecodeStateRecord(named ? nothing : m_older[i], named ? nothing : m_received[i], block.coded, block.coded_size,
                           block.size, records[i])) {
      m_in_step = false;
      return fail(which + ": record " + std::to_string(i) + " does not decode");
    }
  }
  if (state.roster) {
    m_roster = std::move(state.names);
    if (named)
      for (const std::string& name : m_roster) named(find(name));
  }
  if (state.roster)
    m_older.assign(records.size(), {});
  else
    m_older = std::move(m_received);
  m_received = records;
  for (size_t i = 0; i < records.size(); ++i) {
    h_object* object = find(m_roster[i]);
    if (!object) continue;  // gone here since the names came
    t_state_buffer buffer(std::move(records[i]));
    t_msg_data unpack = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
    object->Message(MSG_UNPACK_STATE, &unpack);
  }
  m_dictionary = std::move(dictionary);
  m_sequence = state.sequence;
  m_time = state.time;
  m_in_step = true;
  return t_state_take::TAKEN;
}

}  // namespace outside
