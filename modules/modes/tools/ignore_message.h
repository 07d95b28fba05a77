// A message handler that does nothing: classes enter it in their handler tables for messages
// they accept without acting on them (MSG_LINK among others).
#pragma once

#include <cstdint>

class h_object;
struct t_msg;

// Answers 0 and does nothing.
int32_t ignore_message(h_object* object, t_msg* msg);
