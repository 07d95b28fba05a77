// The tracked chassis: a vehicle on a hull body, two caterpillar tracks and their road wheels.
// On the chassis base (h_chassis.h, which keeps the parameters and the record shared with the
// other chassis) it owns the tracked words of the creation record and the parameter sheet, the
// building of the running gear from the parameters, the per-tick update that steps the physics
// in fixed 0.025 s sub-steps around the vehicle base's steps (h_tracked_tick.cpp), and the
// control channels and dashboard (h_tracked_channels.cpp). A vehicle type derives from it and
// adds its part table and setup (h_tracked_type.h).
//
// Construction order: the base (links), the chassis members, the creation record when there is
// one (then build_running_gear), then the type's part table and, for a new vehicle, its setup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i_env.h"
#include "mechanics/tracks/h_road_wheel.h"
#include "mechanics/tracks/h_track.h"
#include "mechanics/tracks/h_tracked_hull.h"
#include "vehicle/chassis/h_chassis.h"
#include "vehicle/replication/t_state_fields.h"

struct t_tracked_state;

class h_tracked : public h_chassis {
 public:
  static constexpr int32_t MAX_WHEELS = 100;

  h_tracked(t_create_ctx* ctx, const std::string& class_name);
  ~h_tracked() override;

  // ---- unit interface ----
  int32_t query(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t command(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t get_placement(int32_t kind, t_body_placement* out) override;
  // {mesh instance, left trail, right trail}.
  int32_t get_mesh_id(t_mesh_ids* out) override;
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other,
                        uint32_t flags) override;
  int32_t add_path_point(const t_vec3* point) override;
  float get_indexed_value(int32_t index) override;
  int32_t init_params(const t_init_params* record) override;

  // ---- class operations ----
  int32_t damage_module(int32_t index, float amount, h_unit* shooter) override;
  void describe_parameters() override;
  void build_running_gear() override;
  h_rigid_body* hull_body() override { return &hull; }
  // The tracked state record (t_tracked_state, h_tracked_state.cpp): a source (object mode 2
  // or 3) appends it, a follower reads it.
  void write_state(t_state_buffer* buffer) override;
  void read_state(t_state_buffer* buffer) override;
  // The state record's fields and the members they carry, in record order, one way or the other
  // (h_tracked_state.cpp).
  void exchange_state(t_tracked_state& s, t_way way);

  // ---- the per-tick update (h_tracked_tick.cpp) ----
  // 0 after a full tick, 1 after the set-up or a mode-1 tick. A negative or non-finite dt
  // counts as 0.
  int32_t tick(float dt) override;
  // Asks for the state the tick reads, all at once (prefetch.h).
  void PrefetchTick() const override;
  void set_up();
  void mode1_tick(float dt);
  void play_track_sounds(float dt);
  void update_crew_flags() override;
  void replay_sight_commands();
  void fast_driving_remark(float dt);
  void sway_driver_head(float dt);
  void animate_bogies();
  void bind_road_wheels();

  // ---- module damage, impulses and the load-out (h_tracked_damage.cpp) ----
  // A blow J at world point P may break a track, stall the engine or damage a sight; only a
  // blow stronger than 0.2 x the hull mass, and then more often the stronger it is.
  void impulse_damage(const t_vec3& point, const t_vec3& impulse);
  // The hull takes the blow; the road wheels' shock reserves fall with it (not for the trench
  // digger's own reaction).
  void hull_impulse(const t_vec3& point, const t_vec3& impulse);
  // The chassis's steps after the ammunition's destruction sequence: the sound, the brake drawn,
  // the stations emptied.
  void ammunition_destroyed() override;
  // The occupant of crew seat `seat` takes a piercing hit of energy 3.0 and the mask gets `bit`,
  // when amount is above 0.01.
  void crew_place_hit(size_t seat, uint32_t bit, float amount, h_unit* shooter);
  // Maximum strength and the seven damage indicators from the module health.
  void update_damage_summary();
  // A traverse or elevation drive (turret or gun mount) at health h: its damage word `slot` of
  // the mount damage, both its rates scaled by h, its power lost on an even draw.
  template <class t_mount>
  void damage_drive(t_mount& mount, size_t slot, float h);
  float module_health(int32_t index) const;
  // The steps of damage_module: module `index` loses x of its health, the ammunition with its
  // destruction draw or the shells' shares, kept within 0..1 (the health is returned); the sights
  // of a sight module lose condition on their draws; a gun module (main gun, recoil, machine
  // guns) at health h loses its weapon; the driver's seat leaves the hull driven at random.
  float& lower_module_health(int32_t index, float x);
  void damage_sights(int32_t index, float x);
  void damage_gun(int32_t index, float x, float h);
  void driver_hit(float x, h_unit* shooter);

  // ---- driving control and AI movement (h_tracked_drive.cpp) ----
  // Once per tick while the computer drives: the movement state into the hull's inputs.
  void drive(float dt);
  void follow_leader(float dt, const t_vec3& p);
  void steer(float dt, const t_vec3& w, float d, float s, bool steered);
  void stuck_check(float dt, const t_vec3& p);

  // ---- control channels (h_tracked_channels.cpp) ----
  // Gear request of CH_GEAR.
  void request_gear(uint32_t gear);
  // The rows of the driver, sights, crew seats, AI movement and controller
  // (h_tracked_channels_drive.cpp), reached from the switches' default.
  int32_t query_drive(int32_t channel, t_unit_value* value);
  int32_t command_drive(int32_t channel, t_unit_value* value);
  void controller_event(int32_t channel, const t_unit_value* value);
  // The dashboard (h_tracked_dashboard.cpp).
  int32_t get_status(t_dashboard* out) override;

  // ---- fire channels (h_tracked_channels_fire.cpp) ----
  // The rows of the weapons, the mode search and the AI fire orders; false for a channel that
  // has no row there. A query row may answer a result other than 0 in *result.
  bool fire_query(int32_t channel, t_unit_value* value, int32_t* result);
  bool fire_command(int32_t channel, t_unit_value* value);
  void select_weapon_mode(int32_t mode);
  void ai_fire_order(const t_unit_record& order);  // CH_AI_FIRE
  void burst_order(const t_unit_record& order);    // CH_BURST
  // |held direction - muzzle direction| of mount pair p (CH_AIM_ERROR).
  float aim_error_of_pair(int32_t pair);

  // The mode word of MSG_SET_MODE (t_object_mode).
  int32_t mode() const { return GetMode(); }
  bool stopped() const { return m_stopped != 0; }
  bool running_gear_built() const { return m_gear_built != 0; }

  // ---- parameters (record and dialog; the shared ones are the base's t_chassis_params) ----
  int32_t wheel_count = 0;
  int32_t sprung_wheel_count = 0;
  float linear_damping = 1.0f;
  float caterpillar_width = 0;
  float caterpillar_height = 0;
  float adhesion = 0;
  float wheel_shock_scale = 0;
  float track_mark_spacing = 0;
  uint32_t trail_style = 0;
  uint32_t bogie_animation = 0;

  // ---- running gear ----
  std::vector<h_road_wheel> road_wheels;
  float remark_timer = 0;
  h_tracked_hull hull;
  // Driver's head sway: velocity, lagging point, driver camera position, head direction.
  t_vec3 head_velocity;
  t_vec3 head_point;
  t_vec3 head_camera;
  t_vec3 head_direction{0, 0, 1};
  float damage_indicators[7] = {0, 0, 0, 0, 0, 0, 0};
  t_matrix head_matrix;
  h_track left_track;
  h_track right_track;

  // ---- driving state of the owner (the hull body holds only what its step reads) ----
  int32_t ai_driver = 0;       // an AI drives (CH_HOLD)
  uint32_t contact_flags = 0;  // the contact flags the hull took at the last tick
  float stuck_time = 0;        // seconds without drive while alive
  int32_t detour_side = 1;     // +1 / -1
  int32_t hull_stream = -1;    // the random stream the hull draws from
  i_random* hull_random = nullptr;
  i_tactics* hull_tactics = nullptr;
  uint8_t horn_command = 0;  // CH_HORN
  uint8_t horn = 0;          // the horn sounds while set
  uint8_t external_target_free = 1;
  uint8_t external_hold = 0;
  // The other external words (CH_TARGET_POINT to CH_MOVE_MODE): stored for outside readers.
  t_vec3 external_target;
  uint32_t external_target_word = 0;
  float external_distance = 0;
  float external_speed = 0;
  t_vec3 external_direction;
  float external_radius = 0;
  uint32_t external_mode = 0;
  std::vector<t_vec3> external_route;  // emptied when the user takes the driver's seat back
  uint8_t m_sight_restore_sound = 0;   // set by a restore channel
  uint32_t m_controller_events = 0;    // the last channel handed to the controller

  // ---- crew flags of update_crew_flags (the AI gunner flag and the commander control flag are
  // the base's m_ai_gunner and m_commander_control) ----
  uint8_t has_driver = 0;

  // ---- update bookkeeping ----
  float state_age = 0;
  uint32_t tick_count = 0;
  uint8_t obstacle_request = 0;
  uint32_t pending_sight = 0;
  uintptr_t left_trail = 0;
  uintptr_t right_trail = 0;
  uint8_t sent_hatches = 0xFF;  // the hatches-open value last sent in mode 1

 protected:
  // The wheel counts; the gun's two stabilisers; reserved word 2, the caterpillar's width and
  // height and the adhesion.
  void describe_counts(t_field_list& f) override;
  void describe_stabilizers(t_field_list& f) override;
  void describe_ground(t_field_list& f) override;
  // MSG_LINK: the hull's ground and material services, the tracks' material service and the
  // hull's tactics service.
  void link_running_gear() override;

 private:
  // ---- parts of the tick ----
  void run_substeps(float dt, float recover_after, int32_t recover);
  void update_power();
  void hull_dust(float dt);
  void probe_obstacle();
  // The road wheels' dust, marks and track marks (place_wheels).
  t_wheel_effects wheel_effects() const;
  void update_trails();
  // Mode 1: the hull mesh, the road wheels and the belts placed at the shown pose (m_shown).
  void place_shown_running_gear(float dt);
  void track_debris();
  void drive_control(float dt) { drive(dt); }

  // The vehicle base's per-tick steps, called at their places in the tick
  // (h_tracked_base_steps.cpp).
  enum t_base_step {
    BASE_BIND_STATIONS,            // weapon-station set-up
    BASE_BIND_MOUNTS_AND_HATCHES,  // mount binding and hatch nodes
    BASE_BIND_SIGHTS,              // sight and sound set-ups
    BASE_FIRE_CONTROL,
    BASE_ANIMATORS_1_3,  // launcher and gun smoke
    BASE_STATIONS,
    BASE_HATCHES,
    BASE_SIGHTS,
    BASE_LIGHTS,
    BASE_POWER_LOST,  // lights off without electric power
    BASE_DUST,
    BASE_SMOKE,                // hit-mark smoke and exhaust smoke
    BASE_AIR_AND_SOUNDS,       // air intake, engine start/stop and crew speech
    BASE_ANIMATOR_2_AND_CREW,  // trench digger and the crew notification
    BASE_CREW_COUNT,
    BASE_MODE1_REPLAY,    // engine sounds, damage events and hit sounds of a follower
    BASE_REPORT_HATCHES,  // the hatch message
  };
  void base_step(t_base_step step, float dt);
  uint32_t base_sound_flags() const;

  uint8_t m_gear_built = 0;
  uint8_t m_stopped = 0;
  float m_tick_dust_rate = 0;
};
