// The user-profile service "i_cfguser:cfguser": one player's profile at a time, read from and
// written to a profile file of the environment's data folder. A profile number N selects
// "user_" + N ("user_" alone for 100). Operations return 1 for a null pointer argument.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_controls.h"

class i_cfguser : public h_object {
 public:
  using h_object::h_object;

  // Reads the profile's file, then copies the user section out.
  virtual int32_t get_user(int32_t number, t_user_info* out) = 0;
  // Replaces the user section and writes the profile's file.
  virtual int32_t set_user(int32_t number, const t_user_info* in) = 0;
  virtual int32_t get_controls(int32_t number, t_controls* out) = 0;
  virtual int32_t set_controls(int32_t number, const t_controls* in) = 0;
  // Reads the file at the path; 0 only when both outputs are given.
  virtual int32_t load_profile(const std::string* path, t_user_info* user, t_controls* controls) = 0;
  virtual int32_t get_profile(int32_t number, t_user_info* user, t_controls* controls) = 0;
  // Writes the file at the path only when both sections are given (0); a given section is
  // stored in any case.
  virtual int32_t save_profile(const std::string* path, const t_user_info* user, const t_controls* controls) = 0;
  virtual int32_t set_profile(int32_t number, const t_user_info* user, const t_controls* controls) = 0;
};
