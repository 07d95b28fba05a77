// The statistics and encyclopedia screen "i_encyceff" (its object, input, commands, info mode,
// page and panel in h_encyceff.cpp; the unit list, the orbiting camera, picking and the
// encyclopedia text in encyc_units.cpp; the statistics and hits pages in encyc_stats.cpp).
//
// It shows the units of a running mission while an input object has handed it the input: in
// mode 1 (statistic) the units the user's unit has hit, with their battle statistics or the hits
// they took drawn over the 3-D view; in mode 2 (encyclopedia) every unit of a listed class, with
// its class's texts. The 3-D view orbits the current unit through the static camera.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "i_encyceff.h"
#include "t_math.h"
#include "t_menu_layout.h"

class h_unit;
class i_audioman;
class i_camera;
class i_coldet;
class i_cursor;
class i_effman;
class i_endmenueff;
class i_env;
class i_fastfont;
class i_generprior;
class i_intereff;
class i_keybinp;
class i_meshtech;
class i_program;
class i_renderman;
class i_scrshoteff;
class i_statcamera;
class i_statistic;
class i_text;
class i_texman;
class i_window;
struct t_hit_entry;
struct t_hits_info;
struct t_create_ctx;
namespace plat {
class t_vertex_declaration;
}

// Fixed values of the screen.
inline constexpr float ENCYC_CAMERA_STEP = 0.025f;  // the camera moves in steps of at most this
inline constexpr float ENCYC_DISTANCE_MIN = 2.0f, ENCYC_DISTANCE_MAX = 2000.0f;
inline constexpr float ENCYC_HEIGHT_MIN = -2.0f, ENCYC_HEIGHT_MAX = 2000.0f;
inline constexpr float ENCYC_GROUND_CLEARANCE = 1.3f;
inline constexpr float ENCYC_KEY_SPEED = 6.5f;    // distance and height, per second
inline constexpr float ENCYC_ORBIT_SPEED = 0.5f;  // radians per second
inline constexpr float ENCYC_LABEL_NEAR = 7.0f, ENCYC_LABEL_FAR = 15.0f;
inline constexpr uint32_t ENCYC_RING_LINES = 16;

// The label of a unit whose class has no texts (its display name follows it).
inline constexpr uint32_t ENCYC_UNKNOWN_LABEL = 20500;

// Every text number the encyclopedia asks the text table for: its labels, the info mode's
// messages and each listed class's name, kind, data and description.
std::vector<uint32_t> encyc_text_numbers();
// The labels of the encyclopedia page alone.
std::vector<uint32_t> encyc_label_texts();

// Blends two 0xAARRGGBB colours byte by byte: trunc(a * t + b * (1 - t)); t 0 gives b, t 1 a.
uint32_t blend_color(uint32_t a, uint32_t b, float t);

// One label of the hits page: where it stands and what it tells.
struct t_hit_label {
  t_vec3 position;
  float time = 0.0f;
  float value = 0.0f;
  h_unit* attacker = nullptr;
};

// The pieces of the hits page a caller can check: the label's alpha at a distance from the camera
// (-1: not drawn), its time as "m:ss", a hit line's alpha from the hit's strength, and the 17
// lines (34 vertices of 24 bytes) of one hit.
int32_t encyc_label_alpha(float distance);
// The info message's colour with its alpha faded over the message's last second.
uint32_t encyc_message_color(uint32_t color, float countdown);
std::string encyc_hit_time(float seconds);
uint32_t encyc_line_alpha(float strength);
struct t_hit_vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(t_hit_vertex) == 24);
// The hit's line and ring; `long_line` tells whether the direction was at least 0.25 long.
void encyc_hit_lines(const t_hit_entry& entry, uint32_t color1, uint32_t color2, uint32_t color3,
                     t_hit_vertex (&out)[2 * (1 + ENCYC_RING_LINES)], bool* long_line);

class h_encyceff final : public i_encyceff {
 public:
  explicit h_encyceff(t_create_ctx* ctx);
  ~h_encyceff() override;

  uint32_t set_mode(uint32_t mode) override;
  int32_t reserved() override { return 0; }
  int32_t set_info(const t_encyc_info* info) override;

  // ---- the unit list and the view (encyc_units.cpp) ----
  void build_unit_list();
  void select_player_unit();
  bool find_unit(h_unit* unit, uint32_t* index);
  void next_unit();
  void prev_unit();
  void handle_view_key(const t_input_event& e);
  void update_camera(float dt);
  bool get_view_target(t_matrix* out, h_unit** unit);
  void pick_unit();
  void draw_hover_label();
  void draw_encyclopedia_text();

  // ---- the statistics and hits pages (encyc_stats.cpp) ----
  // The four columns of the statistics page of the current unit (empty without a unit or the
  // statistics service).
  bool statistics_columns(std::string (&columns)[4]);
  void draw_statistics();
  void draw_hits();
  void draw_hit_entry(const t_hit_entry& entry, std::vector<t_hit_label>& labels);

