// The indexes a vehicle's part table gives meaning to: node roles (into the part node names and
// ids), module roles (into the module names and records; what damage_module takes) and sound
// roles (into the sound names). Every chassis, the vehicle base, the type tables and the tests
// name them here; a type leaves a role it lacks unbound.
#pragma once

#include <cstdint>

// Node roles: 102 of them; a role at or beyond a type's node-table length has no node.
enum t_part_role : int32_t {
  ROLE_HULL = 0,               // the hull's damage body
  ROLE_TURRET = 1,             // traverse node of turret mount 0
  ROLE_MAIN_GUN = 2,           // elevation node of gun mount 0
  ROLE_MAIN_MUZZLE = 3,        // muzzle of weapon station 0
  ROLE_MAIN_RECOIL = 4,        // recoil node of station 0
  ROLE_COAX_MUZZLE = 5,        // muzzle of station 1
  ROLE_COAX_RECOIL = 6,        // recoil node of station 1
  ROLE_WHEEL_FIRST = 7,        // running-gear wheel k at 7 + k (wheeled: axle a's left 7 + 2a, right 8 + 2a)
  ROLE_AXLE_FIRST = 31,        // wheeled axle k at 31 + k; tracked bogies
  ROLE_MG_TURRET = 37,         // traverse node of turret mount 3
  ROLE_MG_GUN = 38,            // elevation node of gun mount 3
  ROLE_MG_MUZZLE = 41,         // muzzle of station 2
  ROLE_MG_RECOIL = 42,         // recoil node of station 2
  ROLE_COMMANDER_SIGHT = 43,   // traverse node of turret mount 2
  ROLE_COMMANDER_CAMERA = 44,  // elevation node of gun mount 2
  ROLE_MG2_TURRET = 45,        // turret mount 5
  ROLE_MG2_GUN = 46,           // gun mount 5
  ROLE_STATION3_MUZZLE = 49,
  ROLE_STATION3_RECOIL = 50,
  ROLE_GUNNER_SIGHT = 51,   // traverse node of turret mount 1
  ROLE_GUNNER_CAMERA = 52,  // elevation node of gun mount 1
  ROLE_STATION4_MUZZLE = 53,
  ROLE_STATION5_MUZZLE = 54,
  ROLE_STATION6_MUZZLE = 55,
  ROLE_STATION7_MUZZLE = 56,
  ROLE_EXHAUST_FIRST = 57,  // 57 and 58
  ROLE_AIR_INTAKE = 59,
  ROLE_HATCH_FIRST = 60,  // hatch k at 60 + k
  ROLE_LIGHT_FIRST = 68,  // 68..71
  ROLE_MAIN_ROTOR = 72,
  ROLE_TAIL_ROTOR = 73,
  ROLE_BLADE_FIRST = 74,  // 74..82
  ROLE_DRIVER_CAMERA = 83,
  ROLE_DRIVER_HEAD = 84,
  ROLE_LAUNCHER_RECOIL = 85,  // recoil node of stations 4 to 7
  ROLE_DIGGER_ROTOR = 98,
  ROLE_DIGGER_BUCKET = 99,
  ROLE_SMOKE_HATCH = 100,
  ROLE_SMOKE_POINT = 101,
  ROLE_COUNT = 102,
};

// Module roles: 37 modules, each damaged by damage_module(index, ...).
enum t_module_role : int32_t {
  MODULE_ENGINE = 0,
  MODULE_LEFT_GEAR = 1,   // left track or left wheels
  MODULE_RIGHT_GEAR = 2,  // right track or right wheels
  MODULE_TRANSMISSION = 3,
  MODULE_TRAVERSE_DRIVE = 4,
  MODULE_ELEVATION_DRIVE = 5,
  MODULE_TURRET_STABILISER = 6,
  MODULE_GUN_STABILISER = 7,
  MODULE_LOADER = 8,
  MODULE_AMMUNITION = 9,
  MODULE_FUEL_TANK = 10,
  MODULE_COOLER = 11,
  MODULE_BALLISTIC_COMPUTER = 12,
  MODULE_TURRET_BODY = 13,
  MODULE_DRIVER_SIGHT = 14,
  MODULE_GUNNER_SIGHT = 15,
  MODULE_GUNNER_SIGHT2 = 16,
  MODULE_COMMANDER_SIGHT = 17,
  MODULE_RANGE_FINDER = 18,  // the commander's second sight
  MODULE_AA_SIGHT = 19,
  MODULE_OIL_PUMP = 20,
  MODULE_RADIO = 25,
  MODULE_TAIL_BOOM = 28,
  MODULE_MAIN_GUN = 29,
  MODULE_MG = 30,    // the machine gun of station 2
  MODULE_COAX = 31,  // the coaxial machine gun (station 1)
  MODULE_GUN_RECOIL = 32,
  MODULE_CREW_DRIVER = 33,  // 33..36: the four crew places
  MODULE_CREW_GUNNER = 34,
  MODULE_CREW_COMMANDER = 35,
  MODULE_CREW_LOADER = 36,
  MODULE_COUNT = 37,
};

// Sound roles: 26 sounds.
enum t_sound_role : int32_t {
  SND_MOVE_LEFT = 0,  // tracked: the left track; helicopter: the rotor
  SND_MOVE_RIGHT = 1,
  SND_TURRET = 2,
  SND_GUN = 3,
  SND_COMMANDER_SIGHT = 4,
  SND_ENGINE = 6,
  SND_STARTER = 7,
  SND_ENGINE_STOP = 8,
  SND_FRAGMENTS = 9,
  SND_AMMO_EXPLOSION = 10,
  SND_GROAN = 11,
  SND_HUM = 12,
  SND_HUM_START = 13,
  SND_HUM_END = 14,
  SND_HORN = 15,
  SND_SIGHT_RESTORE = 16,
  SND_EXTINGUISHER = 17,
  SND_GEAR_FIRST = 19,  // 19..22, one drawn at random
  SND_ENGINE_LAYER = 23,
  SND_LUGGING = 24,
  SND_REV_MATCHED = 25,
  SND_COUNT = 26,
};
