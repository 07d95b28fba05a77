// Peers of the network tests: sessions whose events are recorded, and a raw socket that speaks
// the frame format by hand, as a hostile peer would.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net.h"

namespace net_test {

using namespace plat;

inline constexpr uint32_t APP = 0x7E57A991;

// One peer: a session whose events are recorded, each with whether it arrived on the test's thread.
struct t_peer {
  explicit t_peer(uint32_t app = APP, uint32_t version = 1)
      : session([this](const t_net_event& e) { Record(e); }, app, version) {}

  void Record(const t_net_event& e) {
    if (std::this_thread::get_id() != owner) off_thread = true;
    events.push_back(e);
  }
  size_t Count(t_net_event_kind kind) const {
    size_t n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
  }
  std::vector<t_net_event> Of(t_net_event_kind kind) const {
    std::vector<t_net_event> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  std::thread::id owner = std::this_thread::get_id();
  bool off_thread = false;
  std::vector<t_net_event> events;
  t_net_session session;
};

// Delivers the events of every peer until the condition holds (10 s at most).
inline bool PumpUntil(std::vector<t_peer*> peers, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    peers.front()->session.wait_event(5);
    for (t_peer* p : peers) p->session.deliver();
  }
  return true;
}

// The same for a transfer of many bytes: it fails only when the condition does not hold and the
// progress count has stood still for 10 s, so a busy machine that moves the bytes slowly still
// passes and a transfer that stopped still fails.
inline bool PumpWhileMoving(std::vector<t_peer*> peers, const std::function<bool()>& done,
                            const std::function<size_t()>& progress) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t seen = progress();
  while (!done()) {
    const size_t now = progress();
    if (now != seen) {
      seen = now;
      until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    }
    if (std::chrono::steady_clock::now() > until) return false;
    peers.front()->session.wait_event(5);
    for (t_peer* p : peers) p->session.deliver();
  }
  return true;
}

class NetSession : public ::testing::Test {
 protected:
  void SetUp() override { setenv("FERRUM_NET_LOOPBACK", "1", 1); }
};

// A raw socket that speaks the frame format by hand.
struct t_raw {
  explicit t_raw(const std::string& url) {
    std::string h;
    int32_t port = 0;
    net_parse_url(url, &h, &port);
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~t_raw() { ::close(fd); }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // True when the peer has closed the connection within the time.
  bool Closed(int seconds = 1) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
  int fd = -1;
  bool ok = false;
};

// The HELLO a client of the tests' app sends.
inline std::vector<uint8_t> Hello(const std::string& name) {
  t_net_frame hello;
  hello.type = NET_FRAME_HELLO;
  hello.a = APP;
  hello.b = 1;
  hello.name = name;
  return net_encode_frame(hello);
}

}  // namespace net_test
