// Records that cross the unit interface h_unit: the hit record, the channel value, the edit
// record of MSG_GET_EDIT / MSG_SET_EDIT, the crew seat, the placement record, the mesh ids and
// the status block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "t_math.h"
#include "t_msg.h"

class h_unit;
// Records of the outside weapon table, passed through by pointer and only read.
struct t_ammo_data;
struct t_weapon_data;

// ---- t_hit ---------------------------------------------------------------------------------

// Kinds of a hit; the damage model resists each in its own way.
enum : uint32_t {
  HIT_PIERCING = 0,    // shell impact (shell service)
  HIT_CUMULATIVE = 1,  // cumulative jet of a shell (shell service)
  HIT_BLAST = 2,       // explosion blast (collision service)
  HIT_FRAGMENTS = 3,   // explosion fragments (collision service)
  HIT_CONTACT = 4,     // contact effect of a shell (shell service)
};
static_assert(HIT_PIERCING == 0 && HIT_CUMULATIVE == 1 && HIT_BLAST == 2 && HIT_FRAGMENTS == 3 && HIT_CONTACT == 4);

// The record handed to h_unit::hit. The unit takes end - start as the shot direction.
struct t_hit {
  uint32_t kind = HIT_PIERCING;
  t_vec3 start;     // start of the hit path
  t_vec3 end;       // end of the hit path
  t_vec3 velocity;  // the projectile's velocity (m/s)
  float energy = 0;
  const t_ammo_data* ammo = nullptr;  // the shell's ammunition entry, or null
  const t_weapon_data* weapon = nullptr;
  h_unit* shooter = nullptr;  // the firing unit, or null
  // For kinds 0 and 1 from the shell service the range of the shot (metres from the launch
  // point); otherwise 0.
  float extra = 0;

  t_hit() = default;
  t_hit(uint32_t kind_, const t_vec3& start_, const t_vec3& end_, const t_vec3& velocity_, float energy_,
        const t_ammo_data* ammo_, const t_weapon_data* weapon_, h_unit* shooter_, float extra_ = 0)
      : kind(kind_), start(start_), end(end_), velocity(velocity_), energy(energy_), ammo(ammo_), weapon(weapon_),
        shooter(shooter_), extra(extra_) {}
};
static_assert(t_hit{}.kind == HIT_PIERCING && t_hit{}.shooter == nullptr && t_hit{}.extra == 0.0f);

// ---- t_unit_value --------------------------------------------------------------------------

// Types of a channel value.
enum : uint32_t {
  UV_BOOL = 0,
  UV_INT = 1,
  UV_COUNT = 2,  // a signed count (the helicopter's gear query)
  UV_FLOAT = 3,
  UV_VECTOR = 4,  // three floats in words 1 to 3; word 0 carries nothing
};

// The value record of h_unit::query and h_unit::command (20 bytes). A query that needs an
// argument (an index, a kind) takes it from the first word.
struct t_unit_value {
  uint32_t value[4] = {0, 0, 0, 0};
  uint32_t type = UV_BOOL;

  int32_t as_int() const { return static_cast<int32_t>(value[0]); }
  float as_float() const { return float_at(0); }
  // A one-byte bool in the low byte of the first word.
  bool as_bool() const { return (value[0] & 0xFFu) != 0; }
  t_vec3 as_vector() const { return {float_at(1), float_at(2), float_at(3)}; }

  void set_int(int32_t v) {
    value[0] = static_cast<uint32_t>(v);
    type = UV_INT;
  }
  void set_count(int32_t v) {
    value[0] = static_cast<uint32_t>(v);
    type = UV_COUNT;
  }
  void set_float(float v) {
    set_float_at(0, v);
    type = UV_FLOAT;
  }
  void set_bool(bool v) {
    value[0] = v ? 1u : 0u;
    type = UV_BOOL;
  }
  void set_vector(const t_vec3& v) {
    set_float_at(1, v.x);
    set_float_at(2, v.y);
    set_float_at(3, v.z);
    type = UV_VECTOR;
  }

  float float_at(int i) const {
    float f;
    std::memcpy(&f, &value[i], sizeof f);
    return f;
  }
  void set_float_at(int i, float f) { std::memcpy(&value[i], &f, sizeof f); }
};
static_assert(sizeof(t_unit_value) == 20);

// ---- t_unit_record -------------------------------------------------------------------------

// The 16-word value of the record channels (the AI fire order 110, the burst order 112, the aim
// order 116, the sight-node order 117 and the soldier's order records). Its head is a
// t_unit_value, so it passes through h_unit::command; word i is the i-th 4-byte word of the
// record. Word 4 is the head's type word, which no record channel reads.
struct t_unit_record : t_unit_value {
  uint32_t more[11] = {};  // words 5 to 15

