// A peer session's I/O thread: accepts, reads, relays and writes, and only queues events for
// the owner's thread (see net.h).
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstring>

#include "byte_order.h"
#include "net_session_impl.h"

namespace plat {

namespace {

constexpr size_t QUERY_HEAD = 20;
constexpr size_t ANSWER_HEAD = 23;
constexpr int MAX_POLL_MS = 100;
// How long the host stops accepting when it is out of descriptors.
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100);
constexpr size_t READ_PER_ROUND = 1 << 20;  // bytes read from one connection before the others

void put64(uint8_t* p, uint64_t v) {
  StoreLe32(p, static_cast<uint32_t>(v));
  StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}
uint64_t get64(const uint8_t* p) { return LoadLe32(p) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32; }

t_net_event player_event(t_net_event_kind kind, uint32_t player, const std::string& name) {
  t_net_event e;
  e.kind = kind;
  e.player = player;
  e.name = name;
  return e;
}

}  // namespace

void t_net_session::t_impl::run() {
  std::unique_lock<std::mutex> lock(mu);
  while (!stop) {
    std::vector<pollfd> fds;
    std::vector<t_net_conn*> polled;
    fds.push_back(pollfd{wake[0], POLLIN, 0});
    const size_t first_conn = 4;
    const bool accepting = t_net_clock::now() >= accept_resumes;
    fds.push_back(pollfd{accepting ? listener : -1, POLLIN, 0});
    fds.push_back(pollfd{host_udp, POLLIN, 0});
    fds.push_back(pollfd{enum_fd, POLLIN, 0});
    for (auto& c : conns) {
      if (c->dead) continue;
      // A client held back for his relays is not read (nor watched, unless there is something to
      // write to him) until the others have taken them.
      const bool held = relay_held(*c);
      polled.push_back(c.get());
      const short events = static_cast<short>((held ? 0 : POLLIN) | (c->out.empty() ? 0 : POLLOUT));
      fds.push_back(pollfd{events ? c->fd : -1, events, 0});
    }
    int wait_ms = MAX_POLL_MS;
    if (enum_handle) {
      const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(enum_next - t_net_clock::now()).count();
      wait_ms = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(wait_ms, due)));
    }
    lock.unlock();
    poll(fds.data(), fds.size(), wait_ms);
    lock.lock();
    if (stop) break;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake[0], drain, sizeof drain) > 0) {}
    }
    if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) accept_clients();
    if (fds[2].revents & POLLIN) answer_queries();
    if (enum_fd >= 0 && enum_fd == fds[3].fd && (fds[3].revents & POLLIN)) read_answers();
    if (enum_handle && t_net_clock::now() >= enum_next) send_queries();
    for (size_t i = 0; i < polled.size(); ++i) {
      t_net_conn& c = *polled[i];
      const short ev = fds[first_conn + i].revents;
      const bool held = relay_held(c);
      if (!c.dead && !held && (ev & (POLLIN | POLLHUP | POLLERR))) read_conn(c);
      if (!c.dead) write_conn(c);
    }
    // Frames read before their sender was held back are handled once he is let go.
    for (t_net_conn* c : polled)
      if (!c->dead && c->in.buffered() && !relay_held(*c)) handle_input(*c, false);
    expire_sends();
    expire_handshakes();
    reap();
  }
}

void t_net_session::t_impl::accept_clients() {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors the listener stays readable: wait a little rather than spin on it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        accept_resumes = t_net_clock::now() + ACCEPT_PAUSE;
      return;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Connections that have not said HELLO are few: a new one pushes out the oldest.
    t_net_conn* oldest = nullptr;
    size_t unjoined = 0;
    for (auto& c : conns) {
      if (c->dead || c->player) continue;
      ++unjoined;
      if (!oldest || c->opened < oldest->opened) oldest = c.get();
    }
    if (unjoined >= NET_MAX_UNJOINED && oldest) lose_conn(*oldest);
    auto conn = std::make_unique<t_net_conn>();
    conn->fd = fd;
    conn->in.set_limit(NET_MAX_HELLO_FRAME);
    conns.push_back(std::move(conn));
  }
}

