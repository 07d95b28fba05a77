// The unit channels: the numbers that h_unit::query and h_unit::command take, one numbering
// shared by every unit class. Each class answers its own subset; a channel it does not list
// leaves the value record as the caller filled it. The comment of each row gives the value kind
// (bool, int, float, vector: words 1..3, point: words 1..3 of a command, record: a longer record
// read through the same pointer) and what the channel reads or drives; "q" marks a query row,
// "c" a command row, "q/c" both.
#pragma once

#include <cstdint>

enum t_unit_channel : int32_t {
  // driving
  CH_LEFT_DRIVE = 6,      // q/c float: the left track's drive (tracked)
  CH_RIGHT_DRIVE = 7,     // q/c float: the right track's drive (tracked)
  CH_BRAKE = 8,           // q/c float: brake; a command above 0.5 also releases the clutch
  CH_CLUTCH = 9,          // q/c float: clutch engagement
  CH_GEAR = 10,           // q/c int: engine gear (0 reverse, 1 neutral, 2 and up forward)
  CH_TOP_GEAR = 11,       // q int
  CH_AUTO_GEARBOX = 12,   // c bool
  CH_ENGINE = 13,         // q/c bool: the engine runs; a command starts or stops it
  CH_THROTTLE = 14,       // q/c float: accelerator
  CH_ENGINE_SPEED = 15,   // q float: engine rotation speed
  CH_FORWARD_SPEED = 16,  // q float: hull velocity along the hull's forward axis, signed
  CH_GAUGE_1 = 17,        // q float: the four gauges, always full
  CH_GAUGE_2 = 18,        //
  CH_GAUGE_3 = 19,        //
  CH_GAUGE_4 = 20,        //
  CH_HEADING = 24,        // q float: atan2(x, z) of the hull's forward axis
  // mounts
  CH_GUNNER_TRAVERSE = 25,      // q float yaw of the turret / c float traverse rate
  CH_GUNNER_ELEVATION = 26,     // c float: gun mount 1 (gunner's sight)
  CH_COMMANDER_TRAVERSE = 27,   // q float yaw / c float: turret mount 2 (commander's sight)
  CH_COMMANDER_ELEVATION = 28,  // c float: gun mount 2
  CH_MG_ELEVATION = 29,         // c float: gun mount 3 (machine gun)
  CH_MG_TRAVERSE = 30,          // c float: turret mount 3, else 2
  CH_AIM_AT_POINT = 31,         // c point
  // fire
  CH_FIRE_CONTROL = 32,       // c bool: fire-control switch
  CH_LIGHTS = 36,             // c bool
  CH_COMMANDER_CONTROL = 38,  // c bool: the commander lays the gun
  CH_GUNS_TO_COMMANDER = 39,  // c bool: the guns take the commander's line of sight
  CH_FIRE_NOW = 40,           // c bool: station 0's fire now
  CH_MAIN_TRIGGER = 42,       // c bool: station 0's trigger (the AI gunner lets go)
  CH_STATION2_TRIGGER = 43,   // c bool
  CH_COAX_TRIGGER = 45,       // c bool: station 1's trigger
  CH_STATION4_TRIGGER = 46,   // c bool
  CH_STATION5_TRIGGER = 47,   // c bool
  CH_RANGE_FIND = 48,         // c bool: one range finding
  CH_MANUAL_RANGE = 49,       // c bool
  CH_MANUAL_ELEVATION = 50,   // c float
  CH_WEAPON_MODE = 51,        // q/c int
  // sights
  CH_GUNNER_ZOOM = 52,               // c float: zoom step
  CH_GUNNER_ZOOM_SET = 53,           // c float: zoom as a fraction of the range
  CH_GUNNER_BRIGHTNESS = 54,         // c int
  CH_COMMANDER_ZOOM = 55,            // c float: zoom step
  CH_RESTORE_GUNNER_SIGHTS = 59,     // c: restore the sights of a kind (59..62)
  CH_RESTORE_COMMANDER_SIGHTS = 60,  //
  CH_RESTORE_DRIVER_SIGHTS = 61,     //
  CH_RESTORE_AA_SIGHTS = 62,         //
  // body
  CH_HATCHES = 73,  // c: toggles the hatches
  CH_HORN = 74,     // c bool
  CH_DIGGER = 75,   // c bool: the trench digger lowered
  // crew and AI movement
  CH_SUPPRESSION = 89,        // c float (soldiers)
  CH_USER_GUNNER = 90,        // c bool: the user takes the gunner's place
  CH_USER_COMMANDER = 91,     // c bool
  CH_USER_DRIVER = 92,        // c bool
  CH_AI_DRIVER = 93,          // c bool: computer crew of the driver's seat (a soldier: AI on)
  CH_AI_GUNNER = 94,          // c bool
  CH_AI_COMMANDER = 95,       // c bool
  CH_TARGET_POINT = 96,       // c point: the external target
  CH_DESIRED_SPEED = 97,      // c float
  CH_DIRECTION_POINT = 98,    // c point: turn towards
  CH_RADIUS = 99,             // c float: the external arrival radius
  CH_HOLD = 100,              // q bool / c bool: the external hold word
  CH_ROUTE_FINISHED = 101,    // q bool
  CH_MOVE_MODE = 102,         // c bool: the external mode word
  CH_ROUTE_SPEED = 103,       // q float: the scripted route's speed factor
  CH_MANOEUVRE = 104,         // c bool
  CH_HIDDEN_MOVE = 105,       // c bool
  CH_STATION_COUNT = 107,     // q int
  CH_SIGHT_COUNT = 108,       // q int: argument sight kind 1..4
  CH_SIGHT_KINDS = 109,       // q int
  CH_AI_FIRE = 110,           // c record: the AI fire order
  CH_SELECTED_KIND = 111,     // q int: argument station
  CH_BURST = 112,             // c record: a burst order
  CH_BURST_PENDING = 113,     // q int: argument station; 2 for a station out of range
  CH_CHAMBERED = 114,         // q bool: argument station
  CH_AIM_ERROR = 115,         // q float: argument station
  CH_AIM_ORDER = 116,         // c record: an aim order
  CH_SIGHT_MATRIX = 117,      // c record: a sight's world matrix refreshed
  CH_CREW_SEATS_READY = 118,  // q int: always 1
  CH_OBSTACLE_PROBE = 119,    // c bool
  CH_AI_HEADING = 120,        // q float: the heading the unit's orders hold
  CH_FOLLOW_DONE = 121,       // q bool
  CH_ARRIVED = 122,           // q bool
  CH_FORWARD = 123,           // q vector: the hull's forward axis
  CH_FIRE_ACTIVITY = 124,     // q float / c float: added to the level
  CH_SPEED_FACTOR = 125,      // c float: lowers the speed factor of a unit that follows none
  CH_TAKE_COVER = 126,        // c bool (soldiers)
  CH_NO_DODGE = 127,          // c bool (soldiers)
  CH_PASSENGER = 128,         // q bool
  // the controller's events: passed on to the unit's controller
  CH_CONTROLLER_FIRST = 129,
  CH_CONTROLLER_TURRET_BACK = 137,  // c bool: also turns an AI-gunned turret to or from the rear
  // the event a unit sends its controller: a hostile shell passed near or hit; a vector value
  // with the path's direction
  EVENT_NEAR_FIRE = 138,
  CH_CONTROLLER_LAST = 141,
  CH_COMMANDER_ORDER_FIRST = 142,  // c: the AI's orders to the commander, passed on
  CH_COMMANDER_ORDER_LAST = 151,
};
