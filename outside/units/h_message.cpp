// The in-game message service stand-in: it keeps the messages sent to it and logs each.
#include "h_factory.h"
#include "i_message.h"

namespace {

class h_message final : public i_message {
 public:
  explicit h_message(t_create_ctx* ctx) : i_message(ctx->objman, "i_message:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t send(const t_message_req* message, int32_t word) override {
    if (!message) return 1;
    m_sent.push_back(*message);
    Log("message: " + std::to_string(message->kind) + " " + std::to_string(message->id) + " (" + std::to_string(word) +
        ")");
    return 0;
  }

  std::vector<t_message_req> sent() override { return m_sent; }

 private:
  std::vector<t_message_req> m_sent;
};

h_object* CreateMessage(t_create_ctx* ctx) { return new h_message(ctx); }

}  // namespace

REGISTER_CLASS("i_message", CreateMessage);
