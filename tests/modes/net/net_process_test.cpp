// Two host processes, each a world with the network session service and a probe: the client's
// packet reaches the host's probe over a loopback session, and both worlds end normally.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "h_objman.h"
#include "host_fixture.h"
#include "loopback.h"
#include "t_bin_reader.h"
#include "world_objects.h"

namespace {

h_object* Create(i_objman& man, const std::string& spec, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_msg_create c(spec, nullptr, bytes ? &reader : nullptr, 1);
  return man.Message(MSG_CREATE, &c) == 0 ? c.created : nullptr;
}

// A game folder whose world runs in real time for at most 30 seconds.
std::string MakeWorld(const std::string& probe) {
  const std::string game = test_support::make_temp_dir("game"), bin = game + "/bin";
  test_support::copy_file(CORE_BIN_DIR "/modes.so", bin + "/modes.so");
  test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
  test_support::copy_file(CORE_TEST_BIN_DIR "/testnet.so", bin + "/testnet.so");
  h_objman man("", bin);
  const std::string window_bytes = test_support::window_record(0.025f, 0, 30.0f, 1, "net");
  for (const char* spec :
       {"i_physprior:physprior", "i_timer:timer", "i_resman:resman", "i_netclientmenu:netclientmenu"})
    EXPECT_NE(Create(man, spec), nullptr) << spec;
  EXPECT_NE(Create(man, "i_window:window", &window_bytes), nullptr);
  EXPECT_NE(Create(man, "i_netprobe:" + probe), nullptr);
  EXPECT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  return game;
}

TEST(NetProcess, ClientPacketReachesTheHostsProbe) {
  setenv("FERRUM_NET_LOOPBACK", "1", 1);
  setenv("FERRUM_NET_PORT", std::to_string(test_support::free_port()).c_str(), 1);
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  const std::string host_game = MakeWorld("host"), client_game = MakeWorld("client");
  const std::vector<std::string> args{"i_startmode:startmode, bin,-p:world.ca"};
  // Each host has its own start-up lock, so that both run at once.
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  const pid_t host = StartHost(args, host_game, host_game + "/err.txt");
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  const pid_t client = StartHost(args, client_game, client_game + "/err.txt");
  const int client_status = WaitHost(client, 60000), host_status = WaitHost(host, 60000);
  unsetenv("FERRUM_NET_PORT");
  EXPECT_EQ(client_status, 0) << test_support::read_file(client_game + "/err.txt");
  EXPECT_EQ(host_status, 0) << test_support::read_file(host_game + "/err.txt");
  EXPECT_EQ(test_support::read_file(client_game + "/client.result"), "sent");
  std::string payload(272, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i);
  EXPECT_EQ(test_support::read_file(host_game + "/received.bin"), payload);
  EXPECT_NE(test_support::read_file(host_game + "/sender.txt").find("_beta"), std::string::npos);
  EXPECT_EQ(test_support::read_file(host_game + "/host.result"), "");
}

}  // namespace
