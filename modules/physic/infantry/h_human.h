// A person on the map: a foot soldier or a civilian. One class answers the unit interface for
// every person; the nine registered leaf classes ("i_tankman", "i_officer" ...) are rows of a
// table (t_human_leaf) that give the mesh, weapon, ammunition, fire activity values and unit kind.
// The body is the physics core's foot-soldier body, the look a skinned mesh played by the
// animation services, and a soldier may ride in a vehicle's crew seat.
//
// Sources: h_human.cpp (construction, saved fields, links, messages, the plain answers of the
// unit interface), h_human_leaves.cpp (the leaf table and the registrations), h_human_move.cpp
// (the tick, seats, navigation), h_human_orders.cpp (orders, commands, queries),
// h_human_combat.cpp (shots, hits, impulses, death, burning, firing, contacts) and
// h_human_anim.cpp (model, animations, sounds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_unit.h"
#include "i_audioman.h"
#include "i_tactics.h"
#include "mechanics/mounts/t_aim.h"
#include "mechanics/soldier/h_infantry_body.h"
#include "t_colhit.h"
#include "t_sight_record.h"
#include "t_weapon_station.h"
#include "vehicle/replication/t_peer_pose.h"

class i_landman;
class i_meshman;
class i_camera;
class i_physprior;
class i_matman;
class i_animeff;
class i_random;
class i_shellphys;
class i_weapons;
class i_crossman;
class i_animstore;
class i_sights;
class i_env;
class i_flamegen;
class i_statistic;
class i_tactics;
class i_coldet;
class i_generprior;
struct t_env_params;
class t_state_buffer;

// One leaf class: its name and per-type setup.
struct t_human_leaf {
  const char* class_name;
  uint32_t unit_kind;
  const char* mesh;
  float fire_modulation;
  float fire_decay;
  const char* weapon;
  int32_t ammo_ap;
  int32_t ammo_hc;
  float description_word11;
  bool civilian;  // weapon and ammunition only when not created from a stream
};

class h_human : public h_unit {
 public:
  static constexpr int LINK_COUNT = 19;
  static constexpr float SUB_STEP = 0.025f;

  h_human(t_create_ctx* ctx, const t_human_leaf* leaf);
  ~h_human() override;

  // The leaf table, in registration order; its size.
  static const t_human_leaf* leaves(size_t* count);

