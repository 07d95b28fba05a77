// Network area of the platform layer: peer sessions over TCP and UDP sockets.
//
// A session has one host and any number of clients, joined in a star: every client holds one TCP
// connection to the host, and the host relays what clients send to each other. The host stamps
// the sender of every relayed send from the connection it came in on, so a sender id never comes
// from a peer's bytes. Everything one sender sends arrives in the order it was sent. There is no
// host migration: when the host leaves, every player of the session is destroyed on each client.
//
// Addresses are URLs "tcp://host:port". An empty host means every interface when hosting and
// "look everywhere" when enumerating; a missing or zero port means the default port
// (net_default_port()), except that hosting on an explicit ":0" takes an ephemeral port.
//
// Wire protocol (all numbers little-endian):
//   TCP frames:  u32 length of what follows (1 .. NET_MAX_FRAME), u8 frame type, body:
//     NET_FRAME_HELLO       client -> host   u32 app id, u32 version, u8 n, n bytes player name,
//                                            u8 k (0 .. NET_MAX_KEY), k bytes join key
//     NET_FRAME_WELCOME     host -> client   u32 id given to the client, u32 id of the host
//     NET_FRAME_REFUSE      host -> client   u32 reason (a NET_ result)
//     NET_FRAME_PLAYER_ADD  host -> client   u32 id, u8 n, n bytes name
//     NET_FRAME_PLAYER_DEL  host -> client   u32 id
//     NET_FRAME_SEND        client -> host   u32 target id (0 = all), u8 send flags, data
//     NET_FRAME_RELAY       host -> client   u32 sender id, data
//   A joining client receives PLAYER_ADD for every player (itself included), then WELCOME.
//   Before its HELLO is taken, a connection may send one frame of at most NET_MAX_HELLO_FRAME
//   bytes, within NET_HELLO_TIMEOUT_MS; the host keeps at most NET_MAX_UNJOINED such connections
//   (a new one pushes out the oldest). A HELLO whose name is empty, reserved (reserve_name),
//   outside the host's name rule (set_name_rule) or already a player's is refused with
//   NET_BAD_NAME. A host that takes only some players (accept_only) refuses any other name, and
//   a name it asks a key of (ask_key) without that key, with NET_NOT_ACCEPTED. The host queues at most
//   NET_MAX_QUEUE_BYTES and NET_MAX_QUEUE_FRAMES of its own frames for one client; a client that does not take its
//   bytes past that is dropped, its player destroyed as if it had left. What it relays of other clients' sends counts
//   against their senders: once a client's sends queued for others pass NET_MAX_RELAY_BYTES, the host reads nothing
//   more from him until the others have taken them, so a flooding sender is held back and never gets a slower receiver
//   dropped. UDP enumeration, to the host's port:
//     query   u32 NET_ENUM_QUERY, u32 app id, u32 version, u64 nonce, zeros up to
//             NET_ENUM_QUERY_SIZE bytes (so that no answer is larger than its query)
//     answer  u32 NET_ENUM_ANSWER, u32 app id, u32 version, u64 nonce (echoed), u16 TCP port,
//             u8 n, n bytes session name, u8 flags (NET_ENUM_UNDER_WAY) (24 + n bytes)
//   Queries go to 127.0.0.1 and to the broadcast address (only to the named host when the
//   address has one); an answer counts only when it echoes the app id, version and nonce.
// A frame or datagram that breaks these rules is refused: a bad frame drops its connection.
//
// Threads: each session runs one I/O thread that only queues events. The events reach the
// session's handler on the thread that calls deliver(), and inside host() and connect() before
// they return. Every other call is made from that same thread.
//
// Environment: FERRUM_NET_PORT overrides the default port; FERRUM_NET_LOOPBACK=1 keeps every
// socket on 127.0.0.1 (hosts listen there only and enumeration sends no broadcast), for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Results of the network operations and of completion events.
enum : int32_t {
  NET_OK = 0,
  NET_PENDING = 1,  // an asynchronous operation was started; its completion comes as an event
  NET_FAILED = -1,  // a socket could not be made, bound, reached or written
  NET_TIMED_OUT = -2,
  NET_CANCELLED = -3,
  NET_REFUSED = -4,       // the host refused: another application or version, or a bad name
  NET_NO_PLAYER = -5,     // the target id is no player of the session
  NET_BAD_ARGUMENT = -6,  // bad address, name longer than NET_MAX_NAME, data too large
  NET_NO_SESSION = -7,    // not hosting or connected
  NET_BAD_NAME = -8,      // the host refused the player name: empty, reserved, against its rule or taken
  NET_NOT_ACCEPTED = -9,  // the host takes only the players of its game, each with his key
};

