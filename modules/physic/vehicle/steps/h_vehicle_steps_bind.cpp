// The vehicle base's first-update binding (mounts, hatches, sights, headlights) and the steps
// that move what it bound: hatches, headlights, the sight glass and the hatch report.
#include <algorithm>
#include <string>

#include "i_env.h"
#include "i_headlighteff.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_raineff.h"
#include "i_random.h"
#include "i_sighteff.h"
#include "i_sights.h"
#include "vehicle/h_vehicle.h"

namespace {

// The mount pairs whose nodes the base binds: pair, turret-mount node role, gun-mount node role.
struct t_pair_roles {
  int pair;
  int turret_role;
  int gun_role;
};
constexpr t_pair_roles PAIR_ROLES[] = {{0, ROLE_TURRET, ROLE_MAIN_GUN},
                                       {1, ROLE_GUNNER_SIGHT, ROLE_GUNNER_CAMERA},
                                       {2, ROLE_COMMANDER_SIGHT, ROLE_COMMANDER_CAMERA},
                                       {3, ROLE_MG_TURRET, ROLE_MG_GUN},
                                       {5, ROLE_MG2_TURRET, ROLE_MG2_GUN}};

// Turret mounts whose traverse is limited.
constexpr int LIMITED_PAIRS[] = {1, 5};

// Gun mount 3 (the machine-gun mount) elevates between these pitches.
constexpr float MGUN_PITCH_MIN = -1.3f;
constexpr float MGUN_PITCH_MAX = 0.4f;

constexpr uint32_t LIGHT_COLOUR = 0xFF202015u;
constexpr float LIGHT_NEAR = 3.0f;
constexpr float LIGHT_FAR = 25.0f;

// Crew messages of the hatch report.
constexpr uint32_t MESSAGE_CREW = 2;
constexpr uint32_t HATCHES_OPENED = 34;
constexpr uint32_t HATCHES_CLOSED = 35;

constexpr float DIRT_FALL = 0.01f;  // per second, both dirt levels

// The instance part of a full object name ("i_t34:a" gives "a").
std::string InstanceName(const std::string& full) {
  const size_t colon = full.find(':');
  return colon == std::string::npos ? full : full.substr(colon + 1);
}

}  // namespace

void h_vehicle::bind_mounts() {
  const std::string instance = InstanceName(GetName());
  for (int i = 0; i < MOUNT_COUNT; ++i) {
    h_turret_mount& turret = m_turret_mounts[static_cast<size_t>(i)];
    h_gun_mount& gun = m_gun_mounts[static_cast<size_t>(i)];
    turret.model = gun.model = m_meshtech;
    turret.model_instance = gun.model_instance = m_model_instance;
    gun.turret = &turret;
    if (m_random) {
      const std::string head = instance + "_hd" + std::to_string(i);
      const std::string barrel = instance + "_br" + std::to_string(i);
      turret.drive.random = gun.drive.random = m_random;
      turret.drive.stream = m_random->open_stream(&head, 0);
      gun.drive.stream = m_random->open_stream(&barrel, 0);
    }
  }
  for (const t_pair_roles& p : PAIR_ROLES) {
    m_turret_mounts[static_cast<size_t>(p.pair)].node = &m_part_nodes[static_cast<size_t>(p.turret_role)];
    m_gun_mounts[static_cast<size_t>(p.pair)].node = &m_part_nodes[static_cast<size_t>(p.gun_role)];
  }
  for (int pair : LIMITED_PAIRS) m_turret_mounts[static_cast<size_t>(pair)].limits_on[0] = 1;
  h_gun_mount& mgun = m_gun_mounts[3];
  mgun.pitch_min = MGUN_PITCH_MIN;
  mgun.pitch_max = MGUN_PITCH_MAX;
  // Without a turret node of its own the machine gun rides the commander's sight mount.
  if (part_node(ROLE_MG_TURRET) == 0) mgun.turret = &m_turret_mounts[2];
}

void h_vehicle::bind_hatches() {
  for (int i = 0; i < HATCH_COUNT; ++i) m_hatches[static_cast<size_t>(i)].node_role = ROLE_HATCH_FIRST + i;
}

