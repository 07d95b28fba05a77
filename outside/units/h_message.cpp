// The in-game message service stand-in: it keeps the messages sent to it, logs each, and has the
// crew say the ones it has a phrase for. The phrase goes to the audio manager's crew speech
// (i_audioman::play_speech), whose queue speaks one phrase at a time: a new phrase waits for the
// one being spoken, and one asked for while three already wait is dropped.
#include "h_factory.h"
#include "i_audioman.h"
#include "i_message.h"
#include "i_objman.h"

namespace {

// The kind of the crew's and the player's messages.
constexpr uint32_t MESSAGE_CREW = 2;

// The variant character of the phrases whose file names carry one (the demo's files carry '1').
constexpr int32_t SPEECH_VARIANT = '1';

// A message id and the audio manager's speech phrase the crew says for it.
struct t_message_phrase {
  uint32_t id;
  int32_t phrase;
};

constexpr t_message_phrase MESSAGE_PHRASES[] = {
    {19, 19},  // the player destroyed a unit: "GotYou*"
    {20, 20},  // the player's shot hit: "TargetHit*"
    {24, 24},  // the crew's vehicle was hit: "Comm_Bitch*"
    {25, 25},  // ... and pierced: "Comm_Motherfuck*"
    {26, 26},  // ... and the armour held: "Comm_Damn*"
    {34, 88},  // the hatches were opened: "comm_hatchopen_*"
    {35, 89},  // the hatches were closed: "comm_hatchclose_*"
    {37, 7},   // the driver takes the ground too fast: "Comm_Slow*"
};

// The phrase for a crew message, -1 when the crew says nothing to it.
int32_t PhraseOf(const t_message_req& message) {
  if (message.kind != MESSAGE_CREW) return -1;
  for (const t_message_phrase& m : MESSAGE_PHRASES)
    if (m.id == message.id) return m.phrase;
  return -1;
}

class h_message final : public i_message {
 public:
  explicit h_message(t_create_ctx* ctx) : i_message(ctx->objman, "i_message:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t send(const t_message_req* message, int32_t word) override {
    if (!message) return 1;
    m_sent.push_back(*message);
    std::string line = "message: " + std::to_string(message->kind) + " " + std::to_string(message->id) + " (" +
                       std::to_string(word) + ")";
    const int32_t phrase = PhraseOf(*message);
    if (phrase >= 0) {
      // The audio manager is looked up each time: a world may run without one, or replace it.
      h_object* found = nullptr;
      auto* audio = GetOwner() && GetOwner()->FindObject("i_audioman:audioman", &found) == 0
                        ? dynamic_cast<i_audioman*>(found)
                        : nullptr;
      line += ": phrase " + std::to_string(phrase);
      if (!audio)
        line += ", no audio manager";
      else if (audio->play_speech(phrase, SPEECH_VARIANT) != 0)
        line += ", not spoken";
    }
    Log(line);
    return 0;
  }

  std::vector<t_message_req> sent() override { return m_sent; }

 private:
  std::vector<t_message_req> m_sent;
};

h_object* CreateMessage(t_create_ctx* ctx) { return new h_message(ctx); }

}  // namespace

REGISTER_CLASS("i_message", CreateMessage);
