// The network game's packets arrive from other players: the state and command readers, the
// inflating of a deflated state body and the delta decoder of its records must refuse any input
// cleanly, never crash or read outside it. Every record a state packet gives is decoded against
// an older record (zeros for the first byte of input, else a record of the input's own bytes),
// and through the record coder against two such records (the first byte's bits choose them); what
// decodes must code again into a block that decodes to the same record. A deflated body is inflated
// against a dictionary of the input's own bytes when the first byte's third bit is set.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/t_game_packet.h"
#include "net/t_state_delta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  // A copy of exactly the given size, so that any read past it is caught.
  const std::vector<uint8_t> packet(data + 1, data + size);
  const uint8_t* bytes = packet.empty() ? nullptr : packet.data();
  std::string why;
  outside::t_game_commands commands;
  if (outside::ReadGameCommands(bytes, packet.size(), commands, &why) &&
      commands.commands.size() > outside::GAME_MAX_COMMANDS)
    std::abort();
  outside::t_game_state state;
  outside::t_state_dictionary dictionary;
  if (mode & 4) dictionary.add(bytes, packet.size() / 2);
  if (!outside::ReadGameState(bytes, packet.size(), state, &why, (mode & 4) ? &dictionary : nullptr)) return 0;
  if (state.blocks.size() > outside::GAME_MAX_OBJECTS) std::abort();
  const std::vector<uint8_t> before =
      (mode & 1) ? std::vector<uint8_t>(packet.begin(), packet.begin() + packet.size() / 2) : std::vector<uint8_t>{};
  const std::vector<uint8_t> older =
      (mode & 2) ? std::vector<uint8_t>(packet.begin() + packet.size() / 3, packet.end()) : std::vector<uint8_t>{};
  for (const outside::t_game_state::t_block& block : state.blocks) {
    std::vector<uint8_t> record;
    if (!outside::DecodeStateDelta(before, block.coded, block.coded_size, block.size, record)) continue;
    if (record.size() != block.size) std::abort();
    std::vector<uint8_t> again, back;
    outside::EncodeStateDelta(before, record, again);
    if (!outside::DecodeStateDelta(before, again.data(), again.size(), record.size(), back) || back != record)
      std::abort();
    // The same block through the record coder, against the last two records the input makes.
    if (!outside::DecodeStateRecord(older, before, block.coded, block.coded_size, block.size, record)) continue;
    again.clear();
    outside::EncodeStateRecord(older, before, record, again);
    if (!outside::DecodeStateRecord(older, before, again.data(), again.size(), record.size(), back) || back != record)
      std::abort();
  }
  return 0;
}
