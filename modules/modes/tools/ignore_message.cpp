/*
 * Answers 0 without reading either argument, so both may be null.
 */
#include "ignore_message.h"

int32_t ignore_message(h_object*, t_msg*) { return 0; }
