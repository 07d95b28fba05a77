// The vehicle base's model: loading it on MSG_ENABLE, binding its nodes to the part, module,
// crew-place and sight roles by name, the node lists of the first update, the damage zones, the
// crew seats, and a part shot off the model.
#include <cmath>

#include "byte_order.h"
#include "h_vehicle.h"
#include "i_coldet.h"
#include "i_meshtech.h"
#include "i_modelseff.h"
#include "i_partphys.h"
#include "i_texman.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

int32_t h_vehicle::load_model() {
  if (!m_meshtech) return 0;
  const std::string& name = GetName();
  if (m_texman) {
    m_armour_texture = m_texman->load_texture(m_mesh_name + "_armor", 0, 1);
    t_texture_desc desc;
    m_texman->get_info(m_armour_texture, &desc, 0);
  }
  // A second MSG_ENABLE binds the instance it already has again: a new instance and a second
  // model record would draw the vehicle twice and leave the first instance behind.
  if (m_model_instance == 0) {
    m_model_instance = m_meshtech->create_instance(&m_mesh_name, 4, 3);
    t_node_info box;
    if (m_meshtech->get_node_info(m_model_instance, 0, &box, 0) == 0) {
      m_box_centre = (box.min + box.max) * 0.5f;
      m_box_half = (box.max - box.min) * 0.5f;
    }
    if (m_modelseff) {
      t_model_record record;
      record.instance = m_model_instance;
      record.node = 0;
      record.mesh = m_mesh_name;
      record.owner = this;
      m_modelseff->add(&name, &record);
    }
  }
  m_part_nodes.fill(0);
  bind_all_nodes(m_meshtech->get_root_node(m_model_instance));
  return 0;
}

void h_vehicle::bind_all_nodes(uint32_t root) {
  m_part_nodes.fill(0);
  m_crew_place_nodes.fill(0);
  m_all_nodes.clear();
  if (!m_meshtech) return;
  m_meshtech->collect_nodes(m_model_instance, root, 0, &m_all_nodes);
  std::string node_name;
  for (uint32_t node : m_all_nodes) {
    node_name.clear();
    m_meshtech->get_node_name(m_model_instance, node, &node_name);
    bind_node(node, node_name);
  }
}

void h_vehicle::bind_node(uint32_t node, const std::string& name) {
  if (StartsWith(name, "s_point") || StartsWith(name, "s_gun")) m_point_nodes.push_back(node);
  // Roles at or past the type's node-table length have no name and are never bound.
  for (size_t i = 0; i < m_part_node_names.size() && i < m_part_nodes.size(); ++i)
    if (m_part_node_names[i] == name) m_part_nodes[i] = node;
  for (int32_t i = 0; i < MODULE_COUNT; ++i) {
    if (m_module_names[static_cast<size_t>(i)] != name) continue;
    set_module_node(i, &node);
    if (i >= MODULE_CREW_DRIVER && i < MODULE_CREW_DRIVER + CREW_PLACES) {
      m_crew_place_nodes[static_cast<size_t>(i - MODULE_CREW_DRIVER)] = node;
      // With an autoloader there is no loader's place.
      if (i == MODULE_CREW_DRIVER + 3 && m_autoloader) m_crew_place_nodes[3] = 0;
    }
  }
  for (std::vector<t_sight_record>& kind : m_sights_of)
    for (t_sight_record& sight : kind)
      if (sight.node_name == name) sight.node = node;
}

void h_vehicle::build_damage_zones() {
  m_zones.clear();
  m_zone_total = 0;
  if (!m_meshtech) return;
  for (const t_zone_definition& zone : m_zone_definitions) {
    const uint32_t node = m_meshtech->find_node(m_model_instance, &zone.node_name);
    if (node == 0) continue;
    m_zones.push_back({node, zone.weight});
    m_zone_total += zone.weight;
  }
}

namespace {

std::vector<uint32_t> Collect(i_meshtech* mesh, uint32_t instance, uint32_t mask) {
  std::vector<uint32_t> nodes;
  if (mesh) mesh->collect_nodes(instance, mesh->get_root_node(instance), mask, &nodes);
  return nodes;
}

}  // namespace

void h_vehicle::collect_chassis_nodes() { m_chassis_nodes = Collect(m_meshtech, m_model_instance, NODE_CHASSIS); }

void h_vehicle::collect_collision_nodes() { m_collision_nodes = Collect(m_meshtech, m_model_instance, NODE_COLLISION); }

void h_vehicle::collect_point_nodes() {
  m_point_nodes = Collect(m_meshtech, m_model_instance, NODE_POINT);
  if (m_part_nodes[ROLE_MAIN_MUZZLE] != 0) m_point_nodes.push_back(m_part_nodes[ROLE_MAIN_MUZZLE]);
}

