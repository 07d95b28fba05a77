// The key names with which profile files write virtual-key codes ("%VK_SPACE%").
#pragma once

#include <cstdint>
#include <span>

struct t_key_name {
  int32_t code;
  const char* name;
};

// The 110 names in table order.
std::span<const t_key_name> key_names();