  uint32_t word(int i) const { return i < 4 ? value[i] : (i == 4 ? type : more[i - 5]); }
  void set_word(int i, uint32_t w) {
    if (i < 4)
      value[i] = w;
    else if (i == 4)
      type = w;
    else
      more[i - 5] = w;
  }
  int32_t int_at(int i) const { return static_cast<int32_t>(word(i)); }
  float float_word(int i) const {
    const uint32_t w = word(i);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
  void set_float_word(int i, float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    set_word(i, w);
  }
  // Three floats from word i on (a point or a direction).
  t_vec3 vector_at(int i) const { return {float_word(i), float_word(i + 1), float_word(i + 2)}; }
  void set_vector_at(int i, const t_vec3& v) {
    set_float_word(i, v.x);
    set_float_word(i + 1, v.y);
    set_float_word(i + 2, v.z);
  }
};
static_assert(sizeof(t_unit_record) == 64);

// ---- t_unit_placement ----------------------------------------------------------------------

// The record of MSG_GET_EDIT and MSG_SET_EDIT for every unit class: the heading about the y axis
// and the coordinates of the hull (or of the soldier).
struct t_unit_placement : t_msg {
  float heading = 0;
  float x = 0;
  float y = 0;
  float z = 0;

  explicit t_unit_placement(h_object* owner_ = nullptr) : t_msg(owner_, sizeof(t_unit_placement)) {}
  t_unit_placement(float heading_, float x_, float y_, float z_, h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_unit_placement)), heading(heading_), x(x_), y(y_), z(z_) {}
};

// ---- t_seat --------------------------------------------------------------------------------

// One crew place of a vehicle. The vehicle builds it with the occupant, both bytes and the last
// word zero; the boarding soldier fills them.
struct t_seat {
  uint32_t instance = 0;       // the vehicle's model instance id
  uint32_t node = 0;           // seat node id (0: no node)
  t_matrix matrix;             // seat node matrix, refreshed by h_unit::get_seat
  uint32_t mask = 0;           // notification mask: notify_crew flags that reach the occupant
  h_unit* occupant = nullptr;  // null when empty
  uint8_t flags = 0;
  uint8_t inside = 0;  // the occupant sits inside
  uint32_t word = 0;
};
static_assert(t_seat{}.occupant == nullptr &&
              t_seat{}.flags + t_seat{}.inside + t_seat{}.word + t_seat{}.mask + t_seat{}.node == 0);

// ---- placement record of h_unit::get_placement ---------------------------------------------

struct t_body_placement {
  t_vec3 velocity;
  t_matrix world;  // world matrix of the chosen body
  uint32_t flag = 0;
  t_vec3 box_centre;  // bounding box of the model (zero where the class gives none)
  t_vec3 box_half_extents;
};
static_assert(sizeof(t_body_placement) == 104);

// ---- mesh ids of h_unit::get_mesh_id -------------------------------------------------------

struct t_mesh_ids {
  uint32_t instance = 0;     // model instance id
  uintptr_t trail_left = 0;  // track trail handles of a tracked vehicle; 0 otherwise
  uintptr_t trail_right = 0;
};

// ---- status block of h_unit::get_status_block ----------------------------------------------

// Words of the status block (21 words; some hold floats bit for bit).
enum : uint32_t {
  STATUS_CLASS = 0,       // unit class, below
  STATUS_FLAGS = 2,       // drive flags; bit 0 movement allowed, bit 2 turret traverse allowed
  STATUS_SPEED_HIGH = 5,  // the higher of the type's two speeds, m/s (float)
  STATUS_AUX = 18,        // the word of h_unit::aux_state
  STATUS_LIFE = 19,       // the word of h_unit::life_state
  STATUS_STATE = 20,      // the word of h_unit::state_word
  STATUS_WORDS = 21,
};

// The contact flags of h_unit::contact_unit: how a driver reacts to the unit it touches (keep
// straight on, or swerve to a fixed heading error of one sign or the other).
enum : uint32_t {
  CONTACT_NONE = 0,
  CONTACT_AHEAD = 1,
  CONTACT_SWERVE_MINUS = 2,
  CONTACT_SWERVE_PLUS = 3,
};

// Unit classes in status word 0.
enum : uint32_t {
  UNIT_CLASS_INFANTRY = 1,
  UNIT_CLASS_VEHICLE = 2,  // any vehicle that is neither a tank nor a helicopter
  UNIT_CLASS_HELICOPTER = 4,
  UNIT_CLASS_TANK = 16,
};

