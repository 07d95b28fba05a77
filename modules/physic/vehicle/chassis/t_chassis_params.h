// The parameters of the running gear, the hull and the engine that every chassis keeps in its
// creation record and builds its running gear from. The chassis base (h_chassis.h) lists them
// once for the record and for the parameter sheet.
#pragma once

#include <cstdint>

#include "t_math.h"

struct t_chassis_params {
  float wheel_radius = 0;          // wheel radius, m, until the model's wheel node gives its own
  float wheel_mass = 0;            // "Mass of the single wheel"
  float spring_stiffness = 0;      // "Suspension spring toughtness"
  float wheel_inertia = 0;         // "Whell inertia moment", for all three moments of a wheel
  float up_damping = 0;            // "Suspension up damping"
  float down_damping = 0;          // "Suspension down damping"
  float suspension_min = 0;        // "Suspension minimum position"
  float suspension_max = 0;        // "Suspension maximum position"
  float hull_mass = 0;             // "Hull mass", kg
  t_vec3 hull_inertia;             // the hull's three inertia moments
  float engine_moment = 0;         // "Engine moment"
  float min_rotation = 0;          // "Minimum rotation"
  float max_rotation = 0;          // "Maximum rotation"
  float engine_extra[2] = {0, 0};  // copied into the engine record; nothing else reads them
  float engine_power = 0;          // "Engine power"
  float current_rotation = 0;      // "Current rotation": the engine's rotation speed at the start
  t_vec3 initial_angles;           // "Initial angle about x axis", "... y axis", "... z axis", radians
  t_vec3 hull_position;            // "Hull coordinate x", "y", "z": the hull's start position, m
  float damper_max_force = 0;      // "Damper maximum force"
  float wheel_max_time = 0;        // "Maximum wheel phisic time"
  // Words the setups write and the record stores and restores; no operation reads them. Only
  // the tracked record carries the third.
  uint32_t reserved[3] = {0, 0, 0};
};
