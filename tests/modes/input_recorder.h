// A fake input object for the screens' tests: it hands the input as the real one does (the
// holder told by MSG_INPUT_ON, on and off), records its operations and sends key events.
#pragma once

#include <string>
#include <vector>

#include "i_keybinp.h"
#include "t_input_event.h"

class t_input_recorder final : public i_keybinp {
 public:
  explicit t_input_recorder(i_objman* man) : i_keybinp(man, "i_keybinp:keybinp", OF_CACHED) {}
  int32_t hand_input(h_object* object) override {
    calls.push_back("hand " + (object ? object->GetName() : std::string("nobody")));
    Change(object);
    return 0;
  }
  int32_t return_input(int32_t request) override {
    calls.push_back("return " + std::to_string(request));
    Change(nullptr);
    return 0;
  }
  int32_t set_cursor_mode(uint32_t mode) override {
    calls.push_back("cursor " + std::to_string(mode));
    return 0;
  }
  h_object* get_holder() override { return holder; }

  void Change(h_object* to) {
    if (holder) {
      t_msg_input_on off(0, this);
      holder->Message(MSG_INPUT_ON, &off);
    }
    holder = to;
    if (to) {
      t_msg_input_on on(1, this);
      to->Message(MSG_INPUT_ON, &on);
    }
  }
  void Key(h_object* to, uint32_t code, uint32_t flags = 0) {
    const t_input_event e{code, flags, 1.0f, 0};
    t_msg_input_data data(&e, 1, this);
    to->Message(MSG_INPUT_DATA, &data);
  }

  std::vector<std::string> calls;
  h_object* holder = nullptr;
};
