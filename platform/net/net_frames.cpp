// The network layer's frame format, URLs and machine name (see net.h).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "byte_order.h"
#include "net.h"

namespace plat {

namespace {

// Turns the session's frames into bytes and back, and handles its URLs, default port and machine
// name. Received bytes go through the decoder's feed() into one buffer, and next() cuts whole
// frames from it and has net_parse_frame check each body. net_encode_frame writes the same
// layouts, so a change to one must be matched in the other. Apart from the machine name, which a
// mutex guards, nothing here is shared between threads, so a decoder needs a single user at a
// time.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

// Guards g_computer_name, which is read and set under it.
std::mutex g_name_lock;
std::string g_computer_name;  // set by tests; empty: the real one

}  // namespace

// On false the frame may be partly filled, so its fields count only after true.
bool net_parse_frame(uint8_t type, const uint8_t* body, size_t size, t_net_frame& frame) {
  frame = t_net_frame{};
  frame.type = type;
  switch (type) {
    case NET_FRAME_HELLO: {
      // Makes body[8], the name length, readable; the next size check does the same for the key
      // length behind the name.
      if (size < 9) return false;
      frame.a = LoadLe32(body);
      frame.b = LoadLe32(body + 4);
      const size_t n = body[8];
      if (size < 10 + n) return false;
      const size_t k = body[9 + n];
      // The size must match exactly, so trailing bytes are refused too. A 3-byte name and no key
      // make 13 bytes, with the key length at body[12].
      if (k > NET_MAX_KEY || size != 10 + n + k) return false;
      frame.name.assign(reinterpret_cast<const char*>(body + 9), n);
      frame.key.assign(reinterpret_cast<const char*>(body + 10 + n), k);
      return true;
    }
    case NET_FRAME_WELCOME:
      if (size != 8) return false;
      frame.a = LoadLe32(body);
      frame.b = LoadLe32(body + 4);
      // Id 0 stands for all players in a send, so it can't name a player here, nor in PLAYER_ADD
      // or RELAY.
      return frame.a != 0 && frame.b != 0;
    case NET_FRAME_REFUSE:
    case NET_FRAME_PLAYER_DEL:
      if (size != 4) return false;
      frame.a = LoadLe32(body);
      return true;
    case NET_FRAME_PLAYER_ADD: {
      if (size < 5) return false;
      frame.a = LoadLe32(body);
      const size_t n = body[4];
      if (size != 5 + n || frame.a == 0) return false;
      frame.name.assign(reinterpret_cast<const char*>(body + 5), n);
      return true;
    }
    case NET_FRAME_SEND:
      if (size < 5) return false;
      frame.a = LoadLe32(body);
      frame.flags = body[4];
      frame.data.assign(body + 5, body + size);
      return true;
    case NET_FRAME_RELAY:
      if (size < 4) return false;
      frame.a = LoadLe32(body);
      frame.data.assign(body + 4, body + size);
      return frame.a != 0;
    default: return false;
  }
}

// Names and keys over their limits are cut, not refused, since each length must fit its single
// byte.
std::vector<uint8_t> net_encode_frame(const t_net_frame& frame) {
  std::vector<uint8_t> out;
  out.reserve(16 + frame.name.size() + frame.data.size());
  put32(out, 0);  // the length, filled in below
  out.push_back(frame.type);
  const size_t name = frame.name.size() > NET_MAX_NAME ? NET_MAX_NAME : frame.name.size();
  const size_t key = frame.key.size() > NET_MAX_KEY ? NET_MAX_KEY : frame.key.size();
  switch (frame.type) {
    case NET_FRAME_HELLO:
      put32(out, frame.a);
      put32(out, frame.b);
      out.push_back(static_cast<uint8_t>(name));
      out.insert(out.end(), frame.name.begin(), frame.name.begin() + static_cast<std::ptrdiff_t>(name));
      out.push_back(static_cast<uint8_t>(key));
      out.insert(out.end(), frame.key.begin(), frame.key.begin() + static_cast<std::ptrdiff_t>(key));
      break;
    case NET_FRAME_WELCOME:
      put32(out, frame.a);
      put32(out, frame.b);
      break;
    case NET_FRAME_REFUSE:
    case NET_FRAME_PLAYER_DEL: put32(out, frame.a); break;
    case NET_FRAME_PLAYER_ADD:
      put32(out, frame.a);
      out.push_back(static_cast<uint8_t>(name));
      out.insert(out.end(), frame.name.begin(), frame.name.begin() + static_cast<std::ptrdiff_t>(name));
      break;
    case NET_FRAME_SEND:
      put32(out, frame.a);
      out.push_back(frame.flags);
      out.insert(out.end(), frame.data.begin(), frame.data.end());
      break;
    case NET_FRAME_RELAY:
      put32(out, frame.a);
      out.insert(out.end(), frame.data.begin(), frame.data.end());
      break;
    default: break;
  }
  // The length counts the type byte but not itself: a WELCOME is 13 bytes in all and carries 9.
  const uint32_t length = static_cast<uint32_t>(out.size() - 4);
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

void t_net_frame_decoder::feed(const uint8_t* bytes, size_t size) {
  // When everything was consumed the buffer restarts at no copying cost; otherwise the unread tail
  // stays in front of the new bytes.
  if (m_start > 0 && m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  }
  if (size) m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

int t_net_frame_decoder::next(t_net_frame& frame) {
  const size_t have = m_buffer.size() - m_start;
  if (have < 4) return 0;
  const uint64_t length = LoadLe32(m_buffer.data() + m_start);
  // Checked before waiting for the body, so an oversized frame is refused from its first four
  // bytes instead of being buffered.
  if (length < 1 || length > m_limit) return -1;
  if (have - 4 < length) return 0;
  const uint8_t* p = m_buffer.data() + m_start + 4;
  // m_start stays put on failure, so a bad frame is never skipped and another call meets it again.
  if (!net_parse_frame(p[0], p + 1, static_cast<size_t>(length - 1), frame)) return -1;
  m_start += 4 + static_cast<size_t>(length);
  // Keep the buffer from growing without end: drop what was consumed once it is most of it.
  if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    m_start = 0;
  }
  return 1;
}

bool net_parse_url(const std::string& url, std::string* host, int32_t* port) {
  static const char SCHEME[] = "tcp://";
  if (url.compare(0, sizeof SCHEME - 1, SCHEME) != 0) return false;
  std::string rest = url.substr(sizeof SCHEME - 1);
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    // One trailing slash is allowed, but no path after it.
    if (slash + 1 != rest.size()) return false;
    rest.pop_back();
  }
  std::string h = rest;
  int32_t p = -1;
  const size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    h = rest.substr(0, colon);
    const std::string digits = rest.substr(colon + 1);
    // Five digits at most keep p within 99999, so it can't overflow before the range check.
    if (digits.empty() || digits.size() > 5) return false;
    p = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      p = p * 10 + (c - '0');
    }
    if (p > 65535) return false;
  }
  // The split was at the last colon, so an earlier one is still in the host and is refused here.
  // An empty host passes.
  if (h.find_first_of(":/ \t") != std::string::npos) return false;
  if (host) *host = h;
  if (port) *port = p;
  return true;
}

std::string net_make_url(const std::string& host, uint16_t port) {
  return "tcp://" + host + ":" + std::to_string(port);
}

uint16_t net_default_port() {
  if (const char* text = std::getenv("FERRUM_NET_PORT")) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    // Empty text, trailing characters, 0 and values above 65535 all fall back to the default.
    if (end != text && *end == '\0' && v > 0 && v <= 65535) return static_cast<uint16_t>(v);
  }
  return NET_DEFAULT_PORT;
}

bool net_loopback_only() {
  const char* text = std::getenv("FERRUM_NET_LOOPBACK");
  return text && std::strcmp(text, "1") == 0;
}

std::string computer_name() {
  {
    std::lock_guard<std::mutex> lock(g_name_lock);
    if (!g_computer_name.empty()) return g_computer_name;
  }
  char buffer[256] = {};
  // The zeroed last byte is kept out of the call, so even a truncated name ends in a null. Failure
  // gives an empty name.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  std::string name(buffer);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() > 16) name.resize(16);
  return name;
}

void set_computer_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_name_lock);
  // Only the length is cut, so a set name keeps its dots.
  g_computer_name = name.size() > 16 ? name.substr(0, 16) : name;
}

}  // namespace plat
