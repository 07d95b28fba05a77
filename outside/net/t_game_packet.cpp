// The payloads of a network game's objects.
#include "t_game_packet.h"

#include <cstring>

namespace outside {

namespace {

void PutU8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutVarint(std::vector<uint8_t>& out, size_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

void PutHead(std::vector<uint8_t>& out, uint8_t kind) {
  PutU32(out, GAME_PACKET_MAGIC);
  PutU8(out, kind);
}

// Reads a payload front to back; every read checks what is left and a failed one stays failed.
class t_reader {
 public:
  t_reader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

  bool u8(uint32_t& v) {
    if (!need(1)) return false;
    v = m_data[m_at++];
    return true;
  }
  bool u16(uint32_t& v) {
    if (!need(2)) return false;
    v = static_cast<uint32_t>(m_data[m_at]) | static_cast<uint32_t>(m_data[m_at + 1]) << 8;
    m_at += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (!need(4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
    m_at += 4;
    return true;
  }
  bool varint(size_t& v) {
    v = 0;
    for (int i = 0; i < 5; ++i) {
      uint32_t b = 0;
      if (!u8(b)) return false;
      v |= static_cast<size_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  const uint8_t* bytes(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }
  size_t left() const { return m_size - m_at; }

 private:
  bool need(size_t n) const { return n <= m_size - m_at; }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool ReadHead(t_reader& in, uint8_t kind, std::string* error) {
  uint32_t magic = 0, k = 0;
  if (!in.u32(magic) || !in.u8(k)) return Fail(error, "shorter than its head");
  if (magic != GAME_PACKET_MAGIC || k != kind) return Fail(error, "not a game packet of its kind");
  return true;
}

}  // namespace

uint8_t GamePacketKind(const uint8_t* data, size_t size) {
  t_reader in(data, size);
  uint32_t magic = 0, kind = 0;
  if (!in.u32(magic) || !in.u8(kind) || magic != GAME_PACKET_MAGIC) return 0;
  return kind == GAME_STATE || kind == GAME_COMMANDS ? static_cast<uint8_t>(kind) : 0;
}

void WriteGameState(std::vector<uint8_t>& out, uint32_t sequence, float time, const std::vector<std::string>& names,
                    const std::vector<std::vector<uint8_t>>& coded, const std::vector<size_t>& sizes) {
  PutHead(out, GAME_STATE);
  PutU32(out, sequence);
  uint32_t bits = 0;
  std::memcpy(&bits, &time, 4);
  PutU32(out, bits);
  PutU8(out, names.empty() ? 0u : GAME_STATE_ROSTER);
  PutU16(out, static_cast<uint32_t>(coded.size()));
  for (const std::string& name : names) {
    PutU8(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  for (size_t i = 0; i < coded.size(); ++i) {
    PutVarint(out, sizes[i]);
    PutVarint(out, coded[i].size());
    out.insert(out.end(), coded[i].begin(), coded[i].end());
  }
}

void WriteGameCommands(std::vector<uint8_t>& out, uint32_t seat, const std::vector<t_game_command>& commands) {
  PutHead(out, GAME_COMMANDS);
  PutU8(out, seat);
  PutU16(out, static_cast<uint32_t>(commands.size()));
  for (const t_game_command& c : commands) {
    PutU32(out, static_cast<uint32_t>(c.channel));
    for (uint32_t w : c.value.value) PutU32(out, w);
    PutU32(out, c.value.type);
  }
}

bool ReadGameState(const uint8_t* data, size_t size, t_game_state& out, std::string* error) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_STATE, error)) return false;
  uint32_t sequence = 0, time_bits = 0, flags = 0, count = 0;
  if (!in.u32(sequence) || !in.u32(time_bits) || !in.u8(flags) || !in.u16(count))
    return Fail(error, "cut short in its head");
  if (count > GAME_MAX_OBJECTS) return Fail(error, std::to_string(count) + " objects");
  t_game_state state;
  state.sequence = sequence;
  std::memcpy(&state.time, &time_bits, 4);
  state.roster = (flags & GAME_STATE_ROSTER) != 0;
  if (state.roster) {
    state.names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = 0;
      const uint8_t* name = nullptr;
      if (!in.u8(n) || !(name = in.bytes(n))) return Fail(error, "cut short in its roster");
      state.names.emplace_back(reinterpret_cast<const char*>(name), n);
    }
  }
  size_t total = 0;
  state.blocks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    t_game_state::t_block block;
    if (!in.varint(block.size) || !in.varint(block.coded_size))
      return Fail(error, "cut short at record " + std::to_string(i));
    if (block.size > GAME_MAX_RECORD)
      return Fail(error, "record " + std::to_string(i) + " of " + std::to_string(block.size) + " bytes");
    total += block.size;
    if (total > GAME_MAX_STATE) return Fail(error, "records of more than " + std::to_string(GAME_MAX_STATE) + " bytes");
    if (!(block.coded = in.bytes(block.coded_size))) return Fail(error, "cut short in record " + std::to_string(i));
    state.blocks.push_back(block);
  }
  if (in.left() != 0) return Fail(error, std::to_string(in.left()) + " bytes past its end");
  out = std::move(state);
  return true;
}

bool ReadGameCommands(const uint8_t* data, size_t size, t_game_commands& out, std::string* error) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_COMMANDS, error)) return false;
  uint32_t seat = 0, count = 0;
  if (!in.u8(seat) || !in.u16(count)) return Fail(error, "cut short in its head");
  if (count > GAME_MAX_COMMANDS) return Fail(error, std::to_string(count) + " commands");
  t_game_commands commands;
  commands.seat = seat;
  commands.commands.resize(count);
  for (t_game_command& c : commands.commands) {
    uint32_t channel = 0;
    if (!in.u32(channel)) return Fail(error, "cut short in its commands");
    c.channel = static_cast<int32_t>(channel);
    for (uint32_t& w : c.value.value)
      if (!in.u32(w)) return Fail(error, "cut short in its commands");
    if (!in.u32(c.value.type)) return Fail(error, "cut short in its commands");
  }
  if (in.left() != 0) return Fail(error, std::to_string(in.left()) + " bytes past its end");
  out = std::move(commands);
  return true;
}

}  // namespace outside
