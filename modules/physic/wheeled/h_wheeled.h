// The wheeled chassis: a vehicle on a wheeled hull body, its axles and two wheels per axle (the
// towed guns, the trucks, the armoured and the light car). On the chassis base (h_chassis.h,
// which keeps the parameters and the record shared with the other chassis) it owns the wheeled
// words of the creation record and the parameter sheet, the building of the running gear from the
// parameters, the scripted route of add_path_point and the unit-interface answers of the chassis
// (h_wheeled.cpp), the per-tick update (h_wheeled_tick.cpp), its control channels
// (h_wheeled_channels.cpp), the computer's driving (h_wheeled_drive.cpp) and its module damage
// (h_wheeled_damage.cpp). A vehicle type derives from it and adds its part table and setup.
//
// Construction order: the base (links), the chassis members, the creation record when there is
// one (then build_running_gear), then the type's part table and, for a new vehicle, its setup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i_env.h"
#include "mechanics/wheels/h_axle.h"
#include "mechanics/wheels/h_wheel.h"
#include "mechanics/wheels/h_wheeled_hull.h"
#include "vehicle/chassis/h_chassis.h"
#include "vehicle/route/t_scripted_route.h"

class h_wheeled : public h_chassis, public t_scripted_route {
 public:
  static constexpr int32_t MAX_AXLES = 100;
  // An impulse longer than this, given with the push flag, unsettles the hull.
  static constexpr float UNSETTLING_IMPULSE = 100.0f;

  h_wheeled(t_create_ctx* ctx, const std::string& class_name);
  ~h_wheeled() override;

  // ---- unit interface ----
  int32_t query(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t command(int32_t channel, t_unit_value* value, uint32_t unused) override;
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit* other,
                        uint32_t flags) override;
  // The scripted route: the first point starts it as the target, later points are appended;
  // null empties it, finished, with the speed factor 1.0.
  int32_t add_path_point(const t_vec3* point) override;

  // ---- class operations ----
  // The module's integrity falls by amount (clamped to 0..1) and the damage acts on the engine,
  // the gearbox, the drives, the fuel tank, the fire control, the guns and the crew; module 9
  // intact sets the ammunition off. The maximum strength follows (h_wheeled_damage.cpp).
  int32_t damage_module(int32_t index, float amount, h_unit* shooter) override;
  void ammunition_destroyed() override;
  // (1 + the sum of the 37 integrities) / 37 x those of the engine, the main gun and the two drives.
  void update_max_strength();
  // A damaged turret or gun drive (module 4 or 5).
  template <class t_mount>
  void slow_drive(t_mount& mount, float& damage, float h, float u);
  void describe_parameters() override;
  void build_running_gear() override;
  h_rigid_body* hull_body() override { return &hull; }

  // ---- the per-tick update (h_wheeled_tick.cpp) ----
  // 0 after a full tick, 1 after the set-up or a mode-1 tick. A negative or non-finite dt
  // counts as 0.
  int32_t tick(float dt) override;
  void set_up();
  // The hull's axle entries, the wheels' mounts and radii from the model's nodes.
  void bind_running_gear();
  void run_substeps(float dt, float recover_after, int32_t recover);
  // The driver-available word, the AI gunner and AI commander flags from the crew places.
  void update_crew_flags() override;
  void wheel_nodes_and_effects();
  // The computer's driving, once per tick while the vehicle lives (h_wheeled_drive.cpp).
  void drive(float dt);
  // Steering towards the world direction w (turned by pi when reversing; a unit in contact
  // forces its own error): the stop request cleared, the low gear held on large errors, a turn
  // in place ended once straight.
  void steer_towards(float dt, const t_vec3& w);
  // The stuck watch of a driving run: re-anchored after 1 m of headway, then full power with
  // straight wheels after 20 s, backwards after 40 s, hard forwards after 80 s, stuck after 120 s.
  void stuck_watch(float dt, const t_vec3& p);
  // The status block's higher speed of the type, m/s.
  float speed_limit() const;

  // ---- control channels (h_wheeled_channels.cpp) ----
  // The gear channel: the request kept as given, the engine gear limited to the top gear.
  void request_gear(int32_t gear);
  void ai_fire_order(const t_unit_record& order);  // CH_AI_FIRE
  void burst_order(const t_unit_record& order);    // CH_BURST
  void select_weapon_mode(int32_t mode);           // CH_WEAPON_MODE
  // The command rows of the sights (zoom, brightness, restore, the sight matrix) and of the
  // movement orders (target, speed, direction, radius, hold, modes); false for other channels.
  bool command_sights(int32_t channel, const t_unit_value* value);
  bool command_movement(int32_t channel, const t_unit_value* value);
  // The selected sight when it is of the kind (1..4) and its index is within that kind's list.
  t_sight_record* selected_sight_of(int32_t kind);

  // ---- parameters of the creation record (the shared ones are the base's t_chassis_params) ----
  int32_t axle_count = 1;
  int32_t steered_axle_count = 0;
  int32_t first_steered_axle = 0;
  int32_t driven_axle_count = 0;
  int32_t first_driven_axle = 0;
  float adhesion = 0;
  float dust_scale = 15.0f;   // scale of the random interval between two dust puffs of a wheel
  float mark_spacing = 1.5f;  // a wheel's mark countdown after each mark
  uint32_t stabilizer_fitted = 0;
  uint32_t stabilizer_aux = 0;
  uint8_t first_tick_pending = 0;  // the next tick completes the set-up
  int32_t gear_request = 0;        // the last gear given through CH_GEAR
  uint8_t stuck = 0;               // no headway for 120 s: the tick withholds the movement bit

  // ---- running gear ----
  std::vector<h_wheel> wheels;  // 2 x axle_count: wheel 2i left, 2i + 1 right of axle i
  std::vector<h_axle> axles;
  h_wheeled_hull hull;

  // ---- driving words the channels set and report ----
  uint8_t command_received = 0;  // set by every command
  t_vec3 external_target;        // CH_TARGET_POINT
  t_vec3 external_direction;     // CH_DIRECTION_POINT
  int32_t external_kind = 0;     // 0 a target point, 1 a direction
  uint8_t external_hold = 0;
  uint8_t external_mode = 0;
  float external_radius = 0;
  uint8_t hidden_move = 0;

  // ---- update bookkeeping ----
  uint32_t tick_count = 0;
  uint32_t contact_flags = 0;  // the contact flags the hull took at the last tick
  int32_t detour_side = 1;     // +1 / -1

  // ---- the scripted route of add_path_point: the points are t_scripted_route's ----
  float route_speed_factor = 0;
  uint32_t route_word = 0;

 protected:
  // The axle counts; the stabiliser words; the adhesion.
  void describe_counts(t_field_list& f) override;
  void describe_stabilizers(t_field_list& f) override;
  void describe_ground(t_field_list& f) override;
  // MSG_LINK: the hull's ground and material services, the axles sized to the count with the
  // material service.
  void link_running_gear() override;
};
