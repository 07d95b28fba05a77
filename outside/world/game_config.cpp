// The configuration file as the world's stand-ins take it (game_config.h).
#include "game_config.h"

#include <cmath>
#include <cstddef>

#include "h_pdfile.h"
#include "i_env.h"
#include "i_objman.h"
#include "kernel.h"

namespace outside {

namespace {

// The "_sound" keys: the volumes (0 to 1) and the switches, with the fields they fill.
struct t_volume_key {
  const char* key;
  float t_env_params::*field;
};
const t_volume_key VOLUMES[] = {
    {"music_vol", &t_env_params::music_volume},
    {"sfx_vol", &t_env_params::effects_volume},
    {"speech_vol", &t_env_params::speech_volume},
    {"global_vol", &t_env_params::master_volume},
};

struct t_switch_key {
  const char* key;
  uint32_t t_env_params::*field;
};
const t_switch_key SWITCHES[] = {
    {"no_sound", &t_env_params::sound_off},
    {"no_music", &t_env_params::music_off},
    {"use_hard_sound", &t_env_params::hardware_sound},
};

std::string ConfigPath(const std::string& data_folder) {
  std::string path = plat::native_path(data_folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + GAME_CONFIG_FILE;
}

bool ReadVideo(h_pdfile& file, uint32_t* width_out, uint32_t* height_out) {
  t_pd_handle block;
  std::string backbuffer;
  if (!file.FindBlock("_video", nullptr, &block) || !file.FindKeyIn(&block, "backbuffer", &backbuffer)) return false;
  uint32_t width = 0, height = 0;
  if (file.Scan(backbuffer, "u2", &width, &height) < 2) return false;
  if (width < 1 || width > MAX_DISPLAY_SIDE || height < 1 || height > MAX_DISPLAY_SIDE) return false;
  if (width_out) *width_out = width;
  if (height_out) *height_out = height;
  return true;
}

// The file of the data folder, loaded; false when there is none or it cannot be read.
bool LoadConfig(const std::string& data_folder, h_pdfile& file) {
  const std::string path = ConfigPath(data_folder);
  return plat::file_exists(path) && file.Load(path) != 0;
}

void ReadSound(h_pdfile& file, t_env_params& params) {
  t_pd_handle block;
  if (!file.FindBlock("_sound", nullptr, &block)) return;
  std::string value;
  for (const t_volume_key& k : VOLUMES) {
    float volume = -1.0f;
    if (!file.FindKeyIn(&block, k.key, &value) || !file.Convert(value, "f", &volume)) continue;
    if (std::isfinite(volume) && volume >= 0.0f && volume <= 1.0f) params.*k.field = volume;
  }
  // "true" and "false" are names the file's include of defs.pd gives.
  for (const t_switch_key& k : SWITCHES) {
    uint32_t on = 0;
    if (file.FindKeyIn(&block, k.key, &value) && file.Convert(value, "u", &on)) params.*k.field = on != 0 ? 1 : 0;
  }
}

}  // namespace

bool ApplyGameConfig(t_env_params& params) {
  h_pdfile file;
  if (!LoadConfig(params.data_folder, file)) return false;
  ReadSound(file, params);
  return true;
}

bool ReadConfiguredDisplay(const std::string& data_folder, uint32_t* width, uint32_t* height) {
  h_pdfile file;
  return LoadConfig(data_folder, file) && ReadVideo(file, width, height);
}

bool ConfiguredDisplay(i_objman* world, uint32_t* width, uint32_t* height) {
  h_object* found = nullptr;
  if (!world || world->FindObject("i_env:env", &found) != 0) return false;
  auto* env = dynamic_cast<i_env*>(found);
  const t_env_params* params = env ? env->get_params() : nullptr;
  return params && ReadConfiguredDisplay(params->data_folder, width, height);
}

}  // namespace outside
