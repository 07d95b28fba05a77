// The main menu "i_menumode": the game's front end. Every frame it draws the current screen and
// answers the mouse and keys in the same pass (an immediate-mode interface on a 1600 x 1200
// reference screen); it keeps the mission blocks, the users and a network game's vehicles; it
// takes the lobby's packets; and it starts the chosen world in a new host.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/t_config.h"
#include "h_object.h"
#include "t_controls.h"
#include "ui_types.h"

class i_renderman;
class i_fastfont;
class i_texman;
class i_window;
class i_effman;
class i_env;
class i_netclientmenu;
class i_audioman;
class i_text;
class i_cfgmode;
class i_cfguser;
class i_program;
class i_cursor;
class i_objman;
class t_field_list;
class h_pdfile;
struct t_msg_net_packet;
namespace plat {
class t_sprite;
class t_texture;
}  // namespace plat

// Screen states.
enum : uint32_t {
  MENU_MAIN = 0,
  MENU_USERS = 1,
  MENU_CAREER = 2,
  MENU_MISSIONS = 3,
  MENU_NETWORK = 4,
  MENU_SETTINGS = 5,
  MENU_SOUND = 6,
  MENU_VIDEO = 7,
  MENU_CONTROLS = 9,
  MENU_CREDITS = 10,
  MENU_HOST = 11,
  MENU_LOBBY = 12,
  MENU_NET_GAME = 13,
  MENU_JOIN = 15,
  MENU_JOIN_WAIT = 16,
  MENU_CAREERS = 17,
  MENU_PORT = 18,
};

// Network game kinds.
enum : uint32_t { NET_GAME_COOP = 0, NET_GAME_FREE = 1 };

// Crew roles of the lobby.
enum : uint32_t { CREW_NONE = 0, CREW_DRIVER = 1, CREW_GUNNER = 2, CREW_COMMANDER = 3 };

// Numbers of the menu's texts (menu_text) that the code names one by one, and the first of the
// ranges it counts through.
enum : uint32_t {
  TEXT_SCREENS = 5000,          // screen_text(n) is text 5000 + n
  TEXT_USERS = 5000,            // "Users"
  TEXT_CAREER = 5001,           // "Career"
  TEXT_MISSIONS = 5002,         // "Missions"
  TEXT_VIDEO = 5004,            // "Video"
  TEXT_SOUND = 5005,            // "Sound"
  TEXT_CONTROLS = 5007,         // "Controls"
  TEXT_JOIN_GAME = 5009,        // "Join a game"
  TEXT_JOIN = 5010,             // "Join"
  TEXT_MUSIC = 5011,            // "Music"
  TEXT_EFFECTS = 5012,          // "Effects"
  TEXT_SPEECH = 5013,           // "Speech"
  TEXT_NEW_USER = 5015,         // "New user"
  TEXT_DELETE_USER = 5016,      // "Delete user"
  TEXT_SEAT_COMMON = 5018,      // "Common"
  TEXT_SEAT_DRIVER = 5019,      // "Driver"
  TEXT_SEAT_GUNNER = 5020,      // "Gunner"
  TEXT_SEAT_COMMANDER = 5021,   // "Commander"
  TEXT_START = 5022,            // "Start"
  TEXT_NET_BACK = 5023,         // "Back" of the network screens
  TEXT_APPLY = 5024,            // "Apply"
  TEXT_SEAT_AA_GUN = 5025,      // "AA gun"
  TEXT_MASTER = 5026,           // "Master"
  TEXT_ENCYCLOPEDIA = 5027,     // "Encyclopedia"
  TEXT_BACK = 5028,             // "Back"
  TEXT_SETTINGS_LABELS = 5029,  // the settings screen's labels, one a row
  TEXT_OPEN_CACHE = 5036,       // "Open cache"
  TEXT_NOTEBOOK = 5037,         // "Notebook"
  TEXT_COOP_GAME = 5038,        // "Co-operative game"
  TEXT_FREE_GAME = 5039,        // "Free game"
  TEXT_PLAYERS = 5040,          // "Players"
  TEXT_NETWORK_GAMES = 5041,    // "Games on the network"
  TEXT_NETWORK_PORT = 5042,     // "Network port"
  TEXT_PORT = 5043,             // "Port:"
  TEXT_KEY_NAMES = 6000,        // the names of the control keys, in the order of their codes
  TEXT_FREE_SEAT = 6110,        // "(free)"
  TEXT_UNKNOWN_KEY = 6111,      // "?"
  TEXT_RESOLUTIONS = 6112,      // the screen resolutions, "640x480" first
  TEXT_SOUND_BOXES = 7600,      // the sound screen's check boxes
  TEXT_HOST_OPTION_A = 7602,    // the host screen's two options
  TEXT_HOST_OPTION_B = 7603,
  TEXT_LEVEL_NOT_LOADED = 7604,  // "The level cannot be loaded: ", the level's name follows
  TEXT_NETWORK_GAME = 7605,      // "Network game"
  TEXT_GAME_NOT_MADE = 7606,     // "The game cannot be made."
  TEXT_JOINING_GAME = 7607,      // "Joining a game"
  TEXT_CREDITS_PAGES = 8000,     // the credits, one text a page
};

