// Box buildings for the worlds of tests and benchmarks: each box becomes one part of a blocks
// mesh ("<models>/blocks.mdl", part blockNN standing on y 0 with the box's size) and a building
// file of one block of that part ("<buildings>/boxNN.bld"), with the buildings service's entry
// that places it: the box's centre x and z, its yaw, and its foot at the given height offset
// from the ground under the centre.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "t_map_records.h"
#include "t_math.h"
#include "temp_dir.h"

namespace test_support {

struct t_box_building {
  float x = 0, z = 0;  // the centre on the ground
  float offset = 0;    // the foot's height above the ground under the centre
  t_vec3 half;         // half extents
  float yaw = 0;
};

inline std::string BoxPartName(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "block%02zu", i);
  return name;
}

// The .bld bytes of one block of part n at the origin, without links.
inline std::string OneBlockBuilding(uint32_t part) {
  const uint32_t words[15] = {1, 1, part, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};
  std::string bytes(sizeof words, '\0');
  std::memcpy(bytes.data(), words, sizeof words);
  return bytes;
}

// Writes the mesh and the files; returns the entries of the buildings service.
inline std::vector<t_building_entry> WriteBoxBuildings(const std::string& models, const std::string& buildings,
                                                       const std::vector<t_box_building>& boxes) {
  std::string mdl;
  std::vector<t_building_entry> entries;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const t_box_building& b = boxes[i];
    char line[256];
    std::snprintf(line, sizeof line, "%s - 0 %.9g 0 %.9g %.9g %.9g %.9g 0 0 0 0 0 0\n", BoxPartName(i).c_str(),
                  double(-b.half.x), double(-b.half.z), double(b.half.x), double(2 * b.half.y), double(b.half.z));
    mdl.append(line);
    char file[32];
    std::snprintf(file, sizeof file, "box%02zu.bld", i);
    write_file(buildings + "/" + file, OneBlockBuilding(uint32_t(i)));
    t_building_entry e{};
    e.building = uint32_t(i);
    e.PosX = b.x;
    e.PosZ = b.z;
    e.fOffsetY = b.offset;
    e.Angle = b.yaw;
    std::snprintf(e.Name, sizeof e.Name, "%s", file);
    entries.push_back(e);
  }
  write_file(models + "/blocks.mdl", mdl);
  return entries;
}

}  // namespace test_support
