// A peer session: the calls made on the owner's thread (see net.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <random>

#include "net_session_impl.h"

namespace plat {

namespace {

// Bounds only the TCP connection in connect. The wait for the host's answer that follows has its
// own limit, so a connect can block for about 15 seconds, plus any name lookup.
constexpr int CONNECT_TIMEOUT_MS = 5000;
constexpr auto JOIN_TIMEOUT = std::chrono::seconds(10);

// The address to bind: the named host, else every interface (loopback only when so set).
bool bind_address(const std::string& host, uint16_t port, sockaddr_in* out) {
  if (!host.empty()) return net_resolve(host, port, out);
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  out->sin_addr.s_addr = htonl(net_loopback_only() ? INADDR_LOOPBACK : INADDR_ANY);
  return true;
}

std::string address_text(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

// Tries the text as a dotted address first, which needs no lookup, then asks the resolver and
// takes its first answer. On failure `out` still holds the family and port, with a zero address.
bool net_resolve(const std::string& host, uint16_t port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1) return true;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Takes the descriptor by reference and leaves -1 in it, so closing the same field twice does not
// hit a descriptor number that was reused meanwhile.
void net_close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// ---- shared state -------------------------------------------------------------------------

void t_net_session::t_impl::queue(t_net_event event) {
  events.push_back(std::move(event));
  // One condition variable serves wait_event, the join wait and synchronous sends, each with its
  // own predicate, so all waiters must be woken to check theirs.
  cv.notify_all();
}

void t_net_session::t_impl::start_io() {
  // One I/O thread serves the session until close joins it. Hosting or connecting while an
  // enumeration runs reuses that thread, which is why callers also call wake_io.
  if (io.joinable()) return;
  // The pipe outlives close and is reused by the next thread. Non-blocking ends keep a full pipe
  // from stalling a caller that holds mu. If no pipe can be made, both ends are -1 and wake_io
  // does nothing.
  if (wake[0] < 0 && pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
  stop = false;
  io = std::thread([this] { run(); });
}

void t_net_session::t_impl::wake_io() {
  if (wake[1] >= 0) {
    const char c = 1;
    // The result can be ignored when the pipe is full: unread bytes are already there to wake the
    // reader.
    [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
  }
}

// Sends and enumerations draw from the same counter. Zero is skipped because finish_enum reads it
// as "no enumeration": after 4294967295 the counter wraps to 0, and the next call hands out 1.
uint32_t t_net_session::t_impl::new_handle() {
  if (next_handle == 0) next_handle = 1;
  return next_handle++;
}

void t_net_session::t_impl::enqueue(t_net_conn& conn, const t_net_frame& frame, const std::shared_ptr<t_net_pending>& p,
                                    uint32_t relayed_for) {
  if (conn.dead) return;
  // Each connection gets its own encoded copy of the frame, while the pending send is shared by
  // all the copies.
  conn.out.push_back(t_net_chunk{net_encode_frame(frame), p, relayed_for});
  const size_t size = conn.out.back().bytes.size();
  conn.out_bytes += size;
  // Relayed bytes count in out_bytes and relay_bytes alike, so their difference is what the host
  // itself queued for this client. relay_queued sums over connections: a 100-byte frame of player
  // 2 relayed to three clients adds 300 to relay_queued[2].
  if (relayed_for) {
    conn.relay_bytes += size;
    ++conn.relay_frames;
    relay_queued[relayed_for] += size;
  }
  if (p) {
    ++p->remaining;
    ++p->targets;
  }
  // A client that does not take what the host queues for it is dropped, as if it had left; what
  // it relays of others' sends is their senders' to answer for.
  if (role == t_role::HOST && conn.player &&
      (conn.out_bytes - conn.relay_bytes > NET_MAX_QUEUE_BYTES ||
       conn.out.size() - conn.relay_frames > NET_MAX_QUEUE_FRAMES))
    lose_conn(conn);
}

// Undoes for the first chunk what enqueue added. The chunk is a reference into the queue, so it
// must leave the queue last, after its size and sender have been used.
void t_net_session::t_impl::pop_chunk(t_net_conn& conn, bool failed) {
  t_net_chunk& chunk = conn.out.front();
  chunk_taken(chunk, failed);
  conn.out_bytes -= chunk.bytes.size();
  if (chunk.relayed_for) {
    conn.relay_bytes -= chunk.bytes.size();
    --conn.relay_frames;
    auto it = relay_queued.find(chunk.relayed_for);
    // The subtraction is capped at what is left, since an unsigned total would otherwise wrap to a
    // huge value and hold the sender back. An entry that reaches zero is removed.
    if (it != relay_queued.end() && (it->second -= std::min(it->second, chunk.bytes.size())) == 0)
      relay_queued.erase(it);
  }
  conn.out.pop_front();
}

bool t_net_session::t_impl::relay_held(const t_net_conn& conn) const {
  if (role != t_role::HOST || !conn.player) return false;
  auto it = relay_queued.find(conn.player);
  // A total of exactly NET_MAX_RELAY_BYTES is not yet held, one byte more is. The hold ends as
  // pop_chunk takes the relayed chunks off the other clients' queues.
  return it != relay_queued.end() && it->second > NET_MAX_RELAY_BYTES;
}

void t_net_session::t_impl::complete(t_net_pending& p, int32_t result) {
  // The first result stands. A send that timed out or was cancelled may still have chunks queued,
  // and their later outcome must not report it a second time.
  if (p.done) return;
  p.done = true;
  p.result = result;
  // Only asynchronous sends report through an event; a synchronous sender is waiting on cv and
  // reads the result itself.
  if (!p.sync) {
    t_net_event e;
    e.kind = t_net_event_kind::SEND_COMPLETE;
    e.handle = p.handle;
    e.result = result;
    queue(std::move(e));
  }
  // This may drop the map's reference to `p`, so the caller must hold a shared_ptr of its own, as
  // a chunk or a local copy does.
  pending.erase(p.handle);
  cv.notify_all();
}

void t_net_session::t_impl::chunk_taken(t_net_chunk& chunk, bool failed) {
  if (!chunk.pending) return;
  t_net_pending& p = *chunk.pending;
  if (failed) ++p.failures;
  // The send fails only if no target took it: with three targets, two losses still give NET_OK,
  // three give NET_FAILED.
  if (--p.remaining <= 0 && !p.done) complete(p, p.failures == p.targets ? NET_FAILED : NET_OK);
}

void t_net_session::t_impl::finish_enum(int32_t result) {
  // A zero handle means no enumeration is running, which makes repeated calls harmless and gives
  // each enumeration a single ASYNC_COMPLETE.
  if (!enum_handle) return;
  net_close_fd(enum_fd);
  t_net_event e;
  e.kind = t_net_event_kind::ASYNC_COMPLETE;
  e.handle = enum_handle;
  e.result = result;
  enum_handle = 0;
  queue(std::move(e));
}

t_net_conn* t_net_session::t_impl::conn_of(uint32_t player) {
  // A dead connection can stay in the list until the I/O thread removes it, so it must not be
  // found by its player number.
  for (auto& c : conns)
    if (!c->dead && c->player == player) return c.get();
  return nullptr;
}

// ---- the calls ------------------------------------------------------------------------------

t_net_session::t_net_session(t_net_handler handler, uint32_t app_id, uint32_t version) : m_impl(new t_impl) {
  m_impl->handler = std::move(handler);
  m_impl->app_id = app_id;
  m_impl->version = version;
}

t_net_session::~t_net_session() {
  // Joins the I/O thread first; the wake pipe may be closed only when no thread uses it.
  close();
  net_close_fd(m_impl->wake[0]);
  net_close_fd(m_impl->wake[1]);
}

int32_t t_net_session::host(const std::string& address, const std::string& name, std::string* url_out) {
  std::string host_part;
  int32_t port = -1;
  if (!net_parse_url(address, &host_part, &port) || name.size() > NET_MAX_NAME) return NET_BAD_ARGUMENT;
  {
    std::lock_guard<std::mutex> lock(m_impl->mu);
    if (m_impl->role != t_impl::t_role::NONE) return NET_FAILED;
  }
  // A missing port (-1) means the default one, while an explicit 0 is kept and lets the system
  // choose.
  const uint16_t wanted = port < 0 ? net_default_port() : static_cast<uint16_t>(port);
  sockaddr_in where{};
  if (!bind_address(host_part, wanted, &where)) return NET_BAD_ARGUMENT;
  int listener = -1, udp = -1;
  // An ephemeral TCP port may be taken for UDP by someone else: then another one is tried.
  for (int attempt = 0; attempt < 8 && udp < 0; ++attempt) {
    net_close_fd(listener);
    listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets a restarted host bind its port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = where;
    socklen_t len = sizeof a;
    // getsockname puts the port really bound into `a`, and the UDP socket then asks for the same
    // number. With port 0, TCP may get 40000; if UDP 40000 is taken, the next round starts over
    // with a new listener.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      net_close_fd(listener);
      return NET_FAILED;
    }
    udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (udp >= 0 && bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      where.sin_port = a.sin_port;
      break;
    }
    net_close_fd(udp);
    // A fixed port gets one attempt, as another round would ask for the same number.
    if (wanted != 0) break;
  }
  if (udp < 0) {
    net_close_fd(listener);
    return NET_FAILED;
  }
  {
    // The session state changes only once both sockets are bound, so a failed call leaves the
    // session free for another try.
    std::lock_guard<std::mutex> lock(m_impl->mu);
    m_impl->listener = listener;
    m_impl->host_udp = udp;
    m_impl->port = ntohs(where.sin_port);
    m_impl->role = t_impl::t_role::HOST;
    m_impl->session_name = name;
    m_impl->local = m_impl->host_id = m_impl->last_id = 1;
    m_impl->players[1] = name;
    t_net_event e;
    e.kind = t_net_event_kind::CREATE_PLAYER;
    e.player = 1;
    e.name = name;
    // Queued before the I/O thread starts and with mu held, so the host's own creation comes ahead
    // of any client's event.
    m_impl->queue(std::move(e));
    m_impl->start_io();
  }
  if (url_out) *url_out = net_make_url(address_text(where), m_impl->port);
  // Runs the handler before host returns, and outside the lock, since handlers may call back into
  // the session and mu is not recursive.
  deliver();
  return NET_OK;
}

void t_net_session::reserve_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  m_impl->reserved.push_back(name);
}

void t_net_session::set_name_rule(t_net_name_rule rule) {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  m_impl->name_rule = rule;
}

void t_net_session::accept_only(std::vector<std::string> names) {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  m_impl->accepted = std::move(names);
}

void t_net_session::ask_key(const std::string& name, const std::string& key) {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  // An empty key lifts the demand for that name; a longer one than NET_MAX_KEY is cut to that
  // length.
  if (key.empty())
    m_impl->keys.erase(name);
  else
    m_impl->keys[name] = key.substr(0, NET_MAX_KEY);
}

int32_t t_net_session::enumerate(const std::string& address, int32_t count, uint32_t interval_ms, uint32_t* handle) {
  std::string host_part;
  int32_t port = -1;
  if (!net_parse_url(address, &host_part, &port)) return NET_BAD_ARGUMENT;
  const uint16_t to_port = port <= 0 ? net_default_port() : static_cast<uint16_t>(port);
  std::vector<sockaddr_in> targets;
  sockaddr_in a{};
  if (!host_part.empty()) {
    if (!net_resolve(host_part, to_port, &a)) return NET_BAD_ARGUMENT;
    targets.push_back(a);
  } else {
    // Loopback is asked as well as broadcast, because a host bound to loopback only does not
    // receive broadcasts.
    net_resolve("127.0.0.1", to_port, &a);
    targets.push_back(a);
    if (!net_loopback_only()) {
      a.sin_addr.s_addr = htonl(INADDR_BROADCAST);
      targets.push_back(a);
    }
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  bind_address("", 0, &local);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    net_close_fd(fd);
    return NET_FAILED;
  }
  const int one = 1;
  // The system refuses to send to a broadcast address without this option. Two targets occur only
  // when broadcast was added.
  if (targets.size() > 1) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  std::random_device random;
  std::lock_guard<std::mutex> lock(m_impl->mu);
  // A session runs one enumeration at a time: a new one ends the old one, whose completion is
  // queued as cancelled.
  m_impl->finish_enum(NET_CANCELLED);
  m_impl->enum_fd = fd;
  m_impl->enum_handle = m_impl->new_handle();
  m_impl->enum_nonce = (static_cast<uint64_t>(random()) << 32) | random();
  m_impl->enum_left = count;
  m_impl->enum_interval = interval_ms ? interval_ms : 500;
  m_impl->enum_targets = std::move(targets);
  m_impl->enum_next = t_net_clock::now();
  if (handle) *handle = m_impl->enum_handle;
  m_impl->start_io();
  m_impl->wake_io();
  return NET_PENDING;
}

int32_t t_net_session::connect(const std::string& url, const std::string& name, const std::string& key) {
  std::string host_part;
  int32_t port = -1;
  if (!net_parse_url(url, &host_part, &port) || name.size() > NET_MAX_NAME) return NET_BAD_ARGUMENT;
  sockaddr_in to{};
  if (!net_resolve(host_part.empty() ? "127.0.0.1" : host_part,
                   port <= 0 ? net_default_port() : static_cast<uint16_t>(port), &to))
    return NET_BAD_ARGUMENT;
  {
    std::lock_guard<std::mutex> lock(m_impl->mu);
    if (m_impl->role != t_impl::t_role::NONE) return NET_FAILED;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return NET_FAILED;
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // The socket is non-blocking, so the connection usually completes later. Becoming writable
  // signals failure as well as success, and only SO_ERROR tells which.
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    rc = (poll(&p, 1, CONNECT_TIMEOUT_MS) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
             ? 0
             : -1;
  }
  if (rc != 0) {
    net_close_fd(fd);
    return NET_FAILED;
  }
  const int one = 1;
  // Sends small frames at once instead of holding them back to be merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int32_t result = NET_OK;
  {
    std::unique_lock<std::mutex> lock(m_impl->mu);
    auto conn = std::make_unique<t_net_conn>();
    conn->fd = fd;
    t_net_frame hello;
    hello.type = NET_FRAME_HELLO;
    hello.a = m_impl->app_id;
    hello.b = m_impl->version;
    hello.name = name;
    hello.key = key;
    // The hello has no pending send, so it completes nothing. It is queued before the connection
    // is listed, which makes it the first frame the host gets.
    m_impl->enqueue(*conn, hello, nullptr);
    m_impl->conns.push_back(std::move(conn));
    m_impl->role = t_impl::t_role::CLIENT;
    m_impl->join = t_impl::t_join::WAITING;
    m_impl->start_io();
    m_impl->wake_io();
    // Waiting releases mu, which the I/O thread needs to record the host's answer.
    m_impl->cv.wait_for(lock, JOIN_TIMEOUT, [this] { return m_impl->join != t_impl::t_join::WAITING; });
    if (m_impl->join != t_impl::t_join::WELCOMED) {
      // Only a bad name and a player not accepted keep their own codes; other refusals become
      // NET_REFUSED. No answer in time gives NET_TIMED_OUT, and a lost connection NET_FAILED.
      result = m_impl->join == t_impl::t_join::REFUSED
                   ? (m_impl->refuse_reason == NET_BAD_NAME || m_impl->refuse_reason == NET_NOT_ACCEPTED
                          ? m_impl->refuse_reason
                          : NET_REFUSED)
               : m_impl->join == t_impl::t_join::WAITING ? NET_TIMED_OUT
                                                         : NET_FAILED;
      // The I/O thread may be using the connections, so they are only marked here and the wake
      // below lets it close them.
      for (auto& c : m_impl->conns) c->dead = true;
      m_impl->players.clear();
      m_impl->role = t_impl::t_role::NONE;
      m_impl->join = t_impl::t_join::IDLE;
      // Create events of a join that did not complete are not delivered.
      std::erase_if(m_impl->events, [](const t_net_event& e) { return e.kind == t_net_event_kind::CREATE_PLAYER; });
      m_impl->wake_io();
    }
    t_net_event e;
    e.kind = t_net_event_kind::CONNECT_COMPLETE;
    e.result = result;
    // Queued for failed joins too. The returns before the hello, such as a bad address or no TCP
    // connection, queue no event.
    m_impl->queue(std::move(e));
  }
  deliver();
  return result;
}

int32_t t_net_session::send(uint32_t to, const void* data, size_t size, uint32_t flags, uint32_t timeout_ms,
                            uint32_t* handle) {
  if (size > NET_MAX_FRAME - 16 || (size && !data)) return NET_BAD_ARGUMENT;
  std::unique_lock<std::mutex> lock(m_impl->mu);
  const bool host = m_impl->role == t_impl::t_role::HOST;
  if (!host && !(m_impl->role == t_impl::t_role::CLIENT && m_impl->join == t_impl::t_join::WELCOMED))
    return NET_NO_SESSION;
  if (to != NET_ALL_PLAYERS && !m_impl->players.count(to)) return NET_NO_PLAYER;
  auto p = std::make_shared<t_net_pending>();
  p->sync = (flags & NET_SEND_SYNC) != 0;
  p->handle = m_impl->new_handle();
  if (timeout_ms) {
    p->has_deadline = true;
    p->deadline = t_net_clock::now() + std::chrono::milliseconds(timeout_ms);
  }
  // Registered so that cancel_all and close can find the send, synchronous or not.
  m_impl->pending[p->handle] = p;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  t_net_frame frame;
  if (size) frame.data.assign(bytes, bytes + size);
  // The host writes straight to the players meant and names itself as the sender in `a`. A client
  // has only the host to write to, so its `a` names the recipient instead.
  if (host) {
    frame.type = NET_FRAME_RELAY;
    frame.a = m_impl->local;
    for (auto& c : m_impl->conns)
      if (c->player && !c->dead && (to == NET_ALL_PLAYERS || c->player == to)) m_impl->enqueue(*c, frame, p);
  } else if (to != m_impl->local) {
    frame.type = NET_FRAME_SEND;
    frame.a = to;
    frame.flags = static_cast<uint8_t>(flags & NET_SEND_NO_LOOPBACK);
    for (auto& c : m_impl->conns)
      if (!c->dead) m_impl->enqueue(*c, frame, p);
  }
  // The sender's own copy goes directly into the event queue and is not counted as a target.
  // NET_SEND_NO_LOOPBACK affects sends to all; one addressed to oneself arrives regardless.
  if ((to == NET_ALL_PLAYERS && !(flags & NET_SEND_NO_LOOPBACK)) || to == m_impl->local) {
    t_net_event e;
    e.kind = t_net_event_kind::RECEIVE;
    e.player = m_impl->local;
    e.data = frame.data;
    m_impl->queue(std::move(e));
  }
  // Nothing is left to wait for, as when a host without clients sends to all: zero targets count
  // as success.
  if (p->remaining == 0) m_impl->complete(*p, p->targets && p->failures == p->targets ? NET_FAILED : NET_OK);
  m_impl->wake_io();
  if (!p->sync) {
    if (handle) *handle = p->handle;
    // The completion may already be queued, but the handler runs only in deliver, so the caller
    // has the handle first.
    return NET_PENDING;
  }
  if (p->has_deadline) {
    // Timing out ends the wait, not the transfer: queued chunks stay and keep `p` alive through
    // their shared_ptr.
    if (!m_impl->cv.wait_until(lock, p->deadline, [&] { return p->done; })) m_impl->complete(*p, NET_TIMED_OUT);
  } else {
    m_impl->cv.wait(lock, [&] { return p->done; });
  }
  return p->result;
}

bool t_net_session::peer_name(uint32_t player, std::string* name) {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  auto it = m_impl->players.find(player);
  if (it == m_impl->players.end()) return false;
  if (name) *name = it->second;
  return true;
}

uint32_t t_net_session::local_player() {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  return m_impl->local;
}

uint32_t t_net_session::host_player() {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  // Until the welcome a client has no confirmed host, so the answer is 0.
  if (m_impl->role == t_impl::t_role::CLIENT && m_impl->join != t_impl::t_join::WELCOMED) return 0;
  return m_impl->role == t_impl::t_role::NONE ? 0 : m_impl->host_id;
}

void t_net_session::cancel_all() {
  std::lock_guard<std::mutex> lock(m_impl->mu);
  m_impl->finish_enum(NET_CANCELLED);
  std::vector<std::shared_ptr<t_net_pending>> all;
  // complete erases from `pending`, so the sends are copied first. The copies also keep each one
  // alive while it is being completed.
  for (auto& [h, p] : m_impl->pending) all.push_back(p);
  for (auto& p : all) m_impl->complete(*p, NET_CANCELLED);
}

void t_net_session::close() {
  {
    std::lock_guard<std::mutex> lock(m_impl->mu);
    m_impl->stop = true;
    m_impl->wake_io();
  }
  // Joined without mu, since the thread needs that lock to finish its round. Everything below can
  // then assume that no I/O is running.
  if (m_impl->io.joinable()) m_impl->io.join();
  std::lock_guard<std::mutex> lock(m_impl->mu);
  // Stops a deliver that is further up the stack, when a handler made this call.
  ++m_impl->epoch;
  for (auto& c : m_impl->conns) net_close_fd(c->fd);
  m_impl->conns.clear();
  net_close_fd(m_impl->listener);
  net_close_fd(m_impl->host_udp);
  m_impl->finish_enum(NET_CANCELLED);
  std::vector<std::shared_ptr<t_net_pending>> all;
  for (auto& [h, p] : m_impl->pending) all.push_back(p);
  for (auto& p : all) m_impl->complete(*p, NET_CANCELLED);
  // Drops the completions queued just above too, so a close is not followed by events of the old
  // session. Reserved names, the name rule, accepted names and keys remain for the next one.
  m_impl->events.clear();
  m_impl->players.clear();
  m_impl->role = t_impl::t_role::NONE;
  m_impl->join = t_impl::t_join::IDLE;
  m_impl->local = m_impl->host_id = 0;
  m_impl->stop = false;
}

size_t t_net_session::deliver() {
  std::deque<t_net_event> ready;
  uint64_t epoch = 0;
  {
    std::lock_guard<std::mutex> lock(m_impl->mu);
    // Takes the whole queue in one step, so handlers run without the lock and what they queue
    // waits for a later delivery.
    ready.swap(m_impl->events);
    epoch = m_impl->epoch;
  }
  size_t done = 0;
  try {
    // A handler may close the session: what was queued before the close is then dropped.
    for (; done < ready.size() && m_impl->epoch == epoch; ++done)
      if (m_impl->handler) m_impl->handler(ready[done]);
  } catch (...) {
    // A handler that throws leaves the events after its own for the next delivery.
    std::lock_guard<std::mutex> lock(m_impl->mu);
    // If the third of five events throws, `done` is 2: that event is used up, and the last two
    // return to the front, ahead of newer ones, to keep the order.
    m_impl->events.insert(m_impl->events.begin(), ready.begin() + static_cast<std::ptrdiff_t>(done + 1), ready.end());
    throw;
  }
  return done;
}

bool t_net_session::wait_event(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(m_impl->mu);
  // Only waits: true means that deliver has something to hand out, false that the time ran out.
  return m_impl->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !m_impl->events.empty(); });
}

}  // namespace plat
