// The configuration service "i_cfgmode:cfgmode": the game's configuration, section by section.
// Each operation returns 1 for a null pointer argument (doing nothing else), otherwise 0; every
// set operation rewrites the configuration file at once.
#pragma once

#include <cstdint>
#include <vector>

#include "h_object.h"
#include "t_config.h"

class i_cfgmode : public h_object {
 public:
  using h_object::h_object;

  virtual int32_t get_video(t_cfg_video* out) = 0;
  virtual int32_t set_video(const t_cfg_video* in) = 0;
  virtual int32_t get_effects(t_cfg_effects* out) = 0;
  virtual int32_t set_effects(const t_cfg_effects* in) = 0;
  virtual int32_t get_texture_groups(std::vector<t_texture_group>* out) = 0;
  virtual int32_t set_texture_groups(const std::vector<t_texture_group>* in) = 0;
  virtual int32_t get_sound(t_cfg_sound* out) = 0;
  virtual int32_t set_sound(const t_cfg_sound* in) = 0;
  // Every section given is delivered; 0 only when all six pointers are given.
  virtual int32_t get_config(t_cfg_video* video, t_cfg_effects* effects, std::vector<t_texture_group>* groups,
                             t_cfg_sound* sound, t_cfg_realism* realism, uint32_t* port) = 0;
  // Every section given is stored; the file is written (and 0 returned) only when all six are
  // given. A null port stores nothing more and returns 1 at once.
  virtual int32_t set_config(const t_cfg_video* video, const t_cfg_effects* effects,
                             const std::vector<t_texture_group>* groups, const t_cfg_sound* sound,
                             const t_cfg_realism* realism, const uint32_t* port) = 0;
  virtual int32_t get_display_modes(std::vector<t_display_mode>* out) = 0;
  virtual int32_t get_realism(t_cfg_realism* out) = 0;
  virtual int32_t set_realism(const t_cfg_realism* in) = 0;
  virtual int32_t get_port(uint32_t* out) = 0;
  virtual int32_t set_port(const uint32_t* in) = 0;
};