// Colours of the vehicles' sides, by side number (3 and above share the last).
inline constexpr uint32_t TECHN_SIDE_COLORS[4] = {0xFFFF00FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u};

// One mission of a block.
struct t_mission_entry {
  uint32_t index = 0;  // its line in the block's list, from 0
  int32_t title = 0;   // text id of the title
  std::string level;   // program cache, relative to "cache\"
  uint32_t open = 1;
  uint32_t done = 0;
  std::string brief_picture;
  int32_t brief_text = 0;
};

// One block of the mission description file: 0 single missions, 1 free games, 2 and on careers.
struct t_mission_block {
  std::string title;
  std::string description;
  std::string subtitle1;
  std::string subtitle2;
  std::vector<t_mission_entry> missions;
  uint32_t briefs_loaded = 0;
};

// One user profile.
struct t_menu_user {
  std::string file;  // "users\user" + number + ".pd"
  std::string name;
  uint32_t open_missions = 0xFFFFFFFFu;
  t_controls controls;
};

// One vehicle of a network game and its crew.
struct t_techn_entry {
  std::string full_name;
  std::string instance;
  std::string type_label;
  std::string driver;
  std::string gunner;
  std::string commander;
  uint32_t color = 0;
  std::string unit_label;
};

struct t_menu_list_item {
  std::string text;
  uint32_t kind = 3;
  uint32_t blend = 0;
  uint32_t size = 24;
};

class h_menumode;

// A scrolling list: rows of 30 reference units, arrows when the items do not fit.
struct t_menu_list {
  float x = 0, y = 0, width = 0, height = 0;
  h_menumode* menu = nullptr;
  int32_t first = 0;
  int32_t rows = 0;
  std::vector<t_menu_list_item> items;
  int32_t row_height = 30;
};

struct t_menu_slider {
  float value = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  float min = 0, max = 1;
  h_menumode* menu = nullptr;
  int32_t drag = 0;
  float step = 0;
};

struct t_menu_checkbox {
  uint32_t state = 0;  // 0 off, 1 on, 2 disabled
  int32_t x = 0, y = 0;
  h_menumode* menu = nullptr;
  std::string text;
};

struct t_menu_choice {
  int32_t value = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  int32_t min = 0, max = 0;
  h_menumode* menu = nullptr;
  std::list<std::string> choices;
};

