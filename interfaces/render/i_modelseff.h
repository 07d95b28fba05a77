// The model-effect service "i_modelseff:modelseff" (an outside service): it draws the models
// that units and their loose parts register with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"

// One registered model: an instance of the model-instance service and the node it is drawn
// from (0: the whole instance), the mesh name and two further names (empty for vehicles), a word
// and the owning object (null for a loose part).
struct t_model_record {
  uint32_t instance = 0;
  uint32_t node = 0;
  std::string mesh;
  std::string name2;
  std::string name3;
  uint32_t word = 0;
  h_object* owner = nullptr;
};

class i_modelseff : public h_object {
 public:
  using h_object::h_object;

  // Registers a copy of the record under the name (a unit's full name, or the name of a loose
  // part of it). 0; 1 for a null name or record.
  virtual int32_t add(const std::string* name, const t_model_record* record) = 0;

  // For tests: the registrations in the order they were made.
  virtual std::vector<std::pair<std::string, t_model_record>> added() = 0;
};
