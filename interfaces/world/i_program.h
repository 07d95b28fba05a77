// The per-frame programs "i_program:physic" and "i_program:render": each runs one named group of
// its loop at a time. A caller names the group and enables the program (MSG_ENABLE): from then on
// the physics program ticks that group's members every window frame. Switching the physics
// program to PROGRAM_PHYSIC_MENU holds the physics scheduler, so the world stands still under a
// menu.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

inline constexpr const char* PROGRAM_PHYSIC_MAIN = "p_main";
inline constexpr const char* PROGRAM_RENDER_MAIN = "r_main";
inline constexpr const char* PROGRAM_PHYSIC_MENU = "p_ingame_menu";
inline constexpr const char* PROGRAM_RENDER_MENU = "r_ingame_menu";

class i_program : public h_object {
 public:
  using h_object::h_object;

  // 2: the current group's name into *out. 1 for a null out.
  virtual int32_t get_group(std::string* out) = 0;
  // 5: switches to the group; the one before is remembered for back. The second word is 0.
  // 1 for a null name.
  virtual int32_t set_group(const std::string* group, int32_t unused) = 0;
  // 6: back to the group before the last switch (nothing remembered: unchanged, 1).
  virtual int32_t back() = 0;
  // Whether the program runs (a program whose stream says so is never started).
  virtual bool is_started() = 0;
  // The current group's name.
  virtual const std::string& get_group() = 0;
};