// Host: a connection that has not been welcomed within the handshake time (silent, or refused
// and not reading its refusal) is closed.
void t_net_session::t_impl::expire_handshakes() {
  if (role != t_role::HOST) return;
  const auto limit = t_net_clock::now() - std::chrono::milliseconds(NET_HELLO_TIMEOUT_MS);
  for (auto& c : conns)
    if (!c->dead && !c->player && c->opened < limit) lose_conn(*c);
}

// Host: a query of this app and version gets the session's name and port back.
void t_net_session::t_impl::answer_queries() {
  uint8_t buffer[NET_ENUM_QUERY_SIZE + 1];
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(host_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    // A query is padded to the largest answer, so that a forged source address gets back no
    // more bytes than were sent.
    if (static_cast<size_t>(n) != NET_ENUM_QUERY_SIZE || LoadLe32(buffer) != NET_ENUM_QUERY ||
        LoadLe32(buffer + 4) != app_id || LoadLe32(buffer + 8) != version)
      continue;
    uint8_t answer[ANSWER_HEAD + NET_MAX_NAME + 1];
    StoreLe32(answer, NET_ENUM_ANSWER);
    StoreLe32(answer + 4, app_id);
    StoreLe32(answer + 8, version);
    std::memcpy(answer + 12, buffer + 12, 8);
    answer[20] = static_cast<uint8_t>(port);
    answer[21] = static_cast<uint8_t>(port >> 8);
    const size_t name = std::min(session_name.size(), NET_MAX_NAME);
    answer[22] = static_cast<uint8_t>(name);
    std::memcpy(answer + ANSWER_HEAD, session_name.data(), name);
    // A host that takes only some players (a game under way) says so: it is no game to join.
    answer[ANSWER_HEAD + name] = accepted.empty() ? 0 : NET_ENUM_UNDER_WAY;
    sendto(host_udp, answer, ANSWER_HEAD + name + 1, 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

// Enumerating: answers that echo this app, version and nonce become enum_response events.
void t_net_session::t_impl::read_answers() {
  uint8_t buffer[ANSWER_HEAD + NET_MAX_NAME + 2];
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(enum_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    const size_t size = static_cast<size_t>(n);
    if (size < ANSWER_HEAD || LoadLe32(buffer) != NET_ENUM_ANSWER || LoadLe32(buffer + 4) != app_id ||
        LoadLe32(buffer + 8) != version || get64(buffer + 12) != enum_nonce)
      continue;
    const uint16_t tcp_port = static_cast<uint16_t>(buffer[20] | buffer[21] << 8);
    if (tcp_port == 0 || size != ANSWER_HEAD + buffer[22] + 1) continue;
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    t_net_event e;
    e.kind = t_net_event_kind::ENUM_RESPONSE;
    e.name.assign(reinterpret_cast<const char*>(buffer + ANSWER_HEAD), buffer[22]);
    e.under_way = (buffer[ANSWER_HEAD + buffer[22]] & NET_ENUM_UNDER_WAY) != 0;
    e.address = net_make_url(host, tcp_port);
    queue(std::move(e));
  }
}

void t_net_session::t_impl::send_queries() {
  if (enum_left == 0) {
    finish_enum(NET_OK);
    return;
  }
  uint8_t query[NET_ENUM_QUERY_SIZE] = {};
  static_assert(NET_ENUM_QUERY_SIZE >= QUERY_HEAD);
  StoreLe32(query, NET_ENUM_QUERY);
  StoreLe32(query + 4, app_id);
  StoreLe32(query + 8, version);
  put64(query + 12, enum_nonce);
  for (const sockaddr_in& to : enum_targets)
    sendto(enum_fd, query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (enum_left > 0) --enum_left;
  enum_next = t_net_clock::now() + std::chrono::milliseconds(enum_interval);
}

void t_net_session::t_impl::read_conn(t_net_conn& conn) {
  uint8_t buffer[65536];
  size_t total = 0;
  bool ended = false;
  while (total < READ_PER_ROUND) {
    ssize_t n = recv(conn.fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      ended = true;
      break;
    }
    if (n < 0) break;
    total += static_cast<size_t>(n);
    conn.in.feed(buffer, static_cast<size_t>(n));
    // Before its HELLO a connection gets no more than one HELLO's worth of buffer.
    if (!conn.player && role == t_role::HOST && conn.in.buffered() > NET_MAX_HELLO_FRAME + 4) break;
  }
  handle_input(conn, ended);
}

void t_net_session::t_impl::handle_input(t_net_conn& conn, bool ended) {
  // Frames that arrived before the end are still handled (a refusal is followed by the close).
  t_net_frame frame;
  for (;;) {
    // A sender held back for his relays keeps the rest of his frames buffered for later.
    if (relay_held(conn)) return;
    const int got = conn.in.next(frame);
    if (got == 0) {
      if (ended) lose_conn(conn);
      return;
    }
    const bool ok = got > 0 && (role == t_role::HOST ? on_host_frame(conn, frame) : on_client_frame(conn, frame));
    if (!ok) {
      lose_conn(conn);
      return;
    }
    if (conn.dead) return;
  }
}

void t_net_session::t_impl::write_conn(t_net_conn& conn) {
  while (!conn.out.empty()) {
    t_net_chunk& chunk = conn.out.front();
    // A send that was cancelled or timed out before any byte left is dropped whole.
    if (conn.out_pos == 0 && chunk.pending && chunk.pending->done) {
      pop_chunk(conn, false);
      continue;
    }
    ssize_t n = ::send(conn.fd, chunk.bytes.data() + conn.out_pos, chunk.bytes.size() - conn.out_pos, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lose_conn(conn);
      return;
    }
    conn.out_pos += static_cast<size_t>(n);
    if (conn.out_pos < chunk.bytes.size()) return;
    pop_chunk(conn, false);
    conn.out_pos = 0;
  }
  if (conn.close_after_flush) conn.dead = true;
}

bool t_net_session::t_impl::on_host_frame(t_net_conn& conn, t_net_frame& frame) {
  if (!conn.player) {
    if (frame.type != NET_FRAME_HELLO) return false;
    if (conn.close_after_flush) return false;  // refused already: nothing more is taken
    // Another app or version, or a name that would stand for someone else or that the host's
    // rule does not allow, is refused; so is one the host does not take (now) or that lacks its
    // key. The indication tells the name and the host's answer.
    const int32_t refusal = frame.a != app_id || frame.b != version ? NET_REFUSED
                            : name_refused(frame.name)              ? NET_BAD_NAME
                            : not_accepted(frame.name, frame.key)   ? NET_NOT_ACCEPTED
                                                                    : NET_OK;
    t_net_event indication = player_event(t_net_event_kind::INDICATE_CONNECT, 0, frame.name);
    indication.result = refusal;
    queue(std::move(indication));
    if (refusal != NET_OK) {
      t_net_frame refuse;
      refuse.type = NET_FRAME_REFUSE;
      refuse.a = static_cast<uint32_t>(refusal);
      enqueue(conn, refuse, nullptr);
      conn.close_after_flush = true;
      return true;
    }
    const uint32_t id = ++last_id;
    players[id] = frame.name;
    t_net_frame add;
    add.type = NET_FRAME_PLAYER_ADD;
    for (const auto& [pid, pname] : players) {
      add.a = pid;
      add.name = pname;
      enqueue(conn, add, nullptr);
    }
    add.a = id;
    add.name = frame.name;
    for (auto& c : conns)
      if (c->player && !c->dead) enqueue(*c, add, nullptr);
    t_net_frame welcome;
    welcome.type = NET_FRAME_WELCOME;
    welcome.a = id;
    welcome.b = local;
    enqueue(conn, welcome, nullptr);
    conn.player = id;
    conn.in.set_limit(NET_MAX_FRAME);
    queue(player_event(t_net_event_kind::CREATE_PLAYER, id, frame.name));
    return true;
  }
  if (frame.type != NET_FRAME_SEND) return false;
  // The sender is the connection's player, whatever the frame holds.
  const uint32_t from = conn.player, to = frame.a;
  if (to == NET_ALL_PLAYERS || to == local) {
    t_net_event e;
    e.kind = t_net_event_kind::RECEIVE;
    e.player = from;
    e.data = frame.data;
    queue(std::move(e));
  }
  if (to == local) return true;
  t_net_frame relay;
  relay.type = NET_FRAME_RELAY;
  relay.a = from;
  relay.data = std::move(frame.data);
  for (auto& c : conns)
    if (c->player && !c->dead && c->player != from && (to == NET_ALL_PLAYERS || c->player == to))
      enqueue(*c, relay, nullptr, from);
  return true;
}

bool t_net_session::t_impl::name_refused(const std::string& name) const {
  if (name.empty() || (name_rule && !name_rule(name))) return true;
  for (const std::string& r : reserved)
    if (r == name) return true;
  for (const auto& [id, taken] : players)
    if (taken == name) return true;
  return false;
}

bool t_net_session::t_impl::not_accepted(const std::string& name, const std::string& key) const {
  if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), name) == accepted.end()) return true;
  auto asked = keys.find(name);
  return asked != keys.end() && asked->second != key;
}

bool t_net_session::t_impl::on_client_frame(t_net_conn&, t_net_frame& frame) {
  switch (frame.type) {
    case NET_FRAME_PLAYER_ADD:
      if (players.count(frame.a)) return true;
      players[frame.a] = frame.name;
      queue(player_event(t_net_event_kind::CREATE_PLAYER, frame.a, frame.name));
      return true;
    case NET_FRAME_PLAYER_DEL: {
      auto it = players.find(frame.a);
      if (it == players.end() || frame.a == local) return true;
      t_net_event e = player_event(t_net_event_kind::DESTROY_PLAYER, frame.a, it->second);
      players.erase(it);
      queue(std::move(e));
      return true;
    }
    case NET_FRAME_WELCOME:
      if (join != t_join::WAITING || !players.count(frame.a) || !players.count(frame.b)) return false;
      local = frame.a;
      host_id = frame.b;
      join = t_join::WELCOMED;
      cv.notify_all();
      return true;
    case NET_FRAME_REFUSE:
      if (join != t_join::WAITING) return false;
      join = t_join::REFUSED;
      refuse_reason = static_cast<int32_t>(frame.a);
      cv.notify_all();
      return false;
    case NET_FRAME_RELAY: {
      if (join != t_join::WELCOMED) return false;
      // Data of a sender that is no player (any more) is dropped.
      if (!players.count(frame.a)) return true;
      t_net_event e;
      e.kind = t_net_event_kind::RECEIVE;
      e.player = frame.a;
      e.data = std::move(frame.data);
      queue(std::move(e));
      return true;
    }
    default: return false;
  }
}

void t_net_session::t_impl::lose_conn(t_net_conn& conn) {
  if (conn.dead) return;
  conn.dead = true;
  while (!conn.out.empty()) pop_chunk(conn, true);
  conn.out_pos = 0;
  if (role == t_role::HOST) {
    auto it = conn.player ? players.find(conn.player) : players.end();
    if (it == players.end()) return;
    t_net_event e = player_event(t_net_event_kind::DESTROY_PLAYER, it->first, it->second);
    players.erase(it);
    t_net_frame del;
    del.type = NET_FRAME_PLAYER_DEL;
    del.a = e.player;
    for (auto& c : conns)
      if (c->player && !c->dead) enqueue(*c, del, nullptr);
    queue(std::move(e));
    return;
  }
  if (join == t_join::WAITING) {
    join = t_join::LOST;
    cv.notify_all();
    return;
  }
  if (join != t_join::WELCOMED) return;
  // The host has gone: the session ends, every player with it, the local one last.
  join = t_join::LOST;
  for (const auto& [pid, pname] : players)
    if (pid != local) queue(player_event(t_net_event_kind::DESTROY_PLAYER, pid, pname));
  auto self = players.find(local);
  if (self != players.end()) queue(player_event(t_net_event_kind::DESTROY_PLAYER, local, self->second));
  players.clear();
}

void t_net_session::t_impl::expire_sends() {
  const auto now = t_net_clock::now();
  std::vector<std::shared_ptr<t_net_pending>> late;
  for (auto& [h, p] : pending)
    if (p->has_deadline && now >= p->deadline) late.push_back(p);
  for (auto& p : late) complete(*p, NET_TIMED_OUT);
}

void t_net_session::t_impl::reap() {
  for (auto it = conns.begin(); it != conns.end();) {
    if ((*it)->dead) {
      while (!(*it)->out.empty()) pop_chunk(**it, true);
      net_close_fd((*it)->fd);
      it = conns.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace plat
