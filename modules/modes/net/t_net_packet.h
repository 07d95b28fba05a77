// The network packet of the session service: a fixed head, the full name of the object it is
// addressed to and an opaque payload. Little-endian, no padding:
//   0  u32 magic 0x4A515048          16 u32 payload offset, 28 + n
//   4  u32 kind: bit 0 = sync packet   20 u32 payload size p
//   8  u32 head size, 24               24 u32 name length n
//   12 u32 name-length offset, 24      28 n bytes of name, then p bytes of payload
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class h_object;

inline constexpr uint32_t NET_PACKET_MAGIC = 0x4A515048;
inline constexpr uint32_t NET_PACKET_HEAD_SIZE = 24;
inline constexpr uint32_t NET_PACKET_MIN_SIZE = 28;
inline constexpr uint32_t NET_PACKET_KIND_SYNC = 1;
// The build flag that makes a sync packet.
inline constexpr uint32_t NET_PACKET_SYNC_FLAG = 0x80000000u;

// Builds a packet into the buffer, which grows to the largest packet and never shrinks. Returns
// the packet's length. A zero size or null data writes no bytes for that piece (and counts none
// in the head). A packet longer than a 32-bit length can say is not built: 0.
uint32_t BuildNetPacket(std::vector<uint8_t>& buffer, const std::string& object, const void* data, uint32_t size,
                        uint32_t flags);

// What the reader did with a packet.
enum class t_net_read : int32_t { DELIVERED, SYNC, BAD };

// Where a received packet is read: the service that logs and whose owner finds the objects, its
// sync counter, and the sender the transport vouches for.
struct t_net_read_ctx {
  h_object* service = nullptr;
  uint32_t* sync_counter = nullptr;
  uint32_t sender = 0;
  std::string sender_name;
  bool from_host = false;  // the sender is the session's host (the host's own id on the host)
};

// Checks a received packet and hands an object packet to the named object as MSG_NET_PACKET,
// or counts a sync packet. Every bad packet is logged and dropped; nothing is read outside the
// given bytes. Only core::t_result of a receiver is caught here.
t_net_read ReadNetPacket(const uint8_t* packet, size_t size, t_net_read_ctx& ctx);
