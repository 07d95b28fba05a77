// The vehicle base's parameters in the property dialog (MSG_EDIT) and their reset (MSG_DEFAULTS),
// and the sight-name lists that the chassis' creation records carry.
#include <bit>
#include <cstdio>

#include "h_prop_dialog.h"
#include "h_vehicle.h"

namespace {

// The byte of a 32-bit switch that a one-byte flag item edits: its low byte.
void* LowByte(uint32_t& word) {
  auto* bytes = reinterpret_cast<unsigned char*>(&word);
  return std::endian::native == std::endian::little ? bytes : bytes + sizeof word - 1;
}

// Labels of the sight kinds, driver to anti-aircraft gunner.
constexpr const char* SIGHT_LABELS[h_vehicle::SIGHT_KINDS] = {"Driver sight ", "Gunner sight ", "Commander sight ",
                                                              "AA sight "};

// Labels of the five ammunition slots: eight spaces, then the kind.
constexpr const char* AMMO_LABELS[AMMO_SLOT_COUNT] = {"        Armor piercing (AP)", "        High explosive (HE)",
                                                      "        Hollow charge (HC))", "        Control missile (CM)",
                                                      "        Smoke shell (SMOKE)"};

constexpr float MAX_AMMO = 10000.0f;

// A running number right-aligned in two characters, then ". ".
std::string Numbered(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d. ", number);
  return text;
}

}  // namespace

void h_vehicle::describe_base_parameters() {
  std::vector<t_prop_item>& items = m_param_items;
  items.emplace_back(PT_BOOL32, &m_alive, "Alive");
  items.emplace_back(PT_BOOL32, &m_ai, "AI");
  items.emplace_back(PT_BOOL, LowByte(m_gun_stabilizer[0]), "Vertical stabilizer");
  items.emplace_back(PT_BOOL, LowByte(m_gun_stabilizer[1]), "Horizontal stabilizer");
  items.emplace_back(PT_BOOL, LowByte(m_sight_stabilizer[0]), "Gunner sight vertical stabilizer");
  items.emplace_back(PT_BOOL, LowByte(m_sight_stabilizer[1]), "Gunner sight horizontal stabilizer");
  items.emplace_back(PT_BOOL, LowByte(m_sight_stabilizer[2]), "Commander sight vertical stabilizer");
  items.emplace_back(PT_BOOL, LowByte(m_sight_stabilizer[3]), "Commander sight horizontal stabilizer");
  items.emplace_back(PT_STRING, &m_mesh_name, "Mesh name");
  items.emplace_back(PT_FLOAT, &m_armour_max[0], "Armor piercing armor max");
  items.emplace_back(PT_FLOAT, &m_armour_max[1], "Cumulative armor max");
  items.emplace_back(PT_FLOAT, &m_armour_max[2], "Explosive armor max");
  items.emplace_back(PT_FLOAT, &m_inner_armour, "Inner armor");
  items.emplace_back(PT_FLOAT, &m_fire_modulation, "Fire activity modulation");
  items.emplace_back(PT_FLOAT, &m_fire_decay, "Fire activity decay");
  items.emplace_back(PT_INT, &m_fire_fighting, "Fire-fighting equipment");

  // One item per sight, numbered over all kinds; within its kind from 1.
  int number = 0;
  for (size_t kind = 0; kind < SIGHT_KINDS; ++kind) {
    std::vector<t_sight_record>& sights = m_sights_of[kind];
    for (size_t i = 0; i < sights.size(); ++i)
      items.emplace_back(PT_STRING, &sights[i].name, Numbered(++number) + SIGHT_LABELS[kind] + std::to_string(i + 1));
  }

  for (size_t s = 0; s < STATION_COUNT; ++s) {
    t_weapon_station& station = m_stations[s];
    items.emplace_back(PT_STRING, &station.weapon_name, Numbered(static_cast<int>(s) + 1) + "Weapon name");
    for (uint32_t k = 0; k < AMMO_SLOT_COUNT; ++k)
      items.emplace_back(PT_INT, &station.slots[k].count, AMMO_LABELS[k], PF_RANGE, 0.0f, MAX_AMMO);
  }
}

int32_t h_vehicle::OnEdit(t_msg* msg) {
  m_param_items.clear();
  describe_parameters();
  describe_base_parameters();
  // Whether the user pressed OK or Cancel, or the dialog did not open, the running gear follows
  // the values the vehicle now holds.
  EditProperties(this, msg, m_param_items.data(), m_param_items.size());
  build_running_gear();
  return 0;
}

int32_t h_vehicle::OnDefaults(t_msg*) {
  setup();
  return 0;
}

// ---- the sight-name lists of the creation records ----

void h_vehicle::ReadSightCounts(t_bin_reader& in) {
  for (uint32_t& count : m_stored_sight_counts) in.read_u32(count, "sight count");
}

void h_vehicle::WriteSightCounts(t_bin_writer& out) {
  for (const std::vector<t_sight_record>& sights : m_sights_of) out.write_u32(static_cast<uint32_t>(sights.size()));
}

void h_vehicle::ReadSightNames(t_bin_reader& in) {
  // Every name takes at least its 4-byte length: a count above the bytes left / 4 cannot be
  // honest, and the lists keep what they hold.
  uint64_t total = 0;
  for (uint32_t count : m_stored_sight_counts) total += count;
  if (total > in.remaining() / 4) {
    in.fail("sight names: " + std::to_string(total) + " names, " + std::to_string(in.remaining()) + " bytes left");
    return;
  }
  for (size_t kind = 0; kind < SIGHT_KINDS; ++kind) {
    std::vector<t_sight_record>& sights = m_sights_of[kind];
    sights.resize(m_stored_sight_counts[kind]);
    for (t_sight_record& sight : sights)
      if (!in.read_string(sight.name, t_bin_reader::NO_LIMIT, "sight name")) return;
  }
}

void h_vehicle::WriteSightNames(t_bin_writer& out) {
  for (const std::vector<t_sight_record>& sights : m_sights_of)
    for (const t_sight_record& sight : sights) out.write_string(sight.name);
}
