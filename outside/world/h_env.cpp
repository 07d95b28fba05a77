// The environment object of a level: settings from a parameter file of its own, the edit record
// saved in the program cache, the world record, the level parameter file of the level's folder
// and the grid cache in the pack archive "levpack.cd" of that folder.
//
// The settings record is filled in two steps: every key of the settings table below takes its
// default, then the value the settings file gives it (block "i_env:<instance>"); afterwards the
// fields that the edit record also carries (sun, water level, horizon, colours, maximum height,
// level folder) are taken from the edit record, which the level's program cache holds. The
// player's configuration file in the data folder (game_config.h) gives the sound settings over
// the settings file's.
//
// The settings file's name comes from the program cache and the data folder from that file: the
// game writes the career, the profiles and the configuration in the data folder, so both are
// taken inside the game folder only (path_rule.h). A settings file that is absolute or climbs out
// is not read (the built-in settings hold); such a data folder gives way to "data". Either is
// said in a notice with the name escaped.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "game_config.h"
#include "h_archive.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_pdfile.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_env.h"
#include "i_objman.h"
#include "i_timer.h"
#include "kernel.h"
#include "notice.h"
#include "path_rule.h"
#include "t_field_list.h"

namespace {

// File names inside the level's folder.
constexpr const char* LEVEL_PARAMS_FILE = "level.pd";
constexpr const char* GRID_CACHE_FILE = "levpack.cd";
// The settings file when the creation stream names none.
constexpr const char* DEFAULT_SETTINGS_FILE = "env.pd";
// The data folder when the settings file names none, or one that leads out of the game folder.
constexpr const char* DEFAULT_DATA_FOLDER = "data";
constexpr uint32_t COLOR_COUNT = 64;
// A grid the cache verifies in memory may not exceed this many bytes.
constexpr uint64_t MAX_GRID_BYTES = 1ull << 30;

// One key of the settings file: its type letter, its default as text in the file's own syntax,
// and the field it fills. The defaults of every setting stand here and nowhere else.
struct t_setting {
  const char* key;
  const char* letters;  // 'f' float, 'u' u32, 's' string (the conversions of parameter files)
  const char* fallback;
  void* (*field)(t_env_params&);
};

#define ENV_FIELD(name) [](t_env_params& p) -> void* { return &p.name; }
const t_setting SETTINGS[] = {
    {"view_range", "f", "1500", ENV_FIELD(view_range)},
    {"view_distance", "f", "1200", ENV_FIELD(view_distance)},
    {"field_of_view", "f", "0.7854", ENV_FIELD(field_of_view)},
    {"data_folder", "s", DEFAULT_DATA_FOLDER, ENV_FIELD(data_folder)},
    {"near_plane", "f", "0.5", ENV_FIELD(near_plane)},
    {"map_size", "u", "2048", ENV_FIELD(map_size)},
    {"level_extent", "f", "1024", ENV_FIELD(level_extent)},
    {"texture_inset", "f", "0.002", ENV_FIELD(texture_inset)},
    {"shore_width", "f", "2", ENV_FIELD(shore_width)},
    {"light_factor", "f", "1", ENV_FIELD(light_factor)},
    {"effects_volume", "f", "1", ENV_FIELD(effects_volume)},
    {"music_volume", "f", "1", ENV_FIELD(music_volume)},
    {"speech_volume", "f", "1", ENV_FIELD(speech_volume)},
    {"master_volume", "f", "1", ENV_FIELD(master_volume)},
    {"impact_angle_model", "u", "0", ENV_FIELD(impact_angle_model)},
    {"user_armour_factor", "f", "1", ENV_FIELD(user_armour_factor)},
    {"user_damage_factor", "f", "1", ENV_FIELD(user_damage_factor)},
    {"god_mode", "u", "0", ENV_FIELD(god_mode)},
    {"dispersion", "u", "1", ENV_FIELD(dispersion)},
    {"all_tracers", "u", "0", ENV_FIELD(all_tracers)},
    {"flora_off", "u", "0", ENV_FIELD(flora_off)},
    {"show_map_points", "u", "1", ENV_FIELD(show_map_points)},
    {"show_object_points", "u", "1", ENV_FIELD(show_object_points)},
    {"notebook_mode", "u", "0", ENV_FIELD(notebook_mode)},
    {"sound_off", "u", "0", ENV_FIELD(sound_off)},
    {"menu_cache", "s", "", ENV_FIELD(menu_cache)},
    {"hardware_sound", "u", "0", ENV_FIELD(hardware_sound)},
    {"music_off", "u", "0", ENV_FIELD(music_off)},
    {"extra_armour", "u", "0", ENV_FIELD(extra_armour)},
    {"unlimited_ammo", "u", "0", ENV_FIELD(unlimited_ammo)},
    {"user_integrity_loss", "u", "1", ENV_FIELD(user_integrity_loss)},
    {"crushing", "u", "1", ENV_FIELD(crushing)},
    {"recover", "u", "1", ENV_FIELD(recover)},
    {"recover_after", "f", "10", ENV_FIELD(recover_after)},
    {"unlimited_fuel", "u", "0", ENV_FIELD(unlimited_fuel)},
    {"unlimited_charge", "u", "0", ENV_FIELD(unlimited_charge)},
    {"dust_marks", "u", "1", ENV_FIELD(dust_marks)},
    {"probe_distance", "f", "20", ENV_FIELD(probe_distance)},
    {"track_repair_time", "f", "30", ENV_FIELD(track_repair_time)},
    {"engine_no_stall", "u", "1", ENV_FIELD(engine_no_stall)},
    {"weapon_wear", "u", "1", ENV_FIELD(weapon_wear)},
    {"range_in_fog", "u", "0", ENV_FIELD(range_in_fog)},
    {"fog_start", "f", "500", ENV_FIELD(fog_start)},
    {"impulse_damage", "u", "0", ENV_FIELD(impulse_damage)},
    {"simple_kill_off", "u", "0", ENV_FIELD(simple_kill_off)},
};
#undef ENV_FIELD

// The colour table: "color_<index>" keys of the settings block; white where none is given.
constexpr const char* COLOR_DEFAULT = "0xFFFFFFFF";

// The edit record's defaults: a level with a high afternoon sun, no water and a 200 m relief.
void DefaultEdit(t_msg_env& e) {
  e.sun_x = 0.5f;
  e.sun_y = -0.7071f;
  e.sun_z = 0.5f;
  e.wind_b = 0.0f;
  e.wind_sp = 0.0f;
  e.air_temp = 15.0f;
  e.phi = 0.0f;
  e.water_h = 0.0f;
  e.air_dens = 1.225f;
  e.horizont = 1500.0f;
  e.shad_color = static_cast<int32_t>(0xFF404850u);
  e.sun_color = static_cast<int32_t>(0xFFFFF4E0u);
  e.ambient = static_cast<int32_t>(0xFF606878u);
  e.max_hei = 200.0f;
  e.fog_min = 500.0f;
  e.fog_max = 1500.0f;
  e.fog_color = static_cast<int32_t>(0xFFB0B8C0u);
  e.fog_h = 0.0f;
  e.underw_h = 0.0f;
  e.fog_k0 = 0.0f;
  e.fog_k1 = 0.0f;
  e.fog_k2 = 0.0f;
  e.fog_color_uw = static_cast<int32_t>(0xFF203830u);
  e.swamp_h = 0.0f;
  e.seed = 0;
  e.level_dir = "levels\\level01";
  e.net_flags = 0;
}

// The 25 words of the edit record in record order, as stored in the creation stream.
uint32_t* EditWords(t_msg_env& e, size_t i) {
  void* fields[] = {&e.sun_x,   &e.sun_y,        &e.sun_z,     &e.wind_b,     &e.wind_sp,   &e.air_temp, &e.phi,
                    &e.water_h, &e.air_dens,     &e.horizont,  &e.shad_color, &e.sun_color, &e.ambient,  &e.max_hei,
                    &e.fog_min, &e.fog_max,      &e.fog_color, &e.fog_h,      &e.underw_h,  &e.fog_k0,   &e.fog_k1,
                    &e.fog_k2,  &e.fog_color_uw, &e.swamp_h,   &e.seed};
  static_assert(sizeof(fields) / sizeof(fields[0]) == 25);
  return static_cast<uint32_t*>(fields[i]);
}
constexpr size_t EDIT_WORDS = 25;

void CopyEdit(t_msg_env& to, const t_msg_env& from) {
  for (size_t i = 0; i < EDIT_WORDS; ++i)
    std::memcpy(EditWords(to, i), EditWords(const_cast<t_msg_env&>(from), i), sizeof(uint32_t));
  to.level_dir = from.level_dir;
  to.net_flags = from.net_flags;
}

// A folder and a file in it; the folder may use '\' or '/'.
std::string InFolder(const std::string& folder, const char* file) {
  if (folder.empty()) return file;
  std::string path = plat::native_path(folder);
  if (path.back() != '/') path += '/';
  return path + file;
}

class h_env final : public i_env {
 public:
  explicit h_env(t_create_ctx* ctx)
      : i_env(ctx->objman, "i_env:" + ctx->instance, OF_CACHED), m_settings_file(DEFAULT_SETTINGS_FILE) {
    DefaultEdit(m_edit);
    LoadFields(ctx);
    // Settings must be ready before MSG_LINK: other objects ask for them in their own link step.
    LoadSettings();
    // The player's configuration file, when the data folder has one, goes over the sound settings.
    outside::ApplyGameConfig(m_params);
    ApplyEdit();
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_env::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_env::OnSetEdit), 0},
        {MSG_EDIT, Handler(&h_env::OnEdit), 0},
        {MSG_LINK, Handler(&h_env::OnLink), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_timer_name, &m_timer)};
    AddLinks(links, std::size(links));
  }

  ~h_env() override {
    // Grids saved again under their old names leave shadowed records behind: drop them.
    if (m_shadowed && m_archive.IsOpen()) m_archive.Optimize();
  }

  t_env_params* get_params() override { return &m_params; }
  t_env_world* get_world() override { return &m_world; }

  int32_t SaveData(t_archive_entry* entry) override {
    uint64_t bytes = 0;
    if (!entry || !entry->data || !GridBytes(*entry, &bytes) || m_level_refused) return 1;
    OpenCache();
    t_archive_entry probe = *entry;
    probe.data = nullptr;
    if (m_archive.IsOpen() && m_archive.IsPresent(probe) != 2) m_shadowed = true;
    int32_t result = m_archive.SaveData(*entry);
    if (result != 0 && !h_archive::IsWhole(m_cache_file) && ReplaceDamagedCache()) result = m_archive.SaveData(*entry);
    if (result != 0) NoticeUnwritableCache();
    m_verified.erase(entry->name);
    // The archive indexes a new record only when it is opened again.
    if (m_archive.IsOpen()) m_archive.Close();
    m_archive.Open(m_cache_file);
    return result;
  }

  int32_t LoadData(t_archive_entry* entry) override {
    if (!entry || !entry->data) return 1;
    OpenCache();
    // IsPresent has decoded and checked the grid already: into this very buffer, so nothing is
    // left to do, or into a buffer of its own when the caller gave none then.
    auto it = m_verified.find(entry->name);
    if (it != m_verified.end()) {
      const t_verified grid = std::move(it->second);
      m_verified.erase(it);
      uint64_t bytes = 0;
      if (GridBytes(*entry, &bytes) && bytes == grid.bytes) {
        if (grid.into == entry->data) return 0;
        if (!grid.copy.empty()) {
          std::memcpy(entry->data, grid.copy.data(), grid.copy.size());
          return 0;
        }
      }
    }
    return m_archive.LoadData(*entry);
  }

  // The caller's entry is never changed: a record stored with other dimensions only answers 1,
  // and the caller generates its grid at its own size. A record of the caller's dimensions is
  // decoded and checked here, straight into the caller's buffer (the grid's own), so that the
  // LoadData that follows has nothing left to do; one that fails its check leaves that buffer
  // zero-filled, as a fresh grid, and counts as absent.
  int32_t IsPresent(t_archive_entry* entry) override {
    if (!entry) return 2;
    OpenCache();
    m_verified.erase(entry->name);
    t_archive_entry stored = *entry;
    int32_t present = m_archive.IsPresent(stored);
    if (present != 0) return present;
    // A damaged record would end the level when loaded; it counts as absent instead, so the
    // caller generates the grid again and saves it over the damaged one.
    uint64_t bytes = 0;
    if (!GridBytes(*entry, &bytes) || m_archive.IsDamaged(entry->name)) return 2;
    t_verified grid;
    grid.bytes = bytes;
    grid.into = entry->data;
    if (!grid.into) {
      // No buffer of the caller's yet: the grid waits in one of the environment's.
      grid.copy.resize(static_cast<size_t>(bytes));
    }
    t_archive_entry check = *entry;
    check.data = grid.into ? grid.into : grid.copy.data();
    bool good = false;
    try {
      good = m_archive.LoadData(check) == 0;
    } catch (const errors::h_except&) {
      Log("grid cache: damaged record " + entry->name);
    }
    if (!good) {
      if (grid.into) std::memset(grid.into, 0, static_cast<size_t>(bytes));
      return 2;
    }
    m_verified[entry->name] = std::move(grid);
    return 0;
  }

  float get_time() override { return m_timer ? static_cast<float>(m_timer->get_time()) : 0.0f; }

  int32_t test_user_unit(h_unit* unit) override { return unit && unit == m_world.player_unit ? 0 : 1; }
  int32_t check_unit(h_unit* unit) override { return test_user_unit(unit); }

  h_pdfile* get_level_params(int32_t) override {
    std::string file = InFolder(m_edit.level_dir, LEVEL_PARAMS_FILE);
    if (!m_level_params_loaded || file != m_level_params_file) {
      // A level folder that leads out of the game folder gives no parameters: the defaults hold.
      if (m_level_refused)
        m_level_params.Clear();
      else
        m_level_params.Load(file, 0);
      m_level_params_file = file;
      m_level_params_loaded = true;
    }
    return &m_level_params;
  }

  uint32_t get_color(uint32_t index) override { return index < COLOR_COUNT ? m_colors[index] : 0xFFFFFFFFu; }

  int32_t lookup(const std::string* vehicle, int32_t* out) override {
    if (!vehicle) return 1;
    if (out) *out = 1;
    return 0;
  }

 private:
  static bool GridBytes(const t_archive_entry& e, uint64_t* bytes) {
    if (e.width <= 0 || e.height <= 0 || e.element_size <= 0) return false;
    *bytes = static_cast<uint64_t>(e.width) * static_cast<uint64_t>(e.height) * static_cast<uint64_t>(e.element_size);
    return *bytes <= MAX_GRID_BYTES;
  }

  void LoadSettings() {
    h_pdfile pd;
    for (const t_setting& s : SETTINGS) pd.Convert(s.fallback, s.letters, s.field(m_params));
    for (uint32_t& c : m_colors) pd.Convert(COLOR_DEFAULT, "u", &c);
    ReadSettings(pd);
    // The data folder is where the career, the profiles and the configuration are written: one
    // that leads out of the game folder gives way to the default.
    if (!field_stays_inside(m_params.data_folder)) {
      core::Notice("env: the \"data_folder\" " + printable(m_params.data_folder) + " of the settings file " +
                   printable(m_settings_file) + " is absolute or leaves the game folder: \"" + DEFAULT_DATA_FOLDER +
                   "\" is used");
      m_params.data_folder = DEFAULT_DATA_FOLDER;
    }
  }

  // The settings file's block of this object over the defaults already in place.
  void ReadSettings(h_pdfile& pd) {
    // The settings file's name comes from the program cache: it is read inside the game folder only.
    if (!field_stays_inside(m_settings_file)) {
      core::Notice("env: the \"settings file\" " + printable(m_settings_file) +
                   " is absolute or leaves the game folder: its built-in settings are used");
      return;
    }
    if (pd.Load(plat::native_path(m_settings_file), 0) == 0) {
      const std::string reason = plat::read_problem(m_settings_file);
      if (!reason.empty())
        core::Notice("the environment's settings file " + printable(m_settings_file) + " cannot be read (" + reason +
                     "): its built-in settings are used");
      return;
    }
    t_pd_handle block;
    if (!pd.FindBlock(GetName(), nullptr, &block)) return;
    std::string value;
    for (const t_setting& s : SETTINGS)
      if (pd.FindKeyIn(&block, s.key, &value)) pd.Convert(value, s.letters, s.field(m_params));
    for (uint32_t i = 0; i < COLOR_COUNT; ++i)
      if (pd.FindKeyIn(&block, "color_" + std::to_string(i), &value)) pd.Convert(value, "u", &m_colors[i]);
  }

  // The settings that the edit record carries.
  void ApplyEdit() {
    float x = m_edit.sun_x, y = m_edit.sun_y, z = m_edit.sun_z;
    float len = std::sqrt(x * x + y * y + z * z);
    if (std::isfinite(len) && len > 0.0f) {
      // The edit record's sun vector is the way the light runs (downward for a sun above the
      // horizon). a is its horizontal bearing and b its height angle taken with the vector's own
      // sign, so b < 0 for a sun above the horizon: then L = (sin a, -sin b, cos a) points up
      // (L.y > 0) and (-L.x, L.y, -L.z) points toward the sun.
      m_params.sun_a = std::atan2(x, z);
      m_params.sun_b = std::asin(std::clamp(y / len, -1.0f, 1.0f));
    }
    m_params.water_level = m_edit.water_h;
    if (m_edit.horizont > 0.0f) m_params.view_range = m_edit.horizont;
    m_params.shade_color = static_cast<uint32_t>(m_edit.shad_color);
    m_params.lit_color = static_cast<uint32_t>(m_edit.sun_color);
    m_params.unlit_color = static_cast<uint32_t>(m_edit.ambient);
    m_params.max_height = m_edit.max_hei;
    m_params.level_path = m_edit.level_dir;
    // The level folder comes from a program cache: it is taken inside the game folder only.
    const bool refused = !field_stays_inside(m_edit.level_dir);
    if (refused && !m_level_refused)
      core::Notice("env: the \"level folder\" " + printable(m_edit.level_dir) +
                   " is absolute or leaves the game folder: the level's grids are generated and not cached");
    m_level_refused = refused;
    std::string cache = refused ? std::string() : InFolder(m_edit.level_dir, GRID_CACHE_FILE);
    if (cache != m_cache_file || refused) {
      if (m_archive.IsOpen()) {
        if (m_shadowed) m_archive.Optimize();
        m_archive.Close();
      }
      m_cache_file = cache;
      m_cache_tried = false;
      m_cache_said = false;
      m_shadowed = false;
      m_verified.clear();
    }
  }

  void OpenCache() {
    if (m_cache_tried) return;
    m_cache_tried = true;
    if (m_level_refused) return;
    // A missing pack is created by the first save; one that cannot be read is replaced by it.
    if (m_archive.Open(m_cache_file) != 0 && plat::file_exists(m_cache_file))
      Log("grid cache: " + m_cache_file + " cannot be read; its grids are made again");
    // Without its level folder the level's grids are generated on every run.
    const std::string folder = plat::native_path(m_edit.level_dir.empty() ? "." : m_edit.level_dir);
    struct stat st;
    std::string reason;
    if (stat(folder.c_str(), &st) != 0)
      reason = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
      reason = "not a folder";
    if (!reason.empty()) {
      core::Notice("the level folder " + folder + " cannot be used (" + reason +
                   "): the level's grids are generated and not cached");
      m_cache_said = true;
    }
  }

  // Says once per grid cache that a grid could not be saved in it, and the system's reason.
  void NoticeUnwritableCache() {
    if (m_cache_said) return;
    m_cache_said = true;
    const std::string folder = plat::native_path(m_edit.level_dir.empty() ? "." : m_edit.level_dir);
    std::string reason;
    if (::access(folder.c_str(), W_OK) != 0)
      reason = folder + ": " + std::strerror(errno);
    else if (::access(m_cache_file.c_str(), F_OK) == 0 && (reason = plat::read_problem(m_cache_file)).empty() &&
             ::access(m_cache_file.c_str(), W_OK) != 0)
      reason = std::strerror(errno);
    if (reason.empty()) reason = "the pack refused the record";
    core::Notice("the grid cache " + m_cache_file + " cannot be written (" + reason +
                 "): the level's grids are generated again on the next run");
  }

  // The grid cache is the environment's own file and can always be made again: when a save into
  // it fails because it is damaged (its header, or a chain cut short), it is removed so the next
  // save starts a fresh one. False when there is nothing of that kind to remove.
  bool ReplaceDamagedCache() {
    struct stat st;
    const std::string path = plat::native_path(m_cache_file);
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (m_archive.IsOpen()) m_archive.Close();
    if (::unlink(path.c_str()) != 0) return false;
    Log("grid cache: " + m_cache_file + " is damaged; replaced by a fresh one");
    m_shadowed = false;
    m_verified.clear();
    return true;
  }

  // The world record's player unit: the unit named by "Player unit", or none.
  int32_t OnLink(t_msg*) {
    m_world.player_unit = nullptr;
    h_object* o = nullptr;
    if (!m_player_unit.empty() && m_owner && m_owner->FindObject(m_player_unit, &o) == 0)
      m_world.player_unit = dynamic_cast<h_unit*>(o);
    m_world.stat_word = m_stat_word;
    return 0;
  }

  int32_t OnGetEdit(t_msg* msg) {
    t_msg_env* e = AsRecord<t_msg_env>(msg);
    if (!e) return 1;
    CopyEdit(*e, m_edit);
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    t_msg_env* e = AsRecord<t_msg_env>(msg);
    if (!e) return 1;
    CopyEdit(m_edit, *e);
    ApplyEdit();
    return 0;
  }

  // The level's parameters in the property dialog: the sun, wind, air, water, relief and fog.
  int32_t OnEdit(t_msg* msg) {
    t_msg_env& e = m_edit;
    t_prop_item items[] = {
        {PT_FLOAT, &e.sun_x, "sun x"},     {PT_FLOAT, &e.sun_y, "sun y"},       {PT_FLOAT, &e.sun_z, "sun z"},
        {PT_FLOAT, &e.wind_b, "wind_b"},   {PT_FLOAT, &e.wind_sp, "wind_sp"},   {PT_FLOAT, &e.air_temp, "air_temp"},
        {PT_FLOAT, &e.water_h, "water_h"}, {PT_FLOAT, &e.air_dens, "air_dens"}, {PT_FLOAT, &e.horizont, "horizont"},
        {PT_FLOAT, &e.max_hei, "max_hei"}, {PT_FLOAT, &e.fog_min, "fog_min"},   {PT_FLOAT, &e.fog_max, "fog_max"},
        {PT_FLOAT, &e.swamp_h, "swamp_h"}, {PT_INT, &e.seed, "seed"},           {PT_STRING, &e.level_dir, "level_dir"},
    };
    EditProperties(this, msg, items, std::size(items));
    ApplyEdit();
    return 0;
  }

  // The settings file and the edit record, in record order.
  void DescribeFields(t_field_list& f) override {
    t_msg_env& e = m_edit;
    f.links({&m_timer_name})
        .str("settings file", m_settings_file)
        .f32("sun x", e.sun_x)
        .f32("sun y", e.sun_y)
        .f32("sun z", e.sun_z)
        .f32("wind bearing", e.wind_b)
        .f32("wind speed", e.wind_sp)
        .f32("air temperature", e.air_temp)
        .f32("phi", e.phi)
        .f32("water height", e.water_h)
        .f32("air density", e.air_dens)
        .f32("horizon", e.horizont)
        .i32("shadow colour", e.shad_color)
        .i32("sun colour", e.sun_color)
        .i32("ambient", e.ambient)
        .f32("maximum height", e.max_hei)
        .f32("fog minimum", e.fog_min)
        .f32("fog maximum", e.fog_max)
        .i32("fog colour", e.fog_color)
        .f32("fog height", e.fog_h)
        .f32("underwater height", e.underw_h)
        .f32("fog k0", e.fog_k0)
        .f32("fog k1", e.fog_k1)
        .f32("fog k2", e.fog_k2)
        .i32("underwater fog colour", e.fog_color_uw)
        .f32("swamp height", e.swamp_h)
        .i32("seed", e.seed)
        .str("level folder", e.level_dir)
        .u32("net flags", e.net_flags)
        .custom(
            "player unit", [this](t_bin_reader& in) { ReadWorldFields(in); },
            [this](t_bin_writer& out) {
              out.write_string(m_player_unit);
              out.write_u32(m_stat_word);
            });
  }

  // "Player unit" and "Stat word", optional together: an older record ends before them.
  void ReadWorldFields(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_string(m_player_unit, 260, "player unit");
    in.read_u32(m_stat_word, "stat word");
  }

  std::string m_timer_name = "i_timer:timer";
  i_timer* m_timer = nullptr;
  std::string m_settings_file;
  t_msg_env m_edit;
  std::string m_player_unit;  // "Player unit": the full name of the user's unit, or empty
  uint32_t m_stat_word = 0;   // "Stat word": the world record's stat_word
  t_env_params m_params;
  t_env_world m_world;
  uint32_t m_colors[COLOR_COUNT] = {};

  h_pdfile m_level_params;
  std::string m_level_params_file;
  bool m_level_params_loaded = false;

  h_archive m_archive;
  std::string m_cache_file;
  bool m_cache_tried = false;
  bool m_level_refused = false;  // the level folder leads out of the game folder
  bool m_cache_said = false;     // the user was told that this grid cache cannot be written
  bool m_shadowed = false;
  // A grid that IsPresent decoded and checked, for the LoadData that follows: the caller's
  // buffer it was decoded into, or the copy that holds it when the caller gave none.
  struct t_verified {
    void* into = nullptr;
    uint64_t bytes = 0;
    t_byte_buffer copy;
  };
  std::map<std::string, t_verified> m_verified;
};

h_object* Create(t_create_ctx* ctx) { return new h_env(ctx); }

}  // namespace

REGISTER_CLASS("i_env", Create);