// Whether program cache bytes (a whole cache or its head) are a world the menu may start: a
// program cache whose run object is the game window "i_window:window". Otherwise false, and why.
bool runs_game_window(std::string_view cache, std::string* why);
// The index-th string of a list, empty when out of range.
// The polygon buttons' sprites (normal and highlighted), whose captions their page draws last.
bool polygon_button_sprite(uint32_t index);
std::string list_string_at(std::list<std::string> list, size_t index);
// The crew line of a seat: two blanks, the seat text, a tab and the occupant shortened to 23.
std::string crew_seat_line(const std::string& seat_text, const std::string& occupant);
// The vehicle list's order: by colour, then by unit label (stable).
void sort_techn_list(std::vector<t_techn_entry>& list);
// Where a credits page stands at credits time t (seconds): its rectangle's top and bottom in
// pixels and its alpha, for a page of `lines` line feeds and a line height in pixels, at the
// vertical scale sy.
struct t_credits_place {
  int32_t top = 0;
  int32_t bottom = 0;
  uint32_t alpha = 0;  // 0 to 255
};
t_credits_place credits_place(float time, float sy, int32_t line_height, int32_t lines);

class h_menumode final : public h_object {
 public:
  explicit h_menumode(t_create_ctx* ctx);
  ~h_menumode() override;

  // ---- the object (h_menumode.cpp) ----
  std::string build_label;
  float label_x = 0, label_y = 0;
  uint32_t label_color = 0;
  // Reads the build label file of that path (the menu reads "build_label" of the current folder).
  void read_build_label(const std::string& path);

  // ---- data sets (menu_data.cpp) ----
  // Reads the mission description file once and takes its blocks "block_0", "block_1", ... from it.
  void load_mission_blocks();
  bool load_mission_block(h_pdfile& pd, const std::string& name, t_mission_block* out);
  void select_first_open_mission(std::vector<t_mission_entry>* list);
  void load_brief_textures(std::vector<t_mission_entry>* list);
  bool load_techn(const t_mission_entry* mission, std::vector<t_techn_entry>* list);
  bool test_coop_techn(const std::string& name, i_objman* world);
  uint32_t get_techn_side(const std::string& name, i_objman* world);
  std::string get_techn_label(const std::string& name, i_objman* world);
  void list_objects_of_interface(const std::string& iface, std::list<std::string>* out, i_objman* world);
  void fill_techn_entry(const std::string& iface, const std::string& instance, t_techn_entry* out);
  void find_crew_seat(const std::string& player, std::string* full_name, std::string* seat);
  std::string make_user_file_name();
  bool load_menu_user(const std::string& file, t_menu_user* user);
  t_menu_user* select_user(const std::string& name);
  t_menu_user* current_user();
  void select_default_user();
  void delete_user(const std::string& name);
  bool is_user_listed(const std::string& name) const { return users.count(name) != 0; }
  void create_user(const std::string& name);
  std::string data_folder() const;

  std::vector<t_mission_block> blocks;
  t_mission_block* current_block = nullptr;
  t_mission_entry* current_mission = nullptr;
  t_mission_entry mission_record;  // the mission being played; a network game loads its level
  std::map<std::string, t_menu_user> users;
  std::string current_user_name;
  uint32_t profile_counter = 0;
  std::vector<t_techn_entry> techn;
  std::map<std::string, plat::t_texture*> brief_textures;
  std::map<uint32_t, std::string> key_names;

  // ---- widgets (menu_widgets.cpp) ----
  int32_t draw_menu_sprite(uint32_t index, float w, float h, float x, float y, uint32_t color);
  // The caption of a polygon button's or a screen title's sprite drawn in the text table's
  // words, centred on the sprite's box (reference units); nothing for other sprites or where
  // the table has no caption.
  // The sprite's caption from the text table, centred on the point (reference units).
  void draw_sprite_caption(uint32_t index, float centre_x, float centre_y);
  int32_t draw_brief_picture(const t_mission_entry* mission, float w, float h, float x, float y);
  void update_menu_list(t_menu_list* list, bool arrows, int32_t* clicked);
  void set_menu_list_items(t_menu_list* list, std::vector<t_menu_list_item> items);
  void draw_menu_slider(t_menu_slider* slider);
  bool update_menu_checkbox(t_menu_checkbox* box);
  void init_menu_choice(t_menu_choice* choice, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value,
                        int32_t min, int32_t max, const std::list<std::string>& choices);
  std::string menu_choice_text(const t_menu_choice* choice);
  void update_menu_choice(t_menu_choice* choice);
  int32_t update_mission_list(std::vector<t_mission_entry>* missions);
  int32_t update_career_list();
  void update_crew_list();
  void draw_career_panel(const t_mission_block* block);
  void draw_mission_brief(const t_mission_entry* mission);
  bool choose_cache_file(std::string* name);
  void load_sprite_set(std::vector<int32_t>* out, const std::string& base, uint32_t count);

