// The environment object "i_env:env" of a level: its settings record, its world record, the
// cache of generated grids, the level parameter file and the edit record t_msg_env.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class h_unit;
class h_pdfile;
struct t_archive_entry;

// The settings record, valid for the whole level (i_env::get_params).
struct t_env_params {
  float sun_a = 0.0f;          // sun angles, radians: L = (sin a, -sin b, cos a), b < 0 for a
  float sun_b = 0.0f;          // sun above the horizon; (-L.x, L.y, -L.z) points toward the sun
  float water_level = 0.0f;    // metres, world y
  float view_range = 0.0f;     // metres
  std::string level_path;      // the level's folder, "levels\" followed by the level's name
  float view_distance = 0.0f;  // metres
  float field_of_view = 0.0f;  // radians
  std::string data_folder;     // configuration, profiles, mission descriptions, layouts
  float near_plane = 0.0f;     // metres
  uint32_t shade_color = 0;    // 0xAARRGGBB
  uint32_t lit_color = 0;
  uint32_t unlit_color = 0;
  float max_height = 0.0f;     // metres
  uint32_t map_size = 0;       // cells per side, a power of two
  float level_extent = 0.0f;   // metres from the centre to the edge of the playing area
  float texture_inset = 0.0f;  // inset of the building texture atlas cells
  float shore_width = 0.0f;    // half-width of the shore band, metres
  float light_factor = 0.0f;
  float effects_volume = 0.0f;  // 0 to 1
  float music_volume = 0.0f;
  float speech_volume = 0.0f;
  float master_volume = 0.0f;
  uint32_t impact_angle_model = 0;  // switches the shell impact angle rules
  float user_armour_factor = 0.0f;  // armour of the user's vehicle
  float user_damage_factor = 0.0f;  // damage of the user's shots
  uint32_t god_mode = 0;            // the user's vehicle takes no damage
  uint32_t dispersion = 0;          // shells disperse
  uint32_t all_tracers = 0;         // every shell draws a tracer
  uint32_t flora_off = 0;           // non-zero: segment traces skip the flora
  uint32_t show_map_points = 0;
  uint32_t show_object_points = 0;
  uint32_t notebook_mode = 0;  // the menu's missions go through the notebook
  uint32_t sound_off = 0;
  std::string menu_cache;  // a main-menu cache the end menu may use
  uint32_t hardware_sound = 0;
  uint32_t music_off = 0;
  uint32_t extra_armour = 0;         // extra armour allowed
  uint32_t unlimited_ammo = 0;       // the user's vehicle never runs out of ammunition
  uint32_t user_integrity_loss = 0;  // the user's vehicle loses integrity
  uint32_t crushing = 0;             // vehicles crush infantry
  // Vehicle settings.
  uint32_t recover = 1;             // the drive-enable word a vehicle's recovery hands its hull
  float recover_after = 10.0f;      // seconds a vehicle waits out of a valid state before it recovers
  uint32_t unlimited_fuel = 0;      // the user's vehicle never runs out of fuel
  uint32_t unlimited_charge = 0;    // the user's starter never runs out of charge
  uint32_t dust_marks = 1;          // wheels and tracks raise dust and leave marks
  float probe_distance = 20.0f;     // metres ahead that the obstacle probe looks
  float track_repair_time = 30.0f;  // seconds until the user's broken track mends itself
  uint32_t engine_no_stall = 1;     // engines do not stall
  // Weapon settings.
  uint32_t weapon_wear = 1;      // main guns wear: their accuracy falls with every shot
  uint32_t range_in_fog = 0;     // range finders reach the middle of the fog, (fog_start + view_range) / 2
  float fog_start = 500.0f;      // metres where the fog begins
  uint32_t impulse_damage = 0;   // blows on a vehicle may damage its modules
  uint32_t simple_kill_off = 0;  // a penetrating hit no longer kills a helicopter outright
  // Picture settings.
  float particle_quantity = 1.0f;  // share of each effect's particles that are shown, 0 to 1
  uint32_t texture_quality = 0;    // 1 low to 4 highest: the side of created textures; 0 full
};

