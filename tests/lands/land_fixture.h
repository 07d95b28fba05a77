// Shared fixtures of the terrain tests: an object manager without modules, and terrain objects
// created through the factory of the lands classes linked into the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_objman.h"
#include "t_bin_reader.h"
#include "temp_dir.h"
#include "terrain/h_landman.h"

struct t_land_world {
  h_objman man{"", test_support::make_temp_dir("bin")};

  // Creates an object of a class linked into the test and hands it to the manager, which
  // deletes it with the world.
  // With bytes, the object reads them as its creation record.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string* bytes = nullptr) {
    t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, bytes ? &reader : nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man.AddToGroup(o, nullptr);
    return o;
  }
  h_landman* Land(const std::string& instance = "landman") {
    return dynamic_cast<h_landman*>(Create("i_landman", instance));
  }
};

// A height map of the size with every cell from a function of its grid coordinates.
inline std::vector<uint16_t> MakeHeights(uint32_t size, const std::function<uint16_t(uint32_t, uint32_t)>& f) {
  std::vector<uint16_t> h(static_cast<size_t>(size) * size);
  for (uint32_t z = 0; z < size; ++z)
    for (uint32_t x = 0; x < size; ++x) h[static_cast<size_t>(z) * size + x] = f(x, z);
  return h;
}