  t_menu_list lists[7];            // users, crew, control names, control keys, missions, players, hosts
  t_menu_slider sliders[4];        // music, effects, speech, master volume
  t_menu_checkbox sound_boxes[2];  // no sound, hardware sound
  t_menu_choice video_choices[5];  // resolution, colour depth, textures, effects, realism
  int32_t dragged_slider = -1;     // the slider being dragged, -1 none
  t_menu_checkbox host_options[2];

  // ---- frame and screens (menu_frame.cpp, menu_screens.cpp) ----
  bool draw_text_at(const std::string& text, float x, float y, uint32_t kind, uint32_t blend);
  // Whether the mouse is over the text drawn at a reference point (nothing is drawn).
  bool text_hit(const std::string& text, float x, float y);
  void draw_tab_caption(const std::string& caption, float left, float width, float y, uint32_t kind);
  bool draw_text_in_rect(const std::string& text, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         uint32_t align, uint32_t kind);
  void draw_text_box(const std::string& text, int32_t* rect, uint32_t kind);
  const std::string& menu_text(uint32_t number);
  const std::string& screen_text(uint32_t number) { return menu_text(TEXT_SCREENS + number); }
  void play_menu_sound(int32_t index);
  void set_music_state(uint32_t state);
  uint32_t kind_color(uint32_t kind, bool hover);
  // A button of the screens' column (row from 0, first row at `top` reference units).
  bool column_button(uint32_t text, uint32_t row, uint32_t hover, float top = 400.0f, uint32_t kind = 3);
  // A button of the bottom pair (0 left, 1 right).
  bool pair_button(uint32_t text, uint32_t side, uint32_t hover, uint32_t kind = 3, float top = 1095.0f);
  bool take_click();  // the left-button-down flag, cleared

  void first_frame();
  int32_t frame();
  void draw_background();
  void draw_polygon_buttons();
  void draw_screen();
  void screen_main();
  void screen_users();
  void screen_careers();
  void screen_career();
  void screen_missions();
  void screen_credits();
  void screen_missions_of(std::vector<t_mission_entry>* missions, uint32_t* loaded, bool career);
  // The network screens (menu_net_screens.cpp).
  void screen_network();
  void screen_host();
  void screen_lobby();
  void screen_net_game();
  void screen_join();
  void screen_join_wait();
  std::string player_name();  // the current user's name: the player's name in a session
  // An error box; the system cursor shows and the menu's cursor rests while it is up.
  void failure_box(const std::string& caption, const std::string& message);
  void leave_to_network_page();                 // closes the session
  void draw_label(uint32_t number, float top);  // a label between W / 2 and 3W / 4

  // ---- the settings screens (menu_settings.cpp) ----
  // The sound and video widgets, made once on the first frame from the configuration.
  void make_settings_widgets();
  void screen_settings();
  void screen_sound();
  void screen_video();
  void screen_controls();
  void screen_port();
  void apply_video();
  // The slider under the dragging mouse follows it and is heard at once.
  void drag_sliders();