// The world record's display bit that shows the tactical zones over the ground.
inline constexpr uint32_t ENV_DISPLAY_ZONES = 2;

// The world record (i_env::get_world): state that the world's objects share.
struct t_env_world {
  uint32_t view_flag = 1;         // 0: sounds are damped and stopped
  h_unit* player_unit = nullptr;  // the user's unit, or null
  uint32_t screen_active = 0;     // 1 while the statistics screen holds the input
  uint32_t menu_active = 0;       // 1 while the pause or end-of-mission menu holds the input
  uint32_t menu_cache_flag = 0;   // non-zero: the end menu's "menu" uses the settings' menu_cache
  uint32_t display_bits = 0;      // bit 1 (ENV_DISPLAY_ZONES) switched by the free camera's N
  uint32_t display_toggle = 0;
  uint32_t stat_word = 0;    // the end menu's "stat" needs it non-zero
  uint32_t world_flags = 0;  // bit value 4: extra armour in this world
};

// Network game flags of the edit record, as the main menu sets them.
enum : uint32_t {
  ENV_NET_KIND_FIRST = 1u << 0,
  ENV_NET_KIND_SECOND = 1u << 1,
  ENV_NET_OPTION_A = 1u << 16,
  ENV_NET_OPTION_B = 1u << 17,
};

// The environment's edit record, exchanged with MSG_GET_EDIT (filled) and MSG_SET_EDIT (taken
// over); both answer 0, or 1 when the size word is not the size of this record.
struct t_msg_env : t_msg {
  float sun_x = 0.0f;
  float sun_y = 0.0f;
  float sun_z = 0.0f;
  float wind_b = 0.0f;
  float wind_sp = 0.0f;
  float air_temp = 0.0f;
  float phi = 0.0f;
  float water_h = 0.0f;
  float air_dens = 0.0f;
  float horizont = 0.0f;
  int32_t shad_color = 0;
  int32_t sun_color = 0;
  int32_t ambient = 0;
  float max_hei = 0.0f;
  float fog_min = 0.0f;
  float fog_max = 0.0f;
  int32_t fog_color = 0;
  float fog_h = 0.0f;
  float underw_h = 0.0f;
  float fog_k0 = 0.0f;
  float fog_k1 = 0.0f;
  float fog_k2 = 0.0f;
  int32_t fog_color_uw = 0;
  float swamp_h = 0.0f;
  int32_t seed = 0;
  std::string level_dir;
  uint32_t net_flags = 0;

  explicit t_msg_env(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_msg_env)) {}
};

class i_env : public h_object {
 public:
  using h_object::h_object;

  virtual t_env_params* get_params() = 0;
  virtual t_env_world* get_world() = 0;
  // The grid cache of the level, kept in a pack archive: stores width x height x element size
  // bytes under the entry's name with its codec flags; reads a stored grid of that name into
  // the entry's buffer; 0 from IsPresent when a grid of that name and the same width, height
  // and element size is stored (1 other dimensions, 2 absent).
  virtual int32_t SaveData(t_archive_entry* entry) = 0;
  virtual int32_t LoadData(t_archive_entry* entry) = 0;
  virtual int32_t IsPresent(t_archive_entry* entry) = 0;
  // Simulated seconds of the world.
  virtual float get_time() = 0;
  // 0 when the unit is the user's (the world record's player unit).
  virtual int32_t test_user_unit(h_unit* unit) = 0;
  // 0 when the unit's sounds and crew messages are to be played (the user's unit).
  virtual int32_t check_unit(h_unit* unit) = 0;
  // The level parameter file (argument 0), loaded once for the level; never null.
  virtual h_pdfile* get_level_params(int32_t which) = 0;
  // A colour of the environment's table; white for an index outside it.
  virtual uint32_t get_color(uint32_t index) = 0;
  // 0 lets the vehicle of that full name into the network vehicle list (*out receives 1).
  virtual int32_t lookup(const std::string* vehicle, int32_t* out) = 0;
};
