/*
 * Supplies the default name for a node, module or sound role, and packs a type's characteristics
 * into its profile words. The three lookups share one pattern: an index inside the base list
 * returns its entry, and one past the end returns a fixed filler, so a caller may walk a longer
 * role range than the list spells out. The profile builder converts units first and then stores
 * floats as bit patterns beside plain integers in one word array. float_at reverses that step for
 * a single word.
 */
#include "t_part_table.h"

#include <iterator>

#include "byte_order.h"
#include "utils.h"

namespace {

// clang-format off
// Node roles 0 to 83; 84 to 101 are "d_-".
constexpr const char* BASE_NODES[84] = {
    /*  0 */ "db_hull", "d_head", "d_gun_mask", "s_gun", "db_gun_0", "s_", "s_",
    /*  7 */ "d_wheel_3", "d_wheel_5", "d_wheel_7", "d_wheel_9", "d_wheel_11", "d_wheel_13", "d_wheel_14",
    /* 14 */ "d_wheel_0", "d_wheel_3", "d_wheel_5", "d_wheel_6", "d_wheel_8", "d_wheel_10", "d_wheel_12",
    /* 21 */ "d_wheel_15", "d_wheel_1", "d_wheel_16", "d_wheel_17", "d_wheel_18", "d_wheel_19", "d_wheel_20",
    /* 28 */ "d_-", "d_-", "d_-", "d_-", "d_-", "d_-", "d_-",
    /* 35 */ "d_-", "d_-", "d_", "d_", "d_-", "d_-", "s_",
    /* 42 */ "s_", "s_sight_horiz_commander0", "s_camera_commander0", "d_-", "d_-", "d_-", "d_-",
    /* 49 */ "s_", "s_-", "s_sight_horiz_gunner0", "s_camera_gunner0", "d_-", "d_-", "d_-",
    /* 56 */ "d_-", "s_smoke_0", "s_smoke_1", "s_air", "d_hatch_0", "d_hatch_1", "d_hatch_2",
    /* 63 */ "d_hatch_3", "d_hatch_4", "d_hatch_5", "d_hatch_6", "d_hatch_7", "s_light_1", "s_light_2",
    /* 70 */ "s_light_3", "s_light_4", "d_-", "d_-", "d_-", "d_-", "d_-",
    /* 77 */ "d_-", "d_-", "d_-", "d_-", "d_-", "d_-", "d_-"};

// Module roles 0 to 36.
constexpr const char* BASE_MODULES[PART_TABLE_MODULES] = {
    /*  0 */ "p_engine", "p_lcat", "p_rcat", "p_transmission", "p_rothead", "p_rotgun", "p_headstab",
    /*  7 */ "p_gunstab", "p_-", "p_ammo", "p_fueltank", "p_cooler", "p_ballist", "db_head_1",
    /* 14 */ "-", "-", "-", "-", "-", "-", "p_oilpump",
    /* 21 */ "-", "-", "-", "p_-", "p_radio", "p_-", "p_-",
    /* 28 */ "p_-", "db_gun_1", "d_mgun_1", "s_mgun_0", "p_-", "p_driver", "p_gunner",
    /* 35 */ "p_commander", "p_loader"};

// Sound roles 0 to 19; 20 to 25 are empty.
constexpr const char* BASE_SOUNDS[20] = {
    /*  0 */ "move_tank2", "move_tank2", "AdjCan01", "AdjCan01", "AdjCan02", "AdjCan02", "Dis01",
    /*  7 */ "-", "-", "Proj02", "ExplTech03", "CrashTechGroan04", "-", "-",
    /* 14 */ "-", "Carbeep02", "-", "-", "-", "-"};
// clang-format on

}  // namespace

// Only 84 names are spelled out, so role 90 gets the same filler as the unnamed entries in the
// list. The result is never null.
const char* base_node_name(uint32_t index) { return index < std::size(BASE_NODES) ? BASE_NODES[index] : "d_-"; }

// The bound is the declared array length, so the list and PART_TABLE_MODULES must change together;
// a list that is too short would leave null entries inside the accepted range.
const char* base_module_name(uint32_t index) { return index < PART_TABLE_MODULES ? BASE_MODULES[index] : "-"; }

const char* base_sound_name(uint32_t index) { return index < std::size(BASE_SOUNDS) ? BASE_SOUNDS[index] : ""; }

// Words 8 to 10 are not assigned and keep the zero from the struct's initializer.
t_type_profile t_type_profile::make(uint32_t unit_class, uint32_t word1, uint32_t drive_flags, uint32_t word3,
                                    float arrival_radius, float speed1_kmh, float speed2_kmh, float angle_degrees,
                                    float word11, uint32_t word12, uint32_t crew_mask) {
  constexpr float KMH_TO_MS = 1.0f / 3.6f;
  constexpr float DEG_TO_RAD = MATH_PI / 180.0f;
  const float s1 = speed1_kmh * KMH_TO_MS, s2 = speed2_kmh * KMH_TO_MS;
  t_type_profile p;
  p.word[0] = unit_class;
  p.word[1] = word1;
  p.word[2] = drive_flags;
  p.word[3] = word3;
  p.word[4] = FloatBits(arrival_radius);
  // Sorting makes the order of the two speed arguments irrelevant: 15 and 50 km/h give about 13.89
  // m/s in word 5 and 4.17 m/s in word 6 either way round.
  p.word[5] = FloatBits(MaxF(s1, s2));
  p.word[6] = FloatBits(MinF(s1, s2));
  // Clamped after the conversion to radians: 28 degrees becomes about 0.489, while 100 degrees is
  // cut to a quarter turn and a negative angle to 0.
  p.word[7] = FloatBits(ClampF(angle_degrees * DEG_TO_RAD, 0.0f, MATH_HALF_PI));
  p.word[11] = FloatBits(word11);
  p.word[12] = word12;
  p.word[13] = crew_mask;
  return p;
}

// Reinterprets the bits and does not convert the number, so it is meaningful only for words stored
// through FloatBits; an integer word of 16 would read as a tiny value near zero. An index outside
// the array gives 0.
float t_type_profile::float_at(int i) const { return i >= 0 && i < WORDS ? BitsFloat(word[i]) : 0.0f; }