void h_vehicle::build_seats() {
  m_seats_ready = true;
  m_seats.clear();
  auto add = [this](uint32_t node, uint32_t mask) {
    t_seat seat;
    seat.instance = m_model_instance;
    seat.node = node;
    seat.mask = mask;
    m_seats.push_back(seat);
  };
  // The crew mask word is word 13 of the type profile.
  for (uint32_t node : m_crew_place_nodes) add(node, m_status_template[13] | 8u);
  const std::pair<uint32_t, uint32_t> kinds[] = {{NODE_SEAT_A, 2u}, {NODE_SEAT_B, 4u}, {NODE_SEAT_C, 1u}};
  for (const auto& [flag, mask] : kinds)
    for (uint32_t node : Collect(m_meshtech, m_model_instance, flag)) add(node, mask);
}

void h_vehicle::detach_node(uint32_t node) {
  ++m_broken_parts;
  if (!m_meshtech) return;
  t_matrix m;
  m_meshtech->get_node_matrix(m_model_instance, node, &m, 0);
  const float u1 = random(1.0f, 0.0f), u2 = random(1.0f, 0.0f), u3 = random(1.0f, 0.0f);
  const float a1 = 2.0f * MATH_PI * u1, a2 = 2.0f * MATH_PI * u2, a3 = 2.0f * MATH_PI * u3;

  // The part starts where the node was: its position is the matrix's translation row and its
  // orientation the matrix without it (the service places it at orientation x translation).
  t_particle particle;
  particle.instance = m_model_instance;
  particle.node = node;
  particle.position = t_vec3(m._41, m._42, m._43);
  particle.prev_position = particle.position;
  particle.orientation = m;
  particle.orientation._41 = particle.orientation._42 = particle.orientation._43 = 0.0f;
  particle.moving = 1;
  particle.spin_step = t_vec3(std::sin(a1), u1, std::cos(a1));
  particle.velocity = t_vec3(5.0f * std::sin(a2), 10.0f, 5.0f * std::cos(a2));
  particle.spin = t_vec3(5.0f * std::sin(a3), 10.0f, 5.0f * std::cos(a3));
  if (m_partphys) m_partphys->add_particle(&particle);

  m_meshtech->set_node_flags(m_model_instance, node, NODE_REMOVE);
  if (m_modelseff) {
    t_model_record record;
    record.instance = m_model_instance;
    record.node = node;
    record.mesh = m_mesh_name;
    record.owner = nullptr;
    const std::string name = GetName() + "br" + std::to_string(m_broken_parts);
    m_modelseff->add(&name, &record);
  }
  const uint32_t root = m_meshtech->get_root_node(m_model_instance);
  bind_all_nodes(root);
  collect_point_nodes();
  collect_collision_nodes();
}

// ---- what every chassis's tick does alike ----

void h_vehicle::reset_modules() {
  // The node ids the model binding stored on MSG_ENABLE stay: the model is loaded before the
  // first tick, and a module without its node could never be damaged.
  m_modules.resize(MODULE_COUNT, t_module_record{1.0f, 0});
  for (t_module_record& m : m_modules) m.health = 1.0f;
  m_module_boxes.assign(MODULE_COUNT, t_node_box{});
}

void h_vehicle::place_root_node() {
  if (!m_meshtech || m_model_instance == 0) return;
  const t_matrix world = hull_body()->world_matrix();
  m_meshtech->set_node_matrix(m_model_instance, m_meshtech->get_root_node(m_model_instance), &world, this, 1);
}

void h_vehicle::place_shown_root_node(float dt) {
  m_shown.advance(dt);
  if (!m_meshtech || m_model_instance == 0) return;
  t_matrix world = hull_body()->world_matrix();
  if (m_shown.has_record()) {
    world = m_shown.rotation();
    world.translate(m_shown.position().x, m_shown.position().y, m_shown.position().z);
  }
  m_meshtech->set_node_matrix(m_model_instance, m_meshtech->get_root_node(m_model_instance), &world, this, 1);
}

void h_vehicle::refresh_contact_points() {
  h_rigid_body* hull = hull_body();
  hull->ground_points.clear();
  hull->world_points.clear();
  // Only the nodes' world positions are wanted: their matrices, not their boxes. Instance 0 is
  // none (its node ids are no model's).
  if (!m_meshtech || m_model_instance == 0) return;
  for (uint32_t node : point_nodes()) {
    t_matrix world;
    if (m_meshtech->get_node_matrix(m_model_instance, node, &world, 0) != 0) continue;
    const t_vec3 at = world.row(3);
    hull->ground_points.push_back(at);
    hull->world_points.push_back(at);
  }
}

void h_vehicle::retest_contact(float seconds) {
  if (!m_collision_pending || !m_coldet) return;
  m_retest_record = m_collision_record;
  m_retest_record.user = FloatBits(seconds);
  m_retest_record.on_contact = &h_vehicle::on_contact;
  m_collision_pending = 0;
  m_coldet->test_contacts(&m_retest_record);
}
