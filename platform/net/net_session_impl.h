// The state of a peer session, shared by its calls (net_session.cpp) and its I/O thread
// (net_io.cpp). Everything here is guarded by `mu`.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net.h"

namespace plat {

using t_net_clock = std::chrono::steady_clock;

// One send on its way: complete when every connection it was queued on has taken its bytes.
struct t_net_pending {
  uint32_t handle = 0;
  int remaining = 0;  // connections still to take the bytes
  int targets = 0;
  int failures = 0;  // connections lost before taking them
  bool sync = false;
  bool done = false;
  int32_t result = NET_OK;
  bool has_deadline = false;
  t_net_clock::time_point deadline;
};

struct t_net_chunk {
  std::vector<uint8_t> bytes;
  std::shared_ptr<t_net_pending> pending;  // null for the layer's own frames
  uint32_t relayed_for = 0;                // host: the client whose send this relays, else 0
};

struct t_net_conn {
  int fd = -1;
  uint32_t player = 0;  // 0 until the host has welcomed it
  t_net_frame_decoder in;
  std::deque<t_net_chunk> out;
  size_t out_bytes = 0;  // bytes queued in `out`
  // Host: the part of `out` that relays other clients' sends; they count against their senders'
  // bound, not against this client's.
  size_t relay_bytes = 0;
  size_t relay_frames = 0;
  size_t out_pos = 0;  // bytes of the first chunk already written
  t_net_clock::time_point opened = t_net_clock::now();
  bool close_after_flush = false;
  bool dead = false;  // to be closed by the I/O thread, without further events
};

struct t_net_session::t_impl {
  enum class t_role { NONE, HOST, CLIENT };
  enum class t_join { IDLE, WAITING, WELCOMED, REFUSED, LOST };

  t_net_handler handler;
  uint32_t app_id = 0;
  uint32_t version = 0;

  std::mutex mu;
  std::condition_variable cv;
  std::thread io;
  bool stop = false;
  uint64_t epoch = 0;  // raised by every close: a delivery stops when its session was closed
  int wake[2] = {-1, -1};

  t_role role = t_role::NONE;
  t_join join = t_join::IDLE;
  int32_t refuse_reason = NET_OK;
  int listener = -1;
  int host_udp = -1;
  uint16_t port = 0;
  std::string session_name;
  uint32_t local = 0;
  uint32_t host_id = 0;
  uint32_t last_id = 0;
  std::map<uint32_t, std::string> players;
  std::vector<std::string> reserved;               // host: names no client may take
  t_net_name_rule name_rule = nullptr;             // host: what a client's name must pass
  std::vector<std::string> accepted;               // host: when not empty, the only names taken
  std::map<std::string, std::string> keys;         // host: the key a name must bring
  t_net_clock::time_point accept_resumes;          // host: no accept before (out of descriptors)
  std::vector<std::unique_ptr<t_net_conn>> conns;  // host: its clients; client: the host
  std::map<uint32_t, size_t> relay_queued;         // host: bytes of each client's sends queued for others

  // Enumeration.
  int enum_fd = -1;
  uint32_t enum_handle = 0;
  uint64_t enum_nonce = 0;
  int32_t enum_left = 0;
  uint32_t enum_interval = 500;
  std::vector<sockaddr_in> enum_targets;
  t_net_clock::time_point enum_next;

  uint32_t next_handle = 1;
  std::map<uint32_t, std::shared_ptr<t_net_pending>> pending;
  std::deque<t_net_event> events;

  // All with mu held.
  void queue(t_net_event event);
  void start_io();
  void wake_io();
  uint32_t new_handle();
  // Queues a frame on the connection; `relayed_for` names the client whose send it relays.
  void enqueue(t_net_conn& conn, const t_net_frame& frame, const std::shared_ptr<t_net_pending>& pending,
               uint32_t relayed_for = 0);
  // Takes the first chunk off the connection's queue (written, dropped or lost).
  void pop_chunk(t_net_conn& conn, bool failed);
  // Host: whether a client's sends queued for others are at their bound: nothing more is read
  // from him until they are taken.
  bool relay_held(const t_net_conn& conn) const;
  void complete(t_net_pending& pending, int32_t result);
  void chunk_taken(t_net_chunk& chunk, bool failed);
  void finish_enum(int32_t result);
  t_net_conn* conn_of(uint32_t player);

  // The I/O thread (net_io.cpp).
  void run();
  void accept_clients();
  void answer_queries();
  void read_answers();
  void send_queries();
  void read_conn(t_net_conn& conn);
  // Handles the frames buffered in the connection's decoder; `ended` when its stream has ended.
  void handle_input(t_net_conn& conn, bool ended);
  void expire_handshakes();
  // Whether a joining client may not take the name: empty, reserved, against the rule or taken.
  bool name_refused(const std::string& name) const;
  // Whether a host that takes only some players does not take this one: another name, or not
  // the key asked of the name.
  bool not_accepted(const std::string& name, const std::string& key) const;
  void write_conn(t_net_conn& conn);
  bool on_host_frame(t_net_conn& conn, t_net_frame& frame);
  bool on_client_frame(t_net_conn& conn, t_net_frame& frame);
  void lose_conn(t_net_conn& conn);
  void expire_sends();
  void reap();
};

// Socket helpers shared by the two halves.
bool net_resolve(const std::string& host, uint16_t port, sockaddr_in* out);
void net_close_fd(int& fd);

}  // namespace plat