  // ---- unit interface ----
  int32_t query(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t command(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t get_placement(int32_t kind, t_body_placement* out) override;
  int32_t describe_body(t_colhit* out) override;
  int32_t get_mesh_id(t_mesh_ids* out) override;
  int32_t stop_impulse(const t_vec3* point, t_vec3* out) override;
  int32_t point_velocity(const t_vec3* point, t_vec3* out) override;
  float effective_mass(const t_vec3* point, const t_vec3* direction) override;
  int32_t get_position(t_vec3* out) override;
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other,
                        uint32_t user) override;
  int32_t hit(const t_hit* hit) override;
  int32_t get_part_node_info(int32_t index, t_node_box* out) override;
  int32_t test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) override;
  // The sphere around the box test_shot tries, with the shot margin, alive or not (a segment
  // outside it never meets the soldier).
  int32_t shot_bounds(t_vec3* centre, float* radius) override;
  t_vec3* get_aim_vector() override { return m_aim_vector; }
  t_node_box* refresh_modules(int32_t* count) override;
  t_sight_record* select_node(int32_t kind, int32_t index) override { return get_named_node(kind, index); }
  t_sight_record* get_named_node(int32_t kind, int32_t index) override;
  t_weapon_station* get_equipment(int32_t index) override { return index == 0 ? &m_station : nullptr; }
  int32_t side(int32_t value) override;
  h_object* controller(int32_t keep, h_object* object) override;
  float get_strength() override;
  float add_fire_activity(float x) override;
  t_status_block* get_status_block() override { return &m_status; }
  int32_t module_count() override { return 3; }
  int32_t get_module_position(int32_t index, t_vec3* out) override;
  float* get_setup_block() override { return m_setup_block; }
  int32_t add_path_point(const t_vec3*) override { return 0; }
  int32_t set_follow(h_unit* unit, const t_vec3* offset) override;
  h_unit* get_obstacle() override { return nullptr; }
  t_seat* get_seats(int32_t* count) override;
  int32_t board(h_unit* vehicle, int32_t* seat, int32_t inside) override;
  t_seat* get_seat(int32_t) override { return nullptr; }
  int32_t notify_crew(uint32_t flags) override;
  int32_t accept_contact(h_unit* other) override;
  bool seats_ready() override { return true; }
  int32_t state_word(int32_t value) override;
  int32_t life_state(int32_t value) override;
  int32_t aux_state(int32_t value) override;
  t_matrix* get_view_matrix(t_matrix* out, uint32_t, uint32_t, float, float, float) override;
  int32_t get_status(t_dashboard*) override { return 1; }
  int32_t is_alive() override { return m_alive ? 1 : 0; }
  float get_indexed_value(int32_t) override { return 0.0f; }
  bool is_infantry() override { return true; }
  // describe_body reports no part table (see there).
  bool has_contact_parts() override { return false; }
  int32_t contact_unit(h_unit* other, uint32_t flags) override;
  int32_t set_collision_record(const t_colhit* record) override;
  int32_t init_params(const t_init_params*) override { return 3; }
  bool is_exposed() override { return m_status.word[STATUS_LIFE] != 2; }
  bool is_user_controlled() override { return false; }
  int32_t order(const t_order* order) override;
  bool not_hit_by_user() override { return false; }
  int32_t set_hit_by_user() override { return 0; }
  int32_t pick_hit_zone(float r) override;
  int32_t hit_zone_position(t_vec3* out, int32_t index) override;
  uint32_t get_damaged_modules() override { return 0; }
  bool get_switch(int32_t) override { return true; }
  int32_t set_switch(int32_t, int32_t) override { return 3; }

  // ---- the soldier's own ----
  int32_t position(t_vec3* out);
  // The leaf's setup (MSG_DEFAULTS); the base defaults run once, before a stream is read.
  void setup();
  void base_defaults();
  // One step of dt seconds (MSG_TICK): 0, or 1 in object mode 1.
  int32_t tick(float dt);
  // Death: once; marks and the death sound.
  void die();
  // The contact handler hooked into the soldier's collision records.
  static int32_t on_contact(h_unit* unit, h_object* other, t_colhit* record);

  // ---- state, open to the tests of the class ----
  const t_human_leaf* m_leaf;
  h_infantry_body m_body;
  // A follower's drawn pose between records (object mode 1, t_peer_pose.h): the mesh is placed
  // there, the body keeps the record's pose. The soldier's turn is not extrapolated (his record's
  // angular velocity is not his turning: he turns by setting his heading), only eased.
  peer_pose::t_shown_pose m_shown;
  t_weapon_station m_station;
  t_aim m_aim;
  t_status_block m_status;
  uint32_t m_description[14] = {};
  float m_setup_block[30] = {};
  t_vec3 m_aim_vector[2] = {{0, 0, 0}, {0, 0, 1}};
  t_sight_record m_named_node;  // the one sight: the eye
  int32_t m_sight_id = -1;      // 0 when i_sights knows "human", else -1
  t_node_box m_module_box;

  // Parameters (saved).
  uint32_t m_alive = 1;
  t_vec3 m_position;
  t_vec3 m_angles;
  std::string m_mesh_name = "off";
  float m_mesh_scale = 1.0f;
  int32_t m_priority = 1000;
  // The weapon name and the two ammunition counts live in m_station (slots 0 and 2).
  float m_fire_modulation = 1.0f;
  float m_fire_decay = 1.0f;

