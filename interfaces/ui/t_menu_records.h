// Edit records the main menu exchanges with the objects of the worlds it saves and starts
// (MSG_GET_EDIT fills a record, MSG_SET_EDIT takes one over). Each record's size word is the
// size of its own type: a receiver handed another size answers 1 and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "t_msg.h"

// The notebook's record ("i_notebook:notebook"): its six parameters.
struct t_msg_notebook : t_msg {
  std::string notebook_texture;  // "Notebook texture": the sprite atlas of its page
  std::string effect_name;       // "Effect name"
  std::string technique_name;    // "Technique name"
  // "Notebook mode": 1 when a level was handed over and "start" may run it, 0 for none.
  uint32_t notebook_mode = 0;
  std::string menu_cache;   // "Menu cache": the program cache "menu" returns to
  std::string level_cache;  // "Level cache": the program cache "start" runs

  explicit t_msg_notebook(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_notebook)) {}
};
