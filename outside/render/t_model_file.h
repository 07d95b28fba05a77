// The model files of the model-instance service stand-in: text, one node per line.
//
//   # comment
//   <name> <parent> <flags> <min x y z> <max x y z> <rest x y z> <yaw pitch roll>
//
// The parent is the name of a node on an earlier line, or "-" for a root. Flags are a number
// (decimal, or hexadecimal after "0x"); the box is the node's own, in its own frame; the rest
// pose puts the node under its parent: rotation by yaw, pitch and roll (radians), then the
// translation. Blank lines and lines that begin with '#' are skipped. Lines end with LF or CR LF.
// A file is outside input: anything that does not fit refuses the whole file with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "t_math.h"

struct t_model_node {
  std::string name;
  int32_t parent = -1;  // index of the parent node, -1 for a root
  uint32_t flags = 0;
  t_vec3 min;
  t_vec3 max;
  t_vec3 rest_translation;
  t_vec3 rest_angles;  // yaw, pitch, roll
};

struct t_model_file {
  static constexpr size_t MAX_NODES = 4096;
  static constexpr size_t MAX_NAME = 128;
  static constexpr size_t MAX_BYTES = 1 << 20;

  std::vector<t_model_node> nodes;  // in file order: a parent always before its children

  // Reads a whole file's text; false with *error set (the line and what was wrong) when it does
  // not fit, and then the nodes are left empty.
  bool parse(std::string_view text, std::string* error);
};