  // Unit state.
  int32_t m_side = 0;
  h_object* m_controller = nullptr;
  float m_strength = 1.0f;
  float m_fire_activity = 0;
  float m_suppression = 0;
  int32_t m_posture = 0;  // 0 standing, 1 ducking, 2 prone
  bool m_needs_init = true;
  bool m_from_stream = false;
  bool m_model_loaded = false;
  bool m_record_pending = false;
  t_colhit m_record;
  t_colhit m_work_record;
  float m_physics_time = 0;
  const t_env_params* m_env_params = nullptr;
  int32_t m_random_stream = -1;

  // Crew seat.
  h_unit* m_vehicle = nullptr;  // ridden vehicle
  int32_t m_seat_index = 0;
  h_unit* m_prev_vehicle = nullptr;
  h_unit* m_last_tick_vehicle = nullptr;  // the soldier itself at construction
  bool m_in_seat = false;
  int32_t m_seat_posture = 0;
  bool m_seat_posture_flag = false;
  float m_grace_time = 0;
  bool m_bailing_out = false;
  float m_bail_delay = 0;

  // Movement and orders.
  bool m_ai_active = false;
  int32_t m_moving = 0;
  bool m_point_flag = false;
  bool m_destination_set = false;
  bool m_arrived = false;
  bool m_finished = false;
  bool m_direction_flag = false;
  t_vec3 m_direction{1, 1, 1};
  t_vec3 m_requested;  // the point walked to now
  t_vec3 m_goal;       // the current destination
  h_unit* m_follow = nullptr;
  uint32_t m_fixed_heading = 0;
  float m_heading = 0;
  t_vec3 m_follow_offset;
  t_vec3 m_last_target;
  float m_follow_time = 0;
  bool m_follow_hold = false;
  float m_radius = 1.0f;
  float m_pace = 10.0f;
  float m_reaction_delay = 0;
  float m_tolerance = 0;
  float m_best_distance = 1e30f;
  t_vec3 m_last_goal;
  float m_progress_time = 0;
  int32_t m_trace = 2;
  std::vector<t_route_point> m_path;  // from i_tactics::find_route; walked from the end
  size_t m_path_index = 0;            // the route point walked to now; 0 = none
  t_route_request m_route_request;
  t_formation_request m_report;  // the steering question of i_tactics::report
  float m_report_time = 0;       // seconds since the service last steered
  int32_t m_defence_point = -1;  // held at i_tactics; -1 = none
  float m_speed_factor = 1.0f;
  bool m_wait = false;
  float m_wait_time = 0;
  h_unit* m_contact_unit = nullptr;
  uint32_t m_contact_flags = 0;
  float m_contact_time = 0;
  int32_t m_move_mode = 0;
  bool m_take_cover = false;
  bool m_no_dodge = false;
  int32_t m_gait = 0;                   // 0 stand, 1 walk, 2 run
  t_vec3 m_move;                        // the move vector of the body
  t_vec3 m_desired_direction{0, 0, 1};  // toward the current destination, level
  bool m_halt = true;

  // Combat.
  bool m_aimed = false;
  bool m_barrel_low = false;
  t_vec3 m_muzzle;
  t_vec3 m_shot_direction{0, 0, 1};
  int32_t m_dodge_count = 0;
  float m_dodge_time = 0;
  bool m_dodging = false;  // the animation playing side-steps
  bool m_marks_done = false;
  bool m_burning = false;
  float m_burn_time = 0;
  void* m_flames[2] = {nullptr, nullptr};

  // Animation.
  int32_t m_mesh_id = -1;
  void* m_instance = nullptr;
  void* m_player = nullptr;
  std::vector<int32_t> m_bound;
  int32_t m_key = -1;
  std::vector<int32_t> m_queue;
  int32_t m_interruptible = 0;
  uint32_t m_action = 0;
  uint32_t m_key_code = 0;  // the code of the animation playing (its bits)
  std::vector<int32_t> m_wanted;
  std::vector<int32_t> m_plan;      // the plan being made (storage kept)
  std::vector<int32_t> m_key_bits;  // the bits of the key starting (storage kept)
  int32_t m_received_key = -1;
  float m_extents[4] = {0.3f, 1.0f, 0.3f, 0.0f};

