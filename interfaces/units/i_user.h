// The user object of a level ("i_user:user", or "i_user:" + a player's name in a network game):
// which vehicle the player sits in and where. It takes and gives t_msg_user (t_menu_records.h).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_user : public h_object {
 public:
  using h_object::h_object;

  // 8: the full name of the user's vehicle into *out (empty when none). 1 for a null out.
  virtual int32_t get_vehicle(std::string* out) = 0;
};
