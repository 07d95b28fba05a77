// The payloads a network game's object "i_netclient:netclient" sends to its peers' objects of the
// same name, inside the session service's object packets. Little-endian, no padding:
//
//   u32 magic GAME_PACKET_MAGIC, u8 kind, then by kind:
//   GAME_STATE (host -> clients), one a network tick:
//     u32 sequence (one more each tick), f32 the host's game time, u8 flags (bit 0: roster,
//     bit 1: deflated), u16 object count n, u32 check, then the body:
//       with a roster: n times { u8 length, the object's full name };
//       n times { varint record size, varint coded size, the coded record (t_state_delta.h) }.
//     A deflated packet carries instead a varint, the size of the body, and the body as one raw
//     deflate stream (RFC 1951, no zlib header) that ends exactly at the payload's end. The
//     records of a tick are alike (the same objects, the same names, the same kinds of requests
//     logged tick after tick), so the body shrinks to a third to a half of its size.
//     A record is the object's MSG_PACK_STATE record, coded against what the same object's
//     records in the two state packets before predict (EncodeStateRecord; the one before alone
//     in the packet after a roster); a packet with a roster codes against nothing (zeros) and
//     names the objects, in the order the records follow, for the packets after it.
//     A deflated packet without a roster is deflated against a preset dictionary
//     (t_state_dictionary): the bodies of the packets before it since the last roster, as
//     written, at most the last GAME_DICTIONARY_PACKETS of them, oldest first, of which the last
//     32 KiB. The records' controls, sizes and alike residuals repeat from packet to packet, so
//     the stream refers back to them; a player holds those bodies exactly when he is in step.
//     A packet with a roster is deflated alone and starts the dictionary anew.
//     The check is the CRC-32 (zlib's) of the 16 bytes of the head before it and of the body as
//     written (the inflated body of a deflated packet): a packet whose bytes changed on the way
//     is refused, not taken into the objects.
//   GAME_COMMANDS (client -> host): u8 seat, u16 count, count times { i32 channel, u32 value[4],
//     u32 type } (the t_unit_value of the channel).
//   GAME_ASK_NAMES (client -> host): nothing more. A player out of step (a state packet lost or
//     refused) asks for the names at once: the host's next state packet names the objects.
//
// Varints are unsigned LEB128 of at most five bytes. Everything read is bounded by the limits
// below (a deflated body is inflated only up to the size it gives, itself bounded); a payload that
// breaks a rule is refused whole, with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "t_unit_records.h"

namespace outside {

// "FNG6": the sixth layout (a state packet without a roster deflated against the bodies of the
// packets before it; "FNG5" deflated each alone, each word a record's coded as its ordered difference from the
// prediction of the last two, angles predicted across their wrap; "FNG4" XORed the record with
// a straight prediction of its bits, "FNG3" coded against the last one, "FNG2" had no check of a
// state packet); a peer of an older one is refused as a stranger.
inline constexpr uint32_t GAME_PACKET_MAGIC = 0x36474E46;
inline constexpr uint8_t GAME_STATE = 1;
inline constexpr uint8_t GAME_COMMANDS = 2;
inline constexpr uint8_t GAME_ASK_NAMES = 3;
inline constexpr uint8_t GAME_STATE_ROSTER = 1;
inline constexpr uint8_t GAME_STATE_DEFLATED = 2;

// The bytes of a state packet's head that its check covers: magic, kind, sequence, time, flags
// and object count.
inline constexpr size_t GAME_STATE_HEAD = 16;

inline constexpr size_t GAME_MAX_OBJECTS = 4096;
inline constexpr size_t GAME_MAX_RECORD = 256u << 10;  // one object's record
inline constexpr size_t GAME_MAX_STATE = 8u << 20;     // the records of one packet together
inline constexpr size_t GAME_MAX_COMMANDS = 256;
// The body of a state packet: the records, their two varints and the roster's names.
inline constexpr size_t GAME_MAX_BODY = GAME_MAX_STATE + GAME_MAX_OBJECTS * (10 + 256);

// The state packets' bodies a packet without a roster is deflated against.
inline constexpr size_t GAME_DICTIONARY_PACKETS = 4;
inline constexpr size_t GAME_DICTIONARY_BYTES = 32u << 10;  // raw deflate's whole window

// The preset dictionary of state packets, kept alike by a sender and by a receiver in step: the
// bodies of the packets since the last roster (that one's included), the last
// GAME_DICTIONARY_PACKETS of them.
class t_state_dictionary {
 public:
  // A packet with a roster starts anew; every packet's body is added once it is written or read.
  void clear() { m_bodies.clear(); }
  void add(const uint8_t* body, size_t size);
  // The bodies oldest first, of them the last GAME_DICTIONARY_BYTES.
  std::vector<uint8_t> bytes() const;

 private:
  std::vector<std::vector<uint8_t>> m_bodies;
};

struct t_game_command {
  int32_t channel = 0;
  t_unit_value value;
};

// A parsed state packet; the coded blocks point into the payload it was read from, or into the
// packet's own inflated body when it came deflated.
struct t_game_state {
  struct t_block {
    const uint8_t* coded = nullptr;
    size_t coded_size = 0;
    size_t size = 0;
  };
  uint32_t sequence = 0;
  float time = 0;
  bool roster = false;
  std::vector<std::string> names;  // with a roster
  std::vector<t_block> blocks;
  std::vector<uint8_t> body;  // the inflated body of a deflated packet
};

struct t_game_commands {
  uint32_t seat = 0;
  std::vector<t_game_command> commands;
};

// The kind of a payload (GAME_STATE, GAME_COMMANDS, GAME_ASK_NAMES), or 0 when it is not a game packet.
uint8_t GamePacketKind(const uint8_t* data, size_t size);

// Writers. The state's records are already coded; `names` is empty without a roster. A state
// packet's body is deflated unless `deflate` is false. With `dictionary` (the sender's) a packet
// without a roster is deflated against it, one with a roster clears it, and the body is added.
void WriteGameState(std::vector<uint8_t>& out, uint32_t sequence, float time, const std::vector<std::string>& names,
                    const std::vector<std::vector<uint8_t>>& coded, const std::vector<size_t>& sizes,
                    bool deflate = true, t_state_dictionary* dictionary = nullptr);
void WriteGameCommands(std::vector<uint8_t>& out, uint32_t seat, const std::vector<t_game_command>& commands);
void WriteGameAskNames(std::vector<uint8_t>& out);

// Readers: true when the payload is whole and within the limits; false with *error set.
// A deflated state packet without a roster inflates against `dictionary` (none: an empty one);
// with it, a packet with a roster clears it and a packet read adds its body (nothing changes
// when the packet is refused).
bool ReadGameState(const uint8_t* data, size_t size, t_game_state& out, std::string* error,
                   t_state_dictionary* dictionary = nullptr);
// A state packet's head alone (its sequence and whether it has a roster; the body is not read),
// so that a receiver out of step knows a packet it cannot inflate from one that names the objects.
bool ReadGameStateHead(const uint8_t* data, size_t size, uint32_t* sequence, bool* roster, std::string* error);
bool ReadGameCommands(const uint8_t* data, size_t size, t_game_commands& out, std::string* error);
bool ReadGameAskNames(const uint8_t* data, size_t size, std::string* error);

}  // namespace outside
