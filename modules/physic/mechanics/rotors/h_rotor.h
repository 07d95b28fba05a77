// The two rotors of a helicopter, main and tail, as lumped force models on the helicopter body:
// the lift of the disc is four forces at the front, rear, right and left of the hub, each in
// proportion to the rotor speed and to the blade pitch the collective and cyclic inputs give at
// that side of the disc; two opposite forces at the front and rear of the body make the reaction
// couple the tail rotor has to cancel; one sideways force at the hub is the tail rotor's thrust.
// The rotor also keeps its display angles and pitches its blades around the disc. Neither the
// rotor's nor the blades' own bodies are ever integrated.
#pragma once

#include <vector>

#include "mechanics/core/h_rigid_body.h"

struct h_heli_body;

// One blade of a rotor; it only carries its pitch for display.
struct h_rotor_blade : h_rigid_body {
  float pitch = 0;  // radians

  void set_pitch(float value) { pitch = value; }
  // The blade rolled about its own axis by its pitch.
  t_matrix matrix() const;
};

struct h_rotor : h_rigid_body {
  std::vector<h_rotor_blade*> blades;  // spaced evenly around the disc in list order; owned by the owner
  h_heli_body* body = nullptr;         // the body the forces act on
  float azimuth = 0;                   // display rotation of the disc, radians (never wrapped)
  float tilt = 0;                      // second display angle, radians
  float speed = 1.0f;                  // rad/s
  // Rate of tilt; on the tail rotor also the thrust input of the side force.
  float tilt_rate = 0;
  float tilt_reference = 0;  // subtracted from tilt_rate in the side force
  float cyclic_roll = 0;     // lateral cyclic input
  float cyclic_pitch = 0;    // longitudinal cyclic input
  float collective = 0.1f;
  float cyclic_gain = 0.5f;
  float disc_radius = 0;  // the four lift points lie 0.05 x disc_radius from the hub
  // Outputs of the last apply_forces.
  float reaction_torque = 0;
  float side_force = 0;
  float hub_distance = 1.0f;  // distance of the hub from the body position
  float lift_bias = 0.5f;     // added to the y component of the lift direction
  float lift_scale = 1.0f;    // multiplier of the lift argument
  t_vec3 hub;                 // hub position in body coordinates

  // Advances the display angles and sets the blade pitches around the disc.
  void step(float dt);
  // Pose of the rotor's model node: yawed by the azimuth, pitched by the tilt.
  t_matrix node_matrix() const;
  // Adds the seven forces of the rotor to the body (all of them, also when zero) and sets the
  // three outputs. dt is not used.
  void apply_forces(float dt, float lift);
};