// Send flags.
enum : uint32_t {
  NET_SEND_SYNC = 0x01,         // returns once the bytes are handed to the sockets; no handle
  NET_SEND_GUARANTEED = 0x02,   // every send is delivered over TCP; kept for the callers' intent
  NET_SEND_NO_LOOPBACK = 0x04,  // a send to all players skips the sender itself
  NET_SEND_PRIORITY_HIGH = 0x08,
  NET_SEND_PRIORITY_LOW = 0x10,
};

inline constexpr uint32_t NET_ALL_PLAYERS = 0;
inline constexpr uint32_t NET_MAX_FRAME = 64u << 20;  // 64 MiB after the length word
inline constexpr size_t NET_MAX_NAME = 255;
inline constexpr size_t NET_MAX_KEY = 64;
// The largest HELLO after the length word: type, app id, version, name length and name, key
// length and key.
inline constexpr uint32_t NET_MAX_HELLO_FRAME = 1 + 9 + NET_MAX_NAME + 1 + NET_MAX_KEY;
inline constexpr uint32_t NET_HELLO_TIMEOUT_MS = 3000;
inline constexpr size_t NET_MAX_UNJOINED = 32;
inline constexpr size_t NET_MAX_QUEUE_BYTES = NET_MAX_FRAME + (16u << 20);
inline constexpr size_t NET_MAX_QUEUE_FRAMES = 65536;
// What one client's sends may hold queued for the others at the host before it reads no more
// from him (one frame past it at most, on each receiver).
inline constexpr size_t NET_MAX_RELAY_BYTES = 16u << 20;
// An enumeration query is padded to the largest answer: 24 bytes and the longest name.
inline constexpr size_t NET_ENUM_QUERY_SIZE = 24 + NET_MAX_NAME;
// The answer's flag of a host that takes only some players (accept_only): a game under way.
inline constexpr uint8_t NET_ENUM_UNDER_WAY = 1;
inline constexpr uint16_t NET_DEFAULT_PORT = 27431;
inline constexpr uint32_t NET_ENUM_QUERY = 0x51454E46;   // "FNEQ"
inline constexpr uint32_t NET_ENUM_ANSWER = 0x41454E46;  // "FNEA"

enum t_net_frame_type : uint8_t {
  NET_FRAME_HELLO = 1,
  NET_FRAME_WELCOME = 2,
  NET_FRAME_REFUSE = 3,
  NET_FRAME_PLAYER_ADD = 4,
  NET_FRAME_PLAYER_DEL = 5,
  NET_FRAME_SEND = 6,
  NET_FRAME_RELAY = 7,
};

enum class t_net_event_kind {
  CREATE_PLAYER,     // player, name (the local player too)
  DESTROY_PLAYER,    // player, name
  INDICATE_CONNECT,  // host: a client asks to join; name, result (NET_OK, or why it is refused)
  CONNECT_COMPLETE,  // client: result
  ENUM_RESPONSE,     // name = session name, address = the host's URL, under_way
  RECEIVE,           // player = sender, data
  SEND_COMPLETE,     // handle, result
  ASYNC_COMPLETE,    // an enumeration ended: handle, result
};

struct t_net_event {
  t_net_event_kind kind = t_net_event_kind::RECEIVE;
  uint32_t player = 0;
  uint32_t handle = 0;
  int32_t result = NET_OK;
  std::string name;
  std::string address;
  std::vector<uint8_t> data;
  bool under_way = false;  // ENUM_RESPONSE: the host's game is under way and takes no newcomer
};

using t_net_handler = std::function<void(const t_net_event&)>;
// A host's rule for the names clients may join under: true when the name may be taken.
using t_net_name_rule = bool (*)(std::string_view name);

// One decoded TCP frame, its fields checked against the frame type's layout.
struct t_net_frame {
  uint8_t type = 0;
  uint32_t a = 0;     // app id, given id, reason, player id, target or sender
  uint32_t b = 0;     // version, host id
  uint8_t flags = 0;  // send flags of NET_FRAME_SEND
  std::string name;   // player name of HELLO and PLAYER_ADD
  std::vector<uint8_t> data;
  std::string key;  // join key of HELLO
};

// Cuts a TCP byte stream into frames. feed() appends received bytes; next() returns 1 with a
// frame, 0 when more bytes are needed, -1 when the stream is bad (length out of range, unknown
// type, a body that does not match its type). After -1 the connection must be dropped.
class t_net_frame_decoder {
 public:
  void feed(const uint8_t* bytes, size_t size);
  int next(t_net_frame& frame);
  size_t buffered() const { return m_buffer.size() - m_start; }
  // The largest frame length taken (NET_MAX_FRAME unless lowered); a longer one is bad.
  void set_limit(uint32_t limit) { m_limit = limit; }

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_start = 0;
  uint32_t m_limit = NET_MAX_FRAME;
};

