// The configuration file as the world's stand-ins take it (game_config.h).
#include "game_config.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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

// The "_realism" switches and the environment's rules they set: a switch that is on sets the
// rule on, or off where the rule is the opposite (an engine that stalls is one that may stall).
struct t_rule_key {
  const char* key;
  uint32_t t_env_params::*field;
  bool inverted;
};
const t_rule_key RULES[] = {
    {"use_arm_normals", &t_env_params::impact_angle_model, false},
    {"god_mode", &t_env_params::god_mode, false},
    {"tracers_always", &t_env_params::all_tracers, false},
    {"inf_shells", &t_env_params::unlimited_ammo, false},
    {"inf_fuel", &t_env_params::unlimited_fuel, false},
    {"no_accum", &t_env_params::unlimited_charge, false},
    {"stop_engine", &t_env_params::engine_no_stall, true},
    {"iznos", &t_env_params::weapon_wear, false},
    {"knock_down", &t_env_params::crushing, false},
    {"collision_damage", &t_env_params::impulse_damage, false},
    {"our_global_damage", &t_env_params::user_integrity_loss, false},
};

// The "_realism" numbers, each taken only within its bounds.
struct t_factor_key {
  const char* key;
  float t_env_params::*field;
  float least, most;
};
const t_factor_key FACTORS[] = {
    {"our_tank_arm", &t_env_params::user_armour_factor, 0.01f, 100.0f},
    {"our_tank_firepow", &t_env_params::user_damage_factor, 0.01f, 100.0f},
    {"repcp_time", &t_env_params::track_repair_time, 0.0f, 86400.0f},
};

// The highest texture quality name ("q_highest").
constexpr uint32_t MOST_TEXTURE_QUALITY = 4;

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

void ReadRealism(h_pdfile& file, t_env_params& params) {
  t_pd_handle block;
  if (!file.FindBlock("_realism", nullptr, &block)) return;
  std::string value;
  for (const t_rule_key& k : RULES) {
    uint32_t on = 0;
    if (!file.FindKeyIn(&block, k.key, &value) || !file.Convert(value, "u", &on)) continue;
    params.*k.field = ((on != 0) != k.inverted) ? 1 : 0;
  }
  for (const t_factor_key& k : FACTORS) {
    float number = -1.0f;
    if (!file.FindKeyIn(&block, k.key, &value) || !file.Convert(value, "f", &number)) continue;
    if (std::isfinite(number) && number >= k.least && number <= k.most) params.*k.field = number;
  }
}

void ReadEffects(h_pdfile& file, t_env_params& params) {
  t_pd_handle block;
  if (!file.FindBlock("_effects", nullptr, &block)) return;
  std::string value;
  float quantity = -1.0f;
  if (file.FindKeyIn(&block, "particles", &value) && file.Convert(value, "f", &quantity) && std::isfinite(quantity) &&
      quantity >= 0.0f && quantity <= 1.0f)
    params.particle_quantity = quantity;
  uint32_t dust = 0;
  if (file.FindKeyIn(&block, "add_dust", &value) && file.Convert(value, "u", &dust))
    params.dust_marks = dust != 0 ? 1 : 0;
}

// The texture groups' lines (symbol, flags, quality, four formats, text): the lowest quality
// that a group sets (1 low to 4 highest) is the world's; groups of quality 0 (procedural) set none.
void ReadTextureQuality(h_pdfile& file, t_env_params& params) {
  t_pd_handle block;
  if (!file.FindBlock("i_texman:texman", nullptr, &block)) return;
  std::vector<std::string> lines;
  file.ReadStatements(&*block, &lines);
  uint32_t lowest = 0;
  for (const std::string& line : lines) {
    std::string symbol;
    uint32_t flags = 0, quality = 0;
    if (file.Scan(line, "su2", &symbol, &flags, &quality) < 3) continue;
    if (quality == 0 || quality > MOST_TEXTURE_QUALITY) continue;
    if (lowest == 0 || quality < lowest) lowest = quality;
  }
  params.texture_quality = lowest;
}

}  // namespace

uint32_t CreatedTextureSide(uint32_t side, uint32_t quality) {
  // Low a quarter, medium half, high and highest the whole side; never below 16 texels.
  const uint32_t shift = quality == 1 ? 2 : quality == 2 ? 1 : 0;
  return side >> shift >= 16 ? side >> shift : std::min<uint32_t>(side, 16);
}

bool ApplyGameConfig(t_env_params& params) {
  h_pdfile file;
  if (!LoadConfig(params.data_folder, file)) return false;
  ReadSound(file, params);
  ReadRealism(file, params);
  ReadEffects(file, params);
  ReadTextureQuality(file, params);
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
