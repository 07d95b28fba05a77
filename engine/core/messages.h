// The engine-wide message ids, object flags and link flags.
#pragma once

#include <cstdint>

enum t_msg_id : int32_t {
  MSG_FILE_FOUND = 0,
  MSG_CREATE = 1,
  MSG_DELETE = 2,
  MSG_RUN = 3,
  MSG_LINK = 4,
  MSG_SAVE = 5,
  MSG_EDIT = 6,
  MSG_DEFAULTS = 7,
  MSG_WINDOW = 8,
  MSG_TICK = 9,
  MSG_PROPS_OK = 10,
  // no message has id 11
  MSG_FRAME = 12,
  MSG_DEVICE_RESET = 13,
  MSG_DEVICE_LOST = 14,
  MSG_GET_PRIORITY = 15,
  MSG_GET_EDIT = 16,
  MSG_SET_EDIT = 17,
  MSG_ENABLE = 18,
  MSG_DISABLE = 19,
  MSG_NET_PACKET = 20,
  MSG_NET_SENT = 21,
  MSG_INPUT_ON = 22,
  MSG_INPUT_DATA = 23,
  MSG_SET_TARGET = 24,
  MSG_SET_MODE = 25,
  MSG_PACK_STATE = 26,
  MSG_UNPACK_STATE = 27,
  MSG_FORGET = 0x20000000,
};

// Result a handler returns to end the walk of its chain.
constexpr int32_t MSG_RESULT_STOP = 4;
// Result of h_object::Message when no handler is registered for the id.
constexpr int32_t MSG_RESULT_UNHANDLED = 3;

// Object flags, fixed at construction.
enum : uint32_t {
  OF_SINGLE = 1,     // one instance of the class at a time
  OF_CACHED = 2,     // written to program caches
  OF_TEMPORARY = 4,  // deleted right after creation
};

// Link flags.
enum : uint32_t {
  LF_CRITICAL = 1,  // the link must resolve on MSG_LINK
};
