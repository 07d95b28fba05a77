// The game's configuration as the configuration service keeps it and the main menu exchanges it,
// section by section, and the value-to-text functions the two share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Video settings: "u" words are unsigned, yes/no words hold 0 or 1.
struct t_cfg_video {
  uint32_t video_card = 0;  // index into the adapter description list
  uint32_t width = 1024;
  uint32_t height = 768;
  uint32_t refresh = 0;            // Hz, 0: the adapter's default
  uint32_t format = 23;            // back-buffer surface format (R5G6B5)
  uint32_t depth_buffer = 75;      // depth-stencil format (D24S8)
  uint32_t vertex_processing = 0;  // 0 software, 1 hardware
  float gamma = 0.46f;
  uint32_t gamma_flag = 1;
  uint32_t aa_type = 0;     // index into the offered antialiasing choices
  uint32_t aa_quality = 2;  // 0 to 16
  uint32_t managed = 1;
  uint32_t compressed = 1;
};

struct t_cfg_effects {
  uint32_t tracks = 0;
  uint32_t horizont = 2048;
  uint32_t tree_shadows = 0;
  uint32_t dyn_shadows = 0;
  uint32_t shadow_dist = 0;
  uint32_t pillar_dist = 0;
  uint32_t lod1_dist = 0;
  uint32_t lod2_dist = 0;
  uint32_t lens_flares = 0;
  uint32_t grass_dist = 0;
  uint32_t clouds = 0;  // cloud levels, 0 to 16
  uint32_t clouds_shadows = 1;
  float particles = 1.0f;  // 0 to 1
  uint32_t mirrors = 1;
  uint32_t mirrors_ts = 256;
  uint32_t draw_fps = 0;
  uint32_t no_console = 0;
  uint32_t no_messages = 0;
  uint32_t parts_sort = 1;
  uint32_t parts_vol = 4;
  uint32_t post_process = 0xFFFF;  // thermal sights: 0xFFFF on, 0 off
  uint32_t hi_quality_trees = 1;
  uint32_t add_dust = 1;
  uint32_t rt_size = 512;
  uint32_t low_end_video = 0;
  uint32_t hi_poly_grass = 1;
  uint32_t low_poly_tracks = 0;

  bool operator==(const t_cfg_effects&) const = default;
};

struct t_cfg_sound {
  float music_vol = 1.0f;  // volumes 0 to 1
  float sfx_vol = 1.0f;
  float speech_vol = 1.0f;
  float global_vol = 1.0f;
  uint32_t no_sound = 0;
  uint32_t use_hard_sound = 0;
  uint32_t no_music = 0;
};

struct t_cfg_realism {
  uint32_t use_arm_normals = 1;
  uint32_t view_all = 1;
  uint32_t auto_plc = 1;
  uint32_t sound_as_is = 1;
  float our_tank_arm = 1.0f;
  float our_tank_firepow = 1.0f;
  float enemy_expir = 5.0f;
  float alied_expir = 5.0f;
  uint32_t stop_engine = 1;
  uint32_t god_mode = 0;
  uint32_t real_rf = 0;
  uint32_t knock_down = 1;
  uint32_t collision_damage = 1;
  uint32_t enable_ext_cam = 1;
  uint32_t real_view = 1;
  uint32_t auto_transm = 1;
  uint32_t simple_start = 0;
  uint32_t auto_ext_cam = 0;
  float shell_scale = 1.0f;  // 1 to 5
  uint32_t iznos = 1;
  uint32_t tracers_always = 0;
  float fov_scale = 1.0f;
  uint32_t use_career = 1;
  uint32_t no_table = 0;
  uint32_t global_realizm = 0;
  uint32_t auto_fov = 0;
  uint32_t near_ext_cam = 0;
  uint32_t transp_objs = 1;
  uint32_t map_autoctrl = 0;
  uint32_t one_console = 0;
  uint32_t inf_fuel = 0;
  uint32_t inf_shells = 0;
  uint32_t cp_enable = 1;
  uint32_t targ_enable = 1;
  uint32_t no_accum = 0;
  float repcp_time = 1200.0f;
  uint32_t integral_ctrl = 0;
  uint32_t our_global_damage = 1;
  uint32_t no_abuse = 0;
  uint32_t net_compress = 1;  // 0 none, 1 fast run-length, 2 medium, 4 best, 255 adaptive
  uint32_t no_joy = 0;
  uint32_t invert_joy_yaxis = 0;
  uint32_t turn_off_ext_voices = 0;

  bool operator==(const t_cfg_realism&) const = default;
};

// Texture-group flags (the file's legend).
enum : uint32_t { TG_COMPRESS = 0x1, TG_ALPHA = 0x2, TG_SIGNED = 0x4, TG_LUMINANCE = 0x8 };

// One texture group of the configuration file.
struct t_texture_group {
  std::string symbol;
  uint32_t flags = 0;
  uint32_t quality = 0;  // 0 to 4: q_unk, q_low, q_medium, q_high, q_highest
  uint32_t formats[4] = {0, 0, 0, 0};
  std::string text;  // the group's label

  bool operator==(const t_texture_group&) const = default;
};

// One full-screen display mode of the adapter.
struct t_display_mode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;                 // Hz as the adapter reports it
  uint32_t format = 0;                  // one of the back-buffer formats
  std::vector<uint32_t> depth_formats;  // the matching depth formats, in depth-list order
  uint32_t multisample[3] = {0, 0, 0};  // 1 when multisample type 0, 1, 2 is supported

  bool operator==(const t_display_mode&) const = default;
};

// The whole configuration, six sections.
struct t_config {
  t_cfg_video video;
  t_cfg_effects effects;
  std::vector<t_texture_group> texture_groups;
  t_cfg_sound sound;
  t_cfg_realism realism;
  uint32_t port = 0;  // the "_net" section
};

// The value in unsigned decimal.
std::string value_to_text(uint32_t value);
// "1024x768".
std::string resolution_text(uint32_t width, uint32_t height);
// Splits at the first 'x': width from the text before it, height from the text after it; without
// an 'x' both take the whole text. Each part reads as the C library's atoi does.
void parse_resolution(const std::string& text, uint32_t* width, uint32_t* height);
// Fixed notation with two decimals, at least three characters wide ("1.00").
std::string float_to_text(float value);
