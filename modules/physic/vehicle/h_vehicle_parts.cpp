// The vehicle base's part table: what a vehicle type's define_parts writes into its vehicle, in
// the order the types have always applied it, and the movable parts of the part animators.
#include <algorithm>

#include "h_vehicle.h"

void h_vehicle::define_parts(const t_part_table& table) {
  // 1. The profile becomes the status template.
  if (table.profile) std::copy(std::begin(table.profile->word), std::end(table.profile->word), m_status_template);

  // 2. The type's values.
  if (table.destruction_class) m_destruction_class = table.destruction_class;
  if (table.type_values) table.type_values(*this);

  // 3. Node names: the table's length, the base names with the type's own.
  const uint32_t node_count = std::min<uint32_t>(table.node_count, PART_TABLE_MAX_NODES);
  m_part_node_names.assign(node_count, std::string());
  for (uint32_t i = 0; i < node_count; ++i) m_part_node_names[i] = base_node_name(i);
  for (const t_name_at& n : table.nodes)
    if (n.index < node_count) m_part_node_names[n.index] = n.name;

  // 4. Module names, and 37 module records: new ones intact and unbound, kept ones as they are.
  for (uint32_t i = 0; i < PART_TABLE_MODULES; ++i) m_module_names[i] = base_module_name(i);
  for (const t_name_at& n : table.modules)
    if (n.index < PART_TABLE_MODULES) m_module_names[n.index] = n.name;
  m_modules.resize(MODULE_COUNT, t_module_record{1.0f, 0});

  // 5. The damaged-state bits the type reports.
  m_report_mask = table.report_mask;

  // 6. Damage zones, in the table's order.
  m_zone_definitions.clear();
  for (const t_zone_at& z : table.zones) m_zone_definitions.push_back({z.node_name, z.weight});

  // 7. One sight of each kind on the table's sight node; a new sight is the default record.
  for (size_t kind = 0; kind < SIGHT_KINDS; ++kind) {
    std::vector<t_sight_record>& sights = m_sights_of[kind];
    sights.resize(1);
    sights[0].node_name = table.sight_nodes[kind];
  }
  if (table.commander_sight_name)
    for (t_sight_record& sight : m_sights_of[2]) sight.name = table.commander_sight_name;

  // 8. Sound names.
  for (uint32_t i = 0; i < PART_TABLE_SOUNDS; ++i) m_sound_names[i] = base_sound_name(i);
  for (const t_name_at& n : table.sounds)
    if (n.index < PART_TABLE_SOUNDS) m_sound_names[n.index] = n.name;

  // 9. Movable parts, appended to their animators.
  for (const t_movable_part_def& p : table.movable_parts)
    if (p.animator < ANIMATOR_COUNT)
      m_animators[p.animator].add_part(make_movable_part(p.node_index, p.open_angles, p.closed_angles, p.angular_speeds,
                                                         p.open_position, p.closed_position, p.linear_speeds));
}

t_movable_part h_vehicle::make_movable_part(int32_t node_index, const t_vec3& open_angles, const t_vec3& closed_angles,
                                            const t_vec3& angular_speeds, const t_vec3& open_position,
                                            const t_vec3& closed_position, const t_vec3& linear_speeds) {
  t_movable_part part;
  part.node_index = node_index;
  part.open_angles = open_angles;
  part.closed_angles = closed_angles;
  part.angular_speed = angular_speeds;
  part.angles = open_angles;
  part.open_position = open_position;
  part.closed_position = closed_position;
  part.linear_speed = linear_speeds;
  part.position = open_position;
  part.built = 1;
  return part;
}

const std::string& h_vehicle::part_node_name(int32_t role) const {
  static const std::string none;
  return role >= 0 && static_cast<size_t>(role) < m_part_node_names.size()
             ? m_part_node_names[static_cast<size_t>(role)]
             : none;
}

const std::string& h_vehicle::module_name(int32_t index) const {
  static const std::string none;
  return index >= 0 && index < MODULE_COUNT ? m_module_names[static_cast<size_t>(index)] : none;
}

const std::string& h_vehicle::sound_name(int32_t index) const {
  static const std::string none;
  return index >= 0 && index < SND_COUNT ? m_sound_names[static_cast<size_t>(index)] : none;
}

const void* h_vehicle::sound_key(int32_t index) const {
  return index >= 0 && index < SND_COUNT ? m_sound_keys[static_cast<size_t>(index)] : nullptr;
}
