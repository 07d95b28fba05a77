// The input records an input object hands the object that holds the input: MSG_INPUT_ON when the
// input is handed over or taken away, MSG_INPUT_DATA with the records of what the user did.
#pragma once

#include <cstdint>

#include "t_msg.h"

class h_object;

// Flags of an input record.
enum : uint32_t {
  IE_RELEASED = 0x400000,  // the key or button was released (absent: pressed)
  IE_AXIS = 0x2000000,     // a cursor axis: code 1 carries x, code 2 y, code 3 wheel notches, in value
};

// Codes of an input record beside the keys' virtual-key codes.
enum : uint32_t {
  IE_CODE_BUTTON_LEFT = 1,  // without IE_AXIS: the button that clicks
  IE_CODE_BUTTON_RIGHT = 2,
  IE_CODE_AXIS_X = 1,  // with IE_AXIS
  IE_CODE_AXIS_Y = 2,
  IE_CODE_WHEEL = 3,
};

// One record: four 32-bit words.
struct t_input_event {
  uint32_t code = 0;
  uint32_t flags = 0;
  float value = 0.0f;
  uint32_t reserved = 0;  // not read
};
static_assert(sizeof(t_input_event) == 16);

// The most records a holder takes from one MSG_INPUT_DATA: records come from another object, so
// a larger count is cut to this many.
inline constexpr uint32_t INPUT_EVENTS_MAX = 4096;

// Argument of MSG_INPUT_ON: flag non-zero hands the input to the receiver, zero takes it away;
// object is the input object that does it.
struct t_msg_input_on : t_msg {
  uint32_t flag = 0;
  h_object* object = nullptr;
  t_msg_input_on(uint32_t flag_, h_object* object_, h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_msg_input_on)), flag(flag_), object(object_) {}
};

// Argument of MSG_INPUT_DATA: count records at events, each event_size bytes (16 for
// t_input_event). The records are valid only during the Message call.
struct t_msg_input_data : t_msg {
  uint32_t unused = 0;
  const t_input_event* events = nullptr;
  uint32_t count = 0;
  uint32_t event_size = sizeof(t_input_event);
  t_msg_input_data(const t_input_event* events_, uint32_t count_, h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_msg_input_data)), events(events_), count(count_) {}
};

// The records of a MSG_INPUT_DATA that a holder may take: none unless the record is a
// t_msg_input_data whose event size is that of t_input_event and whose pointer is set; at most
// INPUT_EVENTS_MAX of them. Returns the count and sets *events.
inline uint32_t TakeInputEvents(t_msg* msg, const t_input_event** events) {
  *events = nullptr;
  t_msg_input_data* data = AsRecord<t_msg_input_data>(msg);
  if (!data || data->event_size != sizeof(t_input_event) || !data->events) return 0;
  *events = data->events;
  return data->count > INPUT_EVENTS_MAX ? INPUT_EVENTS_MAX : data->count;
}
