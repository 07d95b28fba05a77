// Test module "testnet": i_netprobe drives the network session service of its world from its
// physics ticks. Instance "host" hosts a session ("alpha") and writes the first object packet it
// receives to "received.bin" (and its sender to "sender.txt"), then closes the window. Instance
// "client" looks for hosts ("beta"), joins the first one found, sends 272 bytes to
// "i_netprobe:host" on every other player, writes "sent.txt" and closes the window a little later.
#include <cstdio>
#include <list>
#include <string>

#include "h_factory.h"
#include "i_netclientmenu.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_window.h"
#include "streams.h"
#include "t_field_list.h"

namespace {

void WriteText(const char* file, const std::string& bytes) {
  if (FILE* f = std::fopen(file, "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

class h_netprobe final : public h_object {
 public:
  explicit h_netprobe(t_create_ctx* ctx) : h_object(ctx->objman, "i_netprobe:" + ctx->instance, OF_CACHED) {
    m_host = ctx->instance == "host";
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_netprobe::OnLink), 0},
        {MSG_TICK, Handler(&h_netprobe::OnTick), 0},
        {MSG_NET_PACKET, Handler(&h_netprobe::OnPacket), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_net_name, &m_net, LF_CRITICAL),
        Link(m_physprior_name, &m_physprior, LF_CRITICAL),
        Link(m_window_name, &m_window, LF_CRITICAL),
    };
    AddLinks(links, std::size(links));
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_net_name, &m_physprior_name, &m_window_name}); }

  int32_t OnLink(t_msg*) {
    const std::string group = "netprobe";
    m_physprior->add_group(&group);
    m_owner->AddToGroup(this, group.c_str());
    return 0;
  }

  int32_t OnTick(t_msg*) {
    ++m_ticks;
    if (m_host) {
      std::string name;
      if (m_ticks == 1 && m_net->make_host("alpha", &name) != 0) Close("host failed");
      return 0;
    }
    if (m_ticks == 1) {
      if (m_net->start_enum("beta") != 0) Close("enum failed");
      return 0;
    }
    if (!m_joined) {
      std::list<std::string> hosts;
      m_net->list_hosts(&hosts);
      if (!hosts.empty()) {
        if (m_net->connect(hosts.front(), "beta") != 0) return Close("connect failed");
        m_joined = true;
      }
      return 0;
    }
    if (!m_sent_tick && m_net->get_player_count() == 2) {
      std::string payload(272, '\0');
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i);
      const std::string object = "i_netprobe:host";
      m_net->send(nullptr, &object, payload.data(), 272, NETSEND_GUARANTEED | NETSEND_NOLOOPBACK, 0.0f, nullptr);
      m_sent_tick = m_ticks;
    }
    if (m_sent_tick && m_ticks == m_sent_tick + 20) Close("sent");
    return 0;
  }

  int32_t OnPacket(t_msg* msg) {
    auto* p = AsRecord<t_msg_net_packet>(msg);
    if (!p || !m_host) return 1;
    WriteText("received.bin", std::string(reinterpret_cast<const char*>(p->data), p->data_size));
    WriteText("sender.txt", p->sender_name);
    m_window->post(WINDOW_MSG_CLOSE, 0, 0);
    return 0;
  }

  int32_t Close(const std::string& what) {
    WriteText(m_host ? "host.result" : "client.result", what);
    m_window->post(WINDOW_MSG_CLOSE, 0, 0);
    return 0;
  }

 private:
  bool m_host = false;
  bool m_joined = false;
  uint32_t m_ticks = 0;
  uint32_t m_sent_tick = 0;
  std::string m_net_name = "i_netclientmenu:netclientmenu";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_window_name = "i_window:window";
  i_netclientmenu* m_net = nullptr;
  i_physprior* m_physprior = nullptr;
  i_window* m_window = nullptr;
};

h_object* Create(t_create_ctx* ctx) { return new h_netprobe(ctx); }

}  // namespace

REGISTER_CLASS("i_netprobe", Create);