void h_vehicle::bind_sights_and_lights() {
  const bool user = m_env && m_env->test_user_unit(this) == 0;
  for (std::vector<t_sight_record>& sights : m_sights_of) {
    for (t_sight_record& sight : sights) {
      const t_sight_data* data = m_sights ? m_sights->load(&sight.name) : nullptr;
      if (user && m_sighteff) m_sighteff->setup(this, m_meshtech, m_model_instance, sight.node, &sight.name);
      if (!data) continue;
      sight.zoom_min = data->zoom_min;
      sight.zoom_max = data->zoom_max;
      sight.zoom = data->zoom_base + data->zoom_step * static_cast<float>(sight.zoom_index);
    }
  }

  if (!m_headlighteff) return;
  const std::string instance = InstanceName(GetName());
  t_matrix identity;
  matrix_identity(&identity);
  int counter = 0;
  for (size_t j = 0; j < m_headlights.size(); ++j) {
    if (part_node(ROLE_LIGHT_FIRST + static_cast<int32_t>(j)) == 0) continue;
    const std::string name = instance + "_" + std::to_string(counter++);
    m_headlights[j] = m_headlighteff->create(&name, LIGHT_COLOUR, LIGHT_NEAR, LIGHT_FAR, &identity, &identity);
  }
}

void h_vehicle::hatch_step(float dt, int32_t index) {
  if (index < 0 || index >= HATCH_COUNT) return;
  t_hatch& hatch = m_hatches[static_cast<size_t>(index)];
  const uint32_t node = part_node(hatch.node_role);
  if (node == 0) return;
  hatch.set_open(m_hatches_open != 0 ? 1 : 0);
  if (!hatch.step(dt) || !m_meshtech) return;
  // The hinge turn is the node's own rotation under its parent, not a world matrix.
  const t_matrix turn = hatch.rotation();
  m_meshtech->set_node_matrix(m_model_instance, node, &turn, this, 0);
}

void h_vehicle::lights_step() {
  if (life_state(-1) != 0) m_lights_on = 0;
  if ((m_lights_on != 0 || m_lights_last != 0) && m_headlighteff && m_meshtech) {
    for (size_t j = 0; j < m_headlights.size(); ++j) {
      const uint32_t node = part_node(ROLE_LIGHT_FIRST + static_cast<int32_t>(j));
      if (node == 0 || m_headlights[j] == 0) continue;
      t_node_box box;
      if (m_meshtech->get_node_world(m_model_instance, node, &box, 0) == 0)
        m_headlighteff->set_matrix(m_headlights[j], &box.matrix);
      m_headlighteff->switch_light(m_headlights[j], m_lights_on);
    }
  }
  m_lights_last = m_lights_on;
}

void h_vehicle::sight_glass_step(float dt) {
  int32_t kind = RAIN_DROPS;
  float amount = 0;
  if (m_raineff) m_raineff->get_rain(&kind, &amount);
  for (size_t k = 0; k < m_sights_of.size(); ++k) {
    std::vector<t_sight_record>& sights = m_sights_of[k];
    for (size_t i = 0; i < sights.size(); ++i) {
      t_sight_record& sight = sights[i];
      if (sight.node == 0) continue;
      const bool selected =
          static_cast<int32_t>(k) + 1 == m_selected_sight_kind && static_cast<int32_t>(i) == m_selected_sight_index;
      if (selected && m_meshtech) m_meshtech->get_node_matrix(m_model_instance, sight.node, &sight.matrix, 0);
      sight.rain_dirt -= DIRT_FALL * dt;
      sight.splash_dirt -= DIRT_FALL * dt;
      if (kind == RAIN_DROPS) sight.rain_dirt += amount;
      if (kind == RAIN_SPLASH) sight.splash_dirt += amount;
      sight.rain_dirt = std::clamp(sight.rain_dirt, 0.0f, 1.0f);
      sight.splash_dirt = std::clamp(sight.splash_dirt, 0.0f, 1.0f);
    }
  }
  // The gunner's reticle: no part role names a reticle node, so no matrix is written; the angle
  // and the mode are still kept as the fire control leaves them.
  if (m_manual_range == 0) m_reticle_angle = 0;
  m_reticle_last = m_reticle_angle;
  m_reticle_last_mode = m_manual_range;
}

void h_vehicle::report_hatches(int32_t open) {
  m_hatches_reported = open != 0 ? 1 : 0;
  if (!m_env || m_env->check_unit(this) != 0 || !m_message) return;
  const t_message_req message{MESSAGE_CREW, open != 0 ? HATCHES_OPENED : HATCHES_CLOSED};
  m_message->send(&message, 0);
}
