/*
 * Packs a lobby message into its fixed-size head and unpacks it again. head() and read() work from
 * the same offsets, so a field moved for one moves for the other.
 */
#include "t_menu_net_msg.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace {

// Each offset is the previous one plus its field's size: 8 + 128 = 136, + 4 = 140, + 128 = 268.
constexpr size_t VEHICLE_AT = 8, ROLE_AT = 136, SENDER_AT = 140, KIND_AT = 268;

void PutName(uint8_t* field, const std::string& name, size_t name_max) {
  // A name of 128 bytes may fill the field and leave no zero; GetName then takes the whole field.
  const size_t n = std::min({name.size(), name_max, LOBBY_NAME_FIELD});
  if (n) std::memcpy(field, name.data(), n);
}

std::string GetName(const uint8_t* field) {
  const auto* begin = reinterpret_cast<const char*>(field);
  const void* zero = std::memchr(begin, 0, LOBBY_NAME_FIELD);
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : LOBBY_NAME_FIELD;
  return std::string(begin, n);
}

}  // namespace

std::vector<uint8_t> t_menu_net_msg::head(size_t name_max) const {
  std::vector<uint8_t> out(LOBBY_HEAD_SIZE, 0);
  uint8_t* p = out.data();
  StoreLe32(p, type);
  StoreLe32(p + 4, mission);
  PutName(p + VEHICLE_AT, vehicle, name_max);
  StoreLe32(p + ROLE_AT, role);
  PutName(p + SENDER_AT, sender, name_max);
  StoreLe32(p + KIND_AT, game_kind);
  return out;
}

bool t_menu_net_msg::read(const uint8_t* data, size_t size, t_menu_net_msg* out) {
  if (!data || size < LOBBY_HEAD_SIZE || !out) return false;
  out->type = LoadLe32(data);
  out->mission = LoadLe32(data + 4);
  out->vehicle = GetName(data + VEHICLE_AT);
  out->role = LoadLe32(data + ROLE_AT);
  out->sender = GetName(data + SENDER_AT);
  out->game_kind = LoadLe32(data + KIND_AT);
  return true;
}