  // ---- settings and controls texts (menu_controls.cpp) ----
  void build_display_mode_choices(t_cfg_video video, std::vector<t_display_mode> modes, uint32_t* resolution_choice,
                                  uint32_t* depth_choice, std::list<std::string>* resolutions,
                                  std::list<std::string>* depths);
  uint32_t find_depth_choice(uint32_t format, std::list<std::string> depths);
  bool update_seat_tabs(uint32_t* seat);
  void update_controls_list(uint32_t seat);

  // ---- starting worlds (menu_start.cpp) ----
  // Starts a new host on "cache\" + name, unless may_start refuses that cache.
  void start_world(const std::string& name, int32_t level);
  // Whether "cache\" + name may be started: refused (logged, and a failure box shown) when it
  // can be read and is not a world run by the game window.
  bool may_start(const std::string& name);
  void hand_over_to_notebook(bool with_level);
  void network_start();

  // ---- the lobby (menu_lobby.cpp) ----
  // Applies one received lobby message (a MSG_NET_PACKET record); refused ones are logged.
  void on_lobby_message(t_msg* msg);
  // Whether a session info, net cache or start message is taken from that packet's sender now.
  bool lobby_accepts(uint32_t type, const t_msg_net_packet& packet);
  // Seats the player in the vehicle's seat of that role, freeing the seat he held before.
  void take_crew_seat(const std::string& player, const std::string& vehicle, uint32_t role);
  void send_crew_role(t_techn_entry entry, const std::string* seat_text);
  // The host leaving the set-up: the level cache to every player, then the session info.
  void send_lobby_setup();
  // Closes the session and forgets what the lobby took from it.
  void close_session();
  // On the menu's tick: a refused net cache shows the player's failure box and leaves the
  // session; one that could not be written raises the run error.
  void report_lobby_failure();

  // ---- window messages ----
  void on_key_down(uint32_t key, intptr_t lparam);
  // A typed character (WM_CHAR, code page 1251: the window system's text in the person's
  // layout) for the name or the port being entered.
  void on_char(uint32_t c);
  void on_key_up(uint32_t key);
  void bind_captured_key(uint32_t key, uint32_t modifier);
  void update_mouse_position();

  // ---- state ----
  std::mutex lock;
  uint32_t session_info = 0;
  uint32_t game_kind = NET_GAME_COOP;
  uint32_t option_a = 0, option_b = 1;
  std::string session_host;
  int32_t mouse_x = 0, mouse_y = 0;
  uint8_t button_down = 0;
  uint8_t picture_button_down = 0;
  uint32_t name_entry = 0, port_entry = 0;
  std::string typed_name;
  std::string port_text;
  uint32_t capture = 0;
  uint32_t pending_modifier = 0;
  uint32_t binding_group = 0, seat_index = 1;
  std::vector<std::pair<uint32_t, uint32_t>> captured;  // (key, modifier) bound, newest last
  uint32_t normal_color = 0xFF71A064u, highlight_color = 0xFF32FF28u;
  uint8_t device_ready = 0;
  uint8_t first_frame_due = 1;
  float sx = 0.5f, sy = 0.5f;
  int32_t width = 800, height = 600;
  std::vector<int32_t> sprites, cursor_sprites;
  plat::t_sprite* sprite = nullptr;
  uint32_t effect = 0, technique = 0, view_proj = 0, world = 0;
  uint32_t cursor_mode = 0;
  uint32_t file_dialog_pending = 0;
  uint32_t hover = 0, previous_hover = 0;
  uint32_t screen = MENU_MAIN;
  uint32_t blink = 0;
  float blink_timer = 0;
  float credits_time = 0;
  uint32_t credits_page = 0;
  uint32_t careers_from_network = 0;
  uint32_t single_briefs_due = 1, net_briefs_due = 1;
  std::string world_start_file;
  uint32_t net_cache_arrived = 0;  // a net cache from the host was written in this session
  uint32_t net_cache_failed = 0;   // a net cache could not be written: reported on the next tick
  uint32_t net_cache_refused = 0;  // a net cache not run by the game window: reported on the next tick
  float disc_angle = 1.0f;

