// A gun mount: elevates a weapon on its turret mount at a limited rate, toward a commanded
// elevation, a hold elevation, or, while tracking, toward the turret's aim direction compared
// with the actual forward axis of its model node. The pitch lives in the body's turn.x (pitch()
// below, as the operation turn hides the member); a rotation about x, so a negative pitch raises
// the gun and the elevation is -pitch. The aim direction of a gun lives in its turret mount.
#pragma once

#include <cstdint>

#include "h_turret_mount.h"

struct h_gun_mount : h_rigid_body {
  float pitch_min = -0.3f;  // highest elevation 0.3
  float pitch_max = 0.15f;  // lowest elevation -0.15
  uint32_t tracking = 0;
  uint32_t powered = 1;
  uint32_t tracking_active = 0;
  uint8_t upper_limit_hit = 0;  // pitch stopped at the maximum
  uint8_t lower_limit_hit = 0;  // pitch stopped at the minimum
  float rate = 0.4f;            // effective rate of the last step, rad/s
  float manual_rate = 0.3f;
  float powered_rate = 0.5f;
  float commanded_elevation = 0.1f;
  float prev_pitch = 0.0f;       // pitch at the start of the last step
  float elevation_error = 0.0f;  // remaining error after the last step
  t_vec3 forward_axis{0, 0, 1};  // world forward axis of the gun node
  uint32_t* node = nullptr;      // the owner's node id of the gun in the model
  i_meshtech* model = nullptr;
  uint32_t model_instance = 0;
  h_turret_mount* turret = nullptr;  // the turret the gun sits on; set by the owner before use
  t_mount_jitter drive;
  uint8_t moving = 0;
  uint32_t hold = 0;  // non-zero: drive to the hold elevation and report arrival
  uint32_t on_target = 0;
  float hold_elevation = 0.22f;
  float aim_hold_time = 0.0f;  // seconds during which aim_at is ignored; runs down in step

  h_gun_mount();

  float& pitch() { return h_rigid_body::turn.x; }
  float pitch() const { return h_rigid_body::turn.x; }

  // Manual elevation by r radians (|r| at most 1): the commanded elevation and the turret's aim
  // direction turn together, by at most a tenth of the rate away from where the gun stands.
  // Refused toward a raised limit flag. The second word is not read.
  void turn(float r, uint32_t unused = 0);
  // The part of a manual command that the lead left over, taken at the next steps (see
  // h_turret_mount::carried_turn).
  float carried_turn = 0.0f;
  void take_turn(float r);
  // Clamps the pitch into [pitch_min, pitch_max] and gives the rotation about x by it.
  void elevation_matrix(t_matrix* out);
  // Points the turret and the gun at a world direction, given the gun's present world
  // orientation (a null frame counts as the identity). Ignored while the aim hold time runs.
  void aim_at(const t_vec3* direction, const t_matrix* frame);
  // |turret's yaw error| + |elevation error|, radians.
  float aim_error() const;
  // Reads the node's world forward axis from the model service; false without service,
  // instance or node.
  bool refresh_axis();
  // One drive step of dt seconds; true when the pitch changed and the node must be placed again.
  bool step(float dt);
};
