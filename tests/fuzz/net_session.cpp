// Bytes from peers as the session layer reads them on a connection: the host's reader before a
// connection has joined (HELLO only, one HELLO's worth of buffer) and after (sends relayed to
// the other players), and a client's reader while it waits to be welcomed and after. The first
// byte chooses the reader and the size of the pieces the rest arrives in; no socket is used.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "net.h"
#include "net_session_impl.h"

namespace {

constexpr uint32_t APP = 0x46555A5A;

std::vector<uint8_t> Hello(const char* name) {
  plat::t_net_frame hello;
  hello.type = plat::NET_FRAME_HELLO;
  hello.a = APP;
  hello.b = 1;
  hello.name = name;
  return plat::net_encode_frame(hello);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  plat::t_net_session::t_impl s;
  s.app_id = APP;
  s.version = 1;
  s.conns.push_back(std::make_unique<plat::t_net_conn>());
  plat::t_net_conn& conn = *s.conns.back();
  const uint8_t reader = mode & 3;
  if (reader < 2) {
    // A host with one player joined beside the connection read.
    s.role = plat::t_net_session::t_impl::t_role::HOST;
    s.local = s.host_id = 1;
    s.last_id = 2;
    s.players[1] = "host";
    s.players[2] = "other";
    s.reserved.push_back("all_players");
    s.conns.push_back(std::make_unique<plat::t_net_conn>());
    s.conns.back()->player = 2;
    conn.in.set_limit(plat::NET_MAX_HELLO_FRAME);
    if (reader == 1) {
      const std::vector<uint8_t> hello = Hello("peer");
      conn.in.feed(hello.data(), hello.size());
      s.handle_input(conn, false);
      if (!conn.player) __builtin_trap();  // a sound HELLO joins
    }
  } else {
    s.role = plat::t_net_session::t_impl::t_role::CLIENT;
    s.join = reader == 2 ? plat::t_net_session::t_impl::t_join::WAITING : plat::t_net_session::t_impl::t_join::WELCOMED;
    if (reader == 3) {
      s.local = 2;
      s.host_id = 1;
      s.players[1] = "host";
      s.players[2] = "me";
    }
  }
  const size_t piece = 1 + (mode >> 2) * 16;
  for (size_t at = 0; at < size && !conn.dead;) {
    const size_t n = std::min(piece, size - at);
    conn.in.feed(data + at, n);
    at += n;
    s.handle_input(conn, at == size);
    // Before its HELLO a connection never holds more than one HELLO's worth.
    if (reader == 0 && !conn.player && !conn.dead && conn.in.buffered() > plat::NET_MAX_HELLO_FRAME + 4 + piece)
      __builtin_trap();
  }
  return 0;
}