  // Parameters.
  std::string texture_group = "menu";
  uint32_t texture_count = 38;
  std::string map_group = "mapmenu";
  std::string ext_map_group = "extmapmenu";
  uint32_t priority = 1;
  std::string cursor_group = "cursor";
  uint32_t cursor_count = 3;
  std::string net_map_group = "netmapmenu";

  // Links.
  std::string names[19] = {
      "i_renderman:renderman",
      "i_timer:timer",
      "i_fastfont:fastfont",
      "i_texman:texman",
      "i_camera:camera",
      "i_window:window",
      "i_effman:effman",
      "i_env:env",
      "i_begineff:begineff",
      "i_effprior:effprior",
      "i_netclientmenu:netclientmenu",
      "i_audioman:audioman",
      "i_text:text",
      "i_cfgmode:cfgmode",
      "i_cfguser:cfguser",
      "i_program:render",
      "i_program:physic",
      "i_cursor:cursor",
      "i_career:career",
  };
  i_renderman* renderman = nullptr;
  h_object* timer = nullptr;
  i_fastfont* font = nullptr;
  i_texman* texman = nullptr;
  h_object* camera = nullptr;
  i_window* window = nullptr;
  i_effman* effman = nullptr;
  i_env* env = nullptr;
  h_object* begineff = nullptr;
  h_object* effprior = nullptr;
  i_netclientmenu* net = nullptr;
  i_audioman* audio = nullptr;
  i_text* text = nullptr;
  i_cfgmode* cfgmode = nullptr;
  i_cfguser* cfguser = nullptr;
  i_program* render_program = nullptr;
  i_program* physic_program = nullptr;
  i_cursor* cursor = nullptr;
  h_object* career = nullptr;

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  int32_t OnSave(t_msg* msg);
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnDeviceLost(t_msg* msg);
  int32_t OnDeviceReset(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnFrame(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  int32_t OnWindow(t_msg* msg);
  int32_t OnNetPacket(t_msg* msg);
  int32_t OnFileFound(t_msg* msg);
  void ApplyDefaults();

  // The executors of the world load_techn works on, listed once for all its vehicles.
  const std::list<std::string>& ExecutorsOf(i_objman* world, std::list<std::string>* listed);
  const std::list<std::string>* m_executors = nullptr;

  uint32_t m_dropped_count = 0;  // the map texture counts: read and dropped, written as 0
  std::string m_render_group, m_window_group;
};

// The career service's operations the menu calls (8: open missions, 9: user deleted, 13: done
// missions); an object that does not offer them answers all ones.
uint32_t career_open_missions(h_object* career, const std::string& player);
uint32_t career_done_missions(h_object* career, const std::string& player);
void career_user_deleted(h_object* career, const std::string& player);

// The position of width + "x" + height among the resolution texts; 2 when it is not there.
uint32_t find_resolution_choice(uint32_t width, uint32_t height, std::list<std::string> resolutions);
// The group of a seat whose first binding is a key with that label, counting every group from 0;
// -1 when none is.
int32_t find_binding_group(const std::string& label, t_seat_list seat);
// The key text of a binding: the modifier prefix ("Ctrl+", "Shift+" or "Alt+", the last that
// applies) and the key's name.
std::string binding_key_text(const t_key_binding& binding, const std::string& key_name);
// The video screen's texture preset: 0 to 3 when every group of a non-zero quality has quality
// 1 to 4, 0 when no group has one, 4 when they differ.
uint32_t texture_quality_choice(const std::vector<t_texture_group>& groups);
// The effects and realism presets of the video screen (0 lowest to 2 highest).
const t_cfg_effects& effects_preset(uint32_t index);
const t_cfg_realism& realism_preset(uint32_t index);
// The preset equal to the section, 3 when none is.
uint32_t effects_preset_choice(const t_cfg_effects& effects);
uint32_t realism_preset_choice(const t_cfg_realism& realism);