// Checks the body of one frame (the bytes after its type) and fills the frame's fields.
bool net_parse_frame(uint8_t type, const uint8_t* body, size_t size, t_net_frame& frame);
// The bytes of one frame, length word included.
std::vector<uint8_t> net_encode_frame(const t_net_frame& frame);

// Splits "tcp://host:port"; false when the text is no such URL or the port is out of range.
// A missing port is -1.
bool net_parse_url(const std::string& url, std::string* host, int32_t* port);
std::string net_make_url(const std::string& host, uint16_t port);

// FERRUM_NET_PORT when set to a valid port, else NET_DEFAULT_PORT.
uint16_t net_default_port();
// Whether FERRUM_NET_LOOPBACK is set to 1.
bool net_loopback_only();

// This machine's name: the host name up to its first '.', at most 16 bytes. Tests may set it;
// an empty text restores the real one.
std::string computer_name();
void set_computer_name(const std::string& name);

// A peer session, as host or client (enumeration may come first on a client).
class t_net_session {
 public:
  // The app id and version are sent with every query and join; peers of another app or version
  // are refused.
  t_net_session(t_net_handler handler, uint32_t app_id, uint32_t version);
  ~t_net_session();
  t_net_session(const t_net_session&) = delete;
  t_net_session& operator=(const t_net_session&) = delete;

  // Starts a session named after the local player, listening at the address. The URL actually
  // listened at goes to url_out. The local player's create event is delivered before it returns.
  int32_t host(const std::string& address, const std::string& name, std::string* url_out);
  // Host: a player name no client may join under (the caller's own words for groups).
  void reserve_name(const std::string& name);
  // Host: the rule every joining client's name must pass (null: any name not reserved or taken).
  // It is called on the I/O thread and must look at nothing but the name.
  void set_name_rule(t_net_name_rule rule);
  // Host: when the list is not empty, only clients of these names may join (a game under way
  // takes back the players it was started with and no one else). An empty list lifts it.
  void accept_only(std::vector<std::string> names);
  // Host: a client joining under this name must bring this key (connect's `key`), else he is
  // refused with NET_NOT_ACCEPTED; an empty key asks none. The key ties a seat to the computer
  // the host gave it to, not to whoever knows the player's name.
  void ask_key(const std::string& name, const std::string& key);
  // Looks for hosts at the address: count rounds of queries (-1: until cancelled or closed),
  // interval_ms apart (0: 500 ms). Answers arrive as ENUM_RESPONSE events; the end of the
  // enumeration as ASYNC_COMPLETE with the handle. NET_PENDING when started.
  int32_t enumerate(const std::string& address, int32_t count, uint32_t interval_ms, uint32_t* handle);
  // Joins the host at the URL as the named player; waits until the host welcomes or refuses it
  // and delivers the queued events (the create events of every player) before it returns.
  // A refusal returns the host's reason: NET_REFUSED (another app or version), NET_BAD_NAME or
  // NET_NOT_ACCEPTED. `key` is the join key the host may ask of this name (ask_key).
  int32_t connect(const std::string& url, const std::string& name, const std::string& key = {});
  // Sends to one player or to NET_ALL_PLAYERS. Without NET_SEND_SYNC: NET_PENDING and a handle,
  // whose send_complete event follows; a send not handed to the sockets within timeout_ms
  // (0: no limit) completes with NET_TIMED_OUT. With it: NET_OK once handed over.
  int32_t send(uint32_t to, const void* data, size_t size, uint32_t flags, uint32_t timeout_ms, uint32_t* handle);
  // The name of a player of the session.
  bool peer_name(uint32_t player, std::string* name);
  // The local player's id (0 before hosting or joining).
  uint32_t local_player();
  // The id of the session's host: the host's own id when hosting, the id the host's welcome
  // named when joined; 0 otherwise.
  uint32_t host_player();
  // Ends the enumeration and every pending send; their completions report NET_CANCELLED.
  void cancel_all();
  // Leaves the session (a host ends it) and stops the I/O thread; undelivered events are dropped.
  void close();
  // Hands every queued event to the handler on the calling thread. Returns how many.
  size_t deliver();
  // Waits up to timeout_ms for an event to be queued; true when one is waiting.
  bool wait_event(uint32_t timeout_ms);

  struct t_impl;

 private:
  std::unique_ptr<t_impl> m_impl;
};

}  // namespace plat