struct t_status_block {
  uint32_t word[STATUS_WORDS] = {};

  float float_at(int i) const {
    float f;
    std::memcpy(&f, &word[i], sizeof f);
    return f;
  }
  void set_float_at(int i, float f) { std::memcpy(&word[i], &f, sizeof f); }
};
static_assert(sizeof(t_status_block) == 84);

// ---- t_order -------------------------------------------------------------------------------

// Types of an AI order.
enum : uint32_t {
  ORD_SET_STOP = 0,
  ORD_SET_WAIT = 1,
  ORD_SET_MOVE_TO = 2,
  ORD_SET_DIR = 3,
  ORD_SET_FOLLOW = 4,
  // 5 is no order; units ignore it.
  ORD_FIND_HULL_DOWN_POINT = 6,
  ORD_MOD_TRACE = 7,
};

// The order record of h_unit::order (17 words), filled by the caller and only read by the unit.
// The unit word holds a pointer in memory; the record is never written to a file or the wire.
struct t_order {
  uint32_t type = ORD_SET_STOP;
  uint32_t wait = 0;       // ORD_SET_WAIT: non-zero waits, 0 stops waiting
  t_vec3 destination;      // ORD_SET_MOVE_TO
  t_vec3 direction;        // ORD_SET_DIR: direction to turn to; hull-down: the direction to face
  float radius = 0;        // move-to, follow: arrival radius; hull-down: search radius
  float value = 0;         // move-to: desired speed (negative drives backwards)
  h_unit* unit = nullptr;  // ORD_SET_FOLLOW: the unit to follow, or null
  uint32_t trace = 0;      // ORD_MOD_TRACE: the new route mode
  t_vec3 follow_offset;    // ORD_SET_FOLLOW: place relative to the leader, in the leader's frame
  float heading = 0;       // ORD_SET_FOLLOW: leader heading used while fixed_heading is set
  uint32_t fixed_heading = 0;
};
static_assert(offsetof(t_order, radius) == 8 * 4 && offsetof(t_order, follow_offset) % 4 == 0);

// ---- t_dashboard ---------------------------------------------------------------------------

// The dashboard of a tracked vehicle (h_unit::get_status), 39 words; some hold floats bit for
// bit. Words 0, 12 and 15 are not written.
enum : uint32_t {
  DASH_WEAPON_MODE = 1,
  DASH_HEADING = 2,        // float
  DASH_TURRET_YAW = 3,     // float
  DASH_COMMANDER_YAW = 4,  // float
  DASH_ACCELERATOR = 5,    // float
  DASH_BRAKE = 6,          // float
  DASH_CLUTCH = 7,         // float
  DASH_SPEED = 8,          // float, absolute forward speed
  DASH_ROTATION = 9,       // float
  DASH_TEMPERATURE = 10,   // float
  DASH_FUEL = 11,          // float
  DASH_ONE = 13,           // 1
  DASH_GEAR = 14,
  DASH_LEFT_DRIVE = 16,   // float
  DASH_RIGHT_DRIVE = 17,  // float
  DASH_AUTO_GEAR = 18,
  DASH_COMMANDER_CONTROL = 19,
  DASH_LOADING_ANGLE = 20,
  DASH_STABILISED = 21,
  DASH_AIM_DISTANCE = 22,  // float
  DASH_STATION4_READY = 23,
  DASH_STATION5_READY = 24,
  DASH_MAIN_AMMO = 25,  // 25..28: station 0's counts of kinds 0..3
  DASH_COAX_AMMO = 29,
  DASH_STATION2_AMMO = 30,
  DASH_MAIN_READY = 31,
  DASH_MANUAL_RANGE = 32,
  DASH_MOVABLE_PARTS = 33,
  DASH_EXTRA_YAW = 34,  // float
  DASH_STARTER = 35,    // float, 0..1
  DASH_POWER = 36,
  DASH_THREE = 37,  // 3
  DASH_CHAMBERED_4_5 = 38,
  DASH_WORDS = 39,
};

struct t_dashboard {
  uint32_t word[DASH_WORDS] = {};

  float float_at(int i) const {
    float f;
    std::memcpy(&f, &word[i], sizeof f);
    return f;
  }
  void set_float_at(int i, float f) { std::memcpy(&word[i], &f, sizeof f); }
  void set_int_at(int i, int32_t v) { word[i] = static_cast<uint32_t>(v); }
};
static_assert(sizeof(t_dashboard) == 156);
