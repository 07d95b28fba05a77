// The in-game message service "i_message:message" (an outside service): player and crew messages.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"

// A message: its kind (units send 2, a crew or player message) and the message's id.
struct t_message_req {
  uint32_t kind = 0;
  uint32_t id = 0;
};

class i_message : public h_object {
 public:
  using h_object::h_object;

  // Shows the message; the word is the sender's (1 for the crew's remarks). 1 for a null record.
  virtual int32_t send(const t_message_req* message, int32_t word) = 0;

  // For tests: the messages sent, in order.
  virtual std::vector<t_message_req> sent() = 0;
};
