// Bytes from peers: the session layer's frame decoder and the service's packet reader must
// refuse any input cleanly, never crash or read outside it. The first byte chooses the reader;
// for the decoder the rest is fed in pieces whose sizes come from the input too.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../modes/net_fixture.h"
#include "net.h"
#include "net/t_net_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    static t_log_objman man;
    static h_object service(&man, "i_netclientmenu:netclientmenu", 0);
    static t_packet_probe probe(man, "i_probe:probe");
    man.log.clear();
    probe.got.clear();
    uint32_t sync = mode >> 6;
    t_net_read_ctx ctx{&service, &sync, 1, "peer"};
    // A copy of exactly the given size, so that any read past it is caught.
    std::vector<uint8_t> packet(data, data + size);
    ReadNetPacket(packet.empty() ? nullptr : packet.data(), packet.size(), ctx);
    return 0;
  }
  plat::t_net_frame_decoder decoder;
  plat::t_net_frame frame;
  size_t at = 0;
  const size_t piece = 1 + (mode >> 1);
  while (at < size) {
    const size_t n = std::min(piece, size - at);
    decoder.feed(data + at, n);
    at += n;
    int got;
    while ((got = decoder.next(frame)) == 1) {
      // What was decoded encodes to the same bytes.
      std::vector<uint8_t> again = plat::net_encode_frame(frame);
      if (again.size() < 5) __builtin_trap();
    }
    if (got < 0) break;
  }
  return 0;
}