  // What tests read.
  const std::vector<h_unit*>& units() const { return m_units; }
  uint32_t current() const { return m_current; }
  const t_matrix& camera_matrix() const { return m_camera_matrix; }
  float distance() const { return m_distance; }
  float height() const { return m_height; }
  bool info_mode() const { return m_info_mode != 0; }

 private:
  friend struct t_encyc_access;

  // ---- messages ----
  int32_t OnNothing(t_msg*) { return 0; }
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg*);
  int32_t OnLink(t_msg*);
  int32_t OnDeviceLost(t_msg*);
  int32_t OnDeviceReset(t_msg*);
  int32_t OnTick(t_msg* msg);
  int32_t OnFrame(t_msg*);
  int32_t OnEnable(t_msg*);
  int32_t OnInputOn(t_msg* msg);
  int32_t OnInputData(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  void DescribeFields(t_field_list& f) override;

  void set_defaults();
  void view_per_mode();
  void capture(h_object* owner);
  void release();
  void leave_info();
  bool before_keys(const t_input_event& e);
  void other_key(const t_input_event& e);
  void draw_panel();
  void draw_screen_quad(uint32_t* texture, const std::string& name, uint32_t color);
  void draw_info_message();
  void screenshot();
  // The back buffer's size; false without a renderer.
  bool target(float* width, float* height) const;
  // The unit's display name: its full name translated.
  std::string display_name(h_unit* unit);
  // The list rebuilt when objects have left the world since it was built.
  void check_units();

  // ---- links ----
  std::string m_names[24];
  i_renderman* m_renderman = nullptr;
  i_fastfont* m_font = nullptr;
  i_texman* m_texman = nullptr;
  i_text* m_text = nullptr;
  i_camera* m_camera = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  h_object* m_resman = nullptr;
  h_object* m_effprior = nullptr;
  h_object* m_physprior = nullptr;
  i_env* m_env = nullptr;
  i_audioman* m_audioman = nullptr;
  i_statistic* m_statistic = nullptr;
  i_intereff* m_intereff = nullptr;
  i_statcamera* m_statcamera = nullptr;
  i_coldet* m_coldet = nullptr;
  h_object* m_sighteff = nullptr;
  i_keybinp* m_keybinp = nullptr;
  i_meshtech* m_meshtech = nullptr;
  i_scrshoteff* m_scrshoteff = nullptr;
  i_generprior* m_generprior = nullptr;
  i_cursor* m_cursor = nullptr;
  i_endmenueff* m_endmenu = nullptr;
  i_program* m_render_program = nullptr;

  // ---- parameters ----
  int32_t m_priority = -5;
  std::string m_menu_texture, m_effect_name, m_technique_name, m_menu_cache;
  uint32_t m_enable = 0;
  uint32_t m_mode = ENCYC_STATISTIC;

  // ---- state ----
  t_menu_layout m_layout;
  std::string m_render_group, m_second_render_group, m_window_group, m_empty_group;
  float m_message_countdown = 0.0f, m_player_countdown = 0.0f;
  t_encyc_info m_info;
  std::string m_info_object_name;  // the full name of the info record's unit, when it has one
  uint32_t m_cursor_textures[2] = {0, 0};
  uint32_t m_cursor_shown = 0;
  float m_key_delay = 0.0f;
  int32_t m_hovered = -1;
  float m_info_duration = 0.0f;
  uint32_t m_intereff_aux = 0, m_intereff_state = 0;
  uint32_t m_info_object = 0;  // the panel is shown
  uint32_t m_device_ready = 0;
  uint32_t m_release_pending = 1;
  h_object* m_owner_input = nullptr;  // the object that handed the input
  std::map<std::string, int32_t> m_unit_texts;
  float m_aspect = 1.0f;
  uint32_t m_cameras_pending = 0;
  std::vector<h_unit*> m_units;
  std::vector<std::string> m_unit_names;  // their full names
  uint32_t m_current = 0;
  uint64_t m_units_removals = 0;  // the object manager's removal count when the list was built
  std::set<std::string> m_classes;
  uint32_t m_back_texture = 0, m_top_texture = 0;
  uint32_t m_hits_technique = 0;
  plat::t_vertex_declaration* m_line_declaration = nullptr;

  t_matrix m_camera_matrix;
  float m_height = 10.0f, m_distance = 10.0f, m_orbit = 0.0f;
  uint32_t m_camera_ready = 0;
  t_vec3 m_position, m_velocity;
  t_vec3 m_angles, m_rates;  // pitch, yaw, roll
  float m_distance_speed = 0.0f, m_orbit_speed = 0.0f, m_height_speed = 0.0f;
  uint32_t m_hits = 1, m_hit_labels = 1;
  uint32_t m_info_mode = 0;
  uint32_t m_program_switched = 0;
};