  // Sounds.
  t_sound_key m_death_sound = nullptr;
  t_sound_key m_burn_sound = nullptr;
  t_sound_key m_crush_sound = nullptr;
  t_sound_key m_speech[4] = {nullptr, nullptr, nullptr, nullptr};
  t_sound_key m_remark_sound = nullptr;
  t_sound_key m_shot_sound = nullptr;
  float m_remark_time = 60.0f;
  uint32_t m_sound_events = 0;

  // Links.
  std::string m_landman_name = "i_landman:landman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_camera_name = "i_camera:camera";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_matman_name = "i_matman:matman";
  std::string m_animeff_name = "i_animeff:animeff";
  std::string m_random_name = "i_random:random";
  std::string m_shellphys_name = "i_shellphys:shellphys";
  std::string m_audioman_name = "i_audioman:audioman";
  std::string m_weapons_name = "i_weapons:weapons";
  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_animstore_name = "i_animstore:animstore";
  std::string m_sights_name = "i_sights:sights";
  std::string m_env_name = "i_env:env";
  std::string m_flamegen_name = "i_flamegen:flamegen";
  std::string m_statistic_name = "i_statistic:statistic";
  std::string m_tactics_name = "i_tactics:tactics";
  std::string m_coldet_name = "i_coldet:coldet";
  std::string m_generprior_name = "i_generprior:generprior";
  i_landman* m_landman = nullptr;
  i_meshman* m_meshman = nullptr;
  i_camera* m_camera = nullptr;
  i_physprior* m_physprior = nullptr;
  i_matman* m_matman = nullptr;
  i_animeff* m_animeff = nullptr;
  i_random* m_random = nullptr;
  i_shellphys* m_shellphys = nullptr;
  i_audioman* m_audioman = nullptr;
  i_weapons* m_weapons = nullptr;
  i_crossman* m_crossman = nullptr;
  i_animstore* m_animstore = nullptr;
  i_sights* m_sights = nullptr;
  i_env* m_env = nullptr;
  i_flamegen* m_flamegen = nullptr;
  i_statistic* m_statistic = nullptr;
  i_tactics* m_tactics = nullptr;
  i_coldet* m_coldet = nullptr;
  i_generprior* m_generprior = nullptr;

  // ---- helpers of the sources ----
  float draw(float width = 1.0f);  // a random number in [0, width) from the soldier's stream
  void first_tick();
  void refresh_status();
  bool seat_step();  // true when the soldier is free (not seated)
  void navigate(float dt);
  void follow_step(float dt);
  void weapon_step(float dt);
  void choose_posture();
  void bind_weapon();
  void load_model();
  void bind_animations();
  void animate(float dt);
  uint32_t action_code();
  void seek_animation();
  void start_next_animation();
  void set_state_from_code(uint32_t code);
  void choose_sounds();
  void remarks(float dt);
  void play_received_sounds();
  void play(t_sound_key key, const t_vec3& at, uint32_t flags = 14);
  void set_on_fire();
  void blood_marks();
  void release_defence_point();
  void hold_defence_point(int32_t index);
  void clear_path();
  void ask_tactics(float dt);
  void reach_point();
  void draw_reaction_delay();
  void run_physics(float dt);
  void place_mesh();
  t_vec3 box_centre() const;
  // The box a shot is tested against: 0.6 x 2 x 0.6 m standing on the body's position.
  t_node_box shot_box() const;
  float half_height() const { return m_extents[1]; }
  t_seat* ridden_seat();
  bool sound_off() const;

 protected:
  void DescribeFields(t_field_list& f) override;

 private:
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  int32_t OnGetEdit(t_msg* msg);
  int32_t OnSetEdit(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnForget(t_msg* msg);
  int32_t OnPackState(t_msg* msg);
  int32_t OnUnpackState(t_msg* msg);
};
