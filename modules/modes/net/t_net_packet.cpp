#include "t_net_packet.h"

#include <cstring>

#include "byte_order.h"
#include "core_result.h"
#include "h_object.h"
#include "i_objman.h"
#include "path_rule.h"

namespace {

// The checks of the reader: each logs its line and rejects the packet.
[[noreturn]] void Reject(h_object* service, const char* line) {
  service->Log(line);
  throw core::RES_FAIL;
}

}  // namespace

uint32_t BuildNetPacket(std::vector<uint8_t>& buffer, const std::string& object, const void* data, uint32_t size,
                        uint32_t flags) {
  // The sum is taken in 64 bits: a name and a payload whose packet would not fit a 32-bit
  // length build nothing, instead of a short buffer that the copies below would overrun.
  const uint64_t total = uint64_t{object.size()} + (data ? size : 0) + NET_PACKET_MIN_SIZE;
  if (total > UINT32_MAX) return 0;
  const uint32_t n = static_cast<uint32_t>(object.size());
  if (!data) size = 0;
  const uint32_t length = static_cast<uint32_t>(total);
  if (buffer.size() < length) buffer.resize(length, 0);
  uint8_t* p = buffer.data();
  StoreLe32(p, NET_PACKET_MAGIC);
  StoreLe32(p + 4, (flags & NET_PACKET_SYNC_FLAG) ? NET_PACKET_KIND_SYNC : 0);
  StoreLe32(p + 8, NET_PACKET_HEAD_SIZE);
  StoreLe32(p + 12, NET_PACKET_HEAD_SIZE);
  StoreLe32(p + 16, NET_PACKET_MIN_SIZE + n);
  StoreLe32(p + 20, size);
  StoreLe32(p + 24, n);
  if (n) std::memcpy(p + 28, object.data(), n);
  if (size) std::memcpy(p + 28 + n, data, size);
  return length;
}

t_net_read ReadNetPacket(const uint8_t* packet, size_t size, t_net_read_ctx& ctx) {
  h_object* service = ctx.service;
  try {
    if (!packet || size < NET_PACKET_MIN_SIZE) Reject(service, "Bad packet size!");
    if (LoadLe32(packet) != NET_PACKET_MAGIC || LoadLe32(packet + 8) != NET_PACKET_HEAD_SIZE)
      Reject(service, "Bad head id or size!");
    if (LoadLe32(packet + 4) & NET_PACKET_KIND_SYNC) {
      service->Log("Sync packet.");
      if (!ctx.sync_counter || *ctx.sync_counter == 0) Reject(service, "Recv: bad sync!");
      --*ctx.sync_counter;
      return t_net_read::SYNC;
    }
    // The builder always puts the name length right after the head and the payload right after
    // the name; a packet laid out otherwise is refused rather than followed outside its bytes.
    if (LoadLe32(packet + 12) != NET_PACKET_HEAD_SIZE) Reject(service, "Bad head id or size!");
    const uint64_t n = LoadLe32(packet + 24);
    const uint64_t payload_offset = LoadLe32(packet + 16);
    const uint64_t p = LoadLe32(packet + 20);
    if (size < NET_PACKET_MIN_SIZE + n + p || payload_offset != NET_PACKET_MIN_SIZE + n)
      Reject(service, "Bad string size!");
    std::string name(reinterpret_cast<const char*>(packet + NET_PACKET_MIN_SIZE), static_cast<size_t>(n));
    service->Log("Recv to " + printable(name));
    h_object* target = nullptr;
    i_objman* objman = service->GetOwner();
    if (!objman || objman->FindObject(name, &target) != 0 || !target)
      Reject(service, ("Unable to find object " + printable(name) + "!").c_str());
    t_msg_net_packet msg(name, packet + payload_offset, static_cast<uint32_t>(p));
    msg.sender = ctx.sender;
    msg.sender_name = ctx.sender_name;
    msg.from_host = ctx.from_host ? 1 : 0;
    target->Message(MSG_NET_PACKET, &msg);
    return t_net_read::DELIVERED;
  } catch (core::t_result) {
    service->Log("Recv bad packet!");
    return t_net_read::BAD;
  }
}
